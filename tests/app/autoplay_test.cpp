// The autoplay bot: it plays the resort through the pointer alone, long and short, and copes with targets
// it cannot reach, the pool and a level restart.
#include "app/autoplay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/game_manager.h"
#include "core/store_keys.h"
#include "menus/shop_manager.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

namespace fs = std::filesystem;

struct Bot : test::GameHarness {
    explicit Bot(uint64_t seed = 1) : test::GameHarness(seed), bot(engine()) {
        engine().loadSceneNow("Scene2");
    }

    void play(float seconds) {
        const int n = static_cast<int>(std::ceil(seconds / kFrame - 1e-3f));
        for (int i = 0; i < n; ++i) {
            bot.step();
            engine().frame(kFrame);
        }
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    Hero& hero() { return get<Hero>("Hero"); }
    Vec3 heroPosition() { return object("Hero").transform().position(); }

    // Customers that bought stations call by themselves, without any serving.
    int customersCalledByPurchases() {
        int n = 0;
        std::vector<Table*> tables;
        scene().findObjectsOfType(tables, true);
        for (const Table* t : tables) {
            if (!t->isBuy) continue;
            if (t->tip == 1 || t->tip == 11) n += 1;
            if (t->tip == 2) n += 3;
        }
        return n;
    }

    Autoplay bot;
};

TEST(Autoplay, ANewPlayerCollectsBuysAndServesCustomersInTheResort) {
    Bot g;
    g.play(180.0f);

    const Autoplay::Tally& t = g.bot.tally();
    EXPECT_GE(t.bought, 2) << "Sunbed2 and more within three minutes";
    EXPECT_TRUE(g.get<Table>("Stations/Sunbed2").isBuy);
    EXPECT_GE(t.served, 1);
    // Every serving calls the next customer: more customers than the purchases alone called.
    EXPECT_GT(g.gm().cNum, g.customersCalledByPurchases());
    EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), g.gm().MoneyAmount());
    EXPECT_GE(g.gm().MoneyAmount(), 0.0f);
}

TEST(Autoplay, TheSameSeedPlaysTheSameGame) {
    Bot a(7);
    Bot b(7);
    a.play(60.0f);
    b.play(60.0f);
    const Vec3 pa = a.heroPosition();
    const Vec3 pb = b.heroPosition();
    EXPECT_EQ(pa.x, pb.x);
    EXPECT_EQ(pa.z, pb.z);
    EXPECT_EQ(a.gm().MoneyAmount(), b.gm().MoneyAmount());
    EXPECT_EQ(a.gm().cNum, b.gm().cNum);
    EXPECT_EQ(a.bot.task(), b.bot.task());
}

TEST(Autoplay, APileItCannotTouchIsGivenUpAndTheRestOfTheGameGoesOn) {
    Bot g;
    // Lifted out of reach: the hero gets under it and no note ever comes down.
    GameObject& pile = g.object("MoneyPile1");
    pile.transform().setPosition(pile.transform().position() + Vec3(0.0f, 6.0f, 0.0f));
    g.play(90.0f);

    EXPECT_GE(g.bot.tally().abandoned, 1);
    EXPECT_GT(g.get<MoneySpawn>("MoneyPile1").moneyNum(), 0);
    EXPECT_TRUE(g.get<Table>("Stations/Sunbed2").isBuy) << "the other pile paid for it";
}

TEST(Autoplay, AHeroInThePoolIsWalkedOutUpTheRamp) {
    Bot g;
    g.play(0.5f);
    // Beside the pool wall, where walking straight at the money only pushes against it.
    g.place("Hero", Vec3(23.5f, -1.0f, -19.0f));
    g.frames(30);
    ASSERT_TRUE(g.hero().isInPool);
    g.play(5.0f);
    EXPECT_FALSE(g.hero().isInPool);
    EXPECT_GT(g.heroPosition().z, Hero::kPoolEdgeZ);
    g.play(20.0f);
    EXPECT_GT(g.gm().MoneyAmount(), 0.0f) << "and back to collecting";
}

TEST(Autoplay, PlayGoesOnAfterTheLevelRestarts) {
    Bot g;
    g.play(30.0f);
    const float before = g.gm().MoneyAmount();
    const int bought = g.bot.tally().bought;
    g.gm().RestartLevel();
    g.play(40.0f);
    // It earns, or spends what it earned on the next station (the tutorial's walk comes first on a new game).
    EXPECT_TRUE(g.gm().MoneyAmount() > before || g.bot.tally().bought > bought)
        << "the bot found the new scene's hero and piles";
}

TEST(Autoplay, AutoplayAndAPointerScriptAreNotGivenTogether) {
    const ParseResult r = parseOptions({"--headless", "--seconds", "1", "--autoplay", "--input",
                                        RESORT_FIXTURE_DIR "/walk_pile_then_sunbed.txt"});
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.message.find("--autoplay"), std::string::npos) << r.message;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(AutoplayRun, HalfAnHourOfHeadlessPlayGrowsTheResort) {
    char pattern[] = "/tmp/resort-autoplay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string cmd =
        std::string(RESORT_BINARY) + " --headless --seconds 1800 --seed 1 --autoplay --prefs " + dir +
        "/prefs.sqlite3 --dump-state " + dir + "/state.json >" + dir + "/out 2>" + dir + "/err";
    const int status = std::system(cmd.c_str());
    const std::string out = readFile(dir + "/out");
    const std::string err = readFile(dir + "/err");
    const std::string dump = readFile(dir + "/state.json");
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << err;

    const size_t tail = out.find(" frames per wall-clock second");
    ASSERT_NE(tail, std::string::npos) << out;
    size_t head = tail;
    while (head > 0 && std::isdigit(static_cast<unsigned char>(out[head - 1]))) --head;
    ASSERT_LT(head, tail) << out;
    EXPECT_GT(std::stod(out.substr(head, tail - head)), 0.0);
    std::cout << out;

    const auto state = nlohmann::json::parse(dump);
    int bought = 0;
    int wayPoints = 0;
    for (const auto& [name, station] : state["stations"].items()) {
        ++wayPoints;  // one waypoint a station
        if (station["bought"].get<bool>()) ++bought;
    }
    EXPECT_GE(bought, 6) << out;
    EXPECT_GE(state["customers"]["created"].get<int>(), 5 * wayPoints);
    EXPECT_LE(state["customers"]["alive"].get<int>(), 30);
    EXPECT_FLOAT_EQ(state["prefs"]["TotalMoney"].get<float>(), state["money"]["amount"].get<float>());
    // The water gun's levels are paid from the balance alone, leaving the body and safe split as it was.
    float gunLevels = 0.0f;
    const std::vector<PowerUp> offers = ShopManager::WaterGunOffers();
    const int levels = state["prefs"].value(std::string(storekeys::ShopSecim1), 0);
    for (int k = 0; k < levels && k < static_cast<int>(offers.size()); ++k)
        gunLevels += static_cast<float>(offers[static_cast<size_t>(k)].price());
    EXPECT_NEAR(state["money"]["body"].get<float>() + state["money"]["safe"].get<float>(),
                state["money"]["amount"].get<float>() + gunLevels, 1.0f);
}

}  // namespace
}  // namespace resort
