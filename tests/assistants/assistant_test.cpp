// Assistants: loading sushi at home, choosing tables, serving whatever table they pass, and the cases
// with no table to go to.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "assistants/assistant.h"
#include "core/game_manager.h"
#include "platform/animator.h"
#include "platform/navigation.h"
#include "platform/scene.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

struct Assistants : ::testing::Test {
    GameHarness game;
    Assistant* helper = nullptr;
    SushiSpawn* maker = nullptr;
    GameManager* gm = nullptr;

    void SetUp() override {
        game.prefs().setInt("Terminal2", 1);
        game.load("kitchen_chain");
        helper = &game.get<Assistant>("Assistant1");
        maker = &game.get<SushiSpawn>("SushiMaker");
        gm = &game.get<GameManager>("GameManager");
    }
    // Sushi ready on the maker's pile, as if just made.
    void ready(int n) {
        for (int i = 0; i < n; ++i) {
            GameObject& s = game.scene().instantiate(maker->fishTemplate, maker->transform());
            s.getComponent<Malzeme>()->spawnParent = maker->gameObject();
            maker->FishList.push(s);
        }
    }
    // A settled item on the assistant's stack.
    ObjectRef carry(const char* tag) {
        GameObject& item = game.scene().createObject(tag, &helper->drinkStackParent->transform());
        item.setTag(tag);
        const int k = static_cast<int>(helper->drinkList.size());
        item.transform().setLocalPosition(Vec3(k % 2 ? 0.25f : -0.25f, static_cast<float>(k / 2) / 2.2f, 0));
        helper->drinkList.emplace_back(item);
        ++helper->drinkStackNumber;
        return item;
    }
    bool runUntil(float seconds, const std::function<bool()>& done) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            game.frames(1);
        }
        return done();
    }
    GameObject* waypoint(const char* station) { return &game.object(std::string(station) + "/WayPoint"); }
    bool atHome() const { return helper->targetPoint == helper->home && !helper->isNavigate; }
};

TEST_F(Assistants, WalksHomeLoadsAndLeavesOnlyWithAFullStack) {
    ASSERT_TRUE(runUntil(10.0f, [&] { return atHome(); }));
    EXPECT_FALSE(helper->Anim->getBool("walk"));
    EXPECT_FALSE(game.get<NavAgent>("Assistant1").enabled());
    ready(3);
    game.run(1.0f);
    EXPECT_EQ(helper->drinkList.size(), 3u);
    EXPECT_EQ(helper->drinkStackNumber, 3);
    EXPECT_TRUE(atHome());
    // Two columns, rows 1/2.2 apart, turned up.
    EXPECT_EQ(helper->drinkList[2]->transform().localPosition(), Vec3(-0.25f, 1.0f / 2.2f, 0));

    // The fourth fills the stack while still in the air, and the assistant sets off with it flying.
    ready(1);
    ASSERT_TRUE(runUntil(1.0f, [&] { return helper->drinkList.size() == 4u; }));
    game.frames(2);
    EXPECT_EQ(helper->drinkStackNumber, 3);
    ASSERT_TRUE(helper->targetPoint);
    EXPECT_TRUE(helper->targetPoint->compareTag("WayPoint"));
    EXPECT_TRUE(helper->isNavigate);
    EXPECT_TRUE(helper->Anim->getBool("walk"));
    game.run(0.2f);
    EXPECT_EQ(helper->drinkStackNumber, 4);
    EXPECT_EQ(helper->drinkList[3]->transform().parent(), &helper->drinkStackParent->transform());
}

