/*
 * Drives purchasable stations through a loaded scene in whole frames and checks money, unlocking
 * and service. A test gets a fixture with a known balance, moves the hero or calls a station's
 * methods directly, steps time, then compares the station with the manager's balance and customer
 * count, the price label, the fill image and the preference store. The first group covers paying
 * by standing on a station, the next what a purchase switches on, and the last a seated customer
 * from serving to leaving. Elapsed time matters throughout: most expectations hold only after
 * enough frames for a payment, a timer or a delayed call.
 */
#include "stations/table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "customers/npc.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "support/game_harness.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"

namespace resort {
namespace {

using test::GameHarness;

const Vec2 kCentre{360.0f, 640.0f};

struct Stations : GameHarness {
    explicit Stations(float balance = 1000.0f) {
        load("resort_small");
        run(0.2f);
        setBalance(balance);
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    Hero& hero() { return get<Hero>("Hero"); }
    Table& table(const std::string& name) { return get<Table>(name); }
    // Passes the same figure for the first two amounts and hands the current safe money back
    // unchanged, so a test alters the balance alone.
    void setBalance(float b) { gm().SetMoney(b, b, gm().SafeMoney()); }
    // Puts the hero there at once, without walking. Payment still needs frames to run afterwards,
    // because the move by itself steps nothing.
    void standOn(const std::string& station) {
        place("Hero", object(station).transform().position() + Vec3(0, 0.05f, 0));
    }
    void leave() { place("Hero", Vec3(0, 0.05f, 0)); }
    std::string price(const std::string& station) { return get<Label>(station + "/BuyArea/Price").text; }
    float fill(const std::string& station) { return get<Image>(station + "/BuyArea/Fill").fillAmount(); }
};

TEST(BuyByStanding, PaysThePriceEvenlyOverItsTime) {
    Stations g;
    EXPECT_EQ(g.price("Sunbed"), "$ 50") << "the full price before the first payment";
    g.standOn("Sunbed");
    g.run(1.5f);
    Table& t = g.table("Sunbed");
    EXPECT_FALSE(t.isBuy);
    // Half of the 3 s purchase has passed, so about half of the 50 is paid. A 0.02 s step pays
    // 1/3, which makes the 0.7 tolerance roughly two steps of slack.
    EXPECT_NEAR(t.amount, 25.0f, 0.7f);
    EXPECT_NEAR(g.fill("Sunbed"), t.amount / 50.0f, 1e-6f);
    EXPECT_EQ(g.price("Sunbed"), GameManager::ExchangeMoney(50.0f - t.amount));
    EXPECT_NEAR(g.gm().MoneyAmount(), 1000.0f - t.amount, 0.01f);

    // Steps one frame at a time and overwrites the time on each pass, so the value left is that of
    // the frame in which the purchase completed. The 120 frames allow 2 s for the remaining 1.5 s.
    float boughtAt = 0;
    for (int i = 0; i < 120 && !t.isBuy; ++i) {
        g.frames(1);
        boughtAt = static_cast<float>(g.engine().time().time);
    }
    EXPECT_TRUE(t.isBuy);
    EXPECT_NEAR(boughtAt, 0.2f + 3.0f, 0.1f);
    EXPECT_FLOAT_EQ(t.amount, 50.0f);
    EXPECT_NEAR(g.gm().MoneyAmount(), 950.0f, 0.01f) << "never more than the price";
    EXPECT_FLOAT_EQ(g.fill("Sunbed"), 1.0f);
    EXPECT_FALSE(g.object("Sunbed/BuyArea").activeSelf());
    EXPECT_EQ(g.prefs().getInt("Sunbed"), 1);

    // A bought station ignores further stays.
    g.run(1.0f);
    EXPECT_NEAR(g.gm().MoneyAmount(), 950.0f, 0.01f);
}

TEST(BuyByStanding, NothingIsPaidWhileTheFingerIsDown) {
    Stations g;
    g.press(kCentre);
    // A pointer event takes effect in the next frame, so this frame must come before the move flag
    // is overwritten by hand.
    g.frames(1);
    g.hero().isMove = false;  // finger held, standing still
    g.standOn("Sunbed");
    g.run(1.0f);
    EXPECT_FLOAT_EQ(g.table("Sunbed").amount, 0.0f);
    EXPECT_EQ(g.price("Sunbed"), "$ 50");
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 1000.0f);

