#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

using namespace resort;

namespace {

// Logs "<step> <object> <event> <other>" for every hook it gets.
struct Recorder : Behaviour {
    std::vector<std::string>* log = nullptr;
    std::function<void(Collider&)> onEnter;
    std::function<void(Collider&)> onStay;
    std::function<void(Collider&)> onExit;
    void add(const char* what, Collider* other) {
        std::string line =
            std::to_string(engine().time().fixedStepCount) + " " + gameObject().name() + " " + what;
        if (other) line += " " + other->gameObject().name();
        log->push_back(line);
    }
    void start() override { add("start", nullptr); }
    void onZoneEnter(Collider& other) override {
        EXPECT_TRUE(engine().time().inFixedStep);
        EXPECT_FLOAT_EQ(engine().time().deltaTime, 0.02f);
        add("enter", &other);
        if (onEnter) onEnter(other);
    }
    void onZoneStay(Collider& other) override {
        add("stay", &other);
        if (onStay) onStay(other);
    }
    void onZoneExit(Collider& other) override {
        EXPECT_TRUE(engine().time().inFixedStep);
        add("exit", &other);
        if (onExit) onExit(other);
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    Engine engine;
    Scene& s = engine.setScene(std::make_unique<Scene>(engine, "T"));
    std::vector<std::string> log;

    GameObject& box(const std::string& name, const Vec3& pos, const Vec3& size, bool trigger,
                    Transform* parent = nullptr) {
        GameObject& g = s.createObject(name, parent);
        g.transform().setPosition(pos);
        auto& c = g.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return g;
    }
    Recorder& record(GameObject& g) {
        auto& r = g.addComponent<Recorder>();
        r.log = &log;
        return r;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02f);
    }
    int step() const { return static_cast<int>(engine.time().fixedStepCount); }
    // The log lines of one object, without its start.
    std::vector<std::string> eventsOf(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            const size_t sp = line.find(' ');
            if (line.compare(sp + 1, name.size() + 1, name + " ") == 0 &&
                line.find(" start") == std::string::npos)
                out.push_back(line);
        }
        return out;
    }
};

// The zone spans x in [-1, 1]; a unit walker overlaps it while |x| < 1.5.
enum class Mover { Transform, Kinematic, Dynamic, TriggerWalker };

class WalkThrough : public PhysicsTest, public ::testing::WithParamInterface<Mover> {};

TEST_P(WalkThrough, EnterStayExitCountsAndOrderOnBothObjects) {
    const Mover mover = GetParam();
    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    record(zone);
    GameObject& walker = box("walker", Vec3(-3.1f, 0, 0), Vec3(1), mover == Mover::TriggerWalker);
    record(walker);
    Rigidbody* rb = nullptr;
    if (mover == Mover::Kinematic || mover == Mover::Dynamic) {
        rb = &walker.addComponent<Rigidbody>();
        rb->isKinematic = mover == Mover::Kinematic;
        rb->useGravity = false;
    }
    frames(1);  // behaviours start; colliders join at the next step
    const int first = step() + 1;
    for (int k = 0; k < 26; ++k) {
        if (mover == Mover::Dynamic) {
            if (k == 0) rb->setVelocity(Vec3(0.25f / 0.02f, 0, 0));
        } else {
            walker.transform().setPosition(Vec3(-3.1f + 0.25f * k, 0, 0));
        }
        frames(1);
    }
    // Transform-driven walkers stand at -3.1 + 0.25 k during step first + k: inside for k = 7..18.
    // The dynamic one has moved by one more stride when its step's overlaps are tested.
    const int enterStep = first + (mover == Mover::Dynamic ? 6 : 7);
    std::vector<std::string> expected;
    expected.push_back(std::to_string(enterStep) + " walker enter zone");
    for (int k = 0; k < 12; ++k) expected.push_back(std::to_string(enterStep + k) + " walker stay zone");
    expected.push_back(std::to_string(enterStep + 12) + " walker exit zone");
    EXPECT_EQ(eventsOf("walker"), expected);

    std::vector<std::string> mirrored;
    for (std::string line : expected) {
        line.replace(line.find("walker"), 6, "zone");
        line.replace(line.rfind("zone"), 4, "walker");
        mirrored.push_back(line);
    }
    EXPECT_EQ(eventsOf("zone"), mirrored);
}

INSTANTIATE_TEST_SUITE_P(Movers, WalkThrough,
                         ::testing::Values(Mover::Transform, Mover::Kinematic, Mover::Dynamic,
                                           Mover::TriggerWalker),
                         [](const ::testing::TestParamInfo<Mover>& info) -> std::string {
                             switch (info.param) {
                                 case Mover::Transform:
                                     return "MovedByTransform";
                                 case Mover::Kinematic:
                                     return "KinematicBody";
                                 case Mover::Dynamic:
                                     return "DynamicBody";
                                 case Mover::TriggerWalker:
                                     return "TriggerWalker";
                             }
                             return "Unknown";
                         });

TEST_F(PhysicsTest, OverlapIsExactNotBoundingBoxes) {
    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    record(zone);
    // A ball of radius 0.5 passing 0.4 beside the zone's face: its bounds overlap while |x| < 1.5, the
    // ball itself only while |x| < 1 + sqrt(0.5² - 0.4²) = 1.3.
    GameObject& ball = s.createObject("ball");
    ball.addComponent<SphereCollider>().radius = 0.5f;
    frames(1);
    const int first = step() + 1;
    for (int k = 0; k < 26; ++k) {
        ball.transform().setPosition(Vec3(-3.1f + 0.25f * k, 0, 1.4f));
        frames(1);
    }
    const std::vector<std::string> events = eventsOf("zone");
    ASSERT_EQ(events.size(), 12u);
    EXPECT_EQ(events.front(), std::to_string(first + 8) + " zone enter ball");
    EXPECT_EQ(events.back(), std::to_string(first + 18) + " zone exit ball");
}

