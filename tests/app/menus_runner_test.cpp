// The headless runner driven by a pointer script through the upgrade panel, as a player taps it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

// A path that can't be opened gives an empty string rather than an error, so a dump that was never
// written surfaces below as a JSON parse exception.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MenusRunner, ScriptWalksToTheUpgradeSpotBuysCapacityAndClosesThePanel) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/resort-menus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string prefs = dir + "/prefs.sqlite3";
    const std::string dump = dir + "/state.json";
    {
        // The block ends this store's life before the game starts on the same file.
        resort::PrefStore store(prefs);
        store.setFloat("TotalMoney", 1000.0f);
        ASSERT_TRUE(store.save());
    }
    const std::string cmd = std::string(RESORT_BINARY) +
                            " --headless --seconds 4 --seed 1 --scene " RESORT_FIXTURE_DIR
                            "/menus.json --input " RESORT_FIXTURE_DIR "/menus_upgrade_capacity.txt --prefs " +
                            prefs + " --dump-state " + dump + " >" + dir + "/out 2>" + dir + "/err";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS means something only for a process that exited by itself, hence the WIFEXITED
    // test in front of it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir + "/err");

    const auto state = nlohmann::json::parse(slurp(dump));
    EXPECT_EQ(state["prefs"]["heroMaxStackNumber"].get<int>(), 20);
    EXPECT_EQ(state["prefs"]["yourCapacityPrice"].get<int>(), 250);
    EXPECT_EQ(state["prefs"]["yourCapacityLevel"].get<int>(), 2);
    EXPECT_EQ(state["prefs"]["upgradeSet"].get<int>(), 1);
    // Of the 1000 seeded above, 150 must be gone; the stored balance and the live one have to
    // agree on the 850 left.
    EXPECT_FLOAT_EQ(state["prefs"]["TotalMoney"].get<float>(), 850.0f);
    EXPECT_FLOAT_EQ(state["money"]["amount"].get<float>(), 850.0f);
    EXPECT_FALSE(state["menus"]["UpgradePanel"].get<bool>()) << "closed by the script";
    EXPECT_TRUE(state["hero"]["isMove"].get<bool>());

    // What the script bought is in the file, for the next start.
    resort::PrefStore reopened(prefs);
    EXPECT_EQ(reopened.getInt("heroMaxStackNumber"), 20);
    EXPECT_FLOAT_EQ(reopened.getFloat("TotalMoney"), 850.0f);
    fs::remove_all(dir);
}

}  // namespace
