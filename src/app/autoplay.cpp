#include "app/autoplay.h"

#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "customers/wp_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "player/hero.h"
#include "stations/deposit.h"
#include "stations/drink_place.h"
#include "stations/money_spawn.h"
#include "stations/shop.h"
#include "stations/table.h"

namespace resort {

namespace {

// Close enough to a zone's centre that the hero's capsule is well inside it.
constexpr float kArrive = 0.35f;
// How far from the press point the finger is held while dragging.
constexpr float kDragPixels = 100.0f;
// Walking that gains no ground for this long is taken as blocked, and the bot steps aside.
constexpr double kStuckAfter = 1.0;
constexpr double kSidestepTime = 0.5;
// A target not reached, or not done, in time is left alone for a while.
constexpr double kSkipUnreached = 20.0;
constexpr double kSkipUndone = 10.0;
constexpr double kIdleTime = 0.5;
// Full piles are emptied ahead of serving at most this often, so customers are still served.
constexpr double kMoneyRound = 5.0;

float flatDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool live(const GameObject* object) {
    return object && object->activeInHierarchy();
}

bool waiting(const Table* t) {
    return t && t->isBuy && t->isCustomer && !t->isDrink;
}

}  // namespace

Autoplay::Autoplay(Engine& engine) : engine_(engine) {}

void Autoplay::refresh(Scene& scene) {
    // A new scene keeps the engine's input: a finger still down would give its new hero no press edge.
    release();
    scene_ = &scene;
    gm_ = scene.findObjectOfType<GameManager>(true);
    hadManager_ = static_cast<bool>(gm_);
    hero_.reset();
    if (GameObject* h = scene.find("Hero")) hero_ = h->getComponent<Hero>();
    deposit_.reset();
    if (Deposit* d = scene.findObjectOfType<Deposit>(true)) deposit_ = d->gameObject();
    poolRamp_ = scene.find("PoolRamp");
    pool_ = scene.find("PoolWater");
    coolTarget_.reset();

    stations_.clear();
    std::vector<Table*> tables;
    scene.findObjectsOfType(tables, true);
    for (Table* t : tables) {
        Station s;
        s.table = t;
        if (t->moneySpawnParent) s.pile = t->moneySpawnParent->getComponent<MoneySpawn>();
        std::vector<DrinkPlace*> places;
        t->gameObject().getComponentsInChildren(places, true);
        for (DrinkPlace* p : places)
            if (p->station() == t) s.drinkPlace = p->gameObject();
        if (t->wayPoint)
            if (const WPController* w = t->wayPoint->getComponent<WPController>())
                s.sunbed = w->wayPointType == WPController::kSunbed;
        stations_.push_back(std::move(s));
    }

    piles_.clear();
    counters_.clear();
    std::vector<MoneySpawn*> spawns;
    scene.findObjectsOfType(spawns, true);
    // A shop's counter is a pile whose notes the shop lays up to its own limit.
    std::vector<Shop*> shops;
    scene.findObjectsOfType(shops, true);
    pileLimits_.clear();
    for (MoneySpawn* m : spawns) {
        if (m->gameObject().compareTag("MoneySpawn")) {
            piles_.emplace_back(m);
            int limit = m->maxLimit;
            for (const Shop* shop : shops)
                if (shop->moneyParent == &m->gameObject()) limit = shop->maxLimit;
            pileLimits_.push_back(limit);
        }
        if (m->gameObject().compareTag("DrinkSpawn")) counters_.emplace_back(m);
    }

    refreshKitchen(scene);
    goal_ = Goal();
    skips_.clear();
    refreshMenus(scene);
}

int Autoplay::carried(const Hero& hero) const {
    int n = 0;
    for (const ObjectRef& item : hero.drinkList)
        if (item) ++n;
    return n;
}

// Only drinks are handed over at a drink place; ingredients and sushi in the same stack are not.
int Autoplay::drinksCarried(const Hero& hero) const {
    int n = 0;
    for (const ObjectRef& item : hero.drinkList)
        if (item && item->compareTag("Drink")) ++n;
    return n;
}

bool Autoplay::skipped(Task task, int index, double now) const {
    for (const Skip& s : skips_)
        if (s.task == task && s.index == index && s.until > now) return true;
    return false;
}

void Autoplay::giveUp(double now, double forSeconds) {
    if (goal_.index >= 0) {
        skips_.erase(
            std::remove_if(skips_.begin(), skips_.end(), [now](const Skip& s) { return s.until <= now; }),
            skips_.end());
        skips_.push_back(Skip{goal_.task, goal_.index, now + forSeconds});
    }
    ++tally_.abandoned;
    goal_ = Goal();
    release();
}

void Autoplay::begin(Task task, int index, const Vec3& target, const Hero& hero, double now) {
    goal_ = Goal();
    goal_.task = task;
    goal_.index = index;
    goal_.target = target;
    goal_.startedAt = now;
    const float distance = flatDistance(hero.transform().position(), target);
    const float speed = std::max(hero.speed, 0.5f);
    goal_.walkDeadline = now + 2.0 * distance / speed + 4.0;
    goal_.bestDistance = distance;
    goal_.bestAt = now;
}

void Autoplay::choose(const Hero& hero, double now) {
    const GameManager& gm = *gm_;
    const Vec3 pos = hero.transform().position();

    if (gm.isTutorial && live(gm.target.get())) {
        begin(Task::tutorial, -1, gm.target->transform().position(), hero, now);
        return;
    }
    if (chooseKitchenCarried(hero, now)) return;
    // Hired assistants live on the kitchen's sushi: their rounds come before anything else.
    if (helpersHired() && chooseKitchenRound(hero, now)) return;
    if (chooseGun(hero, now)) return;

    const int have = carried(hero);
    int waitingCount = 0;
    int sunbedsBought = 0;
    int serveAt = -1;
    float serveDistance = 0.0f;
    for (size_t i = 0; i < stations_.size(); ++i) {
        const Station& s = stations_[i];
        const Table* t = s.table.get();
        if (t && t->isBuy && s.sunbed) ++sunbedsBought;
        if (!waiting(t) || !s.drinkPlace) continue;
        ++waitingCount;
        const int index = static_cast<int>(i);
        if (skipped(Task::serve, index, now)) continue;
        const float d = flatDistance(pos, s.drinkPlace->transform().position());
        if (serveAt < 0 || d < serveDistance) {
            serveAt = index;
            serveDistance = d;
        }
    }
    if (drinksCarried(hero) > 0 && serveAt >= 0) {
        begin(Task::serve, serveAt,
              stations_[static_cast<size_t>(serveAt)].drinkPlace->transform().position(), hero, now);
        return;
    }

    // The cheapest station the balance can pay for in full.
    int buyAt = -1;
    float cheapest = 0.0f;
    for (size_t i = 0; i < stations_.size(); ++i) {
        const Table* t = stations_[i].table.get();
        if (!t || t->isBuy || !t->gameObject().activeInHierarchy()) continue;
        const float remaining = t->buyAmount - t->amount;
        if (!(gm.MoneyAmount() > 0.0f) || remaining > gm.MoneyAmount()) continue;
        const int index = static_cast<int>(i);
        if (skipped(Task::buy, index, now)) continue;
        if (buyAt < 0 || remaining < cheapest) {
            buyAt = index;
            cheapest = remaining;
        }
    }
    if (buyAt >= 0) {
        begin(Task::buy, buyAt, stations_[static_cast<size_t>(buyAt)].table->transform().position(), hero,
              now);
        return;
    }
    if (chooseMenuVisit(hero, now)) return;
    if (chooseShop(hero, now)) return;

    // A busy resort always has someone waiting for a drink: full piles get their turn before the next
    // round of drinks.
    if (chooseFullPile(hero, now)) return;

    // The nearest drink counter, preferring one that has drinks on it.
    auto nearestCounter = [&](bool needsDrinks) {
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < counters_.size(); ++i) {
            const MoneySpawn* c = counters_[i].get();
            const int index = static_cast<int>(i);
            if (!c || !c->gameObject().activeInHierarchy() || skipped(Task::fetchDrinks, index, now))
                continue;
            if (needsDrinks && c->moneyList.empty()) continue;
            const float d = flatDistance(pos, c->transform().position());
            if (best < 0 || d < bestDistance) {
                best = index;
                bestDistance = d;
            }
        }
        return best;
    };
    const int drinkRoom = hero.maxDrinkStackNumber - have;
    auto fetch = [&](int counter) {
        begin(Task::fetchDrinks, counter, counters_[static_cast<size_t>(counter)]->transform().position(),
              hero, now);
        goal_.want = have + std::max(1, std::min(std::max(sunbedsBought, waitingCount) - have, drinkRoom));
    };
    if (have == 0 && waitingCount > 0 && drinkRoom > 0) {
        int counter = nearestCounter(true);
        if (counter < 0) counter = nearestCounter(false);
        if (counter >= 0) {
            fetch(counter);
            return;
        }
    }

