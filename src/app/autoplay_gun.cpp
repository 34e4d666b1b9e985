// The bot's use of the water gun: the gun fires by itself while the hero stands still near a burning
// customer, so the bot walks up to one, stands until it has cooled down, and fills an empty tank in the
// pool first.
#include <cmath>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "customers/npc.h"
#include "platform/navigation.h"
#include "platform/scene.h"
#include "player/hero.h"

namespace resort {

namespace {

// Burning customers farther than this are left to the sunshade; nearer ones are worth the walk.
constexpr float kCoolReach = 14.0f;
// Where the bot stands: this far from the customer, well inside the gun's range.
constexpr float kStandOff = 2.5f;
// The tank counts as full again from here.
constexpr float kTankFull = 0.99f;
// After cooling someone the bot tends the resort for a while before the next one: sunburn costs the
// player nothing but the tip, so it never takes over the serving.
constexpr double kCoolRest = 30.0;

float flat(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

bool burning(const ObjectRef& customer) {
    const Npc* npc = customer ? customer->getComponent<Npc>() : nullptr;
    return npc && npc->isBurning();
}

// A shot flies to where the customer stood when it left the gun, so one walking by (most often away, to
// the exit) is missed: only customers standing or lying still are worth the walk.
constexpr float kStillSpeed = 0.3f;

bool still(const ObjectRef& customer) {
    const NavAgent* agent = customer ? customer->getComponent<NavAgent>() : nullptr;
    if (!agent || !agent->enabled()) return true;
    const Vec3 v = agent->velocity();
    return v.x * v.x + v.z * v.z < kStillSpeed * kStillSpeed;
}

}  // namespace

bool Autoplay::chooseGun(const Hero& hero, double now) {
    const Vec3 pos = hero.transform().position();
    ObjectRef nearest;
    float best = kCoolReach;
    for (const ObjectRef& c : gm_->customerList) {
        if (!burning(c) || !still(c) || skipped(Task::cool, 0, now)) continue;
        const float d = flat(pos, c->transform().position());
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    if (!nearest) return false;

    if (hero.waterAmount < hero.ShotCost() && pool_) {
        if (skipped(Task::refill, 0, now)) return false;
        const Vec3 water = pool_->transform().position();
        begin(Task::refill, 0,
              Vec3(poolRamp_ ? poolRamp_->transform().position().x : water.x, 0.0f, water.z + 3.0f), hero,
              now);
        return true;
    }

    const Vec3 at = nearest->transform().position();
    Vec3 away = pos - at;
    away.y = 0.0f;
    const float length = std::sqrt(away.x * away.x + away.z * away.z);
    away = length > 1e-3f ? away / length : Vec3(0.0f, 0.0f, -1.0f);
    coolTarget_ = nearest;
    begin(Task::cool, 0, at + away * kStandOff, hero, now);
    return true;
}

bool Autoplay::gunFinished(const Hero& hero) const {
    if (goal_.task == Task::refill) return hero.waterAmount >= kTankFull;
    if (goal_.task == Task::cool)
        return !burning(coolTarget_) || !still(coolTarget_) || hero.waterAmount < hero.ShotCost();
    return true;
}

bool Autoplay::refilling(const Hero& hero) const {
    return goal_.task == Task::refill && hero.waterAmount < kTankFull;
}

void Autoplay::countCooled(double now) {
    const Npc* npc = coolTarget_ ? coolTarget_->getComponent<Npc>() : nullptr;
    if (npc && !npc->isBurning()) ++tally_.cooled;
    coolTarget_.reset();
    skips_.push_back(Skip{Task::cool, 0, now + kCoolRest});
}

}  // namespace resort