    g.hero().isMove = true;
    g.release();
    g.frames(1);
    g.standOn("Sunbed");
    g.run(0.5f);
    EXPECT_GT(g.table("Sunbed").amount, 0.0f);
}

TEST(BuyByStanding, ABalanceBelowOneSliceIsPaidOutAndTheStationWaits) {
    Stations g(20.0f);
    g.standOn("Sunbed");
    // At 50 over 3 s the 20 lasts about 1.2 s, so the money runs out well inside these 2 s and the
    // rest of the time shows the station waiting with 30 owed.
    g.run(2.0f);
    Table& t = g.table("Sunbed");
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 0.0f);
    EXPECT_NEAR(t.amount, 20.0f, 1e-3f);
    EXPECT_EQ(g.price("Sunbed"), "$ 30");
    EXPECT_FALSE(t.isBuy);

    // Earning more resumes the payment from where it stopped.
    const int customers = g.gm().cNum;
    g.gm().MoneyUpdate(100.0f);
    for (int i = 0; i < 400 && !t.isBuy; ++i) g.frames(1);
    EXPECT_TRUE(t.isBuy);
    g.run(1.0f);
    EXPECT_EQ(g.gm().cNum, customers + 1) << "bought once, one customer";
    EXPECT_GE(t.buyTime, t.buySpeed) << "partial payments count full steps, so time completes it";
    // 100 arrives when 30 is owed, which leaves 70 if all of it is charged. The check is only a
    // lower bound because elapsed time can complete the purchase before the amount reaches the
    // price.
    EXPECT_GE(g.gm().MoneyAmount(), 70.0f - 1e-3f) << "the shortfall is not charged";
}

TEST(BuyByStanding, OneSliceExactlyAndOneAndAHalfSlices) {
    // One step's share of the price: 0.02 s out of 3 s of 50, about 0.333.
    const float slice = 0.02f / 3.0f * 50.0f;
    struct Case {
        float balance, wantAmount, wantTime;
    };
    // With 1.5 slices (0.5) the payment is a whole slice of 0.333 and then the remaining 0.167.
    // The short part also adds a full 0.02 to the time, giving 0.04 rather than 0.03.
    for (const Case& c : {Case{slice, slice, 0.02f}, Case{1.5f * slice, 1.5f * slice, 0.04f}}) {
        Stations g(c.balance);
        g.standOn("Sunbed");
        Table& t = g.table("Sunbed");
        for (int i = 0; i < 10 && t.amount == 0.0f; ++i) g.frames(1);
        // The loop stops at the first frame that paid anything and the balance is emptied before
        // another one runs. In the second case both the whole and the half slice must therefore
        // land within that single frame.
        g.setBalance(0.0f);
        EXPECT_NEAR(t.amount, c.wantAmount, 1e-5f);
        EXPECT_NEAR(t.buyTime, c.wantTime, 1e-6f);
        g.frames(5);
        EXPECT_NEAR(t.amount, c.wantAmount, 1e-5f);
    }
}

TEST(BuyByStanding, TheLastSliceChargesOnlyWhatIsStillOwed) {
    // 0.1 left of the price, a slice of 1/3 per 0.02 s step.
    struct Case {
        float balance, wantBalance, wantAmount;
        bool bought;
    };
    // With 0.15 in hand only the 0.1 owed is taken, leaving 0.05 and a bought station. With 0.05
    // all of it is taken, the amount stops at 49.95 and the station stays unbought.
    for (const Case& c : {Case{0.15f, 0.05f, 50.0f, true}, Case{0.05f, 0.0f, 49.95f, false}}) {
        Stations g(c.balance);
        Table& t = g.table("Sunbed");
        t.amount = 49.9f;
        g.standOn("Sunbed");
        for (int i = 0; i < 10 && g.gm().MoneyAmount() == c.balance; ++i) g.frames(1);
        g.frames(5);
        EXPECT_NEAR(g.gm().MoneyAmount(), c.wantBalance, 1e-4f) << c.balance;
        EXPECT_NEAR(t.amount, c.wantAmount, 1e-4f) << c.balance;
        EXPECT_EQ(t.isBuy, c.bought) << c.balance;
    }
}

TEST(BuyByStanding, LeavingKeepsWhatWasPaid) {
    Stations g;
    Table& t = g.table("Sunbed");
    g.standOn("Sunbed");
    g.run(1.0f);
    g.leave();
    // Lets the hero's departure take effect before the amount and time are sampled; a step still
    // paid after the sample would look like a payment made while away.
    g.run(0.2f);
    const float paid = t.amount;
    const float time = t.buyTime;
    EXPECT_GT(paid, 10.0f);
    g.run(1.0f);
    EXPECT_FLOAT_EQ(t.amount, paid);
    EXPECT_FLOAT_EQ(t.buyTime, time);
    g.standOn("Sunbed");
    // About 1 s was paid before leaving, so 2.5 s more passes the 3 s total only if the earlier
    // time was kept.
    g.run(2.5f);
    EXPECT_TRUE(t.isBuy);
    EXPECT_NEAR(g.gm().MoneyAmount(), 950.0f, 0.01f);
}

// What was paid towards a station is kept with the balance it came from: a restart (the scene again, the
// same store) finds the station part paid, and finishing the purchase costs only the rest.
TEST(BuyByStanding, APartPaymentSurvivesARestart) {
    Stations g;
    g.standOn("Sunbed");
    g.run(1.0f);
    g.leave();
    g.run(0.2f);
    const float paid = g.table("Sunbed").amount;
    const float balance = g.gm().MoneyAmount();
    // One second pays about 16.7. The two bounds make sure the restart happens with a real part
    // payment, neither nothing nor nearly the full price.
    ASSERT_GT(paid, 10.0f);
    ASSERT_LT(paid, 40.0f);

    // Replaces the scene but keeps the engine and its preference store, so the new station can
    // know the earlier payment only from what was stored.
    g.load("resort_small");
    g.run(0.2f);
    Table& t = g.table("Sunbed");
    EXPECT_FALSE(t.isBuy);
    EXPECT_FLOAT_EQ(t.amount, paid);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), balance);
    EXPECT_EQ(g.price("Sunbed"), GameManager::ExchangeMoney(t.buyAmount - paid));
    EXPECT_NEAR(g.fill("Sunbed"), paid / t.buyAmount, 1e-4f);
    g.standOn("Sunbed");
    g.run(3.0f);
    EXPECT_TRUE(t.isBuy);
    EXPECT_NEAR(g.gm().MoneyAmount(), 950.0f, 0.01f) << "the whole price, paid once";
    EXPECT_FLOAT_EQ(g.prefs().getFloat("paid:Sunbed"), 0.0f);
}

