// A station's delivery zone catches a sushi travelling through it and serves it to the seated customer.
#include <gtest/gtest.h>

#include <string>

#include "platform/physics.h"
#include "platform/tween.h"
#include "stations/drink_place.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/table.h"
#include "support/game_harness.h"

using namespace resort;
using resort::test::GameHarness;

TEST(DrinkPlaceCatch, ServesAPassingSushiOnlyToASeatedCustomerNotYetEating) {
    // The first row is the one that gets served. Each other row changes one thing: no customer,
    // one already eating, another tag, or a maker that no longer counts the sushi.
    const struct {
        const char* tag;
        bool seated;
        bool eating;
        bool listed;  // still counted by the maker that made it
        bool caught;
    } cases[] = {
        {"Hamburger", true, false, true, true},   {"Hamburger", false, false, true, false},
        {"Hamburger", true, true, true, false},   {"Drink", true, false, true, false},
        {"Hamburger", true, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.tag) + (c.seated ? " seated" : "") +
                                 (c.eating ? " eating" : "") + (c.listed ? "" : " unlisted");
        // A new game for each row, so no sushi or flag carries over.
        GameHarness game;
        game.load("customers_resort");
        game.place("Hero", Vec3(8, 0, 6));
        Table& sunbed = game.get<Table>("Sunbed");
        GameObject& food1 = game.object("Sunbed/Food");
        // Turned by 90 degrees so that the sushi, which starts unturned, must take over the
        // plate's rotation as well as its place.
        food1.transform().setPositionAndRotation(Vec3(1, 0.5f, 0.5f), eulerDegrees(Vec3(0, 90, 0)));
        game.get<DrinkPlace>("Sunbed/Service/DrinkPlace").food1 = food1;
        sunbed.isCustomer = c.seated;
        sunbed.isFastFood = c.eating;

        // A sushi on the conveyor, whose path crosses the zone at (4, 0, -3).
        GameObject& sushi = game.scene().createObject("Sushi");
        sushi.setTag(c.tag);
        sushi.addComponent<BoxCollider>().size = Vec3(0.2f);
        sushi.transform().setPosition(Vec3(4, 0.5f, -6));
        SushiSpawn& maker = game.scene().createObject("Maker").addComponent<SushiSpawn>();
        sushi.addComponent<Malzeme>().spawnParent = maker.gameObject();
        maker.FishList.push(sushi);
        // Takes out the only entry while the sushi still names its maker, so the two disagree.
        if (!c.listed) maker.FishList.takeNewest();
        const int counted = maker.fishNum();
        const ObjectRef ref(sushi);
        game.frames(1);
        // Six units in one second, so it passes z = -3 after about half a second.
        game.scene().tweens().moveTo(sushi, Vec3(4, 0.5f, 0), 1.0f).ease(Ease::Linear);

        int caughtFrame = -1;
        for (int i = 0; i < 120 && caughtFrame < 0; ++i) {
            game.frames(1);
            // The flag going up is the sign of a catch. Where the customer is already eating it is
            // up from the start and says nothing, so those rows are left out.
            if (ref && sunbed.isFastFood && !c.eating) caughtFrame = i;
        }
        if (!c.caught) {
            ASSERT_TRUE(ref) << name;
            // A sushi that is not caught must finish its path undisturbed.
            EXPECT_EQ(sushi.transform().position(), Vec3(4, 0.5f, 0)) << name;
            EXPECT_EQ(sunbed.isFastFood, c.eating) << name;
            EXPECT_EQ(maker.fishNum(), counted) << name;
            continue;
        }
        ASSERT_GE(caughtFrame, 0) << name;
        // Being caught takes the sushi off its maker's count at once.
        EXPECT_EQ(maker.fishNum(), 0) << name;
        EXPECT_TRUE(game.object("Sunbed/Food").activeSelf()) << name;
        // The sushi glides to the plate in about a tenth of a second; the extra frame lets the
        // move finish.
        game.run(0.1f + GameHarness::kFrame);
        ASSERT_TRUE(ref) << name;
        EXPECT_LT(glm::distance(sushi.transform().position(), food1.transform().position()), 1e-4f) << name;
        EXPECT_LT(glm::distance(sushi.transform().forward(), food1.transform().forward()), 1e-3f) << name;
        // It rests there only briefly and is then destroyed.
        game.run(0.12f);
        EXPECT_FALSE(ref) << name;
    }
}