    if (chooseKitchenSushi(hero, now) || chooseKitchenRound(hero, now)) return;

    // Money: the pile with the most notes for the walk, station piles included.
    if (hero.stackNumber < hero.maxStackNumber) {
        const int pileAt = richestPile(pos, now, false);
        if (pileAt >= 0) {
            begin(Task::collect, pileAt, piles_[static_cast<size_t>(pileAt)]->transform().position(), hero,
                  now);
            return;
        }
    }

    // With the money collected (or no room for more), cook: ingredients for the kitchen.
    if (chooseKitchenGather(hero, now)) return;

    // Drinks for sunbeds whose customers are on their way.
    if (have < sunbedsBought && drinkRoom > 0) {
        const int counter = nearestCounter(true);
        if (counter >= 0) {
            fetch(counter);
            return;
        }
    }

    if (chooseDeposit(hero, now)) return;

    begin(Task::idle, -1, pos, hero, now);
}

// A pile that has reached its limit makes nothing more until it is emptied: take it before going on with
// serving, which in a busy resort would otherwise never leave time for the money (paying a full stack
// into the safe first).
bool Autoplay::pileFull(size_t i) const {
    const MoneySpawn* p = i < piles_.size() ? piles_[i].get() : nullptr;
    return p && p->gameObject().activeInHierarchy() && p->moneyNum() >= pileLimits_[i];
}

