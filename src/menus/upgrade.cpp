/*
 * Each purchase method follows one path: test the price with CanAfford(), apply the effect, charge
 * the current price, raise price and level, store everything, then refresh the panel through
 * ControlButton(). start() loads the stored state first, and closing the panel stores it again.
 * The hero's values live on the hero and the assistants' on their own objects, reached through
 * assistantlink, while spareCapacity_ and spareSpeed_ follow the same changes as a fallback.
 * Prices stop at kMaxPrice, which every price test treats as sold out.
 */
#include "menus/upgrade.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "menus/assistant_link.h"
#include "menus/panel_motion.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "player/hero.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Upgrade);
RESORT_BUTTON_ACTION(Upgrade, OpenButton);
RESORT_BUTTON_ACTION(Upgrade, CloseButton);
RESORT_BUTTON_ACTION(Upgrade, YourCapacityButton);
RESORT_BUTTON_ACTION(Upgrade, YourSpeedButton);
RESORT_BUTTON_ACTION(Upgrade, HelperAddButton);
RESORT_BUTTON_ACTION(Upgrade, HelperCapacityButton);
RESORT_BUTTON_ACTION(Upgrade, HelperSpeedButton);

namespace {

// Takes a sum or product worked out in 64 bits and pins it to the int32 range, so INT32_MAX + 1
// stays INT32_MAX instead of wrapping to a negative number.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Does nothing when the button or its named child label is missing, so a panel may leave either
// out.
void setLabel(const Ref<Button>& button, const char* child, const std::string& text) {
    if (!button) return;
    if (Label* l = button->label(child)) l->text = text;
}

// Price plates: green while the purchase can be made, grey while it cannot.
const Color kPriceReady(0.28f, 0.72f, 0.33f, 1.0f);
const Color kPriceWaiting(0.62f, 0.62f, 0.66f, 1.0f);

// Usable state and the tint of the button's picture: full when usable, faint when not; the card and its
// price plate fade with it.
void setUsable(const Ref<Button>& button, bool usable, bool tinted) {
    if (!button) return;
    button->interactable = usable;
    // Only the hire button passes false here; its picture keeps its own colour while its card and
    // plate still change.
    if (tinted)
        if (Image* picture = childComponent<Image>(button->gameObject(), "Mask/Image"))
            picture->color = Color(1.0f, 1.0f, 1.0f, usable ? 1.0f : 0.2f);
    if (Image* card = button->image()) card->color.a = usable ? 1.0f : 0.6f;
    if (Image* plate = childComponent<Image>(button->gameObject(), "priceText"))
        plate->color = usable ? kPriceReady : kPriceWaiting;
}

}  // namespace

// With a step of 100, 150 becomes 250 and then 350. The early return keeps a finished upgrade
// finished, whatever the step.
int32_t addToPrice(int32_t price, int32_t step) {
    if (price >= kMaxPrice) return kMaxPrice;
    return saturate(int64_t{price} + step);
}

// Doubling from 500 gives 1000, 2000 and so on up to 2,097,152,000 after 22 steps; the next
// product no longer fits, is pinned to INT32_MAX, and so becomes kMaxPrice.
int32_t multiplyPrice(int32_t price, int32_t factor) {
    if (price >= kMaxPrice) return kMaxPrice;
    return saturate(int64_t{price} * factor);
}

std::string priceText(int32_t price) {
    if (price >= kMaxPrice) return "MAX";
    return "$" + std::to_string(price);
}

// The prices, levels and helper count listed here serve as starting values; LoadUpgrades()
// replaces them once upgrades have been stored.
void Upgrade::visitFields(FieldVisitor& v) {
    v("gamemanager", gamemanager);
    v("hero", hero);
    v("exitButton", exitButton);
    v("assistant1", assistant1);
    v("assistant2", assistant2);
    v("yourCapacityBut", yourCapacityBut);
    v("yourSpeedBut", yourSpeedBut);
    v("helperAddBut", helperAddBut);
    v("helperCapacityBut", helperCapacityBut);
    v("helperSpeedBut", helperSpeedBut);
    v("yourCapacityPrice", yourCapacityPrice);
    v("yourSpeedPrice", yourSpeedPrice);
    v("yourCapacityLevel", yourCapacityLevel);
    v("yourSpeedLevel", yourSpeedLevel);
    v("helperCapacityLevel", helperCapacityLevel);
    v("helperSpeedLevel", helperSpeedLevel);
    v("helperCapacityPrice", helperCapacityPrice);
    v("helperSpeedPrice", helperSpeedPrice);
    v("helperAddPrice", helperAddPrice);
    v("helperAddCount", helperAddCount);
    v("upgradeCamera", upgradeCamera);
    v("joystickCanvas", joystickCanvas);
    v("backdrop", backdrop);
}

