#include "platform/window/gl.h"

#include <cstdio>
#include <stdexcept>

namespace resort::gfx {

namespace {

GLuint compile(const char* name, GLenum type, const std::string& body) {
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
        throw std::runtime_error(std::string("shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                                 ": " + log);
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

bool reportGlError(const char* where) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return false;
    static int reported = 0;
    if (reported++ < 10) std::fprintf(stderr, "renderer: GL error 0x%04x at %s\n", e, where);
    return true;
}

}  // namespace resort::gfx
