#include "platform/excerpt.h"

namespace resort {

std::string excerpt(std::string_view text, size_t maxBytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string_view shown = text.substr(0, maxBytes);
    std::string out;
    out.reserve(shown.size() + 16);
    for (const char ch : shown) {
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
    if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace resort
