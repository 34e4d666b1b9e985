/*
 * Drives the game's money and start-up code through a test harness that loads a small scene,
 * advances game time and exposes the saved settings. The tests follow the balance from a change
 * through the body and safe amounts to the label, the store and the hero's stack, and then back
 * from the store into a new scene. Timing matters throughout: the stored balance is read 0.1 s
 * after the scene starts, so stored values go in before the load and checks come after that delay.
 */
#include "core/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/store_keys.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

// The default 0.2 s outlasts the 0.1 s wait before the balance is loaded. With a shorter run, that
// load would overwrite the amounts a test sets.
struct Loaded : GameHarness {
    explicit Loaded(float seconds = 0.2f) {
        load("resort_small");
        run(seconds);
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    Hero& hero() { return get<Hero>("Hero"); }
    std::string label() { return get<Label>("Canvas/MoneyText").text; }
};

TEST(MoneyText, ExamplesAndRounding) {
    struct Case {
        float amount;
        const char* text;
    };
    // The K form is chosen before rounding: 999.6 is below 1000, so it rounds to 1,000 without a
    // K. A whole number of thousands has no decimal, while 12000.5 is not whole and shows 12.0K.
    // Halves round away from zero (12.5 to 13, 1250 to 1.3K), and -0.4 loses its minus sign.
    const Case cases[] = {
        {0, "$ 0"},          {999, "$ 999"},        {-5, "$ -5"},
        {1000, "$ 1K"},      {1200, "$ 1.2K"},      {1500, "$ 1.5K"},
        {12000, "$ 12K"},    {1000000, "$ 1,000K"}, {1500000, "$ 1,500K"},
        {999.6f, "$ 1,000"}, {12000.5f, "$ 12.0K"}, {12.5f, "$ 13"},
        {-12.5f, "$ -13"},   {-0.4f, "$ 0"},        {1049.9f, "$ 1.0K"},
        {1250, "$ 1.3K"},
    };
    for (const Case& c : cases) EXPECT_EQ(GameManager::ExchangeMoney(c.amount), c.text) << c.amount;
}

TEST(MoneyUpdate, SplitsBetweenBodyAndSafeMoney) {
    struct Case {
        float body, safe, balance, change;
        float wantBody, wantSafe, wantBalance;
        int wantStack;  // -1: the hero is not told (income)
    };
    // The second row traced: a change of -50 takes the 30 of body money first and the remaining 20
    // from the safe, leaving 0, 80 and a balance of 80. In the first row 70 of body money remains,
    // which is 3 notes at 20 each.
    const Case cases[] = {
        {100, 50, 150, -30, 70, 50, 120, 3},  // enough body money
        {30, 100, 130, -50, 0, 80, 80, 0},    // beyond body money: the rest comes out of the safe
        {50, 0, 50, -50, 0, 0, 0, 0},         // exactly the body money
        {0, 10, 10, -20, 0, -10, 0, 0},       // beyond the whole balance: shown and stored as 0
        {40, 10, 50, 20, 60, 10, 70, -1},     // income
        {40, 10, 50, 0, 40, 10, 50, -1},      // zero takes the income branch
    };
    for (const Case& c : cases) {
        Loaded g;
        GameManager& gm = g.gm();
        // SetMoney takes the balance first, whereas the table lists it third.
        gm.SetMoney(c.balance, c.body, c.safe);
        // The 7 is a marker that no row produces, so finding it afterwards shows that the hero was
        // not told.
        g.hero().stackNumber = 7;
        gm.MoneyUpdate(c.change);
        EXPECT_FLOAT_EQ(gm.BodyMoney(), c.wantBody) << c.change;
        EXPECT_FLOAT_EQ(gm.SafeMoney(), c.wantSafe) << c.change;
        EXPECT_FLOAT_EQ(gm.MoneyAmount(), c.wantBalance) << c.change;
        EXPECT_EQ(g.hero().stackNumber, c.wantStack < 0 ? 7 : c.wantStack) << c.change;
        EXPECT_EQ(g.label(), GameManager::ExchangeMoney(c.wantBalance));
        EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), c.wantBalance);
        EXPECT_FALSE(g.prefs().hasPendingWrites()) << "every MoneyUpdate saves";
    }
}

