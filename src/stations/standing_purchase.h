// Paying for a purchase by standing on it: while the hero stands still on its zone the price drains in
// even slices over a set time, and the purchase is made once that time has passed or the price is paid.
#pragma once

#include <string_view>

namespace resort {

class GameManager;
class PrefStore;
class StationVisitor;

struct StandingPurchase {
    float price = 0.0f;
    float seconds = 1.0f;  // standing time over which the price drains
    float& amount;         // paid so far
    float& buyTime;        // seconds paid for so far
    PrefStore& prefs;      // where the payment so far is kept, under `paidKey`
    std::string_view paidKey;
};

struct StandingStep {
    bool standing = false;      // the visitor stood still with money to pay: the fill is to be shown
    bool priceChanged = false;  // some of the price was paid in this step
    bool due = false;           // the purchase is to be made now
};

// One step of `dt` seconds with `visitor` on the zone. Each payment is kept in the store with the balance it
// came from; a purchase due clears it.
StandingStep PayWhileStanding(GameManager& gm, const StationVisitor* visitor, float dt, StandingPurchase p);

// What was paid towards `price` before a restart: 0 to `price`. A value no payment makes (below zero, not a
// number) counts as nothing paid, with a warning; one above the price counts as the price.
float StoredPartialPayment(const PrefStore& prefs, std::string_view paidKey, float price);
// Keeps `amount` as the payment so far; durable with the next save, which the balance's change makes.
void StorePartialPayment(PrefStore& prefs, std::string_view paidKey, float amount);
// Clears a kept payment once the purchase is made.
void ClearPartialPayment(PrefStore& prefs, std::string_view paidKey);

}  // namespace resort
