#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const resort::ParseResult parsed = resort::parseOptions(args);
    if (!parsed.options) {
        std::fputs((parsed.message + "\n").c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    std::puts("Beach Resort");
    return 0;
}
