// The bot's purchases of shops: once every station is bought, the cheapest shop the balance pays for
// twice over; a bought shop's counter is then a money pile like the others. Vending machines are left to
// the player: their cans would crowd the drinks run and the kitchen out of the bot's hands.
#include <vector>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "platform/scene.h"
#include "player/hero.h"
#include "stations/shop.h"
#include "stations/table.h"

namespace resort {

bool Autoplay::chooseShop(const Hero& hero, double now) {
    if (skipped(Task::buyShop, 0, now)) return false;
    // Shops come once the resort's stations are all open: they earn less than a served station does.
    for (const Station& st : stations_)
        if (st.table && !st.table->isBuy && st.table->gameObject().activeInHierarchy()) return false;

    const float balance = gm_->MoneyAmount();
    std::vector<Shop*> shops;
    gm_->scene().findObjectsOfType(shops);
    Shop* best = nullptr;
    float bestPrice = 0.0f;
    for (Shop* s : shops) {
        if (s->isBuy) continue;
        const float price = s->buyAmount * (1.0f - s->buyTime);
        // Bought with money to spare, so the upgrades that pay more are never held up.
        if (!(balance > 0.0f) || 2.0f * price > balance) continue;
        if (!best || price < bestPrice) {
            best = s;
            bestPrice = price;
        }
    }
    if (!best) return false;
    shopTarget_ = best->gameObject();
    begin(Task::buyShop, 0, best->transform().position(), hero, now);
    return true;
}

bool Autoplay::shopFinished() const {
    const Shop* s = shopTarget_ ? shopTarget_->getComponent<Shop>() : nullptr;
    return !s || s->isBuy || !(gm_->MoneyAmount() > 0.0f);
}

}  // namespace resort
