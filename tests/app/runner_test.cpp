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

#include "core/store_keys.h"
#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

// An exitCode of -1 stands for a child that did not exit normally; a real exit status lies in 0 to
// 255, so the two can't be confused.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Gives each test a new directory for its stores, scripts and dumps. run() captures output in two
// fixed files there, so a later run overwrites them; the Outcome keeps its own copy of the text.
class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/resort-runner-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Runs after a failed ASSERT or a skip too. remove_all deletes a symbolic link itself and does
    // not follow it.
    void TearDown() override { fs::remove_all(dir_); }

    // `env`: settings for the child process ("LC_ALL=C").
    Outcome run(const std::string& args, const std::string& env = "") {
        const std::string out = dir_ + "/stdout";
        const std::string err = dir_ + "/stderr";
        // The shell parses this whole line: `env` in front becomes assignments for the child
        // alone, and `args` is pasted in unquoted, so a test can write '' to pass an empty
        // argument.
        const std::string cmd =
            env + " " + std::string(RESORT_BINARY) + " " + args + " >" + out + " 2>" + err;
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

// The decimal point `locale` writes, as a child process sees it ("" when the locale is not there).
std::string decimalPoint(const std::string& env) {
    // The question goes to a separate process, so the locale of the test program itself stays as
    // it is.
    const std::string cmd = env + " locale decimal_point 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[64];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '"')) out.pop_back();
    // An answer of "," in quotes with a newline has lost its newline and closing quote in the loop
    // above; taking the opening quote here leaves the bare comma.
    if (!out.empty() && out.front() == '"') out.erase(0, 1);
    return out;
}

// Environment settings that put a child process in a locale writing "0,5": one the machine has, or one
// built from the system's locale sources into `dir` (localedef needs no root for that). Empty: none.
std::string commaLocale(const std::string& dir) {
    // A candidate is judged by the decimal point it really yields, not by its name, so one that
    // isn't installed is passed over.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "nl_NL.UTF-8"}) {
        const std::string env = std::string("LC_ALL=") + name;
        if (decimalPoint(env) == ",") return env;
    }
    const std::string built = dir + "/locales";
    fs::create_directories(built);
    // localedef exits 1 for mere warnings; whether the locale works is checked below.
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + built + "/de_DE.UTF-8' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(cmd.c_str());
    // LOCPATH makes the C library look for locales in the directory just filled, where de_DE.UTF-8
    // is the name of the built one.
    const std::string env = "LOCPATH='" + built + "' LC_ALL=de_DE.UTF-8";
    return decimalPoint(env) == "," ? env : std::string();
}

