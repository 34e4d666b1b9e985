// Tweening facility: tweens and delayed calls bound to scene objects.
#pragma once

#include <functional>

namespace resort {

class Scene;
class GameObject;

class Tweens {
public:
    explicit Tweens(Scene& scene) : scene_(&scene) {}
    // Advances every tween and delayed call by dt seconds of game time.
    void update(float dt);
    // Cancels every tween and delayed call bound to this object, without completions.
    void killObject(GameObject& object);
    // Runs fn after delay seconds of game time unless the object is destroyed or killed first.
    void delayedCall(GameObject& owner, float delay, std::function<void()> fn);

private:
    Scene* scene_;
};

}  // namespace resort
