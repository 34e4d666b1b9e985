#include "menus/upgrade.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/store_keys.h"
#include "menus/menus_harness.h"
#include "menus/shop_manager.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"

namespace resort {
namespace {

using test::MenusGame;

// Enough money that the balance does not limit the purchases made with it. Floats of this size lie
// 64 apart, so sums are rounded to that step: 1.0e9f - 150 gives 999999872. Comparisons against it
// therefore use float tolerance.
constexpr float kRich = 1.0e9f;

TEST(UpgradePrices, GrowByTheirRuleAndStopAtTheTop) {
    EXPECT_EQ(addToPrice(150, 100), 250);
    EXPECT_EQ(multiplyPrice(250, 3), 750);
    // Tripling would give 3587226750, which an int cannot hold, so the price goes to the top value
    // instead of wrapping round.
    EXPECT_EQ(multiplyPrice(1'195'742'250, 3), kMaxPrice) << "the next step would pass 2^31 - 1";
    // The largest doubling here that still fits; the next line doubles it again, to 4194304000,
    // and reaches the top.
    EXPECT_EQ(multiplyPrice(1'048'576'000, 2), 2'097'152'000);
    EXPECT_EQ(multiplyPrice(2'097'152'000, 2), kMaxPrice);
    // The sum would be 2147483650, only 3 above the int limit.
    EXPECT_EQ(addToPrice(2'147'483'550, 100), kMaxPrice);
    // The top value is final: adding to it or multiplying it leaves it unchanged, so a finished
    // line cannot become purchasable again.
    EXPECT_EQ(addToPrice(kMaxPrice, 100), kMaxPrice);
    EXPECT_EQ(multiplyPrice(kMaxPrice, 2), kMaxPrice);
    EXPECT_EQ(priceText(2'097'152'000), "$2097152000");
    EXPECT_EQ(priceText(kMaxPrice), "MAX");
}

TEST(Upgrade, FirstRunShowsTheDefaultsAndAssistantUpgradesWaitForAHire) {
    MenusGame g;
    g.start(kRich);
    Upgrade& u = g.upgrade();
    u.OpenButton();
    EXPECT_EQ(g.text("Menus/UpgradePanel/Capacity/priceText"), "$150");
    EXPECT_EQ(g.text("Menus/UpgradePanel/Speed/priceText"), "$250");
    EXPECT_EQ(g.text("Menus/UpgradePanel/Hire/priceText"), "$500");
    EXPECT_EQ(g.text("Menus/UpgradePanel/HelperCapacity/priceText"), "$500");
    EXPECT_EQ(g.text("Menus/UpgradePanel/HelperSpeed/priceText"), "$500");
    for (const char* b : {"Capacity", "Speed", "HelperCapacity", "HelperSpeed"})
        EXPECT_EQ(g.text(std::string("Menus/UpgradePanel/") + b + "/levelText"), "1") << b;
    EXPECT_TRUE(u.yourCapacityBut->interactable);
    EXPECT_TRUE(u.helperAddBut->interactable);
    EXPECT_FALSE(u.helperCapacityBut->interactable) << "no assistant hired, whatever the balance";
    EXPECT_FALSE(u.helperSpeedBut->interactable);
    // The picture of an unusable upgrade fades to a fifth of full opacity, while a usable one
    // stays at 1.
    EXPECT_FLOAT_EQ(g.get<Image>("Menus/UpgradePanel/HelperSpeed/Mask/Image").color.a, 0.2f);
    EXPECT_FLOAT_EQ(g.get<Image>("Menus/UpgradePanel/Speed/Mask/Image").color.a, 1.0f);

    // The handler is called although its button is off, so the refusal has to come from the
    // handler too.
    u.HelperCapacityButton();
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), kRich) << "an unusable upgrade sells nothing";

    // One hire is enough to make both assistant upgrades usable, but it wakes only the first
    // assistant.
    u.HelperAddButton();
    EXPECT_TRUE(u.helperCapacityBut->interactable);
    EXPECT_TRUE(u.helperSpeedBut->interactable);
    EXPECT_TRUE(g.object("Assistants/Assistant1").activeSelf());
    EXPECT_FALSE(g.object("Assistants/Assistant2").activeSelf());
}

TEST(Upgrade, UsableExactlyAtThePriceAndNotBelow) {
    struct Case {
        float balance;
        bool usable;
    };
    for (const Case c : {Case{149.9f, false}, Case{150.0f, true}}) {
        MenusGame g;
        g.start(c.balance);
        // Works out which buttons are usable at this balance without opening the panel.
        g.upgrade().ControlButton();
        EXPECT_EQ(g.upgrade().yourCapacityBut->interactable, c.usable) << c.balance;
        g.upgrade().YourCapacityButton();
        // A balance of exactly 150 is spent down to 0 and raises the capacity from 10 to 20; at
        // 149.9 neither changes.
        EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), c.usable ? 0.0f : c.balance) << c.balance;
        EXPECT_EQ(g.hero().maxStackNumber, c.usable ? 20 : 10) << c.balance;
    }
}

// One row per upgrade: the handler, the prices it shows after each purchase and the value it raises.
struct Line {
    const char* name;
    // A pointer to the handler lets one loop body buy from every row.
    void (Upgrade::*buy)();
    std::vector<int> prices;  // the first price, then the price after each purchase
    // Takes the game as an argument because each row runs in a fresh one. The assistant rows read
    // the second worker, who is not hired there, so they also show that an upgrade reaches an idle
    // assistant.
    std::function<float(MenusGame&)> value;
    std::vector<float> values;  // before any purchase, then after each
    std::string_view priceKey;
    std::string_view valueKey;
    // Without a hire first, the assistant handlers would refuse and the first purchase would
    // already fail.
    bool needsHire;
};

// Hero capacity rises by 100 a step, hero speed triples, and both assistant prices double.
TEST(Upgrade, EachLineFollowsItsPriceRuleAndStoresItsKeysAtOnce) {
    const Line lines[] = {
        {"hero capacity",
         &Upgrade::YourCapacityButton,
         {150, 250, 350, 450},
         [](MenusGame& g) { return static_cast<float>(g.hero().maxStackNumber); },
         {10, 20, 30, 40},
         storekeys::yourCapacityPrice,
         storekeys::heroMaxStackNumber,
         false},
        {"hero speed",
         &Upgrade::YourSpeedButton,
         {250, 750, 2250, 6750},
         [](MenusGame& g) { return g.hero().speed; },
         {5, 5.5f, 6, 6.5f},
         storekeys::yourSpeedPrice,
         storekeys::heroSpeed,
         false},
        {"assistant capacity",
         &Upgrade::HelperCapacityButton,
         {500, 1000, 2000, 4000},
         [](MenusGame& g) { return static_cast<float>(g.worker(2)->maxDrinkStackNumber); },
         {12, 17, 22, 27},
         storekeys::helperCapacityPrice,
         storekeys::helperMaxDrinkStackNumber,
         true},
        {"assistant speed",
         &Upgrade::HelperSpeedButton,
         {500, 1000, 2000, 4000},
         [](MenusGame& g) { return g.worker(2)->speed; },
         {2, 2.5f, 3, 3.5f},
         storekeys::helperSpeedPrice,
         storekeys::helperSpeed,
         true},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        MenusGame g;
        g.start(kRich);
        Upgrade& u = g.upgrade();
        if (line.needsHire) u.HelperAddButton();
        // Read after the hire, so that its cost does not count as spent on the line under test.
        const float start = g.gm().MoneyAmount();
        float spent = 0.0f;
        EXPECT_FLOAT_EQ(line.value(g), line.values[0]);
        // Purchase i pays prices[i - 1] and leaves prices[i] on offer. For hero speed, the second
        // purchase pays 750, stores 2250 and brings the speed to 6.
        for (size_t i = 1; i < line.prices.size(); ++i) {
            (u.*line.buy)();
            spent += static_cast<float>(line.prices[i - 1]);
            EXPECT_FLOAT_EQ(line.value(g), line.values[i]) << "purchase " << i;
            EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), start - spent) << "purchase " << i;
            EXPECT_EQ(g.prefs().getInt(line.priceKey), line.prices[i]);
            // Speeds are stored as floats and capacities as ints, so each key is read back with
            // the getter of its own type.
            const bool isFloat =
                line.valueKey == storekeys::heroSpeed || line.valueKey == storekeys::helperSpeed;
            EXPECT_FLOAT_EQ(isFloat ? g.prefs().getFloat(line.valueKey)
                                    : static_cast<float>(g.prefs().getInt(line.valueKey)),
                            line.values[i]);
            // The panel is neither opened nor closed in this loop, so the flag and the values can
            // only have been written by the purchases.
            EXPECT_EQ(g.prefs().getInt(storekeys::upgradeSet), 1) << "a purchase alone is restored";
            EXPECT_FALSE(g.prefs().hasPendingWrites()) << "every purchase is saved";
        }
    }
}

// On a file, what a menu purchase costs and what it buys reach the file in one durable commit: a game
// killed between two commits must not keep the payment and lose the upgrade.
TEST(Upgrade, APurchaseAndItsPaymentLandInOneCommit) {
    test::TempDir dir;
    const std::string path = dir.file();
    MenusGame g;
    double now = 0.0;
    auto store = std::make_unique<PrefStore>(path);
    // The store reads its time from this variable, so time stands still for it until the test
    // moves it on.
    store->setClock([&now] { return now; });
    // Keeps a way to reach the store after the next line hands its ownership to the engine.
    PrefStore& prefs = *store;
    // Has to come before the start, which writes the balance and loads the scene from whichever
    // store is in place.
    g.engine().setPrefs(std::move(store));
    g.start(100000.0f);  // small enough that every price shows in a float balance
    // The order matters: the hire comes before the two assistant upgrades, which would otherwise
    // sell nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> purchases = {
        {"hero capacity", [&g] { g.upgrade().YourCapacityButton(); }},
        {"hero speed", [&g] { g.upgrade().YourSpeedButton(); }},
        {"hire", [&g] { g.upgrade().HelperAddButton(); }},
        {"assistant capacity", [&g] { g.upgrade().HelperCapacityButton(); }},
        {"assistant speed", [&g] { g.upgrade().HelperSpeedButton(); }},
        {"power-up",
         [&g] {
             g.shop().OpenButton();
             g.shop().BuyShop3();
         }},
    };
    for (const auto& [name, buy] : purchases) {
        SCOPED_TRACE(name);
        now += 10.0;  // a quiet spell: a save of the balance alone would go out at once
        // Writes out whatever is still pending, so that the counts taken next grow only through
        // the purchase.
        prefs.save();
        const uint64_t commits = prefs.commitCount();
        const uint64_t durable = prefs.durableCommitCount();
        const float balance = g.gm().MoneyAmount();
        buy();
        ASSERT_LT(g.gm().MoneyAmount(), balance) << "the purchase was made";
        // Exactly one more: a second commit would mean the payment and the upgrade were written
        // apart.
        EXPECT_EQ(prefs.commitCount(), commits + 1);
        EXPECT_EQ(prefs.durableCommitCount(), durable + 1);
        // Reads the balance back from the file itself. A missing row becomes -1, far outside the
        // tolerance of 1, and so fails.
        EXPECT_NEAR(test::committedNumber(path, "TotalMoney").value_or(-1.0), g.gm().MoneyAmount(), 1.0);
    }
}

TEST(Upgrade, HiringTwiceActivatesBothAndHidesTheButton) {
    MenusGame g;
    g.start(kRich);
    Upgrade& u = g.upgrade();
    u.HelperAddButton();
    EXPECT_EQ(g.text("Menus/UpgradePanel/Hire/priceText"), "$1000");
    u.HelperAddButton();
    EXPECT_EQ(u.helperAddCount, 2);
    EXPECT_TRUE(g.object("Assistants/Assistant2").activeSelf());
    EXPECT_FALSE(g.object("Menus/UpgradePanel/Hire").activeSelf());
    // The second hire still moves the price on, from 1000 to 2000, although the button is now
    // hidden.
    EXPECT_EQ(g.prefs().getInt(storekeys::helperAddPrice), 2000);
    const float before = g.gm().MoneyAmount();
    u.HelperAddButton();
    EXPECT_EQ(u.helperAddCount, 2) << "nobody is left to hire";
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), before);
}

TEST(Upgrade, AssistantUpgradesBoughtWithOneHiredReachTheOtherWhenHired) {
    MenusGame g;
    g.start(kRich);
    Upgrade& u = g.upgrade();
    u.HelperAddButton();
    u.HelperCapacityButton();
    u.HelperSpeedButton();
    // The sleeping assistant is upgraded along with the hired one: 12 + 5 = 17.
    EXPECT_EQ(g.worker(2)->maxDrinkStackNumber, 17);
    EXPECT_FLOAT_EQ(g.worker(2)->speed, 2.5f);
    EXPECT_FALSE(g.object("Assistants/Assistant2").activeSelf());
    u.HelperAddButton();
    EXPECT_TRUE(g.object("Assistants/Assistant2").activeSelf());
    // Hiring must neither reset the value to 12 nor add the upgrade a second time.
    EXPECT_EQ(g.worker(2)->maxDrinkStackNumber, 17);
}

TEST(Upgrade, NextStartRestoresEverythingAlsoWhenThePanelWasNeverClosed) {
    // The second round leaves the panel open, which proves that the purchases save themselves and
    // do not rely on closing.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "never closed");
        MenusGame g;
        g.start(kRich);
        Upgrade& u = g.upgrade();
        u.OpenButton();
        u.YourCapacityButton();
        u.YourSpeedButton();
        u.YourSpeedButton();
        u.HelperAddButton();
        u.HelperCapacityButton();
        u.HelperSpeedButton();
        if (closed) u.CloseButton();
        // Copied before the restart, because the scene is loaded again and the hero is looked up
        // afresh.
        const float speed = g.hero().speed;

        g.restart();
        Upgrade& again = g.upgrade();
        EXPECT_EQ(again.yourCapacityPrice, 250);
        EXPECT_EQ(again.yourSpeedPrice, 2250);
        EXPECT_EQ(again.helperAddPrice, 1000);
        EXPECT_EQ(again.helperAddCount, 1);
        EXPECT_EQ(again.helperCapacityPrice, 1000);
        EXPECT_EQ(again.helperSpeedPrice, 1000);
        EXPECT_EQ(again.yourCapacityLevel, 2);
        // A level is one more than the purchases made: two speed upgrades give level 3 and a price
        // of 250 x 3 x 3 = 2250.
        EXPECT_EQ(again.yourSpeedLevel, 3);
        EXPECT_EQ(again.helperCapacityLevel, 2);
        EXPECT_EQ(again.helperSpeedLevel, 2);
        EXPECT_EQ(g.hero().maxStackNumber, 20);
        EXPECT_FLOAT_EQ(g.hero().speed, speed);
        EXPECT_TRUE(g.object("Assistants/Assistant1").activeSelf());
        EXPECT_FALSE(g.object("Assistants/Assistant2").activeSelf());
        EXPECT_EQ(g.worker(1)->maxDrinkStackNumber, 17);
        EXPECT_EQ(g.worker(2)->maxDrinkStackNumber, 17);
        EXPECT_FLOAT_EQ(g.worker(2)->speed, 2.5f);
        EXPECT_EQ(g.text("Menus/UpgradePanel/Speed/levelText"), "3");
        EXPECT_EQ(g.text("Menus/UpgradePanel/Speed/priceText"), "$2250");
    }
}

TEST(Upgrade, AnEmptyStoreKeepsTheHerosAndWorkersOwnValues) {
    MenusGame g;
    // No balance is passed, so none is written and the store has nothing to restore.
    g.start();
    EXPECT_EQ(g.hero().maxStackNumber, 10);
    EXPECT_FLOAT_EQ(g.hero().speed, 5.0f);
    EXPECT_EQ(g.worker(1)->maxDrinkStackNumber, 12);
    EXPECT_FALSE(g.object("Assistants/Assistant1").activeSelf());
}

TEST(Upgrade, APriceThatWouldPassTheIntRangeEndsTheLineAtMax) {
    MenusGame g;
    // Covers the two huge prices and the hire together, about 3.29e9.
    g.start(4.0e9f);
    Upgrade& u = g.upgrade();
    // Set directly instead of buying up to it: this is 250 tripled 14 times. The assistant price
    // below is 500 doubled 22 times. One more step takes either past the int range.
    u.yourSpeedPrice = 1'195'742'250;
    u.HelperAddButton();
    u.helperCapacityPrice = 2'097'152'000;
    // Prices changed from outside reach the labels and buttons only through this refresh.
    u.ControlButton();
    EXPECT_EQ(g.text("Menus/UpgradePanel/HelperCapacity/priceText"), "$2097152000");

    u.YourSpeedButton();
    u.HelperCapacityButton();
    EXPECT_EQ(u.yourSpeedPrice, kMaxPrice);
    EXPECT_EQ(u.helperCapacityPrice, kMaxPrice);
    EXPECT_EQ(g.text("Menus/UpgradePanel/Speed/priceText"), "MAX");
    EXPECT_EQ(g.text("Menus/UpgradePanel/HelperCapacity/priceText"), "MAX");
    EXPECT_FALSE(u.yourSpeedBut->interactable) << "a complete line is not sold, however rich the player";
    EXPECT_FALSE(u.helperCapacityBut->interactable);

    const float balance = g.gm().MoneyAmount();
    const float speed = g.hero().speed;
    u.YourSpeedButton();
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), balance);
    EXPECT_FLOAT_EQ(g.hero().speed, speed);

    // The top price has to survive the store as well, or the finished line would be on sale again.
    g.restart();
    EXPECT_EQ(g.upgrade().yourSpeedPrice, kMaxPrice);
    EXPECT_EQ(g.text("Menus/UpgradePanel/Speed/priceText"), "MAX");
}

