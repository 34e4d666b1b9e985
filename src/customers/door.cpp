/*
 * Turns the player's entering and leaving of the zone into one mirrored slide of both wings, with
 * the sound found at start.
 */
#include "customers/door.h"

#include "platform/audio.h"
#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Door);

void Door::visitFields(FieldVisitor& v) {
    v("leftWing", leftWing);
    v("rightWing", rightWing);
}

void Door::start() {
    sound_ = gameObject().getComponent<AudioSource>();
}

void Door::onZoneEnter(Collider& other) {
    if (other.gameObject().compareTag("Player")) Slide(kOpenX, kOpenTime);
}

void Door::onZoneExit(Collider& other) {
    if (other.gameObject().compareTag("Player")) Slide(kClosedX, kCloseTime);
}

// Running wing tweens are left alone: the newer tween wins the frames they share.
void Door::Slide(float wingX, float duration) {
    // The target is an absolute local x, so repeated calls don't add up: opening sends the wings
    // to -3 and 3, closing to -1.51 and 1.51.
    if (sound_) sound_->play();
    Tweens& tweens = scene().tweens();
    if (leftWing) tweens.moveLocalX(*leftWing, -wingX, duration);
    if (rightWing) tweens.moveLocalX(*rightWing, wingX, duration);
}

}  // namespace resort
