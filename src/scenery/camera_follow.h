// Makes its object (a camera) trail a target: each frame it closes a fixed share of the gap to the
// target plus the offset it had from the target at start. Only the position follows.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class CameraFollow : public Behaviour {
  public:
    RESORT_COMPONENT(CameraFollow)

    ObjectRef target;
    float smoothSpeed = 0.125f;
    // Own position minus the target's, measured at start (or in the first frame that has a target).
    Vec3 offset{0.0f};

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

  private:
    bool measured_ = false;
};

}  // namespace resort
