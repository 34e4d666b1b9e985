/*
 * Builds small object trees, drives them with engine.frame and checks what the tree, the
 * transforms, the look-ups by type and the hooks report. Probe components write each hook into one
 * log shared by the tests, so a whole frame's order can be compared as one list of strings, while
 * counters on the probes tell how often a hook ran. Objects mostly come from createObject; two
 * tests load JSON text instead, which works because the probe types are registered by name.
 * Destroyed objects stay readable until the frame ends, and several tests read counters or logs in
 * that gap before calling engine.frame again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace resort {
namespace {

// The tests count frames, not seconds; no expectation here depends on this length.
constexpr float kDt = 1.0f / 60;

// A function-local static, so it exists from the first probe that writes to it and outlives each
// test's scene. It also keeps what a destroyed probe did, which the probe's own counters cannot
// tell once it is freed.
std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

// Records its hooks in events() as "<object>:<hook>".
struct GraphProbe : Behaviour {
    RESORT_COMPONENT(GraphProbe)
    int starts = 0;
    int updates = 0;
    int destroys = 0;
    // Runs after the update has been counted and logged, so when the callback destroys something,
    // the victim's ":destroy" lands behind this probe's own ":update". Left empty it is skipped;
    // calling an empty std::function would throw.
    std::function<void(GraphProbe&)> onUpdate;

    void start() override {
        ++starts;
        events().push_back(gameObject().name() + ":start");
    }
    void update() override {
        ++updates;
        events().push_back(gameObject().name() + ":update");
        if (onUpdate) onUpdate(*this);
    }
    // The count lives in the component that is going away, so a test may read it only between the
    // destroy and the end of that frame.
    void onDestroy() override {
        ++destroys;
        events().push_back(gameObject().name() + ":destroy");
    }
};

// Its one reference shows whether a path written in a template ends at the copy's own child. In
// the look-up tests it is also the type that no object carries.
struct GraphLink : Component {
    RESORT_COMPONENT(GraphLink)
    ObjectRef other;
    void visitFields(FieldVisitor& v) override { v("other", other); }
};

// A component whose Component part is not its first base: a cast to it moves the pointer.
struct GraphTag {
    virtual ~GraphTag() = default;
    // Not zero, so a pointer cast to the wrong address is unlikely to read the expected value by
    // chance.
    int tagValue = 7;
};
// Look-ups must find it both as itself and as GraphTag, a type that is not a component at all.
// GraphTag comes first in the base list to make the two pointers differ; swapping the bases would
// take away what the test is after.
struct GraphMixed : GraphTag, Component {
    RESORT_COMPONENT(GraphMixed)
};

// JSON scenes name component types by these strings, and the loader refuses a type it does not
// know. GraphMixed is attached from code in these tests.
RESORT_REGISTER_COMPONENT(GraphProbe);
RESORT_REGISTER_COMPONENT(GraphLink);
RESORT_REGISTER_COMPONENT(GraphMixed);

// Compares axis by axis and does not wrap angles: 359.99 and 0 count as far apart. Use
// expectSameRotation where an angle may come back in another form.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q are one rotation).
void expectSameRotation(const Quat& a, const Quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and fabs
    // folds q and -q together. The tolerance is wider than it looks: a cosine of 0.9999 is a half
    // angle of about 0.8 degrees, so rotations up to some 1.6 degrees apart still pass.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-4f);
}

class SceneGraph : public ::testing::Test {
  protected:
    // The log is static and would otherwise carry the hooks of the previous test into this one's
    // exact comparison.
    void SetUp() override { events().clear(); }
    Engine engine;
    // Must stay below engine: members are initialised in order of declaration and this one calls
    // into it. The engine owns the scene and this is only a reference, so tests that set another
    // scene work with the reference returned for that one.
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
};

// The handle has to read null as soon as destroy returns, while the object is still in memory, and
// must stay null after the frame has freed it.
TEST_F(SceneGraph, HandleReadsNullAfterDestroy) {
    GameObject& a = scene.createObject("a");
    ObjectRef ref(a);
    EXPECT_TRUE(ref);
    scene.destroy(a);
    EXPECT_FALSE(ref);
    engine.frame(kDt);
    EXPECT_FALSE(ref);
}

// An object's own flag and its activity in the tree are two things: the child keeps activeSelf
// while the parent above turns it off. The probe sits two levels down, so a change that reached
// direct children only would be caught.
TEST_F(SceneGraph, InactiveParentDeactivatesChildrenAndStopsTheirUpdates) {
    GameObject& parent = scene.createObject("parent");
    GameObject& child = scene.createObject("child", &parent.transform());
    GameObject& grandchild = scene.createObject("grandchild", &child.transform());
    auto& probe = grandchild.addComponent<GraphProbe>();
    engine.frame(kDt);
    EXPECT_EQ(probe.updates, 1);

    parent.setActive(false);
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_FALSE(grandchild.activeInHierarchy());
    EXPECT_FALSE(probe.isActiveAndEnabled());
    engine.frame(kDt);
    engine.frame(kDt);
    EXPECT_EQ(probe.updates, 1);

    parent.setActive(true);
    EXPECT_TRUE(grandchild.activeInHierarchy());
    engine.frame(kDt);
    EXPECT_EQ(probe.updates, 2);
    // Switching the parent off and on resumes updates without a second start: a component starts
    // once in its life.
    EXPECT_EQ(probe.starts, 1);

    // A component on an object inactive from the start starts only once it is first active.
    child.setActive(false);
    // A second probe on the same object, attached while the tree above is off. It has to wait
    // although its own object's flag is on, then start and update within the same frame once the
    // child is active.
    auto& late = grandchild.addComponent<GraphProbe>();
    engine.frame(kDt);
    EXPECT_EQ(late.starts, 0);
    child.setActive(true);
    engine.frame(kDt);
    EXPECT_EQ(late.starts, 1);
    EXPECT_EQ(late.updates, 1);

    // Moving an active child under an inactive parent deactivates it too.
    GameObject& other = scene.createObject("other");
    other.setActive(false);
    // The grandchild was active just before, under the child switched back on above, so the change
    // seen here comes from the new parent alone.
    grandchild.transform().setParent(&other.transform());
    EXPECT_FALSE(grandchild.activeInHierarchy());
}

// A behaviour that waits to start is looked at again only once some activity has changed: after frames
// in which nothing changed, each way of waking it still starts it in the next frame, and only it.
TEST_F(SceneGraph, WaitingBehaviourStartsWhicheverWayItWakesAfterIdleFrames) {
    // The four changes that can end the wait: the object's own flag, an ancestor's flag, the
    // component's enabled flag, and a move to an active parent.
    enum class Way { Object, Parent, Enable, Reparent };
    for (const Way way : {Way::Object, Way::Parent, Way::Enable, Way::Reparent}) {
        SCOPED_TRACE(static_cast<int>(way));
        // Made anew in each turn and destroyed at its end, because SetUp runs once for the whole
        // loop and not for each way.
        GameObject& parent = scene.createObject("parent");
        GameObject& holder = scene.createObject("holder", &parent.transform());
        GameObject& elsewhere = scene.createObject("elsewhere");
        auto& probe = holder.addComponent<GraphProbe>();
        auto& other = elsewhere.addComponent<GraphProbe>();
        // The control: its object is active but the component is disabled, so it waits through all
        // four turns. It must not start when the search for waiting behaviours is set off by the
        // other probe.
        other.setEnabled(false);
        if (way == Way::Object) holder.setActive(false);
        // Reparent begins in the same state as Parent; the two differ in how the holder gets out
        // from under the inactive object.
        if (way == Way::Parent || way == Way::Reparent) parent.setActive(false);
        if (way == Way::Enable) probe.setEnabled(false);
        // Several frames without a change, so that the wake-up below has to be noticed by itself
        // and cannot ride on activity left over from the set-up.
        for (int i = 0; i < 3; ++i) engine.frame(kDt);
        EXPECT_EQ(probe.starts, 0);
        switch (way) {
            case Way::Object:
                holder.setActive(true);
                break;
            case Way::Parent:
                parent.setActive(true);
                break;
            case Way::Enable:
                probe.setEnabled(true);
                break;
            case Way::Reparent:
                // The holder now hangs below elsewhere, whose own probe is disabled; that flag
                // belongs to the component and must not hold back a behaviour on a child.
                holder.transform().setParent(&elsewhere.transform());
                break;
        }
        engine.frame(kDt);
        EXPECT_EQ(probe.starts, 1);
        EXPECT_EQ(probe.updates, 1);
        EXPECT_EQ(other.starts, 0) << "another waiting behaviour stays waiting";
        scene.destroy(parent);
        // In the Reparent turn the holder goes with this object, in the other turns with parent;
        // both must be destroyed to leave the scene empty for the next turn.
        scene.destroy(elsewhere);
        engine.frame(kDt);
    }
}

// Records the activity hook, with what the object's subtree reads at that moment.
struct ActivityProbe : Component {
    RESORT_COMPONENT(ActivityProbe)
    std::vector<std::string> log;
    // Optional and not owned. When set, each entry also says what this other object read during
    // the hook, for example "off/watch off"; when null the entry is plain "on" or "off".
    GameObject* watch = nullptr;
    void onActiveChanged(bool on) override {
        std::string entry = on ? "on" : "off";
        if (watch) entry += watch->activeInHierarchy() ? "/watch on" : "/watch off";
        log.push_back(entry);
    }
};

// The hook follows activity in the tree, not the object's own flag. The tree is root > mid > leaf,
// with an inactive "off" beside leaf that holds "under", so one change at the top meets both an
// object that changes and one that was inactive before.
TEST_F(SceneGraph, ActivityHooksComeOncePerChangeAndSeeTheWholeSubtreeChanged) {
    GameObject& root = scene.createObject("root");
    GameObject& mid = scene.createObject("mid", &root.transform());
    GameObject& leaf = scene.createObject("leaf", &mid.transform());
    GameObject& off = scene.createObject("off", &mid.transform());
    off.setActive(false);
    GameObject& under = scene.createObject("under", &off.transform());
    EXPECT_FALSE(under.activeInHierarchy()) << "made under an inactive parent";
    auto& atRoot = root.addComponent<ActivityProbe>();
    atRoot.watch = &leaf;  // the parent's hook already sees the leaf changed
    auto& atLeaf = leaf.addComponent<ActivityProbe>();
    auto& atUnder = under.addComponent<ActivityProbe>();
    GameObject& other = scene.createObject("other");
    GameObject& dark = scene.createObject("dark");
    dark.setActive(false);

    root.setActive(false);
    root.setActive(false);  // no change, no hook
    EXPECT_EQ(atRoot.log, (std::vector<std::string>{"off/watch off"}));
    EXPECT_EQ(atLeaf.log, (std::vector<std::string>{"off"}));
    EXPECT_TRUE(atUnder.log.empty()) << "was inactive already";

    // Both calls change leaf's own flag while root is off, so its activity in the tree is false
    // before, between and after. The log must stay at its single "off".
    leaf.setActive(false);  // its own flag, under an inactive parent: stays inactive
    leaf.setActive(true);
    EXPECT_EQ(atLeaf.log.size(), 1u);

    root.setActive(true);
    EXPECT_EQ(atRoot.log.back(), "on/watch on");
    EXPECT_EQ(atLeaf.log, (std::vector<std::string>{"off", "on"}));

    // Moving between parents: the new parent's activity counts, for the whole moved subtree.
    off.transform().setParent(&dark.transform());
    // "under" leaves its inactive parent for an active one and gets its first hook, although
    // nobody touched its own flag. Its former parent has just moved below dark and is inactive
    // either way.
    under.transform().setParent(&other.transform());
    EXPECT_TRUE(under.activeInHierarchy());
    EXPECT_EQ(atUnder.log, (std::vector<std::string>{"on"}));
    // The leaf goes off because dark is inactive. When dark is switched on further down, leaf
    // comes back but "off" does not, since its own flag is still false.
    mid.transform().setParent(&dark.transform());
    EXPECT_FALSE(leaf.activeInHierarchy());
    EXPECT_EQ(atLeaf.log.back(), "off");
    dark.setActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    EXPECT_FALSE(off.activeInHierarchy());
    EXPECT_EQ(atLeaf.log.back(), "on");

    // A destroyed object reads inactive at once.
    scene.destroy(mid);
    EXPECT_FALSE(leaf.activeInHierarchy());
    // The four entries are off, on, off, on. Reading the log here relies on no frame having run
    // since the destroy.
    EXPECT_EQ(atLeaf.log.size(), 4u) << "a destroyed object gets its destroy hook, not an activity one";
}

// World values are built from the parent's scale, then its rotation, then its position. Here the
// child's (0, 0, 1) is doubled to (0, 0, 2), turned to (2, 0, 0) and moved by 10 to (12, 0, 0).
TEST_F(SceneGraph, ChildTransformsFollowTheirParent) {
    GameObject& parent = scene.createObject("parent");
    GameObject& child = scene.createObject("child", &parent.transform());
    Transform& p = parent.transform();
    Transform& c = child.transform();
    p.setLocalPosition(Vec3(10, 0, 0));
    p.setLocalEulerAngles(Vec3(0, 90, 0));
    p.setLocalScale(Vec3(2, 2, 2));
    c.setLocalPosition(Vec3(0, 0, 1));

    // +z turned 90 degrees about y is +x; the parent's scale doubles the offset.
    expectNear(c.position(), Vec3(12, 0, 0));
    expectNear(c.lossyScale(), Vec3(2, 2, 2));
    expectNear(c.eulerAngles(), Vec3(0, 90, 0));
    expectNear(c.forward(), Vec3(1, 0, 0));

    c.setLocalRotation(angleAxis(30, Vec3(0, 1, 0)));
    // Turns about the same axis add up: 90 from the parent and 30 of its own make 120, while the
    // local angle still reads 30.
    expectSameRotation(c.rotation(), angleAxis(120, Vec3(0, 1, 0)));
    expectNear(c.eulerAngles(), Vec3(0, 120, 0));
    expectNear(c.localEulerAngles(), Vec3(0, 30, 0));

    // World setters write the local values that produce them.
    c.setPosition(Vec3(10, 4, 0));
    expectNear(c.position(), Vec3(10, 4, 0));
    // The write undoes the parent in reverse: (10, 4, 0) less the parent's (10, 0, 0) is (0, 4,
    // 0), the turn about y leaves that alone, and the scale of 2 halves it to (0, 2, 0).
    expectNear(c.localPosition(), Vec3(0, 2, 0));
    c.setRotation(kIdentityRotation);
    expectSameRotation(c.rotation(), kIdentityRotation);
    // To face the world's way under a parent turned by 90 degrees, the child has to hold -90
    // itself.
    expectSameRotation(c.localRotation(), angleAxis(-90, Vec3(0, 1, 0)));
    c.setEulerAngles(Vec3(0, 45, 0));
    expectNear(c.eulerAngles(), Vec3(0, 45, 0));

    // Moving the parent moves the child's cached world pose.
    p.setLocalPosition(Vec3(0, 0, 0));
    // The local (0, 2, 0) is unchanged by the move and doubled by the parent's scale, now with
    // nothing added.
    expectNear(c.position(), Vec3(0, 4, 0));
    expectNear(c.inverseTransformPoint(c.transformPoint(Vec3(1, 2, 3))), Vec3(1, 2, 3));
}

// A world setter needs the inverse of the parent's pose. If that inverse is kept between writes, a
// change to the parent or to anything above it has to drop it, so the same world position is
// written again after each kind of change.
TEST_F(SceneGraph, WorldSettersFollowAnAncestorMovedSinceTheLastOne) {
    GameObject& root = scene.createObject("root");
    GameObject& parent = scene.createObject("parent", &root.transform());
    GameObject& child = scene.createObject("child", &parent.transform());
    Transform& r = root.transform();
    Transform& p = parent.transform();
    Transform& c = child.transform();
    p.setLocalPosition(Vec3(1, 0, 0));
    c.setPosition(Vec3(5, 0, 0));
    expectNear(c.localPosition(), Vec3(4, 0, 0));

    // Each world write must undo the parent's pose as it is now, however it came to change.
    r.setLocalEulerAngles(Vec3(0, 90, 0));
    // The turned root carries the parent to (0, 0, -1), so the same world point now needs the
    // local position (-1, 0, 5) in place of (4, 0, 0). An inverse kept from the first write would
    // put the child elsewhere.
    c.setPosition(Vec3(5, 0, 0));
    expectNear(c.position(), Vec3(5, 0, 0));
    p.setLocalScale(Vec3(2, 2, 2));
    c.setPosition(Vec3(5, 0, 0));
    expectNear(c.position(), Vec3(5, 0, 0));
    r.setLocalPosition(Vec3(0, 3, 0));
    c.setPositionAndRotation(Vec3(5, 0, 0), kIdentityRotation);
    expectNear(c.position(), Vec3(5, 0, 0));
    // Compares the stored local position with one worked out separately through the parent, so a
    // wrong local value cannot hide behind a kept world position.
    expectNear(p.inverseTransformPoint(c.position()), c.localPosition());
}

// The world rotation and scale are kept between reads; whatever was read of the chain before (a rotation
// with the world matrices still dirty, a matrix part way up), turning or scaling any ancestor, or moving
// the chain to another parent, must reach the leaf.
TEST_F(SceneGraph, KeptWorldRotationAndScaleFollowAnyAncestorWhateverWasReadBefore) {
    // How much of the chain has been worked out before the change: the leaf's rotation alone, that
    // and the middle object's matrix, or that and the leaf's scale. Each leaves a different part
    // up to date, and the next change has to outdate all of it.
    enum class Read { RotationOnly, MiddleMatrix, Everything };
    for (const Read read : {Read::RotationOnly, Read::MiddleMatrix, Read::Everything}) {
        SCOPED_TRACE(static_cast<int>(read));
        Transform& root = scene.createObject("root").transform();
        Transform& mid = scene.createObject("mid", &root).transform();
        Transform& leaf = scene.createObject("leaf", &mid).transform();
        Transform& other = scene.createObject("other").transform();
        other.setLocalEulerAngles(Vec3(0, 0, 90));
        mid.setLocalEulerAngles(Vec3(0, 10, 0));
        leaf.setLocalEulerAngles(Vec3(0, 20, 0));
        // Called again before each change, because the checks in between read the leaf too and
        // leave the kept values in yet another state.
        const auto readChain = [&] {
            (void)leaf.rotation();
            if (read == Read::MiddleMatrix) (void)mid.worldMatrix();
            if (read == Read::Everything) (void)leaf.lossyScale();
        };

        readChain();
        root.setLocalEulerAngles(Vec3(0, 40, 0));
        // All three turn about y, so the leaf reads 40 + 10 + 20 = 70 degrees; with the middle at
        // -10 below, it reads 50.
        expectSameRotation(leaf.rotation(), angleAxis(70, Vec3(0, 1, 0)));

        readChain();
        mid.setLocalEulerAngles(Vec3(0, -10, 0));
        expectSameRotation(leaf.rotation(), angleAxis(50, Vec3(0, 1, 0)));

        readChain();
        root.setLocalScale(Vec3(3, 3, 3));
        expectNear(leaf.lossyScale(), Vec3(3, 3, 3));

        readChain();
        // With the local values kept, the leaf's world rotation becomes the new parent's 90
        // degrees about z times its own chain of -10 + 20 = 10 about y. The old root's scale of 3
        // must drop out as well.
        mid.setParent(&other, /*keepWorld=*/false);
        expectSameRotation(leaf.rotation(), angleAxis(90, Vec3(0, 0, 1)) * angleAxis(10, Vec3(0, 1, 0)));
        expectNear(leaf.lossyScale(), Vec3(1, 1, 1));
        // By now mid and leaf hang below other, so these two calls remove all four objects before
        // the next turn.
        for (Transform* t : {&root, &other}) scene.destroy(t->gameObject());
    }
}