// The pile with the most notes for the walk from `pos` (full ones only when asked), or -1.
int Autoplay::richestPile(const Vec3& pos, double now, bool fullOnly) const {
    int pileAt = -1;
    float bestScore = 0.0f;
    for (size_t i = 0; i < piles_.size(); ++i) {
        const MoneySpawn* p = piles_[i].get();
        const int index = static_cast<int>(i);
        if (!p || !p->gameObject().activeInHierarchy() || p->moneyList.empty()) continue;
        if (fullOnly && !pileFull(i)) continue;
        if (skipped(Task::collect, index, now)) continue;
        const float score =
            static_cast<float>(p->moneyNum()) / (flatDistance(pos, p->transform().position()) + 5.0f);
        if (pileAt < 0 || score > bestScore) {
            pileAt = index;
            bestScore = score;
        }
    }
    return pileAt;
}

bool Autoplay::chooseFullPile(const Hero& hero, double now) {
    if (now < moneyRoundAt_) return false;
    if (hero.stackNumber >= hero.maxStackNumber) {
        bool fullPile = false;
        for (size_t i = 0; i < piles_.size(); ++i)
            if (pileFull(i)) fullPile = true;
        if (!fullPile || !chooseDeposit(hero, now)) return false;
        moneyRoundAt_ = now + kMoneyRound;
        return true;
    }
    const Vec3 pos = hero.transform().position();
    const int pileAt = richestPile(pos, now, true);
    if (pileAt < 0) return false;
    begin(Task::collect, pileAt, piles_[static_cast<size_t>(pileAt)]->transform().position(), hero, now);
    moneyRoundAt_ = now + kMoneyRound;
    return true;
}

// A full stack picks up nothing more: pay it into the safe while money waits on the piles.
bool Autoplay::chooseDeposit(const Hero& hero, double now) {
    if (hero.stackNumber < hero.maxStackNumber || !deposit_ || !(gm_->BodyMoney() > 0.0f) ||
        skipped(Task::deposit, 0, now))
        return false;
    bool moneyWaits = false;
    for (const Ref<MoneySpawn>& p : piles_)
        if (p && p->gameObject().activeInHierarchy() && !p->moneyList.empty()) moneyWaits = true;
    if (!moneyWaits) return false;
    begin(Task::deposit, 0, deposit_->transform().position(), hero, now);
    return true;
}

