#include "stations/money_spawn.h"

#include "platform/fields.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(MoneySpawn);

void MoneySpawn::visitFields(FieldVisitor& v) {
    v("moneyTemplate", moneyTemplate);
    v("tip", tip);
    v("speed", speed);
    v("maxLimit", maxLimit);
}

bool MoneySpawn::SlotPosition(int tip, int n, Vec3& out) {
    if (tip == 1) {
        out = Vec3(0.5f, static_cast<float>(n / 2) / 6.0f + 0.2f, n % 2 == 0 ? 0.5f : -0.5f);
        return true;
    }
    if (tip == 2) {
        static constexpr float kCorners[4][2] = {{-0.4f, 0.4f}, {-0.4f, -0.4f}, {0.4f, 0.4f}, {0.4f, -0.4f}};
        const float* xz = kCorners[n % 4];
        out = Vec3(xz[0], static_cast<float>(n / 4) / 2.5f + 0.2f, xz[1]);
        return true;
    }
    return false;
}

void MoneySpawn::start() {}

void MoneySpawn::update() {
    if (moneyNum() >= maxLimit || isWork) return;
    isWork = true;
    scene().tweens().delayedCall(gameObject(), speed, [self = Ref<MoneySpawn>(this)] {
        if (self) self->Produce();
    });
}

void MoneySpawn::Produce() {
    isWork = false;
    if (!moneyTemplate) return;
    GameObject& item = scene().instantiate(moneyTemplate, transform());
    // The slot is the count now, not when the wait began: a consumer may have freed one meanwhile.
    Vec3 slot;
    if (SlotPosition(tip, moneyNum(), slot)) {
        item.transform().setLocalEulerAngles(SlotEuler());
        item.transform().setLocalPosition(slot);
    } else {
        // A layout that places nothing leaves the copy where a bare copy is made.
        item.transform().setPosition(Vec3(0.0f));
        item.transform().setRotation(kIdentityRotation);
    }
    moneyList.push(item);
}

}  // namespace resort