TEST_F(SceneGraph, EulerAnglesApplyZThenXThenYAndReadBackTheSameRotation) {
    // At a pitch of 90 or -90 the y and z turns share an axis and many angle triples mean one
    // rotation, so the test compares rotations and not the numbers read back. The last case lies
    // beyond a full turn both ways.
    const Vec3 cases[] = {{0, 0, 0},   {30, 45, 60}, {-30, 200, 10}, {89.9f, 10, 0},
                          {90, 30, 0}, {-90, 0, 45}, {180, 0, 0},    {10, 370, -720}};
    Transform& t = scene.createObject("t").transform();
    for (const Vec3& e : cases) {
        SCOPED_TRACE(::testing::Message() << e.x << " " << e.y << " " << e.z);
        // A quaternion product applies its right-hand factor first, so this order is z, then x,
        // then y.
        const Quat expected =
            angleAxis(e.y, Vec3(0, 1, 0)) * angleAxis(e.x, Vec3(1, 0, 0)) * angleAxis(e.z, Vec3(0, 0, 1));
        t.setLocalEulerAngles(e);
        expectSameRotation(t.localRotation(), expected);
        const Vec3 read = t.localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(read[i], 0.0f);
            // Strictly below 360: adding 360 to a tiny negative angle rounds to exactly 360 in a
            // float, which a simple wrap would let through.
            EXPECT_LT(read[i], 360.0f);
        }
        expectSameRotation(eulerDegrees(read), expected);
    }
    // Pitching forward by 90 degrees looks down.
    t.setLocalEulerAngles(Vec3(90, 0, 0));
    expectNear(t.forward(), Vec3(0, -1, 0));
}

