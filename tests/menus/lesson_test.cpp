// The paged lesson: each page's condition met by playing, the hand, the buttons and the way back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "attractions/parasol.h"
#include "core/game_manager.h"
#include "customers/npc.h"
#include "menus/tutorial.h"
#include "menus/tutorial_click_show.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

struct Lesson : GameHarness {
    Lesson() {
        // Takes the place of real scene loading: going on from the last page only notes the name
        // and yields an empty scene. The load() below must not pass through here, as the tests
        // expect the play scene to be the sole entry in the list.
        engine().sceneLoader = [this](Engine& e, const std::string& name) {
            loaded.push_back(name);
            return std::make_unique<Scene>(e, name);
        };
        load("lesson");
        frames(1);
    }
    Tutorial& lesson() { return get<Tutorial>("Lesson"); }
    Hero& hero() { return get<Hero>("Hero"); }
    Button& next() { return get<Button>("Canvas/Next"); }
    Button& prev() { return get<Button>("Canvas/Prev"); }
    bool hand() { return object("Canvas/Hand").activeSelf(); }
    std::vector<std::string> shownPages() {
        std::vector<std::string> shown;
        // Looks at all five pages, so comparing the result also catches two pages shown at once.
        for (int i = 0; i < 5; ++i) {
            const std::string page = "Canvas/Page" + std::to_string(i);
            if (object(page).activeSelf()) shown.push_back(page);
        }
        return shown;
    }
    void tap() {
        press(Vec2(360, 300));
        release(Vec2(360, 300));
        frames(1);
        run(0.25f);
    }
    // Walks the hero to a point by moving it, as the lessons' tests need no steering.
    void standAt(const Vec3& p) {
        place("Hero", p);
        frames(2);
    }
    std::vector<std::string> loaded;
};

TEST(PagedLesson, EveryPageIsPassedByPlayingAndTheLastOneReturnsToTheResort) {
    Lesson g;
    Tutorial& t = g.lesson();
    EXPECT_EQ(t.partNumber, 0);
    EXPECT_EQ(g.shownPages(), std::vector<std::string>{"Canvas/Page0"});
    EXPECT_FALSE(g.prev().gameObject().activeSelf());
    EXPECT_FALSE(g.next().interactable);
    EXPECT_FALSE(g.hand());
    EXPECT_FALSE(g.next().click()) << "not usable before the page is done";

    // Page 0: use the gun until the tank is below 0.8.
    for (int i = 0; i < 10 && !t.pageDone(); ++i) g.tap();
    // The loop above gives up after ten taps, so a page that never completes fails here instead of
    // hanging the test.
    EXPECT_TRUE(t.pageDone());
    EXPECT_LT(g.hero().waterAmount, 0.8f);
    EXPECT_TRUE(g.hand());
    // The hand blinks.
    const float alpha = g.get<Image>("Canvas/Hand").color.a;
    g.run(0.1f);
    EXPECT_NE(g.get<Image>("Canvas/Hand").color.a, alpha);

    // Page 1: refill in the pool.
    ASSERT_TRUE(g.next().click());
    EXPECT_EQ(t.partNumber, 1);
    EXPECT_TRUE(g.prev().gameObject().activeSelf());
    EXPECT_FALSE(t.pageDone());
    EXPECT_FALSE(g.hand());
    g.standAt(Vec3(0, -1.1f, -25));
    g.run(1.0f);
    EXPECT_TRUE(t.pageDone());
    g.standAt(Vec3(0, 0.05f, 0));

    // Page 2: a burning customer comes; standing near it, the hero cools it and it leaves a second later.
    ASSERT_TRUE(g.next().click());
    // Held as an ObjectRef and not a plain pointer, because it is tested again after the customer
    // has gone, when it must read as empty.
    const ObjectRef customer = t.customer();
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->transform().position(), Vec3(3, 0, 8));
    EXPECT_NEAR(customer->transform().eulerAngles().y, 180.0f, 0.01f);
    // Unlike the ObjectRef, this plain reference does not notice when the customer goes: use it
    // only before the run that removes the customer.
    const Npc& npc = *customer->getComponent<Npc>();
    EXPECT_EQ(npc.gender, 2);
    EXPECT_TRUE(npc.isTutorial);
    EXPECT_TRUE(npc.hairList[4]->activeSelf());
    EXPECT_TRUE(npc.mayo1->activeSelf());
    EXPECT_EQ(npc.mayo1->getComponent<MeshRenderer>()->material(0).color(),
              g.get<GameManager>("GameManager").colorPalet[1]);
    g.frames(1);
    EXPECT_TRUE(npc.isBurning());
    EXPECT_FALSE(t.pageDone());
    // Filled by hand, so that a lack of water cannot be the cause if the cooling fails.
    g.hero().waterAmount = 1.0f;
    g.standAt(Vec3(3, 0.05f, 5));
    // Lengthen this with care: the customer vanishes a second after it is cooled, and npc is still
    // read below.
    g.run(1.5f);
    EXPECT_TRUE(t.pageDone());
    EXPECT_LT(npc.burnRatio, 0.6f);
    g.run(1.1f);
    EXPECT_FALSE(customer) << "gone a second after it was cooled";
    EXPECT_TRUE(t.pageDone()) << "a condition met is never taken back on its page";

    // Page 3: the parasol opens when the hero comes near it.
    ASSERT_TRUE(g.next().click());
    EXPECT_FALSE(t.pageDone());
    g.standAt(Vec3(-8, 0.05f, 8));
    g.frames(2);
    EXPECT_TRUE(g.get<Parasol>("Parasol").isOpen);
    EXPECT_TRUE(t.pageDone());

    // Page 4 asks for nothing; going on from it loads the resort.
    ASSERT_TRUE(g.next().click());
    EXPECT_EQ(t.partNumber, 4);
    EXPECT_TRUE(t.pageDone());
    EXPECT_TRUE(g.hand());
    ASSERT_TRUE(g.next().click());
    // Gives the scene change a frame to happen before the list of loaded names is read.
    g.frames(1);
    EXPECT_EQ(g.loaded, std::vector<std::string>{GameManager::kPlayScene});
}

