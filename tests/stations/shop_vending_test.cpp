/*
 * Follows shops and vending machines from payment to production, and through a restart. The hero
 * is put on a pad, frames are stepped until a condition holds, and the balance, labels, saved
 * values and stacks are then compared. Tests that are not about payment call Buy directly and skip
 * the pad. A restart is played by loading the scene again on the same harness, which keeps the
 * saved values but does not run the fixture's constructor again, so the balance is not reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.h"
#include "platform/numtext.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "stations/shop.h"
#include "stations/vending_machine.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

struct Shops : GameHarness {
    explicit Shops(float balance = 1000.0f) {
        load("shops");
        run(0.2f);
        setBalance(balance);
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    Shop& shop() { return get<Shop>("Shop1"); }
    VendingMachine& machine() { return get<VendingMachine>("Vending1"); }
    void setBalance(float b) { gm().SetMoney(b, b, gm().SafeMoney()); }
    void standOn(const std::string& path) {
        place("Hero", object(path).transform().position() + Vec3(0, 0.05f, 0));
    }
    std::string price(const std::string& station) { return get<Label>(station + "/BuyArea/Price").text; }
    float fill(const std::string& station) { return get<Image>(station + "/BuyArea/Fill").fillAmount(); }
    double now() { return engine().time().time; }
    // Frames until `done` holds; the game time it first held, or a negative value.
    template <class F>
    double runUntil(F done, float maxSeconds) {
        // The condition is looked at only after a frame has run, so one that already holds still
        // costs a frame.
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
            frames(1);
            if (done()) return now();
        }
        // Callers must check for a positive time before using the result, since a timeout comes
        // back as -1.
        return -1.0;
    }
    // The second material slot of the machine's renderer is the one that shows whether it is
    // locked, working or at rest.
    Material& workMaterial() { return get<MeshRenderer>("Vending1/Machine").material(1); }
};

TEST(ShopPurchase, TheWholePriceDrainsOverOneSecondOfStanding) {
    Shops g;
    EXPECT_EQ(g.price("Shop1"), "$50");
    g.standOn("Shop1");
    const double started = g.now();
    const double bought = g.runUntil([&] { return g.shop().isBuy; }, 2.0f);
    ASSERT_GT(bought, 0.0);
    EXPECT_NEAR(bought - started, 1.0, 0.05);
    const float paid = 1000.0f - g.gm().MoneyAmount();
    EXPECT_GE(paid, 0.99f * 50.0f - 1e-3f);
    // The shop counts as bought once 99% is paid, and the last step may overshoot by up to 2% of
    // the price. At a price of 50 that allows 49.5 to 50.5.
    EXPECT_LE(paid, (0.99f + 0.02f) * 50.0f + 1e-3f);
    EXPECT_LT(g.fill("Shop1"), 0.99f) << "the fill trails the payment by one step";
    EXPECT_GT(g.fill("Shop1"), 0.9f);

    EXPECT_TRUE(g.object("Shop1/Building").activeSelf());
    EXPECT_EQ(g.get<MeshRenderer>("Shop1/Building").material(0).color(), Color(1, 1, 1, 1));
    EXPECT_FALSE(g.object("Shop1/BuyArea").activeSelf());
    EXPECT_TRUE(g.object("Shop1/Nova").activeSelf());
    EXPECT_EQ(g.prefs().getInt("Shop1"), 1);

    // The hero is still standing on the spot, so a shop that went on charging would show up here.
    g.run(1.0f);
    EXPECT_FLOAT_EQ(1000.0f - g.gm().MoneyAmount(), paid) << "a bought shop takes no more";
}

TEST(ShopPurchase, AShortBalanceRunsOutAndPaymentResumesWithMoreMoney) {
    Shops g(10.0f);
    g.standOn("Shop1");
    g.run(0.5f);
    Shop& s = g.shop();
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 0.0f);
    // buyTime is the paid share of the price: 10 out of 50 gives 0.2, give or take one step.
    EXPECT_NEAR(s.buyTime, 0.2f, 0.021f);
    EXPECT_FALSE(s.isBuy);
    // The label shows what was left before the last step: a little over 40.
    const float shown = std::stof(g.price("Shop1").substr(1));
    EXPECT_GE(shown, 40.0f);
    EXPECT_LE(shown, 42.0f);

    // The hero has not left the pad, so payment picks up by itself from 0.2 and needs only about
    // 0.8 s more.
    g.gm().MoneyUpdate(100.0f);
    const double bought = g.runUntil([&] { return s.isBuy; }, 1.5f);
    ASSERT_GT(bought, 0.0);
    EXPECT_NEAR(s.buyTime, 0.99f, 0.021f);
}

TEST(ShopPurchase, TheLabelStartsUngroupedAndPaysDownGrouped) {
    Shops g(10000.0f);
    g.shop().buyAmount = 1500.0f;
    // The label is written at start, so start is called again by hand to pick up the changed
    // price.
    g.shop().start();
    EXPECT_EQ(g.price("Shop1"), "$1500");
    g.standOn("Shop1");
    g.run(0.1f);
    const std::string label = g.price("Shop1");
    // After 0.1 s about a tenth of 1500 is paid, leaving roughly 1350, so the text begins with 1
    // and the thousands separator. Its length comes from the locale, as it may take more than one
    // byte.
    EXPECT_EQ(label.substr(0, 2 + numtext::localeSeparators().thousands.size()),
              "$1" + numtext::localeSeparators().thousands);
    // The amount is written out in full, not shortened to thousands with a K.
    EXPECT_EQ(label.find('K'), std::string::npos);
}

TEST(ShopPurchase, ABoughtShopIsBoughtAgainAfterARestart) {
    Shops g;
    g.standOn("Shop1");
    ASSERT_GT(g.runUntil([&] { return g.shop().isBuy; }, 2.0f), 0.0);

    g.load("shops");  // a restart: the scene again, the same store
    g.run(0.2f);
    // The test does not put the hero back on the pad after the reload, so ownership has to come
    // from the saved value.
    EXPECT_TRUE(g.shop().isBuy);
    EXPECT_TRUE(g.object("Shop1/Building").activeSelf());
    EXPECT_FALSE(g.object("Shop1/BuyArea").activeSelf());
}

// A shop or machine left part paid is found part paid after a restart, and costs only the rest.
TEST(ShopPurchase, APartPaymentOfAShopOrMachineSurvivesARestart) {
    for (const std::string name : {"Shop1", "Vending1"}) {
        SCOPED_TRACE(name);
        Shops g;
        g.standOn(name);
        g.run(0.5f);
        // Stepping off ends the payment, so the balance read below stays still while the scene is
        // reloaded.
        g.place("Hero", Vec3(0, 0.05f, 0));
        g.run(0.2f);
        const float balance = g.gm().MoneyAmount();
        const float paidBefore = 1000.0f - balance;
        ASSERT_GT(paidBefore, 0.0f);

        g.load("shops");
        g.run(0.2f);
        EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), balance);
        const float price = name == "Shop1" ? g.shop().buyAmount : g.machine().buyAmount;
        g.standOn(name);
        ASSERT_GT(g.runUntil([&] { return name == "Shop1" ? g.shop().isBuy : g.machine().isBuy; }, 2.0f),
                  0.0);
        const float paid = 1000.0f - g.gm().MoneyAmount();
        // The total covers both visits. Had the first half been forgotten, the shop would cost
        // about 25 + 50 = 75, far above the bound of 51.
        EXPECT_LE(paid, price * 1.02f + 1e-3f) << "paid once, not again from the start";
        EXPECT_GE(paid, price * 0.97f - 1e-3f);
        // The saved part payment must read zero once the purchase is complete.
        EXPECT_FLOAT_EQ(g.prefs().getFloat("paid:" + name), 0.0f);
    }
}

TEST(ShopEarnings, NotesPileUpOnTheCounterAndTheHeroCollectsThem) {
    Shops g;
    Shop& s = g.shop();
    EXPECT_FALSE(g.object("Shop1/Counter").activeSelf());
    s.Buy();
    EXPECT_TRUE(g.object("Shop1/Counter").activeSelf());
    // One look at the counter a second, then `speed` seconds to lay the note: one note every 5 s.
    const double first = g.runUntil([&] { return s.moneyNum() == 1; }, 6.0f);
    ASSERT_GT(first, 0.0);
    // Eleven more periods of 5 s after the first note make room for twelve, with a second to
    // spare.
    g.run(5.0f * 11 + 1.0f);
    EXPECT_EQ(s.moneyNum(), s.maxLimit);
    g.run(10.0f);
    EXPECT_EQ(s.moneyNum(), s.maxLimit) << "never more than the limit";
    const MoneySpawn& counter = g.get<MoneySpawn>("Shop1/Counter");
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(counter.moneyList.items()[n]->transform().localPosition(), Shop::NoteSlot(1, n));
    EXPECT_EQ(Shop::NoteSlot(2, 3), Vec3(-0.5f, 1.0f / 3.0f + 0.2f, -0.5f));

    const float before = g.gm().MoneyAmount();
    g.standOn("Shop1/Counter");
    g.run(2.0f);
    EXPECT_LT(s.moneyNum(), s.maxLimit);
    EXPECT_GE(g.gm().MoneyAmount(), before + GameManager::kNoteValue);
    // The notes taken are worked out from the gap below the limit. This is exact because a new
    // note needs at least 4 s and the hero has stood here for only 2 s.
    EXPECT_EQ(g.gm().MoneyAmount() - before,
              GameManager::kNoteValue * static_cast<float>(s.maxLimit - s.moneyNum()));
}

TEST(VendingPurchase, OneSecondOfStandingBuysItWhateverItsPrice) {
    // The two prices differ fifty times over but must take the same second, so the amount paid per
    // frame has to scale with the price.
    for (float price : {100.0f, 5000.0f}) {
        Shops g(10000.0f);
        g.machine().buyAmount = price;
        g.standOn("Vending1");
        const double started = g.now();
        const double bought = g.runUntil([&] { return g.machine().isBuy; }, 2.0f);
        ASSERT_GT(bought, 0.0) << price;
        EXPECT_NEAR(bought - started, 1.0, 0.05) << price;
        // A machine charges its price almost exactly, within 0.01 for a price of 100, while a shop
        // may stop a little under or over.
        EXPECT_NEAR(10000.0f - g.gm().MoneyAmount(), price, price * 1e-4f) << price;
        EXPECT_EQ(g.prefs().getInt("Vending1"), 1);
    }
}

TEST(VendingPurchase, ALockedMachineShowsItsIdleMaterialAndMakesNothing) {
    Shops g;
    // The machine's label has a space after the dollar sign, unlike the shop's.
    EXPECT_EQ(g.price("Vending1"), "$ 100");
    EXPECT_EQ(g.workMaterial().color(), g.get<MeshRenderer>("Vending1/Mats/Idle").material(0).color());
    // At 2 s an item, 5 s would be enough for two, so an empty stack is due to the lock.
    g.run(5.0f);
    EXPECT_EQ(g.machine().stackNum(), 0);
    EXPECT_EQ(g.workMaterial().textureOffset(), Vec2(0.0f));
}

TEST(VendingProduction, OneItemEverySpeedSecondsUntilTheStackIsFull) {
    Shops g;
    VendingMachine& m = g.machine();
    m.Buy();
    const double bought = g.now();
    EXPECT_EQ(g.workMaterial().texture(), "stripes");

    const double first = g.runUntil([&] { return m.stackNum() == 1; }, 3.0f);
    EXPECT_NEAR(first - bought, 2.0, 0.05);
    // The texture scrolls while it works.
    const float offset = g.workMaterial().textureOffset().y;
    g.frames(3);
    EXPECT_NE(g.workMaterial().textureOffset().y, offset);

    // Each new item starts at the birth place and slides to its spot on the stack.
    GameObject& item = *m.stackList().newest();
    g.frames(1);
    // Long enough for the slide to end, yet short of the 2 s until the next item. Only a range is
    // checked for x, while height and z are fixed for the first item.
    g.run(0.6f);
    const Vec3 lying = item.transform().localPosition();
    EXPECT_GE(lying.x, -0.5f);
    EXPECT_LE(lying.x, 0.5f);
    EXPECT_FLOAT_EQ(lying.y, 0.2f);
    EXPECT_FLOAT_EQ(lying.z, 0.0f);
    EXPECT_TRUE(item.compareTag("Drink"));

    const double full = g.runUntil([&] { return m.stackNum() == 16; }, 35.0f);
    // Sixteen items at 2 s each make 32 s; the half second of slack absorbs frame rounding added
    // up over sixteen periods.
    EXPECT_NEAR(full - bought, 32.0, 0.5);
    g.run(3.0f);
    EXPECT_EQ(m.stackNum(), 16);
    EXPECT_FALSE(m.isWork);
    // The resting offset after work is (0, -1), not the zero of a machine that has yet to run.
    EXPECT_EQ(g.workMaterial().textureOffset(), Vec2(0.0f, -1.0f)) << "stopped with the texture at rest";
}

TEST(VendingProduction, TheHeroTakesDrinksFromTheStackAndProductionResumes) {
    Shops g;
    VendingMachine& m = g.machine();
    m.Buy();
    ASSERT_GT(g.runUntil([&] { return m.stackNum() == 16; }, 40.0f), 0.0);
    // Gives the machine time to notice the full stack and stop, so that the restart checked below
    // is a real change.
    g.run(0.5f);
    ASSERT_FALSE(m.isWork);

    g.standOn("Vending1/Stack");
    g.run(1.0f);
    const int left = m.stackNum();
    EXPECT_LT(left, 16);
    // Drinks held and drinks missing match only because the 1 s here is shorter than the 2 s
    // needed to make a new one.
    EXPECT_EQ(g.get<Hero>("Hero").drinkList.size(), static_cast<size_t>(16 - left));
    EXPECT_TRUE(m.isWork) << "a stack below its limit starts the machine again";
}

TEST(VendingPurchase, ABoughtMachineIsRunningAgainAfterARestartWithAnEmptyStack) {
    Shops g;
    g.machine().Buy();
    ASSERT_GT(g.runUntil([&] { return g.machine().stackNum() == 2; }, 5.0f), 0.0);

    g.load("shops");  // a restart: the scene again, the same store
    g.run(0.2f);
    VendingMachine& m = g.machine();
    EXPECT_TRUE(m.isBuy);
    // Ownership is saved but the stack is not: the two drinks made before are gone, and 0.2 s is
    // too short for a new one.
    EXPECT_EQ(m.stackNum(), 0);
    EXPECT_FALSE(g.object("Vending1/BuyArea").activeSelf());
    // Production starts again with no second call to Buy.
    ASSERT_GT(g.runUntil([&] { return m.stackNum() == 1; }, 3.0f), 0.0);
}

}  // namespace
}  // namespace resort
