// Prioritised virtual cameras and the live camera's blended pose.
#pragma once

namespace resort {

class Scene;

class Cameras {
public:
    explicit Cameras(Scene& scene) : scene_(&scene) {}
    void update(float dt);

private:
    Scene* scene_;
};

}  // namespace resort
