// The upgrade panel: sells the hero's capacity and speed, hires up to two assistants and raises their
// capacity and speed; prices, levels and the upgraded values persist in the preference store.
#pragma once

#include <cstdint>
#include <string>

#include "core/menu_panel.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class GameManager;
class Hero;
class Button;
class VirtualCamera;

// Prices grow by their rule until the next step would pass the int range; the price then stays at
// kMaxPrice, which marks that upgrade as complete (shown as "MAX", no longer sold).
inline constexpr int32_t kMaxPrice = INT32_MAX;
int32_t addToPrice(int32_t price, int32_t step);
int32_t multiplyPrice(int32_t price, int32_t factor);
// "$150", or "MAX" for a complete upgrade.
std::string priceText(int32_t price);

class Upgrade : public Behaviour, public MenuPanel {
  public:
    RESORT_COMPONENT(Upgrade)

    static constexpr int kMaxHelpers = 2;
    static constexpr int kCapacityStep = 10;
    static constexpr float kSpeedStep = 0.5f;
    static constexpr int kHelperCapacityStep = 5;
    static constexpr float kHelperSpeedStep = 0.5f;
    // What an assistant is taken to have when its object carries no worker to ask.
    static constexpr int kHelperCapacityDefault = 12;
    static constexpr float kHelperSpeedDefault = 2.0f;

    Ref<GameManager> gamemanager;
    Ref<Hero> hero;
    ObjectRef exitButton;
    ObjectRef assistant1;
    ObjectRef assistant2;
    Ref<Button> yourCapacityBut;
    Ref<Button> yourSpeedBut;
    Ref<Button> helperAddBut;
    Ref<Button> helperCapacityBut;
    Ref<Button> helperSpeedBut;
    int yourCapacityPrice = 150;
    int yourSpeedPrice = 250;
    int yourCapacityLevel = 1;
    int yourSpeedLevel = 1;
    int helperCapacityLevel = 1;
    int helperSpeedLevel = 1;
    int helperCapacityPrice = 500;
    int helperSpeedPrice = 500;
    int helperAddPrice = 500;
    int helperAddCount = 0;
    Ref<VirtualCamera> upgradeCamera;
    ObjectRef joystickCanvas;
    // Full-screen blocker shown while the panel is up, so presses beside it do not reach the game.
    ObjectRef backdrop;

    void visitFields(FieldVisitor& v) override;
    void start() override;

    void LoadUpgrades();
    void OpenButton() override;
    void CloseButton() override;
    bool IsOpen() const override { return open_; }

    void YourCapacityButton();
    void YourSpeedButton();
    void HelperAddButton();
    void HelperCapacityButton();
    void HelperSpeedButton();
    void ControlButton();

    // The first assistant's values, as stored (the defaults when it cannot be asked).
    int helperCapacity() const;
    float helperSpeed() const;

  private:
    // Writes every upgrade key with "upgradeSet" and makes it durable.
    void StoreUpgrades();
    void SetLabels();
    bool CanAfford(int price) const;

    bool open_ = false;
    // The assistants' values while their objects carry no worker to hold them.
    int spareCapacity_ = kHelperCapacityDefault;
    float spareSpeed_ = kHelperSpeedDefault;
};

}  // namespace resort
