// The hero's water gun: the tank, the shots at burning customers, the refill in the pool, the gauge.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/store_keys.h"
#include "customers/npc.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "player/bullet.h"
#include "player/hero.h"

namespace resort {

namespace {

// Height of the gun above the hero's feet when no muzzle is given.
constexpr float kGunHeight = 1.1f;
// How far a tap looks ahead for a customer: about as far as a shot flies at its usual speed.
constexpr float kTapReach = 7.5f;

Npc* customerOf(const Collider& c) {
    const GameObject& g = c.gameObject();
    if (Npc* npc = g.getComponent<Npc>()) return npc;
    const Transform* parent = g.transform().parent();
    return parent ? parent->gameObject().getComponent<Npc>() : nullptr;
}

float flatDistanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

void Hero::visitWaterFields(FieldVisitor& v) {
    v("timeToFire", timeToFire);
    v("timeToFill", timeToFill);
    v("waterSplash", waterSplash);
    v("waterSlider", waterSlider);
    v("waterAmount", waterAmount);
    v("targetAngle2", targetAngle2);
    v("redWaterAlarm", redWaterAlarm);
    v("isRedAlarm", isRedAlarm);
    v("waterFillValue", waterFillValue);
    v("waterDischargeValue", waterDischargeValue);
    v("audioSource", audioSource);
    v("bullet", bullet);
    v("gunPoint", gunPoint);
    v("fireRange", fireRange);
}

void Hero::LevelStart() {
    const PrefStore& prefs = engine().prefs();
    const int stored = prefs.hasKey(storekeys::ShopSecim1) ? prefs.getInt(storekeys::ShopSecim1) : 0;
    // A count out of the offers' range (a damaged or hand-edited store) counts as the nearest one.
    const int levels = std::clamp(stored, 0, kGunLevels);
    waterDischargeValue /= std::pow(1.1f, static_cast<float>(levels));
}

void Hero::GunLevelBought() {
    waterDischargeValue = startDischarge_;
    LevelStart();
}

float Hero::ShotCost() const {
    return std::max(0.0f, waterDischargeValue * timeToFire);
}

Npc* Hero::NearestBurning() const {
    const Vec3 at = transform().position();
    const float reach = fireRange * fireRange;
    // Only a burning customer within reach across the ground can be chosen below: with none, the
    // physics query would find nothing to choose.
    const std::vector<Npc*>& burning = Npc::Burning();
    if (std::none_of(burning.begin(), burning.end(), [&](const Npc* npc) {
            return flatDistanceSquared(npc->transform().position(), at) <= reach;
        }))
        return nullptr;
    std::vector<Collider*> near;
    scene().physics().overlapSphere(at + Vec3(0.0f, 1.0f, 0.0f), fireRange, near);
    Npc* best = nullptr;
    float bestDistance = reach;
    for (const Collider* c : near) {
        Npc* npc = customerOf(*c);
        if (!npc || !npc->isBurning()) continue;
        const float d = flatDistanceSquared(npc->transform().position(), at);
        if (d <= bestDistance) {
            best = npc;
            bestDistance = d;
        }
    }
    return best;
}

bool Hero::CanFire() const {
    // A tank refilled to exactly n shots' worth holds n shots, whatever the rounding of the sums.
    return !(isInPool || waterAmount + 1e-4f < ShotCost() || waterAmount <= 0.0f);
}

bool Hero::Fire(GameObject* aim) {
    const float cost = ShotCost();
    if (!CanFire()) return false;
    Transform& t = transform();
    if (aim) {
        const Vec3 d = aim->transform().position() - t.position();
        if (d.x * d.x + d.z * d.z > 1e-6f) {
            targetAngle2 = std::atan2(d.x, d.z) * 57.29578f;
            t.setRotation(eulerDegrees(Vec3(0.0f, targetAngle2, 0.0f)));
        }
    } else if (scene().physics().raycast(t.position() + Vec3(0.0f, kGunHeight, 0.0f), t.forward(), kTapReach,
                                         hit)) {
        // A tap aims at whatever customer stands straight ahead.
        if (const Collider* c = hit.collider)
            if (Npc* npc = customerOf(*c)) aim = &npc->gameObject();
    }
    waterAmount = std::max(0.0f, waterAmount - cost);
    fireReadyAt_ = engine().time().time + timeToFire;
    if (audioSource) audioSource->play();
    if (bullet) {
        const Vec3 muzzle = gunPoint ? gunPoint->transform().position()
                                     : t.position() + Vec3(0.0f, kGunHeight, 0.0f) + t.forward() * 0.4f;
        GameObject& shot = scene().instantiate(bullet, muzzle, t.rotation());
        if (Bullet* b = shot.getComponent<Bullet>()) b->target = aim;
    }
    ShowTank();
    return true;
}

void Hero::WaterGun() {
    const Input& input = engine().input();
    const double now = engine().time().time;

    if (isInPool) {
        const float rate = timeToFill > 0.0f ? waterFillValue / timeToFill : waterFillValue;
        waterAmount = std::min(1.0f, waterAmount + std::max(0.0f, rate) * engine().time().deltaTime);
    }

    // A short press that hardly moved is a tap: one shot straight ahead.
    if (input.pointerDown()) pressedAt_ = now;
    if (input.pointerUp() && pressedAt_ >= 0.0) {
        const Vec2 moved = input.pointerPosition() - input.pressPosition();
        const bool tap = now - pressedAt_ <= kTapSeconds && std::sqrt(glm::dot(moved, moved)) <= kTapPixels;
        pressedAt_ = -1.0;
        if (tap && now >= fireReadyAt_) Fire(nullptr);
    }

    // The search for a target is a physics query: not made when no shot could follow.
    if (!pressed && now >= fireReadyAt_ && CanFire()) {
        if (Npc* burning = NearestBurning()) Fire(&burning->gameObject());
    }
    ShowTank();
}

void Hero::ShowTank() {
    if (waterSlider) waterSlider->setFillAmount(waterAmount);
    isRedAlarm = waterAmount < kAlarmLevel;
    if (redWaterAlarm && redWaterAlarm.object()->activeSelf() != isRedAlarm)
        redWaterAlarm.object()->setActive(isRedAlarm);
}

}  // namespace resort
