// The hero's drinks: taken at a drink counter, stacked in two columns, served at a station's delivery zone.
#include <gtest/gtest.h>

#include <string>

#include "platform/animator.h"
#include "platform/tween.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

using namespace resort;
using resort::test::GameHarness;

namespace {

struct HeroGoods : ::testing::Test {
    GameHarness game;
    Hero* hero = nullptr;
    Table* sunbed = nullptr;

    void SetUp() override {
        game.load("customers_resort");
        hero = &game.get<Hero>("Hero");
        sunbed = &game.get<Table>("Sunbed");
        game.place("Hero", Vec3(8, 0, 6));
        game.frames(1);
    }
    // A landed goods item at stack position k.
    ObjectRef carry(const char* tag) {
        GameObject& item =
            game.scene().createObject(std::string(tag) + "Item", &game.object("Hero/DrinkStack").transform());
        item.setTag(tag);
        const int k = static_cast<int>(hero->drinkList.size());
        if (k == 0) game.object("Hero/Tray").setActive(true);
        item.transform().setLocalPosition(Vec3(k % 2 ? 0.25f : -0.25f, static_cast<float>(k / 2) * 0.25f, 0));
        hero->drinkList.emplace_back(item);
        ++hero->drinkStackNumber;
        return item;
    }
    void standInDeliveryZone() {
        game.place("Hero", Vec3(4, 0, -3));
        game.frames(3);
    }
};

}  // namespace

TEST_F(HeroGoods, NoServingWithoutASeatedCustomer) {
    const ObjectRef drink = carry("Drink");
    standInDeliveryZone();
    EXPECT_FALSE(sunbed->isDrink);
    EXPECT_TRUE(drink);
    EXPECT_EQ(hero->drinkList.size(), 1u);
    EXPECT_EQ(hero->drinkStackNumber, 1);
}

TEST_F(HeroGoods, ServesTheNewestDrinkAndFoodThenRelaysTheRest) {
    const ObjectRef food = carry("Hamburger");
    const ObjectRef lower = carry("Drink");
    const ObjectRef upper = carry("Drink");
    sunbed->isCustomer = true;
    standInDeliveryZone();
    EXPECT_TRUE(sunbed->isDrink);
    EXPECT_TRUE(sunbed->isFastFood);
    EXPECT_FALSE(upper);
    EXPECT_FALSE(food);
    ASSERT_TRUE(lower);
    ASSERT_EQ(hero->drinkList.size(), 1u);
    EXPECT_EQ(hero->drinkStackNumber, 1);
    EXPECT_EQ(lower->transform().localPosition(), Vec3(-0.25f, 0, 0));
    // The station is busy with a drink now: the last one stays on the stack.
    game.frames(10);
    EXPECT_TRUE(lower);
    EXPECT_TRUE(game.object("Hero/Tray").activeSelf());
}

TEST_F(HeroGoods, DrinkPickUpsWhileTheFingerIsHeld) {
    MoneySpawn& counter = game.get<MoneySpawn>("DrinkCounter");
    game.run(2.1f);  // the counter fills up
    ASSERT_EQ(counter.moneyNum(), 4);
    hero->pressed = true;
    game.place("Hero", Vec3(8, 0, -3));
    // The gate reopens 0.05 s after each pick-up, before the 0.1 s flight ends: the first two drinks fly
    // together and share the bottom row.
    game.run(0.25f);
    game.place("Hero", Vec3(8, 0, 6));
    game.run(0.3f);
    ASSERT_GE(hero->drinkList.size(), 3u);
    EXPECT_EQ(hero->drinkStackNumber, static_cast<int>(hero->drinkList.size()));
    for (const ObjectRef& d : hero->drinkList)
        EXPECT_EQ(d->transform().parent(), &game.object("Hero/DrinkStack").transform());
    EXPECT_FLOAT_EQ(hero->drinkList[0]->transform().localPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(hero->drinkList[1]->transform().localPosition().y, 0.0f);
    EXPECT_EQ(hero->drinkList[0]->transform().localPosition().x, -0.25f);
    EXPECT_EQ(hero->drinkList[1]->transform().localPosition().x, 0.25f);
    EXPECT_TRUE(game.object("Hero/Tray").activeSelf());
    EXPECT_TRUE(hero->Anim->getBool("carry"));
}

TEST_F(HeroGoods, StopsAtCapacity) {
    hero->maxDrinkStackNumber = 2;
    game.run(2.1f);
    game.place("Hero", Vec3(8, 0, -3));
    game.run(1.0f);
    // Landed items count, so one more than the capacity can be on its way when the last one lands.
    EXPECT_LE(hero->drinkList.size(), 3u);
    EXPECT_GE(hero->drinkStackNumber, 2);
    game.run(1.0f);
    EXPECT_LE(hero->drinkList.size(), 3u);
}

// A drink served before it has landed was never counted: the landed count stays that of the items on
// the tray, so what lies there can still be served or dropped.
TEST_F(HeroGoods, ADrinkServedInFlightLeavesTheLandedCountAlone) {
    const ObjectRef food = carry("Hamburger");
    GameObject& flying =
        game.scene().createObject("FlyingDrink", &game.object("Hero/DrinkStack").transform());
    flying.setTag("Drink");
    hero->drinkList.emplace_back(flying);
    game.scene().tweens().moveLocalTo(flying, Vec3(0.25f, 0, 0), 1.0f).onComplete([h = Ref<Hero>(hero)] {
        if (h) ++h->drinkStackNumber;
    });
    sunbed->isCustomer = true;
    sunbed->isFastFood = true;  // served its food already: only the drink goes
    standInDeliveryZone();
    EXPECT_TRUE(sunbed->isDrink);
    ASSERT_EQ(hero->drinkList.size(), 1u);
    EXPECT_EQ(hero->drinkList[0], food);
    EXPECT_EQ(hero->drinkStackNumber, 1);
    game.run(1.5f);
    EXPECT_EQ(hero->drinkStackNumber, 1);
}