// Saved on a file, a standing purchase commits a few times a second, and whatever a killed game leaves
// in the file adds up: the balance, the part payment and the station's price once it is bought are the
// money the player had, never less.
TEST(BuyByStanding, TheFileNeverLosesMoneyBetweenCommits) {
    // Declared before the harness so that it is destroyed after it: the store inside the engine is
    // gone before its folder is removed.
    test::TempDir dir;
    const std::string path = dir.file();
    GameHarness g;
    auto store = std::make_unique<PrefStore>(path);
    // The store measures its save window in game time, so the number of commits depends on the
    // frames stepped and not on how fast the test runs.
    store->setClock([&g] { return g.engine().time().time; });
    // Taken before the pointer is moved into the engine. The move transfers ownership but leaves
    // the object where it is, so the reference stays valid.
    PrefStore& prefs = *store;
    g.engine().setPrefs(std::move(store));
    g.load("resort_small");
    g.run(0.2f);
    GameManager& gm = g.get<GameManager>("GameManager");
    gm.SetMoney(1000.0f, 1000.0f, 0.0f);
    gm.MoneyUpdate(0.0f);
    // Puts the starting 1000 in the file before commits are counted; the sum below is checked from
    // the first frame on.
    prefs.save();
    const uint64_t commitsBefore = prefs.commitCount();
    g.place("Hero", g.object("Sunbed").transform().position() + Vec3(0, 0.05f, 0));
    Table& t = g.get<Table>("Sunbed");
    // Reads the file through a separate connection, so only committed values are seen. A missing
    // row counts as 0, as for a part payment not yet written.
    auto stored = [&](const char* key) { return test::committedNumber(path, key).value_or(0.0); };
    int frames = 0;
    while (!t.isBuy && frames < 300) {
        g.frames(1);
        ++frames;
        const double bought = stored("Sunbed") == storekeys::kBought ? t.buyAmount : 0.0;
        // Halfway through, this could read 975 + 25 + 0; once bought, 950 + 0 + 50. A balance
        // committed without its matching payment would break the sum.
        EXPECT_NEAR(stored("TotalMoney") + stored("paid:Sunbed") + bought, 1000.0, 0.01) << frames;
        if (t.isBuy) break;
        EXPECT_LE(stored("paid:Sunbed"), t.amount);
        // Payment runs at a third of the price per second, so the file may trail the live amount
        // by one save window plus one 0.02 s step.
        EXPECT_GE(stored("paid:Sunbed") + t.buyAmount / 3.0f * (PrefStore::saveWindowSeconds + 0.02),
                  t.amount)
            << "a killed game loses at most one window of payments";
    }
    ASSERT_TRUE(t.isBuy);
    EXPECT_EQ(stored("Sunbed"), storekeys::kBought) << "the purchase itself is saved at once";
    EXPECT_NEAR(stored("TotalMoney"), 950.0, 0.01);
    const uint64_t commits = prefs.commitCount() - commitsBefore;
    EXPECT_LE(commits, 20u) << "three seconds of payments, about five commits a second";
    EXPECT_GE(commits, 10u);
}

