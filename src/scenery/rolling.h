// A decoration that spins about its own forward axis, one full turn every `speed` seconds, forever, on
// one tween.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Rolling : public Behaviour {
  public:
    RESORT_COMPONENT(Rolling)

    float speed = 4.0f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace resort