TEST(Upgrade, OpenAndCloseMoveThePanelCameraJoystickAndHero) {
    MenusGame g;
    g.start(500.0f);
    // The hero walks onto the upgrade spot (x = 6) and lifts the finger there.
    g.press(Vec2(360, 640));
    g.drag(Vec2(460, 640));
    g.run(1.3f);
    g.release();
    g.frames(3);
    EXPECT_FALSE(g.hero().isMove);
    EXPECT_TRUE(g.hero().isUpgradePanel);
    EXPECT_TRUE(g.upgrade().IsOpen());
    EXPECT_FALSE(g.joystickShown());
    EXPECT_TRUE(g.object("Menus/Backdrop").activeSelf());
    EXPECT_EQ(g.priority("MenuCameras/UpgradeCam"), 100);
    // Lets the slide finish before the panel's resting height is compared and its buttons are
    // tapped.
    g.run(0.25f);
    EXPECT_FLOAT_EQ(g.panelY("Menus/UpgradePanel"), -300.0f);

    g.tap("Menus/UpgradePanel/Capacity");
    EXPECT_EQ(g.hero().maxStackNumber, 20);
    g.tap("Menus/UpgradePanel/Close");
    EXPECT_TRUE(g.hero().isMove);
    EXPECT_FALSE(g.upgrade().IsOpen());
    EXPECT_TRUE(g.joystickShown());
    EXPECT_FALSE(g.object("Menus/Backdrop").activeSelf());
    // Back from 100 to 5, which gives up the view the panel had taken.
    EXPECT_EQ(g.priority("MenuCameras/UpgradeCam"), 5);
    g.run(0.25f);
    EXPECT_FLOAT_EQ(g.panelY("Menus/UpgradePanel"), -3000.0f);
    g.frames(5);
    EXPECT_FALSE(g.upgrade().IsOpen()) << "standing on in the zone does not open it again";
}

