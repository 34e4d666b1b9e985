/*
 * Plays the hero's water gun inside the loaded "shops" scene and checks the numbers behind it:
 * water used per shot, cooling and tips, refilling, and how a projectile ends. Each test builds a
 * Gun, which stores the upgrade count before the scene loads, then places customers or shots,
 * advances frames and reads the public state of Hero, Npc and GameManager. Tests that need a
 * customer who never cools write burnRatio back to 1 before each frame. Shots are counted from
 * falls in the tank's level or from live Bullet components.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "customers/npc.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/bullet.h"
#include "player/hero.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

struct Gun : GameHarness {
    // The count is written before load() so that the hero already has its discharge for that level
    // once the scene is up. Zero leaves the key unset, so level 0 also covers a game with nothing
    // stored.
    explicit Gun(int gunLevels = 0) {
        if (gunLevels != 0) prefs().setInt(storekeys::ShopSecim1, gunLevels);
        load("shops");
        run(0.2f);
    }
    Hero& hero() { return get<Hero>("Hero"); }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    // A customer standing `ahead` units in front of the hero (the hero faces +z), burning at `ratio`.
    Npc& customer(float ratio, float ahead = 3.0f) {
        GameObject& c =
            scene().instantiate(scene().findTemplate("Customer"), Vec3(0, 0, ahead), kIdentityRotation);
        Npc& npc = *c.getComponent<Npc>();
        // Set between instantiation and the first frame. The tests run a frame before they ask
        // isBurning().
        npc.burnRatio = ratio;
        return npc;
    }
    // Counts live bullets only. Zero means none exists now, not that none was ever fired.
    int shotsInFlight() {
        std::vector<Bullet*> shots;
        scene().findObjectsOfType(shots);
        return static_cast<int>(shots.size());
    }
};

TEST(WaterGunLevel, EachLevelMakesTheTankLastTenPercentLonger) {
    struct Case {
        int stored;
        float discharge;
    };
    // The discharge with no levels. Each level divides it by 1.1, so level 3 gives 0.2 / 1.331,
    // about 0.150, and the cap of nine levels gives about 0.085.
    const float base = 0.2f;
    const Case cases[] = {
        {0, base},
        {1, base / 1.1f},
        {3, base / std::pow(1.1f, 3.0f)},
        {8, base / std::pow(1.1f, 8.0f)},  // still above zero where subtracting the factor went negative
        {9, base / std::pow(1.1f, 9.0f)},
        {-4, base},                           // a damaged count buys nothing
        {1000, base / std::pow(1.1f, 9.0f)},  // nor more than every offer
    };
    for (const Case& c : cases) {
        Gun g(c.stored);
        EXPECT_NEAR(g.hero().waterDischargeValue, c.discharge, 1e-6f) << c.stored;
        EXPECT_GT(g.hero().waterDischargeValue, 0.0f) << c.stored;
    }
    // Loading has applied the level once, and the second LevelStart divides again: 0.2 / 1.1 /
    // 1.1. A caller must not repeat it just to refresh the value.
    Gun twice(1);
    twice.hero().LevelStart();
    EXPECT_NEAR(twice.hero().waterDischargeValue, base / 1.21f, 1e-6f)
        << "every call applies the levels again";
}

TEST(WaterGunCycle, StandingNearABurningCustomerSpraysItCoolAndEarnsATip) {
    Gun g;
    Hero& hero = g.hero();
    // Emptied so that the balance afterwards is the tip alone.
    g.gm().SetMoney(0, 0, 0);
    Npc& npc = g.customer(0.9f);
    g.frames(1);
    EXPECT_TRUE(npc.isBurning());
    EXPECT_TRUE(npc.burnEffect->activeSelf()) << "the smoke shows";
    // Kept as a copy taken while burning, to compare with the cooled skin later.
    const Color red = npc.body->getComponent<MeshRenderer>()->material(0).color();
    EXPECT_GT(red.r, red.g + 0.5f) << "the skin is red";

    const float cost = hero.ShotCost();
    EXPECT_NEAR(cost, 0.2f * 0.2f, 1e-6f);
    g.run(0.5f);
    EXPECT_GT(g.shotsInFlight(), 0);
    EXPECT_LT(hero.waterAmount, 1.0f);
    // Every shot takes 0.04 of the tank, so the water used must be a multiple of that. Rounding
    // can leave it just under one, where fmod would return almost 0.04 instead of almost 0; the
    // added 1e-4 lifts it over, and the tolerance allows for the addition.
    EXPECT_NEAR(std::fmod(1.0f - hero.waterAmount + 1e-4f, cost), 0.0f, 2e-4f) << "whole shots only";

    g.run(2.0f);
    EXPECT_LT(npc.burnRatio, Npc::kCooledAt);
    EXPECT_FALSE(npc.isBurning());
    EXPECT_FALSE(npc.burnEffect->activeSelf());
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), Npc::kCoolTip);
    const Color cooled = npc.body->getComponent<MeshRenderer>()->material(0).color();
    EXPECT_LT(cooled.r - cooled.g, red.r - red.g) << "the skin pales again";

    // A cooled customer draws no more water.
    const float left = hero.waterAmount;
    g.run(1.0f);
    EXPECT_FLOAT_EQ(hero.waterAmount, left);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), Npc::kCoolTip) << "one tip per cooling";
}

// The gun looks for a target only near burning customers. One that was destroyed burning still counts
// until its object is freed at the frame's end, as the physics query may still find it until then.
TEST(WaterGunCycle, BurningCustomersAreListedUntilCooledOrFreed) {
    Gun g;
    auto listed = [](const Npc& npc) {
        const std::vector<Npc*>& b = Npc::Burning();
        return std::find(b.begin(), b.end(), &npc) != b.end();
    };
    EXPECT_TRUE(Npc::Burning().empty());
    // One far ahead and one far behind, out of the gun's reach, so that only the calls below
    // change the list.
    Npc& cooled = g.customer(0.9f, 30.0f);
    Npc& gone = g.customer(0.9f, -30.0f);
    g.frames(1);
    ASSERT_TRUE(cooled.isBurning() && gone.isBurning());
    EXPECT_TRUE(listed(cooled) && listed(gone));
    EXPECT_EQ(g.hero().NearestBurning(), nullptr) << "both beyond reach";
    // Cooling takes the customer off the list within the call, with no frame in between.
    cooled.Cool(1.0f);
    EXPECT_FALSE(listed(cooled));
    g.scene().destroy(gone.gameObject());
    EXPECT_TRUE(listed(gone));
    // This frame frees the object, so `gone` can't be used after it; the test asks whether the
    // whole list is empty instead.
    g.frames(1);
    EXPECT_TRUE(Npc::Burning().empty());
}

TEST(WaterGunCycle, TheTankEmptiesShotByShotAndTheAlarmWarns) {
    Gun g;
    Hero& hero = g.hero();
    Npc& npc = g.customer(1.0f, 4.5f);
    // Enough for seven shots: 0.3 / 0.04 is 7.5, which leaves 0.02, less than one shot costs.
    hero.waterAmount = 0.3f;
    int shots = 0;
    float last = hero.waterAmount;
    for (int i = 0; i < 600; ++i) {
        npc.burnRatio = 1.0f;  // one that never cools
        g.frames(1);
        // A fall in the level between two frames counts as one shot.
        if (hero.waterAmount < last) ++shots;
        last = hero.waterAmount;
    }
    // The cast cuts off the fraction. The small addition keeps a quotient that should be whole
    // from rounding down to one shot fewer.
    EXPECT_EQ(shots, static_cast<int>(0.3f / hero.ShotCost() + 1e-3f));
    EXPECT_LT(hero.waterAmount, hero.ShotCost());
    EXPECT_GE(hero.waterAmount, 0.0f);
    EXPECT_TRUE(hero.isRedAlarm);
    EXPECT_TRUE(g.object("Canvas/RedAlarm").activeSelf());
    EXPECT_FLOAT_EQ(g.get<Image>("Canvas/WaterSlider").fillAmount(), hero.waterAmount);
}

TEST(WaterGunCycle, ThePoolRefillsTheTankAndNothingIsFiredInIt) {
    Gun g;
    Hero& hero = g.hero();
    hero.waterAmount = 0.1f;
    g.place("Hero", Vec3(0, -1.1f, -25));
    // Two units in front of the hero and burning, so only the pool can be what holds the fire.
    g.customer(1.0f, -23.0f);
    g.frames(2);
    ASSERT_TRUE(hero.isInPool);
    // waterFillValue / timeToFill of a tank a second.
    g.run(1.0f);
    // 0.75 of a tank in one second, from 0.1 to 0.85. The tolerance leaves room for what the two
    // earlier frames filled in.
    EXPECT_NEAR(hero.waterAmount, 0.1f + 1.5f / 2.0f, 0.03f);
    // Another second would reach 1.6, so this checks that filling stops at a full tank.
    g.run(1.0f);
    EXPECT_FLOAT_EQ(hero.waterAmount, 1.0f);
    EXPECT_FALSE(hero.isRedAlarm);
    EXPECT_EQ(g.shotsInFlight(), 0);
}

TEST(WaterGunCycle, ATapFiresOneShotStraightAhead) {
    Gun g;
    Hero& hero = g.hero();
    // Pressed and released at the same point before a frame runs, so the whole tap falls within
    // one frame.
    g.press(Vec2(360, 640));
    g.release(Vec2(360, 640));
    g.frames(1);
    EXPECT_EQ(g.shotsInFlight(), 1);
    EXPECT_NEAR(hero.waterAmount, 1.0f - hero.ShotCost(), 1e-6f);
}

TEST(WaterGunCycle, AHigherLevelFiresMoreShotsFromOneTank) {
    int shots[2] = {};
    for (int level : {0, 1}) {
        Gun g(level);
        Npc& npc = g.customer(1.0f, 4.5f);
        float last = g.hero().waterAmount;
        for (int i = 0; i < 60 * 12; ++i) {
            npc.burnRatio = 1.0f;
            g.frames(1);
            if (g.hero().waterAmount < last) ++shots[level];
            last = g.hero().waterAmount;
        }
    }
    // At 0.04 a shot a full tank holds 25. One level lowers the cost to about 0.0364, which gives
    // 27.5, and the half shot is never fired.
    EXPECT_EQ(shots[0], 25);
    EXPECT_EQ(shots[1], 27) << "10 % longer";
}

TEST(Projectile, FrozenOrFlyingItBurstsAfterItsLifeIntoAShortSplash) {
    for (float speed : {0.0f, 10.0f}) {
        Gun g;
        GameObject& shot =
            g.scene().instantiate(g.scene().findTemplate("Shot"), Vec3(0, 1.1f, 0), kIdentityRotation);
        shot.getComponent<Bullet>()->speed = speed;
        // The reference turns false once the object is gone, so it can still be asked when `shot`
        // no longer can.
        const ObjectRef ref(shot);
        g.frames(1);
        // The shot must live through this and be gone 0.1 s later, which puts its end between
        // about 0.7 and 0.8 s.
        g.run(0.7f);
        ASSERT_TRUE(ref) << speed;
        const Vec3 at = ref->transform().position();
        g.run(0.1f);
        EXPECT_FALSE(ref) << speed;
        if (speed == 0.0f) {
            EXPECT_EQ(at, Vec3(0, 1.1f, 0));
        } else {
            EXPECT_NEAR(at.z, 7.0f, 0.6f) << "about 7.5 units at the end of its life";
        }
        std::vector<GameObject*> splashes;
        for (GameObject* root : g.scene().roots())
            if (root->name() == "Splash") splashes.push_back(root);
        ASSERT_EQ(splashes.size(), 1u) << speed;
        const ObjectRef splash(splashes[0]);
        g.run(0.5f);
        EXPECT_FALSE(splash) << speed;
    }
}

TEST(Projectile, AShotBelowTheGroundBurstsAtOnce) {
    Gun g;
    GameObject& shot =
        g.scene().instantiate(g.scene().findTemplate("Shot"), Vec3(0, -0.1f, 0), kIdentityRotation);
    const ObjectRef ref(shot);
    // Far less than a shot's usual life, so its height alone must have ended it.
    g.frames(2);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace resort
