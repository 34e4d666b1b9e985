/*
 * Sells the next level of two upgrade lines and redraws their slots. ShopSetup reloads the balance
 * and both bought counts from the preference store, rebuilds the offer lists and passes each line
 * to SetupSlot. A bought count is also the index of the next offer, so a purchase pays, raises and
 * stores the count, then runs ShopSetup again. The buy methods rely on the balance and lists of
 * the last ShopSetup, which OpenButton runs before the panel slides in.
 */
#include "menus/shop_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "menus/panel_motion.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "player/hero.h"

namespace resort {

RESORT_REGISTER_COMPONENT(ShopManager);
RESORT_BUTTON_ACTION(ShopManager, BuyShop1);
RESORT_BUTTON_ACTION(ShopManager, BuyShop3);
RESORT_BUTTON_ACTION(ShopManager, OpenButton);
RESORT_BUTTON_ACTION(ShopManager, CloseButton);

namespace {

// The stored balance as a whole number, towards zero; beyond the int range it saturates, NaN reads as 0.
int wholeMoney(float stored) {
    // Written as a negated comparison so that NaN, which fails every ordering test, lands here
    // too; casting NaN or an out-of-range float to int is undefined.
    if (!(stored > -2147483648.0f)) return std::isnan(stored) ? 0 : INT_MIN;
    if (stored >= 2147483648.0f) return INT_MAX;
    // Dropping the fraction keeps a price out of reach until it is fully covered: 99.9 becomes 99,
    // short of 100.
    return static_cast<int>(stored);
}

void setText(const GameObject& root, const char* path, const std::string& text) {
    if (Label* l = childComponent<Label>(root, path)) l->text = text;
}

}  // namespace

std::vector<PowerUp> ShopManager::WaterGunOffers() {
    const int prices[] = {100, 500, 800, 1200, 1800, 2500, 3000, 4000, 5000};
    std::vector<PowerUp> list;
    // Level 1 is not for sale, so index 0 is level 2 and the nine prices run up to level 10.
    int level = 2;
    for (const int price : prices)
        list.emplace_back("Level " + std::to_string(level++) + " Water Gun", "+10% water tank", price,
                          "watergun1");
    return list;
}

std::vector<PowerUp> ShopManager::PoolOffers() {
    const int prices[] = {200, 400, 600, 800};
    std::vector<PowerUp> list;
    int level = 2;
    for (const int price : prices)
        list.emplace_back("Level " + std::to_string(level++) + " Swimming Pool", "+20% capacity", price,
                          "watergun1");
    return list;
}

void ShopManager::visitFields(FieldVisitor& v) {
    v("gameManager", gameManager);
    v("Shop1ImageList", Shop1ImageList);
    v("Shop3ImageList", Shop3ImageList);
    v("shopButton1", shopButton1);
    v("shopButton3", shopButton3);
    v("color0", color0);
    v("color1", color1);
    v("color2", color2);
    v("moneyAmount", moneyAmount);
    v("secim1", secim1);
    v("secim3", secim3);
    v("hero", hero);
    v("joystickCanvas", joystickCanvas);
    v("backdrop", backdrop);
}

const PowerUp* ShopManager::NextOffer(const std::vector<PowerUp>& offers, int bought) {
    // A count equal to the list's size means a finished line: with four pool offers, 3 gives the
    // last one and 4 gives null.
    if (bought < 0 || static_cast<size_t>(bought) >= offers.size()) return nullptr;
    return &offers[static_cast<size_t>(bought)];
}

void ShopManager::ShopSetup() {
    const PrefStore& prefs = engine().prefs();
    moneyAmount = wholeMoney(prefs.getFloat(storekeys::TotalMoney));
    // A negative count can only come from a damaged store; it counts as nothing bought.
    secim1 = std::max(0, prefs.getInt(storekeys::ShopSecim1));
    secim3 = std::max(0, prefs.getInt(storekeys::ShopSecim3));
    shopList1 = WaterGunOffers();
    shopList3 = PoolOffers();
    SetupSlot(shopButton1, shopList1, secim1, Shop1ImageList);
    SetupSlot(shopButton3, shopList3, secim3, Shop3ImageList);
}

// The offers must not be empty, because a finished line reads the last entry.
void ShopManager::SetupSlot(const Ref<Button>& button, const std::vector<PowerUp>& offers, int bought,
                            const std::vector<std::string>& pictures) {
    if (!button) return;
    const GameObject& slot = button->gameObject();
    Image* background = button->image();
    Image* picture = childComponent<Image>(slot, "mainImage");
    const PowerUp* offer = NextOffer(offers, bought);
    if (offer) {
        setText(slot, "title", offer->title());
        setText(slot, "description", offer->description());
        setText(slot, "priceImage/price", std::to_string(offer->price()) + "$");
    } else {
        // Every level bought: the slot names the last one and sells nothing more.
        setText(slot, "title", offers.back().title());
        setText(slot, "description", kCompleteText);
        setText(slot, "priceImage/price", "MAX");
    }
    // A finished line keeps its last level's picture; a picture list that is too short leaves the
    // sprite as it was.
    const size_t shown = offer ? static_cast<size_t>(bought) : offers.size() - 1;
    if (picture && shown < pictures.size()) picture->sprite = pictures[shown];

    const bool usable = Affordable(offer);
    if (background) background->color = usable ? color1 : color2;
    // A finished line cannot be pressed either, but its picture stays in color0; color2 on the
    // picture means the offer costs more than the balance.
    if (picture) picture->color = usable || !offer ? color0 : color2;
    button->interactable = usable;
}

void ShopManager::BuyShop1() {
    const PowerUp* offer = NextOffer(shopList1, secim1);
    // Only an offer the slot shows as affordable is sold; a finished line sells nothing.
    if (!Affordable(offer) || !gameManager) return;
    // The offer points into shopList1, so its price has to be read before ShopSetup replaces that
    // list.
    gameManager->ShopMoneyUpdate(-static_cast<float>(offer->price()));
    ++secim1;
    PrefStore& prefs = engine().prefs();
    // ShopSetup reads the count back from the store, so without this write the increment would be
    // lost.
    prefs.setInt(storekeys::ShopSecim1, secim1);
    panel::savePurchase(prefs);
    // The bigger tank is the hero's from this shot on, not from the next start.
    if (hero) hero->GunLevelBought();
    ShopSetup();
}

void ShopManager::BuyShop3() {
    const PowerUp* offer = NextOffer(shopList3, secim3);
    if (!Affordable(offer) || !gameManager) return;
    gameManager->PurchaseMoneyUpdate(static_cast<float>(offer->price()));
    ++secim3;
    PrefStore& prefs = engine().prefs();
    // PoolGuests reads this same key, so storing the count is what raises its number of wanted
    // guests.
    prefs.setInt(storekeys::ShopSecim3, secim3);
    panel::savePurchase(prefs);
    ShopSetup();
}

void ShopManager::OpenButton() {
    open_ = true;
    if (hero) hero->isMove = false;
    panel::showJoystick(joystickCanvas, false);
    panel::showBackdrop(backdrop, true);
    ShopSetup();
    panel::slide(gameObject(), panel::kOpenY);
}

void ShopManager::CloseButton() {
    open_ = false;
    if (hero) hero->isMove = true;
    panel::slide(gameObject(), panel::kClosedY);
    panel::showBackdrop(backdrop, false);
    panel::showJoystick(joystickCanvas, true);
}

}  // namespace resort
