// The stored time of the last wheel spin is text from a file: any text must read back or be refused, and a
// value that reads back must survive another round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<resort::DateTime> read = resort::fromBinaryText(text);
    if (!read) return 0;
    if (read->ticks < 0 || read->ticks > resort::kMaxTicks) std::abort();
    resort::formatSpan(read->ticks);
    resort::civilFromTicks(read->ticks);
    const std::optional<resort::DateTime> again = resort::fromBinaryText(resort::toBinaryText(*read));
    if (!again) std::abort();
    return 0;
}
