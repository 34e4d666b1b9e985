// The kitchen chain on its own: ingredient producers, the sushi maker over the kitchen's stacks, the
// conveyor, the delivery zone's catch and the rice field.
#include <gtest/gtest.h>

#include <string>

#include "platform/animator.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "stations/drink_place.h"
#include "stations/kitchen/fish_spawn.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/rice_setup.h"
#include "stations/kitchen/sushi_path.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/money_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

struct Kitchen : ::testing::Test {
    GameHarness game;
    void SetUp() override {
        game.load("kitchen_chain");
        // The assistant would take the sushi these tests look at.
        game.object("Assistant1").setActive(false);
    }
    // Lays n ingredients of a kind on a kitchen stack, as a drop leaves them.
    void stock(const char* kitchenName, int kind, int n) {
        KitchenArea& k = game.get<KitchenArea>(kitchenName);
        for (int i = 0; i < n; ++i) {
            GameObject& item = game.scene().createObject("Ingredient", &k.StackObject(kind)->transform());
            item.addComponent<Malzeme>().tip = kind;
            k.StackList(kind)->push(item);
        }
    }
    int triggers(const char* worker, const char* name) {
        return game.get<Animator>(worker).triggerCount(name);
    }
};

TEST(FishSpawnLayout, SlotsOfEveryLayout) {
    struct Case {
        int tip, n;
        Vec3 at, euler;
    };
    const float level = 1.0f / 6.0f;
    const Vec3 up(-90, 0, 0);
    const Case cases[] = {
        {1, 0, {0.13f, 0.2f, 0.26f}, Vec3(0)},
        {1, 1, {0.13f, 0.2f, -0.26f}, Vec3(0)},
        {1, 2, {0.13f, 0.2f + level, 0.26f}, Vec3(0)},
        {2, 3, {0, 0.2f + level, -0.26f}, up},
        {3, 4, {0, 0.2f + 2 * level, 0.26f}, up},
        {4, 0, {0, 0.2f, 0}, up},
        {4, 1, {0, 0.2f, 0}, up},  // each pair shares a height in the one column
        {4, 2, {0, 0.4f, 0}, up},
        {4, 5, {0, 0.6f, 0}, up},
    };
    for (const Case& c : cases) {
        Vec3 at, euler;
        ASSERT_TRUE(FishSpawn::SlotPose(c.tip, c.n, at, euler)) << c.tip << " " << c.n;
        EXPECT_NEAR(glm::distance(at, c.at), 0.0f, 1e-5f) << c.tip << " " << c.n;
        EXPECT_EQ(euler, c.euler) << c.tip << " " << c.n;
    }
    Vec3 at, euler;
    EXPECT_FALSE(FishSpawn::SlotPose(5, 0, at, euler));
    EXPECT_FALSE(FishSpawn::SlotPose(0, 0, at, euler));
}

TEST_F(Kitchen, ProducerMakesItsFirstItemAfterFiveSecondsThenOneEveryFourToFiveUpToTwelve) {
    FishSpawn& fish = game.get<FishSpawn>("FishProducer");
    Image& fill = game.get<Image>("FishProducer/Slider");
    EXPECT_EQ(fish.speed, 4.0f);
    EXPECT_EQ(fish.maxLimit, 12);
    game.run(4.95f);
    EXPECT_EQ(fish.fishNum(), 0);
    EXPECT_TRUE(fish.isWork);
    EXPECT_EQ(triggers("FishProducer/Worker", "work"), 1);
    EXPECT_GT(fill.fillAmount(), 0.9f);
    game.run(0.1f);
    ASSERT_EQ(fish.fishNum(), 1);
    EXPECT_EQ(triggers("FishProducer/Worker", "idle"), 1);
    // The loop looked again in the very frame the item came out, so the next one is already under way.
    EXPECT_TRUE(fish.isWork);
    const Transform& first = fish.FishList.items()[0]->transform();
    EXPECT_EQ(first.parent(), &game.object("FishProducer").transform());
    EXPECT_NEAR(glm::distance(first.localPosition(), Vec3(0.13f, 0.2f, 0.26f)), 0.0f, 1e-5f);

    game.run(3.85f);
    EXPECT_EQ(fish.fishNum(), 1);
    game.run(0.2f);
    EXPECT_EQ(fish.fishNum(), 2);
    game.run(60.0f);
    EXPECT_EQ(fish.fishNum(), 12);
    EXPECT_FALSE(fish.isWork);
    EXPECT_EQ(fish.made(), 12);
    // A consumer frees a slot: production resumes and refills that very slot.
    game.scene().destroy(fish.FishList.takeNewest());
    game.run(5.05f);
    EXPECT_EQ(fish.fishNum(), 12);
    EXPECT_NEAR(fish.FishList.items()[11]->transform().localPosition().y, 0.2f + 5.0f / 6.0f, 1e-5f);
}