// Overlap at the very edge of each pair of shapes, a hundredth of a unit either side and, nearer still,
// inside the solver's own band. A box's edges and corners are rounded by its margin (0.04 here), so
// diagonal cases that a sharp box would reach stay apart.
TEST_F(PhysicsTest, OverlapIsExactAtTheEdgeOfEveryPairOfShapes) {
    enum Kind { Sphere, UpCapsule, SideCapsule, Box };
    const float coreCorner = 0.96f;  // the zone's half size less its margin
    const float d3 = 1.0f / std::sqrt(3.0f), d2 = 1.0f / std::sqrt(2.0f);
    const float turnedBox = 0.46f * std::sqrt(2.0f) + 0.04f;  // a unit box turned 45°, half across
    const struct Case {
        const char* what;
        float zoneTurn;  // degrees about y
        Kind kind;
        Vec3 at;     // in the zone's frame
        float turn;  // the other's degrees about y
        float size;  // sphere, capsule radius; box side
        bool touching;
    } cases[] = {
        {"ball on the face", 0, Sphere, Vec3(1.49f, 0, 0), 0, 0.5f, true},
        {"ball off the face", 0, Sphere, Vec3(1.51f, 0, 0), 0, 0.5f, false},
        {"ball just on the face", 0, Sphere, Vec3(1.4995f, 0, 0), 0, 0.5f, true},
        {"ball just off the face", 0, Sphere, Vec3(1.5005f, 0, 0), 0, 0.5f, false},
        {"ball on a rounded corner", 0, Sphere, Vec3(coreCorner + 0.53f * d3), 0, 0.5f, true},
        {"ball by a rounded corner", 0, Sphere, Vec3(coreCorner + 0.55f * d3), 0, 0.5f, false},
        {"ball on a turned zone", 30, Sphere, Vec3(1.49f, 0, 0), 0, 0.5f, true},
        {"ball off a turned zone", 30, Sphere, Vec3(1.51f, 0, 0), 0, 0.5f, false},
        {"small ball deep inside", 0, Sphere, Vec3(0.1f, 0.2f, 0), 0, 0.1f, true},
        {"standing walker on top", 0, UpCapsule, Vec3(0.5f, 1.99f, 0), 0, 0.3f, true},
        {"standing walker above", 0, UpCapsule, Vec3(0.5f, 2.01f, 0), 0, 0.3f, false},
        {"lying walker alongside", 0, SideCapsule, Vec3(0, 0, 1.29f), 0, 0.3f, true},
        {"lying walker beside", 0, SideCapsule, Vec3(0, 0, 1.31f), 0, 0.3f, false},
        {"lying walker end on", 0, SideCapsule, Vec3(1.99f, 0, 0), 0, 0.3f, true},
        {"lying walker short of the end", 0, SideCapsule, Vec3(2.01f, 0, 0), 0, 0.3f, false},
        {"lying walker turned onto a turned zone", 30, SideCapsule, Vec3(0, 0, 1.29f), 30, 0.3f, true},
        {"turned box on the face", 0, Box, Vec3(1 + turnedBox - 0.01f, 0, 0), 45, 1, true},
        {"turned box off the face", 0, Box, Vec3(1 + turnedBox + 0.01f, 0, 0), 45, 1, false},
        {"box edge on a rounded edge", 0, Box, Vec3(1.92f + 0.07f * d2, 1.92f + 0.07f * d2, 0), 0, 2, true},
        {"box edge by a rounded edge", 0, Box, Vec3(1.92f + 0.09f * d2, 1.92f + 0.09f * d2, 0), 0, 2, false},
        {"box round the whole zone", 0, Box, Vec3(0.3f, 0, 0), 10, 4, true},
        {"box straddling the face", 0, Box, Vec3(1.0f, 0.3f, 0), 20, 1, true},
        {"turned box across a turned zone's corner", 30, Box, Vec3(1.1f, 0, 1.1f), 45, 1, true},
        {"turned box clear of the corner", 0, Box, Vec3(1.5f, 0, 1.5f), 45, 1, false},
        {"box face within both margins", 0, Box, Vec3(1.49f, 0.2f, 0), 0, 1, true},
        {"box face past both margins", 0, Box, Vec3(1.51f, 0.2f, 0), 0, 1, false},
        {"box edge reaching over the zone's edge", 0, Box, Vec3(1.2f, 1.2f, 0), 45, 1, true},
    };
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Vec3 origin(100.0f * static_cast<float>(i), 0, 0);
        const Quat zoneTurn = eulerDegrees(Vec3(0, c.zoneTurn, 0));
        GameObject& zone = box("zone" + std::to_string(i), origin, Vec3(2), true);
        zone.transform().setRotation(zoneTurn);
        record(zone);
        GameObject& other = s.createObject(c.what);
        other.transform().setPosition(origin + zoneTurn * c.at);
        other.transform().setRotation(zoneTurn * eulerDegrees(Vec3(0, c.turn, 0)));
        switch (c.kind) {
            case Sphere:
                other.addComponent<SphereCollider>().radius = c.size;
                break;
            case UpCapsule:
            case SideCapsule: {
                auto& cap = other.addComponent<CapsuleCollider>();
                cap.radius = c.size;
                cap.height = 2;
                cap.direction = c.kind == UpCapsule ? 1 : 0;
                break;
            }
            case Box:
                other.addComponent<BoxCollider>().size = Vec3(c.size);
                break;
        }
        if (c.touching) expected.push_back(zone.name() + " " + c.what);
    }
    frames(2);
    std::vector<std::string> entered;
    for (const std::string& line : log)
        if (const size_t at = line.find(" enter "); at != std::string::npos)
            entered.push_back(line.substr(line.find(' ') + 1, at - line.find(' ') - 1) + " " +
                              line.substr(at + 7));
    std::sort(entered.begin(), entered.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entered, expected);
}

