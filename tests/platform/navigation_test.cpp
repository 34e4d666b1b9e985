#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/registry.h"
#include "platform/scene.h"

using namespace resort;

namespace {

constexpr float kDt = 1.0f / 60;

// A flat ground (top at y = groundY) of `w` × `d` metres centred on the origin, optional obstacles.
struct NavWorld {
    Engine engine;
    Scene& s = engine.setScene(std::make_unique<Scene>(engine, "T"));

    GameObject& ground(float w, float d, float groundY = 0.0f, Vec3 at = Vec3(0.0f)) {
        GameObject& g = s.createObject("Ground");
        g.transform().setPosition(at + Vec3(0, groundY - 0.5f, 0));
        NavSurface& n = g.addComponent<NavSurface>();
        n.size = Vec3(w, 1.0f, d);
        return g;
    }
    GameObject& obstacle(Vec3 at, Vec3 size, float yawDegrees = 0.0f) {
        GameObject& o = s.createObject("Obstacle");
        o.transform().setPosition(at);
        o.transform().setEulerAngles(Vec3(0, yawDegrees, 0));
        NavSurface& n = o.addComponent<NavSurface>();
        n.size = size;
        n.kind = "obstacle";
        return o;
    }
    NavAgent& agent(Vec3 at, const char* name = "Agent") {
        GameObject& g = s.createObject(name);
        g.transform().setPosition(at);
        return g.addComponent<NavAgent>();
    }
    void run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) engine.frame(kDt);
    }
    // Steps until the agent arrives; returns false on timeout.
    bool runUntilArrived(NavAgent& a, float maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds / kDt); ++i) {
            engine.frame(kDt);
            if (a.hasArrived()) return true;
        }
        return false;
    }
};

float flatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

TEST(Navigation, ComponentsAreRegistered) {
    EXPECT_NE(findComponentType("NavSurface"), nullptr);
    EXPECT_NE(findComponentType("NavAgent"), nullptr);
}

TEST(Navigation, AgentReachesDestinationAroundObstacle) {
    NavWorld w;
    w.ground(40, 40);
    w.obstacle(Vec3(0, 1, 0), Vec3(10, 2, 2));
    w.s.navigation().build();
    ASSERT_TRUE(w.s.navigation().isBuilt());

    NavAgent& a = w.agent(Vec3(0, 0, -10));
    a.stoppingDistance = 0.5f;
    w.engine.frame(kDt);
    ASSERT_TRUE(a.setDestination(Vec3(0, 0, 10)));
    bool crossed = false;
    for (int i = 0; i < 60 * 30 && !a.hasArrived(); ++i) {
        w.engine.frame(kDt);
        const Vec3 p = a.transform().position();
        if (std::abs(p.x) < 5.0f && std::abs(p.z) < 1.0f) crossed = true;
    }
    ASSERT_TRUE(a.hasArrived());
    EXPECT_FALSE(crossed);
    w.run(1.0f);  // comes to rest
    const Vec3 p = a.transform().position();
    EXPECT_LE(flatDistance(p, Vec3(0, 0, 10)), 0.5f + 0.1f);
    EXPECT_NEAR(p.y, 0.0f, 0.02f);
    EXPECT_GT(w.s.navigation().pathLength(Vec3(0, 0, -10), Vec3(0, 0, 10)), 20.0f + 2.0f);
}

TEST(Navigation, StandsOnTheGroundAtItsHeight) {
    for (float groundY : {0.0f, 1.0f, 0.3f}) {
        NavWorld w;
        w.ground(20, 20, groundY);
        w.s.navigation().build();
        NavAgent& a = w.agent(Vec3(0, groundY + 3.0f, 0));
        ASSERT_TRUE(a.setDestination(Vec3(5, 0, 5)));
        w.run(0.2f);
        EXPECT_NEAR(a.transform().position().y, groundY, 0.11f) << "ground " << groundY;
        Vec3 p;
        ASSERT_TRUE(w.s.navigation().nearestPoint(Vec3(2, groundY + 1, 2), p));
        EXPECT_NEAR(p.y, groundY, 0.11f);
    }
}
