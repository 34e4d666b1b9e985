// The bot's purchases of shops and vending machines: once every station is bought, the cheapest of them
// the balance pays for twice over. A bought shop's counter is then a money pile like the others, and a
// machine's tray a drink counter nearer the seats than the bar's.
#include <vector>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "platform/scene.h"
#include "player/hero.h"
#include "stations/shop.h"
#include "stations/table.h"
#include "stations/vending_machine.h"

namespace resort {

namespace {

// What is left to pay for a shop or a machine, or a negative number for one already bought.
float remainingPrice(const GameObject& o) {
    if (const Shop* s = o.getComponent<Shop>()) return s->isBuy ? -1.0f : s->buyAmount - s->amount;
    if (const VendingMachine* v = o.getComponent<VendingMachine>())
        return v->isBuy ? -1.0f : v->buyAmount - v->amount;
    return -1.0f;
}

}  // namespace

bool Autoplay::chooseShop(const Hero& hero, double now) {
    if (skipped(Task::buyShop, 0, now)) return false;
    // Shops and machines come once the resort's stations are all open: they earn less than a served
    // station does.
    for (const Station& st : stations_)
        if (st.table && !st.table->isBuy && st.table->gameObject().activeInHierarchy()) return false;

    const float balance = gm_->MoneyAmount();
    if (!(balance > 0.0f)) return false;
    std::vector<GameObject*> candidates;
    std::vector<Shop*> shops;
    gm_->scene().findObjectsOfType(shops);
    for (Shop* s : shops) candidates.push_back(&s->gameObject());
    std::vector<VendingMachine*> machines;
    gm_->scene().findObjectsOfType(machines);
    for (VendingMachine* v : machines) candidates.push_back(&v->gameObject());

    GameObject* best = nullptr;
    float bestPrice = 0.0f;
    for (GameObject* o : candidates) {
        const float price = remainingPrice(*o);
        // Bought with money to spare, so the upgrades that pay more are never held up.
        if (price < 0.0f || 2.0f * price > balance) continue;
        if (!best || price < bestPrice) {
            best = o;
            bestPrice = price;
        }
    }
    if (!best) return false;
    shopTarget_ = *best;
    begin(Task::buyShop, 0, best->transform().position(), hero, now);
    return true;
}

bool Autoplay::shopFinished() const {
    return !shopTarget_ || remainingPrice(*shopTarget_) < 0.0f || !(gm_->MoneyAmount() > 0.0f);
}

}  // namespace resort