TEST_F(PhysicsTest, SolidPairsWithoutTriggerGetNoEventsAndStartComesFirst) {
    GameObject& a = box("a", Vec3(0), Vec3(2), false);
    GameObject& b = box("b", Vec3(0.5f, 0, 0), Vec3(1), false);
    GameObject& zone = box("zone", Vec3(0.2f, 0, 0), Vec3(1), true);
    record(a);
    record(b);
    record(zone);
    frames(3);
    // Both solids overlap the zone from the start; no behaviour hears of it before its start.
    EXPECT_EQ(log[0], "1 a start");
    EXPECT_EQ(log[1], "1 b start");
    EXPECT_EQ(log[2], "1 zone start");
    EXPECT_EQ(eventsOf("a"), (std::vector<std::string>{"2 a enter zone", "2 a stay zone", "3 a stay zone"}));
    EXPECT_EQ(eventsOf("b"), (std::vector<std::string>{"2 b enter zone", "2 b stay zone", "3 b stay zone"}));
    // Pairs begun together go by collider creation; later pairs after earlier ones.
    EXPECT_EQ(eventsOf("zone"),
              (std::vector<std::string>{"2 zone enter a", "2 zone enter b", "2 zone stay a", "2 zone stay b",
                                        "3 zone stay a", "3 zone stay b"}));
}

TEST_F(PhysicsTest, ResizingAtRunTimeChangesOverlap) {
    GameObject& zone = box("zone", Vec3(0), Vec3(1), true);
    record(zone);
    GameObject& boxObj = box("box", Vec3(2.2f, 0, 0), Vec3(1), false);
    GameObject& cap = s.createObject("cap");
    cap.transform().setPosition(Vec3(0, 0, -0.95f));
    auto& capsule = cap.addComponent<CapsuleCollider>();
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    capsule.center = Vec3(0, 0.9f, 0);
    frames(2);
    EXPECT_TRUE(eventsOf("zone").empty());

    // Growing the box to 4 reaches the zone; the capsule 0.45 from the zone's face reaches it once its
    // centre moves 0.2 closer and its radius grows, as the hero's does in the pool.
    boxObj.getComponent<BoxCollider>()->size = Vec3(4);
    capsule.radius = 0.5f;
    capsule.center = Vec3(0, 0.9f, 0.2f);
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"3 zone enter box", "3 zone enter cap",
                                                          "3 zone stay box", "3 zone stay cap"}));
    log.clear();
    boxObj.getComponent<BoxCollider>()->size = Vec3(1);
    capsule.radius = 0.3f;
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"4 zone exit box", "4 zone stay cap"}));
    log.clear();
    capsule.center = Vec3(0, 0.9f, 0);
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"5 zone exit cap"}));
}

TEST_F(PhysicsTest, CarriedColliderFollowsItsParentAndItsScale) {
    GameObject& zone = box("zone", Vec3(5, 0, 0), Vec3(1), true);
    record(zone);
    GameObject& carrier = s.createObject("carrier");
    GameObject& item = box("item", Vec3(0, 1, 0), Vec3(0.5f), false, &carrier.transform());
    GameObject& loose = box("loose", Vec3(0, -3, 0), Vec3(0.5f), false);
    frames(2);
    carrier.transform().setPosition(Vec3(5, -1, 0));  // the item, 1 above, lands in the zone
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"3 zone enter item", "3 zone stay item"}));

    // Picked up: re-parented under the carrier, the loose box follows it too.
    loose.transform().setParent(&carrier.transform(), false);
    loose.transform().setLocalPosition(Vec3(0, 0.6f, 0));
    item.transform().setLocalPosition(Vec3(0, 3, 0));
    log.clear();
    frames(1);
    EXPECT_EQ(eventsOf("zone"),
              (std::vector<std::string>{"4 zone exit item", "4 zone enter loose", "4 zone stay loose"}));

    // The world scale of the carrier scales the carried shapes: at scale 4 the item (3 above, now 12,
    // half height 1) is out of reach, the loose box at 2.4 above with half size 1 still overlaps.
    log.clear();
    carrier.transform().setLocalScale(Vec3(4));
    carrier.transform().setPosition(Vec3(5, -2.9f, 0));
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"5 zone stay loose"}));
    RaycastHit hit;
    ASSERT_TRUE(s.physics().raycast(Vec3(5, 20, 0), Vec3(0, -1, 0), 30, hit));
    EXPECT_EQ(hit.gameObject(), &item);
    EXPECT_NEAR(hit.point.y, -2.9f + 12 + 1, 1e-3f);
}

