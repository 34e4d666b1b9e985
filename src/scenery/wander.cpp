#include "scenery/wander.h"

#include <string>

#include "platform/engine.h"
#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Wander);

void Wander::visitFields(FieldVisitor& v) {
    v("moveSpeed", moveSpeed);
    v("rotSpeed", rotSpeed);
    v("isWandering", isWandering);
    v("isRotatingLeft", isRotatingLeft);
    v("isRotatingRight", isRotatingRight);
    v("isWalking", isWalking);
}

void Wander::start() {
    // FNV-1a over the name and the starting spot: stable on every platform, different per creature.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const std::string& name = gameObject().name();
    mix(name.data(), name.size());
    const Vec3 p = transform().position();
    mix(&p, sizeof p);
    random_.reseed(engine().config().seed ^ h);
}

void Wander::update() {
    // The routine's first step sets isWandering at once, so only one runs at a time.
    if (!isWandering) startRoutine(*this, WanderRoutine());
    const float dt = engine().time().deltaTime;
    Transform& t = transform();
    if (isRotatingRight) t.rotate(t.up() * dt * rotSpeed);
    if (isRotatingLeft) t.rotate(t.up() * dt * -rotSpeed);
    if (isWalking) t.setPosition(t.position() + t.forward() * dt * moveSpeed);
}

void Wander::onActiveChanged(bool activeAndEnabled) {
    if (activeAndEnabled) return;
    // The routine would stop at its next step anyway; without this its flags would stay set and no new
    // cycle would ever start.
    stopRoutines(*this);
    isWandering = isWalking = isRotatingLeft = isRotatingRight = false;
}

Routine Wander::WanderRoutine() {
    Random& random = random_;
    rotTime_ = random.intInclusive(1, 2);
    rotateWait_ = random.intInclusive(1, 2);
    rotateLorR_ = random.intInclusive(0, 2);
    const int firstWait = random.intInclusive(1, 2);
    walkTime_ = random.intInclusive(1, 4);
    isWandering = true;
    co_await wait(static_cast<float>(firstWait));

    isWalking = true;
    co_await wait(static_cast<float>(walkTime_));
    isWalking = false;
    co_await wait(static_cast<float>(rotateWait_));

    if (rotateLorR_ == 1) {
        isRotatingRight = true;
        co_await wait(static_cast<float>(rotTime_));
        isRotatingRight = false;
    } else if (rotateLorR_ == 2) {
        isRotatingLeft = true;
        co_await wait(static_cast<float>(rotTime_));
        isRotatingLeft = false;
    }
    isWandering = false;
}

}  // namespace resort
