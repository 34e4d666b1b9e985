// The autoplay bot in the kitchen: it gathers one ingredient of each kind the stacks are short of, drops
// them at the kitchen (top item first, so it goes there before it fetches anything else), fetches sushi
// for tables whose customers want food and serves it, all by walking the hero through the pointer.
#include <algorithm>
#include <cmath>

#include "app/autoplay.h"
#include "assistants/assistant.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "player/hero.h"
#include "stations/kitchen/fish_spawn.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/malzeme.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/table.h"

namespace resort {

namespace {

// Ingredients carried at once before the bot drops them: one set.
constexpr int kSetSize = 3;
// Money piles refill all the time; a kitchen round goes first at most this often, or the kitchen would
// wait for empty piles that never come.
constexpr double kKitchenRound = 40.0;
// Hired assistants carry every sushi away at once: with them the kitchen gets a round this often.
constexpr double kKitchenRoundHelped = 12.0;
// The stacks are kept this deep per kind; more would only wait there.
constexpr int kStockPerKind = 2;

int ingredientKind(const GameObject* item) {
    if (!item) return 0;
    const Malzeme* m = item->getComponent<Malzeme>();
    return m && Malzeme::IsIngredient(m->tip) ? m->tip : 0;
}

int countIngredients(const Hero& hero) {
    int n = 0;
    for (const ObjectRef& item : hero.drinkList)
        if (ingredientKind(item.get()) != 0) ++n;
    return n;
}

int countSushi(const Hero& hero) {
    int n = 0;
    for (const ObjectRef& item : hero.drinkList)
        if (item && item->compareTag("Hamburger")) ++n;
    return n;
}

// The item a kitchen would be offered next: the newest, landed or not.
bool topIsIngredient(const Hero& hero) {
    return !hero.drinkList.empty() && ingredientKind(hero.drinkList.back().get()) != 0;
}

bool alive(const GameObject& object) {
    return object.activeInHierarchy();
}

float flat(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// What kind a producer makes, read off the items on its pile; 0 when it has none.
int producerKind(const FishSpawn& p) {
    return p.FishList.empty() ? 0 : ingredientKind(p.FishList.newest().get());
}

}  // namespace

void Autoplay::refreshKitchen(const Scene& scene) {
    kitchenRoundAt_ = engine_.time().time + kKitchenRound;
    producers_.clear();
    kitchens_.clear();
    makers_.clear();
    std::vector<FishSpawn*> producers;
    std::vector<KitchenArea*> kitchens;
    std::vector<SushiSpawn*> makers;
    scene.findObjectsOfType(producers, true);
    scene.findObjectsOfType(kitchens, true);
    scene.findObjectsOfType(makers, true);
    for (FishSpawn* p : producers)
        if (p->gameObject().compareTag("FishArea")) producers_.emplace_back(p);
    for (KitchenArea* k : kitchens)
        if (k->gameObject().compareTag("KitchenArea")) kitchens_.emplace_back(k);
    for (SushiSpawn* m : makers)
        if (m->gameObject().compareTag("SushiSpawn")) makers_.emplace_back(m);
}

// Seated customers who have not had their food yet.
int Autoplay::wantsFood() const {
    int n = 0;
    for (const Station& s : stations_) {
        const Table* t = s.table.get();
        if (t && t->isBuy && t->isCustomer && !t->isFastFood && s.drinkPlace) ++n;
    }
    return n;
}

int Autoplay::foodTable(const Vec3& from, double now) const {
    int best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < stations_.size(); ++i) {
        const Station& s = stations_[i];
        const Table* t = s.table.get();
        if (!t || !t->isBuy || !t->isCustomer || t->isFastFood || !s.drinkPlace) continue;
        if (skipped(Task::serveSushi, static_cast<int>(i), now)) continue;
        const float d = flat(from, s.drinkPlace->transform().position());
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

bool Autoplay::chooseKitchenCarried(const Hero& hero, double now) {
    const Vec3 pos = hero.transform().position();
    if (countIngredients(hero) > 0 && topIsIngredient(hero)) {
        // Finish the set first, while there is room and something missing to fetch.
        if (countIngredients(hero) < kSetSize &&
            static_cast<int>(hero.drinkList.size()) < hero.maxDrinkStackNumber &&
            chooseKitchenGather(hero, now))
            return true;
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < kitchens_.size(); ++i) {
            const KitchenArea* k = kitchens_[i].get();
            if (!k || !alive(k->gameObject()) || skipped(Task::dropIngredients, static_cast<int>(i), now))
                continue;
            const float d = flat(pos, k->transform().position());
            if (best < 0 || d < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = d;
            }
        }
        if (best >= 0) {
            begin(Task::dropIngredients, best, kitchens_[static_cast<size_t>(best)]->transform().position(),
                  hero, now);
            droppedBefore_ = countIngredients(hero);
            return true;
        }
    }
    if (countSushi(hero) > 0) {
        const int table = foodTable(pos, now);
        if (table >= 0) {
            begin(Task::serveSushi, table,
                  stations_[static_cast<size_t>(table)].drinkPlace->transform().position(), hero, now);
            return true;
        }
    }
    return false;
}

bool Autoplay::chooseKitchenSushi(const Hero& hero, double now) {
    // Sushi over ingredients would keep them from the kitchen; over drinks it does no harm.
    if (countIngredients(hero) > 0 || static_cast<int>(hero.drinkList.size()) >= hero.maxDrinkStackNumber)
        return false;
    const int hungry = wantsFood() - countSushi(hero);
    if (hungry <= 0) return false;
    const Vec3 pos = hero.transform().position();
    int best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < makers_.size(); ++i) {
        const SushiSpawn* m = makers_[i].get();
        if (!m || !alive(m->gameObject()) || m->FishList.empty()) continue;
        if (skipped(Task::fetchSushi, static_cast<int>(i), now)) continue;
        const float d = flat(pos, m->transform().position());
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best < 0) return false;
    begin(Task::fetchSushi, best, makers_[static_cast<size_t>(best)]->transform().position(), hero, now);
    goal_.want = countSushi(hero) + std::max(1, std::min(hungry, hero.maxDrinkStackNumber - carried(hero)));
    return true;
}

bool Autoplay::chooseKitchenRound(const Hero& hero, double now) {
    if (now < kitchenRoundAt_ || !chooseKitchenGather(hero, now)) return false;
    kitchenRoundAt_ = now + (helpersHired() ? kKitchenRoundHelped : kKitchenRound);
    return true;
}

bool Autoplay::helpersHired() const {
    std::vector<Assistant*> helpers;
    if (scene_) scene_->findObjectsOfType(helpers);
    return !helpers.empty();
}

// The producer of the kind the nearest kitchen is shortest of, counting what is already carried.
bool Autoplay::chooseKitchenGather(const Hero& hero, double now) {
    if (kitchens_.empty() || producers_.empty()) return false;
    // What is picked up goes on top, so ingredients taken over drinks can still be dropped first.
    const int ingredients = countIngredients(hero);
    if (static_cast<int>(hero.drinkList.size()) >= hero.maxDrinkStackNumber) return false;
    if (ingredients > 0 && !topIsIngredient(hero)) return false;
    const Vec3 pos = hero.transform().position();
    const KitchenArea* kitchen = nullptr;
    for (const Ref<KitchenArea>& k : kitchens_)
        if (k && alive(k->gameObject()) &&
            (!kitchen || flat(pos, k->transform().position()) < flat(pos, kitchen->transform().position())))
            kitchen = k.get();
    if (!kitchen) return false;

    // Someone must want the sushi: a customer waiting for food, or a hired assistant to carry it.
    bool demand = wantsFood() > 0;
    if (!demand && scene_) {
        std::vector<Assistant*> helpers;
        scene_->findObjectsOfType(helpers);
        demand = !helpers.empty();
    }
    if (!demand && ingredients == 0) return false;
    int made = 0, limit = 0;
    for (const Ref<SushiSpawn>& m : makers_)
        if (m && m->kitchenArea == &kitchen->gameObject()) {
            made += m->fishNum();
            limit += m->maxLimit;
        }
    if (limit > 0 && made >= limit) return false;

    int need[4] = {0, 0, 0, 0};
    need[Malzeme::kFish] = kitchen->kStack1Number();
    need[Malzeme::kRice] = kitchen->kStack2Number();
    need[Malzeme::kSeaweed] = kitchen->kStack3Number();
    for (const ObjectRef& item : hero.drinkList) ++need[ingredientKind(item.get())];

    int best = -1;
    int bestNeed = kStockPerKind;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < producers_.size(); ++i) {
        const FishSpawn* p = producers_[i].get();
        if (!p || !alive(p->gameObject()) || skipped(Task::gatherIngredients, static_cast<int>(i), now))
            continue;
        const int kind = producerKind(*p);
        if (kind == 0 || need[kind] >= kStockPerKind) continue;
        const float d = flat(pos, p->transform().position());
        if (best < 0 || need[kind] < bestNeed || (need[kind] == bestNeed && d < bestDistance)) {
            best = static_cast<int>(i);
            bestNeed = need[kind];
            bestDistance = d;
        }
    }
    if (best < 0) return false;
    begin(Task::gatherIngredients, best, producers_[static_cast<size_t>(best)]->transform().position(), hero,
          now);
    goal_.want = carried(hero) + 1;
    return true;
}

