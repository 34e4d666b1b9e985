/*
 * Turns pointer drags into walking or swimming, and zone contacts into camera changes, menus and
 * the carrying of goods. Each update steers first, then runs the water gun, and does neither
 * unless isStart and isMove are set and isFinish is not. Steering keeps pressed and isInPool up to
 * date; several zone cases read pressed to wait until the pointer is lifted. A menu opened from a
 * zone clears isMove, which halts both steps.
 */
#include "player/hero.h"

#include <cmath>

#include "core/game_manager.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/physics.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Hero);

void Hero::visitFields(FieldVisitor& v) {
    v("OrtoCam", OrtoCam);
    v("Vcam1", Vcam1);
    v("Vcam2", Vcam2);
    v("Vcam3", Vcam3);
    v("Vcam4", Vcam4);
    v("upgradePanel", upgradePanel);
    v("bonusPanel", bonusPanel);
    v("isUpgradePanel", isUpgradePanel);
    v("isStart", isStart);
    v("isFinish", isFinish);
    v("isMove", isMove);
    v("speed", speed);
    v("pressed", pressed);
    v("isInPool", isInPool);
    v("m_AudioSource1", m_AudioSource1);

    v("isMoneyStack", isMoneyStack);
    v("moneyList", moneyList);
    v("stackParent", stackParent);
    v("stackNumber", stackNumber);
    v("maxStackNumber", maxStackNumber);
    v("stackSpeed", stackSpeed);
    v("maxText", maxText);
    v("m_AudioSource2", m_AudioSource2);
    v("moneyStack", moneyStack);

    v("drinkStackParent", drinkStackParent);
    v("drinkStackNumber", drinkStackNumber);
    v("maxDrinkStackNumber", maxDrinkStackNumber);
    v("drinkStackSpeed", drinkStackSpeed);
    v("tray", tray);
    v("m_AudioSource3", m_AudioSource3);

    visitWaterFields(v);
}

void Hero::start() {
    _gm = scene().findObjectOfType<GameManager>();
    Anim = gameObject().getComponent<Animator>();
    capCol = gameObject().getComponent<CapsuleCollider>();
    // Must be saved before LevelStart() divides the discharge: GunLevelBought() starts again from
    // the undivided value.
    startDischarge_ = waterDischargeValue;
    LevelStart();
    ShowTank();
}

void Hero::update() {
    if (isStart && !isFinish && isMove) {
        Swipe();
        WaterGun();
    }
}

Vec2 Hero::PointerWorld(Vec2 screenPoint) const {
    if (OrtoCam) {
        const Vec3 w = OrtoCam->screenToWorldPoint(screenPoint);
        return Vec2(w.x, w.y);
    }
    // Without a steering camera, screen pixels with y turned up steer the same way.
    return Vec2(screenPoint.x, -screenPoint.y);
}

void Hero::SetBool(const char* parameter, bool value) {
    if (Anim) Anim->setBool(parameter, value);
}

void Hero::Swipe() {
    const Input& input = engine().input();
    Transform& t = transform();

    Vec3 p = t.position();
    // Lifts a fallen hero, e.g. from -3.5 to 2.5; while pressed, the clamp below then brings that
    // down to 2.
    if (p.y < kFallLimitY) {
        p.y += kFallLift;
        t.setPosition(p);
    }

    if (input.pointerDown()) {
        firstPressPos = PointerWorld(input.pressPosition());
        pressed = true;
        // 12 here and 8 on release both lie between the 5 and 20 that the zones set.
        if (Vcam4) Vcam4->setPriority(12);
        if (!isInPool) {
            SetBool("walk", true);
            if (m_AudioSource1) m_AudioSource1->play();
        }
    }
    if (input.pointerUp()) {
        secondPressPos = PointerWorld(input.pointerPosition());
        currentSwipe = secondPressPos - firstPressPos;
        firstPressPos = secondPressPos;
        pressed = false;
        if (Vcam4) Vcam4->setPriority(8);
        if (!isInPool) {
            SetBool("walk", false);
            if (m_AudioSource1) m_AudioSource1->pause();
        }
    }

    if (pressed) {
        secondPressPos = PointerWorld(input.pointerPosition());
        currentSwipe = secondPressPos - firstPressPos;
        // Only the drag's direction counts, so a longer drag is no faster. The length test avoids
        // dividing by zero.
        const float length = std::sqrt(currentSwipe.x * currentSwipe.x + currentSwipe.y * currentSwipe.y);
        currentSwipe = length > 0.00001f ? currentSwipe / length : Vec2(0.0f);

        // With x first, the angle runs from straight up towards the right: (0, 1) gives 0 degrees,
        // (1, 0) gives 90.
        const float heading = std::atan2(currentSwipe.x, currentSwipe.y) * 57.29578f;
        t.setRotation(eulerDegrees(Vec3(0.0f, heading, 0.0f)));
        Vec3 next = t.position() + t.forward() * speed * engine().time().deltaTime;
        next.y = std::clamp(next.y, kMinY, kMaxY);
        t.setPosition(next);
    }

    PoolCheck();
}