// Parent a is moved, turned and scaled, so a pose that survives the move must have had all three
// undone. Leaving out the second argument keeps the world pose, as the first call shows.
TEST_F(SceneGraph, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    GameObject& a = scene.createObject("a");
    GameObject& b = scene.createObject("b");
    GameObject& item = scene.createObject("item");
    a.transform().setLocalPosition(Vec3(5, 0, 0));
    a.transform().setLocalEulerAngles(Vec3(0, 90, 0));
    a.transform().setLocalScale(Vec3(2, 2, 2));
    item.transform().setLocalPosition(Vec3(1, 2, 3));
    item.transform().setLocalEulerAngles(Vec3(0, 30, 0));

    item.transform().setParent(&a.transform());
    EXPECT_EQ(item.transform().parent(), &a.transform());
    // The item has left the list of roots, which holds a and b; once it is detached at the end
    // there are three again.
    EXPECT_EQ(scene.roots().size(), 2u);
    expectNear(item.transform().position(), Vec3(1, 2, 3));
    expectNear(item.transform().eulerAngles(), Vec3(0, 30, 0));
    expectNear(item.transform().lossyScale(), Vec3(1, 1, 1));

    item.transform().setParent(&b.transform(), /*keepWorld=*/true);
    expectNear(item.transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(a.transform().childCount(), 0u);

    item.transform().setLocalPosition(Vec3(0, 0, 1));
    item.transform().setParent(&a.transform(), /*keepWorld=*/false);
    expectNear(item.transform().localPosition(), Vec3(0, 0, 1));
    // The same local (0, 0, 1), now read through a: doubled, turned onto +x, and added to a's (5,
    // 0, 0) gives (7, 0, 0).
    expectNear(item.transform().position(), Vec3(7, 0, 0));

    // A parent may not become its own descendant.
    a.transform().setParent(&item.transform());
    // The request is ignored without an exception and a stays a root. A loop in the parent chain
    // would leave any walk up or down the tree without an end.
    EXPECT_EQ(a.transform().parent(), nullptr);

    item.transform().setParent(nullptr);
    EXPECT_EQ(scene.roots().size(), 3u);
    expectNear(item.transform().position(), Vec3(7, 0, 0));
}

// A bare name is found at any depth of the scene, while a name with slashes is followed step by
// step from a root. On an object, findChild follows direct children and findDescendant searches
// the whole subtree.
TEST_F(SceneGraph, FindsObjectsByNameChildPathAndComponentType) {
    GameObject& hero = scene.createObject("Hero");
    GameObject& stack = scene.createObject("StackParent", &hero.transform());
    GameObject& mask = scene.createObject("Mask", &stack.transform());
    GameObject& image = scene.createObject("Image", &mask.transform());
    GameObject& hidden = scene.createObject("Hidden");
    hidden.setActive(false);
    auto& hiddenProbe = hidden.addComponent<GraphProbe>();
    auto& imageProbe = image.addComponent<GraphProbe>();

    EXPECT_EQ(scene.find("Hero"), &hero);
    EXPECT_EQ(scene.find("Image"), &image);
    EXPECT_EQ(scene.find("Hero/StackParent/Mask/Image"), &image);
    EXPECT_EQ(scene.find("Hero/Nope"), nullptr);
    EXPECT_EQ(scene.find("Nope"), nullptr);
    EXPECT_EQ(hero.findChild("StackParent"), &stack);
    EXPECT_EQ(stack.findChild("Mask/Image"), &image);
    EXPECT_EQ(hero.findChild("Mask"), nullptr) << "findChild looks at direct children only";
    EXPECT_EQ(hero.findDescendant("Image"), &image);
    EXPECT_EQ(hero.transform().find("StackParent/Mask"), &mask.transform());

    // The hidden object's probe was attached first, yet it is passed over because its object is
    // inactive. Asking that object directly with getComponent, further down, still finds it.
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(), &imageProbe);
    std::vector<GraphProbe*> all;
    scene.findObjectsOfType(all, /*includeInactive=*/true);
    EXPECT_EQ(all.size(), 2u);
    all.clear();
    scene.findObjectsOfType(all);
    EXPECT_EQ(all, std::vector<GraphProbe*>{&imageProbe});
    EXPECT_EQ(hero.getComponentInChildren<GraphProbe>(), &imageProbe);
    EXPECT_EQ(hidden.getComponent<GraphProbe>(), &hiddenProbe);

    scene.destroy(mask);
    // Within the frame of the destroy too: a dead child is no longer found, even among inactive ones.
    EXPECT_EQ(hero.getComponentInChildren<GraphProbe>(/*includeInactive=*/true), nullptr);
    all.clear();
    hero.getComponentsInChildren(all, /*includeInactive=*/true);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(scene.find("Image"), nullptr);
    EXPECT_EQ(scene.find("Hero/StackParent/Mask"), nullptr);
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(), nullptr);
}

