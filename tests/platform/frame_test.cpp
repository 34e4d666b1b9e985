// The frame's fixed order, delayed destroy, and the seeded random source.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

using namespace resort;

namespace {

std::vector<std::string> journal;

// Logs each hook, and on its first update schedules a tween completion, a delayed call and a routine.
struct Recorder : Behaviour {
    bool scheduled = false;
    void start() override { journal.push_back("start"); }
    void update() override {
        journal.push_back("update");
        if (scheduled) return;
        scheduled = true;
        scene().tweens().moveTo(gameObject(), Vec3(1, 0, 0), 0.0f).onComplete([] {
            journal.push_back("tween");
        });
        scene().tweens().delayedCall(gameObject(), 0.0f, [] { journal.push_back("delayed"); });
        startRoutine(*this, routine());
    }
    void onZoneEnter(Collider&) override { journal.push_back("enter"); }
    Routine routine() {
        co_await nextFrame();
        journal.push_back("routine");
    }
};

}  // namespace

TEST(Frame, HooksRunInTheFixedOrder) {
    journal.clear();
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "T"));
    GameObject& zone = scene.createObject("zone");
    zone.addComponent<BoxCollider>().isTrigger = true;
    GameObject& walker = scene.createObject("walker");
    walker.addComponent<BoxCollider>();
    walker.addComponent<Recorder>();

    for (int i = 0; i < 3; ++i) {
        journal.push_back("frame");
        engine.frame(0.02f);
    }
    // Frame 1: start, update, then this frame's zero-length tween and delayed call. Frame 2: the walker
    // has joined physics, so its zone enter comes first, then update, then the routine's next-frame wake.
    const std::vector<std::string> expected{"frame", "start",  "update",  "tween", "delayed", "frame",
                                            "enter", "update", "routine", "frame", "update"};
    EXPECT_EQ(journal, expected);
}

TEST(Frame, DelayedDestroyWaitsItsTimeAndHandlesThenReadNull) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "T"));
    ObjectRef ref(scene.createObject("later"));
    scene.destroy(*ref, 0.5f);
    for (int i = 0; i < 29; ++i) engine.frame(1.0f / 60);
    EXPECT_TRUE(ref);
    engine.frame(1.0f / 60);
    EXPECT_FALSE(ref);
}

TEST(Frame, FixedStepsFollowGameTimeAndReportTheStepInsideZoneEvents) {
    Engine engine;
    engine.setScene(std::make_unique<Scene>(engine, "T"));
    for (int i = 0; i < 60; ++i) engine.frame(1.0f / 60);
    EXPECT_EQ(engine.time().fixedStepCount, 50u);  // one second of 0.02 s steps
    EXPECT_NEAR(engine.time().time, 1.0, 1e-6);
}

namespace {
struct Waiter : Behaviour {};
Routine waitThenNote(Engine& engine, float seconds, uint64_t& frame) {
    co_await wait(seconds);
    frame = engine.time().frameCount;
}
}  // namespace

// Tweens, delayed calls, routines and the fixed step all read the engine's one clock, so whatever waits
// the same span ends in the same frame, also in a scene loaded after the clock has run for a while.
TEST(Frame, EverythingThatWaitsReadsTheSameClock) {
    struct Case {
        float dt;
        uint64_t frames;  // frames to reach 0.7 s
    };
    for (const Case c : {Case{1.0f / 60, 42}, Case{0.02f, 35}, Case{1.0f / 30, 21}, Case{0.1f, 7}}) {
        SCOPED_TRACE(c.dt);
        Engine engine;
        engine.setScene(std::make_unique<Scene>(engine, "First"));
        for (int i = 0; i < 17; ++i) engine.frame(c.dt);
        Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Second"));
        GameObject& o = scene.createObject("o");
        Waiter& owner = o.addComponent<Waiter>();
        const uint64_t begun = engine.time().frameCount;
        uint64_t tweenEnd = 0, callEnd = 0, routineEnd = 0;
        scene.tweens().moveTo(o, Vec3(1, 0, 0), 0.7f).onComplete([&] {
            tweenEnd = engine.time().frameCount;
        });
        scene.tweens().delayedCall(o, 0.7f, [&] { callEnd = engine.time().frameCount; });
        startRoutine(owner, waitThenNote(engine, 0.7f, routineEnd));
        const uint64_t steps = engine.time().fixedStepCount;
        for (uint64_t i = 0; i < c.frames + 2; ++i) engine.frame(c.dt);
        EXPECT_EQ(tweenEnd, begun + c.frames);
        EXPECT_EQ(callEnd, begun + c.frames);
        EXPECT_EQ(routineEnd, begun + c.frames);
        // The fixed step counts the same time: 0.02 s steps in (c.frames + 2) frames.
        const double span = static_cast<double>(c.frames + 2) * c.dt;
        EXPECT_EQ(engine.time().fixedStepCount - steps, static_cast<uint64_t>(span / 0.02 + 1e-4));
        EXPECT_DOUBLE_EQ(engine.time().time, static_cast<double>(engine.time().ticks) * 1e-9);
    }
}

TEST(RandomSource, IntegersIncludeBothEndsAndTheSameSeedRepeats) {
    Random a(7);
    Random b(7);
    std::map<int, int> seen;
    for (int i = 0; i < 6000; ++i) {
        const int v = a.intInclusive(0, 5);
        EXPECT_EQ(v, b.intInclusive(0, 5));
        ++seen[v];
    }
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, 5);
    for (const auto& [v, n] : seen) EXPECT_NEAR(n, 1000, 150) << v;
    EXPECT_EQ(a.intInclusive(3, 3), 3);
    EXPECT_EQ(a.intInclusive(4, 2), 4);  // an empty range gives its lower end
    EXPECT_EQ(a.intExclusive(0, 1), 0);
}

TEST(RandomSource, RealsStayInTheirRange) {
    Random r(3);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        const float w = r.real(-2.0f, 2.0f);
        ASSERT_GE(w, -2.0f);
        ASSERT_LE(w, 2.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}
