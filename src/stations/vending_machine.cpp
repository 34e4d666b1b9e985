/*
 * Sells a machine to a player standing on its zone, then has it drop items onto a stack until the
 * stack is full. Payment runs through PayWhileStanding() and ends in Buy(), which starts the
 * scrolling texture that shows the machine at work. From then on update() drives it: isWork tells
 * whether the machine is running, sTimer1 that an item is on its way, and sTimer2 that the stop
 * for a full stack has been handled. Each finished timer calls Produce(), which adds one item and
 * lets update() begin the next.
 */
#include "stations/vending_machine.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "stations/money_spawn.h"
#include "stations/standing_purchase.h"
#include "stations/station_visitor.h"

namespace resort {

RESORT_REGISTER_COMPONENT(VendingMachine);

void VendingMachine::visitFields(FieldVisitor& v) {
    v("machine", machine);
    v("table", table);
    v("buyArea", buyArea);
    v("stackTemplate", stackTemplate);
    v("stackParent", stackParent);
    v("birthPlace", birthPlace);
    v("maxLimit", maxLimit);
    v("isWork", isWork);
    v("isBuy", isBuy);
    v("sTimer1", sTimer1);
    v("sTimer2", sTimer2);
    v("speed", speed);
    v("tip", tip);
    v("matList", matList);
    v("nova", nova);
    v("amount", amount);
    v("buyTime", buyTime);
    v("buyAmount", buyAmount);
    v("buySlider", buySlider);
    v("amountLabel", amountLabel);
}

Pile& VendingMachine::stackList() {
    // When stackParent carries a MoneySpawn its list is used, so whatever takes from that pile
    // also makes room here; otherwise the machine keeps a list of its own.
    MoneySpawn* counter = counter_.of(stackParent.get());
    return counter ? counter->moneyList : ownStack_;
}

void VendingMachine::start() {
    rend = machine ? machine->getComponent<MeshRenderer>() : nullptr;
    _gm = scene().findObjectOfType<GameManager>();
    if (amountLabel) amountLabel->text = GameManager::ExchangeMoney(buyAmount);
    // A payment begun before a restart goes on where it stopped.
    paidKey_ = storekeys::partialPaymentKey(gameObject().name());
    if (const float paid = isBuy ? 0.0f : StoredPartialPayment(engine().prefs(), paidKey_, buyAmount);
        paid > 0.0f) {
        amount = paid;
        // Time is restored with the amount because either one can complete the purchase: 20 paid
        // of 50 gives 0.4 of kBuySeconds.
        buyTime = buyAmount > 0.0f ? paid / buyAmount * kBuySeconds : 0.0f;
        ShowRemainingPrice();
        if (buySlider && buyAmount > 0.0f) buySlider->setFillAmount(amount / buyAmount);
    }
    // Before the purchase the machine shows its idle material; a machine bought meanwhile keeps its own.
    if (!bought_) PutMaterial(0);
}

Material* VendingMachine::WorkMaterial() {
    // The slot must exist before it is used; callers take null to mean there is no texture to
    // move.
    if (!rend || rend->materialCount() <= static_cast<size_t>(kWorkSlot)) return nullptr;
    return &rend->material(kWorkSlot);
}

void VendingMachine::PutMaterial(int index) {
    // Index 0 is the idle look and tip the working one. An index with no usable entry leaves the
    // present material in place.
    if (!rend || index < 0 || static_cast<size_t>(index) >= matList.size() || !matList[index]) return;
    const MeshRenderer* source = matList[index]->getComponent<MeshRenderer>();
    const Material* m = source ? source->findMaterial(0) : nullptr;
    if (m) rend->setMaterial(kWorkSlot, *m);
}

void VendingMachine::ShowRemainingPrice() {
    if (amountLabel) amountLabel->text = GameManager::ExchangeMoney(buyAmount - amount);
}

void VendingMachine::onZoneStay(Collider& other) {
    BuyByStanding(other);
}

// Paid in even slices over one second, as a station is over its own paying time.
void VendingMachine::BuyByStanding(Collider& other) {
    if (!other.gameObject().compareTag("Player") || isBuy || !_gm) return;
    const StandingStep step = PayWhileStanding(
        *_gm, other.gameObject().getComponent<StationVisitor>(), engine().time().deltaTime,
        StandingPurchase{buyAmount, kBuySeconds, amount, buyTime, engine().prefs(), paidKey_});
    if (step.priceChanged) ShowRemainingPrice();
    if (step.standing && buySlider && buyAmount > 0.0f) buySlider->setFillAmount(amount / buyAmount);
    if (step.due) {
        isBuy = true;
        Buy();
    }
}

void VendingMachine::Buy() {
    if (bought_) return;
    bought_ = true;
    // Set here because StartScroll() is called below; if it were false, the next update() with
    // room on the stack would start a second scroll.
    isWork = true;
    isBuy = true;
    if (nova) nova->setActive(true);
    if (buyArea) buyArea->setActive(false);
    if (table) {
        table->setActive(true);
        table->transform().setLocalScale(Vec3(0.0f));
        scene().tweens().scaleTo(*table, Vec3(1.0f), 0.2f).ease(Ease::InBounce);
    }
    // Buy() can come before start(), so the renderer may still have to be found.
    if (!rend && machine) rend = machine->getComponent<MeshRenderer>();
    PutMaterial(tip);
    StartScroll();

    // Kept under the machine's name, so a restart finds it bought again (its stack starts empty).
    PrefStore& prefs = engine().prefs();
    prefs.setInt(gameObject().name(), storekeys::kBought);
    prefs.saveDurable();
}

void VendingMachine::StartScroll() {
    if (!machine) return;
    // One pass lasts speed seconds, the same as making one item, and repeats until update() kills
    // the tweens of the machine object. The value is tied to that object for this reason.
    scene()
        .tweens()
        .value(*machine, -1.0f, 1.0f, speed,
               [self = Ref<VendingMachine>(this)](float v) {
                   if (!self) return;
                   if (Material* m = self->WorkMaterial())
                       m->setTextureOffset(Material::kBaseMap, Vec2(0.0f, v));
               })
        .ease(Ease::Linear)
        .loops(-1, Loop::Restart);
}

void VendingMachine::update() {
    const int count = stackNum();
    // sTimer1 allows one item in the making at a time. Clearing sTimer2 arms the stop below for
    // the next time the stack fills.
    if (count < maxLimit && isBuy && isWork && !sTimer1) {
        sTimer1 = true;
        sTimer2 = false;
        scene().tweens().delayedCall(gameObject(), speed, [self = Ref<VendingMachine>(this)] {
            if (self) self->Produce();
        });
    }
    // Reached when an item is taken from a full stack. The scroll resumes in this update, and the
    // timer for the next item starts in the following one, once isWork is true.
    if (count < maxLimit && isBuy && !isWork) {
        StartScroll();
        isWork = true;
    }
    // With a limit of 8, the update that first counts 8 items stops the scroll and sets the
    // texture to its rest offset; isWork and sTimer2 then keep later updates from repeating this.
    if (count >= maxLimit && isBuy && isWork && !sTimer2) {
        isWork = false;
        sTimer2 = true;
        if (machine) scene().tweens().killObject(*machine);
        if (Material* m = WorkMaterial()) m->setTextureOffset(Material::kBaseMap, Vec2(0.0f, kRestOffset));
    }
}

void VendingMachine::Produce() {
    // Cleared before the early return, or a missing template would keep update() from ever
    // starting another timer.
    sTimer1 = false;
    if (!stackTemplate || !stackParent) return;
    GameObject& item = scene().instantiate(stackTemplate, stackParent->transform());
    // The local position of birthPlace is reused under stackParent, so the two need matching
    // parent frames for the item to appear at birthPlace.
    if (birthPlace) item.transform().setLocalPosition(birthPlace->transform().localPosition());
    const float r = engine().random().real(-0.5f, 0.5f);
    scene().tweens().moveLocalTo(item, Vec3(r, 0.2f, 0.0f), kDropTime);
    // Counted while still falling, so the limit includes it and it can be taken before it lands.
    stackList().push(item);
}

}  // namespace resort
