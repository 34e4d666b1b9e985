// The sun: turns its object from a time-of-day value, so a light on the same object follows it (0 puts
// the sun overhead, 1 at its lowest).
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Sun : public Behaviour {
  public:
    RESORT_COMPONENT(Sun)

    float dayTime = 0.0f;

    // The sun's world Euler angles for a time of day; values outside [0, 1] count as the nearer end.
    static Vec3 EulerAt(float dayTime);

    void visitFields(FieldVisitor& v) override;
    void update() override;
};

}  // namespace resort