// A zone carried under a moving dynamic body is tested where the body's step has put it, in the same step
// as the body itself, however it came to be under the body: made there, moved there, or under an object
// that became a body later, each after the body had been stepping for a while.
TEST_F(PhysicsTest, AZoneCarriedByAMovingBodyMeetsWhatTheBodyMeetsInTheSameStep) {
    enum class Comes { MadeUnderTheBody, MovedUnderTheBody, UnderAnObjectThatBecomesABody };
    for (const Comes comes :
         {Comes::MadeUnderTheBody, Comes::MovedUnderTheBody, Comes::UnderAnObjectThatBecomesABody}) {
        SCOPED_TRACE(static_cast<int>(comes));
        log.clear();
        const float x0 = 100.0f * static_cast<float>(comes);
        GameObject& gate = box("gate", Vec3(x0 + 3, 0, 0), Vec3(1), true);
        record(gate);
        // Keeps a body stepping throughout, far from everything else.
        GameObject& other = box("other", Vec3(x0, 50, 0), Vec3(1), false);
        auto& otherBody = other.addComponent<Rigidbody>();
        otherBody.useGravity = false;
        GameObject& cart = box("cart", Vec3(x0, 0, 0), Vec3(1), false);
        const auto makeBody = [&] {
            auto& rb = cart.addComponent<Rigidbody>();
            rb.useGravity = false;
            return &rb;
        };
        Rigidbody* body = comes == Comes::UnderAnObjectThatBecomesABody ? nullptr : makeBody();
        GameObject* probe = nullptr;
        if (comes == Comes::MovedUnderTheBody) probe = &box("probe", Vec3(x0, -20, 0), Vec3(1), true);
        if (comes == Comes::UnderAnObjectThatBecomesABody)
            probe = &box("probe", Vec3(x0, 0, 0), Vec3(1), true, &cart.transform());
        frames(2);
        otherBody.setVelocity(Vec3(0, 0, 1));
        if (body) body->setVelocity(Vec3(0.5f, 0, 0));
        frames(3);

        if (comes == Comes::MadeUnderTheBody)
            probe = &box("probe", Vec3(0), Vec3(1), true, &cart.transform());
        if (comes == Comes::MovedUnderTheBody) probe->transform().setParent(&cart.transform(), false);
        probe->transform().setLocalPosition(Vec3(0));
        if (!body) body = makeBody();
        frames(1);
        body->setVelocity(Vec3(5, 0, 0));
        frames(40);

        const auto stepOf = [&](const std::string& what) {
            for (const std::string& line : eventsOf("gate"))
                if (line.find(what) != std::string::npos) return line.substr(0, line.find(' '));
            return std::string("never");
        };
        EXPECT_NE(stepOf("enter cart"), "never");
        EXPECT_EQ(stepOf("enter probe"), stepOf("enter cart"));
        for (GameObject* g : {&gate, &other, &cart}) s.destroy(*g);
        frames(1);
    }
}

// A dynamic body moves its own object after each step; its parent moved after that, before anyone looked
// at the body's pose, carries the body along like any other teleport.
TEST_F(PhysicsTest, ADynamicBodyFollowsItsParentMovedRightAfterAStep) {
    GameObject& cart = s.createObject("cart");
    GameObject& ball = box("ball", Vec3(0), Vec3(1), false, &cart.transform());
    auto& rb = ball.addComponent<Rigidbody>();
    rb.useGravity = false;
    frames(2);
    rb.setVelocity(Vec3(1, 0, 0));
    frames(1);
    cart.transform().setPosition(Vec3(10, 0, 0));
    frames(1);
    EXPECT_GT(ball.transform().position().x, 9.0f);
    EXPECT_NEAR(ball.transform().localPosition().x, 0.04f, 0.01f);
}

// A body's own zones never report its shape; moving a zone out from under the body, or back, changes
// that from the next step.
TEST_F(PhysicsTest, ZonesCarriedByABodyIgnoreItUntilMovedToAnotherParent) {
    GameObject& hero = box("hero", Vec3(0), Vec3(1), false);
    auto& rb = hero.addComponent<Rigidbody>();
    rb.isKinematic = true;
    GameObject& reach = box("reach", Vec3(0.5f, 0, 0), Vec3(1), true, &hero.transform());
    record(reach);
    frames(2);
    EXPECT_TRUE(eventsOf("reach").empty());

    reach.transform().setParent(nullptr);
    frames(1);
    EXPECT_EQ(eventsOf("reach"), (std::vector<std::string>{"3 reach enter hero", "3 reach stay hero"}));
    log.clear();
    reach.transform().setParent(&hero.transform());
    frames(1);
    EXPECT_EQ(eventsOf("reach"), (std::vector<std::string>{"4 reach exit hero"}));

    // A body that comes later carries what is under it from then on, however many objects came and
    // went since its children were last looked at.
    GameObject& cart = box("cart", Vec3(10, 0, 0), Vec3(1), false);
    GameObject& bin = box("bin", Vec3(10.5f, 0, 0), Vec3(1), true, &cart.transform());
    record(bin);
    frames(2);
    EXPECT_EQ(eventsOf("bin"), (std::vector<std::string>{"6 bin enter cart", "6 bin stay cart"}));
    log.clear();
    s.createObject("passer-by");
    cart.addComponent<Rigidbody>().isKinematic = true;
    frames(1);
    EXPECT_EQ(eventsOf("bin"), (std::vector<std::string>{"7 bin exit cart"}));
}

