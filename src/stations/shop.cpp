/*
 * Takes the price from a player who stands still on the zone, then keeps laying notes on a
 * counter. A zone step stores the payment reached so far and takes a slice off the balance; once
 * buyTime reaches kPaidAt it clears the stored payment and calls Buy(). Buy() shows the building,
 * records the purchase and starts the routine that lays notes. The notes go into the list of the
 * MoneySpawn on moneyParent, so that component's own filling and any taking of notes change the
 * same count.
 */
#include "stations/shop.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/numtext.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "stations/money_spawn.h"
#include "stations/standing_purchase.h"
#include "stations/station_visitor.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Shop);

void Shop::visitFields(FieldVisitor& v) {
    v("table", table);
    v("buyArea", buyArea);
    v("isBuy", isBuy);
    v("nova", nova);
    v("buyAmount", buyAmount);
    v("buyTime", buyTime);
    v("amount", amount);
    v("amountLabel", amountLabel);
    v("buySlider", buySlider);
    v("moneyTemplate", moneyTemplate);
    v("moneyParent", moneyParent);
    v("tip", tip);
    v("speed", speed);
    v("maxLimit", maxLimit);
    v("isWork", isWork);
}

void Shop::start() {
    _gm = scene().findObjectOfType<GameManager>();
    if (amountLabel) amountLabel->text = "$" + numtext::general(buyAmount);
    // A payment begun before a restart goes on where it stopped: what was paid is the share of the
    // paying second that had passed.
    paidKey_ = storekeys::partialPaymentKey(gameObject().name());
    if (isBuy || !(buyAmount > 0.0f)) return;
    const float paid = StoredPartialPayment(engine().prefs(), paidKey_, buyAmount);
    if (!(paid > 0.0f)) return;
    // The stored payment is turned back into time, because BuyByStanding() derives the amount from
    // buyTime: 20 paid of 50 gives 0.4 seconds, and the label shows 30 left.
    buyTime = paid / buyAmount;
    amount = buyAmount * std::clamp(buyTime, 0.0f, 1.0f);
    if (amountLabel) amountLabel->text = "$" + numtext::n0(buyAmount - amount);
    if (buySlider) buySlider->setFillAmount(amount / buyAmount);
}

void Shop::onZoneStay(Collider& other) {
    BuyByStanding(other);
}

void Shop::BuyByStanding(Collider& other) {
    if (!other.gameObject().compareTag("Player") || isBuy || !_gm) return;
    if (!(_gm->MoneyAmount() > 0.0f)) return;
    const StationVisitor* visitor = other.gameObject().getComponent<StationVisitor>();
    if (!visitor || visitor->IsPressed()) return;

    const float dt = engine().time().deltaTime;
    // Derived from the time paid before this step, so the label and the fill trail the payment by one step.
    amount = buyAmount * std::clamp(buyTime, 0.0f, 1.0f);
    buyTime += dt;
    // Stored before the balance changes, because the save made by that change is what makes this
    // payment durable too.
    StorePartialPayment(engine().prefs(), paidKey_, buyAmount * std::clamp(buyTime, 0.0f, 1.0f));
    // A balance short of the slice gives what it has: the game manager stops the balance at zero.
    _gm->MoneyUpdate(-(dt * buyAmount));
    if (amountLabel) amountLabel->text = "$" + numtext::n0(buyAmount - amount);
    // The threshold lies below one second so that rounding in the summed steps cannot cost an
    // extra one: 50 steps of 0.02 complete at the fiftieth even if their sum falls just short of
    // 1.
    if (buyTime >= kPaidAt) {
        ClearPartialPayment(engine().prefs(), paidKey_);
        Buy();
    }
    if (buySlider && buyAmount > 0.0f) buySlider->setFillAmount(amount / buyAmount);
}

void Shop::Buy() {
    // A second pass would leave two Spawnmoney() loops sharing one isWork flag. isBuy cannot serve
    // as this guard, since visitFields() may set it before Buy() has run.
    if (bought_) return;
    bought_ = true;
    isBuy = true;
    if (nova) nova->setActive(true);
    if (buyArea) buyArea->setActive(false);
    if (table) {
        table->setActive(true);
        if (MeshRenderer* r = table->getComponent<MeshRenderer>())
            r->material(0).setColor(Material::kBaseColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    if (moneyParent) moneyParent->setActive(true);

    PrefStore& prefs = engine().prefs();
    prefs.setInt(gameObject().name(), storekeys::kBought);
    prefs.saveDurable();

    startRoutine(*this, Spawnmoney());
}

MoneySpawn* Shop::Counter() const {
    return moneyParent ? moneyParent->getComponent<MoneySpawn>() : nullptr;
}

int Shop::moneyNum() const {
    const MoneySpawn* counter = Counter();
    return counter ? counter->moneyNum() : 0;
}

// Two notes make a layer and layers lie a third of a unit apart: with tip 1, note 5 is in layer 2
// at x 0.5, y 0.87, z -0.5.
Vec3 Shop::NoteSlot(int tip, int n) {
    const float x = tip == 2 ? -0.5f : 0.5f;
    const float z = n % 2 == 0 ? 0.5f : -0.5f;
    return Vec3(x, static_cast<float>(n / 2) / 3.0f + 0.2f, z);
}

Routine Shop::Spawnmoney() {
    for (;;) {
        // This wait comes before the one for speed, so notes are at least 5 seconds apart with the
        // defaults.
        co_await wait(kCounterCheck);
        if (!isBuy || isWork || moneyNum() >= maxLimit) continue;
        isWork = true;
        co_await wait(speed);
        PutNote();
        isWork = false;
    }
}

void Shop::PutNote() {
    MoneySpawn* counter = Counter();
    // Checked again because the pile may have filled during the wait; this limit is the counter's
    // own, while Spawnmoney() tests the shop's.
    if (!counter || !moneyTemplate || counter->moneyNum() >= maxLimit) return;
    GameObject& note = scene().instantiate(moneyTemplate, moneyParent->transform());
    note.transform().setLocalEulerAngles(MoneySpawn::SlotEuler());
    note.transform().setLocalPosition(NoteSlot(tip, counter->moneyNum()));
    counter->moneyList.push(note);
}

}  // namespace resort
