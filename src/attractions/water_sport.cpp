/*
 * Sets two animator flags in turn, walk at start and slide after a delay.
 */
#include "attractions/water_sport.h"

#include "platform/animator.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(WaterSport);

void WaterSport::start() {
    animator_ = gameObject().getComponent<Animator>();
    if (!animator_) return;
    animator_->setBool("walk", true);
    // The animator may be gone when the delay ends, hence the captured handle and its test.
    scene().tweens().delayedCall(gameObject(), kSlideDelay, [animator = animator_] {
        if (animator) animator->setBool("slide", true);
    });
}

}  // namespace resort
