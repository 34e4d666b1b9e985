/*
 * Walks the input byte by byte, appending each as itself or as an escape, until the output is full
 * or the input ends.
 */
#include "platform/excerpt.h"

#include <algorithm>

namespace resort {

std::string excerpt(std::string_view text, size_t maxBytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 16);
    size_t used = 0;
    for (const char ch : text) {
        // Tested before an escape is added, so the output can pass the limit by three: at 59 of
        // 60, \x07 makes 63.
        if (out.size() >= maxBytes) break;
        ++used;
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
    if (used < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace resort
