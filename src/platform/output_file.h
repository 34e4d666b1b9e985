// Files the game writes for the player (state dumps, screenshots): only ever a regular file or a new
// path, replaced whole, so that a pipe, a device, a directory or a link named by mistake is left alone.
#pragma once

#include <string>
#include <string_view>

namespace resort {

// Why `path` cannot take an output file ("is a directory", ...), or empty when it can.
std::string outputFileProblem(const std::string& path);

// Writes `bytes` to `path` through a new temporary file in the same folder, flushed and renamed over
// it. Throws std::runtime_error "cannot write <path>: <why>".
void writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace resort