// A kept payment no play makes counts as nothing paid (with a warning); one above the price as the price.
TEST(BuyByStanding, AStoredPaymentOutOfRangeIsBounded) {
    struct Case {
        float stored;
        float expected;  // share of the price
    };
    for (const Case c : {Case{-5.0f, 0.0f}, Case{std::nanf(""), 0.0f}, Case{1e9f, 1.0f}}) {
        SCOPED_TRACE(c.stored);
        Stations g;
        g.prefs().setFloat("paid:Sunbed", c.stored);
        // The constructor has already loaded the scene once, so it is loaded again for the station
        // to start from the value just stored.
        g.load("resort_small");
        g.run(0.2f);
        const Table& t = g.table("Sunbed");
        EXPECT_FLOAT_EQ(t.amount, c.expected * t.buyAmount);
    }
}

// The finger being down stops payments, as tested above, but must not stop a purchase with nothing
// left to pay.
TEST(BuyByStanding, APaidUpStationIsBoughtWithNoMoneyAndTheFingerDown) {
    Stations g(0.0f);
    Table& t = g.table("Sunbed");
    t.amount = t.buyAmount;
    g.press(kCentre);
    g.frames(1);
    g.hero().isMove = false;
    g.standOn("Sunbed");
    g.run(0.1f);
    EXPECT_TRUE(t.isBuy);
}