// Look-ups by type are remembered between changes of the tree; every change that can alter the answer
// must show in the next one, in creation order.
TEST_F(SceneGraph, LookUpsByTypeFollowEveryChangeOfTheScene) {
    GameObject& a = scene.createObject("a");
    GameObject& b = scene.createObject("b");
    auto found = [&](bool includeInactive = false) {
        std::vector<GraphProbe*> out;
        scene.findObjectsOfType(out, includeInactive);
        return out;
    };
    // A look-up before any probe exists. If the empty answer is remembered, the attach below has
    // to outdate it.
    EXPECT_TRUE(found().empty());
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(), nullptr);

    auto& onB = b.addComponent<GraphProbe>();
    EXPECT_EQ(found(), std::vector<GraphProbe*>{&onB}) << "a component attached after the last look-up";
    auto& onA = a.addComponent<GraphProbe>();
    auto& onA2 = a.addComponent<GraphProbe>();
    // The probe on b was attached first but a was made first, so a's two probes lead, in the order
    // they were attached. Sorting by attach time would put onB in front.
    EXPECT_EQ(found(), (std::vector<GraphProbe*>{&onA, &onA2, &onB})) << "objects in creation order";
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(), &onA);

    GameObject& c = scene.createObject("c", &b.transform());
    auto& onC = c.addComponent<GraphProbe>();
    EXPECT_EQ(found(), (std::vector<GraphProbe*>{&onA, &onA2, &onB, &onC}));

    // Activity changes leave the tree alone and still count.
    a.setActive(false);
    // An answer kept from before has to be filtered by activity when it is read, or it would still
    // hold a's probes.
    EXPECT_EQ(found(), (std::vector<GraphProbe*>{&onB, &onC}));
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(), &onB);
    EXPECT_EQ(found(true).size(), 4u);
    b.setActive(false);
    EXPECT_TRUE(found().empty());
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(), nullptr);
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>(true), &onA);
    a.setActive(true);
    b.setActive(true);

    scene.destroy(b);  // and its child with it, before the end of the frame
    EXPECT_EQ(found(true), (std::vector<GraphProbe*>{&onA, &onA2}));
    engine.frame(kDt);
    // Asked again after the frame has freed b and c, when a leftover pointer in the list would
    // dangle.
    EXPECT_EQ(found(true), (std::vector<GraphProbe*>{&onA, &onA2}));
    EXPECT_EQ(scene.findObjectOfType<GraphLink>(), nullptr) << "each type keeps a list of its own";
}

