// OpenGL ES 3.0, linked directly (no loader), and the few helpers every drawing part needs.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace resort::gfx {

// Compiles and links; throws std::runtime_error with the driver's log on failure. Sources start after
// the "#version 300 es" line, which this adds.
GLuint buildProgram(const char* name, const std::string& vertex, const std::string& fragment);

// The next mipmap level of 8-bit texels with `channels` per texel (a 2x2 box filter; odd sizes round
// down, never below 1).
std::vector<uint8_t> halveTexels(const std::vector<uint8_t>& texels, int width, int height, int channels);

// Logs (once per call site and message) a pending GL error; true if there was one.
bool reportGlError(const char* where);

}  // namespace resort::gfx
