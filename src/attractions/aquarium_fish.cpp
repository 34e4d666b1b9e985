/*
 * Keeps a fish swimming by queueing a whole round trip of delayed tweens at once, then a delayed
 * call that queues the next trip.
 */
#include "attractions/aquarium_fish.h"

#include <algorithm>

#include "platform/fields.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(AquariumFish);

void AquariumFish::visitFields(FieldVisitor& v) {
    v("speed", speed);
}

void AquariumFish::start() {
    PathMove();
}

void AquariumFish::PathMove() {
    // A negative crossing time would overlap the trips and pile up tweens.
    const float s = std::max(speed, 0.0f);
    const Vec3 forward(0.0f, 0.0f, 1.0f);
    Tweens& tweens = scene().tweens();
    GameObject& fish = gameObject();
    tweens.moveLocalX(fish, kTankEnd, s);
    tweens.rotateAroundLocal(fish, forward, 180.0f, kTurnTime).delay(s);
    tweens.moveLocalX(fish, -kTankEnd, s).delay(s + kTurnTime);
    tweens.rotateAroundLocal(fish, forward, 180.0f, kTurnTime).delay(2.0f * s + kTurnTime);
    // With speed 4 the way back starts at 4.5 s, the last turn at 8.5 s and the next trip at 9 s;
    // speed is a duration, so a larger value swims slower.
    tweens.delayedCall(fish, 2.0f * s + 2.0f * kTurnTime, [self = Ref<AquariumFish>(this)] {
        if (self) self->PathMove();
    });
}

}  // namespace resort
