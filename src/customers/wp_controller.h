// A waypoint's kind: what a customer does on reaching it (stop, pay the entry fee, sit on a sunbed, go
// down a slide) and, for sunbeds, the way a seated customer faces. Data only; customers read it.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class WPController : public Behaviour {
  public:
    RESORT_COMPONENT(WPController)

    static constexpr int kStop = 0;
    static constexpr int kEntry = 1;
    static constexpr int kSunbed = 3;
    static constexpr int kSlide = 5;

    int wayPointType = kStop;
    // World yaw in degrees that a customer seated here turns to.
    float sitAngle = 0.0f;

    void visitFields(FieldVisitor& v) override;
};

}  // namespace resort