void Upgrade::start() {
    LoadUpgrades();
}

// Only the first assistant is asked, as loading and upgrading treat both alike. The spare value
// answers when it has none to give.
int Upgrade::helperCapacity() const {
    return assistantlink::capacity(assistant1).value_or(spareCapacity_);
}

float Upgrade::helperSpeed() const {
    return assistantlink::speed(assistant1).value_or(spareSpeed_);
}

// False without a game manager, which is why the purchase methods use gamemanager unchecked once
// this has passed. A balance equal to the price is enough, but a price at kMaxPrice is refused
// whatever the balance.
bool Upgrade::CanAfford(int price) const {
    return gamemanager && price < kMaxPrice && panel::balance(gamemanager.get()) >= static_cast<float>(price);
}

void Upgrade::LoadUpgrades() {
    PrefStore& prefs = engine().prefs();
    // This key marks a complete stored set. Without it the fields keep their starting values, and
    // the keys below are not read.
    if (prefs.hasKey(storekeys::upgradeSet)) {
        yourCapacityPrice = prefs.getInt(storekeys::yourCapacityPrice);
        if (hero) hero->maxStackNumber = prefs.getInt(storekeys::heroMaxStackNumber);
        yourSpeedPrice = prefs.getInt(storekeys::yourSpeedPrice);
        if (hero) hero->speed = prefs.getFloat(storekeys::heroSpeed);
        helperAddPrice = prefs.getInt(storekeys::helperAddPrice);
        helperAddCount = prefs.getInt(storekeys::helperAddCount);
        helperCapacityPrice = prefs.getInt(storekeys::helperCapacityPrice);
        const int capacity = prefs.getInt(storekeys::helperMaxDrinkStackNumber);
        // Kept here as well as on the assistants, so the value survives when neither object can
        // hold it.
        spareCapacity_ = capacity;
        assistantlink::setCapacity(assistant1, capacity);
        assistantlink::setCapacity(assistant2, capacity);
        helperSpeedPrice = prefs.getInt(storekeys::helperSpeedPrice);
        const float speed = prefs.getFloat(storekeys::helperSpeed);
        spareSpeed_ = speed;
        assistantlink::setSpeed(assistant1, speed);
        assistantlink::setSpeed(assistant2, speed);
        yourCapacityLevel = prefs.getInt(storekeys::yourCapacityLevel);
        yourSpeedLevel = prefs.getInt(storekeys::yourSpeedLevel);
        helperCapacityLevel = prefs.getInt(storekeys::helperCapacityLevel);
        helperSpeedLevel = prefs.getInt(storekeys::helperSpeedLevel);
        SetLabels();
        // The stored count decides who appears: 1 switches on the first assistant, 2 switches on
        // both. Their capacity and speed have already been set by this point.
        if (helperAddCount > 0 && assistant1) assistant1->setActive(true);
        if (helperAddCount > 1 && assistant2) assistant2->setActive(true);
    }
    // Runs with or without stored data, so a new game also gets its labels and button states.
    ControlButton();
}

// Writes the whole set each time, because LoadUpgrades() reads every key once upgradeSet exists. A
// new stored value needs a line in both methods.
void Upgrade::StoreUpgrades() {
    PrefStore& prefs = engine().prefs();
    prefs.setInt(storekeys::upgradeSet, 1);
    prefs.setInt(storekeys::yourCapacityPrice, yourCapacityPrice);
    prefs.setInt(storekeys::heroMaxStackNumber, hero ? hero->maxStackNumber : 0);
    prefs.setInt(storekeys::yourSpeedPrice, yourSpeedPrice);
    prefs.setFloat(storekeys::heroSpeed, hero ? hero->speed : 0.0f);
    prefs.setInt(storekeys::yourCapacityLevel, yourCapacityLevel);
    prefs.setInt(storekeys::yourSpeedLevel, yourSpeedLevel);
    prefs.setInt(storekeys::helperCapacityLevel, helperCapacityLevel);
    prefs.setInt(storekeys::helperSpeedLevel, helperSpeedLevel);
    prefs.setInt(storekeys::helperAddPrice, helperAddPrice);
    prefs.setInt(storekeys::helperAddCount, helperAddCount);
    prefs.setInt(storekeys::helperCapacityPrice, helperCapacityPrice);
    prefs.setInt(storekeys::helperMaxDrinkStackNumber, helperCapacity());
    prefs.setInt(storekeys::helperSpeedPrice, helperSpeedPrice);
    prefs.setFloat(storekeys::helperSpeed, helperSpeed());
    // Comes last, so that what it makes durable includes all the keys set above.
    panel::savePurchase(prefs);
}

