// Text from files and the command line, made fit for one line of a message: control characters and
// bytes outside printable ASCII escaped, and long text cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace resort {

// The start of the input, escaped (\n, \t, \xNN) and cut once about `maxBytes` characters are out,
// followed by "... (N bytes)" when something was left off.
std::string excerpt(std::string_view text, size_t maxBytes = 60);

}  // namespace resort
