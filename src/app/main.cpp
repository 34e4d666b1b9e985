#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/options.h"

int main(int argc, char** argv) {
    // Money text follows the player's number format.
    std::setlocale(LC_NUMERIC, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    const resort::ParseResult parsed = resort::parseOptions(args);
    if (!parsed.options) {
        std::fputs((parsed.message + "\n").c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    if (parsed.options->headless) return resort::runHeadless(*parsed.options);
    std::fputs("resort: this build has no window yet; run with --headless --seconds S\n", stderr);
    return 2;
}
