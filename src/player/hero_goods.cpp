// The hero's goods: drinks from drink counters, sushi from the sushi maker and ingredients from their
// producers, carried in two columns on a tray; drinks and sushi are served at a station's delivery zone,
// ingredients dropped on the kitchen's stacks. The tray and the "carry" pose follow whether anything is
// carried.
#include <cstddef>
#include <string_view>

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "player/hero.h"
#include "stations/kitchen/fish_spawn.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/money_spawn.h"
#include "stations/table.h"

namespace resort {

namespace {

constexpr float kColumnX = 0.25f;
constexpr float kRowHeight = 0.25f;
constexpr float kLiftHeight = 3.0f;
constexpr float kDrinkGateTime = 0.05f;
constexpr float kKitchenGateTime = 0.05f;
constexpr float kKitchenRowHeight = 0.1f;
constexpr float kKitchenColumnX = -0.1f;
constexpr float kKitchenOddZ = -0.33f;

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

// An item still in flight has not been counted as landed yet, and its landing, cancelled here with its
// flight, never will count it: taking one off the count for it would leave the count short for good, and
// the items still on the tray could then never be served or dropped.
void consume(Hero& hero, int index) {
    const ObjectRef item = hero.drinkList[static_cast<size_t>(index)];
    if (!item || !item->scene().tweens().hasTweens(*item)) --hero.drinkStackNumber;
    hero.drinkList.erase(hero.drinkList.begin() + index);
    if (item) {
        item->scene().tweens().killObject(*item);
        item->scene().destroy(*item);
    }
}

// Takes the newest item of a producer's pile into the hero's stack; null when the pile is empty.
ObjectRef takeInto(Hero& hero, Pile& pile) {
    if (pile.empty()) return {};
    ObjectRef item = pile.takeNewest();
    if (!item) return {};
    item->scene().tweens().killObject(*item);
    item->transform().setParent(
        hero.drinkStackParent ? &hero.drinkStackParent->transform() : &hero.transform(), true);
    addToGoods(hero, item);
    return item;
}

// The gate reopens when the item lands; should the item be served or destroyed in flight, its landing
// never comes, so the hero checks once the flight is over and reopens the gate itself.
void reopenIfLost(Hero& hero, const ObjectRef& item, float flight) {
    hero.scene().tweens().delayedCall(hero.gameObject(), flight + kDrinkGateTime,
                                      [self = Ref<Hero>(&hero), item] {
                                          if (self && !item) self->sTimer2 = true;
                                      });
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

// Only the top landed item is offered; a drink or sushi on top keeps the ingredients below it.
void Hero::KitchenAreaStay(Collider& zone) {
    if (!zone.gameObject().compareTag("KitchenArea") || pressed || !sTimer4) return;
    const size_t top = static_cast<size_t>(drinkStackNumber) - 1;
    GameObject* item = drinkStackNumber >= 1 && top < drinkList.size() ? drinkList[top].get() : nullptr;
    const Malzeme* kind = item ? item->getComponent<Malzeme>() : nullptr;
    if (kind) {
        if (m_AudioSource3 && !m_AudioSource3->isPlaying()) m_AudioSource3->play();
        sTimer4 = false;
        scene().tweens().delayedCall(gameObject(), kKitchenGateTime, [self = Ref<Hero>(this)] {
            if (self) self->sTimer4 = true;
        });
        KitchenArea* kitchen = zone.gameObject().getComponent<KitchenArea>();
        Pile* stack = kitchen ? kitchen->StackList(kind->tip) : nullptr;
        GameObject* stackObject = kitchen ? kitchen->StackObject(kind->tip) : nullptr;
        // Anything that is not an ingredient, or has no stack to go to, stays on the tray.
        if (stack && stackObject) {
            drinkList.erase(drinkList.begin() + static_cast<std::ptrdiff_t>(top));
            --drinkStackNumber;
            const int c = stack->count();
            const float h = static_cast<float>(c) * kKitchenRowHeight;
            const Vec3 landing(kKitchenColumnX, h, c % 2 == 1 ? kKitchenOddZ : 0.0f);
            const Vec3 euler = kind->tip == Malzeme::kFish ? Vec3(0.0f) : Vec3(-90.0f, 0.0f, 0.0f);
            item->transform().setParent(&stackObject->transform(), true);
            stack->push(*item);
            scene()
                .tweens()
                .moveLocalTo(*item, Vec3(0.0f, static_cast<float>(c - 1) * kKitchenRowHeight, 0.0f),
                             stackSpeed)
                .onComplete([dropped = ObjectRef(item), landing, euler] {
                    if (!dropped) return;
                    dropped->transform().setLocalPosition(landing);
                    dropped->transform().setLocalEulerAngles(euler);
                });
        }
    }
    if (drinkList.empty()) setCarry(*this, false);
}

// Waits for the finger to lift; the gate stays closed until the sushi has landed.
void Hero::SushiSpawnStay(Collider& zone) {
    if (!zone.gameObject().compareTag("SushiSpawn")) return;
    if (!sTimer2 || drinkStackNumber >= maxDrinkStackNumber || pressed) return;
    SushiSpawn* maker = zone.gameObject().getComponent<SushiSpawn>();
    if (!maker || maker->FishList.empty()) return;

    sTimer2 = false;
    const ObjectRef item = takeInto(*this, maker->FishList);
    if (!item) {
        sTimer2 = true;
        return;
    }
    const int row = drinkStackNumber / 2;
    const Vec3 local = item->transform().localPosition();
    const float leg = drinkStackSpeed * 0.5f;
    Tweens& tweens = scene().tweens();
    tweens.moveLocalTo(*item, Vec3(local.x * 0.5f, kLiftHeight, local.z * 0.5f), leg);
    tweens.moveLocalTo(*item, Vec3(0.0f, static_cast<float>(row) * kRowHeight, 0.0f), leg)
        .delay(leg)
        .onComplete([self = Ref<Hero>(this), item, row] {
            if (!self || !item) return;
            Transform& t = item->transform();
            t.setLocalEulerAngles(Vec3(-90.0f, 0.0f, 0.0f));
            t.setLocalPosition(
                Vec3(columnX(self->drinkStackNumber), static_cast<float>(row) * kRowHeight, 0.0f));
            ++self->drinkStackNumber;
            self->sTimer2 = true;
        });
    reopenIfLost(*this, item, drinkStackSpeed);
}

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

// The pointer may be held. Fish lie flat on the tray, rice and seaweed stand turned up.
void Hero::FishAreaStay(Collider& zone) {
    if (!zone.gameObject().compareTag("FishArea")) return;
    if (!sTimer2 || drinkStackNumber >= maxDrinkStackNumber) return;
    FishSpawn* producer = zone.gameObject().getComponent<FishSpawn>();
    if (!producer || producer->FishList.empty()) return;

    sTimer2 = false;
    const ObjectRef item = takeInto(*this, producer->FishList);
    if (!item) {
        sTimer2 = true;
        return;
    }
    const int row = drinkStackNumber / 2;
    scene()
        .tweens()
        .moveLocalTo(*item, Vec3(0.0f, static_cast<float>(row) * kRowHeight, 0.0f), drinkStackSpeed)
        .onComplete([self = Ref<Hero>(this), item, row] {
            if (!self || !item) return;
            Transform& t = item->transform();
            const Malzeme* kind = item->getComponent<Malzeme>();
            t.setLocalEulerAngles(kind && kind->tip >= Malzeme::kRice ? Vec3(-90.0f, 0.0f, 0.0f)
                                                                      : Vec3(0.0f));
            t.setLocalPosition(
                Vec3(columnX(self->drinkStackNumber), static_cast<float>(row) * kRowHeight, 0.0f));
            ++self->drinkStackNumber;
            self->sTimer2 = true;
        });
    reopenIfLost(*this, item, drinkStackSpeed);
}

void Hero::HideTrayIfEmpty() {
    if (drinkList.empty() && tray) tray->setActive(false);
}

}  // namespace resort
