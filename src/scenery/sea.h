// The sea surface: bobs its object's local height to `offset` and back, forever, on one tween.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Sea : public Behaviour {
  public:
    RESORT_COMPONENT(Sea)

    float offset = 0.2f;
    float timer = 1.0f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace resort