TEST(BuyByStanding, ABalanceOfExactlyThePriceBuysTheStation) {
    // Slices taken off the balance and added to the payment round apart: at these prices the balance runs
    // out a few millionths before the payment reaches the price. Notes arriving part-way (40 as 20 + 20)
    // shift the rounding as well.
    struct Case {
        float price, first, later;
    };
    // For 40 as 20 + 20, one second pays about 13.3, so the second 20 arrives while some 6.7 of
    // the first is still unspent.
    for (const Case& c :
         {Case{31, 31, 0}, Case{35, 35, 0}, Case{40, 20, 20}, Case{47, 47, 0}, Case{59, 30, 29}}) {
        Stations g(c.first);
        Table& t = g.table("Sunbed");
        t.buyAmount = c.price;
        g.standOn("Sunbed");
        g.run(1.0f);
        g.gm().MoneyUpdate(c.later);
        for (int i = 0; i < 400 && !t.isBuy; ++i) g.frames(1);
        EXPECT_TRUE(t.isBuy) << c.price << ": " << c.price - t.amount << " left unpaid";
        EXPECT_NEAR(g.gm().MoneyAmount(), 0.0f, 1e-3f) << c.price;
    }
}

TEST(TableBuy, EachKindUnlocksItsOwnWay) {
    struct Case {
        const char* station;
        bool modelShown;
        int customersAt3s;
        bool helperPoint;
        bool pileOn;
        bool stored;
    };
    const Case cases[] = {
        {"Sunbed", true, 1, true, false, true},     {"Shower", true, 1, false, false, true},
        {"Bar", true, 3, false, false, true},       {"Kiosk", true, 0, false, true, true},
        {"Terminal1", true, 0, false, false, true}, {"Rock", false, 0, false, false, true},
        {"Odd", false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        // A new scene for each kind, so purchases, helper points and customers from one case don't
        // add to the next.
        Stations g;
        const int before = g.gm().cNum;
        const size_t helpers = g.gm().helperPointList.size();
        Table& t = g.table(c.station);
        t.Buy();
        g.frames(1);
        EXPECT_TRUE(t.isBuy) << c.station;
        EXPECT_TRUE(g.object(std::string(c.station) + "/Nova").activeSelf()) << c.station;
        EXPECT_FALSE(g.object(std::string(c.station) + "/BuyArea").activeSelf()) << c.station;
        EXPECT_EQ(g.object(std::string(c.station) + "/Model").activeSelf(), c.modelShown) << c.station;
        EXPECT_EQ(g.gm().helperPointList.size(), helpers + (c.helperPoint ? 1 : 0)) << c.station;
        EXPECT_EQ(g.object(std::string(c.station) + "/Pile").activeSelf(), c.pileOn) << c.station;
        EXPECT_EQ(g.prefs().hasKey(c.station), c.stored) << c.station;
        EXPECT_FALSE(g.prefs().hasPendingWrites()) << c.station;
        // Customers are called over time, the bar's three a second apart, so the count is compared
        // only after 3 s.
        g.run(3.0f);
        EXPECT_EQ(g.gm().cNum - before, c.customersAt3s) << c.station;
    }
}

TEST(TableBuy, SunbedsScaleInAndBarsCallCustomersOneSecondApart) {
    Stations g;
    Table& sunbed = g.table("Sunbed");
    sunbed.Buy();
    Transform& model = g.object("Sunbed/Model").transform();
    EXPECT_FLOAT_EQ(model.localScale().x, 0.0f);
    g.run(0.25f);
    EXPECT_FLOAT_EQ(model.localScale().x, 1.0f);
    EXPECT_FALSE(g.object("Sunbed/Drink").activeSelf());
    g.run(0.5f);  // the sunbed's own customer

    Table& bar = g.table("Bar");
    const int start = g.gm().cNum;
    bar.Buy();
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        // The count is read before the frame and compared after it, so a time is recorded for the
        // frame in which a customer was called. The 200 frames span about 3.3 s, enough for three
        // calls.
        const int n = g.gm().cNum;
        g.frames(1);
        if (g.gm().cNum != n) times.push_back(g.engine().time().time);
    }
    ASSERT_EQ(g.gm().cNum - start, 3);
    EXPECT_NEAR(times[1] - times[0], 1.0, 0.02);
    EXPECT_NEAR(times[2] - times[1], 1.0, 0.02);
    for (const Material& m : g.get<MeshRenderer>("Bar/Model").materials())
        EXPECT_FLOAT_EQ(m.color(Material::kBaseColor).a, 1.0f);
    EXPECT_FLOAT_EQ(g.get<MeshRenderer>("Bar/Model").materials()[0].color().r, 1.0f) << "colour kept";
}