TEST(Upgrade, DuringTheTutorialClosingAndBuyingCapacityAdvanceIt) {
    {
        MenusGame g;
        g.start(1000.0f);
        // Set after the start and before the panel opens, so that both the purchase and the close
        // below see it.
        g.gm().isTutorial = true;
        g.upgrade().OpenButton();
        g.upgrade().YourCapacityButton();
        EXPECT_FALSE(g.upgrade().IsOpen()) << "buying capacity closes the panel during the tutorial";
        // The purchase closes the panel by itself, and that counts as one tutorial step.
        EXPECT_EQ(g.gm().tutorialLevel, 1);
        g.upgrade().OpenButton();
        g.upgrade().YourSpeedButton();
        // Only the capacity purchase closes the panel; after buying speed it takes the close
        // button to reach step 2.
        EXPECT_TRUE(g.upgrade().IsOpen());
        g.upgrade().CloseButton();
        EXPECT_EQ(g.gm().tutorialLevel, 2);
    }
    {
        MenusGame g;
        g.start(1000.0f);
        g.upgrade().OpenButton();
        g.upgrade().YourCapacityButton();
        EXPECT_TRUE(g.upgrade().IsOpen());
        g.upgrade().CloseButton();
        EXPECT_EQ(g.gm().tutorialLevel, 0) << "no tutorial, no step";
    }
}

TEST(Upgrade, WithoutWorkersTheAssistantValuesStillGrowAndPersist) {
    MenusGame g;
    // No worker components are attached, so the value can be read only from the panel's own copy.
    g.start(kRich, false);
    Upgrade& u = g.upgrade();
    u.HelperAddButton();
    u.HelperCapacityButton();
    EXPECT_EQ(u.helperCapacity(), 17);
    EXPECT_EQ(g.prefs().getInt(storekeys::helperMaxDrinkStackNumber), 17);
    // Again without workers, so the 17 has to come back from the store into the panel.
    g.restart(false);
    EXPECT_EQ(g.upgrade().helperCapacity(), 17);
}

}  // namespace
}  // namespace resort
