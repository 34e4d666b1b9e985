// The bot in the menus: it walks to the upgrade and bonus spots by itself and buys, hires and spins
// with taps alone.
#include <gtest/gtest.h>

#include <cmath>

#include "app/autoplay.h"
#include "core/store_keys.h"
#include "menus/menus_harness.h"

namespace resort {
namespace {

struct MenuBot : test::MenusGame {
    explicit MenuBot(float balance) : bot(engine()) {
        // The balance goes into the store before the scene loads, so the game comes up with that
        // money already saved.
        prefs().setFloat(storekeys::TotalMoney, balance);
        load("menus");
        for (const char* a : {"Assistants/Assistant1", "Assistants/Assistant2"})
            object(a).addComponent<test::StandInWorker>();
    }
    void play(float seconds) {
        // The small slack absorbs float rounding: 30 seconds at 60 frames a second is 1800 frames,
        // and a quotient a hair above that would otherwise round up to 1801.
        const int n = static_cast<int>(std::ceil(seconds / kFrame - 1e-3f));
        for (int i = 0; i < n; ++i) {
            bot.step();
            engine().frame(kFrame);
        }
    }
    Autoplay bot;
};

TEST(AutoplayMenus, SpinsTheWheelThenHiresAndUpgradesByTapping) {
    MenuBot g(3000.0f);
    // A clock fixed at noon keeps the wheel's daily wait independent of the machine's date, and no
    // day passes during the test.
    g.bonus().clock = [] { return localFromUtc(ticksFromCivil(2024, 6, 1, 12)); };
    g.play(30.0f);
    // Held by reference, so the same name shows the newer counts after the second stretch of play.
    const Autoplay::Tally& t = g.bot.tally();
    EXPECT_EQ(t.spins, 1);
    EXPECT_TRUE(g.prefs().hasKey(storekeys::sysString));
    EXPECT_FLOAT_EQ(g.hero().speed, 7.0f) << "the wheel's reward was claimed";
    EXPECT_EQ(t.hires, 2);
    EXPECT_EQ(g.upgrade().helperAddCount, 2);
    EXPECT_TRUE(g.object("Assistants/Assistant2").activeSelf());
    // 3000 - 500 - 1000 leaves 1500, an upper bound because upgrades may have taken more.
    EXPECT_LE(g.gm().MoneyAmount(), 1500.0f) << "two hires, 500 and 1000, hiring first";
    EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), g.gm().MoneyAmount());
    // Copied by value, since t itself moves on with the bot.
    const int firstVisit = t.upgrades;
    EXPECT_EQ(g.prefs().getInt(storekeys::helperAddCount), 2);
    EXPECT_FALSE(g.upgrade().IsOpen());
    EXPECT_FALSE(g.bonus().IsOpen());
    EXPECT_TRUE(g.hero().isMove);

    g.play(150.0f);
    EXPECT_GT(t.upgrades, firstVisit) << "back at the spot after a while for more";
    EXPECT_EQ(t.spins, 1) << "the wheel waits a day";
}

}  // namespace
}  // namespace resort