void Upgrade::OpenButton() {
    open_ = true;
    panel::showJoystick(joystickCanvas, false);
    panel::showBackdrop(backdrop, true);
    panel::setCamera(upgradeCamera, panel::kCameraOpen);
    // The balance may have changed since the panel was last up, so states and prices are refreshed
    // before it slides in.
    ControlButton();
    panel::slide(gameObject(), panel::kOpenY);
}

void Upgrade::CloseButton() {
    open_ = false;
    if (hero) hero->isMove = true;
    panel::setCamera(upgradeCamera, panel::kCameraClosed);
    panel::slide(gameObject(), panel::kClosedY);
    // Stored before the game manager's Tutorial() is called below, so the purchase is already kept
    // when the lesson moves on.
    StoreUpgrades();
    ControlButton();
    if (gamemanager && gamemanager->isTutorial) gamemanager->Tutorial();
    panel::showBackdrop(backdrop, false);
    panel::showJoystick(joystickCanvas, true);
}

// Adds 10 to the hero's stack limit for a price that grows by 100 a time: 150, 250, 350.
void Upgrade::YourCapacityButton() {
    if (CanAfford(yourCapacityPrice)) {
        if (hero) hero->maxStackNumber = saturate(int64_t{hero->maxStackNumber} + kCapacityStep);
        // Must come before the price is raised: at 150 the player pays 150, and only then does the
        // plate change to 250.
        gamemanager->PurchaseMoneyUpdate(static_cast<float>(yourCapacityPrice));
        yourCapacityPrice = addToPrice(yourCapacityPrice, 100);
        yourCapacityLevel = saturate(int64_t{yourCapacityLevel} + 1);
        setLabel(yourCapacityBut, "priceText", priceText(yourCapacityPrice));
        setLabel(yourCapacityBut, "levelText", std::to_string(yourCapacityLevel));
        StoreUpgrades();
        // During the tutorial one purchase is enough, and the panel closes itself.
        if (gamemanager->isTutorial) CloseButton();
    }
    // Runs after a refused press too, so a button left usable by an outdated balance is corrected.
    ControlButton();
}

// Adds 0.5 to the hero's speed; the price triples each time, from 250 to 750 to 2250.
void Upgrade::YourSpeedButton() {
    if (CanAfford(yourSpeedPrice)) {
        if (hero) hero->speed += kSpeedStep;
        gamemanager->PurchaseMoneyUpdate(static_cast<float>(yourSpeedPrice));
        yourSpeedPrice = multiplyPrice(yourSpeedPrice, 3);
        yourSpeedLevel = saturate(int64_t{yourSpeedLevel} + 1);
        setLabel(yourSpeedBut, "priceText", priceText(yourSpeedPrice));
        setLabel(yourSpeedBut, "levelText", std::to_string(yourSpeedLevel));
        StoreUpgrades();
    }
    ControlButton();
}

void Upgrade::HelperAddButton() {
    // With both hired the button is hidden; a stray call must not charge for nobody.
    if (helperAddCount < kMaxHelpers && CanAfford(helperAddPrice)) {
        // Switches on the first assistant that is off, so the first hire normally brings
        // assistant1 and the second assistant2.
        if (assistant1 && !assistant1->activeSelf())
            assistant1->setActive(true);
        else if (assistant2 && !assistant2->activeSelf())
            assistant2->setActive(true);
        // Counted before the closing ControlButton(), which at 1 opens the helper upgrades and at
        // 2 hides this button.
        ++helperAddCount;
        gamemanager->PurchaseMoneyUpdate(static_cast<float>(helperAddPrice));
        helperAddPrice = multiplyPrice(helperAddPrice, 2);
        setLabel(helperAddBut, "priceText", priceText(helperAddPrice));
        StoreUpgrades();
    }
    ControlButton();
}

