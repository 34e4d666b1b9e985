// A new player's first minutes as the bot plays them: the step tutorial, marker by marker, to its end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "support/temp_dir.h"

namespace resort {
namespace {

TEST(AutoplayTutorial, AHeadlessBotRunFromANewStoreFinishesTheStepTutorialWithinFiveMinutes) {
    // A fresh directory means the store holds no saved progress, so the tutorial starts from its
    // first step.
    const test::TempDir dir("tutorial-run");
    const std::string prefs = dir.file("prefs.sqlite3");
    const std::string dump = dir.file("state.json");
    // Runs the built program through the shell for 300 game seconds; only standard output is
    // dropped, so error messages still reach the test log.
    const std::string cmd = std::string(RESORT_BINARY) + " --headless --seconds 300 --autoplay --prefs " +
                            prefs + " --dump-state " + dump + " >/dev/null";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS has meaning only after a normal exit, so WIFEXITED is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    const auto state = nlohmann::json::parse(std::ifstream(dump));
    EXPECT_EQ(state["tutorialLevel"].get<int>(), GameManager::kLastTutorialStep);
    EXPECT_FALSE(state["isTutorial"].get<bool>());
    // Must stop the test on failure, because looking up a missing key in a const JSON object is
    // undefined.
    ASSERT_TRUE(state["prefs"].contains(std::string(storekeys::TutorialPassed))) << state["prefs"].dump();
    EXPECT_EQ(state["prefs"][std::string(storekeys::TutorialPassed)].get<int>(), 1);
}

}  // namespace
}  // namespace resort