TEST_F(PhysicsTest, RaycastHitPointNormalDistanceAndTriggerFilter) {
    GameObject& ground = box("ground", Vec3(0, -0.5f, 0), Vec3(10, 1, 10), false);
    GameObject& zone = box("zone", Vec3(1, 2, 2), Vec3(1), true);
    GameObject& ball = s.createObject("ball");
    ball.transform().setPosition(Vec3(-3, 1, 0));
    ball.addComponent<SphereCollider>().radius = 0.5f;

    RaycastHit hit;
    ASSERT_TRUE(s.physics().raycast(Vec3(1, 5, 2), Vec3(0, -2, 0), 10, hit));
    EXPECT_EQ(hit.gameObject(), &ground);
    EXPECT_NEAR(glm::length(hit.point - Vec3(1, 0, 2)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - Vec3(0, 1, 0)), 0, 1e-4f);
    EXPECT_NEAR(hit.distance, 5, 1e-4f);

    ASSERT_TRUE(s.physics().raycast(Vec3(1, 5, 2), Vec3(0, -1, 0), 10, hit, true));
    EXPECT_EQ(hit.gameObject(), &zone);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);

    EXPECT_FALSE(s.physics().raycast(Vec3(1, 5, 2), Vec3(0, -1, 0), 4.9f, hit));
    EXPECT_FALSE(s.physics().raycast(Vec3(1, 5, 2), Vec3(0), 10, hit));

    ASSERT_TRUE(s.physics().raycast(Vec3(-10, 1, 0), Vec3(1, 0, 0), 20, hit));
    EXPECT_EQ(hit.gameObject(), &ball);
    EXPECT_NEAR(hit.point.x, -3.5f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal - Vec3(-1, 0, 0)), 0, 1e-3f);

    // The sphere moved by its transform is found where it is now, before any step.
    ball.transform().setPosition(Vec3(-3, 1, 4));
    EXPECT_FALSE(s.physics().raycast(Vec3(-10, 1, 0), Vec3(1, 0, 0), 20, hit));

    std::vector<Collider*> near;
    s.physics().overlapSphere(Vec3(1, 1.2f, 2), 0.5f, near);
    EXPECT_TRUE(near.empty());
    s.physics().overlapSphere(Vec3(1, 1.2f, 2), 0.5f, near, true);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(&near[0]->gameObject(), &zone);
    near.clear();
    s.physics().overlapSphere(Vec3(-3, 0.2f, 4), 0.5f, near);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(&near[0]->gameObject(), &ground);
    EXPECT_EQ(&near[1]->gameObject(), &ball);
}

// A query in the middle of an update must not decide when colliders join the simulation: it sees them
// where and as they are, and the world takes them in at the next step as if nobody had asked.
TEST_F(PhysicsTest, QueriesSeeTheSceneAsItIsWithoutChangingTheWorld) {
    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    record(zone);
    GameObject& walker = box("walker", Vec3(0.5f, 0, 0), Vec3(1), false);
    record(walker);
    box("post", Vec3(5, 0, 0), Vec3(1), false);  // no behaviour to wait for: joins at the first step
    RaycastHit hit;
    ASSERT_TRUE(s.physics().raycast(Vec3(0.5f, 5, 0), Vec3(0, -1, 0), 10, hit));
    EXPECT_EQ(hit.gameObject(), &walker);
    EXPECT_EQ(s.physics().colliderCount(), 0u) << "a query joined colliders to the world";
    frames(1);  // behaviours start; their colliders join at the step after that
    EXPECT_EQ(s.physics().colliderCount(), 1u);
    frames(1);
    EXPECT_EQ(s.physics().colliderCount(), 3u);
    EXPECT_EQ(eventsOf("walker"), (std::vector<std::string>{"2 walker enter zone", "2 walker stay zone"}));

    // Grown and moved between steps: found as it is now, not where the world last had it.
    walker.getComponent<BoxCollider>()->size = Vec3(3);
    walker.transform().setPosition(Vec3(0.5f, 0, 4));
    ASSERT_TRUE(s.physics().raycast(Vec3(-10, 0, 3), Vec3(1, 0, 0), 20, hit));
    EXPECT_EQ(hit.gameObject(), &walker);
    EXPECT_NEAR(hit.point.x, 0.5f - 1.5f, 1e-3f);
    std::vector<Collider*> near;
    s.physics().overlapSphere(Vec3(0.5f, 0, 0), 0.1f, near, true);
    ASSERT_EQ(near.size(), 1u) << "the walker's old pose still answered";
    EXPECT_EQ(&near[0]->gameObject(), &zone);

    // A disabled collider is not found, whether it is in the world or waiting to join.
    walker.getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(s.physics().raycast(Vec3(-10, 0, 3), Vec3(1, 0, 0), 20, hit));
    GameObject& late = box("late", Vec3(0, 0, 8), Vec3(1), false);
    late.getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(s.physics().raycast(Vec3(-10, 0, 8), Vec3(1, 0, 0), 20, hit));
}

