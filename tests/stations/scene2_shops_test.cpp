// The resort's own shops and machines: bought on their pads, they pay the player back within minutes.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/shop.h"
#include "stations/vending_machine.h"
#include "support/game_harness.h"

namespace resort {
namespace {

// Loads the resort's real scene through the engine instead of a small test scene, so these tests
// depend on the prices, speeds and positions set there.
struct Resort : test::GameHarness {
    Resort() {
        engine().loadSceneNow("Scene2");
        run(0.2f);
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    void standOn(const std::string& path) {
        place("Hero", object(path).transform().position() + Vec3(0, 0.05f, 0));
    }
};

TEST(ResortShops, ABeachShopPaysForItselfWithinTwoMinutesOfCollecting) {
    Resort g;
    Shop& shop = g.get<Shop>("Shops/BeachShop");
    g.gm().SetMoney(shop.buyAmount, shop.buyAmount, 0.0f);
    g.standOn("Shops/BeachShop");
    g.run(1.2f);
    ASSERT_TRUE(shop.isBuy);
    EXPECT_TRUE(g.object("Shops/BeachShop/Model").activeSelf());
    // The balance was exactly the price, and a purchase may complete slightly short of the full
    // amount, so a remainder under 2% is accepted.
    EXPECT_LT(g.gm().MoneyAmount(), 0.02f * shop.buyAmount);

    // The hero stays on the counter with room for every note.
    const float start = g.gm().MoneyAmount();
    g.get<Hero>("Hero").maxStackNumber = 1000;
    g.run(120.0f);
    EXPECT_GE(g.gm().MoneyAmount() - start, shop.buyAmount);
}

TEST(ResortShops, AVendingMachineFillsItsTrayAndTheHeroTakesTheDrinks) {
    Resort g;
    VendingMachine& machine = g.get<VendingMachine>("Shops/Vending1");
    g.gm().SetMoney(1000.0f, 1000.0f, 0.0f);
    g.standOn("Shops/Vending1");
    g.run(1.2f);
    ASSERT_TRUE(machine.isBuy);
    // The hero is moved off the machine so that the count below is of drinks left untouched on the
    // tray.
    g.place("Hero", Vec3(0, 0.05f, 0));
    g.run(10.0f);
    EXPECT_GE(machine.stackNum(), 4);
    g.standOn("Shops/Vending1/Stack");
    g.run(2.0f);
    // The drinks are handed over at the stack, which is a separate spot from the pad where the
    // machine was paid for.
    EXPECT_GT(g.get<Hero>("Hero").drinkList.size(), 0u);
}

}  // namespace
}  // namespace resort
