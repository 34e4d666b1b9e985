// The bot's purchases of shops and vending machines: the cheapest one the balance pays for in full, after
// the stations. A bought shop's notes and a machine's drinks are then piles and counters like the others.
#include <vector>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "platform/scene.h"
#include "player/hero.h"
#include "stations/shop.h"
#include "stations/vending_machine.h"

namespace resort {

namespace {

struct Offer {
    GameObject* object = nullptr;
    float price = 0.0f;
};

// What is left to pay for a shop or machine still locked; none for one bought or out of play.
bool offerOf(GameObject& g, Offer& out) {
    if (!g.activeInHierarchy()) return false;
    if (const Shop* s = g.getComponent<Shop>()) {
        if (s->isBuy) return false;
        out = Offer{&g, s->buyAmount * (1.0f - s->buyTime)};
        return true;
    }
    if (const VendingMachine* m = g.getComponent<VendingMachine>()) {
        if (m->isBuy) return false;
        out = Offer{&g, m->buyAmount - m->amount};
        return true;
    }
    return false;
}

bool bought(const GameObject* g) {
    if (!g) return true;
    if (const Shop* s = g->getComponent<Shop>()) return s->isBuy;
    if (const VendingMachine* m = g->getComponent<VendingMachine>()) return m->isBuy;
    return true;
}

}  // namespace

bool Autoplay::chooseShop(const Hero& hero, double now) {
    if (skipped(Task::buyShop, 0, now)) return false;
    const float balance = gm_->MoneyAmount();
    std::vector<Shop*> shops;
    std::vector<VendingMachine*> machines;
    gm_->scene().findObjectsOfType(shops);
    gm_->scene().findObjectsOfType(machines);
    std::vector<GameObject*> candidates;
    for (Shop* s : shops) candidates.push_back(&s->gameObject());
    for (VendingMachine* m : machines) candidates.push_back(&m->gameObject());

    Offer best;
    for (GameObject* g : candidates) {
        Offer o;
        // Bought with money to spare, so the stations and upgrades that pay more are never held up.
        if (!offerOf(*g, o) || !(balance > 0.0f) || 2.0f * o.price > balance) continue;
        if (!best.object || o.price < best.price) best = o;
    }
    if (!best.object) return false;
    shopTarget_ = best.object;
    begin(Task::buyShop, 0, best.object->transform().position(), hero, now);
    return true;
}

bool Autoplay::shopFinished() const {
    return bought(shopTarget_.get()) || !(gm_->MoneyAmount() > 0.0f);
}

}  // namespace resort