TEST_F(PhysicsTest, CapsuleWithFrozenRotationFallsAndRestsUpright) {
    box("ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20), false);
    GameObject& hero = s.createObject("hero");
    hero.transform().setPosition(Vec3(0, 3, 0));
    auto& rb = hero.addComponent<Rigidbody>();
    rb.freezeRotation = true;
    auto& cap = hero.addComponent<CapsuleCollider>();
    cap.radius = 0.3f;
    cap.height = 1.8f;
    cap.center = Vec3(0, 0.9f, 0);
    frames(10);
    EXPECT_LT(hero.transform().position().y, 2.9f);
    EXPECT_LT(rb.velocity().y, -1.0f);
    // A sideways shove would tip a free capsule over on contact with the ground.
    rb.setVelocity(Vec3(3, rb.velocity().y, 0));
    frames(200);
    EXPECT_NEAR(hero.transform().position().y, 0.0f, 0.05f);
    EXPECT_GT(glm::dot(hero.transform().up(), Vec3(0, 1, 0)), 0.9999f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.05f);

    // Asleep on the ground, it falls once the ground is gone.
    GameObject* ground = s.find("ground");
    ground->setActive(false);
    frames(5);
    EXPECT_LT(hero.transform().position().y, -0.05f);
    ground->setActive(true);

    // Setting the transform teleports the body; it falls again from there.
    hero.transform().setPosition(Vec3(4, 2, 0));
    frames(1);
    EXPECT_NEAR(hero.transform().position().x, 4.0f, 1e-3f);
    EXPECT_LT(hero.transform().position().y, 2.0f);
    EXPECT_GT(hero.transform().position().y, 1.9f);
}

// What leaves a zone while inside it, and how.
enum class Leave { DeactivateWalker, DestroyWalker, DisableCollider, DeactivateZone, DeactivateWalkerParent };

class LeaveInside : public PhysicsTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(LeaveInside, PairEndsWithOneExitToWhoeverIsStillActive) {
    const Leave how = GetParam();
    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    record(zone);
    GameObject& holder = s.createObject("holder");
    GameObject& walker = box("walker", Vec3(0.5f, 0, 0), Vec3(1), false, &holder.transform());
    record(walker);
    bool otherDestroyed = false;
    zone.getComponent<Recorder>()->onExit = [&](Collider& other) {
        otherDestroyed = other.gameObject().destroyed();
    };
    frames(3);
    ASSERT_EQ(eventsOf("zone").size(), 3u);  // enter and stay at 2, stay at 3
    log.clear();

    switch (how) {
        case Leave::DeactivateWalker:
            walker.setActive(false);
            break;
        case Leave::DestroyWalker:
            s.destroy(walker);
            break;
        case Leave::DisableCollider:
            walker.getComponent<BoxCollider>()->setEnabled(false);
            break;
        case Leave::DeactivateZone:
            zone.setActive(false);
            break;
        case Leave::DeactivateWalkerParent:
            holder.setActive(false);
            break;
    }
    frames(3);
    const bool zoneActive = how != Leave::DeactivateZone;
    const bool walkerActive = how == Leave::DeactivateZone || how == Leave::DisableCollider;
    EXPECT_EQ(eventsOf("zone"),
              zoneActive ? std::vector<std::string>{"4 zone exit walker"} : std::vector<std::string>{});
    EXPECT_EQ(eventsOf("walker"),
              walkerActive ? std::vector<std::string>{"4 walker exit zone"} : std::vector<std::string>{});
    EXPECT_EQ(otherDestroyed, how == Leave::DestroyWalker);
    if (how == Leave::DestroyWalker) return;

    // Back again: a fresh enter.
    log.clear();
    switch (how) {
        case Leave::DeactivateWalker:
            walker.setActive(true);
            break;
        case Leave::DisableCollider:
            walker.getComponent<BoxCollider>()->setEnabled(true);
            break;
        case Leave::DeactivateZone:
            zone.setActive(true);
            break;
        case Leave::DeactivateWalkerParent:
            holder.setActive(true);
            break;
        case Leave::DestroyWalker:
            break;
    }
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"7 zone enter walker", "7 zone stay walker"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveInside,
                         ::testing::Values(Leave::DeactivateWalker, Leave::DestroyWalker,
                                           Leave::DisableCollider, Leave::DeactivateZone,
                                           Leave::DeactivateWalkerParent),
                         [](const ::testing::TestParamInfo<Leave>& info) -> std::string {
                             switch (info.param) {
                                 case Leave::DeactivateWalker:
                                     return "DeactivateWalker";
                                 case Leave::DestroyWalker:
                                     return "DestroyWalker";
                                 case Leave::DisableCollider:
                                     return "DisableCollider";
                                 case Leave::DeactivateZone:
                                     return "DeactivateZone";
                                 case Leave::DeactivateWalkerParent:
                                     return "DeactivateWalkerParent";
                             }
                             return "Unknown";
                         });

TEST_F(PhysicsTest, HandlersThatDestroyDeactivateOrCreateAreSafe) {
    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    Recorder& z = record(zone);
    GameObject& note = box("note", Vec3(0.5f, 0, 0), Vec3(0.2f), false);
    record(note);
    GameObject& coin = box("coin", Vec3(-0.5f, 0, 0), Vec3(0.2f), false);
    record(coin);
    GameObject& extra = box("extra", Vec3(0, 0.5f, 0), Vec3(0.2f), false);
    record(extra);
    // On the note's enter the zone destroys it, hides the coin, and drops a new box into itself.
    z.onEnter = [&](Collider& other) {
        if (other.gameObject().name() != "note") return;
        s.destroy(other.gameObject());
        coin.setActive(false);
        GameObject& spawned = box("spawned", Vec3(0, -0.5f, 0), Vec3(0.2f), false);
        record(spawned);
        extra.getComponent<BoxCollider>()->size = Vec3(0.01f);
    };
    frames(3);
    // The note got its enter first and is owed an exit, but is destroyed; the coin is inactive and
    // never heard of the pair; extra still overlaps after shrinking; spawned joins after its start.
    EXPECT_EQ(eventsOf("zone"),
              (std::vector<std::string>{"2 zone enter note", "2 zone enter extra", "2 zone stay extra",
                                        "2 zone exit note", "3 zone enter spawned", "3 zone stay extra",
                                        "3 zone stay spawned"}));
    EXPECT_EQ(eventsOf("note"), std::vector<std::string>{});
    EXPECT_EQ(eventsOf("coin"), std::vector<std::string>{});
}

TEST_F(PhysicsTest, ExitFromHandlerDestroyingItsOwnObjectAndSceneTeardown) {
    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    Recorder& z = record(zone);
    box("a", Vec3(0.5f, 0, 0), Vec3(0.5f), false);
    box("b", Vec3(-0.5f, 0, 0), Vec3(0.5f), false);
    z.onStay = [&](Collider&) { s.destroy(zone); };
    frames(3);
    // Destroyed during its first stay: the other pair's stay is not sent to a dead zone.
    EXPECT_EQ(eventsOf("zone"),
              (std::vector<std::string>{"2 zone enter a", "2 zone enter b", "2 zone stay a"}));
    EXPECT_EQ(s.physics().colliderCount(), 2u);
    // Objects still overlapping when the scene goes away must not call back into anything.
    box("c", Vec3(0), Vec3(2), true);
    record(*s.find("a"));
    frames(2);
    engine.setScene(std::make_unique<Scene>(engine, "Next"));
}

TEST(PhysicsScene, ComponentsLoadFromSceneFiles) {
    Engine engine;
    Scene& s = engine.setScene(loadSceneFromString(engine, R"({"objects": [
        {"name": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
        {"name": "zone", "position": [0, 3, 0], "components": [{"type": "SphereCollider", "radius": 1, "isTrigger": true}]},
        {"name": "Hero", "position": [0, 2, 0], "components": [
            {"type": "Rigidbody", "freezeRotation": true, "mass": 70},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}]}]})",
                                                   "physics.json"));
    engine.frame(0.02f);
    std::vector<Collider*> inZone;
    s.physics().overlapSphere(Vec3(0, 3, 0), 0.1f, inZone, true);
    ASSERT_EQ(inZone.size(), 2u);  // the zone itself and the hero's capsule, 2 high from its feet
    EXPECT_EQ(inZone[1]->gameObject().name(), "Hero");
    EXPECT_EQ(inZone[1]->shape(), Collider::Shape::Capsule);
    for (int i = 0; i < 100; ++i) engine.frame(0.02f);
    EXPECT_NEAR(s.find("Hero")->transform().position().y, 0.0f, 0.05f);
}

