#include "core/game_manager.h"

#include <climits>
#include <cmath>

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
#include "player/hero.h"
#include "stations/table.h"

namespace resort {

RESORT_REGISTER_COMPONENT(GameManager);

int moneyNotes(float amount) {
    const float notes = std::floor(amount / GameManager::kNoteValue);
    if (!(notes > 0.0f)) return 0;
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
    v("MoneyAmount", MoneyAmount);
    v("SafeMoney", SafeMoney);
    v("BodyMoney", BodyMoney);
    v("moneyIcon", moneyIcon);
    v("isTutorial", isTutorial);
    v("cNum", cNum);
    v("terminalList", terminalList);
    v("tutorialLevel", tutorialLevel);
    v("target", target);
    v("tutorialPanel", tutorialPanel);
    v("tutorialText", tutorialText);
}

resort::Hero* GameManager::hero() const {
    return Hero ? Hero->getComponent<resort::Hero>() : nullptr;
}

void GameManager::start() {
    engine().services().initialiseAnalytics();
    sound_ = gameObject().getComponent<AudioSource>();

    PrefStore& prefs = engine().prefs();
    prefs.setInt(storekeys::Terminal1, storekeys::kBought);
    prefs.save();

    // Stations fetch their reference to this controller in their own start; the delay lets all of them
    // run before any station is re-bought.
    scene().tweens().delayedCall(gameObject(), 0.1f, [self = Ref<GameManager>(this)] {
        if (self) self->LoadGame();
    });

    if (sound_) sound_->play();
}

void GameManager::LoadGame() {
    PrefStore& prefs = engine().prefs();
    MoneyAmount = 0.0f;
    if (prefs.hasKey(storekeys::TotalMoney)) MoneyAmount = prefs.getFloat(storekeys::TotalMoney);
    BodyMoney = MoneyAmount;
    MoneyUpdate(0.0f);

    if (resort::Hero* h = hero()) h->HeroLoad(moneyNotes(MoneyAmount));

    // Copied: a re-bought station may add to the scene, never to this list, but stay safe either way.
    const std::vector<ObjectRef> terminals = terminalList;
    for (const ObjectRef& t : terminals) {
        if (!t) continue;
        const std::string& key = t->name();
        if (!prefs.hasKey(key) || prefs.getInt(key) != storekeys::kBought) continue;
        if (Table* table = t->getComponent<Table>()) table->Buy();
    }
}

void GameManager::MoneyUpdate(float miktar) {
    MoneyAmount += miktar;
    if (miktar < 0.0f) {
        if (BodyMoney > -miktar) {
            BodyMoney += miktar;
        } else {
            SafeMoney += BodyMoney + miktar;
            BodyMoney = 0.0f;
        }
        if (resort::Hero* h = hero()) h->MoneyDecrease(BodyMoney);
    } else {
        BodyMoney += miktar;
    }
    if (MoneyAmount < 0.0f) MoneyAmount = 0.0f;

    if (moneyText) moneyText->text = ExchangeMoney(MoneyAmount);
    MoneyPulse();

    PrefStore& prefs = engine().prefs();
    prefs.setFloat(storekeys::TotalMoney, MoneyAmount);
    prefs.save();
}

void GameManager::ShopMoneyUpdate(float miktar) {
    MoneyAmount = std::max(MoneyAmount + miktar, 0.0f);
    engine().prefs().setFloat(storekeys::TotalMoney, MoneyAmount);
    if (moneyText) moneyText->text = "$ " + numtext::general(MoneyAmount);
    MoneyPulse();
}

void GameManager::MoneyPulse() {
    if (!moneyIcon) return;
    Tweens& tweens = scene().tweens();
    tweens.killObject(*moneyIcon);
    tweens.scaleTo(*moneyIcon, Vec3(2.0f), 0.1f).loops(2, Loop::PingPong);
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
        if (v > std::floor(v)) return "$ " + numtext::grouped(v, 1, separators) + "K";
        return "$ " + numtext::grouped(v, 0, separators) + "K";
    }
    return "$ " + numtext::grouped(amount1, 0, separators);
}

void GameManager::RestartLevel() {
    engine().requestSceneLoad(kPlayScene);
}

void GameManager::ResetData() {
    engine().prefs().deleteAll();
    engine().prefs().save();
}

}  // namespace resort
