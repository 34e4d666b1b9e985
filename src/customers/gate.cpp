#include "customers/gate.h"

#include "platform/fields.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Gate);

void Gate::visitFields(FieldVisitor& v) {
    v("Turnike1List", Turnike1List);
    v("Turnike2List", Turnike2List);
}

void Gate::OpenGate() {
    Turn(1.0f);
}

void Gate::CloseGate() {
    Turn(-1.0f);
}

// Each arm turns by increments about its local forward axis, so turns started close together add up
// (an open and a close at once cancel out) instead of the later one overriding the earlier.
void Gate::Turn(float direction) {
    for (const ObjectRef& arm : Turnike1List) TurnArm(arm, direction * kTurnDegrees);
    for (const ObjectRef& arm : Turnike2List) TurnArm(arm, -direction * kTurnDegrees);
}

void Gate::TurnArm(const ObjectRef& arm, float degrees) {
    if (!arm) return;
    scene().tweens().value(*arm, 0.0f, degrees, kTurnTime, [arm, done = 0.0f](float turned) mutable {
        if (!arm) return;
        Transform& t = arm->transform();
        t.setLocalRotation(t.localRotation() * angleAxis(turned - done, Vec3(0.0f, 0.0f, 1.0f)));
        done = turned;
    });
}

}  // namespace resort
