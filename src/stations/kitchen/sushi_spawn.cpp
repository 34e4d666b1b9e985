#include "stations/kitchen/sushi_spawn.h"

#include "platform/animator.h"
#include "platform/fields.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/malzeme.h"

namespace resort {

RESORT_REGISTER_COMPONENT(SushiSpawn);

void SushiSpawn::visitFields(FieldVisitor& v) {
    v("fishTemplate", fishTemplate);
    v("speed", speed);
    v("maxLimit", maxLimit);
    v("worker", worker);
    v("slider", slider);
    v("isWork", isWork);
    v("kitchenArea", kitchenArea);
    v("isTurnTable", isTurnTable);
    v("turnTable", turnTable);
}

void SushiSpawn::start() {
    if (slider) slider->setFillAmount(0.0f);
    isWork = false;
}

KitchenArea* SushiSpawn::Kitchen() const {
    return kitchen_.of(kitchenArea.get());
}

void SushiSpawn::Trigger(const char* name) {
    if (!worker) return;
    if (Animator* anim = worker->getComponent<Animator>()) anim->setTrigger(name);
}

void SushiSpawn::update() {
    if (fishNum() >= maxLimit || isWork) return;
    KitchenArea* kitchen = Kitchen();
    if (!kitchen || kitchen->FreeSets() < 1) return;
    kitchen->Promise(gameObject());
    isWork = true;
    Trigger("work");
    scene()
        .tweens()
        .value(gameObject(), 0.0f, 1.0f, speed,
               [self = Ref<SushiSpawn>(this)](float t) {
                   if (self && self->slider) self->slider->setFillAmount(t);
               })
        .onComplete([self = Ref<SushiSpawn>(this)] {
            if (self) self->Finish();
        });
}

// The ingredients are eaten only now, so what is dropped during the work waits for the next sushi. Makers
// sharing one kitchen each work on a set of their own; should a stack be short all the same (its
// ingredients taken away some other way), no sushi is made this time.
void SushiSpawn::Finish() {
    if (slider) slider->setFillAmount(0.0f);
    isWork = false;
    KitchenArea* kitchen = Kitchen();
    if (kitchen) kitchen->Release(gameObject());
    if (!kitchen || !kitchen->HasFullSet() || !fishTemplate) {
        Trigger("idle");
        return;
    }
    for (int kind = Malzeme::kFish; kind <= Malzeme::kSeaweed; ++kind)
        scene().destroy(kitchen->StackList(kind)->takeNewest());

    const int n = fishNum();
    GameObject& sushi = scene().instantiate(fishTemplate, transform());
    Transform& t = sushi.transform();
    if (isTurnTable && turnTable) {
        t.setParent(&turnTable->transform(), false);
        t.setLocalEulerAngles(Vec3(-90.0f, 0.0f, 0.0f));
        t.setLocalPosition(Vec3(0.0f));
    } else {
        t.setLocalEulerAngles(Vec3(-90.0f, 0.0f, 0.0f));
        t.setLocalPosition(Vec3(0.0f, static_cast<float>(n) * kColumnStep + kColumnBase, 0.0f));
    }
    if (Malzeme* m = sushi.getComponent<Malzeme>()) m->spawnParent = gameObject();
    FishList.push(sushi);
    ++made_;
    Trigger("idle");
}

}  // namespace resort
