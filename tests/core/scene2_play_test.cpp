// The resort scene played through the pointer, as a person would: collect, buy, swim.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

const Vec2 kCentre{360.0f, 640.0f};

// Half a second of play lets the delayed balance and station load finish before a test acts.
struct Resort : GameHarness {
    Resort() {
        engine().loadSceneNow("Scene2");
        run(0.5f);
    }
    Hero& hero() { return get<Hero>("Hero"); }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    Vec3 pos() { return object("Hero").transform().position(); }

    // Drags towards the target every frame and lets go within `near` of it; false if it never got there.
    bool walkTo(Vec3 target, float near = 0.3f, float timeout = 20.0f) {
        press(kCentre);
        // The timeout is counted in frames at 60 a second, so the default of 20 s allows 1200
        // attempts.
        for (int i = 0; i < static_cast<int>(timeout * 60); ++i) {
            const Vec3 d = target - pos();
            // Height is left out, so a target given at y = 0 can still be reached on the ramp or
            // in the pool.
            const float len = std::sqrt(d.x * d.x + d.z * d.z);
            // Testing the distance before the division below also keeps len from being zero there,
            // as long as near is positive.
            if (len < near) {
                release(kCentre);
                frames(1);
                return true;
            }
            // The pointer is held 60 units from the press point whatever the distance. The z part
            // is negated because moving towards +z means dragging towards smaller screen y.
            drag(kCentre + Vec2(d.x / len, -d.z / len) * 60.0f);
            frames(1);
        }
        // Giving up also releases the pointer, so a failed walk does not leave the hero moving.
        release(kCentre);
        frames(1);
        return false;
    }
};

TEST(Scene2Play, CollectFromAPileThenBuyTheSecondSunbed) {
    Resort g;
    EXPECT_TRUE(g.get<Table>("Stations/Terminal1").isBuy);
    EXPECT_FALSE(g.get<Table>("Stations/Sunbed2").isBuy);
    g.run(6.0f);  // the first pile fills a little
    MoneySpawn& pile = g.get<MoneySpawn>("MoneyPile1");
    // Two notes at 20 each are the 40 that the balance check below expects.
    ASSERT_GE(pile.moneyNum(), 2);

    ASSERT_TRUE(g.walkTo(Vec3(3, 0, -3)));
    g.run(1.0f);
    EXPECT_GE(g.gm().MoneyAmount(), 40.0f);
    EXPECT_GE(g.hero().stackNumber, 2);

    ASSERT_TRUE(g.walkTo(Vec3(-6, 0, 9)));
    // Paying for a station takes time while the hero stands on its area, so the test waits there
    // before looking.
    g.run(3.5f);
    Table& sunbed = g.get<Table>("Stations/Sunbed2");
    EXPECT_TRUE(sunbed.isBuy);
    EXPECT_EQ(g.prefs().getInt("Stations/Sunbed2"), 0) << "keys are object names, not paths";
    EXPECT_EQ(g.prefs().getInt("Sunbed2"), 1);
    EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), g.gm().MoneyAmount());
    EXPECT_EQ(g.get<Label>("Canvas/MoneyPanel/MoneyText").text,
              GameManager::ExchangeMoney(g.gm().MoneyAmount()));
}

TEST(Scene2Play, WalkDownTheRampIntoThePoolAndBackOut) {
    Resort g;
    // walkTo steers in a straight line and finds no way round obstacles, so the route is split:
    // first to the head of the ramp, then along it.
    ASSERT_TRUE(g.walkTo(Vec3(11, 0, -12)));
    ASSERT_TRUE(g.walkTo(Vec3(11, 0, -22), 0.5f));
    g.run(0.5f);
    EXPECT_TRUE(g.hero().isInPool);
    // walkTo ignores height, so this is what shows that the hero really went down.
    EXPECT_LT(g.pos().y, -0.5f);
    ASSERT_TRUE(g.walkTo(Vec3(11, 0, -11), 0.5f))
        << "stuck at " << g.pos().x << " " << g.pos().y << " " << g.pos().z;
    EXPECT_FALSE(g.hero().isInPool);
    EXPECT_GT(g.pos().y, -0.2f);
}

TEST(Scene2Play, AStoredBalanceIsDrawnOnTheHerosBack) {
    GameHarness g;
    g.prefs().setFloat(storekeys::TotalMoney, 200);
    g.engine().loadSceneNow("Scene2");
    g.run(0.3f);
    GameObject& stack = g.object("Hero/StackHolder/MoneyStack");
    EXPECT_TRUE(stack.activeInHierarchy());
    // 200 / 20 = 10 notes, at a height scale of 2 each.
    EXPECT_FLOAT_EQ(stack.transform().localScale().y, 20.0f);
    EXPECT_EQ(g.get<Label>("Canvas/MoneyPanel/MoneyText").text, "$ 200");
}

TEST(Scene2Play, RestoredStationsComeBackAfterARestart) {
    Resort g;
    g.get<Table>("Stations/Cabana").Buy();
    g.gm().MoneyUpdate(75);
    g.gm().RestartLevel();
    // One frame carries out the restart, and the 0.3 s after it covers the delayed load in the new
    // scene.
    g.frames(1);
    g.run(0.3f);
    EXPECT_TRUE(g.get<Table>("Stations/Cabana").isBuy);
    EXPECT_FALSE(g.get<Table>("Stations/BeachBar").isBuy);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 75);
}

}  // namespace
}  // namespace resort