// The scene file's own colliders that never change make no events with each other; the first change of
// either (a move, a new size) makes their pair count from that step on, and a collider made at run time
// counts from the start.
TEST_F(PhysicsTest, StillSceneCollidersMakeNoEventsUntilOneChanges) {
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({"objects": [
        {"name": "zone", "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
        {"name": "crate", "position": [0.5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
        {"name": "pad", "position": [-2, 0, 0],
         "components": [{"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true}]}]})",
                                                       "still.json"));
    GameObject& zone = *scene.find("zone");
    GameObject& crate = *scene.find("crate");
    GameObject& pad = *scene.find("pad");
    record(zone);
    record(crate);
    record(pad);
    frames(3);
    EXPECT_TRUE(eventsOf("zone").empty()) << "a still zone hears nothing of a still crate inside it";
    EXPECT_TRUE(eventsOf("crate").empty());

    // Made at run time inside the zone: counts, though it never moves either.
    GameObject& dropped = scene.createObject("dropped");
    dropped.transform().setPosition(Vec3(0, 0.7f, 0.7f));
    dropped.addComponent<BoxCollider>().size = Vec3(0.2f);
    frames(1);
    EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{"4 zone enter dropped", "4 zone stay dropped"}));
    log.clear();

    // A small move inside the zone is the crate's first change: the pair begins with it.
    crate.transform().setPosition(Vec3(0.6f, 0, 0));
    frames(2);
    EXPECT_EQ(eventsOf("crate"),
              (std::vector<std::string>{"5 crate enter zone", "5 crate stay zone", "6 crate stay zone"}));
    log.clear();
    // Out and back in, as any walker.
    crate.transform().setPosition(Vec3(3, 0, 0));
    frames(1);
    crate.transform().setPosition(Vec3(0.5f, 0, 0));
    frames(1);
    EXPECT_EQ(eventsOf("crate"),
              (std::vector<std::string>{"7 crate exit zone", "8 crate enter zone", "8 crate stay zone"}));
    log.clear();

    // Growing the pad until it reaches the zone is a change too.
    pad.getComponent<BoxCollider>()->size = Vec3(2.2f);
    frames(1);
    EXPECT_EQ(eventsOf("pad"), (std::vector<std::string>{"9 pad enter zone", "9 pad stay zone"}));
}

// Still scene colliders keep apart from each other in the world, not from queries: rays and overlaps
// find the still zone and the still crate, with and without triggers as asked, before and after either
// has changed.
TEST_F(PhysicsTest, QueriesSeeStillSceneColliders) {
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({"objects": [
        {"name": "zone", "position": [0, 2, 0],
         "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
        {"name": "crate", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]})",
                                                       "queries.json"));
    Physics& physics = scene.physics();
    for (int moved = 0; moved < 2; ++moved) {
        SCOPED_TRACE(moved);
        frames(2);
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20, hit, true));
        EXPECT_EQ(hit.gameObject()->name(), "zone");
        ASSERT_TRUE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20, hit));
        EXPECT_EQ(hit.gameObject()->name(), "crate");
        std::vector<Collider*> near;
        physics.overlapSphere(Vec3(0, 0.9f, 0), 0.5f, near);
        ASSERT_EQ(near.size(), 1u);
        EXPECT_EQ(near[0]->gameObject().name(), "crate");
        near.clear();
        physics.overlapSphere(Vec3(0, 0.9f, 0), 0.5f, near, true);
        EXPECT_EQ(near.size(), 2u);
        scene.find("zone")->transform().setPosition(Vec3(0, 2.1f, 0));
        scene.find("crate")->transform().setPosition(Vec3(0, 0.1f, 0));
    }
}

// Turning a cube a quarter turn leaves its bounding box as it was: a change the broadphase does not see,
// right after joining and much later.
TEST_F(PhysicsTest, AStillColliderTurnedInPlaceCountsAsChanged) {
    for (int wait : {0, 10}) {
        SCOPED_TRACE(wait);
        log.clear();
        Scene& scene = engine.setScene(loadSceneFromString(engine, R"({"objects": [
            {"name": "zone", "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
            {"name": "post", "position": [0, 0, -0.5], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}]})",
                                                           "turn.json"));
        record(*scene.find("zone"));
        frames(1 + wait);
        const int turnedAt = step() + 1;
        scene.find("post")->transform().setLocalEulerAngles(Vec3(0, 90, 0));
        frames(1);
        EXPECT_EQ(eventsOf("zone"), (std::vector<std::string>{std::to_string(turnedAt) + " zone enter post",
                                                              std::to_string(turnedAt) + " zone stay post"}));
    }
}

