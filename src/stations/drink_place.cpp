#include "stations/drink_place.h"

#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "stations/table.h"

namespace resort {

RESORT_REGISTER_COMPONENT(DrinkPlace);

void DrinkPlace::visitFields(FieldVisitor& v) {
    v("food1", food1);
}

Table* DrinkPlace::station() const {
    const Transform* parent = transform().parent();
    const Transform* owner = parent ? parent->parent() : nullptr;
    return owner ? owner->gameObject().getComponent<Table>() : nullptr;
}

void DrinkPlace::onZoneEnter(Collider& other) {
    GameObject& sushi = other.gameObject();
    if (!sushi.compareTag("Hamburger")) return;
    Table* table = station();
    if (!table || !table->isCustomer || table->isFastFood) return;

    // TODO: a caught sushi is still counted by the sushi maker that made it (its FishList and fishNum,
    // reached through the item's ingredient record); take it off there once the kitchen chain exists.
    table->FastFoodStart();
    Tweens& tweens = scene().tweens();
    tweens.killObject(sushi);
    if (food1) {
        tweens.moveTo(sushi, food1->transform().position(), kLayTime);
        tweens.rotateTo(sushi, food1->transform().rotation(), kLayTime);
    }
    scene().destroy(sushi, kEatenAfter);
}

}  // namespace resort