// Starts from a bought sunbed with a seated customer. The 1 s wait lets the purchase call its own
// customer first, so tests that read the count afterwards see only calls caused by serving. The
// customer is assigned and seated directly, without walking there.
struct Serving : Stations {
    Serving() {
        table("Sunbed").Buy();
        run(1.0f);
        table("Sunbed").customer = object("Customer");
        table("Sunbed").CustomerStart();
    }
    Table& sunbed() { return table("Sunbed"); }
    MoneySpawn& pile() { return get<MoneySpawn>("Sunbed/Pile"); }
    Npc& npc(const char* name = "Customer") { return get<Npc>(name); }
};

TEST(TableServing, ADrinkLastsItsTimeThenPaysSendsAwayAndCallsTheNext) {
    Serving g;
    Table& t = g.sunbed();
    EXPECT_TRUE(t.isCustomer);
    EXPECT_TRUE(g.object("Sunbed/Pile").activeSelf());
    const int customers = g.gm().cNum;
    t.DrinkStart();
    EXPECT_TRUE(t.isDrink);
    EXPECT_TRUE(g.object("Sunbed/Drink").activeSelf());
    t.DrinkStart();  // already drinking: nothing changes
    // Stops 0.1 s short of the 5 s drink, and the next run ends 0.1 s past it, so the pair pins
    // the duration from both sides.
    g.run(4.9f);
    EXPECT_TRUE(t.isDrink);
    EXPECT_EQ(g.pile().moneyNum(), 0);
    g.run(0.2f);
    EXPECT_FALSE(t.isDrink);
    EXPECT_FALSE(g.object("Sunbed/Drink").activeSelf());
    EXPECT_FALSE(t.isCustomer);
    ASSERT_EQ(g.pile().moneyNum(), 2);
    const Vec3 a = g.pile().moneyList.items()[0]->transform().localPosition();
    const Vec3 b = g.pile().moneyList.items()[1]->transform().localPosition();
    EXPECT_NEAR(a.x, 0.5f, 1e-5f);
    EXPECT_NEAR(a.y, 0.2f, 1e-5f);
    EXPECT_NEAR(a.z, 0.5f, 1e-5f);
    EXPECT_NEAR(b.z, -0.5f, 1e-5f);
    EXPECT_EQ(g.gm().cNum, customers + 1);
    // The served customer is given the exit as target only after a delay, so the check waits a
    // further 1.1 s.
    g.run(1.1f);
    EXPECT_TRUE(g.npc().targetPoint == g.scene().find("exitPoint"));
}

TEST(TableServing, DrinkAndFoodTogetherEachPayButCallOneNextCustomer) {
    Serving g;
    Table& t = g.sunbed();
    const int customers = g.gm().cNum;
    t.DrinkStart();
    t.FastFoodStart();
    g.run(5.2f);
    EXPECT_EQ(g.pile().moneyNum(), 4);
    // One customer was served, so one comes next; a second would sit beside it unserved for good.
    EXPECT_EQ(g.gm().cNum, customers + 1);
    EXPECT_FALSE(t.isDrink);
    EXPECT_FALSE(t.isFastFood);
}