void Upgrade::HelperCapacityButton() {
    if (helperAddCount > 0 && CanAfford(helperCapacityPrice)) {
        // Both assistants are raised without asking whether they are hired, so one hired later
        // does not lag behind the first. One that reports no capacity is skipped.
        for (const ObjectRef* a : {&assistant1, &assistant2})
            if (const auto c = assistantlink::capacity(*a))
                assistantlink::setCapacity(*a, saturate(int64_t{*c} + kHelperCapacityStep));
        // Moves in step with the assistants, for instance from the default 12 to 17, so
        // helperCapacity() stores the right value even when there is no worker to ask.
        spareCapacity_ = saturate(int64_t{spareCapacity_} + kHelperCapacityStep);
        gamemanager->PurchaseMoneyUpdate(static_cast<float>(helperCapacityPrice));
        helperCapacityPrice = multiplyPrice(helperCapacityPrice, 2);
        helperCapacityLevel = saturate(int64_t{helperCapacityLevel} + 1);
        setLabel(helperCapacityBut, "priceText", priceText(helperCapacityPrice));
        setLabel(helperCapacityBut, "levelText", std::to_string(helperCapacityLevel));
        StoreUpgrades();
    }
    ControlButton();
}

// Same course as HelperCapacityButton(): at least one hire is needed, both assistants and the
// spare value gain 0.5, and the price doubles.
void Upgrade::HelperSpeedButton() {
    if (helperAddCount > 0 && CanAfford(helperSpeedPrice)) {
        for (const ObjectRef* a : {&assistant1, &assistant2})
            if (const auto s = assistantlink::speed(*a)) assistantlink::setSpeed(*a, *s + kHelperSpeedStep);
        spareSpeed_ += kHelperSpeedStep;
        gamemanager->PurchaseMoneyUpdate(static_cast<float>(helperSpeedPrice));
        helperSpeedPrice = multiplyPrice(helperSpeedPrice, 2);
        helperSpeedLevel = saturate(int64_t{helperSpeedLevel} + 1);
        setLabel(helperSpeedBut, "priceText", priceText(helperSpeedPrice));
        setLabel(helperSpeedBut, "levelText", std::to_string(helperSpeedLevel));
        StoreUpgrades();
    }
    ControlButton();
}

// The hire button gets a price but no level, as hiring is counted by helperAddCount.
void Upgrade::SetLabels() {
    setLabel(yourCapacityBut, "priceText", priceText(yourCapacityPrice));
    setLabel(yourSpeedBut, "priceText", priceText(yourSpeedPrice));
    setLabel(helperAddBut, "priceText", priceText(helperAddPrice));
    setLabel(helperCapacityBut, "priceText", priceText(helperCapacityPrice));
    setLabel(helperSpeedBut, "priceText", priceText(helperSpeedPrice));
    setLabel(yourCapacityBut, "levelText", std::to_string(yourCapacityLevel));
    setLabel(yourSpeedBut, "levelText", std::to_string(yourSpeedLevel));
    setLabel(helperCapacityBut, "levelText", std::to_string(helperCapacityLevel));
    setLabel(helperSpeedBut, "levelText", std::to_string(helperSpeedLevel));
}

// Derives every button's look from the current balance, prices and helper count and changes none
// of them, so it may be called at any time. Call it after anything that alters those values.
void Upgrade::ControlButton() {
    if (helperAddBut) helperAddBut->gameObject().setActive(helperAddCount < kMaxHelpers);
    setUsable(yourCapacityBut, CanAfford(yourCapacityPrice), true);
    setUsable(yourSpeedBut, CanAfford(yourSpeedPrice), true);
    // Money alone is not enough: with no assistant hired, both helper upgrades stay grey.
    setUsable(helperCapacityBut, CanAfford(helperCapacityPrice) && helperAddCount > 0, true);
    setUsable(helperSpeedBut, CanAfford(helperSpeedPrice) && helperAddCount > 0, true);
    setUsable(helperAddBut, CanAfford(helperAddPrice), false);
    SetLabels();
}

}  // namespace resort