TEST_F(SceneGraph, LookUpsByTypeFindComponentsMadeAfterTheFirstOfTheirType) {
    std::vector<GraphMixed*> mixed;
    std::vector<GraphTag*> tags;
    scene.findObjectsOfType(mixed);
    scene.findObjectsOfType(tags);
    EXPECT_TRUE(mixed.empty() && tags.empty());

    // The second of a type is matched as the first was, each at its own address.
    auto& first = scene.createObject("a").addComponent<GraphMixed>();
    // A probe between the two, to show that another type in the scene is neither matched as
    // GraphMixed nor disturbs the matching of the second one.
    scene.createObject("b").addComponent<GraphProbe>();
    auto& second = scene.createObject("c").addComponent<GraphMixed>();
    second.tagValue = 8;
    scene.findObjectsOfType(mixed);
    scene.findObjectsOfType(tags);
    EXPECT_EQ(mixed, (std::vector<GraphMixed*>{&first, &second}));
    // The compiler converts &first and &second to GraphTag pointers with the correct offsets, so
    // equality shows that the look-up arrives at those same addresses.
    EXPECT_EQ(tags, (std::vector<GraphTag*>{&first, &second}));
    EXPECT_EQ(tags[1]->tagValue, 8);
    EXPECT_EQ(scene.findObjectOfType<GraphProbe>()->gameObject().name(), "b");
}

