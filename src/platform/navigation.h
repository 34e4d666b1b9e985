// Navigation on Recast/Detour: the scene's navigation mesh and crowd agents.
#pragma once

namespace resort {

class Scene;

class Navigation {
public:
    explicit Navigation(Scene& scene) : scene_(&scene) {}
    // Builds the navigation mesh from the scene's walkable objects and obstacles.
    void build();
    // Moves every enabled agent and writes its pose to its object.
    void update(float dt);

private:
    Scene* scene_;
};

}  // namespace resort
