#include "stations/drink_place.h"

#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/sushi_spawn.h"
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

// Only a sushi its maker still lists is caught: one carried by the hero or an assistant has left that
// list already, and catching it would serve it twice and make the maker's count drift.
void DrinkPlace::onZoneEnter(Collider& other) {
    GameObject& sushi = other.gameObject();
    if (!sushi.compareTag("Hamburger")) return;
    Table* table = station();
    if (!table || !table->isCustomer || table->isFastFood) return;
    const Malzeme* item = sushi.getComponent<Malzeme>();
    SushiSpawn* maker = item && item->spawnParent ? item->spawnParent->getComponent<SushiSpawn>() : nullptr;
    if (!maker || !maker->FishList.remove(sushi)) return;

    table->FastFoodStart();
    ++caught_;
    Tweens& tweens = scene().tweens();
    tweens.killObject(sushi);
    if (food1) {
        tweens.moveTo(sushi, food1->transform().position(), kLayTime);
        tweens.rotateTo(sushi, food1->transform().rotation(), kLayTime);
    }
    scene().destroy(sushi, kEatenAfter);
}

}  // namespace resort
