// The road of one served customer, played on a small resort with a real navigation mesh: the station is
// bought, its customer walks over and sits, the hero brings a drink, the station pays and calls the next
// customer, the hero collects the notes and the first customer goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/game_manager.h"
#include "customers/npc.h"
#include "platform/animator.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

using namespace resort;
using resort::test::GameHarness;

namespace {

constexpr float kFrame = GameHarness::kFrame;

struct Road : ::testing::Test {
    GameHarness game;
    GameManager* gm = nullptr;
    Table* sunbed = nullptr;

    void SetUp() override {
        game.prefs().setFloat("TotalMoney", 100.0f);
        game.load("customers_resort");
        gm = &game.get<GameManager>("GameManager");
        sunbed = &game.get<Table>("Sunbed");
    }
    double now() { return game.engine().time().time; }
    // Runs frames until `done` holds; returns the game time it first held, or a negative value.
    double runUntil(const std::function<bool()>& done, float maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
            game.frames(1);
            if (done()) return now();
        }
        return -1.0;
    }
};

float yawOf(const GameObject& g) {
    const Vec3 f = g.transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
}

}  // namespace

TEST_F(Road, OneServedCustomer) {
    Hero& hero = game.get<Hero>("Hero");
    // (1) Standing still on the buy area pays the price over 3 s; 0.5 s later the first customer comes.
    const double created = runUntil([&] { return !gm->customerList.empty(); }, 6.0f);
    ASSERT_GT(created, 0.0);
    EXPECT_TRUE(sunbed->isBuy);
    EXPECT_NEAR(gm->MoneyAmount(), 50.0f, 0.5f);
    ASSERT_EQ(gm->cNum, 1);
    const ObjectRef first = gm->customerList[0];
    Npc& npc = *first->getComponent<Npc>();
    EXPECT_EQ(first->transform().position(), Vec3(0, 0, -22));

    // (2) It sets off within 1 s and writes itself into the station.
    const double setOff = runUntil([&] { return sunbed->customer == first; }, 1.5f);
    ASSERT_GT(setOff, 0.0);
    EXPECT_LE(setOff - created, 1.0 + kFrame);
    EXPECT_EQ(npc.targetName, "WayPoint");
    EXPECT_TRUE(first->getComponent<Animator>()->getBool("walk"));

    // (3) Entering the waypoint's zone it stops; it passed the untagged decoy zone on the way untouched.
    const double entered = runUntil([&] { return !npc.isNavigate; }, 15.0f);
    ASSERT_GT(entered, 0.0);
    EXPECT_FALSE(first->getComponent<NavAgent>()->enabled());
    EXPECT_FALSE(sunbed->isCustomer);
    const double seated = runUntil([&] { return sunbed->isCustomer; }, 1.0f);
    EXPECT_NEAR(seated - entered, 0.22, kFrame + 1e-6);
    EXPECT_TRUE(first->getComponent<Animator>()->getBool("sit"));
    EXPECT_EQ(npc.mode(), Npc::NPCMode::sunbath);
    EXPECT_FLOAT_EQ(first->transform().position().y, Npc::kSeatedHeight);
    EXPECT_NEAR(yawOf(*first), 45.0f, 0.5f);
    EXPECT_EQ(first->getComponent<CapsuleCollider>()->center, Vec3(0, 0.9f, -1));
    EXPECT_EQ(npc.body->getComponent<BoxCollider>()->center, Vec3(0, 1.4f, 0.8f));
    EXPECT_TRUE(game.object("Sunbed/Pile").activeSelf());

    // (4) The hero takes a drink at the counter and serves it in the delivery zone.
    game.place("Hero", Vec3(8, 0, -3));
    ASSERT_GT(runUntil([&] { return hero.drinkList.size() == 1; }, 3.0f), 0.0);
    game.place("Hero", Vec3(8, 0, 6));
    ASSERT_GT(runUntil([&] { return hero.drinkStackNumber == 1; }, 1.0f), 0.0);
    EXPECT_EQ(hero.drinkList.size(), 1u);
    EXPECT_TRUE(game.object("Hero/Tray").activeSelf());
    EXPECT_TRUE(hero.Anim->getBool("carry"));
    game.place("Hero", Vec3(4, 0, -3));
    const double served = runUntil([&] { return sunbed->isDrink; }, 1.0f);
    ASSERT_GT(served, 0.0);
    EXPECT_TRUE(game.object("Sunbed/Drink").activeSelf());
    EXPECT_EQ(hero.drinkStackNumber, 0);
    EXPECT_TRUE(hero.drinkList.empty());
    EXPECT_FALSE(game.object("Hero/Tray").activeSelf());
    EXPECT_FALSE(hero.Anim->getBool("carry"));
    game.place("Hero", Vec3(8, 0, 6));

    // (5) drinkSpeed later: two notes in the pile, the next customer made, the first one leaving.
    MoneySpawn& pile = game.get<MoneySpawn>("Sunbed/Pile");
    const double paid = runUntil([&] { return !sunbed->isDrink; }, sunbed->drinkSpeed + 1.0f);
    EXPECT_NEAR(paid - served, sunbed->drinkSpeed, kFrame + 1e-6);
    EXPECT_EQ(pile.moneyNum(), 2);
    EXPECT_EQ(gm->cNum, 2);
    EXPECT_FALSE(sunbed->isCustomer);
    const double leaving = runUntil([&] { return npc.targetName == "exitPoint"; }, 1.5f);
    ASSERT_GT(leaving, 0.0);
    EXPECT_LE(leaving - paid, 1.0 + kFrame);
    EXPECT_TRUE(npc.isNavigate);
    EXPECT_FALSE(first->getComponent<Animator>()->getBool("sit"));

    // (6) The hero collects the notes at 20 each.
    const float before = gm->MoneyAmount();
    game.place("Hero", Vec3(-4, 0, 0));
    ASSERT_GT(runUntil([&] { return pile.moneyNum() == 0; }, 2.0f), 0.0);
    game.run(0.5f);
    EXPECT_FLOAT_EQ(gm->MoneyAmount(), before + 40.0f);
    EXPECT_FLOAT_EQ(game.prefs().getFloat("TotalMoney"), gm->MoneyAmount());

    // (7) The first customer is removed 10 s after it set off to the exit; the next one is on its way.
    const double gone = runUntil([&] { return !first; }, 12.0f);
    ASSERT_GT(gone, 0.0);
    EXPECT_GE(gone - leaving, 10.0 - 1e-6);
    EXPECT_LE(gone - leaving, 10.0 + kFrame);
    EXPECT_GE(gone - paid, 10.0);
    EXPECT_LE(gone - paid, 11.0 + kFrame);
    ASSERT_TRUE(gm->customerList[1]);
    EXPECT_EQ(sunbed->customer, gm->customerList[1]);
    EXPECT_FALSE(gm->customerList[0]);
}
