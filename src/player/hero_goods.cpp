// The hero's goods: drinks taken at drink counters and served, with fast food, at a station's delivery
// zone; the tray and the "carry" pose follow whether anything is carried. Ingredient and sushi pick-ups
// and kitchen drops belong to the kitchen chain.
#include <cstddef>
#include <string_view>

#include "platform/animator.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/table.h"

namespace resort {

namespace {

constexpr float kColumnX = 0.25f;
constexpr float kRowHeight = 0.25f;
constexpr float kLiftHeight = 3.0f;
constexpr float kDrinkGateTime = 0.05f;

float columnX(int k) {
    return k % 2 == 1 ? kColumnX : -kColumnX;
}

void setCarry(Hero& hero, bool carrying) {
    if (hero.tray) hero.tray->setActive(carrying);
    if (hero.Anim) hero.Anim->setBool("carry", carrying);
}

void addToGoods(Hero& hero, const ObjectRef& item) {
    hero.drinkList.push_back(item);
    if (hero.drinkList.size() == 1) setCarry(hero, true);
}

// The newest carried item with this tag, or -1.
int newestTagged(const std::vector<ObjectRef>& items, std::string_view tag) {
    for (size_t i = items.size(); i-- > 0;)
        if (items[i] && items[i]->compareTag(tag)) return static_cast<int>(i);
    return -1;
}

void consume(Hero& hero, int index) {
    const ObjectRef item = hero.drinkList[static_cast<size_t>(index)];
    --hero.drinkStackNumber;
    hero.drinkList.erase(hero.drinkList.begin() + index);
    if (item) {
        item->scene().tweens().killObject(*item);
        item->scene().destroy(*item);
    }
}

// The delivery zone is a grandchild of the station's object.
Table* stationOfZone(const GameObject& zone) {
    const Transform* parent = zone.transform().parent();
    const Transform* station = parent ? parent->parent() : nullptr;
    return station ? station->gameObject().getComponent<Table>() : nullptr;
}

}  // namespace

void Hero::DrinkPlaceStay(Collider& zone) {
    if (!zone.gameObject().compareTag("DrinkPlace")) return;
    Table* table = stationOfZone(zone.gameObject());
    if (!table || drinkStackNumber < 1 || !table->isCustomer) return;

    const int drinkAt = newestTagged(drinkList, "Drink");
    if (drinkAt >= 0 && !table->isDrink) {
        table->DrinkStart();
        consume(*this, drinkAt);
    }
    const int foodAt = newestTagged(drinkList, "Hamburger");
    if (foodAt >= 0 && !table->isFastFood) {
        table->FastFoodStart();
        consume(*this, foodAt);
    }

    for (size_t k = 0; k < drinkList.size(); ++k) {
        if (!drinkList[k]) continue;
        const int i = static_cast<int>(k);
        drinkList[k]->transform().setLocalPosition(
            Vec3(columnX(i), static_cast<float>(i / 2) * kRowHeight, 0.0f));
    }
    if (drinkList.empty()) setCarry(*this, false);
}

void Hero::KitchenAreaStay(Collider& /*zone*/) {}

void Hero::SushiSpawnStay(Collider& /*zone*/) {}

// The pointer may be held. The gate reopens on a timer, not on landing, so a second drink can start
// before the first has landed and both then share a row.
void Hero::DrinkSpawnStay(Collider& zone) {
    if (!zone.gameObject().compareTag("DrinkSpawn")) return;
    if (!sTimer2 || drinkStackNumber >= maxDrinkStackNumber) return;
    MoneySpawn* counter = zone.gameObject().getComponent<MoneySpawn>();
    if (!counter || counter->moneyList.empty()) return;

    Tweens& tweens = scene().tweens();
    sTimer2 = false;
    tweens.delayedCall(gameObject(), kDrinkGateTime, [self = Ref<Hero>(this)] {
        if (self) self->sTimer2 = true;
    });
    const ObjectRef item = counter->moneyList.takeNewest();
    if (!item) return;
    tweens.killObject(*item);
    item->transform().setParent(drinkStackParent ? &drinkStackParent->transform() : &transform(), true);
    addToGoods(*this, item);
    const int row = drinkStackNumber / 2;

    const Vec3 local = item->transform().localPosition();
    const float leg = drinkStackSpeed * 0.5f;
    tweens.moveLocalTo(*item, Vec3(local.x * 0.5f, kLiftHeight, local.z * 0.5f), leg);
    tweens.moveLocalTo(*item, Vec3(0.0f, static_cast<float>(row) * 0.5f, 0.0f), leg)
        .delay(leg)
        .onComplete([self = Ref<Hero>(this), item, row] {
            if (!self || !item) return;
            Transform& t = item->transform();
            t.setLocalEulerAngles(Vec3(-90.0f, 0.0f, 0.0f));
            t.setLocalPosition(Vec3(columnX(self->drinkStackNumber), static_cast<float>(row) / 2.2f, 0.0f));
            ++self->drinkStackNumber;
        });
}

void Hero::FishAreaStay(Collider& /*zone*/) {}

void Hero::HideTrayIfEmpty() {
    if (drinkList.empty() && tray) tray->setActive(false);
}

}  // namespace resort
