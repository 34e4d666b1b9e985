// Physics on Bullet: bodies, colliders, trigger volumes and zone events, ray casts.
#pragma once

#include "platform/object.h"

namespace resort {

class Scene;

class Collider : public Component {};

class Physics {
public:
    explicit Physics(Scene& scene) : scene_(&scene) {}
    // One fixed step: moves the world, then delivers zone enter, stay and exit events.
    void fixedStep(float dt);

private:
    Scene* scene_;
};

}  // namespace resort
