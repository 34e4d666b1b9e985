// Test support for the menus: the menus fixture loaded with a balance, stand-in workers on the assistant
// objects, and the panels' parts by name.
#pragma once

#include <string>
#include <string_view>

#include "core/game_manager.h"
#include "menus/bonus.h"
#include "menus/shop_manager.h"
#include "menus/upgrade.h"
#include "platform/camera.h"
#include "platform/fields.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "support/game_harness.h"

namespace resort::test {

// Holds a hired worker's two upgradable values under the worker type's name and field names.
class StandInWorker : public Component {
  public:
    std::string_view typeName() const override { return "Assistant"; }
    int maxDrinkStackNumber = 12;
    float speed = 2.0f;
    void visitFields(FieldVisitor& v) override {
        v("maxDrinkStackNumber", maxDrinkStackNumber);
        v("speed", speed);
    }
};

struct MenusGame : GameHarness {
    // Loads the fixture; the store keeps whatever an earlier scene of this engine wrote (a restart).
    void start(float balance = -1.0f, bool workers = true) {
        if (balance >= 0.0f) prefs().setFloat("TotalMoney", balance);
        load("menus");
        if (workers)
            for (const char* a : {"Assistants/Assistant1", "Assistants/Assistant2"})
                object(a).addComponent<StandInWorker>();
        run(0.2f);
    }
    // Loads the scene again on the same store, as the next start of the game does.
    void restart(bool workers = true) { start(-1.0f, workers); }

    GameManager& gm() { return get<GameManager>("GameManager"); }
    Hero& hero() { return get<Hero>("Hero"); }
    Upgrade& upgrade() { return get<Upgrade>("Menus/UpgradePanel"); }
    ShopManager& shop() { return get<ShopManager>("Menus/ShopPanel"); }
    Bonus& bonus() { return get<Bonus>("Menus/WheelPanel"); }
    StandInWorker* worker(int i) {
        return object(i == 1 ? "Assistants/Assistant1" : "Assistants/Assistant2")
            .getComponent<StandInWorker>();
    }
    Button& button(const std::string& path) { return get<Button>(path); }
    std::string text(const std::string& path) { return get<Label>(path).text; }
    float panelY(const std::string& path) { return get<UiRect>(path).anchoredPosition.y; }
    int priority(const std::string& path) { return get<VirtualCamera>(path).priority(); }
    bool joystickShown() { return object("Joystick").activeSelf(); }
    // Taps the middle of an object's rectangle on the screen, as a finger does.
    void tap(const std::string& path) {
        const Vec2 at = screenRectOf(object(path)).center();
        press(at);
        frames(1);
        release(at);
        frames(1);
    }
};

}  // namespace resort::test