TEST_F(Kitchen, ProducerSwitchedOffAndOnGoesBackToWork) {
    FishSpawn& rice = game.get<FishSpawn>("RiceProducer");
    game.run(5.1f);
    ASSERT_EQ(rice.fishNum(), 1);
    game.object("RiceProducer").setActive(false);
    game.run(2.0f);
    game.object("RiceProducer").setActive(true);
    game.run(6.1f);
    EXPECT_GE(rice.fishNum(), 2);
}

TEST_F(Kitchen, MakerWaitsForAFullSetAndEatsItOnlyWhenTheSushiIsDone) {
    SushiSpawn& maker = game.get<SushiSpawn>("SushiMaker");
    KitchenArea& k = game.get<KitchenArea>("Kitchen");
    stock("Kitchen", 1, 2);
    stock("Kitchen", 2, 2);
    game.run(3.0f);
    EXPECT_FALSE(maker.isWork);
    EXPECT_EQ(maker.fishNum(), 0);

    stock("Kitchen", 3, 1);
    game.frames(1);
    ASSERT_TRUE(maker.isWork);
    EXPECT_EQ(triggers("SushiMaker/Cook", "work"), 1);
    // Dropped while working: waits for the next sushi, and nothing is eaten before the end.
    stock("Kitchen", 3, 1);
    game.run(3.9f);
    EXPECT_EQ(k.kStack1Number(), 2);
    EXPECT_EQ(k.kStack3Number(), 2);
    EXPECT_EQ(maker.fishNum(), 0);
    game.run(0.15f);
    ASSERT_EQ(maker.fishNum(), 1);
    EXPECT_EQ(maker.made(), 1);
    EXPECT_EQ(k.kStack1Number(), 1);
    EXPECT_EQ(k.kStack2Number(), 1);
    EXPECT_EQ(k.kStack3Number(), 1);
    EXPECT_EQ(k.kFishStack->transform().childCount(), 1u);
    GameObject& sushi = *maker.FishList.newest();
    EXPECT_TRUE(sushi.compareTag("Hamburger"));
    EXPECT_EQ(sushi.getComponent<Malzeme>()->spawnParent, &game.object("SushiMaker"));
    EXPECT_EQ(sushi.transform().parent(), &game.object("SushiMaker").transform());
    EXPECT_NEAR(glm::distance(sushi.transform().localPosition(), Vec3(0, 0.2f, 0)), 0.0f, 1e-5f);
    // The second set was there all along: the next sushi follows at once and stacks 0.25 higher.
    game.run(4.1f);
    ASSERT_EQ(maker.fishNum(), 2);
    EXPECT_NEAR(maker.FishList.newest()->transform().localPosition().y, 0.45f, 1e-5f);
    EXPECT_EQ(k.kStack1Number(), 0);
    game.run(5.0f);
    EXPECT_EQ(maker.fishNum(), 2);
    EXPECT_FALSE(maker.isWork);
}

TEST_F(Kitchen, MakerAtItsLimitLeavesTheIngredientsOnTheStacks) {
    SushiSpawn& maker = game.get<SushiSpawn>("SushiMaker");
    maker.maxLimit = 1;
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen", kind, 2);
    game.run(10.0f);
    EXPECT_EQ(maker.fishNum(), 1);
    EXPECT_FLOAT_EQ(game.get<Image>("SushiMaker/Slider").fillAmount(), 0.0f);
    EXPECT_EQ(game.get<KitchenArea>("Kitchen").kStack2Number(), 1);
    EXPECT_FALSE(maker.isWork);
}

