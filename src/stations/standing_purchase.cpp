#include "stations/standing_purchase.h"

#include <algorithm>

#include "core/game_manager.h"
#include "stations/station_visitor.h"

namespace resort {

StandingStep PayWhileStanding(GameManager& gm, const StationVisitor* visitor, float dt, StandingPurchase p) {
    StandingStep step;
    bool dueByTime = false;
    if (gm.MoneyAmount() > 0.0f && visitor && !visitor->IsPressed()) {
        step.standing = true;
        if (p.buyTime >= p.seconds) {
            dueByTime = true;
        } else {
            // The last slice never charges more than what is left of the price.
            const float slice = std::min(dt / p.seconds * p.price, p.price - p.amount);
            if (slice > 0.0f && gm.MoneyAmount() >= slice) {
                p.buyTime += dt;
                p.amount += slice;
                step.priceChanged = true;
                gm.MoneyUpdate(-slice);
            }
            // The rest of a short balance is paid only towards a price still owed: after a last slice
            // that settled the price, what is left of the balance stays with the player.
            const float balance = gm.MoneyAmount();
            if (slice > 0.0f && p.price - p.amount > 0.0f && balance > 0.0f && balance < slice) {
                p.buyTime += dt;
                p.amount += balance;
                step.priceChanged = true;
                gm.MoneyUpdate(-balance);
            }
        }
    }
    step.due = dueByTime || p.price - p.amount <= 0.0f;
    return step;
}

}  // namespace resort