// What joins after the scene has started is changing from the start, even when it never moves: an
// object activated later, a collider enabled again, a child whose parent moves. Each gets its enter
// with the still zone it appears in.
TEST_F(PhysicsTest, CollidersThatAppearOrAreCarriedLaterOverAStillZoneGetTheirEnter) {
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({"objects": [
        {"name": "zone", "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]},
        {"name": "pile", "active": false, "position": [0.5, 0, 0],
         "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]},
        {"name": "post", "position": [-0.5, 0, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]},
        {"name": "stand", "position": [5, 0, 0], "children": [
            {"name": "sign", "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}]}]})",
                                                       "appear.json"));
    record(*scene.find("zone"));
    auto enters = [&] {
        std::vector<std::string> out;
        for (const std::string& line : eventsOf("zone"))
            if (line.find(" enter ") != std::string::npos) out.push_back(line);
        return out;
    };
    frames(3);
    EXPECT_TRUE(eventsOf("zone").empty());

    const int at = step() + 1;
    scene.find("pile")->setActive(true);
    frames(1);
    EXPECT_EQ(enters(), std::vector<std::string>{std::to_string(at) + " zone enter pile"});

    auto* post = scene.find("post")->getComponent<BoxCollider>();
    post->setEnabled(false);
    frames(1);
    post->setEnabled(true);
    frames(1);
    EXPECT_EQ(enters(), (std::vector<std::string>{std::to_string(at) + " zone enter pile",
                                                  std::to_string(at + 2) + " zone enter post"}));

    scene.find("stand")->transform().setPosition(Vec3(0, 0.5f, 0));
    frames(1);
    EXPECT_EQ(enters(), (std::vector<std::string>{std::to_string(at) + " zone enter pile",
                                                  std::to_string(at + 2) + " zone enter post",
                                                  std::to_string(at + 3) + " zone enter sign"}));
}

TEST(PhysicsRegistry, ComponentsAreLoadableByName) {
    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider"})
        EXPECT_NE(findComponentType(name), nullptr) << name;
}

}  // namespace

namespace {

// Zone hooks a registered type has no code for are never called; a subclass it does not know of (not
// registered itself) keeps every hook it adds.
struct StayOnly : Behaviour {
    RESORT_COMPONENT(StayOnly)
    std::vector<std::string>* log = nullptr;
    void onZoneStay(Collider& other) override { note("stay", other); }
    void note(const char* what, Collider& other) {
        log->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
    }
};
struct EnterToo : StayOnly {
    void onZoneEnter(Collider& other) override { note("enter", other); }
};
struct Quiet : Behaviour {
    RESORT_COMPONENT(Quiet)
};
struct UpdatesPrivately : Behaviour {
    RESORT_COMPONENT(UpdatesPrivately)
  private:
    void update() override {}
    void onZoneExit(Collider&) override {}
};

}  // namespace

TEST_F(PhysicsTest, ZoneHooksGoOnlyToCodeThatHasThem) {
    StayOnly stayOnly;
    EnterToo enterToo;
    Quiet quiet;
    UpdatesPrivately updatesPrivately;
    Recorder unregistered;
    const struct {
        const Component* c;
        uint8_t hooks;
    } cases[] = {
        {&stayOnly, Behaviour::kZoneStayHook},
        {&enterToo, Behaviour::kAllHooks},
        {&quiet, 0},
        {&updatesPrivately, Behaviour::kUpdateHook | Behaviour::kZoneExitHook},
        {&unregistered, Behaviour::kAllHooks},
    };
    for (const auto& k : cases) EXPECT_EQ(k.c->overriddenHooks(), k.hooks) << typeid(*k.c).name();

    GameObject& zone = box("zone", Vec3(0), Vec3(2), true);
    zone.addComponent<Quiet>();
    GameObject& a = box("a", Vec3(0.5f, 0, 0), Vec3(0.5f), false);
    GameObject& b = box("b", Vec3(-0.5f, 0, 0), Vec3(0.5f), false);
    a.addComponent<StayOnly>().log = &log;
    b.addComponent<EnterToo>().log = &log;
    EXPECT_FALSE(zone.hearsZone(Behaviour::kZoneStayHook));
    EXPECT_TRUE(a.hearsZone(Behaviour::kZoneStayHook));
    EXPECT_FALSE(a.hearsZone(Behaviour::kZoneEnterHook));
    frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"b enter zone", "a stay zone", "b stay zone", "a stay zone",
                                             "b stay zone"}));
}
