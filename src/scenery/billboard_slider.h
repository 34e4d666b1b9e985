// Keeps a world-space element (a sign, a label) facing the same way as a camera, wherever it stands.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Camera;

class BillboardSlider : public Behaviour {
  public:
    RESORT_COMPONENT(BillboardSlider)

    Ref<Camera> mainCamera;

    void visitFields(FieldVisitor& v) override;
    void update() override;
};

}  // namespace resort