bool Autoplay::finished(const Hero& hero, double now) const {
    bool kitchenTask = false;
    const bool kitchenDone = kitchenFinished(hero, kitchenTask);
    if (kitchenTask) return kitchenDone;
    const GameManager& gm = *gm_;
    const size_t i = static_cast<size_t>(std::max(goal_.index, 0));
    switch (goal_.task) {
        case Task::none:
            return true;
        case Task::tutorial:
            return !gm.isTutorial || !live(gm.target.get());
        case Task::serve:
            return i >= stations_.size() || !waiting(stations_[i].table.get()) || drinksCarried(hero) == 0;
        case Task::buy: {
            const Table* t = i < stations_.size() ? stations_[i].table.get() : nullptr;
            return !t || t->isBuy || !(gm.MoneyAmount() > 0.0f);
        }
        case Task::fetchDrinks: {
            const MoneySpawn* c = i < counters_.size() ? counters_[i].get() : nullptr;
            if (!c || !c->gameObject().activeInHierarchy()) return true;
            const int have = carried(hero);
            if (have >= goal_.want || have >= hero.maxDrinkStackNumber) return true;
            if (!goal_.arrived || !c->moneyList.empty() || have == 0) return false;
            // The counter is empty: go and serve what is carried if that covers everyone waiting.
            int waitingCount = 0;
            for (const Station& s : stations_)
                if (waiting(s.table.get()) && s.drinkPlace) ++waitingCount;
            return waitingCount > 0 && have >= waitingCount;
        }
        case Task::collect: {
            const MoneySpawn* p = i < piles_.size() ? piles_[i].get() : nullptr;
            return !p || !p->gameObject().activeInHierarchy() || p->moneyList.empty() ||
                   hero.stackNumber >= hero.maxStackNumber;
        }
        case Task::deposit:
            return !deposit_ || hero.stackNumber <= 0 || !(gm.BodyMoney() > 0.0f);
        case Task::leavePool:
            return !hero.isInPool;
        case Task::idle:
            return goal_.arrived && now - goal_.arrivedAt >= kIdleTime;
        case Task::upgrade:
        case Task::wheel:
        case Task::powerUps:
            return menuVisitFinished(now);
        case Task::gatherIngredients:
        case Task::dropIngredients:
        case Task::fetchSushi:
        case Task::serveSushi:
            return kitchenDone;
        case Task::cool:
        case Task::refill:
            return gunFinished(hero);
        case Task::buyShop:
            return shopFinished();
    }
    return true;
}

// Out of the pool by its ramp: first to the foot of the ramp, then straight up it.
Vec3 Autoplay::poolExit(const Vec3& from) const {
    const Vec3 ramp = poolRamp_->transform().position();
    const Vec3 foot(ramp.x, 0.0f, ramp.z - 3.0f);
    const Vec3 top(ramp.x, 0.0f, ramp.z + 5.0f);
    if (std::fabs(from.x - ramp.x) > 2.0f || from.z < foot.z - 0.5f) return foot;
    return top;
}