TEST(TableServing, FoodFinishingAfterTheNextCustomerSatLeavesThatCustomerSeated) {
    Serving g;
    Table& t = g.sunbed();
    const int customers = g.gm().cNum;
    t.DrinkStart();
    g.run(2.0f);
    // The drink runs from 0 to 5 s and the food from 2 to 7 s. The next customer sits down at 5.1
    // s, between the two endings, so the food finishes with someone else in the seat.
    t.FastFoodStart();
    g.run(3.1f);  // the drink is done: its customer leaves and the next is called
    EXPECT_EQ(g.gm().cNum, customers + 1);
    EXPECT_FALSE(t.isCustomer);
    GameObject& next = g.scene().createObject("Next");
    t.customer = next;
    t.CustomerStart();
    g.run(2.1f);  // the first customer's food is done too
    EXPECT_EQ(g.pile().moneyNum(), 4);
    EXPECT_EQ(g.gm().cNum, customers + 1);
    EXPECT_TRUE(t.isCustomer) << "the customer who just sat down is still there to be served";
    EXPECT_EQ(t.customer, &next);
}

TEST(TableServing, TheServedCustomerLeavesNotTheOneOnItsWay) {
    Serving g;
    Table& t = g.sunbed();
    // Stretches the food to 8 s, so it ends about 3 s after the drink, when the station already
    // refers to the newcomer.
    t.fastFoodSpeed = 8.0f;
    t.DrinkStart();
    t.FastFoodStart();
    g.run(5.2f);
    t.customer = g.object("Customer2");  // the next customer has set off towards the sunbed
    g.run(3.5f);
    // Covers the delay before a customer is sent off, so a wrong target on the newcomer would have
    // appeared by now.
    g.run(1.1f);
    EXPECT_FALSE(g.npc("Customer2").targetPoint) << "the newcomer stays";
    EXPECT_TRUE(g.npc("Customer").targetPoint == g.scene().find("exitPoint"));
}

TEST(TableServing, ACustomerThatHasGoneNeverBreaksTheStation) {
    Serving g;
    Table& t = g.sunbed();
    const int customers = g.gm().cNum;
    t.DrinkStart();
    // Removes the customer in mid-drink. The timer must still finish, pay its two notes and call
    // the next customer, while the station's reference reads as empty.
    g.scene().destroy(g.object("Customer"));
    g.run(5.2f);
    EXPECT_FALSE(t.customer);
    EXPECT_EQ(g.pile().moneyNum(), 2);
    EXPECT_EQ(g.gm().cNum, customers + 1);
    EXPECT_FALSE(t.isCustomer);
    EXPECT_FALSE(g.npc("Customer2").targetPoint) << "nobody else is sent away";
}

TEST(TableServing, NotesStopAtThePileLimit) {
    Serving g;
    Table& t = g.sunbed();
    // Each call adds two notes, so three calls reach the limit of 6. After three are taken, the
    // next calls go from 3 to 5, then to 6 with a single note, then add nothing.
    for (int i = 0; i < 3; ++i) t.SpawnDrinkMoney();
    ASSERT_EQ(g.pile().moneyNum(), 6);
    g.pile().moneyList.takeNewest();  // down to 3 of 6
    g.pile().moneyList.takeNewest();
    g.pile().moneyList.takeNewest();
    t.SpawnDrinkMoney();
    EXPECT_EQ(g.pile().moneyNum(), 5);
    t.SpawnDrinkMoney();
    EXPECT_EQ(g.pile().moneyNum(), 6) << "one place left: one note";
    t.SpawnDrinkMoney();
    EXPECT_EQ(g.pile().moneyNum(), 6) << "full: none";
}

}  // namespace
}  // namespace resort
