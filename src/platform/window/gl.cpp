/*
 * Builds shader programs and holds small helpers for textures and error checks. buildProgram()
 * compiles both stages through compile() and links them; a failure at either step becomes an
 * exception carrying the driver's log. All the GL calls need a current context.
 */
#include "platform/window/gl.h"

#include <cstdio>
#include <stdexcept>

namespace resort::gfx {

namespace {

GLuint compile(const char* name, GLenum type, const std::string& body) {
    // GLSL requires the version line to come first, so `body` must not bring its own. Fragment
    // shaders have no default float precision in ES 3.00, hence the precision lines.
    const std::string source = "#version 300 es\nprecision highp float;\nprecision highp int;\n" + body;
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader ") + name +
                                 (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + log);
    }
    return s;
}

}  // namespace

GLuint buildProgram(const char* name, const std::string& vertex, const std::string& fragment) {
    const GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; it goes when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("program ") + name + ": " + log);
    }
    return p;
}

std::vector<uint8_t> halveTexels(const std::vector<uint8_t>& texels, int width, int height, int channels) {
    const int w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
    std::vector<uint8_t> out(static_cast<size_t>(w * h * channels));
    auto at = [&](int x, int y, int c) {
        // Matters only when a side is 1 texel: the missing neighbour is replaced by the texel
        // itself. For larger odd sizes the last column or row is not read: 5 x 3 becomes 2 x 1
        // from columns 0 to 3 and rows 0 and 1.
        x = x < width ? x : width - 1;
        y = y < height ? y : height - 1;
        return static_cast<int>(texels[static_cast<size_t>((y * width + x) * channels + c)]);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                out[static_cast<size_t>((y * w + x) * channels + c)] =
                    static_cast<uint8_t>((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                          at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c) + 2) /
                                         4);
    return out;
}

bool reportGlError(const char* where) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return false;
    static int reported = 0;
    // The count is shared by all callers: after ten messages errors are still returned but no
    // longer printed, so a fault repeated each frame cannot flood the log.
    if (reported++ < 10) std::fprintf(stderr, "renderer: GL error 0x%04x at %s\n", e, where);
    return true;
}

}  // namespace resort::gfx
