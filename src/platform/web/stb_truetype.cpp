// The desktop build links Debian's libstb, which has the implementations compiled in; the browser build
// compiles the font rasteriser here, once.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
