// A fish that swims across its tank and back for ever: a crossing along the tank's x to 3.2 over `speed`
// seconds, a half turn about its own forward axis over 0.5 s, the crossing back to -3.2, another half
// turn, and the next trip.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class AquariumFish : public Behaviour {
  public:
    RESORT_COMPONENT(AquariumFish)

    static constexpr float kTankEnd = 3.2f;
    static constexpr float kTurnTime = 0.5f;

    float speed = 4.0f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    // One trip there and back; schedules the next.
    void PathMove();
};

}  // namespace resort