// The part of `text` from `from` up to (not including) `stop`.
std::string field(const std::string& text, const std::string& from, const std::string& stop) {
    // The result begins with `from` itself: "balance" up to a newline in "x balance 5\ny" gives
    // "balance 5". Without `from` the result is empty; without `stop` it runs to the end of the
    // text.
    const size_t a = text.find(from);
    if (a == std::string::npos) return {};
    const size_t b = text.find(stop, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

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
    // Kept for the second run, which must start from exactly this balance.
    const float amount = state["money"]["amount"].get<float>();
    EXPECT_GT(amount, 0.0f) << "the hero collected more than the sunbed cost";
    // The live balance and the stored one must not drift apart, since the next start has only the
    // stored one to go by.
    EXPECT_FLOAT_EQ(state["prefs"]["TotalMoney"].get<float>(), amount);
    EXPECT_EQ(state["money"]["label"].get<std::string>().substr(0, 2), "$ ");
    for (const char* key : {"time", "money", "stations", "customers", "hero", "tutorialLevel", "prefs"})
        EXPECT_TRUE(state.contains(key)) << key;

    // A second run from the same store starts with the sunbed bought and the balance restored.
    const Outcome again = run("--headless --seconds 1 --prefs " + prefs + " --dump-state " + dump);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The second run wrote its dump over the first one. It had no input script, so the balance
    // should be just what the store gave back.
    const auto restored = nlohmann::json::parse(read(dump));
    EXPECT_TRUE(restored["stations"]["Sunbed2"]["bought"].get<bool>());
    EXPECT_FLOAT_EQ(restored["money"]["amount"].get<float>(), amount);
}

// Files and command lines hold one form of numbers ("6.5") in every locale; only the money label, which the
// player reads, follows the player's locale.
TEST_F(Runner, ADecimalCommaLocaleReadsAndWritesTheSameFilesAndLabelsMoneyItsWay) {
    // A locale that has to be built goes into the test's own directory and disappears with it.
    const std::string comma = commaLocale(dir_);
    if (comma.empty())
        GTEST_SKIP() << "no locale with a decimal comma on this machine and none can be built "
                        "(scripts/setup generates de_DE.UTF-8; it needs the 'locales' package)";
    // The times and the points both carry fractions, so a parser that expected a comma would
    // stumble on either. The unnamed stream is destroyed at the end of the statement, which closes
    // the file before a game reads it.
    std::ofstream(path("walk.txt")) << "# fractional times and points\n"
                                       "0.5 down 360.5 640\n0.75 move 360.5 520.25\n6.5 up 360.5 520.25\n";
    struct Run {
        Outcome outcome;
        nlohmann::json state;
        std::string timeline;
    };
    // Each tag has its own store, dump and timeline, so the two runs start from equal balances and
    // neither sees the other's progress.
    auto play = [&](const std::string& env, const std::string& tag) {
        const std::string prefs = path(tag + ".sqlite3");
        {
            // A balance in the thousands, so the label shows a decimal separator.
            resort::PrefStore store(prefs);
            store.setFloat(resort::storekeys::TotalMoney, 12345.5f);
            store.save();
            // The file is let go before the child process opens it.
            store.close();
        }
        Run r;
        r.outcome = run("--headless --seconds 12.5 --prefs " + prefs + " --input " + path("walk.txt") +
                            " --dump-state " + path(tag + ".json") + " --timeline " + path(tag + ".csv"),
                        env);
        // With exceptions turned off, a missing or broken dump becomes a discarded value. The exit
        // code checks further down can then report the game's own error text first.
        r.state = nlohmann::json::parse(read(path(tag + ".json")), nullptr, false);
        r.timeline = read(path(tag + ".csv"));
        return r;
    };
    // The C locale run is the reference that the other one is compared with.
    const Run c = play("LC_ALL=C", "c");
    const Run local = play(comma, "comma");
    ASSERT_EQ(c.outcome.exitCode, 0) << c.outcome.err;
    ASSERT_EQ(local.outcome.exitCode, 0) << local.outcome.err;

    EXPECT_NE(local.outcome.out.find("resort: 12.50 s of game time"), std::string::npos) << local.outcome.out;
    EXPECT_EQ(field(local.outcome.out, "balance", "\n"), field(c.outcome.out, "balance", "\n"));
    // Two missing balance lines would compare equal as empty strings; asking for a dot proves that
    // the line is there and uses the common number form.
    EXPECT_NE(field(local.outcome.out, "balance", "\n").find('.'), std::string::npos) << local.outcome.out;

    ASSERT_FALSE(local.state.is_discarded());
    // The label is the one value allowed to differ, so it is taken out of copies and checked by
    // itself below.
    nlohmann::json withoutLabel = local.state;
    withoutLabel["money"].erase("label");
    nlohmann::json cWithoutLabel = c.state;
    cWithoutLabel["money"].erase("label");
    EXPECT_EQ(withoutLabel, cWithoutLabel) << "the scene, the script and the store read alike";
    // Without this, the dumps could match merely because the script did nothing in either run.
    EXPECT_NE(local.state["hero"]["position"][2].get<float>(), 0.0f) << "the script walked the hero";
    const std::string cLabel = c.state["money"]["label"].get<std::string>();
    const std::string label = local.state["money"]["label"].get<std::string>();
    EXPECT_NE(cLabel.find("."), std::string::npos) << cLabel;
    EXPECT_NE(label.find(","), std::string::npos) << label;
    // This also rules out a dot used to group thousands, as in 12.345,5.
    EXPECT_EQ(label.find("."), std::string::npos) << label;

    EXPECT_EQ(local.timeline, c.timeline);
    std::istringstream rows(local.timeline);
    int lines = 0;
    // Five columns need four commas. A value written with a decimal comma, such as 0,00, would add
    // another and fail here.
    for (std::string row; std::getline(rows, row); ++lines)
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 4) << row;
    // Rows come every 10 s, so 12.5 s of play gives two of them, plus the header.
    EXPECT_EQ(lines, 3) << "the header and rows at 0 and 10 s";
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // test.
    EXPECT_EQ(local.timeline.rfind("time,balance,stations_bought,customers_alive,customers_served\n0.00,", 0),
              0u)
        << local.timeline;
}

