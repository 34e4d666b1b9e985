/*
 * Keeps the player's money as a balance with a body part and a safe part, and restores stored
 * progress when the play scene starts. start schedules LoadGame, which sets the balance, passes
 * the hero's watcher its note count and buys the stored stations again. During play, MoneyUpdate
 * and PurchaseMoneyUpdate share ApplyMoneyChange, which splits the change, refreshes the label and
 * writes the stored balance; they differ in who asks for the save.
 */
#include "core/game_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/money_watcher.h"
#include "core/purchasable.h"
#include "core/store_keys.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/numtext.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort {

RESORT_REGISTER_COMPONENT(GameManager);

int moneyNotes(float amount) {
    const float notes = std::floor(amount / GameManager::kNoteValue);
    // The negated test also catches NaN, for which every comparison is false. An amount of 59
    // makes 2.95 notes, rounded down to 2.
    if (!(notes > 0.0f)) return 0;
    // Converting a float beyond the int range is undefined, so the limit is tested before the
    // cast.
    if (notes >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(notes);
}

void GameManager::visitFields(FieldVisitor& v) {
    v("Vcam2", Vcam2);
    v("Hero", Hero);
    v("upgradePanel", upgradePanel);
    v("customerTemplate", customerTemplate);
    v("customerList", customerList);
    v("colorPalet", colorPalet);
    v("bodyPalet", bodyPalet);
    v("hairPalet", hairPalet);
    v("helperPointList", helperPointList);
    v("moneyText", moneyText);
    v("MoneyAmount", MoneyAmount_);
    v("SafeMoney", SafeMoney_);
    v("BodyMoney", BodyMoney_);
    v("moneyIcon", moneyIcon);
    v("isTutorial", isTutorial);
    v("cNum", cNum);
    v("terminalList", terminalList);
    v("tutorialLevel", tutorialLevel);
    v("target", target);
    v("tutorialPanel", tutorialPanel);
    v("tutorialText", tutorialText);
    v("tutorialMarkers", tutorialMarkers);
    v("tutorialViews", tutorialViews);
}

MoneyWatcher* GameManager::moneyWatcher() const {
    return Hero ? Hero->getComponent<MoneyWatcher>() : nullptr;
}

void GameManager::start() {
    engine().services().initialiseAnalytics();
    sound_ = gameObject().getComponent<AudioSource>();

    PrefStore& prefs = engine().prefs();
    // Written on every start, before LoadGame reads the flags, so a station stored under this key
    // counts as bought even in a new game.
    prefs.setInt(storekeys::Terminal1, storekeys::kBought);
    prefs.save();

    // Stations fetch their reference to this controller in their own start; the delay lets all of them
    // run before any station is re-bought.
    scene().tweens().delayedCall(gameObject(), 0.1f, [self = Ref<GameManager>(this)] {
        if (self) self->LoadGame();
    });

    if (sound_) sound_->play();
    StartTutorial();
}

void GameManager::LoadGame() {
    PrefStore& prefs = engine().prefs();
    const float stored = prefs.hasKey(storekeys::TotalMoney) ? prefs.getFloat(storekeys::TotalMoney) : 0.0f;
    SetMoney(stored, stored, SafeMoney_);
    // SetMoney shows nothing; a change of zero leaves the amounts alone but fills the label and
    // stores the balance.
    MoneyUpdate(0.0f);

    if (MoneyWatcher* w = moneyWatcher()) w->HeroLoad(moneyNotes(MoneyAmount_));

    // Copied: a re-bought station may add to the scene, never to this list, but stay safe either way.
    const std::vector<ObjectRef> terminals = terminalList;
    for (const ObjectRef& t : terminals) {
        if (!t) continue;
        // The object's name is the storage key, so renaming a terminal in the scene loses its
        // stored purchase.
        const std::string& key = t->name();
        if (!prefs.hasKey(key) || prefs.getInt(key) != storekeys::kBought) continue;
        if (Purchasable* station = t->getComponent<Purchasable>()) station->Buy();
    }
}

void GameManager::MoneyUpdate(float miktar) {
    ApplyMoneyChange(miktar);
    // Called for every slice of a standing purchase and every note picked up: held for a moment and
    // committed with whatever else changed meanwhile (a part payment always goes with its balance).
    engine().prefs().saveSoon();
}

// Takes the price as a positive number; the minus sign sends it down the spending branch.
void GameManager::PurchaseMoneyUpdate(float price) {
    ApplyMoneyChange(-price);
}

void GameManager::ApplyMoneyChange(float miktar) {
    MoneyAmount_ += miktar;
    if (miktar < 0.0f) {
        // Spending drains the body first and takes the rest from the safe. With 50 on the body and
        // 100 in the safe, a change of -80 adds 50 - 80 = -30 to the safe, leaving 70 there and 0
        // on the body.
        if (BodyMoney_ > -miktar) {
            BodyMoney_ += miktar;
        } else {
            SafeMoney_ += BodyMoney_ + miktar;
            BodyMoney_ = 0.0f;
        }
        // The watcher is given the body money that remains, not the price, so this must follow the
        // split.
        if (MoneyWatcher* w = moneyWatcher()) w->MoneyDecrease(BodyMoney_);
    } else {
        BodyMoney_ += miktar;
    }
    if (MoneyAmount_ < 0.0f) MoneyAmount_ = 0.0f;

    if (moneyText) moneyText->text = ExchangeMoney(MoneyAmount_);
    MoneyPulse();

    engine().prefs().setFloat(storekeys::TotalMoney, MoneyAmount_);
}

void GameManager::ShopMoneyUpdate(float miktar) {
    MoneyAmount_ = std::max(MoneyAmount_ + miktar, 0.0f);
    engine().prefs().setFloat(storekeys::TotalMoney, MoneyAmount_);
    if (moneyText) moneyText->text = "$ " + numtext::general(MoneyAmount_);
    MoneyPulse();
}

float GameManager::BodyToSafe(float most) {
    // Written as negated tests so that a NaN also moves nothing. With 30 on the body and 50 asked
    // for, 30 is moved and returned.
    if (!(BodyMoney_ > 0.0f) || !(most > 0.0f)) return 0.0f;
    const float moved = std::min(most, BodyMoney_);
    BodyMoney_ -= moved;
    SafeMoney_ += moved;
    return moved;
}

void GameManager::SetMoney(float amount, float body, float safe) {
    MoneyAmount_ = amount;
    BodyMoney_ = body;
    SafeMoney_ = safe;
}

void GameManager::MoneyPulse() {
    if (!moneyIcon) return;
    Tweens& tweens = scene().tweens();
    // Ends a pulse still running, so that quick payments do not pile up scale tweens on the icon.
    tweens.killObject(*moneyIcon);
    tweens.scaleTo(*moneyIcon, Vec3(2.0f), 0.1f).loops(2, Loop::PingPong);
    // Shortly after the 0.1 s growth peaks, this stops the tween and puts the scale back to
    // exactly 1.
    tweens.delayedCall(gameObject(), 0.11f, [icon = moneyIcon] {
        if (!icon) return;
        icon->scene().tweens().killObject(*icon);
        icon->transform().setLocalScale(Vec3(1.0f));
    });
}

std::string GameManager::ExchangeMoney(float amount1) {
    return ExchangeMoney(amount1, numtext::localeSeparators());
}

std::string GameManager::ExchangeMoney(float amount1, const numtext::Separators& separators) {
    // The form is chosen on the unrounded value, so 999.6 reads "$ 1,000" and 12000.5 reads "$ 12.0K".
    if (amount1 >= 1000.0f) {
        const float v = amount1 / 1000.0f;
        // Whole thousands drop the decimal: 5000 reads "$ 5K" and 5500 reads "$ 5.5K".
        if (v > std::floor(v)) return "$ " + numtext::grouped(v, 1, separators) + "K";
        return "$ " + numtext::grouped(v, 0, separators) + "K";
    }
    return "$ " + numtext::grouped(amount1, 0, separators);
}

void GameManager::RestartLevel() {
    engine().requestSceneLoad(kPlayScene);
}

void GameManager::ResetData() {
    // Only the store is cleared; the balance in memory stays, and the next money change writes it
    // again.
    engine().prefs().deleteAll();
    engine().prefs().save();
}

}  // namespace resort
