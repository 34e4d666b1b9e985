// The hero in the kitchen chain: collecting ingredients, dropping the top one on its stack, taking sushi
// and serving it, on a small kitchen scene.
#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.h"
#include "platform/animator.h"
#include "platform/scene.h"
#include "player/hero.h"
#include "stations/kitchen/fish_spawn.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

// The hero is parked here to end its contact with a zone while flights, the maker or a meal run
// on.
const Vec3 kAway(0, 0, 0);
const Vec3 kFishArea(-6, 0, 4);
const Vec3 kRiceArea(-6, 0, 8);
const Vec3 kSeaweedArea(-6, 0, 12);
const Vec3 kKitchen(3, 0, 8);
const Vec3 kSushiArea(9, 0, 8);
// Serving at Terminal1 and collecting its money happen at two separate spots, so a test can serve
// first and read the pile before the hero takes anything from it.
const Vec3 kTerminal1Service(10.8f, 0, -8);
const Vec3 kTerminal1Pile(7, 0, -6);
const Vec3 kDrinkCounter(0, 0, -8);

// A new fixture is built for each test, so each one starts from a freshly loaded scene. The two
// pointers are borrowed from the scene inside game and must not be used beyond it.
struct HeroKitchen : ::testing::Test {
    GameHarness game;
    Hero* hero = nullptr;
    KitchenArea* kitchen = nullptr;

    void SetUp() override {
        game.load("kitchen_chain");
        // Assistant1 is switched off before a test lets time pass, so it has no part in the counts
        // checked below.
        game.object("Assistant1").setActive(false);
        hero = &game.get<Hero>("Hero");
        kitchen = &game.get<KitchenArea>("Kitchen");
    }
    // The hero stays at the spot afterwards, so its zone keeps acting until the next placement.
    // The time must cover the gate as well as the flight if the landed result is to be checked.
    void stand(const Vec3& at, float seconds) {
        game.place("Hero", at);
        game.run(seconds);
    }
    // The index is not checked, so the list must already be known to hold more than k items.
    Vec3 local(size_t k) const { return hero->drinkList[k]->transform().localPosition(); }
    bool tray() { return game.object("Hero/Tray").activeSelf(); }
    // A landed item on top of the hero's stack, made as a producer would.
    ObjectRef carry(const char* templateName) {
        GameObject& item = game.scene().instantiate(game.scene().findTemplate(templateName),
                                                    game.object("Hero/DrinkStack").transform());
        // Read before the item is appended, this is its zero-based place. Even places go left and
        // odd ones right, and the integer division gives the row: k = 3 lands at x 0.25, y 0.25.
        const int k = static_cast<int>(hero->drinkList.size());
        item.transform().setLocalPosition(Vec3(k % 2 ? 0.25f : -0.25f, static_cast<float>(k / 2) * 0.25f, 0));
        if (k == 0) game.object("Hero/Tray").setActive(true);
        hero->drinkList.emplace_back(item);
        // List and landed count rise together because this item skips the flight. An item that is
        // listed but not counted would be one still in the air.
        ++hero->drinkStackNumber;
        return item;
    }
};

