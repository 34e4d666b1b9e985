/*
 * Flies a shot along a heading fixed at its start, testing each frame, after the move, for a hit
 * on the target and for the ground. The hit, the ground and the timer set in start() all end in
 * Burst(), whose flag lets only the first of them act.
 */
#include "player/bullet.h"

#include "customers/npc.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/random.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Bullet);

void Bullet::visitFields(FieldVisitor& v) {
    v("speed", speed);
    v("waterSplash", waterSplash);
    v("waterParticle", waterParticle);
    v("target", target);
    v("coolAmount", coolAmount);
}

void Bullet::start() {
    if (const GameObject* hero = scene().find("Hero")) {
        forward_ = hero->transform().forward();
        transform().setRotation(hero->transform().rotation());
    }
    scene().tweens().delayedCall(gameObject(), kLife, [self = Ref<Bullet>(this)] {
        if (self) self->Burst();
    });
}

void Bullet::update() {
    if (burst_) return;
    Transform& t = transform();
    if (speed != 0.0f) {
        Random& random = engine().random();
        const float x = random.real(-kWobble, kWobble);
        const float y = random.real(-kWobble, kWobble);
        const float z = random.real(-kWobble, kWobble);
        // Redrawn each frame: at speed 10 the wobble adds up to 2.5 units a second on each axis.
        t.setPosition(t.position() + (forward_ + Vec3(x, y, z)) * (speed * engine().time().deltaTime));
    }
    if (target) {
        const Vec3 d = target->transform().position() - t.position();
        // Squared distance across the ground: 0.7 gives 0.49. Height is left out, so a shot
        // passing overhead still counts.
        if (d.x * d.x + d.z * d.z < kHitRadius * kHitRadius) {
            hit_ = true;
            if (Npc* npc = target->getComponent<Npc>()) npc->Cool(coolAmount);
            Burst();
            return;
        }
    }
    if (t.position().y < 0.0f) Burst();
}

void Bullet::Burst() {
    if (burst_) return;
    burst_ = true;
    if (waterSplash) {
        GameObject& splash = scene().instantiate(waterSplash, transform().position(), kIdentityRotation);
        // A separate object, so it outlives the shot.
        scene().destroy(splash, kSplashLife);
    }
    scene().destroy(gameObject());
}

}  // namespace resort
