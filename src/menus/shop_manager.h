// The power-up shop: one slot sells the water gun's levels, the other the swimming pool's, each showing
// the next level not yet bought; the levels bought per line persist.
#pragma once

#include <string>
#include <vector>

#include "core/menu_panel.h"
#include "menus/power_up.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class GameManager;
class Hero;
class Button;

class ShopManager : public Behaviour, public MenuPanel {
  public:
    RESORT_COMPONENT(ShopManager)

    Ref<GameManager> gameManager;
    std::vector<std::string> Shop1ImageList;
    std::vector<std::string> Shop3ImageList;
    std::vector<PowerUp> shopList1;
    std::vector<PowerUp> shopList3;
    Ref<Button> shopButton1;
    Ref<Button> shopButton3;
    Color color0{1.0f, 1.0f, 1.0f, 1.0f};
    Color color1{0.2f, 0.75f, 0.65f, 1.0f};
    Color color2{0.45f, 0.45f, 0.45f, 0.45f};
    int moneyAmount = 0;
    int secim1 = 0;
    int secim3 = 0;
    // Showing the shop: the hero stands still while it is up, the joystick hides, presses beside it are
    // held off the game by the backdrop.
    Ref<Hero> hero;
    ObjectRef joystickCanvas;
    ObjectRef backdrop;

    static std::vector<PowerUp> WaterGunOffers();
    static std::vector<PowerUp> PoolOffers();
    // What an exhausted line's slot says.
    static constexpr const char* kCompleteText = "Fully upgraded";

    void visitFields(FieldVisitor& v) override;

    void ShopSetup();
    void BuyShop1();
    void BuyShop3();

    void OpenButton() override;
    void CloseButton() override;
    bool IsOpen() const override { return open_; }

  private:
    void SetupSlot(const Ref<Button>& button, const std::vector<PowerUp>& offers, int bought,
                   const std::vector<std::string>& pictures);
    // The next offer of a line, or null once every level of it is bought.
    static const PowerUp* NextOffer(const std::vector<PowerUp>& offers, int bought);
    bool Affordable(const PowerUp* offer) const { return offer && moneyAmount >= offer->price(); }

    bool open_ = false;
};

}  // namespace resort
