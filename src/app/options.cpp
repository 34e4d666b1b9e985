#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/excerpt.h"
#include "platform/numtext.h"
#include "platform/output_file.h"

namespace resort {
namespace {

// A seed is any unsigned 64-bit number, written in decimal digits only.
bool parseSeed(const std::string& text, uint64_t& seed) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, seed);
    return ec == std::errc() && at == end;
}

// Why the store cannot live at `path`: it must be a regular file or not exist yet.
std::string storePathProblem(const std::string& path) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular)
        return {};
    if (type == std::filesystem::file_type::directory) return "is a directory";
    return "is not a regular file";
}

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
    Options o;
    std::string seedText;
    // Read in one form in every locale: CLI11 converts with the C library, which follows LC_NUMERIC.
    std::string seconds;
    CLI::App app{"Beach Resort: a 3D idle beach-resort management game", "resort"};
    app.add_flag("--headless", o.headless, "Run without a window for --seconds of game time");
    app.add_option("--seconds", seconds, "Game seconds to run (headless), or before a screenshot")
        ->type_name("FLOAT");
    app.add_option("--seed", seedText, "Seed of the random source (0 to 18446744073709551615)");
    app.add_flag("--autoplay", o.autoplay, "A bot plays as a new player would");
    app.add_option("--prefs", o.prefsPath, "Preference store file (default: per-user data folder)");
    app.add_option("--scene", o.scenePath, "Scene file to play instead of the resort")
        ->check(CLI::ExistingFile);
    app.add_option("--input", o.inputPath, "Pointer script to replay (headless)")->check(CLI::ExistingFile);
    auto* dump =
        app.add_option("--dump-state", o.dumpStatePath, "Write a JSON snapshot of the game at the end");
    auto* timeline =
        app.add_option("--timeline", o.timelinePath,
                       "Headless: write a CSV row (time, balance, stations, customers) every 10 s");
    auto* shot =
        app.add_option("--screenshot", o.screenshotPath, "Window build: save a PNG after --seconds and quit");
    app.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(180, 4096));
    app.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(320, 8192));

    ParseResult result;
    auto refuse = [&](const std::string& message) {
        result.exitCode = 2;
        result.message = "resort: " + message;
        return result;
    };
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.message = app.help();
        return result;
    } catch (const CLI::ParseError& e) {
        // CLI11's messages quote the argument: keep them to one short line.
        return refuse(excerpt(e.what(), 300) + " (see --help)");
    }
    if (!seedText.empty() && !parseSeed(seedText, o.seed))
        return refuse("--seed must be a whole number from 0 to 18446744073709551615, not '" +
                      excerpt(seedText) + "'");
    if ((!seconds.empty() && !numtext::parseNumber(seconds, o.seconds)) || !(o.seconds >= 0.0) ||
        o.seconds > 1e7)
        return refuse("--seconds must be a number of game seconds from 0 to 10000000");
    if (o.headless && o.seconds <= 0.0)
        return refuse("--headless needs --seconds with a positive number of game seconds");
    if (o.autoplay && !o.inputPath.empty())
        return refuse("--autoplay and --input both drive the pointer; give one of them");
    if (!o.headless && (!o.inputPath.empty() || !o.dumpStatePath.empty()) && o.screenshotPath.empty())
        return refuse("--input and --dump-state need --headless or --screenshot");
    if (!o.headless && !o.timelinePath.empty()) return refuse("--timeline needs --headless");
    // Output files are checked before anything runs: a run must not end in an error it could have
    // foreseen, nor write into a pipe, a device or a directory.
    for (const auto& [option, path] :
         {std::pair{dump, &o.dumpStatePath}, std::pair{timeline, &o.timelinePath},
          std::pair{shot, &o.screenshotPath}}) {
        if (option->count() == 0) continue;
        if (const std::string problem = outputFileProblem(*path); !problem.empty())
            return refuse(option->get_name() + " " + (path->empty() ? "''" : excerpt(*path, 200)) + ": " +
                          problem);
    }
    // A scene is read whole before the game starts: a pipe or a device would never end.
    if (!o.scenePath.empty() && !std::filesystem::is_regular_file(o.scenePath))
        return refuse("--scene " + excerpt(o.scenePath, 200) + ": is not a regular file");
    if (!o.prefsPath.empty())
        if (const std::string problem = storePathProblem(o.prefsPath); !problem.empty())
            return refuse("--prefs " + excerpt(o.prefsPath, 200) + ": " + problem);
    result.options = o;
    return result;
}

}  // namespace resort
