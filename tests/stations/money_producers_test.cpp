/*
 * Checks how piles lay notes over time and how the hero's balance is burnt. The slot arithmetic is
 * tested as a plain static function with no scene. The other tests load the small resort and step
 * game time, reading a count just before and just after a period ends. The burning tests share a
 * fixture that fixes the balance at 50 first, so each expected amount follows from that number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/game_manager.h"
#include "player/hero.h"
#include "stations/fire_money.h"
#include "stations/money_spawn.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

TEST(MoneySpawnLayout, SlotsOfBothLayouts) {
    struct Case {
        int tip, n;
        Vec3 at;
    };
    // Layout 1 climbs one level every two notes while z alternates, so note 12 sits six levels up
    // at 0.2 + 6/6 = 1.2. Layout 2 fills four corners before rising by 0.4, so note 7 is the last
    // corner of the second layer, at 0.6.
    const float level = 1.0f / 6.0f;
    const Case cases[] = {
        {1, 0, {0.5f, 0.2f, 0.5f}},
        {1, 1, {0.5f, 0.2f, -0.5f}},
        {1, 2, {0.5f, 0.2f + level, 0.5f}},
        {1, 3, {0.5f, 0.2f + level, -0.5f}},
        {1, 12, {0.5f, 0.2f + 6 * level, 0.5f}},
        {2, 0, {-0.4f, 0.2f, 0.4f}},
        {2, 1, {-0.4f, 0.2f, -0.4f}},
        {2, 2, {0.4f, 0.2f, 0.4f}},
        {2, 3, {0.4f, 0.2f, -0.4f}},
        {2, 4, {-0.4f, 0.6f, 0.4f}},
        {2, 7, {0.4f, 0.6f, -0.4f}},
    };
    for (const Case& c : cases) {
        Vec3 at;
        ASSERT_TRUE(MoneySpawn::SlotPosition(c.tip, c.n, at));
        EXPECT_NEAR(at.x, c.at.x, 1e-5f) << c.tip << " " << c.n;
        EXPECT_NEAR(at.y, c.at.y, 1e-5f) << c.tip << " " << c.n;
        EXPECT_NEAR(at.z, c.at.z, 1e-5f) << c.tip << " " << c.n;
    }
    Vec3 unused;
    EXPECT_FALSE(MoneySpawn::SlotPosition(3, 0, unused));
}

TEST(MoneySpawn, FillsOneItemPerPeriodUpToItsLimitAndRefillsAFreedSlot) {
    GameHarness g;
    g.load("resort_small");
    MoneySpawn& pile = g.get<MoneySpawn>("MoneyPile1");  // speed 0.5, limit 6
    g.run(0.45f);
    EXPECT_EQ(pile.moneyNum(), 0);
    g.run(0.1f);
    EXPECT_EQ(pile.moneyNum(), 1);
    // By now 5.55 s have passed, time for eleven notes at 0.5 s each, so a count of 6 shows the
    // limit at work.
    g.run(5.0f);
    EXPECT_EQ(pile.moneyNum(), 6);
    EXPECT_FALSE(pile.isWork);
    const Vec3 third = pile.moneyList.items()[2]->transform().localPosition();
    EXPECT_NEAR(third.y, 0.2f + 1.0f / 6.0f, 1e-5f);
    const Quat turned = pile.moneyList.items()[2]->transform().localRotation();
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(turned, eulerDegrees(Vec3(-90, 0, 0)))), 1.0f, 1e-5f);

    const ObjectRef newest = pile.moneyList.takeNewest();
    g.scene().destroy(newest);
    // A freed slot is not refilled at once: 0.3 s is still inside the 0.5 s period, and the next
    // 0.3 s passes its end.
    g.run(0.3f);
    EXPECT_EQ(pile.moneyNum(), 5);
    g.run(0.3f);
    EXPECT_EQ(pile.moneyNum(), 6);
    const Vec3 refilled = pile.moneyList.newest()->transform().localPosition();
    EXPECT_NEAR(refilled.z, -0.5f, 1e-5f) << "slot 5 is on the odd column";
}

TEST(MoneySpawn, ALayoutThatPlacesNothingLeavesTheCopyAtTheWorldOrigin) {
    GameHarness g;
    g.load("resort_small");
    MoneySpawn& pile = g.get<MoneySpawn>("MoneyPile1");  // at (10, 0, 0)
    // SlotPosition returns false for layout 3, so no slot is applied. The note is still counted
    // and still parented to the pile, yet its world position is zero, not the pile's (10, 0, 0).
    pile.tip = 3;
    g.run(0.55f);
    ASSERT_EQ(pile.moneyNum(), 1);
    const Transform& item = pile.moneyList.newest()->transform();
    EXPECT_NEAR(glm::length(item.position()), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(item.rotation(), kIdentityRotation)), 1.0f, 1e-5f);
    EXPECT_EQ(item.parent(), &pile.transform());
}

TEST(MoneySpawn, AnInactivePileProducesNothing) {
    GameHarness g;
    g.load("resort_small");
    g.run(2.1f);
    EXPECT_EQ(g.get<MoneySpawn>("Sunbed/Pile").moneyNum(), 0);
    // The active pile is the control: it lays four notes in the same 2.1 s, so the zero above is
    // not just too short a run.
    EXPECT_EQ(g.get<MoneySpawn>("MoneyPile2").moneyNum(), 4);
}

struct Fire : GameHarness {
    Fire() {
        load("resort_small");
        run(0.2f);
        GameManager& gm = get<GameManager>("GameManager");
        // The safe's amount is passed back unchanged, so only the balance is set.
        gm.SetMoney(50, 50, gm.SafeMoney());
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    int burntNotes() {
        int n = 0;
        // Only live scene roots are counted; a note parented under another object would not show
        // up here.
        for (GameObject* r : scene().roots())
            if (!r->destroyed() && r->name() == "Burnt") ++n;
        return n;
    }
};

TEST(FireMoney, ThrowsTwentyEveryFourTenthsWhileTheBalanceLasts) {
    Fire g;
    g.place("Hero", Vec3(-10, 0.05f, 5));
    std::vector<float> balances;
    for (int i = 0; i < 120; ++i) {
        const float before = g.gm().MoneyAmount();
        g.frames(1);
        // Recording only the changes gives one entry per throw: 50 to 30, 30 to 10, then 10 to 0,
        // the last throw taking just what is left.
        if (g.gm().MoneyAmount() != before) balances.push_back(g.gm().MoneyAmount());
    }
    ASSERT_EQ(balances.size(), 3u);
    EXPECT_FLOAT_EQ(balances[0], 30);
    EXPECT_FLOAT_EQ(balances[1], 10);
    EXPECT_FLOAT_EQ(balances[2], 0);
    g.run(1.0f);
    EXPECT_EQ(g.burntNotes(), 0) << "thrown notes burn once they have landed";
}

TEST(FireMoney, TakesNothingWithTheFingerDown) {
    Fire g;
    g.press(Vec2(360, 640));
    g.frames(1);
    // Movement is cleared by hand after the press has had its frame, so the finger alone is left
    // to hold the fire back.
    g.get<Hero>("Hero").isMove = false;
    g.place("Hero", Vec3(-10, 0.05f, 5));
    g.run(1.0f);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 50);
}

}  // namespace
}  // namespace resort
