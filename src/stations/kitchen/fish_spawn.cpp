/*
 * Fills a pile through a repeating cycle. A routine polls the pile and starts work when there is
 * room, a tween then runs the progress fill for the length of the work, and its completion makes
 * the item and clears isWork. That flag links the two halves: while it is set, the poll starts
 * nothing new.
 */
#include "stations/kitchen/fish_spawn.h"

#include "platform/animator.h"
#include "platform/fields.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort {

RESORT_REGISTER_COMPONENT(FishSpawn);

void FishSpawn::visitFields(FieldVisitor& v) {
    v("fishTemplate", fishTemplate);
    v("tip", tip);
    v("speed", speed);
    v("maxLimit", maxLimit);
    v("worker", worker);
    v("slider", slider);
    v("isWork", isWork);
}

// Integer division puts two items on each level, and parity picks the side: with tip 1, n = 5
// gives y = 2 / 6 + 0.2, about 0.53, and z = -0.26.
bool FishSpawn::SlotPose(int tip, int n, Vec3& position, Vec3& euler) {
    const float y = static_cast<float>(n / 2) / 6.0f + 0.2f;
    const float z = n % 2 == 0 ? 0.26f : -0.26f;
    switch (tip) {
        case 1:
            euler = Vec3(0.0f);
            position = Vec3(0.13f, y, z);
            return true;
        case 2:
        case 3:
            euler = Vec3(-90.0f, 0.0f, 0.0f);
            position = Vec3(0.0f, y, z);
            return true;
        case 4:
            euler = Vec3(-90.0f, 0.0f, 0.0f);
            position = Vec3(0.0f, static_cast<float>(n / 2) / 5.0f + 0.2f, 0.0f);
            return true;
        default:
            return false;
    }
}

void FishSpawn::start() {
    if (slider) slider->setFillAmount(0.0f);
    loop_ = startRoutine(*this, ProductionLoop());
}

// A routine stops while its object is inactive; a producer switched off and on again goes back to work.
void FishSpawn::onActiveChanged(bool activeAndEnabled) {
    // The started() check leaves the first launch to start(), and the active() check prevents a
    // second loop beside a running one.
    if (activeAndEnabled && started() && !loop_.active()) loop_ = startRoutine(*this, ProductionLoop());
}

Routine FishSpawn::ProductionLoop() {
    for (;;) {
        co_await wait(kLookAgain);
        // The pile is counted afresh on each look, so taking an item from a full pile restarts
        // production by itself.
        if (fishNum() < maxLimit && !isWork) StartWork();
    }
}

void FishSpawn::Trigger(const char* name) {
    if (!worker) return;
    if (Animator* anim = worker->getComponent<Animator>()) anim->setTrigger(name);
}

void FishSpawn::StartWork() {
    isWork = true;
    Trigger("work");
    scene()
        .tweens()
        .value(gameObject(), 0.0f, 1.0f, speed,
               [self = Ref<FishSpawn>(this)](float t) {
                   if (self && self->slider) self->slider->setFillAmount(t);
               })
        .onComplete([self = Ref<FishSpawn>(this)] {
            if (self) self->Produce();
        });
}

void FishSpawn::Produce() {
    if (fishTemplate) {
        GameObject& item = scene().instantiate(fishTemplate, transform());
        Vec3 position, euler;
        // The count is read before the push below, so the first item gets slot 0.
        if (SlotPose(tip, fishNum(), position, euler)) {
            item.transform().setLocalEulerAngles(euler);
            item.transform().setLocalPosition(position);
        } else {
            // A layout that places nothing leaves the copy where a bare copy is made.
            item.transform().setPosition(Vec3(0.0f));
            item.transform().setRotation(kIdentityRotation);
        }
        FishList.push(item);
        ++made_;
    }
    // Cleared even when no item was made, otherwise the loop would never start work again.
    isWork = false;
    Trigger("idle");
}

}  // namespace resort
