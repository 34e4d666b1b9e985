/*
 * Exercises the power-up shop from its offer tables up to taps on the screen. The tests write a
 * balance or stored purchase counts before the scene loads, then let the shop fill its two slots
 * from them. After a purchase they compare the balance, the stored count and the slot's new offer.
 * Most purchases call the handlers directly, which also shows that a handler refuses a sale its
 * greyed-out button would not allow.
 */
#include "menus/shop_manager.h"

#include <gtest/gtest.h>

#include "core/store_keys.h"
#include "menus/menus_harness.h"

namespace resort {
namespace {

using test::MenusGame;

const char* const kGun = "Menus/ShopPanel/WaterGun";
const char* const kPool = "Menus/ShopPanel/Pool";

// Joins a slot and one of its parts: at(kGun, "title") gives "Menus/ShopPanel/WaterGun/title".
std::string at(const char* slot, const char* child) {
    return std::string(slot) + "/" + child;
}

TEST(PowerUpShop, OffersFollowTheirTables) {
    const std::vector<PowerUp> gun = ShopManager::WaterGunOffers();
    const std::vector<PowerUp> pool = ShopManager::PoolOffers();
    ASSERT_EQ(gun.size(), 9u);
    ASSERT_EQ(pool.size(), 4u);
    const int gunPrices[] = {100, 500, 800, 1200, 1800, 2500, 3000, 4000, 5000};
    for (size_t i = 0; i < gun.size(); ++i) {
        // The first offer is already level 2, because a player with nothing bought stands at level
        // 1. Index 0 gives "Level 2" and index 8 gives "Level 10".
        EXPECT_EQ(gun[i].title(), "Level " + std::to_string(i + 2) + " Water Gun");
        EXPECT_EQ(gun[i].description(), "+10% water tank");
        EXPECT_EQ(gun[i].price(), gunPrices[i]);
        EXPECT_EQ(gun[i].spriteName(), "watergun1");
        EXPECT_FALSE(gun[i].isSold());
    }
    for (size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(pool[i].title(), "Level " + std::to_string(i + 2) + " Swimming Pool");
        EXPECT_EQ(pool[i].description(), "+20% capacity");
        // The four prices are 200, 400, 600 and 800.
        EXPECT_EQ(pool[i].price(), 200 + 200 * static_cast<int>(i));
    }
}

TEST(PowerUpShop, AffordabilityCountsWholeMoneyOnly) {
    struct Case {
        float balance;
        bool gun, pool;
    };
    // The fraction is dropped before the comparison: 99.9 counts as 99 and misses the gun's 100,
    // while 199.9 counts as 199 and buys the gun but not the pool's 200.
    const Case cases[] = {{99.0f, false, false},
                          {99.9f, false, false},
                          {100.0f, true, false},
                          {199.9f, true, false},
                          {200.0f, true, true}};
    for (const Case& c : cases) {
        MenusGame g;
        g.start(c.balance);
        ShopManager& s = g.shop();
        s.ShopSetup();
        EXPECT_EQ(g.button(kGun).interactable, c.gun) << c.balance;
        EXPECT_EQ(g.button(kPool).interactable, c.pool) << c.balance;
        EXPECT_EQ(g.get<Image>(kGun).color, c.gun ? s.color1 : s.color2) << c.balance;
        EXPECT_EQ(g.get<Image>(at(kGun, "mainImage")).color, c.gun ? s.color0 : s.color2) << c.balance;
        EXPECT_EQ(g.get<Image>(kPool).color, c.pool ? s.color1 : s.color2) << c.balance;
        EXPECT_EQ(g.text(at(kGun, "title")), "Level 2 Water Gun");
        EXPECT_EQ(g.text(at(kGun, "priceImage/price")), "100$");
        EXPECT_EQ(g.text(at(kPool, "title")), "Level 2 Swimming Pool");
        EXPECT_EQ(g.text(at(kPool, "priceImage/price")), "200$");
    }
    MenusGame g;
    g.start(12.5f);
    g.shop().ShopSetup();
    // Only the shop's own figure is cut to 12; the player's balance keeps its half.
    EXPECT_EQ(g.shop().moneyAmount, 12);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 12.5f);
}

TEST(PowerUpShop, BuyingPaysShowsTheNextLevelAndPersists) {
    MenusGame g;
    g.start(700.0f);
    ShopManager& s = g.shop();
    s.OpenButton();
    EXPECT_FALSE(g.hero().isMove);
    EXPECT_FALSE(g.joystickShown());

    s.BuyShop1();
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 600.0f);
    EXPECT_FLOAT_EQ(g.gm().BodyMoney(), 700.0f) << "the water gun's payment leaves the split alone";
    EXPECT_EQ(g.prefs().getInt(storekeys::ShopSecim1), 1);
    EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), 600.0f);
    EXPECT_FALSE(g.prefs().hasPendingWrites()) << "a purchase is saved at once";
    EXPECT_EQ(g.text(at(kGun, "title")), "Level 3 Water Gun");
    EXPECT_EQ(g.text(at(kGun, "priceImage/price")), "500$");
    EXPECT_EQ(g.get<Image>(at(kGun, "mainImage")).sprite, s.Shop1ImageList[1]);
    // One level bought adds 10% to the tank, so the discharge of 0.2 is divided by 1.1, about
    // 0.1818.
    EXPECT_NEAR(g.hero().waterDischargeValue, 0.2f / 1.1f, 1e-6f) << "the level takes effect at once";

    s.BuyShop3();
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 400.0f);
    // The gun's 100 never left this sum, so it falls from 700 straight to 500, while the balance
    // goes from 600 to 400.
    EXPECT_FLOAT_EQ(g.gm().BodyMoney(), 500.0f) << "the pool's payment goes through the full money operation";
    EXPECT_EQ(g.prefs().getInt(storekeys::ShopSecim3), 1);
    EXPECT_FALSE(g.prefs().hasPendingWrites());
    EXPECT_EQ(g.text(at(kPool, "title")), "Level 3 Swimming Pool");
    EXPECT_FALSE(g.button(kGun).interactable) << "400 does not cover 500";

    // This call bypasses the disabled button, so the handler itself has to turn the sale down.
    s.BuyShop1();
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 400.0f) << "an offer the slot does not sell is not bought";
    EXPECT_EQ(s.secim1, 1);

    // The panel needs time to slide in, because a tap aims at where the button's rectangle is at
    // that moment.
    g.run(0.25f);
    g.tap("Menus/ShopPanel/Close");
    EXPECT_TRUE(g.hero().isMove);
    EXPECT_TRUE(g.joystickShown());
    EXPECT_FALSE(s.IsOpen());
}

