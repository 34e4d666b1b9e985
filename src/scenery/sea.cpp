#include "scenery/sea.h"

#include "platform/fields.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Sea);

void Sea::visitFields(FieldVisitor& v) {
    v("offset", offset);
    v("timer", timer);
}

void Sea::start() {
    // A zero-length swing would jump between the two heights every frame: the surface stays still.
    if (!(timer > 0.0f)) {
        log::warn("Sea on " + gameObject().name() + ": timer must be above 0; the surface stays still");
        return;
    }
    scene().tweens().moveLocalY(gameObject(), offset, timer).loops(-1, Loop::PingPong);
}

}  // namespace resort