TEST(PagedLesson, ATankAlreadyLowPassesThePageInTheFirstFrame) {
    Lesson g;
    // The condition is the tank's level and not the act of shooting: 0.5 is under the 0.8 mark
    // although no tap was made.
    g.hero().waterAmount = 0.5f;
    g.frames(1);
    EXPECT_TRUE(g.lesson().pageDone());
}

TEST(PagedLesson, PreviousStaysOnTheFirstPageAndComingBackBringsOneCustomer) {
    Lesson g;
    Tutorial& t = g.lesson();
    t.PrevTutorial();
    EXPECT_EQ(t.partNumber, 0);
    EXPECT_EQ(g.shownPages(), std::vector<std::string>{"Canvas/Page0"});

    // Called directly, NextTutorial moves on even though the page's condition is not met; only the
    // button is locked until then.
    t.NextTutorial();
    t.NextTutorial();
    ASSERT_EQ(t.partNumber, 2);
    const ObjectRef first = t.customer();
    t.PrevTutorial();
    EXPECT_EQ(t.partNumber, 1);
    EXPECT_TRUE(g.prev().gameObject().activeSelf());
    t.NextTutorial();
    // Gives the first customer's removal a frame to take effect before the count; one left behind
    // would make it two.
    g.frames(1);
    std::vector<Npc*> customers;
    g.scene().findObjectsOfType(customers);
    EXPECT_EQ(customers.size(), 1u);
    EXPECT_FALSE(first);
    EXPECT_TRUE(t.customer());
}

TEST(PagedLesson, WithFewerPagesTheLastOneEndsTheLesson) {
    Lesson g;
    Tutorial& t = g.lesson();
    // The end of the lesson follows the length of the list and not a fixed page number: with two
    // pages, index 1 is the last, so its condition counts as met on arrival and the next step
    // loads the resort.
    t.partList.resize(2);
    t.NextTutorial();
    EXPECT_TRUE(t.pageDone()) << "the last page there is asks for nothing";
    t.NextTutorial();
    g.frames(1);
    EXPECT_EQ(g.loaded, std::vector<std::string>{GameManager::kPlayScene});
}

}  // namespace
}  // namespace resort
