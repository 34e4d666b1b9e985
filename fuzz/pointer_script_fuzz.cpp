// Pointer scripts come from the command line: any text must parse into ordered on-screen events or be
// refused with one bounded line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto events = resort::parsePointerScript(text, "fuzz");
        double last = 0.0;
        for (const resort::PointerEvent& e : events) {
            if (e.time < last || e.position.x < 0.0f || e.position.y < 0.0f) std::abort();
            last = e.time;
        }
    } catch (const resort::PointerScriptError& e) {
        const std::string_view message = e.what();
        if (message.size() > 400 || message.find('\n') != std::string_view::npos) std::abort();
    }
    return 0;
}