// The timeline of a short bot run, drawn by the plotting script: a picture with a line for each series.
TEST_F(Runner, TimelineOfABotRunPlotsAsAPicture) {
    const Outcome r = run("--headless --seconds 40 --autoplay --prefs " + path("p.sqlite3") + " --timeline " +
                          path("t.csv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string csv = read(path("t.csv"));
    // Counting newlines works as a row count only if the last row ends with one too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6) << "a header and rows at 0, 10, 20, 30, 40 s\n"
                                                           << csv;
    // The +1 steps over the newline to the start of the row. If there is no such row, npos + 1
    // wraps to 0, reading starts at the header, the first number fails to parse and `bought` stays
    // 0, so the check below fails.
    std::istringstream last(csv.substr(csv.rfind("\n40.00,") + 1));
    double time = 0, balance = 0;
    int bought = 0;
    char comma = 0;
    // `comma` swallows the separators; the third column is the number of stations bought.
    last >> time >> comma >> balance >> comma >> bought;
    EXPECT_GT(bought, 0) << "by 40 s the bot has bought stations\n" << csv;

    // The timeline checks above have already run by now, so a machine without python3 skips only
    // the plotting.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 to plot with";
    const std::string plot = std::string(RESORT_FIXTURE_DIR) + "/../../scripts/plot-timeline ";
    ASSERT_EQ(std::system((plot + path("t.csv") + " " + path("t.svg")).c_str()), 0);
    const std::string svg = read(path("t.svg"));
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    size_t lines = 0;
    // Searching from at + 1 moves past the current match; from `at` the loop would never end.
    for (size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << "balance, stations, customers alive and served";
    // The row 0,5 has two fields under a header of five, as a decimal comma might leave it. The
    // script must refuse it with a nonzero exit.
    std::ofstream(path("comma.csv"))
        << "time,balance,stations_bought,customers_alive,customers_served\n0,5\n";
    EXPECT_NE(std::system((plot + path("comma.csv") + " " + path("c.svg") + " 2>/dev/null").c_str()), 0);
}

// The speaker in the top-right corner switches the sound and keeps the choice; pressing it, even dragging
// from it, never steers the hero.
TEST_F(Runner, TheSoundButtonTogglesTheStoredSettingWithoutSteeringTheHero) {
    // Every run below shares this store, so the order of the calls matters: each starts with the
    // sound setting the one before it left.
    const std::string prefs = path("prefs.sqlite3");
    // Only the tap may switch the sound. If the drag did so as well, the setting would go to 1 and
    // back to 0 within one run.
    std::ofstream(path("tap.txt")) << "# a tap on the speaker, then a drag that starts on it\n"
                                      "0.5 down 650 70\n0.6 up 650 70\n"
                                      "1.0 down 640 80\n1.1 move 640 400\n2.5 up 640 400\n";
    auto play = [&](const std::string& input) {
        const Outcome r =
            run("--headless --seconds 3 --prefs " + prefs + input + " --dump-state " + path("s.json"));
        // EXPECT and not ASSERT, because a failing ASSERT returns no value and this lambda has to
        // return one.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(read(path("s.json")), nullptr, false);
    };
    // The position reached here without a script is what the later runs are measured against.
    const auto still = play("");
    EXPECT_FALSE(still["prefs"].contains("audioMuted")) << "sound is on until the player says otherwise";
    const auto off = play(" --input " + path("tap.txt"));
    EXPECT_EQ(off["prefs"]["audioMuted"], 1);
    EXPECT_EQ(off["hero"]["position"], still["hero"]["position"]);
    EXPECT_FALSE(off["hero"]["pressed"].get<bool>());
    const auto on = play(" --input " + path("tap.txt"));
    // The key stays in the store as 0; it does not go back to being absent.
    EXPECT_EQ(on["prefs"]["audioMuted"], 0) << "a second tap, in a later session, turns it back on";

    // A press elsewhere still walks the hero.
    std::ofstream(path("walk.txt")) << "0.5 down 360 640\n0.6 move 360 500\n2.5 up 360 500\n";
    const auto walked = play(" --input " + path("walk.txt"));
    EXPECT_NE(walked["hero"]["position"], still["hero"]["position"]);
    EXPECT_EQ(walked["prefs"]["audioMuted"], 0);
}

TEST_F(Runner, BadArgumentsAndFilesGetOneLineAndExitCodeTwoWritingNothing) {
    const std::string prefs = path("never.sqlite3");
    // This is well-formed JSON, so the parser accepts it and the unknown component type has to be
    // caught later, when the scene is read.
    std::ofstream(path("bad.json"))
        << "{\"objects\": [ {\"name\": \"A\", \"components\": [{\"type\": \"Nope\"}]} ]}";
    std::ofstream(path("bad-input.txt")) << "1.0 down 10 10\n2.0 jump 3 4\n";
    // A single token of 1,048,576 characters, which the message must not echo in full: errors are
    // held under 400 characters below.
    std::ofstream(path("long-token.txt")) << "0 down 10 10\n1 " << std::string(1 << 20, 'x') << " 3 4\n";
    // Opening a FIFO normally blocks until the other end is opened, so a game that tried it would
    // hang instead of exiting with 2.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    fs::create_directory_symlink(path("folder"), path("link"));
    // The seed 18446744073709551616 is 2^64, one more than 64 unsigned bits can hold, and
    // /dev/zero is an input that never ends.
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
        "--headless --seconds 1 --scene " + path("fifo") + " --prefs " + prefs,
        "--headless --seconds 1 --timeline " + path("fifo") + " --prefs " + prefs,
        "--headless --seconds 1 --timeline " + path("no/such/folder.csv") + " --prefs " + prefs,
        "--headless --seconds 1 --timeline " + dir_ + " --prefs " + prefs,
        "--seconds 1 --timeline " + path("t.csv") + " --prefs " + prefs,
    };
    for (const std::string& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        // One newline exactly: a second line of output fails, and so does a message left without
        // its line end.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("resort: ", 0), 0u) << r.err;
        EXPECT_LT(r.err.size(), 400u) << args;
        // A refused command must not create the store. The path is shared by nearly all the cases,
        // so a file made by one of them would fail the later ones as well.
        EXPECT_FALSE(fs::exists(prefs)) << args;
    }
    // After all the refusals the FIFO is still a FIFO, the link has not been replaced by a file,
    // and nothing was written into the folder.
    EXPECT_EQ(fs::status(path("fifo")).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    // 2^64 - 1 is the largest seed and must be accepted. This comes after the loop because a
    // successful run may create the store whose absence the loop checks.
    EXPECT_EQ(run("--headless --seconds 0.1 --seed 18446744073709551615 --prefs " + prefs).exitCode, 0);
    EXPECT_NE(
        run("--headless --seconds 1 --scene " + path("bad.json") + " --prefs " + prefs).err.find("Nope"),
        std::string::npos);
    // The bad command stands on the second line of the script, and the message has to carry that
    // number.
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
    // Only the start of the new name is fixed, so the directory is searched for it.
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0) {
            // The old bytes must have survived the move, not just the file name.
            keptAside = read(e.path().string()).find("somebody's progress") != std::string::npos;
        }
    EXPECT_TRUE(keptAside);
    const auto state = nlohmann::json::parse(read(dump));
    EXPECT_EQ(state["money"]["label"].get<std::string>(), "$ 0");
}

TEST_F(Runner, AStoreThatCannotBeWrittenIsSaidOnceAndTheGamePlaysOn) {
    const std::string prefs = path("prefs.sqlite3");
    // An ordinary run first, so that the next one meets a proper store and only the writing is
    // blocked.
    ASSERT_EQ(run("--headless --seconds 0.5 --prefs " + prefs).exitCode, 0);
    // create_directory throws if a file of that name exists, so the first run must have left none
    // behind.
    fs::create_directory(prefs + "-shm");  // the store's index cannot be made: nothing can be written
    // Long enough for the bot to follow the tutorial's first markers and then earn money, which must be
    // saved.
    const Outcome r = run("--headless --seconds 20 --autoplay --prefs " + prefs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t said = 0;
    for (size_t at = r.err.find("progress can't be saved"); at != std::string::npos;
         at = r.err.find("progress can't be saved", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << r.err;
    // The notice is also the only line on stderr, so repeated failures may not show up in other
    // words either.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