// Each stage works on what the one before it left behind, so the ASSERT checks stop the test where
// a later step would index an empty list or wait for nothing.
TEST_F(HeroKitchen, OneSushiFromFishRiceAndSeaweedToASeatedCustomer) {
    game.run(5.1f);  // each producer has put out its first item
    stand(kFishArea, 0.2f);
    stand(kRiceArea, 0.2f);
    stand(kSeaweedArea, 0.2f);
    ASSERT_EQ(hero->drinkList.size(), 3u);
    EXPECT_EQ(hero->drinkStackNumber, 3);
    EXPECT_TRUE(tray());
    EXPECT_TRUE(hero->Anim->getBool("carry"));
    EXPECT_EQ(local(0), Vec3(-0.25f, 0, 0));
    EXPECT_EQ(local(1), Vec3(0.25f, 0, 0));
    // The third item has k = 2: 2 % 2 = 0 puts it back in the left column and 2 / 2 = 1 lifts it
    // one row, to 0.25.
    EXPECT_EQ(local(2), Vec3(-0.25f, 0.25f, 0));
    // Fish lie flat, rice and seaweed stand turned up.
    EXPECT_NEAR(hero->drinkList[0]->transform().localEulerAngles().x, 0.0f, 1e-3f);
    // A quarter turn about x carries the item's own up axis onto z. The absolute value accepts a
    // turn in either direction.
    EXPECT_NEAR(std::abs((hero->drinkList[1]->transform().localRotation() * Vec3(0, 1, 0)).z), 1.0f, 1e-4f);
    for (const char* p : {"FishProducer", "RiceProducer", "SeaweedProducer"})
        EXPECT_EQ(game.get<FishSpawn>(p).fishNum(), 0) << p;

    // The top item goes first: seaweed, rice, then fish, one every 0.05 s; the maker sets to work as
    // soon as the last one is down.
    SushiSpawn& maker = game.get<SushiSpawn>("SushiMaker");
    game.place("Hero", kKitchen);
    // Stepping by single frames stops right when the last item leaves the hero, which is where the
    // maker's time is measured from. The limit of 60 frames turns a stuck drop into a failure
    // instead of an endless loop.
    for (int i = 0; i < 60 && !hero->drinkList.empty(); ++i) game.frames(1);
    ASSERT_TRUE(hero->drinkList.empty());
    EXPECT_EQ(kitchen->kStack1List.newest()->getComponent<Malzeme>()->tip, Malzeme::kFish);
    game.frames(1);
    ASSERT_TRUE(maker.isWork);
    stand(kAway, 0.2f);
    EXPECT_EQ(hero->drinkStackNumber, 0);
    EXPECT_FALSE(tray());
    EXPECT_FALSE(hero->Anim->getBool("carry"));
    // The ingredients stay on their stacks while the maker works. They are used up only when the
    // sushi comes out, as the zero counts further down show.
    EXPECT_EQ(kitchen->kStack1Number(), 1);
    EXPECT_EQ(kitchen->kStack2Number(), 1);
    EXPECT_EQ(kitchen->kStack3Number(), 1);
    GameObject& fish = *kitchen->kStack1List.newest();
    EXPECT_EQ(fish.transform().parent(), &kitchen->kFishStack->transform());
    EXPECT_NEAR(glm::distance(fish.transform().localPosition(), Vec3(-0.1f, 0, 0)), 0.0f, 1e-5f);

    // The two waits bracket the end of the work: about 3.87 s after the last drop (one frame + 0.2
    // + 3.65) there is no sushi yet, and 0.2 s later there is one.
    game.run(3.65f);
    EXPECT_EQ(maker.fishNum(), 0);
    EXPECT_EQ(kitchen->kStack2Number(), 1);
    game.run(0.2f);
    ASSERT_EQ(maker.fishNum(), 1);
    EXPECT_EQ(kitchen->kStack1Number(), 0);
    EXPECT_EQ(kitchen->kStack2Number(), 0);
    EXPECT_EQ(kitchen->kStack3Number(), 0);
    // The rice object itself must be gone from under its stack, not just its entry in the list.
    EXPECT_EQ(kitchen->kRiceStack->transform().childCount(), 0u);

    stand(kSushiArea, 0.2f);
    ASSERT_EQ(hero->drinkList.size(), 1u);
    EXPECT_EQ(hero->drinkStackNumber, 1);
    EXPECT_EQ(maker.fishNum(), 0);
    // Sushi carries the same tag as a hamburger, and serving it sets the table's isFastFood.
    EXPECT_TRUE(hero->drinkList[0]->compareTag("Hamburger"));

    // Terminal1 is bought at start and calls its customer to the waypoint.
    Table& table = game.get<Table>("Terminal1");
    game.place("Hero", kAway);
    // The customer's arrival is polled for up to 1800 frames, 30 s of game time, so the test does
    // not depend on the exact length of the walk.
    for (int i = 0; i < 60 * 30 && !table.isCustomer; ++i) game.frames(1);
    ASSERT_TRUE(table.isCustomer);
    stand(kTerminal1Service, 0.1f);
    EXPECT_TRUE(table.isFastFood);
    EXPECT_TRUE(hero->drinkList.empty());
    EXPECT_FALSE(tray());

    MoneySpawn& pile = game.get<MoneySpawn>("Terminal1/Pile");
    // The pile is compared with its earlier count, so notes already lying there do not disturb the
    // check that one meal adds two.
    const int before = pile.moneyNum();
    stand(kAway, 5.1f);
    EXPECT_FALSE(table.isFastFood);
    EXPECT_EQ(pile.moneyNum(), before + 2);
    GameManager& gm = game.get<GameManager>("GameManager");
    const float balance = gm.MoneyAmount();
    stand(kTerminal1Pile, 1.0f);
    // Each note is worth 20, so a pile that was empty before the meal pays 2 * 20 = 40.
    EXPECT_FLOAT_EQ(gm.MoneyAmount(), balance + 20.0f * static_cast<float>(before + 2));
}

