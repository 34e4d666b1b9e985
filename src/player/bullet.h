// One shot of the hero's water gun: flies where the hero faced when it was fired, wobbling a little, and
// bursts into a splash when it reaches its target customer, falls below the ground, or after its life.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class Bullet : public Behaviour {
  public:
    RESORT_COMPONENT(Bullet)

    static constexpr float kLife = 0.75f;
    static constexpr float kSplashLife = 0.5f;
    static constexpr float kWobble = 0.25f;
    // A shot this close to its target, across the ground, has hit it.
    static constexpr float kHitRadius = 0.7f;

    float speed = 10.0f;
    Template waterSplash;
    ObjectRef waterParticle;
    // The customer aimed at, if any, and how much a hit cools it.
    ObjectRef target;
    float coolAmount = 0.15f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    bool hasHit() const { return hit_; }

  private:
    void Burst();

    Vec3 forward_{0.0f, 0.0f, 1.0f};
    bool hit_ = false;
    bool burst_ = false;
};

}  // namespace resort
