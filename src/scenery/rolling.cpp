#include "scenery/rolling.h"

#include "platform/fields.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Rolling);

void Rolling::visitFields(FieldVisitor& v) {
    v("speed", speed);
}

void Rolling::start() {
    // A turn of no duration would show a random angle every frame: the decoration stays still.
    if (!(speed > 0.0f)) {
        log::warn("Rolling on " + gameObject().name() + ": speed must be above 0; it stays still");
        return;
    }
    // Even speed: a wheel or a fan that slows down and jumps back each turn reads as broken.
    scene()
        .tweens()
        .rotateAroundLocal(gameObject(), Vec3(0.0f, 0.0f, 1.0f), 360.0f, speed)
        .ease(Ease::Linear)
        .loops(-1, Loop::Restart);
}

}  // namespace resort
