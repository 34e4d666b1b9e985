#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attractions/aquarium_fish.h"
#include "attractions/banana.h"
#include "attractions/parasol.h"
#include "attractions/water_sport.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"

using namespace resort;

namespace {

constexpr float kDt = 1.0f / 60.0f;

float angleBetween(const Quat& a, const Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
}

struct RideTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "T"));

    GameObject& marker(const std::string& name, Vec3 p, float yaw = 0.0f) {
        GameObject& m = scene.createObject(name);
        m.transform().setPosition(p);
        m.transform().setEulerAngles(Vec3(0, yaw, 0));
        return m;
    }
    // Runs until `seconds` of game time have passed since the first frame began.
    void runTo(double seconds) {
        while (engine.time().time + 1e-6 < seconds) engine.frame(kDt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
};

// ---- Banana ----

struct BananaTest : RideTest {
    GameObject& boat = scene.createObject("Boat");
    Banana& banana = boat.addComponent<Banana>();

    // Stretches of at least a second in which the boat stood still: where they began and how long.
    struct Stop {
        Vec3 at;
        double from, length;
    };
    std::vector<Stop> stops(double until) {
        std::vector<Stop> out;
        Vec3 last = boat.transform().position();
        double stillSince = engine.time().time;
        auto close = [&](double now) {
            if (now - stillSince >= 1.0) out.push_back({last, stillSince, now - stillSince});
        };
        while (engine.time().time < until) {
            engine.frame(kDt);
            const Vec3 p = boat.transform().position();
            if (glm::distance(p, last) > 1e-5f) {
                close(engine.time().time - kDt);
                stillSince = engine.time().time;
            }
            last = p;
        }
        close(engine.time().time);
        return out;
    }
};

TEST_F(BananaTest, TwoMarkersGoOutAndBackWaitingOnlyAtTheDockAfterEachLap) {
    GameObject& dock = marker("Dock", Vec3(0, 0, 0), 0.0f);
    GameObject& buoy = marker("Buoy", Vec3(10, 0, 0), 90.0f);
    banana.markerList = {dock, buoy};
    boat.transform().setPosition(dock.transform().position());

    // Leg 10 s each way, a 5 s wait at the dock: a lap is 25 s, the first starting 2 s in.
    const std::vector<Stop> still = stops(2.0 + 3 * 25.0 + 1.0);
    ASSERT_EQ(still.size(), 4u);
    // Idle before the first lap (no wait before it), then one wait per completed lap, all at the dock.
    EXPECT_NEAR(still[0].length, 2.0, 0.1);
    for (size_t i = 1; i < still.size(); ++i) {
        const double lap = static_cast<double>(i);
        EXPECT_EQ(still[i].at, Vec3(0, 0, 0)) << i;
        // A leg ends 0.1 short of its marker (9.9 s), in the frame that gets there.
        EXPECT_NEAR(still[i].from, 2.0 + 19.8 * lap + 5.0 * (lap - 1.0), 0.05 + 0.03 * lap) << i;
        EXPECT_NEAR(still[i].length, 5.0, 0.1) << i;
    }
    EXPECT_TRUE(banana.isWork);
    EXPECT_EQ(banana.sira, 1);
}

TEST_F(BananaTest, TurnIsDoneAfterOneOverOnePointTwoOfTheLeg) {
    GameObject& dock = marker("Dock", Vec3(0, 0, 0), 0.0f);
    GameObject& buoy = marker("Buoy", Vec3(10, 0, 0), 90.0f);
    banana.markerList = {dock, buoy};
    frames(1);
    const double legStart = engine.time().time + Banana::kStartDelay;

    runTo(legStart + 5.0);
    EXPECT_NEAR(boat.transform().position().x, 5.0f, 0.05f);  // halfway at speed 1
    runTo(legStart + 8.1);                                    // p = 0.81: the turn is at 0.972
    EXPECT_GT(angleBetween(boat.transform().rotation(), buoy.transform().rotation()), 1.0f);
    runTo(legStart + 8.4);  // p = 0.84: past 1 / 1.2
    EXPECT_LT(angleBetween(boat.transform().rotation(), buoy.transform().rotation()), 0.1f);
    EXPECT_LT(boat.transform().position().x, 8.5f);
    runTo(legStart + 9.5);
    EXPECT_EQ(banana.endMarker.get(), &buoy);
    runTo(legStart + 10.2);  // arrived: the leg back to the dock, with no wait at the buoy
    EXPECT_EQ(banana.sira, 0);
    EXPECT_EQ(banana.startMarker.get(), &buoy);
    EXPECT_EQ(banana.endMarker.get(), &dock);
    EXPECT_TRUE(banana.isWork);
}

TEST_F(BananaTest, ThreeMarkersVisitedInOrderAndTheLapRepeats) {
    GameObject& m0 = marker("M0", Vec3(0, 0, 0));
    GameObject& m1 = marker("M1", Vec3(6, 0, 0));
    GameObject& m2 = marker("M2", Vec3(6, 0, 8));
    banana.markerList = {m0, m1, m2};
    banana.speed = 2.0f;
    banana.waitTime = 3.0f;
    std::vector<GameObject*> visited;
    while (engine.time().time < 2.0 + 2 * (12.0 + 3.0) + 1.0) {
        GameObject* before = banana.endMarker.get();
        engine.frame(kDt);
        if (banana.endMarker.get() != before && before) visited.push_back(before);
    }
    // 6 + 8 + 10 units at 2 a second: 12 s a lap and 3 s at the dock.
    const std::vector<GameObject*> expected = {&m1, &m2, &m0, &m1, &m2, &m0};
    EXPECT_EQ(visited, expected);
}

TEST_F(BananaTest, ACircuitItCannotRunLeavesTheBoatWhereItIs) {
    log::Capture capture;
    struct Case {
        const char* what;
        int markers;
        bool killOne;
    };
    for (const Case& c :
         {Case{"no markers", 0, false}, Case{"one marker", 1, false}, Case{"a marker gone", 2, true}}) {
        GameObject& b = scene.createObject(std::string("Boat ") + c.what);
        b.transform().setPosition(Vec3(1, 2, 3));
        Banana& ride = b.addComponent<Banana>();
        for (int i = 0; i < c.markers; ++i) ride.markerList.push_back(marker("m", Vec3(5.0f * i, 0, 0)));
        if (c.killOne) scene.destroy(*ride.markerList[1]);
        frames(300);
        EXPECT_FALSE(ride.isWork) << c.what;
        EXPECT_EQ(b.transform().position(), Vec3(1, 2, 3)) << c.what;
    }
}

TEST_F(BananaTest, MarkersOnOneSpotAndAZeroSpeedKeepTheBoatFinite) {
    GameObject& a = marker("A", Vec3(4, 0, 4));
    GameObject& b = marker("B", Vec3(4, 0, 4));
    banana.markerList = {a, b};
    banana.waitTime = 1.0f;
    frames(600);
    const Vec3 p = boat.transform().position();
    EXPECT_EQ(p, Vec3(4, 0, 4));

    GameObject& other = scene.createObject("Still");
    Banana& still = other.addComponent<Banana>();
    still.speed = 0.0f;
    still.markerList = {marker("C", Vec3(0, 0, 0)), marker("D", Vec3(3, 0, 0))};
    frames(600);
    EXPECT_TRUE(still.isWork);
    EXPECT_EQ(other.transform().position(), Vec3(0, 0, 0));
}

TEST_F(BananaTest, ABoatSwitchedOffDuringItsWaitWaitsAgainWhenSwitchedOn) {
    GameObject& dock = marker("Dock", Vec3(0, 0, 0));
    GameObject& buoy = marker("Buoy", Vec3(4, 0, 0));
    banana.markerList = {dock, buoy};
    banana.waitTime = 3.0f;
    runTo(2.0 + 8.0);  // out and back: moored at the dock
    ASSERT_FALSE(banana.isWork);
    boat.setActive(false);
    frames(60 * 10);
    boat.setActive(true);
    const double back = engine.time().time;
    runTo(back + 2.9);
    EXPECT_FALSE(banana.isWork);
    runTo(back + 3.1);
    EXPECT_TRUE(banana.isWork);  // off again on its next lap
}

// ---- WaterSport ----

TEST_F(RideTest, WaterSportWalksThenSlidesAThirdOfASecondLater) {
    GameObject& figure = scene.createObject("Figure");
    Animator& animator = figure.addComponent<Animator>();
    figure.addComponent<WaterSport>();
    frames(1);
    EXPECT_TRUE(animator.getBool("walk"));
    EXPECT_FALSE(animator.getBool("slide"));
    runTo(0.25);
    EXPECT_FALSE(animator.getBool("slide"));
    runTo(kDt + 0.3);
    EXPECT_TRUE(animator.getBool("slide"));

    scene.createObject("No animator").addComponent<WaterSport>();
    frames(30);  // nothing to drive, nothing happens
}

// ---- AquariumFish ----

TEST_F(RideTest, FishCrossesTurnsAndComesBackEveryTwoCrossingsAndASecond) {
    GameObject& tank = scene.createObject("Tank");
    tank.transform().setPosition(Vec3(10, 1, 0));
    GameObject& fish = scene.createObject("Fish", &tank.transform());
    fish.transform().setLocalPosition(Vec3(-3.2f, 0.5f, 0));
    fish.addComponent<AquariumFish>();  // speed 4: a 9 s trip
    frames(1);
    const double t0 = engine.time().time;  // the tweens count from the start frame
    const Quat start = fish.transform().localRotation();
    auto x = [&] { return fish.transform().localPosition().x; };
    auto turned = [&] { return angleBetween(fish.transform().localRotation(), start); };

    runTo(t0 + 2.0);
    EXPECT_GT(x(), 0.0f);  // out-quad: past halfway at half time
    EXPECT_LT(x(), 3.2f);
    runTo(t0 + 4.0);
    EXPECT_NEAR(x(), 3.2f, 1e-4f);
    EXPECT_LT(turned(), 0.01f);  // no turning while crossing
    runTo(t0 + 4.25);
    EXPECT_GT(turned(), 60.0f);
    EXPECT_LT(turned(), 179.0f);
    runTo(t0 + 4.5);
    EXPECT_NEAR(turned(), 180.0f, 0.05f);
    EXPECT_NEAR(x(), 3.2f, 1e-4f);  // the way back starts after the turn
    runTo(t0 + 8.5);
    EXPECT_NEAR(x(), -3.2f, 1e-4f);
    EXPECT_NEAR(turned(), 180.0f, 0.05f);
    runTo(t0 + 9.0);
    EXPECT_LT(turned(), 0.05f);  // a full turn: facing the way it started
    runTo(t0 + 13.0);            // the second trip
    EXPECT_NEAR(x(), 3.2f, 1e-4f);
    EXPECT_NEAR(fish.transform().localPosition().y, 0.5f, 1e-6f);  // only x moves
    runTo(t0 + 18.0);
    EXPECT_NEAR(x(), -3.2f, 1e-4f);
    EXPECT_LT(turned(), 0.05f);
}

// ---- Parasol ----

struct ParasolTest : RideTest {
    GameObject& hero = scene.createObject("Hero");
    GameObject& parasolObject = scene.createObject("Parasol");
    GameObject& canopy = scene.createObject("Canopy", &parasolObject.transform());
    SkinnedMeshRenderer& mesh = canopy.addComponent<SkinnedMeshRenderer>();
    Parasol& parasol = parasolObject.addComponent<Parasol>();

    ParasolTest() {
        MeshData folding;
        folding.positions = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
        folding.indices = {0, 1, 2};
        folding.blendShapes.push_back({"Close", {Vec3(0), Vec3(0, -1, 0), Vec3(0, -1, 0)}});
        registerShapedMesh("test-canopy", folding);
        mesh.mesh = "test-canopy";
        parasolObject.transform().setPosition(Vec3(0, 0, 0));
        hero.transform().setPosition(Vec3(10, 0, 0));
    }
    float weight() const { return mesh.blendShapeWeight(0); }
};

TEST_F(ParasolTest, OpensInTheFirstFrameTheHeroIsWithinThreeUnits) {
    ASSERT_EQ(mesh.blendShapeCount(), 1);
    mesh.setBlendShapeWeight(0, 100.0f);
    frames(60);
    EXPECT_FALSE(parasol.isOpen);
    EXPECT_EQ(weight(), 100.0f);  // far away: as the scene left it

    hero.transform().setPosition(Vec3(3.01f, 0, 0));
    frames(5);
    EXPECT_FALSE(parasol.isOpen);
    hero.transform().setPosition(Vec3(2.99f, 0, 0));
    frames(1);
    EXPECT_TRUE(parasol.isOpen);
    const double opened = engine.time().time;
    frames(1);
    EXPECT_LT(weight(), 100.0f);
    EXPECT_GT(weight(), 0.0f);
    runTo(opened + 0.25);  // a quarter of a second
    EXPECT_EQ(weight(), 0.0f);
}

TEST_F(ParasolTest, OpenCloseFoldsOnlyAFullyOpenCanopyOnADrawOfOne) {
    log::Capture capture;
    // Draws of the engine's source for seed 1 decide; count what each call did against the weight.
    hero.transform().setPosition(Vec3(1, 0, 0));
    frames(20);
    ASSERT_TRUE(parasol.isOpen);
    ASSERT_EQ(weight(), 0.0f);
    hero.transform().setPosition(Vec3(10, 0, 0));

    int folds = 0, calls = 0;
    while (folds < 3 && calls < 200) {
        ++calls;
        parasol.openClose();
        if (!parasol.isOpen) {
            ++folds;
            frames(1);
            // Still folding (weight 1 or more): further calls change nothing, whatever they draw.
            ASSERT_GT(weight(), 1.0f);
            for (int i = 0; i < 10; ++i) parasol.openClose();
            EXPECT_FALSE(parasol.isOpen);
            frames(20);
            EXPECT_EQ(weight(), 100.0f);
            for (int i = 0; i < 10; ++i) parasol.openClose();  // closed: nothing either
            EXPECT_EQ(weight(), 100.0f);
            parasol.openParasol();
            frames(20);
            ASSERT_EQ(weight(), 0.0f);
        }
    }
    EXPECT_EQ(folds, 3);
    // About one call in three folds.
    EXPECT_GE(calls, 3);
    EXPECT_LT(calls, 40);
}

TEST_F(ParasolTest, FoldedNextToTheHeroItOpensAgainNextFrame) {
    hero.transform().setPosition(Vec3(1, 0, 0));
    frames(20);
    ASSERT_EQ(weight(), 0.0f);
    int guard = 0;
    while (parasol.isOpen && guard++ < 100) parasol.openClose();
    ASSERT_FALSE(parasol.isOpen);
    frames(1);
    EXPECT_TRUE(parasol.isOpen);  // the hero is still here
    frames(30);
    EXPECT_EQ(weight(), 0.0f);  // the newer opening wins over the fold
}

TEST_F(ParasolTest, NoHeroOrNoCanopyIsHarmless) {
    log::Capture capture;
    scene.destroy(hero);
    frames(5);
    EXPECT_FALSE(parasol.isOpen);
    GameObject& bare = scene.createObject("Bare parasol");
    Parasol& p = bare.addComponent<Parasol>();
    frames(1);
    p.openParasol();
    p.openClose();
    frames(30);
}

}  // namespace
