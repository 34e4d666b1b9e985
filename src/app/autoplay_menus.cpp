// The bot's visits to the menus: it walks onto the upgrade spot when the balance covers an upgrade worth
// having, and onto the bonus spot when the wheel can be spun, and taps the power-up shop's button once the
// resort is built and the balance covers a power-up four times over; inside a menu it taps buttons where a
// finger would, one tap at a time, and closes the menu when it is done.
#include <cmath>
#include <functional>
#include <vector>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "core/store_keys.h"
#include "menus/bonus.h"
#include "menus/shop_manager.h"
#include "menus/upgrade.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "stations/kitchen/sushi_spawn.h"
#include "stations/table.h"

namespace resort {

namespace {

// Taps wait this long after the panel has come to rest and after each other, as a person's would.
constexpr double kTapPause = 0.35;
// Upgrades bought per visit, so a visit does not spend what the next station needs.
constexpr int kPurchasesPerVisit = 3;
// After a visit the bot leaves each spot alone for a while.
constexpr double kUpgradeCooldown = 120.0;
constexpr double kWheelCooldown = 60.0;
constexpr double kPowerUpCooldown = 90.0;
// A power-up is bought only when the balance covers it this many times: it helps the resort less than the
// upgrades that let the hero carry more money.
constexpr float kPowerUpCover = 4.0f;
constexpr double kVisitTimeout = 3.0;
// How far from a spot's middle the bot walks to leave it.
constexpr float kStepOut = 2.5f;

GameObject* findTagged(GameObject& object, std::string_view tag) {
    if (object.compareTag(tag)) return &object;
    for (Transform* child : object.transform().children())
        if (GameObject* g = findTagged(child->gameObject(), tag)) return g;
    return nullptr;
}

GameObject* findTagged(const Scene& scene, std::string_view tag) {
    for (GameObject* root : scene.roots())
        if (root && !root->destroyed())
            if (GameObject* g = findTagged(*root, tag)) return g;
    return nullptr;
}

bool usable(const Ref<Button>& b) {
    return b && b->isClickable();
}

// A panel is at rest once its slide has ended and it sits in view.
bool atRest(const GameObject& panel) {
    const UiRect* r = panel.getComponent<UiRect>();
    return r && std::fabs(r->anchoredPosition.y - (-300.0f)) < 0.5f;
}

}  // namespace

void Autoplay::refreshMenus(Scene& scene) {
    upgrade_ = scene.findObjectOfType<Upgrade>(true);
    bonus_ = scene.findObjectOfType<Bonus>(true);
    upgradeSpot_ = findTagged(scene, "Upgrade");
    bonusSpot_ = findTagged(scene, "Bonus");
    powerUps_ = scene.findObjectOfType<ShopManager>(true);
    powerUpsButton_.reset();
    std::vector<Button*> buttons;
    scene.findObjectsOfType(buttons, true);
    for (Button* b : buttons)
        if (b->action == "ShopManager.OpenButton") powerUpsButton_ = b;
    nextTapAt_ = 0.0;
    boughtThisVisit_ = 0;
    menuOpenedAt_ = -1.0;
    menuWasOpen_ = false;
}

Button* Autoplay::affordableUpgrade() const {
    const Upgrade* u = upgrade_.get();
    if (!u || !gm_) return nullptr;
    const float balance = gm_->MoneyAmount();
    // Hiring first: an assistant works for the resort from then on; then the hero's capacity, the
    // assistants' speed and capacity, and last the hero's speed.
    struct Option {
        const Ref<Button>& button;
        int price;
        bool open;
    };
    // More capacity is worth buying only while the carried stack is close to full.
    const Hero* h = hero_.get();
    const bool stackTight = h && h->stackNumber * 5 >= h->maxStackNumber * 4;
    // Assistants leave home only with a full load: a bigger load pays only while sushi waits uncollected.
    bool sushiWaits = false;
    for (const Ref<SushiSpawn>& m : makers_)
        if (m && m->gameObject().activeInHierarchy() && m->fishNum() >= m->maxLimit) sushiWaits = true;
    const Option options[] = {
        {u->helperAddBut, u->helperAddPrice, u->helperAddCount < Upgrade::kMaxHelpers},
        {u->yourCapacityBut, u->yourCapacityPrice, stackTight},
        {u->helperSpeedBut, u->helperSpeedPrice, u->helperAddCount > 0},
        {u->helperCapacityBut, u->helperCapacityPrice, u->helperAddCount > 0 && sushiWaits},
        {u->yourSpeedBut, u->yourSpeedPrice, true},
    };
    for (const Option& o : options)
        if (o.button && o.open && o.price < kMaxPrice && balance >= static_cast<float>(o.price))
            return o.button.get();
    return nullptr;
}

Button* Autoplay::affordablePowerUp() const {
    const ShopManager* s = powerUps_.get();
    if (!s || !gm_) return nullptr;
    const float balance = gm_->MoneyAmount();
    auto next = [](const std::vector<PowerUp>& offers, int bought) -> const PowerUp* {
        return bought >= 0 && static_cast<size_t>(bought) < offers.size()
                   ? &offers[static_cast<size_t>(bought)]
                   : nullptr;
    };
    // The shop fills its lines when it opens; the offers and the stored counts are what it will show.
    static const std::vector<PowerUp> gunOffers = ShopManager::WaterGunOffers();
    static const std::vector<PowerUp> poolOffers = ShopManager::PoolOffers();
    const PrefStore& prefs = engine_.prefs();
    const PowerUp* gun = next(gunOffers, prefs.getInt(storekeys::ShopSecim1));
    const PowerUp* pool = next(poolOffers, prefs.getInt(storekeys::ShopSecim3));
    const PowerUp* pick = gun;
    if (pool && (!pick || pool->price() < pick->price())) pick = pool;
    if (!pick || kPowerUpCover * static_cast<float>(pick->price()) > balance) return nullptr;
    return pick == gun ? s->shopButton1.get() : s->shopButton3.get();
}

bool Autoplay::chooseMenuVisit(const Hero& hero, double now) {
    auto visit = [&](Task task, const GameObject& spot) {
        const Vec3 at = spot.transform().position();
        if (!hero.isUpgradePanel) {
            begin(task, 0, at, hero, now);
            return;
        }
        // Still inside a menu spot from the last visit: a spot opens its menu only on a fresh visit.
        Vec3 out = hero.transform().position() - at;
        out.y = 0.0f;
        const float length = std::sqrt(out.x * out.x + out.z * out.z);
        out = length > 0.1f ? out / length : Vec3(1.0f, 0.0f, 0.0f);
        begin(Task::idle, -1, at + out * kStepOut, hero, now);
    };
    // A new player earns and buys a first station before going sightseeing to the wheel.
    bool stationsLeft = false;
    for (const Station& st : stations_)
        if (st.table && !st.table->isBuy && st.table->gameObject().activeInHierarchy()) stationsLeft = true;
    const bool settledIn = tally_.bought > 0 || !stationsLeft;
    if (settledIn && bonus_ && bonusSpot_ && !skipped(Task::wheel, 0, now) && bonus_->SpinAvailable()) {
        visit(Task::wheel, *bonusSpot_);
        return true;
    }
    // Power-ups once the resort is built, while the balance covers one four times over (looked at before
    // the upgrades, which would spend it first): the shop opens from its on-screen button.
    if (!stationsLeft && powerUps_ && usable(powerUpsButton_) && !skipped(Task::powerUps, 0, now) &&
        affordablePowerUp()) {
        begin(Task::powerUps, 0, hero.transform().position(), hero, now);
        release();
        tapButton(*powerUpsButton_, now);
        skips_.push_back(Skip{Task::powerUps, 0, now + kPowerUpCooldown});
        return true;
    }
    if (upgrade_ && upgradeSpot_ && !skipped(Task::upgrade, 0, now) && affordableUpgrade()) {
        visit(Task::upgrade, *upgradeSpot_);
        return true;
    }
    return false;
}

bool Autoplay::menuVisitFinished(double now) const {
    const MenuPanel* menu = nullptr;
    if (goal_.task == Task::upgrade) menu = upgrade_.get();
    if (goal_.task == Task::wheel) menu = bonus_.get();
    if (goal_.task == Task::powerUps) menu = powerUps_.get();
    if (!menu) return true;
    if (menuOpenedAt_ >= goal_.startedAt) return !menu->IsOpen();
    // Arrived, but the spot did not open its menu (the hero still stands in it from the last visit).
    return goal_.arrived && now - goal_.arrivedAt > kVisitTimeout;
}

void Autoplay::tapButton(const Button& button, double now) {
    const Vec2 at = screenRectOf(button.gameObject()).center();
    Input& input = engine_.input();
    input.push(PointerEvent{now, PointerAction::Down, at});
    input.push(PointerEvent{now, PointerAction::Up, at});
    edgeThisStep_ = true;
    nextTapAt_ = now + kTapPause;
}

bool Autoplay::menuStep(double now) {
    Upgrade* u = upgrade_.get();
    Bonus* b = bonus_.get();
    const bool upgradeOpen = u && u->IsOpen();
    const bool wheelOpen = b && b->IsOpen();
    ShopManager* s = powerUps_.get();
    const bool shopOpen = s && s->IsOpen();
    if (!upgradeOpen && !wheelOpen && !shopOpen) {
        menuWasOpen_ = false;
        return false;
    }
    if (!menuWasOpen_) {
        menuWasOpen_ = true;
        menuOpenedAt_ = now;
        nextTapAt_ = now + kTapPause;
        boughtThisVisit_ = 0;
    }
    if (fingerDown_) {
        release();
        return true;
    }
    if (now < nextTapAt_) return true;

    if (upgradeOpen) {
        if (!atRest(u->gameObject())) return true;
        Button* pick = boughtThisVisit_ < kPurchasesPerVisit ? affordableUpgrade() : nullptr;
        if (pick && pick->isClickable()) {
            const int hires = u->helperAddCount;
            tapButton(*pick, now);
            ++boughtThisVisit_;
            ++tally_.upgrades;
            if (pick == u->helperAddBut.get() && hires < Upgrade::kMaxHelpers) ++tally_.hires;
            return true;
        }
        if (const Button* close = u->exitButton ? u->exitButton->getComponent<Button>() : nullptr) {
            tapButton(*close, now);
            skips_.push_back(Skip{Task::upgrade, 0, now + kUpgradeCooldown});
        }
        return true;
    }

    if (shopOpen) {
        if (!atRest(s->gameObject())) return true;
        Button* pick = boughtThisVisit_ < kPurchasesPerVisit ? affordablePowerUp() : nullptr;
        if (pick && pick->isClickable()) {
            tapButton(*pick, now);
            ++boughtThisVisit_;
            ++tally_.powerUps;
            return true;
        }
        std::vector<Button*> buttons;
        s->gameObject().getComponentsInChildren(buttons);
        for (const Button* c : buttons)
            if (c->action == "ShopManager.CloseButton" && c->isClickable()) {
                tapButton(*c, now);
                break;
            }
        return true;
    }

    // The wheel: spin when offered, claim the reward when it shows, else close.
    if (b->bonusPanel && b->bonusPanel->activeInHierarchy()) {
        std::vector<Button*> buttons;
        b->bonusPanel->getComponentsInChildren(buttons);
        for (const Button* c : buttons)
            if (c->action == "Bonus.ClaimButton" && c->isClickable()) {
                tapButton(*c, now);
                skips_.push_back(Skip{Task::wheel, 0, now + kWheelCooldown});
                break;
            }
        return true;
    }
    if (b->spinning() || !atRest(b->gameObject())) return true;
    if (usable(b->spinButton)) {
        tapButton(*b->spinButton, now);
        ++tally_.spins;
        return true;
    }
    if (const Button* close = b->exitButton ? b->exitButton->getComponent<Button>() : nullptr) {
        tapButton(*close, now);
        skips_.push_back(Skip{Task::wheel, 0, now + kWheelCooldown});
    }
    return true;
}

}  // namespace resort
