/*
 * Drives the hero with a simulated pointer or by placing it directly, then reads back its
 * position, animator flags, collider and camera priorities. The Steering harness loads the scene
 * and lets the hero settle first; only the check of the starting fields uses a bare Hero without a
 * scene. Pointer input takes effect when a frame runs, so a press gets a frame of its own before
 * the drag that is measured from it. Each test and each table case builds its own harness, so no
 * state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "player/hero.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

const Vec2 kCentre{360.0f, 640.0f};

// The constructor does the setup, so a test gets a ready scene by declaring a local Steering and
// can change settings before the next frame runs.
struct Steering : GameHarness {
    Steering() {
        load("resort_small");
        run(0.5f);  // settled on the ground, money loaded
    }
    Hero& hero() { return get<Hero>("Hero"); }
    Vec3 pos() { return object("Hero").transform().position(); }
    bool animBool(const char* name) { return get<Animator>("Hero").getBool(name); }
};

TEST(HeroFields, ANewHeroStartsStillUntilTheSceneSetsItUp) {
    const Hero h;
    EXPECT_FLOAT_EQ(h.speed, 0.0f) << "the walking speed comes from the scene";
    EXPECT_FALSE(h.isStart);
    EXPECT_FALSE(h.isFinish);
    EXPECT_TRUE(h.isMove);
    EXPECT_FALSE(h.pressed);
    EXPECT_FALSE(h.isInPool);
    EXPECT_FALSE(h.isUpgradePanel);
    EXPECT_TRUE(h.sTimer1);
    EXPECT_TRUE(h.sTimer2);
    EXPECT_FALSE(h.isMoneyStack);
    EXPECT_EQ(h.stackNumber, 0);
    EXPECT_EQ(h.maxStackNumber, 10);
    EXPECT_FLOAT_EQ(h.stackSpeed, 0.1f);
}

// The direction has length 1, so it serves both as the expected facing and, times the speed, as
// the expected movement.
struct SteerCase {
    const char* name;
    Vec2 drag;  // pixels from the press point (screen y grows downwards)
    Vec3 direction;
};

struct HeroSteerTowards : ::testing::TestWithParam<SteerCase> {};

TEST_P(HeroSteerTowards, WalksAtFullSpeedFromThePressPointTowardsTheFinger) {
    const SteerCase& c = GetParam();
    Steering g;
    g.press(kCentre);
    g.frames(1);
    g.drag(kCentre + c.drag);
    g.frames(1);
    // The press alone already walks the hero towards +z for a frame. Measuring starts after the
    // frame that reads the drag, so that first step is left out.
    const Vec3 afterTurn = g.pos();
    g.frames(60);
    const Vec3 moved = g.pos() - afterTurn;
    // 60 frames are one second at speed 5, so the diagonal case expects 0.7071 * 5, about 3.54, on
    // each axis.
    EXPECT_NEAR(moved.x, c.direction.x * 5.0f, 0.05f);
    EXPECT_NEAR(moved.z, c.direction.z * 5.0f, 0.05f);
    const Vec3 facing = g.object("Hero").transform().forward();
    EXPECT_NEAR(facing.x, c.direction.x, 1e-4f);
    EXPECT_NEAR(facing.z, c.direction.z, 1e-4f);
    EXPECT_TRUE(g.hero().pressed);
    EXPECT_TRUE(g.animBool("walk"));
}

constexpr float kDiagonal = 0.70710678f;

// The 400 pixel drag expects the same distance as the 40 pixel one: the drag sets the heading, not
// the speed.
INSTANTIATE_TEST_SUITE_P(Headings, HeroSteerTowards,
                         ::testing::Values(SteerCase{"Up_PlusZ", {0, -40}, {0, 0, 1}},
                                           SteerCase{"Right_PlusX", {40, 0}, {1, 0, 0}},
                                           SteerCase{"Down_MinusZ", {0, 40}, {0, 0, -1}},
                                           SteerCase{"Left_MinusX", {-40, 0}, {-1, 0, 0}},
                                           SteerCase{
                                               "UpRight_Diagonal", {30, -30}, {kDiagonal, 0, kDiagonal}},
                                           SteerCase{"FarDrag_SameSpeed", {0, -400}, {0, 0, 1}}),
                         [](const ::testing::TestParamInfo<SteerCase>& info) { return info.param.name; });

TEST(HeroSteering, APressWithoutDragFacesPlusZAndReleaseStopsAtOnce) {
    Steering g;
    const Vec3 start = g.pos();
    g.press(kCentre);
    g.frames(30);
    // Half a second at speed 5 gives 2.5 units.
    EXPECT_NEAR(g.pos().z - start.z, 5.0f * 30 / 60.0f, 0.05f);
    EXPECT_NEAR(g.pos().x, start.x, 1e-4f);
    EXPECT_EQ(g.get<VirtualCamera>("Vcam4").priority(), 12);

    g.release();
    g.frames(1);
    // The position is taken after the frame that reads the release, so what follows shows that the
    // hero does not glide on.
    const Vec3 stopped = g.pos();
    g.frames(30);
    EXPECT_NEAR(g.pos().x, stopped.x, 1e-4f);
    EXPECT_NEAR(g.pos().z, stopped.z, 1e-4f);
    EXPECT_FALSE(g.hero().pressed);
    EXPECT_FALSE(g.animBool("walk"));
    EXPECT_EQ(g.get<VirtualCamera>("Vcam4").priority(), 8);
}

TEST(HeroSteering, NoInputIsReadWhileMovementIsBlocked) {
    Steering g;
    g.hero().isMove = false;
    const Vec3 start = g.pos();
    g.press(kCentre);
    g.frames(30);
    EXPECT_FALSE(g.hero().pressed);
    EXPECT_NEAR(g.pos().z, start.z, 1e-4f);
}

TEST(HeroSteering, EntersThePoolBelowTheBeachAndLeavesItPastTheEdge) {
    Steering g;
    // The start is one unit short of the pool edge at z = -15, so a second of walking is ample to
    // cross it.
    g.place("Hero", Vec3(0, 0, -14));
    g.frames(2);
    g.press(kCentre);
    g.frames(1);
    g.drag(kCentre + Vec2(0, 40));  // towards -z
    g.run(1.0f);
    EXPECT_LE(g.pos().z, -15.0f);
    EXPECT_TRUE(g.hero().isInPool);
    EXPECT_TRUE(g.animBool("swim"));
    EXPECT_FALSE(g.animBool("walk"));
    // This refers to the live collider, so the checks after leaving the pool see the restored
    // radius and centre without fetching it again.
    const CapsuleCollider& cap = g.get<CapsuleCollider>("Hero");
    EXPECT_FLOAT_EQ(cap.radius, 0.5f);
    EXPECT_FLOAT_EQ(cap.center.z, 0.2f);

    // Releasing in the pool leaves walk alone; leaving the pool sets it even with the finger up.
    g.release();
    g.frames(2);
    EXPECT_TRUE(g.animBool("swim"));
    g.place("Hero", Vec3(0, 0.1f, -10));
    g.frames(1);
    EXPECT_FALSE(g.hero().isInPool);
    EXPECT_FALSE(g.animBool("swim"));
    EXPECT_TRUE(g.animBool("walk"));
    EXPECT_FLOAT_EQ(cap.radius, 0.3f);
    EXPECT_FLOAT_EQ(cap.center.z, 0.0f);
}

// Being past z = -15 is not enough to count as swimming; the hero's height matters too.
TEST(HeroSteering, HighGroundBeyondThePoolEdgeIsNotThePool) {
    Steering g;
    g.place("Hero", Vec3(30, 0.05f, -20));
    g.run(0.5f);
    EXPECT_LE(g.pos().z, -15.0f);
    EXPECT_FALSE(g.hero().isInPool);
}

struct FallCase {
    const char* name;
    bool isMove;
    bool lifted;
};

struct HeroFallGuard : ::testing::TestWithParam<FallCase> {};

TEST_P(HeroFallGuard, LiftsAFallenHeroOnlyWhileItCanMove) {
    const FallCase& c = GetParam();
    Steering g;
    g.hero().isMove = c.isMove;
    // At x = 100 there is no ground to catch the hero, so only the lift can bring it back above y
    // = 2 within one frame.
    g.place("Hero", Vec3(100, -3.5f, 0));  // over nothing
    g.frames(1);
    if (c.lifted) {
        EXPECT_GT(g.pos().y, 2.0f);
    } else {
        EXPECT_LT(g.pos().y, -3.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Movement, HeroFallGuard,
                         ::testing::Values(FallCase{"FreeToMove_Lifted", true, true},
                                           FallCase{"Blocked_KeepsFalling", false, false}),
                         [](const ::testing::TestParamInfo<FallCase>& info) { return info.param.name; });

// One frame of falling from y = 10 leaves the hero well above 2, so the drop to 2 or less on the
// next frame can only come from the clamp.
TEST(HeroSteering, HeightIsClampedOnlyWhileThePointerIsHeld) {
    Steering g;
    g.place("Hero", Vec3(100, 10, 0));
    g.frames(1);
    EXPECT_GT(g.pos().y, 2.0f) << "released: no clamp";
    g.press(kCentre);
    g.frames(1);
    EXPECT_LE(g.pos().y, 2.0f);
}

struct CameraZoneCase {
    const char* name;
    float x;  // where on the beach the zone lies
    const char* camera;
};

struct HeroCameraZone : ::testing::TestWithParam<CameraZoneCase> {};

TEST_P(HeroCameraZone, SwitchesTheMainCameraWhileTheHeroIsInside) {
    const CameraZoneCase& c = GetParam();
    Steering g;
    // The priority is looked up anew at each call, so the same helper reads it before and after
    // the switch. A camera in use stands at 20 and a resting one at 5.
    auto priority = [&](const char* cam) { return g.get<VirtualCamera>(cam).priority(); };
    g.place("Hero", Vec3(c.x, 0.05f, -5));
    g.run(0.1f);
    EXPECT_EQ(priority(c.camera), 20);
    EXPECT_EQ(priority("Vcam2"), 5);
    // The middle of the beach lies outside both zones, which hands the view back to Vcam2.
    g.place("Hero", Vec3(0, 0.05f, -5));
    g.run(0.1f);
    EXPECT_EQ(priority(c.camera), 5);
    EXPECT_EQ(priority("Vcam2"), 20);
}

INSTANTIATE_TEST_SUITE_P(Zones, HeroCameraZone,
                         ::testing::Values(CameraZoneCase{"Indoor_Vcam1", 20.0f, "Vcam1"},
                                           CameraZoneCase{"WheelFortune_Vcam3", -20.0f, "Vcam3"}),
                         [](const ::testing::TestParamInfo<CameraZoneCase>& info) {
                             return info.param.name;
                         });

TEST(HeroZones, AMenuZoneOpensOnlyWithTheFingerUpAndOncePerVisit) {
    Steering g;
    g.press(kCentre);
    g.frames(1);
    g.place("Hero", Vec3(0, 0.05f, 20));
    g.run(0.2f);
    EXPECT_FALSE(g.hero().isUpgradePanel) << "finger down: no menu";
    // The hero is still inside the zone, so the menu must open on release without the hero
    // entering again.
    g.release();
    g.frames(2);
    EXPECT_TRUE(g.hero().isUpgradePanel);
    g.place("Hero", Vec3(0, 0.05f, 0));
    g.run(0.1f);
    EXPECT_FALSE(g.hero().isUpgradePanel) << "leaving the zone allows the next visit";
}

}  // namespace
}  // namespace resort