TEST_F(Kitchen, MakersSharingOneKitchenEachWorkOnASetOfTheirOwn) {
    SushiSpawn& maker = game.get<SushiSpawn>("SushiMaker");
    SushiSpawn& conveyor = game.get<SushiSpawn>("ConveyorMaker");
    conveyor.kitchenArea = game.object("Kitchen");
    KitchenArea& k = game.get<KitchenArea>("Kitchen");
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen", kind, 1);
    game.frames(1);
    // One set: one maker at work, the other waits instead of working for nothing.
    EXPECT_NE(maker.isWork, conveyor.isWork);
    EXPECT_EQ(k.FreeSets(), 0);
    // A second set is for the other one.
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen", kind, 1);
    game.frames(1);
    EXPECT_TRUE(maker.isWork);
    EXPECT_TRUE(conveyor.isWork);
    game.run(4.1f);
    EXPECT_EQ(maker.fishNum() + conveyor.fishNum(), 2);
    EXPECT_EQ(k.kStack1Number(), 0);
    EXPECT_FALSE(maker.isWork);
    EXPECT_FALSE(conveyor.isWork);

    // A stack emptied behind the makers' backs: the sushi under way is not made.
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen", kind, 1);
    game.frames(1);
    game.scene().destroy(k.kStack2List.takeNewest());
    game.run(4.1f);
    EXPECT_EQ(maker.fishNum() + conveyor.fishNum(), 2);
    EXPECT_EQ(k.kStack1Number(), 1);
    EXPECT_FALSE(maker.isWork || conveyor.isWork);
}

TEST_F(Kitchen, TurntableSushiStartAtTheConveyorsOriginAndStayCounted) {
    SushiSpawn& maker = game.get<SushiSpawn>("ConveyorMaker");
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen2", kind, 1);
    game.run(4.05f);
    game.frames(1);
    ASSERT_EQ(maker.fishNum(), 1);
    GameObject& sushi = *maker.FishList.newest();
    EXPECT_EQ(sushi.transform().parent(), &game.object("Conveyor").transform());
    // Its path has just taken over from the origin it was put at.
    EXPECT_LT(glm::distance(sushi.transform().localPosition(), Vec3(2.7f, 0, 0)), 1.0f);
    EXPECT_GT(sushi.transform().localPosition().z, 0.0f);
    game.run(3.0f);
    EXPECT_EQ(maker.fishNum(), 1);
    EXPECT_GT(glm::distance(sushi.transform().localPosition(), Vec3(2.7f, 0, 0)), 1.0f);
}

TEST_F(Kitchen, TravellersOfBothStartsStayHalfALoopApart) {
    GameObject& loop = game.object("Conveyor");
    GameObject& a = game.scene().createObject("A", &loop.transform());
    GameObject& b = game.scene().createObject("B", &loop.transform());
    a.addComponent<SushiPath>().tip = 1;
    b.addComponent<SushiPath>().tip = 2;
    game.frames(1);
    EXPECT_LT(glm::distance(a.transform().localPosition(), Vec3(2.7f, 0, 0)), 0.1f);
    EXPECT_LT(glm::distance(b.transform().localPosition(), Vec3(-2.7f, 0, 0)), 0.1f);
    float far = 0.0f;
    for (int i = 0; i < 60 * 40; ++i) {  // two and a half laps of 16 s
        game.frames(1);
        const Vec3 pa = a.transform().localPosition();
        const Vec3 pb = b.transform().localPosition();
        ASSERT_LT(glm::length(pa + pb), 1e-3f) << "frame " << i;
        far = std::max(far, glm::length(pa));
        if (i == 4 * 60 - 1) {
            EXPECT_LT(glm::distance(pa, Vec3(0, 0, 5)), 1e-3f);
        }
        if (i == 8 * 60 - 1) {
            EXPECT_LT(glm::distance(pa, Vec3(-2.7f, 0, 0)), 1e-3f);
        }
    }
    EXPECT_GT(far, 4.0f);
}