TEST_F(Assistants, NeverChoosesTheWaypointItWasLastAt) {
    game.run(1.0f);
    ASSERT_EQ(gm->helperPointList.size(), 2u);
    GameObject& extra = game.scene().createObject("Extra");
    extra.setTag("WayPoint");
    gm->helperPointList.emplace_back(extra);
    std::set<GameObject*> seen;
    for (int i = 0; i < 60; ++i) {
        GameObject* from = gm->helperPointList[static_cast<size_t>(i % 3)].get();
        helper->targetPoint = from;
        helper->SelectTarget();
        ASSERT_NE(helper->targetPoint.get(), from);
        ASSERT_TRUE(helper->targetPoint);
        if (from == waypoint("Terminal1")) seen.insert(helper->targetPoint.get());
    }
    EXPECT_EQ(seen.size(), 2u);  // both others come up
}

TEST_F(Assistants, WithNoOtherTableToGoToItWaitsAndLooksAgain) {
    game.run(1.0f);
    const std::vector<ObjectRef> tables = gm->helperPointList;
    // No table at all.
    gm->helperPointList.clear();
    helper->targetPoint = helper->home;
    helper->SelectTarget();
    EXPECT_TRUE(helper->waitingForTable());
    EXPECT_EQ(helper->targetPoint, helper->home);
    // Only the table it stands at; a destroyed waypoint is no choice either.
    GameObject& gone = game.scene().createObject("Gone");
    gm->helperPointList = {tables[0], ObjectRef(gone)};
    game.scene().destroy(gone);
    helper->targetPoint = tables[0];
    game.run(3.0f);
    EXPECT_TRUE(helper->waitingForTable());
    EXPECT_EQ(helper->targetPoint, tables[0]);
    // A second table is bought: the next look finds it.
    gm->helperPointList.push_back(tables[1]);
    game.run(1.1f);
    EXPECT_FALSE(helper->waitingForTable());
    EXPECT_EQ(helper->targetPoint, tables[1]);
    EXPECT_TRUE(helper->isNavigate);
}

TEST_F(Assistants, ServesTheTopmostMatchingItemsAndClosesUpTheRest) {
    game.run(1.0f);
    game.get<NavAgent>("Assistant1").setEnabled(false);
    helper->targetPoint = helper->home;
    const ObjectRef lowFood = carry("Hamburger");
    const ObjectRef drink = carry("Drink");
    const ObjectRef topFood = carry("Hamburger");
    const ObjectRef other = carry("Towel");
    Table& table = game.get<Table>("Terminal2");
    MoneySpawn& pile = game.get<MoneySpawn>("Terminal2/Pile");

    // Nobody seated: passed by, nothing served, nothing moved.
    table.isCustomer = false;
    game.place("Assistant1", Vec3(-9.5f, 0, -8));
    game.run(0.2f);
    EXPECT_EQ(helper->drinkList.size(), 4u);
    EXPECT_EQ(other->transform().localPosition(), Vec3(0.25f, 1.0f / 2.2f, 0));

    // Seated: one drink and the topmost food go, each with its notes; the rest closes up.
    game.place("Assistant1", Vec3(30, 0, 30));
    game.run(0.1f);
    table.isCustomer = true;
    const int notes = pile.moneyNum();
    game.place("Assistant1", Vec3(-9.5f, 0, -8));
    game.run(0.1f);
    EXPECT_TRUE(table.isDrink);
    EXPECT_TRUE(table.isFastFood);
    EXPECT_FALSE(drink);
    EXPECT_FALSE(topFood);
    ASSERT_TRUE(lowFood);
    ASSERT_EQ(helper->drinkList.size(), 2u);
    EXPECT_EQ(helper->drinkStackNumber, 2);
    EXPECT_EQ(helper->served(), 2);
    EXPECT_EQ(lowFood->transform().localPosition(), Vec3(-0.25f, 0, 0));
    EXPECT_EQ(other->transform().localPosition(), Vec3(0.25f, 0, 0));
    EXPECT_EQ(pile.moneyNum(), notes + 4);
    // The table is busy with both kinds now: the remaining food waits.
    game.run(1.0f);
    EXPECT_TRUE(lowFood);
}