// Whether the current kitchen task is over; false in `done` when the task is not a kitchen one.
bool Autoplay::kitchenFinished(const Hero& hero, bool& done) const {
    const size_t i = static_cast<size_t>(std::max(goal_.index, 0));
    done = true;
    switch (goal_.task) {
        case Task::gatherIngredients: {
            const FishSpawn* p = i < producers_.size() ? producers_[i].get() : nullptr;
            return !p || !alive(p->gameObject()) || p->FishList.empty() || carried(hero) >= goal_.want ||
                   static_cast<int>(hero.drinkList.size()) >= hero.maxDrinkStackNumber;
        }
        case Task::dropIngredients:
            return countIngredients(hero) == 0 || !topIsIngredient(hero);
        case Task::fetchSushi: {
            const SushiSpawn* m = i < makers_.size() ? makers_[i].get() : nullptr;
            if (!m || !alive(m->gameObject())) return true;
            const int have = countSushi(hero);
            if (have >= goal_.want || hero.drinkStackNumber >= hero.maxDrinkStackNumber) return true;
            return goal_.arrived && m->FishList.empty() && hero.sTimer2;
        }
        case Task::serveSushi: {
            const Table* t = i < stations_.size() ? stations_[i].table.get() : nullptr;
            return !t || t->isFastFood || !t->isCustomer || countSushi(hero) == 0;
        }
        default:
            done = false;
            return false;
    }
}

void Autoplay::kitchenTally(const Hero& hero) {
    const size_t i = static_cast<size_t>(std::max(goal_.index, 0));
    if (goal_.task == Task::serveSushi && i < stations_.size() && stations_[i].table &&
        stations_[i].table->isFastFood)
        ++tally_.sushiServed;
    if (goal_.task == Task::dropIngredients)
        tally_.ingredientsDropped += std::max(0, droppedBefore_ - countIngredients(hero));
}

}  // namespace resort
