#include "app/options.h"

#include <CLI/CLI.hpp>

#include "platform/numtext.h"

namespace resort {

ParseResult parseOptions(const std::vector<std::string>& args) {
    Options o;
    // Read in one form in every locale: CLI11 converts with the C library, which follows LC_NUMERIC.
    std::string seconds;
    CLI::App app{"Beach Resort: a 3D idle beach-resort management game", "resort"};
    app.add_flag("--headless", o.headless, "Run without a window for --seconds of game time");
    app.add_option("--seconds", seconds, "Game seconds to run (headless), or before a screenshot")
        ->type_name("FLOAT");
    app.add_option("--seed", o.seed, "Seed of the random source");
    app.add_flag("--autoplay", o.autoplay, "A bot plays as a new player would");
    app.add_option("--prefs", o.prefsPath, "Preference store file (default: per-user data folder)");
    app.add_option("--scene", o.scenePath, "Scene file to play instead of the resort")
        ->check(CLI::ExistingFile);
    app.add_option("--input", o.inputPath, "Pointer script to replay (headless)")->check(CLI::ExistingFile);
    app.add_option("--dump-state", o.dumpStatePath, "Write a JSON snapshot of the game at the end");
    app.add_option("--timeline", o.timelinePath,
                   "Headless: write a CSV row (time, balance, stations, customers) every 10 s");
    app.add_option("--screenshot", o.screenshotPath, "Window build: save a PNG after --seconds and quit");
    app.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(180, 4096));
    app.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(320, 8192));

    ParseResult result;
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.message = app.help();
        return result;
    } catch (const CLI::ParseError& e) {
        result.exitCode = 2;
        result.message = std::string("resort: ") + e.what() + " (see --help)";
        return result;
    }
    if ((!seconds.empty() && !numtext::parseNumber(seconds, o.seconds)) || !(o.seconds >= 0.0) ||
        o.seconds > 1e7) {
        result.exitCode = 2;
        result.message = "resort: --seconds must be a number of game seconds from 0 to 10000000";
        return result;
    }
    if (o.headless && o.seconds <= 0.0) {
        result.exitCode = 2;
        result.message = "resort: --headless needs --seconds with a positive number of game seconds";
        return result;
    }
    if (o.autoplay && !o.inputPath.empty()) {
        result.exitCode = 2;
        result.message = "resort: --autoplay and --input both drive the pointer; give one of them";
        return result;
    }
    if (!o.headless && (!o.inputPath.empty() || !o.dumpStatePath.empty()) && o.screenshotPath.empty()) {
        result.exitCode = 2;
        result.message = "resort: --input and --dump-state need --headless or --screenshot";
        return result;
    }
    if (!o.headless && !o.timelinePath.empty()) {
        result.exitCode = 2;
        result.message = "resort: --timeline needs --headless";
        return result;
    }
    result.options = o;
    return result;
}

}  // namespace resort