void Autoplay::step() {
    edgeThisStep_ = false;
    Scene* scene = engine_.scene();
    if (!scene) return;
    if (scene != scene_ || (hadManager_ && !gm_)) refresh(*scene);
    const Hero* hero = hero_.get();
    if (!hero || !gm_) {
        release();
        return;
    }
    const double now = engine_.time().time;
    if (menuStep(now)) return;
    // While a menu holds the hero nothing steers; the finger stays up until it closes.
    if (!hero->isStart || hero->isFinish || !hero->isMove) {
        release();
        goal_ = Goal();
        return;
    }

    const Vec3 pos = hero->transform().position();
    if (hero->isInPool && poolRamp_ && goal_.task != Task::leavePool && !refilling(*hero))
        begin(Task::leavePool, -1, pos, *hero, now);

    if (goal_.task != Task::none && finished(*hero, now)) {
        const size_t i = static_cast<size_t>(std::max(goal_.index, 0));
        // The delivery zone serves the moment the hero enters it, even before the finger lifts.
        if (goal_.task == Task::serve && i < stations_.size() && stations_[i].table &&
            stations_[i].table->isDrink)
            ++tally_.served;
        if (goal_.task == Task::buy && i < stations_.size() && stations_[i].table &&
            stations_[i].table->isBuy)
            ++tally_.bought;
        kitchenTally(*hero);
        if (goal_.task == Task::cool) countCooled(now);
        if (goal_.task == Task::buyShop && shopTarget_) ++tally_.bought;
        goal_ = Goal();
        release();
    }
    if (goal_.task == Task::none) choose(*hero, now);

    if (goal_.task == Task::leavePool) {
        const Vec3 exit = poolExit(pos);
        if (exit != goal_.target) {
            goal_.target = exit;
            goal_.bestDistance = flatDistance(pos, exit);
            goal_.bestAt = now;
        }
        if (now > goal_.walkDeadline + 30.0) {
            giveUp(now, 0.0);
            return;
        }
        walk(pos, now);
        return;
    }

    const float distance = flatDistance(pos, goal_.target);
    if (!goal_.arrived) {
        if (distance <= kArrive) {
            release();
            goal_.arrived = true;
            goal_.arrivedAt = now;
            double stand = 8.0;
            if (goal_.task == Task::serve || goal_.task == Task::tutorial) stand = 2.0;
            if (goal_.task == Task::fetchDrinks || goal_.task == Task::deposit) stand = 12.0;
            if (goal_.task == Task::cool || goal_.task == Task::refill || goal_.task == Task::buyShop)
                stand = 6.0;
            if (goal_.task == Task::buy)
                stand = stations_[static_cast<size_t>(goal_.index)].table->buySpeed + 3.0;
            goal_.standDeadline = now + stand;
        } else if (now > goal_.walkDeadline) {
            giveUp(now, kSkipUnreached);
        } else {
            walk(pos, now);
        }
        return;
    }
    if (now > goal_.standDeadline) {
        giveUp(now, kSkipUndone);
    } else if (distance > kArrive * 4.0f) {
        // Pushed off the spot: walk back to it.
        goal_.arrived = false;
        goal_.bestDistance = distance;
        goal_.bestAt = now;
        goal_.walkDeadline = now + 4.0;
    }
}

void Autoplay::walk(const Vec3& from, double now) {
    const Vec3 d = goal_.target - from;
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    if (distance < 1e-4f) return;
    if (distance < goal_.bestDistance - 0.2f) {
        goal_.bestDistance = distance;
        goal_.bestAt = now;
    } else if (now - goal_.bestAt > kStuckAfter && now >= goal_.sidestepUntil) {
        // Keep to one side for a couple of tries: alternating sides would only undo each step aside.
        goal_.sidestepUntil = now + kSidestepTime;
        if (++goal_.sidesteps % 3 == 0) goal_.sidestepSign = -goal_.sidestepSign;
        goal_.bestAt = now + kSidestepTime;
    }
    Vec2 dir(d.x / distance, d.z / distance);
    if (now < goal_.sidestepUntil) {
        const Vec2 side = Vec2(-dir.y, dir.x) * goal_.sidestepSign + dir * 0.3f;
        dir = side / std::sqrt(side.x * side.x + side.y * side.y);
    }
    press();
    if (fingerDown_) drag(dir);
}

void Autoplay::press() {
    if (fingerDown_ || edgeThisStep_) return;
    Input& input = engine_.input();
    input.push(PointerEvent{engine_.time().time, PointerAction::Down, input.screenSize() * 0.5f});
    fingerDown_ = true;
    edgeThisStep_ = true;
}

// World +x is screen right and world +z screen up through the steering camera.
void Autoplay::drag(Vec2 direction) {
    Input& input = engine_.input();
    const Vec2 screen = input.screenSize() * 0.5f + Vec2(direction.x, -direction.y) * kDragPixels;
    input.push(PointerEvent{engine_.time().time, PointerAction::Move, screen});
}

void Autoplay::release() {
    if (!fingerDown_ || edgeThisStep_) return;
    Input& input = engine_.input();
    input.push(PointerEvent{engine_.time().time, PointerAction::Up, input.pointerPosition()});
    fingerDown_ = false;
    edgeThisStep_ = true;
}

}  // namespace resort
