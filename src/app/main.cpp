/*
 * Turns the command line into options, then hands them to the headless runner or the window and
 * returns the exit code it gets.
 */
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/options.h"
#include "app/window_app.h"

int main(int argc, char** argv) {
    // Taken first, so the start time given to the window includes locale setup and option parsing.
    const auto started = std::chrono::steady_clock::now();
    // Money text follows the player's number format.
    std::setlocale(LC_NUMERIC, "");
    const std::vector<std::string> args(argv + 1, argv + argc);
    const resort::ParseResult parsed = resort::parseOptions(args);
    if (!parsed.options) {
        std::fputs((parsed.message + "\n").c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    if (parsed.options->headless) return resort::runHeadless(*parsed.options);
    resort::WindowHooks hooks;
    hooks.started = started;
    return resort::runWindow(*parsed.options, hooks);
}
