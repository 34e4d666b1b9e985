// scripts/check-includes on small planted trees and on the real one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The asset folder must lie directly in the repository's root and its path must not end in a
// slash, or parent_path() would give the asset folder itself.
const fs::path kRepo = fs::path(RESORT_ASSET_DIR).parent_path();

// The status stays -1 if the script could not be started or did not exit normally, so it matches
// none of the codes the tests expect.
struct ScriptRun {
    int status = -1;
    std::string output;
};

// Runs the script on `root` through the shell and returns its exit code with all it printed. The
// quotes keep paths with spaces in one piece.
ScriptRun checkIncludes(const fs::path& root) {
    // Appended piece by piece: gcc 12 at -O3 reads `"'" + string` as an overlapping copy and warns
    // (-Wrestrict), a known false positive.
    std::string command = "'";
    command += (kRepo / "scripts/check-includes").string();
    command += "' '";
    command += root.string();
    // Joins the error stream to the output, so a message is found whichever stream it was written
    // to.
    command += "' 2>&1";
    ScriptRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.output += buffer.data();
    // pclose() waits for the script and returns a wait status, not the exit code, so it has to be
    // taken apart first.
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Path relative to the planted root, and the whole text of the file.
struct File {
    const char* path;
    const char* text;
};

// A fresh tree under the test's temporary folder holding `files` beside a clean game.
fs::path plant(const std::string& name, const std::vector<File>& files) {
    fs::path root = fs::path(::testing::TempDir()) / ("check_includes_" + name);
    // Clears what an earlier run left behind, since a stale file could add offences of its own.
    fs::remove_all(root);
    // Each of these holds includes that are allowed, such as Bullet in src/platform or CLI11 in
    // src/app, so a rule that is too strict shows up as a failure.
    const std::vector<File> clean = {
        {"src/platform/object.h", "#pragma once\n#include <vector>\n#include <glm/glm.hpp>\n"},
        {"src/platform/physics.cpp", "#include \"platform/object.h\"\n#include <btBulletDynamicsCommon.h>\n"},
        {"src/core/game_manager.h", "#pragma once\n#include \"platform/object.h\"\n"},
        {"src/stations/table.cpp", "#include \"core/game_manager.h\"\n#include \"customers/npc.h\"\n"},
        {"src/app/options.cpp", "#include <CLI/CLI.hpp>\n#include \"player/hero.h\"\n"},
    };
    // The clean files come first, so a planted file with the same path would replace its clean
    // counterpart.
    for (const std::vector<File>* set : {&clean, &files}) {
        for (const File& f : *set) {
            fs::create_directories((root / f.path).parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the script reads it.
            std::ofstream(root / f.path) << f.text;
        }
    }
    return root;
}

TEST(CheckIncludes, TheRealTreeFollowsTheOrder) {
    const ScriptRun run = checkIncludes(kRepo);
    // The script's output is added to the failure message, which then lists the offending
    // includes.
    EXPECT_EQ(run.status, 0) << run.output;
}

// The baseline for the planted cases: as this tree passes, a failure there comes from the file
// that was added.
TEST(CheckIncludes, ACleanTreePasses) {
    const ScriptRun run = checkIncludes(plant("clean", {}));
    EXPECT_EQ(run.status, 0) << run.output;
}

struct Planted {
    // Serves as both the folder's suffix and the test's name, so it must be unique and made of
    // letters and digits.
    const char* name;
    File file;
    // The offence line the script must print.
    const char* offence;
};

class CheckIncludesPlanted : public ::testing::TestWithParam<Planted> {};

TEST_P(CheckIncludesPlanted, FailsAndNamesTheFileLineAndRule) {
    const Planted& p = GetParam();
    const ScriptRun run = checkIncludes(plant(p.name, {p.file}));
    // The script's codes are 0 for a clean tree, 1 for offences and 2 for a root it can't check.
    EXPECT_EQ(run.status, 1) << run.output;
    // Searched for as a part of the output, so a case may give only the start of its line.
    EXPECT_NE(run.output.find(p.offence), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Offences, CheckIncludesPlanted,
    ::testing::Values(
        Planted{"CoreIncludesPlayer",
                {"src/core/money.cpp", "#include \"core/game_manager.h\"\n#include \"player/hero.h\"\n"},
                "src/core/money.cpp:2: src/core includes \"player/hero.h\" from src/player, a higher layer"},
        Planted{"CustomersIncludesStations",
                {"src/customers/npc.cpp", "#include \"stations/table.h\"\n"},
                "src/customers/npc.cpp:1: src/customers includes \"stations/table.h\""},
        Planted{"PlatformIncludesCore",
                {"src/platform/scene.h", "#pragma once\n#include \"core/store_keys.h\"\n"},
                "src/platform/scene.h:2: src/platform includes"},
        Planted{"StationsIncludesMenus",
                {"src/stations/kitchen.h", "  #  include \"menus/panel.h\"\n"},
                "src/stations/kitchen.h:1: src/stations includes \"menus/panel.h\" from src/menus"},
        Planted{"SdlInApp",
                {"src/app/window_app.cpp", "#include <SDL2/SDL.h>\n"},
                "src/app/window_app.cpp:1: third-party header <SDL2/SDL.h> outside src/platform"},
        Planted{"GlesInPlayer",
                {"src/player/hero.cpp", "#include <GLES3/gl3.h>\n"},
                "src/player/hero.cpp:1: third-party header <GLES3/gl3.h>"},
        Planted{"BulletInStations",
                {"src/stations/fire.cpp", "#include <btBulletDynamicsCommon.h>\n"},
                "src/stations/fire.cpp:1: third-party header <btBulletDynamicsCommon.h>"},
        Planted{"DetourInCustomers",
                {"src/customers/walk.cpp", "#include <DetourCrowd.h>\n"},
                "src/customers/walk.cpp:1: third-party header <DetourCrowd.h>"},
        Planted{"SqliteInCore",
                {"src/core/save.cpp", "#include <sqlite3.h>\n"},
                "src/core/save.cpp:1: third-party header <sqlite3.h>"},
        Planted{"JsonInCore",
                {"src/core/load.cpp", "#include <nlohmann/json.hpp>\n"},
                "src/core/load.cpp:1: third-party header <nlohmann/json.hpp>"},
        Planted{"SpdlogInMenus",
                {"src/menus/panel.cpp", "#include <spdlog/spdlog.h>\n"},
                "src/menus/panel.cpp:1: third-party header <spdlog/spdlog.h>"},
        Planted{"StbInScenery",
                {"src/scenery/sky.cpp", "#include \"stb_image.h\"\n"},
                "src/scenery/sky.cpp:1: third-party header <stb_image.h>"},
        Planted{"Cli11OutsideApp",
                {"src/core/args.cpp", "#include <CLI/CLI.hpp>\n"},
                "src/core/args.cpp:1: third-party header <CLI/CLI.hpp>"},
        Planted{"UnknownFolder",
                {"src/kitchen/oven.cpp", "#include \"core/game_manager.h\"\n"},
                "src/kitchen/oven.cpp:1: folder src/kitchen is not in the layer order"}),
    [](const ::testing::TestParamInfo<Planted>& info) { return info.param.name; });

TEST(CheckIncludes, ARootWithoutSourcesIsAnError) {
    const fs::path root = fs::path(::testing::TempDir()) / "check_includes_empty";
    fs::remove_all(root);
    // The root exists but is empty, so the error is about the lacking src/ and not about a path
    // that can't be found.
    fs::create_directories(root);
    const ScriptRun run = checkIncludes(root);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("no src/ folder"), std::string::npos) << run.output;
}

}  // namespace