// The first object carries two probes, and the cache must give the one attached first. Asking for
// a, b and then a again makes it switch between objects instead of repeating its last answer.
TEST_F(SceneGraph, ComponentCacheAnswersAsTheLookUpWould) {
    GameObject& a = scene.createObject("a");
    GameObject& b = scene.createObject("b");
    auto& onA = a.addComponent<GraphProbe>();
    a.addComponent<GraphProbe>();
    ComponentCache<GraphProbe> cache;
    EXPECT_EQ(cache.of(&a), &onA);
    EXPECT_EQ(cache.of(nullptr), nullptr);
    EXPECT_EQ(cache.of(&b), nullptr);
    auto& onB = b.addComponent<GraphProbe>();
    EXPECT_EQ(cache.of(&b), &onB) << "a miss is not remembered";
    EXPECT_EQ(cache.of(&a), &onA) << "another object is looked up again";

    // An object made where a destroyed one stood must not inherit its answer.
    scene.destroy(a);
    // The frame frees a, so the memory may be handed out again for c. A cache that compared
    // addresses alone could then return the dead probe.
    engine.frame(kDt);
    GameObject& c = scene.createObject("c");
    EXPECT_EQ(cache.of(&c), nullptr);
}

// The numbers tell the ways of placing a copy apart: the crate has a height of 0.5 and a scale of
// 2, and the shelf stands at height 1 and is turned. The link's "./" path starts at the crate
// itself, so each copy has its own lid to find.
const char* kTemplateScene = R"({
  "objects": [{"name": "Shelf", "position": [0, 1, 0], "rotation": [0, 90, 0]}],
  "templates": [{
    "name": "Crate", "position": [0, 0.5, 0], "rotation": [0, 0, 0], "scale": 2,
    "components": [{"type": "GraphLink", "other": "./Lid"}],
    "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "GraphProbe"}]}]
  }]
})";

