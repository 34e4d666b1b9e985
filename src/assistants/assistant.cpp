#include "assistants/assistant.h"

#include <cstddef>

#include "core/game_manager.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/table.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Assistant);

namespace {

// The delivery zone is a grandchild of the station's object.
Table* stationOfZone(const GameObject& zone) {
    const Transform* parent = zone.transform().parent();
    const Transform* station = parent ? parent->parent() : nullptr;
    return station ? station->gameObject().getComponent<Table>() : nullptr;
}

float columnX(int k) {
    return k % 2 == 1 ? Assistant::kColumnX : -Assistant::kColumnX;
}

}  // namespace

void Assistant::visitFields(FieldVisitor& v) {
    v("speed", speed);
    v("targetPoint", targetPoint);
    v("isNavigate", isNavigate);
    v("sTimer2", sTimer2);
    v("drinkList", drinkList);
    v("drinkStackParent", drinkStackParent);
    v("drinkStackNumber", drinkStackNumber);
    v("maxDrinkStackNumber", maxDrinkStackNumber);
    v("drinkStackSpeed", drinkStackSpeed);
    v("home", home);
}

void Assistant::start() {
    _gm = scene().findObjectOfType<GameManager>();
    Anim = gameObject().getComponent<Animator>();
    capCol = gameObject().getComponent<CapsuleCollider>();
    HomeTarget();
}

// The upgrade panel may raise `speed` at any time; the agent picks it up in the same frame.
void Assistant::update() {
    if (agent && agent->speed != speed && speed > 0.0f) agent->speed = speed;
}

void Assistant::SetWalk(bool on) {
    if (Anim) Anim->setBool("walk", on);
}

void Assistant::Walk() {
    SetWalk(true);
    agent = gameObject().getComponent<NavAgent>();
    isNavigate = true;
    if (!agent) return;
    if (speed > 0.0f) agent->speed = speed;
    agent->setEnabled(true);
    if (targetPoint) agent->setDestination(targetPoint->transform().position());
}

void Assistant::Arrive() {
    isNavigate = false;
    if (agent) agent->setEnabled(false);
    SetWalk(false);
}

void Assistant::HomeTarget() {
    targetPoint = home;
    Walk();
}

// Any table but the one it stands at, all equally likely. With none to choose (no table bought yet, or
// only the one it is at) it stays where it is and looks again a moment later.
void Assistant::SelectTarget() {
    if (retryPending_) return;
    const ObjectRef previous = targetPoint;
    std::vector<size_t> choices;
    if (_gm)
        for (size_t i = 0; i < _gm->helperPointList.size(); ++i)
            if (_gm->helperPointList[i] && !(_gm->helperPointList[i] == previous)) choices.push_back(i);
    if (choices.empty()) {
        retryPending_ = true;
        scene().tweens().delayedCall(gameObject(), kRetryTime, [self = Ref<Assistant>(this)] {
            if (!self) return;
            self->retryPending_ = false;
            self->SelectTarget();
        });
        return;
    }
    const int pick = engine().random().intExclusive(0, static_cast<int>(choices.size()));
    targetPoint = _gm->helperPointList[choices[static_cast<size_t>(pick)]];
    Walk();
}

void Assistant::onZoneEnter(Collider& other) {
    GameObject& zone = other.gameObject();
    if (!(targetPoint == &zone)) return;
    if (zone.compareTag("WayPoint")) {
        Arrive();
        if (!drinkList.empty())
            SelectTarget();
        else
            HomeTarget();
    } else if (zone.compareTag("HomePoint")) {
        Arrive();
    }
}

void Assistant::onZoneStay(Collider& other) {
    GameObject& zone = other.gameObject();
    if (targetPoint == &zone && zone.compareTag("HomePoint") &&
        static_cast<int>(drinkList.size()) >= maxDrinkStackNumber)
        SelectTarget();
    ServeAt(other);
    PickUpAt(other);
}

int Assistant::NewestTagged(const char* tag) const {
    for (size_t i = drinkList.size(); i-- > 0;)
        if (drinkList[i] && drinkList[i]->compareTag(tag)) return static_cast<int>(i);
    return -1;
}

// A sushi served while still in flight was never counted as landed, and its cancelled landing never will
// count it, so it takes nothing off the count (as for the hero).
void Assistant::Consume(int index) {
    const ObjectRef item = drinkList[static_cast<size_t>(index)];
    if (!item || !scene().tweens().hasTweens(*item)) --drinkStackNumber;
    drinkList.erase(drinkList.begin() + index);
    if (item) {
        scene().tweens().killObject(*item);
        scene().destroy(*item);
    }
    ++served_;
}

void Assistant::ServeAt(Collider& zone) {
    if (!zone.gameObject().compareTag("DrinkPlace") || drinkStackNumber < 1) return;
    Table* table = stationOfZone(zone.gameObject());
    if (!table || !table->isCustomer) return;
    // The table's serving may send this very customer away; look the table up through a handle.
    const Ref<Table> station(table);

    const int drinkAt = NewestTagged("Drink");
    if (drinkAt >= 0 && !station->isDrink) {
        station->DrinkStart();
        Consume(drinkAt);
        if (station) station->SpawnDrinkMoney();
    }
    const int foodAt = NewestTagged("Hamburger");
    if (foodAt >= 0 && station && !station->isFastFood) {
        station->FastFoodStart();
        Consume(foodAt);
        if (station) station->SpawnDrinkMoney();
    }
    for (size_t k = 0; k < drinkList.size(); ++k) {
        if (!drinkList[k]) continue;
        const int i = static_cast<int>(k);
        drinkList[k]->transform().setLocalPosition(
            Vec3(columnX(i), static_cast<float>(i / 2) / kRowSpacing, 0.0f));
    }
}

// One item in flight at a time: the gate opens again when it lands (or, should it be lost on the way,
// once its flight would have ended).
void Assistant::PickUpAt(Collider& zone) {
    if (!zone.gameObject().compareTag("SushiSpawn") || !sTimer2 || drinkStackNumber >= maxDrinkStackNumber)
        return;
    SushiSpawn* maker = zone.gameObject().getComponent<SushiSpawn>();
    if (!maker || maker->FishList.empty()) return;
    const ObjectRef item = maker->FishList.takeNewest();
    if (!item) return;

    sTimer2 = false;
    Tweens& tweens = scene().tweens();
    tweens.killObject(*item);
    item->transform().setParent(drinkStackParent ? &drinkStackParent->transform() : &transform(), true);
    drinkList.push_back(item);
    const float drinkRow = static_cast<float>(drinkStackNumber / 2);
    const Vec3 local = item->transform().localPosition();
    const float leg = drinkStackSpeed * 0.5f;
    tweens.moveLocalTo(*item, Vec3(local.x * 0.5f, kLiftHeight, local.z * 0.5f), leg);
    tweens.moveLocalTo(*item, Vec3(0.0f, drinkRow * 0.5f, 0.0f), leg)
        .delay(leg)
        .onComplete([self = Ref<Assistant>(this), item, drinkRow] {
            if (!self || !item) return;
            Transform& t = item->transform();
            t.setLocalEulerAngles(Vec3(-90.0f, 0.0f, 0.0f));
            t.setLocalPosition(Vec3(columnX(self->drinkStackNumber), drinkRow / kRowSpacing, 0.0f));
            ++self->drinkStackNumber;
            self->sTimer2 = true;
        });
    tweens.delayedCall(gameObject(), drinkStackSpeed + 0.05f, [self = Ref<Assistant>(this), item] {
        if (self && !item) self->sTimer2 = true;
    });
}

}  // namespace resort
