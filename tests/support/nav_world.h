// Test and benchmark support: an empty scene to lay out walkable ground, obstacles and walking agents in,
// stepped at fixed 1/60 s frames.
#pragma once

#include <cmath>
#include <memory>

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/scene.h"

namespace resort::test {

struct NavWorld {
    static constexpr float kDt = 1.0f / 60;

    Engine engine;
    Scene& s = engine.setScene(std::make_unique<Scene>(engine, "NavWorld"));

    // A flat ground (top at y = groundY) of `w` × `d` metres centred on `at`.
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

}  // namespace resort::test
