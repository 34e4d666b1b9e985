// The resort executable as a person or a script runs it: headless play, the state dump, bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/resort-runner-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::string& args) {
        const std::string out = dir_ + "/stdout";
        const std::string err = dir_ + "/stderr";
        const std::string cmd = std::string(RESORT_BINARY) + " " + args + " >" + out + " 2>" + err;
        const int status = std::system(cmd.c_str());
        Outcome r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read(out);
        r.err = read(err);
        return r;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(Runner, ScriptedPlayCollectsMoneyAndBuysASunbedThatStaysBought) {
    const std::string prefs = path("prefs.sqlite3");
    const std::string dump = path("state.json");
    const Outcome r = run("--headless --seconds 16 --seed 1 --prefs " + prefs +
                          " --input " RESORT_FIXTURE_DIR "/walk_pile_then_sunbed.txt --dump-state " + dump);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("16.00 s of game time"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames per wall-clock second"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sunbed2"), std::string::npos) << r.out;

    const auto state = nlohmann::json::parse(read(dump));
    EXPECT_TRUE(state["stations"]["Sunbed2"]["bought"].get<bool>());
    EXPECT_TRUE(state["stations"]["Terminal1"]["bought"].get<bool>());
    EXPECT_EQ(state["prefs"]["Sunbed2"].get<int>(), 1);
    const float amount = state["money"]["amount"].get<float>();
    EXPECT_GT(amount, 0.0f) << "the hero collected more than the sunbed cost";
    EXPECT_FLOAT_EQ(state["prefs"]["TotalMoney"].get<float>(), amount);
    EXPECT_EQ(state["money"]["label"].get<std::string>().substr(0, 2), "$ ");
    for (const char* key : {"time", "money", "stations", "customers", "hero", "tutorialLevel", "prefs"})
        EXPECT_TRUE(state.contains(key)) << key;

    // A second run from the same store starts with the sunbed bought and the balance restored.
    const Outcome again = run("--headless --seconds 1 --prefs " + prefs + " --dump-state " + dump);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const auto restored = nlohmann::json::parse(read(dump));
    EXPECT_TRUE(restored["stations"]["Sunbed2"]["bought"].get<bool>());
    EXPECT_FLOAT_EQ(restored["money"]["amount"].get<float>(), amount);
}

TEST_F(Runner, BadArgumentsAndFilesGetOneLineAndExitCodeTwoWritingNothing) {
    const std::string prefs = path("never.sqlite3");
    std::ofstream(path("bad.json"))
        << "{\"objects\": [ {\"name\": \"A\", \"components\": [{\"type\": \"Nope\"}]} ]}";
    std::ofstream(path("bad-input.txt")) << "1.0 down 10 10\n2.0 jump 3 4\n";
    std::ofstream(path("long-token.txt")) << "0 down 10 10\n1 " << std::string(1 << 20, 'x') << " 3 4\n";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    fs::create_directory_symlink(path("folder"), path("link"));
    const std::string cases[] = {
        "--headless",
        "--headless --seconds -3 --prefs " + prefs,
        "--headless --seconds abc --prefs " + prefs,
        "--headless --seconds 1 --bogus --prefs " + prefs,
        "--headless --seconds 1 --scene " + path("missing.json") + " --prefs " + prefs,
        "--headless --seconds 1 --scene " + path("bad.json") + " --prefs " + prefs,
        "--headless --seconds 1 --input " + path("bad-input.txt") + " --prefs " + prefs,
        "--headless --seconds 1 --input " + path("long-token.txt") + " --prefs " + prefs,
        "--headless --seconds 1 --input /dev/zero --prefs " + prefs,
        "--headless --seconds 1 --seed -1 --prefs " + prefs,
        "--headless --seconds 1 --seed 18446744073709551616 --prefs " + prefs,
        "--headless --seconds 1 --seed 12abc --prefs " + prefs,
        // Output paths that are not regular files are refused before the game runs, and left alone.
        "--headless --seconds 1 --dump-state " + path("fifo") + " --prefs " + prefs,
        "--headless --seconds 1 --dump-state " + path("folder") + " --prefs " + prefs,
        "--headless --seconds 1 --dump-state " + path("link") + " --prefs " + prefs,
        "--headless --seconds 1 --dump-state /dev/full --prefs " + prefs,
        "--headless --seconds 1 --dump-state '' --prefs " + prefs,
        "--seconds 1 --screenshot " + path("folder") + " --prefs " + prefs,
        "--headless --seconds 1 --prefs " + path("fifo"),
    };
    for (const std::string& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("resort: ", 0), 0u) << r.err;
        EXPECT_LT(r.err.size(), 400u) << args;
        EXPECT_FALSE(fs::exists(prefs)) << args;
    }
    EXPECT_EQ(fs::status(path("fifo")).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_EQ(run("--headless --seconds 0.1 --seed 18446744073709551615 --prefs " + prefs).exitCode, 0);
    EXPECT_NE(
        run("--headless --seconds 1 --scene " + path("bad.json") + " --prefs " + prefs).err.find("Nope"),
        std::string::npos);
    EXPECT_NE(
        run("--headless --seconds 1 --input " + path("bad-input.txt") + " --prefs " + prefs).err.find(":2:"),
        std::string::npos);
}

TEST_F(Runner, ADamagedStoreIsMovedAsideAndTheGameStartsFresh) {
    const std::string prefs = path("prefs.sqlite3");
    std::ofstream(prefs) << "this is not a database, but somebody's progress may be in it";
    const std::string dump = path("state.json");
    const Outcome r = run("--headless --seconds 1 --prefs " + prefs + " --dump-state " + dump);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    bool keptAside = false;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0) {
            keptAside = read(e.path().string()).find("somebody's progress") != std::string::npos;
        }
    EXPECT_TRUE(keptAside);
    const auto state = nlohmann::json::parse(read(dump));
    EXPECT_EQ(state["money"]["label"].get<std::string>(), "$ 0");
}

TEST_F(Runner, AStoreThatCannotBeWrittenIsSaidOnceAndTheGamePlaysOn) {
    const std::string prefs = path("prefs.sqlite3");
    ASSERT_EQ(run("--headless --seconds 0.5 --prefs " + prefs).exitCode, 0);
    fs::create_directory(prefs + "-shm");  // the store's index cannot be made: nothing can be written
    const Outcome r = run("--headless --seconds 5 --autoplay --prefs " + prefs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t said = 0;
    for (size_t at = r.err.find("progress can't be saved"); at != std::string::npos;
         at = r.err.find("progress can't be saved", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
