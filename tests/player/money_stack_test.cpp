/*
 * Follows money from a pile onto the hero and from the hero into the bank, checking the note
 * count, the drawn stack and the balances on the way. The pile must be filled, and its refill
 * slowed, before the hero is placed beside it, or the counts would shift during a test. A
 * collected note adds 20 to the balance, while a deposit step moves up to 10 from body to safe
 * money and leaves the balance alone. The deposit tests start from money set by hand instead of
 * collected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/game_manager.h"
#include "platform/render.h"
#include "player/hero.h"
#include "stations/money_spawn.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

struct Stack : GameHarness {
    Stack() {
        load("resort_small");
        run(0.2f);
    }
    Hero& hero() { return get<Hero>("Hero"); }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    MoneySpawn& pile() { return get<MoneySpawn>("MoneyPile1"); }
    // Lets the pile fill up while the hero is far away.
    void fillPile() {
        // ASSERT_EQ returns from the function it stands in, so it needs a void method like this
        // one and could not be used in the constructor.
        run(3.5f);
        ASSERT_EQ(pile().moneyNum(), 6);
        pile().speed = 100.0f;  // no refill during the test
    }
    // A note destroyed in this frame may still be listed as a child, so it is skipped. Sorting
    // makes the result independent of the order of the children.
    std::vector<float> flyingHeights() {
        std::vector<float> ys;
        for (Transform* t : object("Hero/StackParent").transform().children())
            if (t->gameObject().name() == "Note" && !t->gameObject().destroyed())
                ys.push_back(t->localPosition().y);
        std::sort(ys.begin(), ys.end());
        return ys;
    }
};

TEST(MoneyStack, TakesOneNotePerStepUpToCapacityAndShowsTheFullNotice) {
    Stack g;
    g.fillPile();
    g.hero().maxStackNumber = 3;
    g.place("Hero", Vec3(10, 0.05f, 0));
    g.run(0.2f);
    EXPECT_EQ(g.hero().stackNumber, 3);
    EXPECT_EQ(g.pile().moneyNum(), 3);
    EXPECT_TRUE(g.object("Hero/MaxText").activeSelf());
    g.run(0.4f);
    // Three notes at 20 each raise the balance and the body money alike.
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 60);
    EXPECT_FLOAT_EQ(g.gm().BodyMoney(), 60);
    EXPECT_EQ(g.pile().moneyNum(), 3) << "a full hero takes nothing";

    // The notice hides 0.5 s after showing and is shown again while the hero stays full.
    bool hidden = false;
    // 40 frames, about 0.67 s, outlast the 0.5 s notice. Checking every frame catches the short
    // gap before the notice is shown again.
    for (int i = 0; i < 40 && !hidden; ++i) {
        g.frames(1);
        hidden = !g.object("Hero/MaxText").activeSelf();
    }
    EXPECT_TRUE(hidden);
    g.run(0.05f);
    EXPECT_TRUE(g.object("Hero/MaxText").activeSelf());

    // One place left: exactly one more note.
    g.hero().maxStackNumber = 4;
    g.run(0.3f);
    EXPECT_EQ(g.hero().stackNumber, 4);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 80);
}

TEST(MoneyStack, NotesFlyToRisingHeightsAndGrowTheStackVisual) {
    Stack g;
    g.fillPile();
    g.hero().maxStackNumber = 3;
    g.place("Hero", Vec3(10, 0.05f, 0));
    // Follow every note under the stack parent and keep where it was last seen before it vanished.
    std::vector<std::pair<ObjectRef, float>> notes;
    // A note is destroyed on landing, so its target cannot be read afterwards. The height last
    // seen before it vanishes stands in for it: -0.15 for the first note, then 0.15 more for each
    // further one.
    for (int i = 0; i < 30; ++i) {
        g.frames(1);
        for (Transform* t : g.object("Hero/StackParent").transform().children()) {
            GameObject& n = t->gameObject();
            if (n.destroyed() || n.name() != "Note") continue;
            auto it = std::find_if(notes.begin(), notes.end(), [&](const auto& e) { return e.first == &n; });
            if (it == notes.end())
                notes.emplace_back(ObjectRef(n), t->localPosition().y);
            else
                it->second = t->localPosition().y;
        }
    }
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NEAR(notes[0].second, -0.15f, 1e-4f);
    EXPECT_NEAR(notes[1].second, 0.0f, 1e-4f);
    EXPECT_NEAR(notes[2].second, 0.15f, 1e-4f);
    g.run(0.3f);
    EXPECT_TRUE(g.flyingHeights().empty()) << "landed notes are destroyed";
    GameObject& stack = g.object("Hero/StackHolder/MoneyStack");
    EXPECT_TRUE(stack.activeSelf());
    // The visual grows by 2 in y per note and the texture repeats once per note, so three notes
    // give 6 and 3.
    EXPECT_FLOAT_EQ(stack.transform().localScale().y, 6.0f);
    EXPECT_FLOAT_EQ(stack.getComponent<MeshRenderer>()->findMaterial(1)->textureScale(Material::kBumpMap).y,
                    3.0f);
}

TEST(MoneyStack, WithoutStackModeMoneyIsCreditedButNotCounted) {
    Stack g;
    g.fillPile();
    g.hero().isMoneyStack = false;
    g.place("Hero", Vec3(10, 0.05f, 0));
    g.run(0.5f);
    EXPECT_EQ(g.hero().stackNumber, 0);
    // All six notes of the pile are credited, 6 * 20 = 120, though the count stays at 0.
    EXPECT_GE(g.gm().MoneyAmount(), 120.0f);
}

TEST(MoneyStack, LoadAndDecreaseDrawTheStackFromMoney) {
    Stack g;
    Hero& h = g.hero();
    GameObject& stack = g.object("Hero/StackHolder/MoneyStack");
    stack.setActive(true);
    // HeroLoad scales the visual by 2 per unit, 50 * 2 = 100, and leaves the note count alone.
    h.HeroLoad(50);
    EXPECT_FLOAT_EQ(stack.transform().localScale().y, 100.0f);
    EXPECT_EQ(h.stackNumber, 0);
    // Only whole notes of 20 count: 39 / 20 rounds down to one note, drawn 2 high. With no money
    // left the stack is hidden.
    h.MoneyDecrease(39);
    EXPECT_EQ(h.stackNumber, 1);
    EXPECT_FLOAT_EQ(stack.transform().localScale().y, 2.0f);
    EXPECT_FLOAT_EQ(stack.transform().localScale().x, 6.0f) << "x and z kept";
    EXPECT_FLOAT_EQ(stack.getComponent<MeshRenderer>()->findMaterial(1)->textureScale(Material::kBaseMap).y,
                    1.0f);
    EXPECT_TRUE(stack.activeSelf());
    h.MoneyDecrease(0);
    EXPECT_FALSE(stack.activeSelf());
}

struct Depositing : Stack {
    Depositing() {
        // The arguments are balance, body money and safe money. They are set before the hero is
        // placed at the bank, so paying in starts with known amounts.
        gm().SetMoney(60, 60, gm().SafeMoney());
        hero().MoneyDecrease(60);  // three notes counted, two note objects in moneyList
        place("Hero", Vec3(-10, 0.05f, 0));
    }
};

TEST(Deposit, MovesTenPerNoteFromBodyToSafeMoneyAndKeepsTheBalance) {
    Depositing g;
    ASSERT_EQ(g.hero().stackNumber, 3);
    g.run(1.0f);
    EXPECT_EQ(g.hero().stackNumber, 0);
    // Three steps of 10 move 30 of the 60, although the notes were counted at 20 each.
    EXPECT_FLOAT_EQ(g.gm().BodyMoney(), 30);
    EXPECT_FLOAT_EQ(g.gm().SafeMoney(), 30) << "the step without a note object still pays in";
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 60);
    EXPECT_TRUE(g.hero().moneyList.empty());
    EXPECT_EQ(g.scene().find("Hero/StackParent/Carried1"), nullptr) << "paid notes are destroyed";
    EXPECT_EQ(g.object("Bank").transform().childCount(), 1u) << "only the zone is left under the bank";
}

TEST(Deposit, NeedsTheFingerUpAndMoney) {
    Depositing g;
    g.press(Vec2(360, 640));
    g.frames(1);
    // The order matters: a blocked hero reads no input, so the press needs its frame first. After
    // that the hero stays pressed and cannot walk out of the zone.
    g.hero().isMove = false;  // stand still with the finger held
    g.run(0.5f);
    EXPECT_EQ(g.hero().stackNumber, 3);
    EXPECT_FLOAT_EQ(g.gm().SafeMoney(), 0);

    Depositing broke;
    // Notes are still counted here but there is no body money behind them, so no step may use one
    // up.
    broke.gm().SetMoney(broke.gm().MoneyAmount(), 0, broke.gm().SafeMoney());
    broke.run(0.5f);
    EXPECT_EQ(broke.hero().stackNumber, 3);
}

TEST(Deposit, NeverDrivesBodyMoneyBelowZero) {
    Depositing g;
    // Three full steps would take 30, but only 15 is there, so the safe ends at 45 + 15 = 60 and
    // body money stops at 0.
    g.gm().SetMoney(g.gm().MoneyAmount(), 15,
                    45);  // less body money than the three notes in flight would move
    g.run(1.0f);
    EXPECT_FLOAT_EQ(g.gm().BodyMoney(), 0);
    EXPECT_FLOAT_EQ(g.gm().SafeMoney(), 60);
    EXPECT_FLOAT_EQ(g.gm().BodyMoney() + g.gm().SafeMoney(), g.gm().MoneyAmount());
}

}  // namespace
}  // namespace resort
