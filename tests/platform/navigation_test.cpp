#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "support/nav_world.h"

using namespace resort;

namespace {

using test::NavWorld;
constexpr float kDt = NavWorld::kDt;

// The open 40 × 40 ground most walking cases use, and an agent on its west side to send east.
struct OpenGround : ::testing::Test, NavWorld {
    static constexpr Vec3 kWest{-10, 0, 0};
    static constexpr Vec3 kEast{10, 0, 0};
    NavAgent& walker() {
        ground(40, 40);
        s.navigation().build();
        return agent(kWest);
    }
};

float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

TEST(Navigation, ComponentsAreRegistered) {
    EXPECT_NE(findComponentType("NavSurface"), nullptr);
    EXPECT_NE(findComponentType("NavAgent"), nullptr);
}

// The obstacle blocks the straight line; the agent walks around it, never inside its box grown by the
// agent's clearance, and stops at its stopping distance. Rotated and scaled boxes cut their true shape.
struct AroundCase {
    const char* name;
    float yaw;
    Vec3 parentScale;
    float stoppingDistance;
};

class AroundObstacle : public ::testing::TestWithParam<AroundCase> {};

TEST_P(AroundObstacle, AgentReachesDestinationAroundIt) {
    const AroundCase& c = GetParam();
    NavWorld w;
    w.ground(40, 40);
    GameObject& parent = w.s.createObject("Parent");
    parent.transform().setLocalScale(c.parentScale);
    GameObject& o = w.obstacle(Vec3(0, 1, 0), Vec3(10, 2, 2), c.yaw);
    o.transform().setParent(&parent.transform(), false);
    w.s.navigation().build();
    ASSERT_TRUE(w.s.navigation().isBuilt());

    NavAgent& a = w.agent(Vec3(0, 0, -12));
    a.stoppingDistance = c.stoppingDistance;
    ASSERT_TRUE(a.setDestination(Vec3(0, 0, 12)));
    bool crossed = false;
    for (int i = 0; i < 60 * 30 && !a.hasArrived(); ++i) {
        w.engine.frame(kDt);
        // In the obstacle's own space its box is 10 × 2; the mesh keeps the agent a clearance off it.
        const Vec3 local = o.transform().inverseTransformPoint(a.transform().position());
        if (std::abs(local.x) < 5.0f && std::abs(local.z) < 1.0f) crossed = true;
    }
    ASSERT_TRUE(a.hasArrived()) << "yaw " << c.yaw;
    EXPECT_FALSE(crossed) << "yaw " << c.yaw;
    w.run(1.0f);  // comes to rest
    const Vec3 p = a.transform().position();
    EXPECT_LE(flatDistance(p, Vec3(0, 0, 12)), c.stoppingDistance + 0.1f) << "yaw " << c.yaw;
    EXPECT_GE(flatDistance(p, Vec3(0, 0, 12)), c.stoppingDistance - 0.1f) << "yaw " << c.yaw;
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.remainingDistance(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Navigation, AroundObstacle,
                         ::testing::Values(AroundCase{"Straight", 0, Vec3(1), 0.0f},
                                           AroundCase{"Turned45StopsHalfAMetreShort", 45, Vec3(1), 0.5f},
                                           AroundCase{"Turned90UnderScaledParentStopsAMetreShort", 90,
                                                      Vec3(2, 1, 0.5f), 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Navigation, PathGoesAroundObstacle) {
    NavWorld w;
    w.ground(40, 40);
    w.obstacle(Vec3(0, 1, 0), Vec3(10, 2, 2));
    w.s.navigation().build();
    const float around = w.s.navigation().pathLength(Vec3(0, 0, -10), Vec3(0, 0, 10));
    EXPECT_GT(around, 20.5f);
    EXPECT_LT(around, 2 * std::hypot(5.4f, 10.0f) + 0.5f);
    EXPECT_NEAR(w.s.navigation().pathLength(Vec3(-15, 0, -10), Vec3(-15, 0, 10)), 20.0f, 0.05f);
}

struct HeightCase {
    const char* name;
    float groundY;
};

class GroundHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(GroundHeight, AgentStandsOnTheGroundAtItsHeight) {
    const float groundY = GetParam().groundY;
    NavWorld w;
    w.ground(20, 20, groundY);
    w.s.navigation().build();
    NavAgent& a = w.agent(Vec3(0, groundY + 3.0f, 0));
    ASSERT_TRUE(a.setDestination(Vec3(5, 0, 5)));
    w.run(0.2f);
    EXPECT_NEAR(a.transform().position().y, groundY, 0.01f) << "ground " << groundY;
    Vec3 p;
    ASSERT_TRUE(w.s.navigation().nearestPoint(Vec3(2, groundY + 1, 2), p));
    EXPECT_NEAR(p.y, groundY, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Navigation, GroundHeight,
                         ::testing::Values(HeightCase{"AtZero", 0.0f}, HeightCase{"OneMetreUp", 1.0f},
                                           HeightCase{"SlightlyUp", 0.3f}, HeightCase{"BelowZero", -0.77f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Disabling takes the agent out of the crowd at once; enabling puts it back where its object now stands.
TEST_F(OpenGround, DisabledAgentStandsStillAndResumesWhenEnabled) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.setDestination(kEast));
    run(1.0f);
    ASSERT_GT(a.transform().position().x, -9.0f);
    EXPECT_EQ(s.navigation().crowdAgentCount(), 1);

    a.setEnabled(false);
    EXPECT_EQ(s.navigation().crowdAgentCount(), 0);
    const Vec3 still = a.transform().position();
    run(1.0f);
    EXPECT_EQ(a.transform().position(), still);
    EXPECT_EQ(a.velocity(), Vec3(0.0f));

    // Moved by others while disabled (a tween, a slide), then enabled again: it starts from there.
    a.transform().setPosition(Vec3(0, 0.7f, 5));
    a.setEnabled(true);
    ASSERT_TRUE(a.setDestination(kEast));
    engine.frame(kDt);
    EXPECT_LT(flatDistance(a.transform().position(), Vec3(0, 0, 5)), 0.1f);
    EXPECT_NEAR(a.transform().position().y, 0.0f, 0.01f);
    ASSERT_TRUE(runUntilArrived(a, 10));
    EXPECT_LT(flatDistance(a.transform().position(), kEast), 0.1f);

    // Deactivating the object counts as disabling; destroying it leaves the crowd for good.
    ASSERT_TRUE(a.setDestination(kWest));
    run(0.5f);
    a.gameObject().setActive(false);
    EXPECT_EQ(s.navigation().crowdAgentCount(), 0);
    EXPECT_FALSE(a.hasPath());
    a.gameObject().setActive(true);
    engine.frame(kDt);
    EXPECT_EQ(s.navigation().crowdAgentCount(), 1);
    s.destroy(a.gameObject());
    EXPECT_EQ(s.navigation().crowdAgentCount(), 0);
    run(0.5f);
}

// On a straight open line, after accelerating, the agent covers `speed` metres a second; a new speed
// set during the walk applies at once.
struct SpeedCase {
    const char* name;
    float speed;
};

class WalkingSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(WalkingSpeed, AgentWalksAtItsSpeed) {
    const float speed = GetParam().speed;
    NavWorld w;
    w.ground(10, 120);
    w.s.navigation().build();
    NavAgent& a = w.agent(Vec3(0, 0, -55));
    a.speed = speed;
    ASSERT_TRUE(a.setDestination(Vec3(0, 0, 55)));
    w.run(1.5f);
    float z0 = a.transform().position().z;
    w.run(2.0f);
    EXPECT_NEAR((a.transform().position().z - z0) / 2.0f, speed, 0.03f * speed) << "speed " << speed;
    EXPECT_NEAR(glm::length(a.velocity()), speed, 0.03f * speed);

    a.speed = speed * 0.5f;
    w.run(1.0f);
    z0 = a.transform().position().z;
    w.run(1.0f);
    EXPECT_NEAR(a.transform().position().z - z0, speed * 0.5f, 0.03f * speed) << "halved " << speed;
}

INSTANTIATE_TEST_SUITE_P(Navigation, WalkingSpeed,
                         ::testing::Values(SpeedCase{"Stroll", 1.5f}, SpeedCase{"Walk", 3.5f},
                                           SpeedCase{"Run", 6.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenGround, HeadingFollowsMotionOnly) {
    NavAgent& a = walker();
    a.angularSpeed = 0.0f;
    ASSERT_TRUE(a.setDestination(kEast));
    run(1.0f);
    const Vec3 f = a.transform().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);

    // Turning at a limited rate: half a turn at 180°/s takes about a second.
    a.angularSpeed = 180.0f;
    ASSERT_TRUE(a.setDestination(kWest));
    run(0.25f);
    EXPECT_GT(a.transform().forward().x, 0.3f);
    run(1.25f);
    EXPECT_LT(a.transform().forward().x, -0.99f);

    // Standing still, the heading others give it stays.
    ASSERT_TRUE(runUntilArrived(a, 10));
    run(0.5f);
    a.transform().setEulerAngles(Vec3(0, 30, 0));
    run(1.0f);
    EXPECT_NEAR(a.transform().eulerAngles().y, 30.0f, 0.01f);
}

namespace {
// Adds one walking agent per frame from its update, as a spawner does during play.
class Spawner : public Behaviour {
  public:
    int left = 0;
    std::vector<NavAgent*> made;
    void update() override {
        if (left <= 0) return;
        const int i = static_cast<int>(made.size());
        GameObject& g = scene().createObject("Customer" + std::to_string(i));
        g.transform().setPosition(Vec3(0, 0, -22 - i / 5));
        NavAgent& a = g.addComponent<NavAgent>();
        a.radius = 0.3f;
        a.setDestination(
            Vec3(-18 + 2.0f * static_cast<float>(i % 19), 0, 4 + 2.0f * static_cast<float>(i / 19)));
        made.push_back(&a);
        --left;
    }
};
}  // namespace

// Agents created during play join the crowd, which grows past its first capacity without losing anyone.
TEST(Navigation, AgentsAddedDuringPlayAllArrive) {
    NavWorld w;
    w.ground(40, 70, 0.0f, Vec3(0, 0, -10));
    w.s.navigation().build();
    Spawner& spawner = w.s.createObject("Spawner").addComponent<Spawner>();
    spawner.left = 100;
    const int first = w.s.navigation().crowdCapacity();
    w.run(40.0f);
    ASSERT_EQ(spawner.made.size(), 100u);
    EXPECT_EQ(w.s.navigation().crowdAgentCount(), 100);
    EXPECT_GE(w.s.navigation().crowdCapacity(), 100);
    EXPECT_GT(w.s.navigation().crowdCapacity(), first);
    int arrived = 0;
    for (NavAgent* a : spawner.made)
        if (a->hasArrived() && flatDistance(a->transform().position(), a->destination()) < 0.3f) ++arrived;
    EXPECT_EQ(arrived, 100);
}

// When the crowd outgrows its room, the agents under way keep the paths planned for them: no one stops to
// wait for a new one, and everyone still arrives.
TEST(Navigation, GrowingCrowdKeepsTripsUnderWay) {
    NavWorld w;
    w.ground(40, 120);
    for (int i = 0; i < 4; ++i)
        w.obstacle(Vec3(i % 2 == 0 ? -6.0f : 6.0f, 1, -30.0f + 20.0f * static_cast<float>(i)),
                   Vec3(28, 2, 1));
    w.s.navigation().build();
    const int room = w.s.navigation().crowdCapacity();
    std::vector<NavAgent*> agents;
    for (int i = 0; i < room; ++i) {
        // Rows of the destination are 4 m apart and their places 2.4 m, so no one who has arrived stands
        // in the way of another.
        const float col = static_cast<float>(i % 16);
        const float row = static_cast<float>(i / 16);
        NavAgent& a = w.agent(Vec3(-18.0f + 2.4f * col, 0, -56.0f + 1.5f * row));
        a.radius = 0.35f;
        ASSERT_TRUE(a.setDestination(Vec3(18.0f - 2.4f * col - 1.2f * (i / 16 % 2), 0, 56.0f - 4.0f * row)));
        agents.push_back(&a);
    }
    auto planned = [&] {
        return std::all_of(agents.begin(), agents.end(), [](NavAgent* a) { return a->hasPath(); });
    };
    for (int f = 0; f < 60 * 10 && !planned(); ++f) w.engine.frame(kDt);
    ASSERT_TRUE(planned());
    w.agent(Vec3(0, 0, 0));
    w.engine.frame(kDt);
    ASSERT_GT(w.s.navigation().crowdCapacity(), room);
    int waiting = 0;
    for (NavAgent* a : agents)
        if (!a->hasPath() || a->pathPending()) ++waiting;
    EXPECT_EQ(waiting, 0);
    auto arrived = [&] {
        return std::count_if(agents.begin(), agents.end(), [](NavAgent* a) {
            return a->hasArrived() && flatDistance(a->transform().position(), a->destination()) < 0.3f;
        });
    };
    for (int f = 0; f < 60 * 90 && arrived() < room; ++f) w.engine.frame(kDt);
    EXPECT_EQ(arrived(), room);
}

// A rebuild (here with a new obstacle on the way) keeps every agent where it was and on its trip.
TEST(Navigation, RebuildKeepsAgentsAndTrips) {
    NavWorld w;
    w.ground(40, 40);
    w.s.navigation().build();
    NavAgent& a = w.agent(Vec3(0, 0, -12));
    NavAgent& idle = w.agent(Vec3(8, 0, 8));
    ASSERT_TRUE(a.setDestination(Vec3(0, 0, 12)));
    w.run(1.0f);
    const Vec3 before = a.transform().position();
    GameObject& wall = w.obstacle(Vec3(0, 1, 0), Vec3(16, 2, 2));
    w.s.navigation().build();
    EXPECT_EQ(w.s.navigation().crowdAgentCount(), 2);
    EXPECT_LT(glm::length(a.transform().position() - before), 0.05f);
    bool crossed = false;
    for (int i = 0; i < 60 * 30 && !a.hasArrived(); ++i) {
        w.engine.frame(kDt);
        const Vec3 p = a.transform().position();
        if (std::abs(p.x) < 8.0f && std::abs(p.z) < 1.0f) crossed = true;
    }
    EXPECT_TRUE(a.hasArrived());
    EXPECT_FALSE(crossed);
    EXPECT_LT(flatDistance(idle.transform().position(), Vec3(8, 0, 8)), 0.05f);

    // Removing the wall and rebuilding opens the straight line again.
    w.s.destroy(wall);
    w.s.navigation().build();
    EXPECT_NEAR(w.s.navigation().pathLength(Vec3(0, 0, -12), Vec3(0, 0, 12)), 24.0f, 0.05f);
}

// Trips longer than the crowd plans ahead are fed to it in stretches and still end at the destination.
TEST(Navigation, LongTripThroughManyPolygons) {
    NavWorld w;
    w.ground(16, 460, 0.0f, Vec3(0, 0, -210));
    // A forest of pillars breaks the area into many small polygons.
    for (int row = 0; row < 170; ++row)
        for (int col = 0; col < 5; ++col)
            w.obstacle(Vec3(-6.0f + 3.0f * col + (row % 2 ? 1.5f : 0.0f), 1, -10.0f - 2.5f * row),
                       Vec3(1, 2, 1));
    w.s.navigation().build();
    ASSERT_GT(w.s.navigation().polygonCount(), 1000);
    NavAgent& a = w.agent(Vec3(0, 0, 15));
    a.speed = 8.0f;
    a.acceleration = 20.0f;
    ASSERT_TRUE(a.setDestination(Vec3(0, 0, -430)));
    EXPECT_GT(a.remainingDistance(), 435.0f);
    ASSERT_TRUE(w.runUntilArrived(a, 120));
    EXPECT_LT(flatDistance(a.transform().position(), a.destination()), 0.1f);
    EXPECT_LT(flatDistance(a.destination(), Vec3(0, 0, -430)), 1.5f);
}

// A destination off the mesh snaps to the nearest mesh point; one far from any fails and changes nothing.
TEST(Navigation, DestinationsSnapToTheMesh) {
    NavWorld w;
    w.ground(20, 20);
    NavAgent& early = w.agent(Vec3(0, 0, 0));
    EXPECT_FALSE(early.setDestination(Vec3(1, 0, 1)));  // no mesh yet
    w.s.navigation().build();
    NavAgent& a = w.agent(Vec3(0, 0, 0));
    const float clearance = w.s.navigation().settings().agentRadius;
    ASSERT_TRUE(a.setDestination(Vec3(15, 0, 0)));
    EXPECT_NEAR(a.destination().x, 10.0f - clearance, 0.3f);
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.setDestination(Vec3(500, 0, 0)));
    EXPECT_NEAR(a.destination().x, 10.0f - clearance, 0.3f);
    ASSERT_TRUE(w.runUntilArrived(a, 10));

    Vec3 p;
    EXPECT_FALSE(w.s.navigation().samplePosition(Vec3(15, 0, 0), 2.0f, p));
    EXPECT_TRUE(w.s.navigation().samplePosition(Vec3(15, 0, 0), 6.0f, p));
    EXPECT_FALSE(w.s.navigation().nearestPoint(Vec3(0, 0, 300), p));
    EXPECT_LT(w.s.navigation().pathLength(Vec3(0, 0, 0), Vec3(0, 0, 300)), 0.0f);
}

// An agent whose object stands far from the mesh (a spawn spot beyond its end) is put on the mesh.
TEST(Navigation, AgentFarFromTheMeshJoinsAtItsNearestPoint) {
    NavWorld w;
    w.ground(20, 20);
    w.s.navigation().build();
    NavAgent& a = w.agent(Vec3(0, 0, -80));
    w.engine.frame(kDt);
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_NEAR(a.transform().position().z, -10.0f + w.s.navigation().settings().agentRadius, 0.3f);
}

TEST_F(OpenGround, WarpAndOutsideMovesRelocateTheAgent) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.setDestination(kEast));
    run(0.5f);
    ASSERT_TRUE(a.warp(Vec3(0, 0, 10)));
    EXPECT_EQ(a.transform().position(), Vec3(0, 0, 10));
    EXPECT_TRUE(a.pathPending() || a.hasPath());  // the trip goes on from there
    run(0.5f);
    EXPECT_LT(a.transform().position().z, 9.9f);

    // A teleport by other code while enabled is followed too.
    a.transform().setPosition(Vec3(5, 0, -15));
    engine.frame(kDt);
    EXPECT_LT(flatDistance(a.transform().position(), Vec3(5, 0, -15)), 0.2f);
    ASSERT_TRUE(runUntilArrived(a, 15));
    EXPECT_LT(flatDistance(a.transform().position(), kEast), 0.1f);
}

TEST_F(OpenGround, StopAndPause) {
    NavAgent& a = walker();
    ASSERT_TRUE(a.setDestination(kEast));
    run(1.0f);
    a.setStopped(true);
    run(1.0f);  // brakes
    Vec3 p = a.transform().position();
    run(1.0f);
    EXPECT_LT(glm::length(a.transform().position() - p), 0.01f);
    EXPECT_TRUE(a.isStopped());
    EXPECT_TRUE(a.hasPath());
    a.setStopped(false);
    run(1.0f);
    EXPECT_GT(a.transform().position().x, p.x + 1.0f);

    a.stop();
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.hasArrived());
    run(1.0f);
    p = a.transform().position();
    run(1.0f);
    EXPECT_LT(glm::length(a.transform().position() - p), 0.01f);
}

// Same inputs, same walk: nothing depends on the wall clock or on addresses.
TEST(Navigation, Deterministic) {
    auto walk = [] {
        NavWorld w;
        w.ground(40, 40);
        w.obstacle(Vec3(0, 1, 0), Vec3(6, 2, 6));
        w.s.navigation().build();
        std::vector<NavAgent*> agents;
        for (int i = 0; i < 12; ++i) {
            const float x = -15.0f + 2.5f * static_cast<float>(i);
            agents.push_back(&w.agent(Vec3(x, 0, -12)));
            agents.back()->setDestination(Vec3(-x, 0, 12));
        }
        w.run(6.0f);
        std::vector<Vec3> out;
        for (NavAgent* a : agents) out.push_back(a->transform().position());
        return out;
    };
    EXPECT_EQ(walk(), walk());
}

// Past a hundred agents each one steers more cheaply. Two streams of 70 cross through the gaps of a
// broken wall to the far edges of the ground: everyone still arrives, on the spot asked for (no wall kept
// anyone short of the edge), no one walks through the wall, and a second run walks the same way.
TEST(Navigation, LargeCrowdCrossesAndArrivesTheSameWayEveryTime) {
    constexpr int kPerSide = 70;
    auto walk = [] {
        NavWorld w;
        w.ground(60, 60);
        for (float x : {-20.0f, 0.0f, 20.0f}) w.obstacle(Vec3(x, 1, 0), Vec3(12, 2, 2));
        w.s.navigation().build();
        std::vector<NavAgent*> agents;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kPerSide; ++i) {
                const float x = -27.6f + 0.8f * static_cast<float>(i);
                const float z = side == 0 ? -26.0f : 26.0f;
                NavAgent& a = w.agent(Vec3(x, 0, z));
                a.radius = 0.35f;
                agents.push_back(&a);
                EXPECT_TRUE(a.setDestination(Vec3(-x, 0, side == 0 ? 29.4f : -29.4f)));
            }
        bool throughWall = false;
        for (int f = 0; f < 60 * 90; ++f) {
            w.engine.frame(kDt);
            bool all = true;
            for (NavAgent* a : agents) {
                const Vec3 p = a->transform().position();
                for (float x : {-20.0f, 0.0f, 20.0f})
                    if (std::abs(p.x - x) < 6.0f && std::abs(p.z) < 1.0f) throughWall = true;
                all = all && a->hasArrived();
            }
            if (all) break;
        }
        EXPECT_FALSE(throughWall);
        std::vector<Vec3> out;
        int arrived = 0;
        for (NavAgent* a : agents) {
            if (a->hasArrived() && flatDistance(a->transform().position(), a->destination()) < 0.3f)
                ++arrived;
            out.push_back(a->transform().position());
        }
        EXPECT_EQ(arrived, 2 * kPerSide);
        return out;
    };
    EXPECT_EQ(walk(), walk());
}

// A large crowd is updated every other frame; its walkers still move every frame at their pace (no
// frame standing still, none jumping two frames ahead), and an object moved by others on either kind of
// frame stays where it was put.
TEST(Navigation, LargeCrowdMovesEveryFrameAndFollowsOutsideMoves) {
    NavWorld w;
    w.ground(80, 80);
    w.s.navigation().build();
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 120; ++i) {
        const Vec3 at(-35.0f + 3.0f * static_cast<float>(i % 10), 0,
                      -33.0f + 5.0f * static_cast<float>(i / 10));
        NavAgent& a = w.agent(at);
        a.speed = 2.0f;
        ASSERT_TRUE(a.setDestination(at + Vec3(40, 0, 0)));
        agents.push_back(&a);
    }
    w.run(2.0f);  // up to speed
    for (int f = 0; f < 30; ++f) {
        std::vector<Vec3> before;
        for (NavAgent* a : agents) before.push_back(a->transform().position());
        w.engine.frame(kDt);
        for (size_t i = 0; i < agents.size(); ++i) {
            const float moved = flatDistance(agents[i]->transform().position(), before[i]);
            EXPECT_GT(moved, 0.5f * 2.0f * kDt) << "agent " << i << " frame " << f;
            EXPECT_LT(moved, 1.5f * 2.0f * kDt) << "agent " << i << " frame " << f;
        }
    }
    for (int parity = 0; parity < 2; ++parity) {
        NavAgent& a = *agents[static_cast<size_t>(parity)];
        const Vec3 spot(10.0f, 0, 30.0f + 3.0f * static_cast<float>(parity));
        a.transform().setPosition(spot);
        w.engine.frame(kDt);
        EXPECT_LT(flatDistance(a.transform().position(), spot), 0.1f) << "parity " << parity;
    }
}

// The crowd steps every other frame however small it is: a lone walker moves on every frame at its pace,
// and its turn towards a new heading is spread over the steps, never taken in one jump.
TEST(Navigation, ALoneWalkerMovesEveryFrameAndTurnsGradually) {
    NavWorld w;
    w.ground(40, 40);
    w.s.navigation().build();
    NavAgent& a = w.agent(Vec3(-10, 0, 0));
    a.speed = 2.0f;
    a.angularSpeed = 180.0f;
    ASSERT_TRUE(a.setDestination(Vec3(10, 0, 0)));
    w.run(2.0f);
    for (int f = 0; f < 20; ++f) {
        const Vec3 before = a.transform().position();
        w.engine.frame(kDt);
        const float moved = flatDistance(a.transform().position(), before);
        EXPECT_GT(moved, 0.5f * 2.0f * kDt) << "frame " << f;
        EXPECT_LT(moved, 1.5f * 2.0f * kDt) << "frame " << f;
    }
    ASSERT_TRUE(a.setDestination(a.transform().position() + Vec3(0, 0, 10)));
    for (int f = 0; f < 60; ++f) {
        const Vec3 before = a.transform().forward();
        w.engine.frame(kDt);
        const float turned =
            glm::degrees(std::acos(std::clamp(glm::dot(before, a.transform().forward()), -1.0f, 1.0f)));
        EXPECT_LE(turned, 180.0f * 2.0f * kDt + 0.5f) << "frame " << f;
    }
    EXPECT_GT(a.transform().forward().z, 0.9f);
}

TEST(Navigation, BuildRefusesUnknownKindAndNeedsWalkableGround) {
    NavWorld w;
    NavSurface& bad = w.s.createObject("Odd").addComponent<NavSurface>();
    bad.kind = "lava";
    try {
        w.s.navigation().build();
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Odd"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("lava"), std::string::npos);
    }
    bad.kind = "obstacle";
    w.s.navigation().build();
    EXPECT_FALSE(w.s.navigation().isBuilt());
    NavAgent& a = w.agent(Vec3(0, 0, 0));
    w.run(0.1f);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_EQ(a.transform().position(), Vec3(0.0f));
}

// Walkers far apart walk on their own; once they near each other they must steer round each other
// again in time, head-on as well as crossing.
TEST(Navigation, WalkersComingFromAfarStillPassEachOther) {
    for (const float angle : {270.0f, 180.0f}) {
        NavWorld w;
        w.ground(60, 60);
        w.s.navigation().build();
        const Vec3 dir(std::sin(glm::radians(angle)), 0, std::cos(glm::radians(angle)));
        NavAgent& a = w.agent(Vec3(-20, 0, 0));
        NavAgent& b = w.agent(Vec3(0, 0, 0) - 20.0f * dir);
        ASSERT_TRUE(a.setDestination(Vec3(20, 0, 0)));
        ASSERT_TRUE(b.setDestination(20.0f * dir));
        float closest = 1e9f;
        for (int i = 0; i < 60 * 30 && !(a.hasArrived() && b.hasArrived()); ++i) {
            w.engine.frame(kDt);
            closest = std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
        }
        EXPECT_TRUE(a.hasArrived() && b.hasArrived()) << "angle " << angle;
        EXPECT_GT(closest, 0.8f * (a.radius + b.radius)) << "angle " << angle;
    }
}
