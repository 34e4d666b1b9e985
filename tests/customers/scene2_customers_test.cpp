// The resort scene with every station bought and its seated customers served as soon as they sit: the
// customers keep coming, reach their waypoints and leave, and the number alive stays bounded.
#include <gtest/gtest.h>

#include <vector>

#include "core/game_manager.h"
#include "customers/npc.h"
#include "customers/wp_controller.h"
#include "platform/navigation.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "stations/table.h"
#include "support/game_harness.h"

using namespace resort;
using resort::test::GameHarness;

TEST(Scene2Customers, EveryWaypointIsReachableFromEverySpawnSpot) {
    GameHarness game;
    game.engine().loadSceneNow("Scene2");
    Scene& scene = game.scene();
    std::vector<WPController*> wayPoints;
    scene.findObjectsOfType(wayPoints);
    ASSERT_GE(wayPoints.size(), 10u);
    int kinds[6] = {};
    for (WPController* w : wayPoints) {
        if (w->wayPointType >= 0 && w->wayPointType < 6) ++kinds[w->wayPointType];
        EXPECT_TRUE(w->gameObject().compareTag("WayPoint"));
        ASSERT_NE(w->transform().parent(), nullptr);
        EXPECT_NE(w->transform().parent()->gameObject().getComponent<Table>(), nullptr)
            << w->gameObject().name();
        for (int n : {0, 49}) {
            const Vec3 spot(0.0f, 0.0f, -22.0f - static_cast<float>(n / 5));
            EXPECT_GT(scene.navigation().pathLength(spot, w->transform().position()), 0.0f)
                << w->transform().parent()->gameObject().name();
        }
        if (w->wayPointType == WPController::kSlide) {
            EXPECT_NE(w->gameObject().findChild("p1"), nullptr);
            Vec3 p;
            ASSERT_NE(w->gameObject().findChild("p2"), nullptr);
            EXPECT_TRUE(scene.navigation().samplePosition(
                w->gameObject().findChild("p2")->transform().position(), 0.3f, p));
        }
    }
    EXPECT_GE(kinds[WPController::kSunbed], 1);
    EXPECT_GE(kinds[WPController::kSlide], 1);
    EXPECT_GE(kinds[WPController::kEntry], 1);
    EXPECT_GE(kinds[WPController::kStop], 1);
    EXPECT_NE(scene.find("exitPoint"), nullptr);
}

TEST(Scene2Customers, ServedCustomersKeepComingAndGoing) {
    GameHarness game;
    game.engine().loadSceneNow("Scene2");
    game.run(0.5f);
    std::vector<Table*> stations;
    game.scene().findObjectsOfType(stations);
    for (Table* t : stations) t->Buy();
    GameManager& gm = game.get<GameManager>("GameManager");

    int maxAlive = 0;
    int served = 0;
    constexpr float kMinutes = 5.0f;
    for (int second = 0; second < static_cast<int>(kMinutes * 60); ++second) {
        game.run(1.0f);
        for (Table* t : stations)
            if (t->isCustomer && !t->isDrink) {
                t->DrinkStart();
                ++served;
            }
        int alive = 0;
        for (const ObjectRef& c : gm.customerList) alive += c ? 1 : 0;
        maxAlive = std::max(maxAlive, alive);
    }
    // Four sunbeds served every few seconds: tens of customers have come and gone.
    EXPECT_GT(served, 40);
    EXPECT_GT(gm.cNum, 40);
    EXPECT_EQ(gm.cNum, static_cast<int>(gm.customerList.size()));
    // Per seat one seated or walking in and at most a few leaving; plus the guests of the stations where
    // nobody sits (they stay).
    int bound = 0;
    for (const Table* t : stations) {
        const WPController* w = t->wayPoint ? t->wayPoint->getComponent<WPController>() : nullptr;
        const int called = t->tip == 2 ? 3 : (t->tip == 1 || t->tip == 11 ? 1 : 0);
        bound += w && w->wayPointType == WPController::kSunbed ? 4 * called : called;
    }
    EXPECT_LE(maxAlive, bound);
}

// The game dresses a customer by showing and painting its look parts by reference; a part without a
// renderer would be skipped in silence. Limbs and the head carry no colour of their own, so the window
// build draws them in the skin the game paints on the body.
TEST(Scene2Customers, EveryLookPartIsDrawnAndLimbsTakeTheSkin) {
    GameHarness game;
    game.engine().loadSceneNow("Scene2");
    Scene& scene = game.scene();
    GameObject& customer =
        scene.instantiate(scene.findTemplate("Customer"), Vec3(0, 0, -22), kIdentityRotation);
    const Npc* npc = customer.getComponent<Npc>();
    ASSERT_NE(npc, nullptr);
    std::vector<ObjectRef> looks = {npc->body,   npc->mayo1,   npc->mayo2,
                                    npc->short1, npc->tshirt1, npc->moustache1};
    looks.insert(looks.end(), npc->hairList.begin(), npc->hairList.end());
    EXPECT_EQ(npc->hairList.size(), 7u);
    for (const ObjectRef& part : looks) {
        ASSERT_TRUE(part);
        EXPECT_EQ(part->transform().parent(), &customer.transform()) << part->name();
        EXPECT_NE(part->getComponent<MeshRenderer>(), nullptr) << part->name();
    }
    for (const char* name : {"Head", "LegL", "LegR", "ArmL", "ArmR"}) {
        const GameObject* limb = customer.findChild(name);
        ASSERT_NE(limb, nullptr) << name;
        const MeshRenderer* r = limb->getComponentInChildren<MeshRenderer>();
        ASSERT_NE(r, nullptr) << name;
        EXPECT_FALSE(r->materials().front().hasColor(Material::kBaseColor)) << name;
    }
}