TEST_F(SceneGraph, TemplatesInstantiateAtAPoseOrUnderAParent) {
    Scene& loaded = engine.setScene(loadSceneFromString(engine, kTemplateScene, "Crates"));
    const Template crate = loaded.findTemplate("Crate");
    ASSERT_TRUE(crate);

    // A given pose replaces the template's position and rotation, so the crate lies at height 0
    // and not 0.5, but the template's scale of 2 stays. That scale lifts the lid from its local
    // height of 1 to 2.
    GameObject& a = loaded.instantiate(crate, Vec3(3, 0, 0), angleAxis(90, Vec3(0, 1, 0)));
    EXPECT_EQ(a.transform().parent(), nullptr);
    expectNear(a.transform().position(), Vec3(3, 0, 0));
    expectNear(a.transform().eulerAngles(), Vec3(0, 90, 0));
    expectNear(a.transform().localScale(), Vec3(2, 2, 2));
    GameObject* lid = a.findChild("Lid");
    ASSERT_NE(lid, nullptr);
    expectNear(lid->transform().position(), Vec3(3, 2, 0));
    EXPECT_EQ(a.getComponent<GraphLink>()->other.get(), lid);

    GameObject& shelf = *loaded.find("Shelf");
    // Under a parent the template's own position counts as the local one: 0.5 above a shelf at
    // height 1 gives 1.5, and the rotation comes from the shelf.
    GameObject& b = loaded.instantiate(crate, shelf.transform());
    EXPECT_EQ(b.transform().parent(), &shelf.transform());
    expectNear(b.transform().localPosition(), Vec3(0, 0.5f, 0));
    expectNear(b.transform().position(), Vec3(0, 1.5f, 0));
    expectNear(b.transform().eulerAngles(), Vec3(0, 90, 0));
    EXPECT_EQ(b.getComponent<GraphLink>()->other.get(), b.findChild("Lid"));
    EXPECT_NE(b.findChild("Lid"), lid);

    // Copies start before their first update like any new component.
    engine.frame(kDt);
    EXPECT_EQ(lid->getComponent<GraphProbe>()->starts, 1);
    EXPECT_EQ(lid->getComponent<GraphProbe>()->updates, 1);

    // A default-made handle names no template, and using it has to fail with the scene's own
    // exception type.
    EXPECT_THROW(loaded.instantiate(Template(), Vec3(0.0f), kIdentityRotation), SceneError);
}