// The rice lies at the bottom of the hero's stack, so the three fish above it go first and the
// rice last. Each kind still ends up on its own kitchen stack.
TEST_F(HeroKitchen, DroppedIngredientsClimbTheirStackInTwoRowsAndTakeTheirKindsTurn) {
    carry("Rice");
    carry("Fish");
    carry("Fish");
    carry("Fish");
    game.place("Hero", kKitchen);
    for (int i = 0; i < 60 && !hero->drinkList.empty(); ++i) game.frames(1);
    stand(kAway, 0.3f);
    ASSERT_EQ(kitchen->kStack1Number(), 3);
    const auto& fish = kitchen->kStack1List.items();
    // Each fish lies 0.1 higher than the one before, and every second one is set back by 0.33 in
    // z. This differs from the hero's own stack, where two items share a row.
    const Vec3 expected[3] = {{-0.1f, 0, 0}, {-0.1f, 0.1f, -0.33f}, {-0.1f, 0.2f, 0}};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(glm::distance(fish[static_cast<size_t>(i)]->transform().localPosition(), expected[i]),
                    0.0f, 1e-5f)
            << i;
    EXPECT_NEAR(fish[0]->transform().localEulerAngles().x, 0.0f, 1e-3f);
    ASSERT_EQ(kitchen->kStack2Number(), 1);
    const Transform& rice = kitchen->kStack2List.newest()->transform();
    EXPECT_NEAR(std::abs((rice.localRotation() * Vec3(0, 1, 0)).z), 1.0f, 1e-4f);
}