TEST_F(Kitchen, DeliveryZoneCatchesOnlyListedSushiAtASeatedIdleStation) {
    SushiSpawn& maker = game.get<SushiSpawn>("ConveyorMaker");
    Table& table = game.get<Table>("ConveyorTable");
    DrinkPlace& zone = game.get<DrinkPlace>("ConveyorTable/WayPoint/DrinkPlace");
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen2", kind, 1);
    game.run(4.1f);
    ASSERT_EQ(maker.fishNum(), 1);
    const ObjectRef sushi = maker.FishList.newest();

    // No one seated, then a customer already eating: the sushi goes round and round.
    game.run(17.0f);
    table.isCustomer = true;
    table.isFastFood = true;
    game.run(17.0f);
    ASSERT_TRUE(sushi);
    EXPECT_EQ(maker.fishNum(), 1);
    EXPECT_EQ(zone.caught(), 0);

    // Seated and idle: caught on its next pass.
    table.isFastFood = false;
    for (int i = 0; i < 60 * 9 && zone.caught() == 0; ++i) game.frames(1);
    ASSERT_EQ(zone.caught(), 1);
    EXPECT_EQ(maker.fishNum(), 0);
    EXPECT_TRUE(table.isFastFood);
    game.run(5.1f);
    EXPECT_FALSE(sushi);
    // Served as fast food: the station has paid its notes and its customer is done.
    EXPECT_EQ(game.get<MoneySpawn>("ConveyorTable/Pile").moneyNum(), 2);
    EXPECT_FALSE(table.isCustomer);
}

TEST_F(Kitchen, DeliveryZoneIgnoresASushiItsMakerNoLongerLists) {
    SushiSpawn& maker = game.get<SushiSpawn>("ConveyorMaker");
    Table& table = game.get<Table>("ConveyorTable");
    for (int kind = 1; kind <= 3; ++kind) stock("Kitchen2", kind, 2);
    game.run(8.1f);
    ASSERT_EQ(maker.fishNum(), 2);
    // One sushi taken off the list (as a carrier does) but left travelling; the other still listed.
    const ObjectRef stray = maker.FishList.takeNewest();
    const ObjectRef listed = maker.FishList.newest();
    table.isCustomer = true;
    const float deadline = 20.0f;
    float t = 0.0f;
    while (t < deadline && table.isCustomer && !table.isFastFood) {
        game.frames(1);
        t += GameHarness::kFrame;
    }
    ASSERT_TRUE(table.isFastFood);
    game.run(0.3f);
    EXPECT_EQ(maker.fishNum(), 0);
    EXPECT_FALSE(listed);
    EXPECT_TRUE(stray);
    EXPECT_EQ(game.get<DrinkPlace>("ConveyorTable/WayPoint/DrinkPlace").caught(), 1);
}

TEST(RiceSetup, PlantsASinglePrecisionGridInWorldSpace) {
    struct Case {
        float start, size, step;
        int plants;
    };
    const Case cases[] = {
        {0, 4, 0.2f, 400},      // 20 by 20
        {1, 4, 0.2f, 21 * 21},  // the sum from 1 reaches 5 a little short of it
        {0, 1, 0, 0},           // a step that never moves on plants nothing
        {0, 1, -0.5f, 0},
    };
    for (const Case& c : cases) {
        GameHarness game;
        game.load("kitchen_chain");
        GameObject& holder = game.scene().createObject("Field2");
        holder.transform().setPosition(Vec3(50, 3, 50));
        RiceSetup& field = holder.addComponent<RiceSetup>();
        field.corn_yellow = game.scene().findTemplate("Plant");
        field.xstart = field.zstart = c.start;
        field.sizex = field.sizez = c.size;
        field.step = c.step;
        game.frames(1);
        ASSERT_EQ(static_cast<int>(holder.transform().childCount()), c.plants) << c.start << " " << c.step;
        if (c.plants == 0) continue;
        const Transform& first = *holder.transform().child(0);
        EXPECT_NEAR(glm::distance(first.position(), Vec3(c.start, 0, c.start)), 0.0f, 1e-5f);
        // Turned -90 about x, then about the vertical: the plant's own up axis lies flat.
        EXPECT_NEAR((first.rotation() * Vec3(0, 1, 0)).y, 0.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace resort