TEST_F(SceneGraph, DestroyNowClearsHandlesDestroysChildrenAndCallsOnDestroy) {
    GameObject& parent = scene.createObject("parent");
    GameObject& child = scene.createObject("child", &parent.transform());
    auto& parentProbe = parent.addComponent<GraphProbe>();
    auto& childProbe = child.addComponent<GraphProbe>();
    ObjectRef parentRef(parent), childRef(child);
    Ref<GraphProbe> probeRef(childProbe);
    // Lets both probes start first, so the test destroys components that are in full use.
    engine.frame(kDt);

    scene.destroy(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    // Both hooks have run by the time destroy returns, the child's as well, and the probes can
    // still be read because the frame has not ended.
    EXPECT_EQ(parentProbe.destroys, 1);
    EXPECT_EQ(childProbe.destroys, 1);
    scene.destroy(parentRef);  // destroying through a dead handle is a no-op
    engine.frame(kDt);
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_TRUE(scene.roots().empty());
}

// The killer is made first and so updates first, when the victim has started and its turn to
// update is still to come in the same loop. The loop has to notice the death and pass over it.
TEST_F(SceneGraph, BehaviourDestroyedDuringAnotherUpdateDoesNotUpdateAfterwards) {
    GameObject& killer = scene.createObject("killer");
    GameObject& victim = scene.createObject("victim");
    auto& k = killer.addComponent<GraphProbe>();
    auto& v = victim.addComponent<GraphProbe>();
    ObjectRef victimRef(victim);
    k.onUpdate = [&](GraphProbe&) {
        // The callback runs again in the second frame, when the victim is gone; the handle is what
        // makes that call harmless.
        if (victimRef) scene.destroy(*victimRef);
    };
    engine.frame(kDt);
    EXPECT_EQ(k.updates, 1);
    EXPECT_FALSE(victimRef);
    // v is freed at the end of the frame, so only the log can tell what it did.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"killer:start", "victim:start", "killer:update", "victim:destroy"}));
    (void)v;
    engine.frame(kDt);
    EXPECT_EQ(k.updates, 2);
}

// Starts run over the whole scene in file order, a parent before its children and before the next
// root, and updates follow in the same order. B carries two probes, hence its doubled entries.
TEST_F(SceneGraph, EveryComponentPresentAtLoadStartsBeforeAnyUpdates) {
    const char* json = R"({"objects": [
        {"name": "A", "components": [{"type": "GraphProbe"}], "children": [{"name": "A1", "components": [{"type": "GraphProbe"}]}]},
        {"name": "B", "components": [{"type": "GraphProbe"}, {"type": "GraphProbe"}]}
    ]})";
    Scene& loaded = engine.setScene(loadSceneFromString(engine, json, "Order"));
    engine.frame(kDt);
    EXPECT_EQ(events(), (std::vector<std::string>{"A:start", "A1:start", "B:start", "B:start", "A:update",
                                                  "A1:update", "B:update", "B:update"}));
    engine.frame(kDt);
    for (const std::string name : {"A", "B"})
        EXPECT_EQ(loaded.find(name)->getComponent<GraphProbe>()->starts, 1);
}

TEST_F(SceneGraph, ComponentAddedDuringUpdateStartsNextFrame) {
    GameObject& spawner = scene.createObject("spawner");
    auto& s = spawner.addComponent<GraphProbe>();
    GraphProbe* added = nullptr;
    s.onUpdate = [&](GraphProbe& self) {
        // Adds one probe in the first frame only. It joins the very object being updated, so the
        // list of behaviours grows while the loop is running over it.
        if (!added) added = &self.gameObject().addComponent<GraphProbe>();
    };
    engine.frame(kDt);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->starts, 0);
    EXPECT_EQ(added->updates, 0);
    engine.frame(kDt);
    EXPECT_EQ(added->starts, 1);
    EXPECT_EQ(added->updates, 1);
    EXPECT_EQ(s.updates, 2);
    EXPECT_EQ(s.starts, 1);
}

// A registered type without an update of its own is left out of the update loop; one it does not know
// of, derived from it, updates in its place among the others, as does an update the type keeps private.
struct StartsOnly : Behaviour {
    RESORT_COMPONENT(StartsOnly)
    void start() override { events().push_back(gameObject().name() + ":start"); }
};
// Overrides update beneath a type that has none. Leaving out its base by type alone must not leave
// this one out too.
struct UpdatesToo : StartsOnly {
    void update() override { events().push_back(gameObject().name() + ":update"); }
};
struct HiddenUpdate : Behaviour {
    RESORT_COMPONENT(HiddenUpdate)
  private:
    // Access is checked against the static type at compile time, so a call through Behaviour still
    // reaches this private override.
    void update() override { events().push_back(gameObject().name() + ":hidden"); }
};

// The log shows both halves: b starts but has no update entry, and c has an update entry but no
// start entry, as HiddenUpdate does not override start. The updates keep the order a, c, d
// although their types are handled in different ways.
TEST_F(SceneGraph, OnlyBehavioursWithAnUpdateOfTheirOwnAreUpdatedInAttachOrder) {
    scene.createObject("a").addComponent<UpdatesToo>();
    scene.createObject("b").addComponent<StartsOnly>();
    scene.createObject("c").addComponent<HiddenUpdate>();
    scene.createObject("d").addComponent<GraphProbe>();
    engine.frame(kDt);
    EXPECT_EQ(events(), (std::vector<std::string>{"a:start", "b:start", "d:start", "a:update", "c:hidden",
                                                  "d:update"}));
}

}  // namespace
}  // namespace resort