TEST_F(Assistants, ABusyDrinkStillTakesFood) {
    game.run(1.0f);
    game.get<NavAgent>("Assistant1").setEnabled(false);
    const ObjectRef drink = carry("Drink");
    const ObjectRef food = carry("Hamburger");
    Table& table = game.get<Table>("Terminal2");
    table.isCustomer = true;
    table.isDrink = true;
    game.place("Assistant1", Vec3(-9.5f, 0, -8));
    game.run(0.1f);
    EXPECT_TRUE(drink);
    EXPECT_FALSE(food);
}

TEST_F(Assistants, ArrivingWithItemsGoesOnToAnotherTableAndEmptyGoesHome) {
    game.run(1.0f);
    carry("Towel");  // never served, so it is still carried on arrival
    helper->targetPoint = waypoint("Terminal1");
    helper->SelectTarget();
    GameObject* first = helper->targetPoint.get();
    ASSERT_EQ(first, waypoint("Terminal2"));
    ASSERT_TRUE(runUntil(20.0f, [&] { return helper->targetPoint != first; }));
    EXPECT_EQ(helper->targetPoint, waypoint("Terminal1"));
    // Served empty on the way (no one seated yet, perhaps): drop what is left and see it head home.
    helper->drinkList.clear();
    helper->drinkStackNumber = 0;
    ASSERT_TRUE(runUntil(20.0f, [&] { return helper->targetPoint == helper->home; }));
    EXPECT_TRUE(runUntil(20.0f, [&] { return atHome(); }));
}

TEST_F(Assistants, WalkingSpeedFollowsTheSpeedSettingWhileItRuns) {
    game.run(0.5f);
    NavAgent& agent = game.get<NavAgent>("Assistant1");
    EXPECT_FLOAT_EQ(agent.speed, helper->speed);
    helper->speed += 0.5f;
    game.frames(1);
    EXPECT_FLOAT_EQ(agent.speed, 3.5f);
}

TEST_F(Assistants, AHiredAssistantStartsByWalkingHomeAndTakesTheCapacityItIsGiven) {
    Assistant& second = game.get<Assistant>("Assistant2");
    game.run(2.0f);
    EXPECT_FALSE(second.started());
    second.maxDrinkStackNumber = 1;
    game.object("Assistant2").setActive(true);
    game.frames(1);
    EXPECT_EQ(second.targetPoint, second.home);
    EXPECT_TRUE(second.isNavigate);
    ASSERT_TRUE(runUntil(10.0f, [&] { return !second.isNavigate; }));
    helper->maxDrinkStackNumber = 100;  // the first one keeps loading without leaving
    ready(2);
    ASSERT_TRUE(runUntil(2.0f, [&] { return !second.drinkList.empty(); }));
    game.frames(2);
    EXPECT_TRUE(second.targetPoint->compareTag("WayPoint"));
}

// The whole round on the small scene: producers and the hero keep the maker busy, customers sit at both
// tables, and the assistant keeps going home and out again.
TEST_F(Assistants, KeepsCyclingBetweenHomeAndTablesWhileSushiIsMade) {
    KitchenArea& kitchen = game.get<KitchenArea>("Kitchen");
    int departures = 0;
    ObjectRef last;
    for (int second = 0; second < 240; ++second) {
        // Keep the stacks stocked as a busy hero would.
        for (int kind = 1; kind <= 3; ++kind)
            if (kitchen.StackList(kind)->count() < 2) {
                GameObject& item = game.scene().createObject("I", &kitchen.StackObject(kind)->transform());
                item.addComponent<Malzeme>().tip = kind;
                kitchen.StackList(kind)->push(item);
            }
        for (int f = 0; f < 60; ++f) {
            game.frames(1);
            if (last == helper->home && helper->targetPoint && helper->targetPoint->compareTag("WayPoint"))
                ++departures;
            last = helper->targetPoint;
        }
    }
    EXPECT_GE(departures, 4);
    EXPECT_GE(helper->served(), 8);
    EXPECT_GE(maker->made(), 20);
}

}  // namespace
}  // namespace resort
