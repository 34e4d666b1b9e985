#include "stations/standing_purchase.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "stations/station_visitor.h"

namespace resort {

namespace {

// The slices are taken off the balance and added to the payment in float, and the two round apart: a
// balance of exactly the price can run out a few millionths of it short. A remainder that small, with no
// money left to pay it, counts as paid, or the player would stand with nothing on a pad asking for "$ 0".
bool settled(const StandingPurchase& p, float balance) {
    const float left = p.price - p.amount;
    return left <= 0.0f || (left <= p.price * 1e-5f && balance < left);
}

}  // namespace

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
                StorePartialPayment(p.prefs, p.paidKey, p.amount);
                gm.MoneyUpdate(-slice);
            }
            // The rest of a short balance is paid only towards a price still owed: after a last slice
            // that settled the price, what is left of the balance stays with the player.
            const float balance = gm.MoneyAmount();
            if (slice > 0.0f && !settled(p, balance) && balance > 0.0f && balance < slice) {
                p.buyTime += dt;
                p.amount += balance;
                step.priceChanged = true;
                StorePartialPayment(p.prefs, p.paidKey, p.amount);
                gm.MoneyUpdate(-balance);
            }
        }
    }
    step.due = dueByTime || settled(p, gm.MoneyAmount());
    if (step.due) ClearPartialPayment(p.prefs, p.paidKey);
    return step;
}

float StoredPartialPayment(const PrefStore& prefs, std::string_view paidKey, float price) {
    if (!prefs.hasKey(paidKey)) return 0.0f;
    const float paid = prefs.getFloat(paidKey);
    if (!std::isfinite(paid) || paid < 0.0f) {
        log::warn("Preferences: " + std::string(paidKey) + " holds " + std::to_string(paid) +
                  ", which no payment makes; counting nothing paid");
        return 0.0f;
    }
    return std::min(paid, std::max(price, 0.0f));
}

void StorePartialPayment(PrefStore& prefs, std::string_view paidKey, float amount) {
    prefs.setFloat(paidKey, amount);
}

void ClearPartialPayment(PrefStore& prefs, std::string_view paidKey) {
    if (prefs.hasKey(paidKey) && prefs.getFloat(paidKey) != 0.0f) prefs.setFloat(paidKey, 0.0f);
}

}  // namespace resort
