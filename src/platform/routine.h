// Timed routines: C++20 coroutines that wait seconds of game time, owned by a component.
#pragma once

namespace resort {

class Scene;
class GameObject;

class Routines {
public:
    explicit Routines(Scene& scene) : scene_(&scene) {}
    // Resumes every routine whose wait has ended at this game time.
    void update(double gameTime);
    // Stops every routine owned by a component of this object.
    void killObject(GameObject& object);

private:
    Scene* scene_;
};

}  // namespace resort