// Shop changes reach the label and the store's values at once but leave the write pending, unlike
// MoneyUpdate.
TEST(MoneyUpdate, ShopChangeTouchesOnlyTheBalanceAndDoesNotSave) {
    Loaded g;
    GameManager& gm = g.gm();
    gm.SetMoney(1000, 600, 400);
    gm.ShopMoneyUpdate(-300);
    EXPECT_FLOAT_EQ(gm.MoneyAmount(), 700);
    EXPECT_FLOAT_EQ(gm.BodyMoney(), 600);
    EXPECT_FLOAT_EQ(gm.SafeMoney(), 400);
    EXPECT_EQ(g.label(), "$ 700");
    EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), 700);
    EXPECT_TRUE(g.prefs().hasPendingWrites());

    gm.ShopMoneyUpdate(812.5f);
    EXPECT_EQ(g.label(), "$ 1512.5") << "plain number form, no grouping, no K";
    // 1512.5 - 5000 would be negative, so the balance stops at 0.
    gm.ShopMoneyUpdate(-5000);
    EXPECT_FLOAT_EQ(gm.MoneyAmount(), 0);
}

TEST(MoneyUpdate, IconSwellsToTwiceItsSizeAndSnapsBack) {
    Loaded g(0.5f);
    Transform& icon = g.object("Canvas/MoneyIcon").transform();
    g.gm().MoneyUpdate(1);
    float largest = 0.0f;
    // At 60 frames a second six frames are 0.1 s, still before the reset at 0.11 s, and the
    // seventh frame passes it.
    for (int i = 0; i < 6; ++i) {
        g.frames(1);
        largest = std::max(largest, icon.localScale().x);
    }
    EXPECT_FLOAT_EQ(largest, 2.0f);
    g.frames(1);
    EXPECT_FLOAT_EQ(icon.localScale().x, 1.0f) << "reset 0.11 s after the change";

    // One change per physics step: back at size 1 no later than 0.11 s after the last one.
    for (int i = 0; i < 20; ++i) {
        // The changes come faster than one swell lasts, so swells overlap. If a new one took the
        // current size as its base, the icon would not return to 1.
        g.gm().MoneyUpdate(1);
        g.frames(1);
    }
    g.run(0.11f);
    EXPECT_FLOAT_EQ(icon.localScale().x, 1.0f);
    g.run(0.3f);
    EXPECT_FLOAT_EQ(icon.localScale().x, 1.0f);
}

TEST(StartUp, FirstRunOwnsTerminal1AndLoadsAZeroBalanceAfterATenthOfASecond) {
    GameHarness g;
    g.load("resort_small");
    // One frame is enough for the first-run entry to be written and saved, but Terminal1 becomes
    // bought only with the delayed load.
    g.frames(1);
    EXPECT_EQ(g.prefs().getInt(storekeys::Terminal1), 1);
    EXPECT_FALSE(g.prefs().hasPendingWrites());
    EXPECT_FALSE(g.prefs().hasKey(storekeys::TotalMoney)) << "the load waits 0.1 s";
    EXPECT_FALSE(g.get<Table>("Terminal1").isBuy);

    g.run(0.1f);
    GameManager& gm = g.get<GameManager>("GameManager");
    EXPECT_TRUE(g.prefs().hasKey(storekeys::TotalMoney));
    EXPECT_FLOAT_EQ(g.prefs().getFloat(storekeys::TotalMoney), 0);
    EXPECT_EQ(g.get<Label>("Canvas/MoneyText").text, "$ 0");
    EXPECT_FLOAT_EQ(gm.MoneyAmount(), 0);
    EXPECT_TRUE(g.get<Table>("Terminal1").isBuy);
    EXPECT_FALSE(g.get<Table>("Sunbed").isBuy);
    EXPECT_FALSE(g.object("Hero/StackHolder/MoneyStack").activeSelf()) << "HeroLoad(0) hides the stack";
    EXPECT_EQ(g.engine().services().analyticsInitRequests(), 1);
}