TEST(PowerUpShop, AnExhaustedLineShowsItIsCompleteAndSellsNothing) {
    // 9 is exactly the number of gun offers and 40 lies far beyond it; both must look complete.
    // The same two rounds give the pool a full count of 4 and a negative count of -3.
    for (const int stored : {9, 40}) {
        MenusGame g;
        g.prefs().setInt(storekeys::ShopSecim1, stored);
        g.prefs().setInt(storekeys::ShopSecim3, stored > 9 ? -3 : 4);
        g.start(100000.0f);
        ShopManager& s = g.shop();
        s.ShopSetup();
        EXPECT_EQ(g.text(at(kGun, "title")), "Level 10 Water Gun");
        EXPECT_EQ(g.text(at(kGun, "description")), ShopManager::kCompleteText);
        EXPECT_EQ(g.text(at(kGun, "priceImage/price")), "MAX");
        EXPECT_EQ(g.get<Image>(at(kGun, "mainImage")).sprite, s.Shop1ImageList.back());
        EXPECT_FALSE(g.button(kGun).interactable);
        s.BuyShop1();
        EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 100000.0f);
        // A count past the end is shown as complete but not rewritten: 40 stays 40 in the store.
        EXPECT_EQ(g.prefs().getInt(storekeys::ShopSecim1), stored);
        if (stored > 9) {
            EXPECT_EQ(g.text(at(kPool, "title")), "Level 2 Swimming Pool")
                << "a negative count is nothing bought";
            EXPECT_TRUE(g.button(kPool).interactable);
        } else {
            EXPECT_EQ(g.text(at(kPool, "priceImage/price")), "MAX");
            EXPECT_FALSE(g.button(kPool).interactable);
        }
    }
}

TEST(PowerUpShop, TheHudButtonOpensItByPointer) {
    MenusGame g;
    g.start(300.0f);
    g.tap("Menus/ShopOpen");
    EXPECT_TRUE(g.shop().IsOpen());
    g.run(0.25f);
    EXPECT_FLOAT_EQ(g.panelY("Menus/ShopPanel"), -300.0f);
    g.tap(kGun);
    EXPECT_EQ(g.prefs().getInt(storekeys::ShopSecim1), 1);
    // The tap on the slot spends 100 of the 300.
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 200.0f);
    g.tap("Menus/ShopOpen");
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 200.0f) << "the backdrop keeps presses off everything behind";
}

}  // namespace
}  // namespace resort
