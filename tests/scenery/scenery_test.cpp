/*
 * Checks the scenery components one by one in a scene built in code, stepping the engine by fixed
 * sixtieths of a second and comparing transforms, lights and flags with values worked out by hand.
 * Timed tests run one frame first, so that the component has started, and take the engine time
 * after it as their zero. The wandering tests can't know what will be drawn, so they record many
 * cycles and check each against its bounds. The camera tests measure per frame, because the
 * follower closes a share of its gap each frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "scenery/billboard_slider.h"
#include "scenery/camera_follow.h"
#include "scenery/day_clock.h"
#include "scenery/rolling.h"
#include "scenery/sea.h"
#include "scenery/sun.h"
#include "scenery/wander.h"
#include "scenery/wander_area.h"

using namespace resort;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The dot product of two unit quaternions is the cosine of half the angle between them: 90 degrees
// apart gives about 0.707, whose arc cosine is 45, doubled to 90. The absolute value is needed
// because q and -q are the same rotation, and the minimum keeps a dot rounded just above 1 from
// making acos return NaN. The result has no sign, so it can't tell the direction of a turn.
float angleBetween(const Quat& a, const Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
}

struct SceneryTest : ::testing::Test {
    // Declared first because members are built in order and the scene is made from the engine.
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "T"));
    log::Capture capture;

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    // Stops at the first frame at or past `seconds`. The slack keeps a sum of steps that falls a
    // hair short of the mark from costing an extra frame.
    void runTo(double seconds) {
        while (engine.time().time + 1e-6 < seconds) engine.frame(kDt);
    }
};

// ---- Sun ----

TEST_F(SceneryTest, SunAngleFollowsTheClampedDayTimeAndTheLightWithIt) {
    GameObject& sunObject = scene.createObject("Sun");
    Sun& sun = sunObject.addComponent<Sun>();
    const Light& light = sunObject.addComponent<Light>();
    struct Case {
        float dayTime, elevation;
    };
    // The elevation falls 40 degrees as the day time goes from 0 to 1, so 0.5 gives 70. Values
    // outside that range take the nearer end, and NaN counts as 0.
    for (const Case& c : {Case{-1.0f, 90.0f}, Case{0.0f, 90.0f}, Case{0.5f, 70.0f}, Case{1.0f, 50.0f},
                          Case{2.0f, 50.0f}, Case{std::nanf(""), 90.0f}}) {
        sun.dayTime = c.dayTime;
        frames(1);
        const Vec3 e = Sun::EulerAt(c.dayTime);
        EXPECT_FLOAT_EQ(e.x, c.elevation) << c.dayTime;
        EXPECT_EQ(Vec3(e.y, e.z, 0), Vec3(90, 90, 0));
        // The light shines from the sun: up at the elevation, from -x (its azimuth never changes).
        const Vec3 towards = light.towardsLight();
        EXPECT_NEAR(glm::degrees(std::atan2(towards.y, std::hypot(towards.x, towards.z))), c.elevation, 0.01f)
            << c.dayTime;
        // With the sun overhead x is only rounding noise, so its sign is checked for the lower
        // elevations alone.
        if (c.elevation < 89.0f) {
            EXPECT_LT(towards.x, 0.0f);
        }
        EXPECT_NEAR(towards.z, 0.0f, 1e-5f);
    }
}

TEST_F(SceneryTest, DayClockPutsTheSunHighestAtNoonAndLowestThroughTheNight) {
    DayClock& clock = scene.createObject("Clock").addComponent<DayClock>();
    struct Case {
        float hour, dayTime;
    };
    // The day time is the distance in hours from noonHour over spanHours, held at 1. With noon at
    // 13 and a span of 7, 9.5 is 3.5 hours away and gives 0.5, while 2 is 11 hours away and stops
    // at 1.
    for (const Case& c : {Case{13.0f, 0.0f}, Case{9.5f, 0.5f}, Case{16.5f, 0.5f}, Case{6.0f, 1.0f},
                          Case{20.0f, 1.0f}, Case{2.0f, 1.0f}, Case{23.5f, 1.0f}})
        EXPECT_FLOAT_EQ(clock.DayTimeAt(c.hour), c.dayTime) << c.hour;
    clock.noonHour = 23.0f;
    clock.spanHours = 4.0f;
    // From 23 to 1 is two hours the short way round the clock, and 2 / 4 is 0.5.
    EXPECT_FLOAT_EQ(clock.DayTimeAt(1.0f), 0.5f);  // across midnight
    // A span of zero must give 0 rather than a division by zero.
    clock.spanHours = 0.0f;
    EXPECT_FLOAT_EQ(clock.DayTimeAt(5.0f), 0.0f);

    clock.noonHour = 13.0f;
    clock.spanHours = 7.0f;
    GameObject& sunObject = scene.createObject("Sun");
    Sun& sun = sunObject.addComponent<Sun>();
    Light& light = sunObject.addComponent<Light>();
    // Outside the valid range on purpose, so the checks below pass only if the clock has written a
    // value.
    sun.dayTime = -5.0f;
    clock.sun = sun;
    frames(1);
    // The value depends on when the test runs, so only its range can be checked.
    EXPECT_GE(sun.dayTime, 0.0f);  // read from the local clock at start
    EXPECT_LE(sun.dayTime, 1.0f);
    // Sun and light are updated within the call; no frame runs before they are read.
    clock.SetHour(13.0f);
    EXPECT_EQ(light.color, clock.noonColor);
    clock.SetHour(20.0f);
    EXPECT_EQ(sun.dayTime, 1.0f);
    EXPECT_EQ(light.color, clock.lowColor);
    // Still bright at its lowest: no channel of the light goes below a half.
    EXPECT_GT(std::min({light.color.r, light.color.g, light.color.b}), 0.5f);
}

// ---- Sea ----

TEST_F(SceneryTest, SeaBobsToItsOffsetAndBackForever) {
    GameObject& sea = scene.createObject("Sea");
    // The start height differs from the offset, which shows that the offset is the height reached
    // and not a distance added: the top is 0.2, not -0.1 + 0.2.
    sea.transform().setLocalPosition(Vec3(3, -0.1f, 4));
    sea.addComponent<Sea>();  // offset 0.2 over 1 s
    frames(1);
    const double t0 = engine.time().time;
    // Odd legs end at the offset and even legs back at the start, so six legs make three round
    // trips.
    for (int leg = 1; leg <= 6; ++leg) {
        runTo(t0 + leg);
        EXPECT_NEAR(sea.transform().localPosition().y, leg % 2 ? 0.2f : -0.1f, 1e-5f) << leg;
    }
    EXPECT_EQ(sea.transform().localPosition().x, 3.0f);

    GameObject& flat = scene.createObject("Flat");
    // A leg of no duration leaves the object where it is.
    flat.addComponent<Sea>().timer = 0.0f;
    frames(30);
    EXPECT_EQ(flat.transform().localPosition().y, 0.0f);
}

// ---- Rolling ----

TEST_F(SceneryTest, RollingTurnsEvenlyAboutItsForwardAxis) {
    GameObject& wheel = scene.createObject("Wheel");
    // Yawed so that the object's forward axis is not the world's z, which tells a roll about its
    // own axis from one about the world's.
    wheel.transform().setEulerAngles(Vec3(0, 30, 0));
    const Quat start = wheel.transform().rotation();
    wheel.addComponent<Rolling>();  // 4 s a turn
    frames(1);
    const double t0 = engine.time().time;
    runTo(t0 + 1.0);
    EXPECT_NEAR(angleBetween(wheel.transform().rotation(), start), 90.0f, 0.05f);
    // The axis itself must stay put while the object turns about it.
    EXPECT_NEAR(glm::dot(wheel.transform().forward(), start * Vec3(0, 0, 1)), 1.0f, 1e-5f);
    runTo(t0 + 4.0);
    EXPECT_LT(angleBetween(wheel.transform().rotation(), start), 0.05f);
    // Six seconds at four a turn is one and a half turns, so it stands 180 degrees from the start.
    runTo(t0 + 6.0);  // the second turn starts over
    EXPECT_NEAR(angleBetween(wheel.transform().rotation(), start), 180.0f, 0.05f);

    GameObject& stuck = scene.createObject("Stuck");
    stuck.addComponent<Rolling>().speed = 0.0f;
    frames(10);
    EXPECT_EQ(stuck.transform().rotation(), kIdentityRotation);
}

// ---- BillboardSlider ----

TEST_F(SceneryTest, BillboardFacesTheCamerasWayWithoutFollowingIt) {
    GameObject& cam = scene.createObject("Cam");
    Camera& camera = cam.addComponent<Camera>();
    camera.followsVirtualCameras = false;
    // Pitch, yaw and roll are all set, since the sign must take over the whole rotation and not
    // only the heading.
    cam.transform().setEulerAngles(Vec3(35, -120, 5));
    GameObject& sign = scene.createObject("Sign");
    sign.transform().setPosition(Vec3(7, 1, -3));
    BillboardSlider& billboard = sign.addComponent<BillboardSlider>();
    frames(1);
    EXPECT_LT(angleBetween(sign.transform().rotation(), Quat(1, 0, 0, 0)), 0.01f);  // no camera yet
    billboard.mainCamera = camera;
    frames(1);
    EXPECT_LT(angleBetween(sign.transform().rotation(), cam.transform().rotation()), 0.01f);
    EXPECT_EQ(sign.transform().position(), Vec3(7, 1, -3));
    scene.destroy(cam);
    frames(2);  // the camera is gone: the sign keeps its last facing
    EXPECT_FALSE(billboard.mainCamera);
}

// ---- Wander ----

struct WanderCycle {
    // Engine times for start and end, and seconds added up frame by frame for walk and turn. An
    // end of 0 marks a cycle that has not finished.
    double start = 0, walk = 0, turn = 0, end = 0;
    int turnKind = 0;  // 0 none, 1 right, 2 left
    float turned = 0;  // yaw change, degrees (positive right)
    // The straight line from the first position to the last, which equals the path only while
    // walking keeps one heading.
    float walked = 0;
};

// Steps the engine until its clock reads `seconds` and splits what it sees into cycles at the
// changes of isWandering. Two cycles are told apart only if the flag is down for at least one
// frame between them.
std::vector<WanderCycle> watch(Engine& engine, GameObject& g, Wander& w, double seconds) {
    std::vector<WanderCycle> cycles;
    bool was = false;
    float yaw = 0;
    Vec3 pos(0);
    while (engine.time().time < seconds) {
        // The pose is read before the frame because the frame that raises the flag may already
        // move the object.
        const Vec3 before = g.transform().position();
        const float yawBefore = g.transform().eulerAngles().y;
        engine.frame(kDt);
        const double now = engine.time().time;
        if (w.isWandering && !was) {
            cycles.push_back({});
            cycles.back().start = now;
            yaw = yawBefore;
            pos = before;
        }
        if (!cycles.empty()) {
            WanderCycle& c = cycles.back();
            if (w.isWalking) c.walk += kDt;
            if (w.isRotatingLeft || w.isRotatingRight) {
                c.turn += kDt;
                c.turnKind = w.isRotatingRight ? 1 : 2;
            }
            if (!w.isWandering && was) {
                c.end = now;
                // Angles jump at the full circle: from 350 to 10 the difference is -340, which the
                // loops below bring back to +20.
                float d = g.transform().eulerAngles().y - yaw;
                while (d > 180.0f) d -= 360.0f;
                while (d < -180.0f) d += 360.0f;
                c.turned = d;
                c.walked = glm::distance(g.transform().position(), pos);
            }
        }
        was = w.isWandering;
    }
    // The time ran out in the middle of the last cycle, so its totals are partial and would break
    // the bounds.
    if (!cycles.empty() && cycles.back().end == 0) cycles.pop_back();
    return cycles;
}

TEST_F(SceneryTest, WanderCyclesStayWithinTheirBounds) {
    GameObject& crab = scene.createObject("Crab");
    Wander& wander = crab.addComponent<Wander>();
    // Fifteen minutes of game time, long enough for every kind of turn and every walking time to
    // come up.
    const std::vector<WanderCycle> cycles = watch(engine, crab, wander, 900.0);
    ASSERT_GT(cycles.size(), 100u);
    std::set<int> kinds, walks;
    for (size_t i = 0; i < cycles.size(); ++i) {
        const WanderCycle& c = cycles[i];
        SCOPED_TRACE(i);
        const double length = c.end - c.start;
        EXPECT_GE(length, 3.0 - 1e-3);
        // The flags are sampled once a frame, so each measured time may be a frame or so off;
        // hence the two frames of slack here and below.
        EXPECT_LE(length, 10.0 + 2 * kDt);
        EXPECT_NEAR(c.walk, std::round(c.walk), 2 * kDt);  // whole seconds of walking, 1 to 4
        EXPECT_GE(c.walk, 1.0 - 2 * kDt);
        EXPECT_LE(c.walk, 4.0 + 2 * kDt);
        // Straight ahead at moveSpeed: the distance covered is the walking time's worth.
        EXPECT_NEAR(c.walked, 3.0f * static_cast<float>(std::round(c.walk)), 0.06f);
        if (c.turnKind == 0) {
            EXPECT_NEAR(c.turned, 0.0f, 1e-3f);  // no turn: the same heading into the next cycle
        } else {
            EXPECT_GE(c.turn, 1.0 - 2 * kDt);
            EXPECT_LE(c.turn, 2.0 + 2 * kDt);
            // At 100 degrees a second a turn of one or two whole seconds gives 100 or 200 degrees.
            const float expected = 100.0f * static_cast<float>(std::round(c.turn));
            // Right turns yaw one way, left the other; 200 degrees reads as -160 on the circle.
            const float signedYaw = c.turnKind == 1 ? expected : -expected;
            // Brings the expected yaw into the range that watch() reports: a right turn of 200
            // becomes -160 and a left one 160.
            float wrapped = signedYaw > 180.0f ? signedYaw - 360.0f : signedYaw;
            wrapped = wrapped < -180.0f ? wrapped + 360.0f : wrapped;
            EXPECT_NEAR(c.turned, wrapped, 2.5f);
        }
        kinds.insert(c.turnKind);
        walks.insert(static_cast<int>(std::round(c.walk)));
    }
    // The bounds alone would also pass if one outcome never occurred; the two sets show that each
    // of them did.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(walks, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(SceneryTest, WanderAreaStopsTheWalkAtTheEdgeAndKeepsTheHeading) {
    GameObject& crab = scene.createObject("Crab");
    crab.transform().setEulerAngles(Vec3(0, 90, 0));  // facing +x
    Wander& wander = crab.addComponent<Wander>();
    // The cycles still run, but the heading stays at +x, so the walk must meet the edge at x = 2.
    wander.rotSpeed = 0.0f;
    WanderArea& area = crab.addComponent<WanderArea>();
    // The corners are given larger first, so the area has to order them itself. The second
    // component of each is z.
    area.cornerA = Vec2(2, 3);
    area.cornerB = Vec2(-2, -3);
    for (int i = 0; i < 60 * 40; ++i) {
        engine.frame(kDt);
        const Vec3 p = crab.transform().position();
        // Checked on every frame, so even a single step over the edge fails.
        ASSERT_LE(p.x, 2.0f + 1e-5f);
        ASSERT_GE(p.x, -2.0f - 1e-5f);
    }
    EXPECT_NEAR(crab.transform().position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(crab.transform().position().z, 0.0f, 1e-4f);
    EXPECT_NEAR(crab.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(SceneryTest, AWandererSwitchedOffMidCycleStartsAfreshWhenSwitchedOn) {
    GameObject& crab = scene.createObject("Crab");
    Wander& wander = crab.addComponent<Wander>();
    // Ends the wait after 600 frames, so a crab that never walks fails the assertion instead of
    // hanging the test.
    int guard = 0;
    while (!wander.isWalking && guard++ < 600) frames(1);
    ASSERT_TRUE(wander.isWalking);
    crab.setActive(false);
    frames(60 * 12);  // longer than any cycle
    // Switching off must clear the walking flag, or the crab would carry on with half a cycle
    // later.
    EXPECT_FALSE(wander.isWalking);
    const Vec3 parked = crab.transform().position();
    crab.setActive(true);
    frames(1);
    EXPECT_TRUE(wander.isWandering);
    frames(60 * 12);
    EXPECT_GT(glm::distance(crab.transform().position(), parked), 0.5f);  // walking again
}

TEST_F(SceneryTest, WanderersDrawFromTheirOwnStream) {
    // Draws from a copy, which leaves the engine's generator where it was. If a wanderer took even
    // one number from the engine, the value drawn at the end would differ.
    const uint32_t before = Random(engine.random()).next();
    scene.createObject("Crab").addComponent<Wander>();
    frames(60 * 30);
    EXPECT_EQ(engine.random().next(), before);  // the game's own draws are untouched
}

// ---- CameraFollow ----

TEST_F(SceneryTest, FollowCameraClosesItsShareOfTheGapEachFrame) {
    struct Case {
        float smoothSpeed, share;
    };
    // The share is smoothSpeed held between 0 and 1, so 3 closes the gap at once without
    // overshooting and -1 leaves the camera still.
    for (const Case& c :
         {Case{0.125f, 0.125f}, Case{1.0f, 1.0f}, Case{0.0f, 0.0f}, Case{3.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
        SCOPED_TRACE(c.smoothSpeed);
        GameObject& target = scene.createObject("Target");
        target.transform().setPosition(Vec3(1, 0, 1));
        GameObject& cam = scene.createObject("Cam");
        cam.transform().setPosition(Vec3(1, 10, -9));
        cam.transform().setEulerAngles(Vec3(45, 0, 0));
        const Quat rotation = cam.transform().rotation();
        CameraFollow& follow = cam.addComponent<CameraFollow>();
        follow.target = target;
        follow.smoothSpeed = c.smoothSpeed;
        // The first frame measures the offset, camera minus target, so both must be in place
        // before it.
        frames(1);
        EXPECT_EQ(follow.offset, Vec3(0, 10, -10));
        target.transform().setPosition(Vec3(9, 0, 1));  // 8 units along x
        float gap = 8.0f;
        for (int i = 0; i < 5; ++i) {
            frames(1);
            // With a share of 0.125 the gap of 8 shrinks to 7, then 6.125, and so on.
            gap *= 1.0f - c.share;
            EXPECT_NEAR(9.0f - cam.transform().position().x, gap, 1e-4f) << i;
        }
        EXPECT_EQ(cam.transform().rotation(), rotation);
        EXPECT_FLOAT_EQ(cam.transform().position().y, 10.0f);
        scene.destroy(target);
        scene.destroy(cam);
        // Runs the removal before the next case creates its own pair.
        frames(1);
    }
}

TEST_F(SceneryTest, FollowCameraWithoutATargetStaysAndMeasuresOneGivenLater) {
    GameObject& cam = scene.createObject("Cam");
    cam.transform().setPosition(Vec3(0, 5, -5));
    CameraFollow& follow = cam.addComponent<CameraFollow>();
    // Closes the whole gap in each frame, so the positions below can be compared exactly.
    follow.smoothSpeed = 1.0f;
    frames(10);
    EXPECT_EQ(cam.transform().position(), Vec3(0, 5, -5));
    GameObject& target = scene.createObject("Target");
    target.transform().setPosition(Vec3(2, 0, 0));
    follow.target = target;
    frames(1);
    // Measured when the target first appears: (0, 5, -5) minus (2, 0, 0). The camera doesn't jump.
    EXPECT_EQ(follow.offset, Vec3(-2, 5, -5));
    target.transform().setPosition(Vec3(4, 0, 0));
    frames(1);
    EXPECT_EQ(cam.transform().position(), Vec3(2, 5, -5));
    scene.destroy(target);
    // Without its target the camera holds its last place.
    frames(3);
    EXPECT_EQ(cam.transform().position(), Vec3(2, 5, -5));
}

}  // namespace
