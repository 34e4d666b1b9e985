// Paying for a purchase by standing on it: while the hero stands still on its zone the price drains in
// even slices over a set time, and the purchase is made once that time has passed or the price is paid.
#pragma once

namespace resort {

class GameManager;
class StationVisitor;

struct StandingPurchase {
    float price = 0.0f;
    float seconds = 1.0f;  // standing time over which the price drains
    float& amount;         // paid so far
    float& buyTime;        // seconds paid for so far
};

struct StandingStep {
    bool standing = false;      // the visitor stood still with money to pay: the fill is to be shown
    bool priceChanged = false;  // some of the price was paid in this step
    bool due = false;           // the purchase is to be made now
};

// One step of `dt` seconds with `visitor` on the zone.
StandingStep PayWhileStanding(GameManager& gm, const StationVisitor* visitor, float dt, StandingPurchase p);

}  // namespace resort