// Entering and leaving use different tests. At z = -16 and y = 0 a walking hero keeps walking
// until y drops under -0.5; once swimming, only z above -15 ends it, whatever the height.
void Hero::PoolCheck() {
    const Vec3 p = transform().position();
    if (p.z > kPoolEdgeZ && isInPool) {
        if (capCol) {
            capCol->radius = 0.3f;
            capCol->center = Vec3(0.0f, 0.9f, 0.0f);
        }
        SetBool("swim", false);
        SetBool("walk", true);
        isInPool = false;
    } else if (p.z <= kPoolEdgeZ && p.y < kPoolEnterY && !isInPool) {
        if (capCol) {
            capCol->radius = 0.5f;
            capCol->center = Vec3(0.0f, 0.9f, 0.2f);
        }
        SetBool("swim", true);
        SetBool("walk", false);
        isInPool = true;
    }
}

void Hero::onZoneEnter(Collider& other) {
    const GameObject& zone = other.gameObject();
    if (zone.compareTag("TutorialTarget") && _gm && _gm->isTutorial) {
        if (_gm->target) _gm->target->setActive(false);
        _gm->Tutorial();
    }
    if (zone.compareTag("Indoor")) {
        if (Vcam1) Vcam1->setPriority(20);
        if (Vcam2) Vcam2->setPriority(5);
    }
    if (zone.compareTag("WheelFortune")) {
        if (Vcam3) Vcam3->setPriority(20);
        if (Vcam2) Vcam2->setPriority(5);
    }
}

void Hero::onZoneExit(Collider& other) {
    const GameObject& zone = other.gameObject();
    // While set, the flag keeps the stay cases from opening a menu again; leaving the zone clears
    // it for the next visit.
    if ((zone.compareTag("Upgrade") || zone.compareTag("Bonus")) && isUpgradePanel) isUpgradePanel = false;
    if (zone.compareTag("Indoor")) {
        if (Vcam1) Vcam1->setPriority(5);
        if (Vcam2) Vcam2->setPriority(20);
    }
    if (zone.compareTag("WheelFortune")) {
        if (Vcam2) Vcam2->setPriority(20);
        if (Vcam3) Vcam3->setPriority(5);
    }
}

void Hero::onZoneStay(Collider& other) {
    UpgradeStay(other);
    BonusStay(other);
    DepositStay(other);
    FullStackNotice(other);
    MoneyPickUp(other);
    DrinkPlaceStay(other);
    KitchenAreaStay(other);
    SushiSpawnStay(other);
    DrinkSpawnStay(other);
    FishAreaStay(other);
    // Takes no zone and comes last, so it sees the goods list after the other cases have changed
    // it.
    HideTrayIfEmpty();
}

void Hero::UpgradeStay(Collider& zone) {
    // Waits for the release: once isMove is cleared Swipe() stops running, and a pointer lifted
    // after that would leave pressed stuck at true.
    if (!zone.gameObject().compareTag("Upgrade") || isUpgradePanel || pressed) return;
    isMove = false;
    isUpgradePanel = true;
    OpenUpgradePanel();
}

void Hero::BonusStay(Collider& zone) {
    // Shares isUpgradePanel with UpgradeStay(), so while it is set neither case opens a menu.
    if (!zone.gameObject().compareTag("Bonus") || isUpgradePanel || pressed) return;
    isMove = false;
    isUpgradePanel = true;
    OpenBonusPanel();
}

}  // namespace resort
