/*
 * Tests of when routines resume and when they end. The small coroutines here write the current
 * frame number into a log, so each test can start them, step the engine and compare exact frames.
 * A guard object inside some of them flips a flag when the coroutine's frame is destroyed, which
 * shows that a stopped routine is freed and not merely skipped. Logs and flags belong to the test
 * body and are passed by reference or pointer, so they must outlive the routines that write to
 * them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene.h"

using namespace resort;

namespace {

constexpr float kDt = 1.0f / 60;

// Has no behaviour of its own; it gives routines a component to belong to.
struct Owner : Behaviour {};

// Sets a flag when the routine's frame is destroyed, to show that stopping frees it.
struct Alive {
    // The destructor writes through this pointer. In the fixture tests the flag is a local while
    // the engine outlives the test body, so each routine holding a guard is ended before its test
    // returns.
    bool* flag;
    explicit Alive(bool* f) : flag(f) { *f = true; }
    // A copy would clear the flag when it died, while the routine was still alive.
    Alive(const Alive&) = delete;
    Alive& operator=(const Alive&) = delete;
    ~Alive() { *flag = false; }
};

uint64_t frameOf(Engine& e) {
    return e.time().frameCount;
}

// Logs times + 1 entries: one at the start and one after each wait.
Routine waitsThenRecords(Engine& e, float seconds, std::vector<uint64_t>& log, int times = 1) {
    log.push_back(frameOf(e));  // the synchronous part
    for (int i = 0; i < times; ++i) {
        co_await wait(seconds);
        log.push_back(frameOf(e));
    }
}

// The loop has no exit, so the guard dies only when the suspended coroutine is destroyed from
// outside.
Routine ticksForever(Engine& e, std::vector<uint64_t>& log, bool* alive) {
    Alive guard(alive);
    for (;;) {
        co_await nextFrame();
        log.push_back(frameOf(e));
    }
}

struct RoutineTest : ::testing::Test {
    // Members are initialised in the order declared, and each of the following ones uses an
    // earlier one, so the order must stay.
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "T"));
    Routines& routines = scene.routines();
    GameObject& object = scene.createObject("o");
    Owner& owner = object.addComponent<Owner>();

    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

// Starts its routine in start(), i.e. during frame 1.
struct StartsInStart : Behaviour {
    // Has to be set before the first frame, because start() dereferences it.
    std::vector<uint64_t>* log = nullptr;
    void start() override { startRoutine(*this, waitsThenRecords(engine(), 1.0f, *log)); }
};

}  // namespace

TEST(RoutineWait, ResumesInTheFrameWhereGameTimeReachesTheEnd) {
    struct Case {
        float dt;
        uint64_t frame;  // frame in which game time reaches 1 s
    };
    // In each case dt times frame is 1 s, for example 0.02 * 50. Steps like 0.1 have no exact
    // binary value, so rounding in the summed time must not push the resume a frame late.
    for (const Case c :
         {Case{1.0f / 60, 60}, Case{0.02f, 50}, Case{1.0f / 30, 30}, Case{1.0f / 90, 90}, Case{0.1f, 10}}) {
        SCOPED_TRACE(c.dt);
        // A new engine for each case, so the frame count begins at 0 again.
        Engine e;
        Scene& s = e.setScene(std::make_unique<Scene>(e, "T"));
        Owner& owner = s.createObject("o").addComponent<Owner>();
        std::vector<uint64_t> log;
        s.routines().start(owner, waitsThenRecords(e, 1.0f, log, 3));  // at t = 0
        EXPECT_EQ(log, std::vector<uint64_t>{0});                      // ran up to its first wait at once
        for (uint64_t i = 0; i < 3 * c.frame; ++i) e.frame(c.dt);
        // Back-to-back waits do not drift: 1 s, 2 s, 3 s.
        EXPECT_EQ(log, (std::vector<uint64_t>{0, c.frame, 2 * c.frame, 3 * c.frame}));
        EXPECT_EQ(s.routines().activeCount(), 0u);
    }
}

TEST_F(RoutineTest, WaitCountsFromTheFrameItBeginsIn) {
    std::vector<uint64_t> fromStart;
    GameObject& o = scene.createObject("starter");
    o.addComponent<StartsInStart>().log = &fromStart;
    std::vector<uint64_t> zero;
    // Started before any frame has run, hence the 0 as first entry.
    routines.start(owner, waitsThenRecords(engine, 0.0f, zero, 2));
    frames(61);
    EXPECT_EQ(fromStart, (std::vector<uint64_t>{1, 61}));  // started in frame 1, 1 s later
    EXPECT_EQ(zero, (std::vector<uint64_t>{0, 1, 2}));     // a wait of 0 s still lasts a frame
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    std::vector<uint64_t> log;
    bool alive = false;
    // Moves the start to frame 3. The routine waits before it logs, so its first entry is 4.
    frames(3);
    routines.start(owner, ticksForever(engine, log, &alive));
    frames(3);
    EXPECT_EQ(log, (std::vector<uint64_t>{4, 5, 6}));
    EXPECT_TRUE(alive);
    routines.killObject(object);
    EXPECT_FALSE(alive);
}

TEST_F(RoutineTest, DestroyingOrDeactivatingTheOwnerStopsAndFreesIt) {
    std::vector<uint64_t> log;
    bool alive = false;
    RoutineHandle h = routines.start(owner, ticksForever(engine, log, &alive));
    frames(2);
    EXPECT_TRUE(h.active());
    scene.destroy(object);
    EXPECT_FALSE(alive);  // its frame is gone at once
    EXPECT_FALSE(h.active());
    frames(5);
    // One entry for each of the two frames before the destruction, none from the five after.
    EXPECT_EQ(log.size(), 2u);

    // Deactivating the owner's object (here a parent of it) stops it at the next routine step.
    GameObject& parent = scene.createObject("parent");
    GameObject& child = scene.createObject("child", &parent.transform());
    Owner& o2 = child.addComponent<Owner>();
    std::vector<uint64_t> log2;
    bool alive2 = false;
    routines.start(o2, ticksForever(engine, log2, &alive2));
    frames(1);
    parent.setActive(false);
    frames(1);
    EXPECT_FALSE(alive2);
    // Reactivating does not revive a stopped routine: the log keeps its single entry.
    parent.setActive(true);
    frames(3);
    EXPECT_EQ(log2.size(), 1u);

    // Starting on an inactive object does nothing.
    parent.setActive(false);
    std::vector<uint64_t> log3;
    // This routine logs before its first wait, so an empty log proves that its body never began.
    EXPECT_FALSE(routines.start(o2, waitsThenRecords(engine, 0.1f, log3)).active());
    EXPECT_TRUE(log3.empty());
}

TEST_F(RoutineTest, StopByHandleAndByOwner) {
    // A second component on the same object, to show that stopping by owner goes by component and
    // not by object.
    Owner& other = object.addComponent<Owner>();
    std::vector<uint64_t> a, b, c;
    bool aliveA = false, aliveB = false, aliveC = false;
    RoutineHandle ha = routines.start(owner, ticksForever(engine, a, &aliveA));
    routines.start(owner, ticksForever(engine, b, &aliveB));
    startRoutine(other, ticksForever(engine, c, &aliveC));
    frames(1);
    ha.stop();
    EXPECT_FALSE(aliveA);
    frames(1);
    stopRoutines(owner);
    EXPECT_FALSE(aliveB);
    frames(2);
    // The counts are the frames each routine lived through: a 1, b 1 + 1 = 2, c 1 + 1 + 2 = 4.
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(c.size(), 4u);  // the other component's routine goes on
    EXPECT_TRUE(aliveC);
    EXPECT_EQ(routines.activeCount(), 1u);
    stopRoutines(other);
    EXPECT_FALSE(aliveC);
}

namespace {

Routine destroysItsOwner(Scene& s, GameObject& self, int& stepsAfter, bool* alive) {
    Alive guard(alive);
    co_await wait(0.1f);
    s.destroy(self);
    ++stepsAfter;  // runs on to the next co_await, as a game engine does
    // The owner is gone by now, so the routine is freed at this wait and the second increment is
    // never reached.
    co_await wait(0.1f);
    ++stepsAfter;
}

Routine startsAnother(Engine& e, Component& owner, std::vector<uint64_t>& log) {
    co_await nextFrame();
    startRoutine(owner, waitsThenRecords(e, 0.0f, log));  // runs its first part here, during the update
    // The added 100 tells this routine's entry from those of the one it started.
    log.push_back(100 + frameOf(e));
}

// Waits a frame first, so that the exception comes out of engine.frame and not out of the call
// that starts the routine.
Routine throws() {
    co_await nextFrame();
    throw std::runtime_error("routine failed");
}

}  // namespace

TEST_F(RoutineTest, RoutineMayDestroyItsOwnObjectAndStartOthers) {
    int stepsAfter = 0;
    bool alive = false;
    routines.start(owner, destroysItsOwner(scene, object, stepsAfter, &alive));
    // 30 frames are 0.5 s, more than both waits of 0.1 s together, so a second step would have
    // shown.
    frames(30);
    EXPECT_EQ(stepsAfter, 1);
    EXPECT_FALSE(alive);
    EXPECT_EQ(routines.activeCount(), 0u);

    GameObject& o = scene.createObject("o2");
    Owner& o2 = o.addComponent<Owner>();
    std::vector<uint64_t> log;
    const uint64_t f = frameOf(engine);
    routines.start(o2, startsAnother(engine, o2, log));
    frames(2);
    // With f = 30 this is 31, 131, 32: the inner routine logs at once, the outer one continues in
    // the same frame, and the wait of 0 s ends a frame later.
    EXPECT_EQ(log, (std::vector<uint64_t>{f + 1, 100 + f + 1, f + 2}));
}

TEST_F(RoutineTest, ExceptionFromARoutineReachesTheCallerAndEndsIt) {
    routines.start(owner, throws());
    EXPECT_THROW(frames(1), std::runtime_error);
    EXPECT_EQ(routines.activeCount(), 0u);
    // The engine must still run after the exception, without throwing again.
    frames(2);
}
