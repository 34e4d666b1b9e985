/*
 * Steps an engine by hand and checks where tweened objects are after an exact number of frames.
 * Tweens come from the scene's Tweens object, engine.frame advances them, and the tests compare
 * positions, callback counts and handles with values worked out from the frame time. The timing
 * rules matter most: a tween ends in the frame where game time reaches its end, one made during an
 * update counts from that frame, and a delay runs out before the start value is read. The rest
 * covers easing, loops, cancelling, destroyed objects and callbacks that change the set of tweens
 * during its update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/tween.h"

using namespace resort;

namespace {

// One frame at 60 per second, so 0.5 s is 30 frames and 0.1 s is 6; the frame counts below rest on
// that.
constexpr float kDt = 1.0f / 60;

// Members initialise in the order written, and that order matters: the scene needs the engine, and
// tweens refers into the scene.
struct TweenTest : ::testing::Test {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "T"));
    Tweens& tweens = scene.tweens();

    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Makes a tween in its first update, i.e. during frame 1.
struct MakesTweenOnUpdate : Behaviour {
    bool made = false;
    void update() override {
        if (made) return;
        made = true;
        scene().tweens().moveLocalX(gameObject(), 1.0f, 0.5f);
    }
};

}  // namespace

TEST_F(TweenTest, EndsExactlyInTheFrameWhereGameTimeReachesItsEnd) {
    struct Case {
        float dt;
        int frames;  // frames to reach 1 s
    };
    // Each pair multiplies to 1 s, but steps such as 0.1 and 1/60 are not exact in binary. Adding
    // them up in float can land just short of 1 or past it, and the tween must still end in the
    // counted frame, not one early or late.
    for (const Case c :
         {Case{1.0f / 60, 60}, Case{0.02f, 50}, Case{0.1f, 10}, Case{1.0f / 30, 30}, Case{1.0f / 90, 90}}) {
        SCOPED_TRACE(c.dt);
        Engine e;
        Scene& s = e.setScene(std::make_unique<Scene>(e, "T"));
        GameObject& o = s.createObject("o");
        bool done = false;
        Tween t = s.tweens().moveTo(o, Vec3(3, 6, 9), 1.0f).onComplete([&] { done = true; });
        for (int i = 0; i < c.frames - 1; ++i) e.frame(c.dt);
        EXPECT_TRUE(t.active());
        EXPECT_FALSE(done);
        EXPECT_NE(o.transform().position(), Vec3(3, 6, 9));
        e.frame(c.dt);
        EXPECT_FALSE(t.active());
        EXPECT_TRUE(done);
        EXPECT_EQ(o.transform().position(), Vec3(3, 6, 9));  // exact, not merely close
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTimeCountsFromTheFrameOfCreation) {
    GameObject& o = scene.createObject("o");
    tweens.moveLocalTo(o, Vec3(4, 0, 0), 0.5f);
    frames(15);  // half way
    // OutQuad is 1 - (1 - t)^2: at t = 0.5 that is 0.75, so x is 3 of 4.
    EXPECT_NEAR(o.transform().localPosition().x, 4 * 0.75f, 1e-3f);

    // Made during frame 1's update: no time in frame 1, ends 30 frames later.
    GameObject& p = scene.createObject("p");
    p.addComponent<MakesTweenOnUpdate>();
    // Number of the frame about to run, in which the component makes its tween: 15 frames have
    // passed, so this is 16. The tween is still short of its end in frame 45 and lands in frame
    // 46.
    const uint64_t made = engine.time().frameCount + 1;
    frames(1);
    EXPECT_EQ(p.transform().localPosition().x, 0.0f);
    while (engine.time().frameCount < made + 29) frames(1);
    EXPECT_LT(p.transform().localPosition().x, 1.0f);
    frames(1);
    EXPECT_EQ(p.transform().localPosition().x, 1.0f);
}

TEST_F(TweenTest, EachKindReachesItsTarget) {
    GameObject& parent = scene.createObject("parent");
    parent.transform().setPosition(Vec3(10, 0, 0));
    GameObject& a = scene.createObject("a", &parent.transform());
    GameObject& b = scene.createObject("b", &parent.transform());
    GameObject& c = scene.createObject("c");
    GameObject& d = scene.createObject("d");
    GameObject& r = scene.createObject("r");
    GameObject& spin = scene.createObject("spin");
    b.transform().setLocalPosition(Vec3(1, 2, 3));
    // Yawed first, so that the local axis (0, 0, 1) of the later tween points along world +x and a
    // mix-up between local and world axes would show.
    spin.transform().setLocalEulerAngles(Vec3(0, 90, 0));

    tweens.moveTo(a, Vec3(12, 1, 0), 0.5f);                       // world target under a moved parent
    tweens.moveLocalY(b, 7.0f, 0.5f);                             // y only
    tweens.scaleTo(c, Vec3(2, 3, 4), 0.5f).ease(Ease::InBounce);  // scale
    tweens.rotateToEuler(d, Vec3(0, 90, 0), 0.5f);                // world rotation
    tweens.rotateLocalTo(r, angleAxis(45, Vec3(1, 0, 0)), 0.5f);  // local rotation
    tweens.rotateAroundLocal(spin, Vec3(0, 0, 1), 180.0f, 0.5f);  // about its own forward
    float f = -1;
    Vec2 v2(-1);
    Vec3 v3(-1);
    Vec4 v4(-1);
    int updates = 0;
    tweens.value(c, 100.0f, 0.0f, 0.5f, [&](float x) {
        f = x;
        ++updates;
    });
    tweens.value(c, Vec2(0), Vec2(1, 2), 0.5f, [&](Vec2 x) { v2 = x; });
    tweens.value(c, Vec3(0), Vec3(1, 2, 3), 0.5f, [&](Vec3 x) { v3 = x; });
    tweens.value(c, Vec4(0), Vec4(1, 2, 3, 4), 0.5f, [&](Vec4 x) { v4 = x; });
    frames(30);

    EXPECT_EQ(tweens.activeCount(), 0u);
    expectNear(a.transform().position(), Vec3(12, 1, 0));
    expectNear(a.transform().localPosition(), Vec3(2, 1, 0));
    EXPECT_EQ(b.transform().localPosition(), Vec3(1, 7, 3));
    EXPECT_EQ(c.transform().localScale(), Vec3(2, 3, 4));
    expectNear(d.transform().forward(), Vec3(1, 0, 0));
    expectNear(r.transform().up(), Vec3(0, std::cos(glm::radians(45.0f)), std::sin(glm::radians(45.0f))));
    // Facing +x after the yaw, rolled half a turn about its own forward: forward kept, up flipped.
    expectNear(spin.transform().forward(), Vec3(1, 0, 0));
    expectNear(spin.transform().up(), Vec3(0, -1, 0));
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(updates, 30);  // one a frame
    EXPECT_EQ(v2, Vec2(1, 2));
    EXPECT_EQ(v3, Vec3(1, 2, 3));
    EXPECT_EQ(v4, Vec4(1, 2, 3, 4));
}

TEST_F(TweenTest, PathFollowsTheCurveFacingAlongItAndPingPongFacesBack) {
    GameObject& parent = scene.createObject("parent");
    parent.transform().setPosition(Vec3(100, 0, 0));
    GameObject& o = scene.createObject("o", &parent.transform());
    // Start, two control points, end. Both controls sit on the corner (2.7, 0, 5), so the curve
    // leaves along +z towards it and arrives along -x, a rounded quarter turn.
    const BezierPath quarter{Vec3(2.7f, 0, 0), Vec3(2.7f, 0, 5), Vec3(2.7f, 0, 5), Vec3(0, 0, 5)};
    tweens.movePathLocal(o, quarter, 1.0f).ease(Ease::Linear).loops(2, Loop::PingPong);

    frames(1, 0.02f);
    expectNear(o.transform().forward(), Vec3(0, 0, 1), 1e-2f);  // leaves along +z
    frames(24, 0.02f);                                          // t = 0.5
    // Bezier weights at t = 0.5 are 0.125, 0.375, 0.375 and 0.125. The start and both controls
    // share x = 2.7, giving 0.875 * 2.7 = 2.3625; the controls and the end share z = 5, giving
    // 4.375.
    expectNear(o.transform().localPosition(), Vec3(0.125f * 2.7f + 0.75f * 2.7f, 0, 0.875f * 5), 1e-3f);
    frames(24, 0.02f);
    expectNear(o.transform().forward(), Vec3(-1, 0, 0), 1e-2f);  // arrives along -x
    frames(1, 0.02f);                                            // end of the forward leg
    expectNear(o.transform().localPosition(), Vec3(0, 0, 5));
    expectNear(o.transform().position(), Vec3(100, 0, 5));  // in the parent's space
    frames(1, 0.02f);
    expectNear(o.transform().forward(), Vec3(1, 0, 0), 1e-2f);  // heading back the way it came
    frames(49, 0.02f);
    EXPECT_EQ(o.transform().localPosition(), Vec3(2.7f, 0, 0));
    expectNear(o.transform().forward(), Vec3(0, 0, -1));
}

TEST(TweenEase, EveryCurveHasExactEndPointsAndIsContinuousThere) {
    const Ease all[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,      Ease::InOutQuad,
                        Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic,   Ease::InSine,
                        Ease::OutSine,   Ease::InOutSine,  Ease::InExpo,       Ease::OutExpo,
                        Ease::InOutExpo, Ease::InBack,     Ease::OutBack,      Ease::InOutBack,
                        Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,
                        Ease::OutBounce, Ease::InOutBounce};
    for (Ease e : all) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(easeValue(e, 0.0f), 0.0f);
        EXPECT_EQ(easeValue(e, 1.0f), 1.0f);
        // Looks for a jump beside the end points. The usual exponential curve 2^(10t - 10) is
        // already about 0.00098 just above t = 0, so the tolerance has to be wider than that.
        EXPECT_NEAR(easeValue(e, 1e-4f), 0.0f, 2e-3f);
        EXPECT_NEAR(easeValue(e, 1.0f - 1e-4f), 1.0f, 2e-3f);
        EXPECT_EQ(easeValue(e, -1.0f), 0.0f);
        EXPECT_EQ(easeValue(e, 2.0f), 1.0f);
    }
    struct Mid {
        Ease e;
        float t, v;
    };
    // InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and InBounce mirrors OutBounce: 1 - 0.765625 =
    // 0.234375. The back curves leave the range 0 to 1, InBack below it and OutBack above it, by
    // the same 0.0876975.
    for (const Mid m : {Mid{Ease::Linear, 0.5f, 0.5f},         Mid{Ease::InQuad, 0.5f, 0.25f},
                        Mid{Ease::OutQuad, 0.5f, 0.75f},       Mid{Ease::InOutQuad, 0.25f, 0.125f},
                        Mid{Ease::InCubic, 0.5f, 0.125f},      Mid{Ease::OutCubic, 0.5f, 0.875f},
                        Mid{Ease::InOutCubic, 0.25f, 0.0625f}, Mid{Ease::InSine, 0.5f, 0.2928932f},
                        Mid{Ease::OutSine, 0.5f, 0.7071068f},  Mid{Ease::InOutSine, 0.5f, 0.5f},
                        Mid{Ease::InExpo, 0.5f, 0.03125f},     Mid{Ease::OutExpo, 0.5f, 0.96875f},
                        Mid{Ease::InOutExpo, 0.5f, 0.5f},      Mid{Ease::InBack, 0.5f, -0.0876975f},
                        Mid{Ease::OutBack, 0.5f, 1.0876975f},  Mid{Ease::InOutBack, 0.5f, 0.5f},
                        Mid{Ease::InOutElastic, 0.5f, 0.5f},   Mid{Ease::OutBounce, 0.5f, 0.765625f},
                        Mid{Ease::InBounce, 0.5f, 0.234375f},  Mid{Ease::InOutBounce, 0.5f, 0.5f}}) {
        SCOPED_TRACE(static_cast<int>(m.e));
        EXPECT_NEAR(easeValue(m.e, m.t), m.v, 1e-5f);
    }
}

TEST_F(TweenTest, LoopCountsLegsAndPingPongReturns) {
    struct Case {
        int count;
        Loop mode;
        int legsToRun;  // legs of 0.5 s (30 frames) before looking
        float x;        // where it is then
        bool active;
    };
    // A count of -1 loops without end. Looking exactly at a leg boundary shows which side wins: a
    // Restart with legs left already stands at the start of the next one (x = 0), while a last leg
    // stays on its end (x = 1). PingPong is at 1 after an odd number of legs and at 0 after an
    // even one.
    const Case cases[] = {
        {1, Loop::Restart, 1, 1.0f, false},   {3, Loop::Restart, 2, 0.0f, true},  // a new leg begins
        {3, Loop::Restart, 3, 1.0f, false},   {2, Loop::PingPong, 1, 1.0f, true},
        {2, Loop::PingPong, 2, 0.0f, false},  {3, Loop::PingPong, 3, 1.0f, false},
        {-1, Loop::PingPong, 41, 1.0f, true}, {-1, Loop::Restart, 40, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << (c.mode == Loop::PingPong ? " ping-pong " : " restart ") << c.legsToRun);
        Engine e;
        Scene& s = e.setScene(std::make_unique<Scene>(e, "T"));
        GameObject& o = s.createObject("o");
        int completions = 0;
        Tween t =
            s.tweens().moveLocalX(o, 1.0f, 0.5f).ease(Ease::Linear).loops(c.count, c.mode).onComplete([&] {
                ++completions;
            });
        for (int i = 0; i < 30 * c.legsToRun; ++i) e.frame(kDt);
        EXPECT_NEAR(o.transform().localPosition().x, c.x, 1e-3f);
        EXPECT_EQ(t.active(), c.active);
        EXPECT_EQ(completions, c.active ? 0 : 1);
        // Another 200 frames outlast what the finite cases still owe, at most one leg of 30
        // frames, so their completion must have run exactly once by then; the endless ones must
        // not have completed.
        for (int i = 0; i < 200; ++i) e.frame(kDt);
        EXPECT_EQ(completions, c.count > 0 ? 1 : 0);
    }
}

TEST_F(TweenTest, RestartLegReplaysFromTheCapturedStart) {
    GameObject& o = scene.createObject("o");
    o.transform().setLocalPosition(Vec3(2, 0, 0));
    tweens.moveLocalX(o, 4.0f, 0.5f).ease(Ease::Linear).loops(2, Loop::Restart);
    frames(45);  // half way through the second leg
    // 45 frames are 1.5 legs. The second leg starts again from the captured 2, not from 4, so
    // halfway is 2 + 0.5 * 2 = 3.
    EXPECT_NEAR(o.transform().localPosition().x, 3.0f, 1e-3f);
    frames(15);
    EXPECT_EQ(o.transform().localPosition().x, 4.0f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    GameObject& o = scene.createObject("o");
    bool done = false;
    tweens.moveTo(o, Vec3(1, 0, 0), 0.5f).ease(Ease::Linear).delay(0.25f).onComplete([&] { done = true; });
    frames(10);
    EXPECT_EQ(o.transform().position(), Vec3(0, 0, 0));  // untouched during the delay
    o.transform().setPosition(Vec3(5, 0, 0));
    frames(20);  // 0.5 s: half of the way, from where it was when the delay ended
    // The delay of 0.25 s ends after 15 frames, and by frame 30 the tween has run 0.25 of its 0.5
    // s: 5 - 2 = 3.
    EXPECT_NEAR(o.transform().position().x, 5.0f + (1.0f - 5.0f) * 0.5f, 1e-3f);
    frames(14);  // 44 frames: 0.7333 s
    EXPECT_FALSE(done);
    frames(1);  // 45 frames reach 0.75 s
    EXPECT_TRUE(done);
    EXPECT_EQ(o.transform().position(), Vec3(1, 0, 0));

    // The UI getter form reads its start after the delay too.
    float alpha = 1.0f;
    tweens
        .alpha(
            o, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.5f)
        .ease(Ease::Linear)
        .delay(0.1f);
    frames(3);
    // Changed after 3 of the 6 delay frames. With 15 frames run after the delay, the tween is
    // halfway from 0.5 to 0, at 0.25; a start read at creation would give 0.5.
    alpha = 0.5f;
    frames(18);  // 0.25 s after the delay
    EXPECT_NEAR(alpha, 0.25f, 1e-3f);
    Vec2 anchored(10, 10);
    tweens.anchoredPosition(
        o, [&] { return anchored; }, [&](Vec2 p) { anchored = p; }, Vec2(0, 20), 0.5f);
    frames(30);
    EXPECT_EQ(anchored, Vec2(0, 20));
}

TEST_F(TweenTest, KillObjectCancelsItsTweensAndCallsWithoutCompletions) {
    GameObject& o = scene.createObject("o");
    GameObject& other = scene.createObject("other");
    int ran = 0;
    tweens.moveTo(o, Vec3(1, 0, 0), 0.5f).onComplete([&] { ++ran; });
    tweens.scaleTo(o, Vec3(2), 0.5f).delay(0.2f).onComplete([&] { ++ran; });
    tweens.delayedCall(o, 0.1f, [&] { ++ran; });
    Tween kept = tweens.moveTo(other, Vec3(1, 0, 0), 0.5f);
    frames(3);
    // Three frames have moved the object part of the way. Killing leaves it here, with no jump to
    // the target or back to the start.
    const Vec3 at = o.transform().position();
    tweens.killObject(o);
    EXPECT_FALSE(tweens.hasTweens(o));
    EXPECT_EQ(tweens.activeCount(), 1u);
    frames(60);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(o.transform().position(), at);
    // Killed while still in its 12-frame delay, so the scale was never touched.
    EXPECT_EQ(o.transform().localScale(), Vec3(1));
    EXPECT_EQ(other.transform().position(), Vec3(1, 0, 0));

    // A single tween by its handle.
    int ranOne = 0;
    Tween one = tweens.moveTo(other, Vec3(0), 0.5f).onComplete([&] { ++ranOne; });
    Tween two = tweens.delayedCall(other, 0.2f, [&] { ++ranOne; });
    frames(2);
    one.kill();
    two.kill();
    EXPECT_FALSE(one.active());
    EXPECT_FALSE(two.active());
    frames(60);
    EXPECT_EQ(ranOne, 0);
    EXPECT_FALSE(kept.active());
}

TEST_F(TweenTest, DestroyedObjectStopsItsTweensSilently) {
    GameObject& parent = scene.createObject("parent");
    GameObject& child = scene.createObject("child", &parent.transform());
    GameObject& killer = scene.createObject("killer");
    int ran = 0;
    // Destroys the parent (and so the child) from inside the update, ahead of the child's tweens.
    tweens.moveLocalX(killer, 1.0f, 0.05f).onComplete([&] {
        // Runs in frame 3, when the 0.05 s are up. The killer's tween was made first, so the
        // child's tweens have not yet been advanced in that frame.
        scene.destroy(parent);
        scene.destroy(killer);
    });
    tweens.moveTo(child, Vec3(1, 0, 0), 0.5f).onComplete([&] { ++ran; });
    tweens.value(child, 0.0f, 1.0f, 1.0f, [&](float) { ++ran; });
    tweens.delayedCall(parent, 0.3f, [&] { ++ran; });
    frames(2);
    // Both come from the value callback, one in each of the first two frames; no completion or
    // delayed call is due yet.
    EXPECT_EQ(ran, 2);
    const int before = ran;
    frames(60);
    EXPECT_EQ(ran, before);
    EXPECT_EQ(tweens.activeCount(), 0u);
    EXPECT_EQ(scene.objectCount(), 0u);

    // Made for an already destroyed object: nothing happens.
    GameObject& gone = scene.createObject("gone");
    scene.destroy(gone);
    EXPECT_FALSE(tweens.moveTo(gone, Vec3(1), 1.0f).active());
    EXPECT_FALSE(tweens.delayedCall(gone, 1.0f, [&] { ++ran; }).active());
}

TEST_F(TweenTest, DelayedDestroyHappensInTheFrameItFallsDue) {
    GameObject& o = scene.createObject("o");
    ObjectRef ref(o);
    scene.destroy(o, 10.0f);
    // 10 s are 600 frames, so the object has to outlast the 599th and be gone after the next. The
    // ObjectRef turns false then, while the plain reference o must no longer be used.
    frames(599);
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(TweenTest, CallbacksMayMakeAndKillTweensDuringTheUpdate) {
    GameObject& o = scene.createObject("o");
    // A completion chains the next leg; it counts from this frame and runs from the next.
    tweens.moveLocalX(o, 1.0f, 0.5f).onComplete([&] {
        EXPECT_EQ(engine.time().frameCount, 30u);
        tweens.moveLocalX(o, 3.0f, 0.5f);
    });
    frames(30);
    EXPECT_EQ(o.transform().localPosition().x, 1.0f);
    frames(29);
    EXPECT_LT(o.transform().localPosition().x, 3.0f);
    frames(1);
    EXPECT_EQ(o.transform().localPosition().x, 3.0f);

    // An update callback that kills its own tween, and one that destroys its own object.
    GameObject& p = scene.createObject("p");
    int updates = 0;
    // Declared before the lambda so that it can be captured by reference; the callback first runs
    // in a later frame, when the handle has been assigned.
    Tween self;
    self = tweens.value(p, 0.0f, 1.0f, 1.0f, [&](float) {
        if (++updates == 3) self.kill();
    });
    GameObject& q = scene.createObject("q");
    int qUpdates = 0;
    tweens.value(q, 0.0f, 1.0f, 1.0f, [&](float) {
        ++qUpdates;
        scene.destroy(q);
    });
    // A completion that kills everything on its object, itself included, and makes a new one.
    GameObject& w = scene.createObject("w");
    tweens.moveLocalY(w, 1.0f, 0.1f).onComplete([&] {
        // The kill comes before the new tween; the other way round it would take the new one as
        // well. Six frames bring y to 1 and six more to 2, well inside the 30 run below.
        tweens.killObject(w);
        tweens.moveLocalY(w, 2.0f, 0.1f);
    });
    tweens.moveLocalZ(w, 1.0f, 1.0f);
    frames(30);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(qUpdates, 1);
    EXPECT_EQ(w.transform().localPosition().y, 2.0f);
    EXPECT_LT(w.transform().localPosition().z, 1.0f);  // killed by the completion
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, DelayedCallsRunInDueOrderThenCreationOrder) {
    GameObject& o = scene.createObject("o");
    std::vector<std::string> log;
    // Builds a callback that logs the frame number followed by the name, as in 6A. It keeps only
    // the pointer to the name, so the argument must live as long as the callback, as a string
    // literal does.
    auto note = [&](const char* name) {
        return [&log, name, this] { log.push_back(std::to_string(engine.time().frameCount) + name); };
    };
    // All fall due in frame 6 (0.1 s at 1/60); B is due earliest, A and C tie.
    tweens.delayedCall(o, 0.1f, note("A"));
    // 0.09 s falls between frame 5 (0.0833 s) and frame 6 (0.1 s), so B shares a frame with A and
    // C but is due before them.
    tweens.delayedCall(o, 0.09f, [&] {
        log.push_back(std::to_string(engine.time().frameCount) + "B");
        tweens.delayedCall(o, 0.0f, note("D"));  // made during the update: next frame
    });
    tweens.delayedCall(o, 0.1f, note("C"));
    // Made earlier in frame 6 itself with no delay: this frame, after the ones due before it.
    struct Early : Behaviour {
        std::function<void()> fn;
        void update() override {
            if (engine().time().frameCount == 6) scene().tweens().delayedCall(gameObject(), 0.0f, fn);
        }
    };
    o.addComponent<Early>().fn = note("E");
    frames(5);
    EXPECT_TRUE(log.empty());
    frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"6B", "6A", "6C", "6E", "7D"}));
}

TEST_F(TweenTest, NewerTweenOnTheSamePropertyWins) {
    GameObject& o = scene.createObject("o");
    tweens.moveLocalX(o, 5.0f, 1.0f).ease(Ease::Linear);
    tweens.moveLocalX(o, -5.0f, 0.5f).ease(Ease::Linear);
    frames(15);
    // The newer one read its start after the older one's first step (5/60) and is half way from there.
    EXPECT_NEAR(o.transform().localPosition().x, 0.5f * (5.0f / 60) - 2.5f, 1e-3f);
}
