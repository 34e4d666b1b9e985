/*
 * Sells a station to a player standing on its zone, then runs its cycle of customers, servings and
 * notes. PayWhileStanding() does the charging, and a purchase that falls due goes to Buy(), where
 * tip decides what is shown and how many customers are called. CustomerComing() has to record a
 * customer before a serving starts, because the serving remembers that customer until its timer
 * ends. Drink and food run on separate timers but end in the same ServingDone(), which pays notes,
 * sends the customer off and calls the next one.
 */
#include "stations/table.h"

#include <algorithm>
#include <vector>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "customers/npc.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "stations/money_spawn.h"
#include "stations/standing_purchase.h"
#include "stations/station_visitor.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Table);

void Table::visitFields(FieldVisitor& v) {
    v("table", table);
    v("buyArea", buyArea);
    v("moneyTemplate", moneyTemplate);
    v("isDrink", isDrink);
    v("isFastFood", isFastFood);
    v("isBuy", isBuy);
    v("nova", nova);
    v("buyAmount", buyAmount);
    v("buySpeed", buySpeed);
    v("buyTime", buyTime);
    v("amount", amount);
    v("amountLabel", amountLabel);
    v("buySlider", buySlider);
    v("wayPoint", wayPoint);
    v("tip", tip);
    v("moneySpawnParent", moneySpawnParent);
    v("drink", drink);
    v("drinkSpeed", drinkSpeed);
    v("fastfood", fastfood);
    v("fastFoodSpeed", fastFoodSpeed);
    v("customer", customer);
    v("isCustomer", isCustomer);
}

bool Table::KnownTip(int tip) {
    return tip == 1 || tip == 11 || (tip >= 2 && tip <= 5);
}

void Table::start() {
    m_AudioSource = gameObject().getComponent<AudioSource>();
    _gm = scene().findObjectOfType<GameManager>();
    if (amountLabel) amountLabel->text = GameManager::ExchangeMoney(buyAmount);
    // A payment begun before a restart goes on where it stopped.
    paidKey_ = storekeys::partialPaymentKey(gameObject().name());
    if (isBuy) return;
    const float paid = StoredPartialPayment(engine().prefs(), paidKey_, buyAmount);
    if (!(paid > 0.0f)) return;
    amount = paid;
    // Time is restored along with the amount because PayWhileStanding() completes on either one:
    // 20 paid of 50 with a buySpeed of 3 gives 1.2 seconds.
    buyTime = buyAmount > 0.0f ? paid / buyAmount * buySpeed : 0.0f;
    ShowRemainingPrice();
    if (buySlider && buyAmount > 0.0f) buySlider->setFillAmount(amount / buyAmount);
}

void Table::ShowRemainingPrice() {
    if (amountLabel) amountLabel->text = GameManager::ExchangeMoney(buyAmount - amount);
}

void Table::onZoneStay(Collider& other) {
    BuyByStanding(other);
}

void Table::BuyByStanding(Collider& other) {
    if (!other.gameObject().compareTag("Player") || isBuy || !_gm) return;
    // StandingPurchase refers to amount and buyTime, so the call advances these members itself and
    // the label and fill below show the new values. A price of 0 counts as settled at once, so the
    // purchase is due even for a player who is moving.
    const StandingStep step =
        PayWhileStanding(*_gm, other.gameObject().getComponent<StationVisitor>(), engine().time().deltaTime,
                         StandingPurchase{buyAmount, buySpeed, amount, buyTime, engine().prefs(), paidKey_});
    if (step.priceChanged) ShowRemainingPrice();
    if (step.standing && buySlider && buyAmount > 0.0f) buySlider->setFillAmount(amount / buyAmount);
    if (step.due) {
        isBuy = true;
        Buy();
    }
}

void Table::CallCustomer(float delay) {
    // The callback holds its own copies of both references and tests them when the delay ends, as
    // either object may be gone by then.
    scene().tweens().delayedCall(gameObject(), delay, [gm = _gm, point = wayPoint] {
        if (gm && point) gm->CreateCustomer(*point);
    });
}

