// The resort's rides, furniture and scenery as the scene file places them: the boat runs its circuit from
// the dock, parasols open as the autoplay bot walks by, crabs keep to the sand, the sun lights the scene
// and the outside services start with it.
#include <gtest/gtest.h>

#include <vector>

#include "app/autoplay.h"
#include "attractions/banana.h"
#include "attractions/parasol.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "scenery/sun.h"
#include "scenery/wander.h"
#include "scenery/wander_area.h"
#include "support/game_harness.h"

namespace resort {
namespace {

// Loads the resort scene on construction, so a test can look at objects where the scene file put
// them before any frame has run. Event echo is switched off before the load, so it is already off
// while the scene comes up.
struct Resort : test::GameHarness {
    Resort() {
        engine().services().echoEvents = false;
        engine().loadSceneNow("Scene2");
    }
};

TEST(Scene2Ambient, TheBananaBoatLeavesTheDockRunsItsCircuitAndComesBack) {
    Resort g;
    Banana* boat = g.scene().findObjectOfType<Banana>();
    ASSERT_NE(boat, nullptr);
    ASSERT_GE(boat->markerList.size(), 2u);
    const Vec3 dock = boat->markerList[0]->transform().position();
    EXPECT_LT(glm::distance(boat->transform().position(), dock), 0.01f);
    g.run(1.5f);
    EXPECT_FALSE(boat->isWork);  // moored for its first two seconds
    // The boat is also idle at the dock before its first lap, so being there proves nothing until
    // it has been more than 5 units away. Without that condition the loop would end on its first
    // frame.
    bool left = false, back = false;
    for (int i = 0; i < 60 * 60 && !back; ++i) {
        g.frames(1);
        const float d = glm::distance(boat->transform().position(), dock);
        if (d > 5.0f) left = true;
        // A leg ends 0.1 short of its marker, so a moored boat rests up to that far from the dock;
        // 0.11 allows for it. A stop anywhere else leaves this false and the loop runs on.
        if (left && !boat->isWork) back = d < 0.11f;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(back);
}

TEST(Scene2Ambient, CrabsKeepToTheSandAndTheSunLightsTheScene) {
    Resort g;
    std::vector<Wander*> crabs;
    g.scene().findObjectsOfType(crabs);
    ASSERT_GE(crabs.size(), 2u);
    g.run(120.0f);
    for (const Wander* crab : crabs) {
        const WanderArea* area = crab->gameObject().getComponent<WanderArea>();
        ASSERT_NE(area, nullptr) << crab->gameObject().name();
        const Vec3 p = crab->transform().position();
        // The two corners may be stored in either order, so they are sorted per axis: (5, -2) and
        // (1, 3) give lo (1, -2) and hi (5, 3). The y of a corner is compared with world z.
        const Vec2 lo = glm::min(area->cornerA, area->cornerB), hi = glm::max(area->cornerA, area->cornerB);
        EXPECT_TRUE(p.x >= lo.x && p.x <= hi.x && p.z >= lo.y && p.z <= hi.y) << crab->gameObject().name();
    }
    const Light* light = g.scene().findObjectOfType<Light>();
    ASSERT_NE(light, nullptr);
    ASSERT_NE(light->gameObject().getComponent<Sun>(), nullptr);
    // For a unit direction, y is the sine of the elevation: 50 degrees gives about 0.766, which
    // leaves some margin above 0.7.
    EXPECT_GE(light->towardsLight().y, 0.7f);  // 50 degrees or higher, whatever the hour
    EXPECT_GE(g.engine().services().appActivations(), 1);
    EXPECT_TRUE(g.engine().services().analyticsInitialised());
}

TEST(Scene2Ambient, ParasolsOpenAsTheAutoplayBotWalksBy) {
    test::GameHarness g;
    g.engine().loadSceneNow("Scene2");
    Autoplay bot(g.engine());
    std::vector<Parasol*> parasols;
    g.scene().findObjectsOfType(parasols, true);
    ASSERT_GE(parasols.size(), 3u);
    for (int i = 0; i < 60 * 180; ++i) {
        bot.step();
        g.engine().frame(test::GameHarness::kFrame);
    }
    int open = 0;
    for (const Parasol* p : parasols) {
        const auto* canopy = p->gameObject().getComponentInChildren<SkinnedMeshRenderer>(true);
        ASSERT_NE(canopy, nullptr);
        if (!p->isOpen) {
            // Weight 100 is fully folded and 0 fully open. The flag changes as soon as a move
            // begins, so these exact values also need the canopy to have finished moving.
            EXPECT_EQ(canopy->blendShapeWeight(0), 100.0f) << p->gameObject().name();
            continue;
        }
        ++open;
        EXPECT_EQ(canopy->blendShapeWeight(0), 0.0f) << p->gameObject().name();
    }
    EXPECT_GE(open, 2);
}

}  // namespace
}  // namespace resort