TEST_F(HeroKitchen, FirstDropFliesBelowTheStackBeforeItLands) {
    carry("Seaweed");
    game.place("Hero", kKitchen);
    // The kitchen counts an item as soon as it is dropped, not when it lands, so the loop ends at
    // the start of the flight.
    for (int i = 0; i < 30 && kitchen->kStack3Number() == 0; ++i) game.frames(1);
    ASSERT_EQ(kitchen->kStack3Number(), 1);
    GameObject& seaweed = *kitchen->kStack3List.newest();
    game.place("Hero", kAway);
    // This samples the last frame before landing. The flight aims at y = -0.1, and the tolerance
    // of 0.03 allows for the distance still left; two frames later the item has been set to its
    // slot at y = 0.
    game.run(hero->stackSpeed - GameHarness::kFrame);
    EXPECT_NEAR(seaweed.transform().localPosition().y, -0.1f, 0.03f);
    game.run(2 * GameHarness::kFrame);
    EXPECT_NEAR(glm::distance(seaweed.transform().localPosition(), Vec3(-0.1f, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(HeroKitchen, OnlyTheTopItemIsOfferedSoADrinkOnTopKeepsTheFishBelow) {
    const ObjectRef fish = carry("Fish");
    carry("Drink");
    stand(kKitchen, 0.5f);
    EXPECT_EQ(hero->drinkList.size(), 2u);
    EXPECT_EQ(kitchen->kStack1Number(), 0);
    EXPECT_TRUE(tray());

    // Once the drink is served the fish is on top and goes.
    Table& table = game.get<Table>("Terminal2");
    // The customer is set by hand, which saves waiting for one to walk up.
    table.isCustomer = true;
    stand(Vec3(-10, 0, -8), 0.1f);
    EXPECT_TRUE(table.isDrink);
    ASSERT_EQ(hero->drinkList.size(), 1u);
    stand(kKitchen, 0.1f);
    EXPECT_EQ(kitchen->kStack1Number(), 1);
    // It must be the very same fish object: a drop hands the item over and does not make a new
    // one.
    EXPECT_EQ(kitchen->kStack1List.newest(), fish);
    EXPECT_TRUE(hero->drinkList.empty());
}

// The sushi stays on the hero and blocks the fish below it, yet the gate must be open again after
// the hero leaves, or later drops would be locked out.
TEST_F(HeroKitchen, ASushiOnTopIsNoIngredientAndOnlyCyclesTheGate) {
    carry("Fish");
    carry("Sushi");
    stand(kKitchen, 0.5f);
    EXPECT_EQ(hero->drinkList.size(), 2u);
    EXPECT_EQ(hero->drinkStackNumber, 2);
    EXPECT_EQ(kitchen->kStack1Number(), 0);
    stand(kAway, 0.1f);
    EXPECT_TRUE(hero->sTimer4);
    EXPECT_EQ(hero->drinkList.size(), 2u);
}

TEST_F(HeroKitchen, DropsAndSushiPickUpsWaitForTheFingerIngredientsDoNot) {
    game.run(5.1f);
    hero->pressed = true;
    carry("Fish");
    stand(kKitchen, 0.3f);
    EXPECT_EQ(kitchen->kStack1Number(), 0);
    stand(kRiceArea, 0.3f);
    // The two items are the fish that was not dropped and one rice, taken although the finger is
    // down.
    EXPECT_EQ(hero->drinkList.size(), 2u);

    SushiSpawn& maker = game.get<SushiSpawn>("SushiMaker");
    GameObject& sushi = game.scene().instantiate(maker.fishTemplate, game.object("SushiMaker").transform());
    // Pushing a sushi straight onto the maker's list makes it available without running the
    // kitchen.
    maker.FishList.push(sushi);
    stand(kSushiArea, 0.3f);
    EXPECT_EQ(maker.fishNum(), 1);
    hero->pressed = false;
    game.run(0.3f);
    EXPECT_EQ(maker.fishNum(), 0);
    EXPECT_EQ(hero->drinkList.size(), 3u);
}

TEST_F(HeroKitchen, QuickDrinkPickUpsLetExactlyOneItemPastTheCapacity) {
    hero->maxDrinkStackNumber = 2;
    game.run(2.1f);  // the counter holds four drinks
    ASSERT_EQ(game.get<MoneySpawn>("DrinkCounter").moneyNum(), 4);
    stand(kDrinkCounter, 1.0f);
    EXPECT_EQ(hero->drinkList.size(), 3u);
    EXPECT_EQ(hero->drinkStackNumber, 3);
    // None had landed when the next was taken: all three got the bottom row, and the third lands on the
    // first's spot.
    EXPECT_EQ(local(0), Vec3(-0.25f, 0, 0));
    EXPECT_EQ(local(1), Vec3(0.25f, 0, 0));
    EXPECT_EQ(local(2), Vec3(-0.25f, 0, 0));
    // With three landed items against a capacity of 2, another 3 s at the counter must not bring a
    // fourth.
    stand(kDrinkCounter, 3.0f);
    EXPECT_EQ(hero->drinkList.size(), 3u);
}

TEST_F(HeroKitchen, ASushiServedWhileItFliesDoesNotLockThePickUps) {
    carry("Drink");
    SushiSpawn& maker = game.get<SushiSpawn>("SushiMaker");
    GameObject& sushi = game.scene().instantiate(maker.fishTemplate, game.object("SushiMaker").transform());
    maker.FishList.push(sushi);
    Table& table = game.get<Table>("Terminal2");
    table.isCustomer = true;
    table.isDrink = true;  // only fast food can be served here now
    game.place("Hero", kSushiArea);
    // The loop ends on the frame the sushi leaves the maker, so the short stand that follows still
    // falls within its flight.
    for (int i = 0; i < 10 && maker.fishNum() > 0; ++i) game.frames(1);
    ASSERT_EQ(hero->drinkList.size(), 2u);
    ASSERT_FALSE(hero->sTimer2);
    stand(Vec3(-10, 0, -8), 0.03f);  // the sushi is still in the air
    ASSERT_TRUE(table.isFastFood);
    EXPECT_EQ(hero->drinkList.size(), 1u);
    game.run(0.2f);
    // The gate closed at the pick-up must reopen even though the item was served before its flight
    // ended. If that depended on the item still existing, the hero could take nothing more here.
    EXPECT_TRUE(hero->sTimer2);
    // Another pick-up works.
    game.run(5.0f);
    stand(kFishArea, 0.3f);
    EXPECT_EQ(hero->drinkList.size(), 2u);
}

}  // namespace
}  // namespace resort
