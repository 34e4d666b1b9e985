// The entrance turnstiles: arms that swing open and shut a quarter turn about their own forward axis,
// the first list one way and the second the other. Invoked from the scene, never by the game itself.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Gate : public Behaviour {
  public:
    RESORT_COMPONENT(Gate)

    static constexpr float kTurnDegrees = 90.0f;
    static constexpr float kTurnTime = 0.5f;

    std::vector<ObjectRef> Turnike1List;
    std::vector<ObjectRef> Turnike2List;

    void visitFields(FieldVisitor& v) override;

    // Turns relative to the arms' current orientation, so two opens make a half turn.
    void OpenGate();
    void CloseGate();

  private:
    void Turn(float direction);
    void TurnArm(const ObjectRef& arm, float degrees);
};

}  // namespace resort
