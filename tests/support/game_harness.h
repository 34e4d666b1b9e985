// Test support: an engine with an in-memory preference store, a scene fixture loaded into it, scripted
// pointer input and fixed 1/60 s frames.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace resort::test {

class GameHarness {
  public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit GameHarness(uint64_t seed = 1) : engine_(config(seed)) {}

    Engine& engine() { return engine_; }
    Scene& scene() {
        if (!engine_.scene()) throw std::runtime_error("no scene loaded");
        return *engine_.scene();
    }
    PrefStore& prefs() { return engine_.prefs(); }

    // Loads tests/fixtures/<name>.json and installs it.
    Scene& load(const std::string& fixture) {
        return engine_.setScene(
            loadSceneFile(engine_, std::string(RESORT_FIXTURE_DIR) + "/" + fixture + ".json"));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_.frame(kFrame);
    }
    // Whole frames covering at least `seconds`.
    void run(float seconds) { frames(static_cast<int>(std::ceil(seconds / kFrame - 1e-3f))); }

    // Pointer events, applied in the next frame.
    void press(Vec2 screen) { pointer(PointerAction::Down, screen); }
    void drag(Vec2 screen) { pointer(PointerAction::Move, screen); }
    void release(Vec2 screen) { pointer(PointerAction::Up, screen); }
    void release() { release(lastPointer_); }

    GameObject& object(const std::string& path) {
        GameObject* g = scene().find(path);
        if (!g) throw std::runtime_error("no object at " + path);
        return *g;
    }
    template <class T>
    T& get(const std::string& path) {
        T* t = object(path).getComponent<T>();
        if (!t) throw std::runtime_error("no such component on " + path);
        return *t;
    }
    // Moves an object (a hero with a body teleports) and clears its fall.
    void place(const std::string& path, const Vec3& world) { object(path).transform().setPosition(world); }

  private:
    static EngineConfig config(uint64_t seed) {
        EngineConfig c;
        c.seed = seed;
        c.sceneDir = std::string(RESORT_ASSET_DIR) + "/scenes";
        return c;
    }
    void pointer(PointerAction action, Vec2 screen) {
        lastPointer_ = screen;
        engine_.input().push(PointerEvent{engine_.time().time, action, screen});
    }

    Engine engine_;
    Vec2 lastPointer_{360.0f, 640.0f};
};

}  // namespace resort::test