TEST(StartUp, StoredBalanceBecomesBodyMoneyAndSizesTheStack) {
    struct Case {
        float stored;
        int notes;
        const char* text;
    };
    // The label rounds but the stack truncates: 59.9 reads as 60, yet 59.9 / 20 = 2.995 gives 2
    // notes.
    for (const Case& c : {Case{1200, 60, "$ 1.2K"}, Case{59.9f, 2, "$ 60"}}) {
        GameHarness g;
        g.prefs().setFloat(storekeys::TotalMoney, c.stored);
        g.load("resort_small");
        g.run(0.2f);
        GameManager& gm = g.get<GameManager>("GameManager");
        EXPECT_FLOAT_EQ(gm.MoneyAmount(), c.stored);
        EXPECT_FLOAT_EQ(gm.BodyMoney(), c.stored);
        EXPECT_FLOAT_EQ(gm.SafeMoney(), 0);
        EXPECT_EQ(g.get<Label>("Canvas/MoneyText").text, c.text);
        GameObject& stack = g.object("Hero/StackHolder/MoneyStack");
        EXPECT_TRUE(stack.activeSelf());
        // The stack is one object stretched by 2 per note, so 1200 gives 60 notes and a height
        // scale of 120. Both texture scales follow the note count so that the pattern repeats once
        // per note.
        EXPECT_FLOAT_EQ(stack.transform().localScale().y, 2.0f * c.notes);
        const Material& m = *stack.getComponent<MeshRenderer>()->findMaterial(1);
        EXPECT_FLOAT_EQ(m.textureScale(Material::kBaseMap).y, static_cast<float>(c.notes));
        EXPECT_FLOAT_EQ(m.textureScale(Material::kBumpMap).y, static_cast<float>(c.notes));
        EXPECT_EQ(g.get<Hero>("Hero").stackNumber, 0) << "a loaded stack does not count against capacity";
    }
}

TEST(StartUp, RestoresExactlyTheListedStationsStoredAsBought) {
    GameHarness g;
    g.prefs().setInt("Sunbed", 1);
    // Only the value 1 means bought, so a 2 must leave the bar closed.
    g.prefs().setInt("Bar", 2);
    g.prefs().setInt("Odd", 1);  // bought, but not in terminalList
    g.load("resort_small");
    g.run(0.2f);
    EXPECT_TRUE(g.get<Table>("Terminal1").isBuy);
    EXPECT_TRUE(g.get<Table>("Sunbed").isBuy);
    EXPECT_FALSE(g.get<Table>("Bar").isBuy);
    EXPECT_FALSE(g.get<Table>("Kiosk").isBuy);
    EXPECT_FALSE(g.get<Table>("Odd").isBuy);
    EXPECT_EQ(g.prefs().getInt("Sunbed"), 1);
    // A restored sunbed calls its customer again.
    g.run(0.6f);
    EXPECT_EQ(g.get<GameManager>("GameManager").cNum, 1);
}

TEST(StartUp, ResetDataStartsLikeANewInstallation) {
    GameHarness g;
    g.prefs().setFloat(storekeys::TotalMoney, 500);
    g.prefs().setInt("Sunbed", 1);
    g.load("resort_small");
    g.run(0.2f);
    g.get<GameManager>("GameManager").ResetData();
    EXPECT_TRUE(g.prefs().allEntries().empty());
    g.load("resort_small");
    g.run(0.2f);
    EXPECT_FLOAT_EQ(g.get<GameManager>("GameManager").MoneyAmount(), 0);
    EXPECT_FALSE(g.get<Table>("Sunbed").isBuy);
}

TEST(StartUp, RestartReloadsThePlaySceneAndKeepsTheStore) {
    GameHarness g;
    g.load("resort_small");
    g.run(0.2f);
    GameManager& gm = g.get<GameManager>("GameManager");
    gm.MoneyUpdate(120);
    // The reload replaces the scene that gm belongs to, so the manager is looked up again below
    // instead of using gm.
    gm.RestartLevel();
    g.frames(1);
    EXPECT_EQ(g.scene().name(), "Scene2");
    g.run(0.2f);
    GameManager* again = g.scene().findObjectOfType<GameManager>();
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->MoneyAmount(), 120);
    // The split between body and safe does not survive a reload: the whole stored balance comes
    // back as body money.
    EXPECT_FLOAT_EQ(again->BodyMoney(), 120);
}

// 3e38 / 20 is far beyond the range of int, and converting such a float directly is undefined in
// C++. The count therefore stops at INT_MAX, and negative amounts and NaN give 0.
TEST(MoneyNotes, SaturatesInsteadOfOverflowing) {
    EXPECT_EQ(moneyNotes(59.9f), 2);
    EXPECT_EQ(moneyNotes(0), 0);
    EXPECT_EQ(moneyNotes(-40), 0);
    EXPECT_EQ(moneyNotes(3e38f), INT_MAX);
    EXPECT_EQ(moneyNotes(std::nanf("")), 0);
}

}  // namespace
}  // namespace resort
