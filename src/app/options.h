// The command line of the `resort` executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace resort {

struct Options {
    bool headless = false;
    double seconds = 0.0;
    uint64_t seed = 1;
    bool autoplay = false;
    std::string prefsPath;  // empty: the default per-user path
    std::string scenePath;  // empty: the "Scene2" scene from the asset folder
    std::string inputPath;  // pointer script replayed in headless runs
    std::string dumpStatePath;
    std::string timelinePath;    // headless: a CSV row of the economy every 10 s of game time
    std::string screenshotPath;  // window build: write a PNG after `seconds` and quit
    int width = 720;
    int height = 1280;
};

struct ParseResult {
    std::optional<Options> options;  // empty: exit with `exitCode` (help printed, or an error)
    int exitCode = 0;
    std::string message;  // what to print (stdout for help, stderr for errors)
};

ParseResult parseOptions(const std::vector<std::string>& args);

}  // namespace resort