void Table::Buy() {
    if (m_AudioSource) m_AudioSource->play();
    isBuy = true;
    if (nova) nova->setActive(true);
    if (buyArea) buyArea->setActive(false);
    // An unknown tip leaves before the store is written, so the purchase is not recorded for the
    // next start.
    if (!KnownTip(tip)) return;

    switch (tip) {
        case 1:
        case 11:
            if (table) {
                table->setActive(true);
                table->transform().setLocalScale(Vec3(0.0f));
                scene().tweens().scaleTo(*table, Vec3(1.0f), 0.2f).ease(Ease::InBounce);
            }
            if (drink) drink->setActive(false);
            if (fastfood) fastfood->setActive(false);
            // This entry is the only thing that sets tip 1 apart from tip 11.
            if (tip == 1 && _gm && wayPoint) _gm->helperPointList.push_back(wayPoint);
            CallCustomer(0.5f);
            break;
        case 2: {
            if (table) {
                table->setActive(true);
                std::vector<MeshRenderer*> renderers;
                table->getComponentsInChildren(renderers, true);
                for (MeshRenderer* r : renderers)
                    for (Material& m : r->materials()) {
                        // Only the alpha is raised, so each material keeps its own tint.
                        Color c = m.color(Material::kBaseColor);
                        c.a = 1.0f;
                        m.setColor(Material::kBaseColor, c);
                    }
            }
            CallCustomer(0.5f);
            CallCustomer(1.5f);
            CallCustomer(2.5f);
            break;
        }
        case 3:
            if (table) table->setActive(true);
            // Shown at once here; for the other kinds the pile appears with CustomerStart().
            if (moneySpawnParent) moneySpawnParent->setActive(true);
            break;
        case 4:
            if (table) table->setActive(true);
            break;
        case 5:
            if (table) table->setActive(false);
            break;
        default:
            break;
    }

    PrefStore& prefs = engine().prefs();
    prefs.setInt(gameObject().name(), storekeys::kBought);
    // Paid for: it must survive a power loss, not only a killed game.
    prefs.saveDurable();
}

void Table::CustomerComing(GameObject& arriving) {
    customer = arriving;
}

void Table::CustomerStart() {
    if (moneySpawnParent) moneySpawnParent->setActive(true);
    isCustomer = true;
}

void Table::DrinkStart() {
    if (isDrink) return;
    isDrink = true;
    if (drink) drink->setActive(true);
    // The customer is copied because CustomerComing() may replace the member during the wait. The
    // known flag separates two cases that look alike later: nobody was recorded, or the one
    // recorded has since been destroyed.
    scene().tweens().delayedCall(
        gameObject(), drinkSpeed,
        [self = Ref<Table>(this), served = customer, known = static_cast<bool>(customer)] {
            if (!self) return;
            self->isDrink = false;
            if (self->drink) self->drink->setActive(false);
            self->ServingDone(served, known);
        });
}

// Food has its own flag and timer, so it can overlap a drink for the same customer; ServingDone()
// then runs once for each.
void Table::FastFoodStart() {
    if (isFastFood) return;
    isFastFood = true;
    if (fastfood) fastfood->setActive(true);
    scene().tweens().delayedCall(
        gameObject(), fastFoodSpeed,
        [self = Ref<Table>(this), served = customer, known = static_cast<bool>(customer)] {
            if (!self) return;
            self->isFastFood = false;
            if (self->fastfood) self->fastfood->setActive(false);
            self->ServingDone(served, known);
        });
}

void Table::ServingDone(const ObjectRef& served, bool known) {
    // Paid before the check below, so a customer who had both a drink and food brings up to four
    // notes but only one replacement.
    SpawnDrinkMoney();
    // A customer served a drink and food is sent away, and replaced, by the first of the two completions
    // only: a second replacement would sit beside the first for good, and the station, counting only one
    // of them, would never serve or send it away.
    if (known && served && served == sentAway_) return;
    // The customer served leaves, not one that has since set off towards this station; one that has
    // already gone needs no sending away.
    const ObjectRef& leaving = known ? served : customer;
    // Remembered so that the other completion for this customer stops at the check above.
    sentAway_ = leaving;
    if (leaving) {
        GameObject* exitPoint = scene().find("exitPoint");
        Npc* npc = leaving->getComponent<Npc>();
        if (npc && exitPoint) npc->Exit(*exitPoint);
    }
    // Called even when nobody was left to send away, so a customer who vanished during the serving
    // is still replaced.
    if (_gm && wayPoint) _gm->CreateCustomer(*wayPoint);
    isCustomer = false;
}

void Table::SpawnDrinkMoney() {
    if (!moneySpawnParent || !moneyTemplate) return;
    MoneySpawn* pile = moneySpawnParent->getComponent<MoneySpawn>();
    if (!pile) return;
    for (int i = 0; i < 2; ++i) {
        // Read afresh for each note, since the push below moves the next slot on. With 11 notes
        // and a limit of 12, the first goes to slot 11 and the second is skipped.
        const int n = pile->moneyNum();
        if (n >= pile->maxLimit) continue;
        GameObject& note = scene().instantiate(moneyTemplate, moneySpawnParent->transform());
        Vec3 slot;
        // Layout 1 is fixed because this station's own tip names a kind, not a layout. It always
        // places, so the result needs no check: slot 3 gives y 0.37 and z -0.5.
        MoneySpawn::SlotPosition(1, n, slot);
        note.transform().setLocalEulerAngles(MoneySpawn::SlotEuler());
        note.transform().setLocalPosition(slot);
        pile->moneyList.push(note);
    }
}

}  // namespace resort
