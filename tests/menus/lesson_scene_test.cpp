// The resort's lesson scene: reached from the play screen's button, wired to its pages, and left for the
// resort again from its last page.
#include <gtest/gtest.h>

#include "attractions/parasol.h"
#include "core/game_manager.h"
#include "menus/tutorial.h"
#include "platform/ui.h"
#include "player/hero.h"
#include "support/game_harness.h"

namespace resort {
namespace {

TEST(LessonScene, TheResortsButtonOpensTheLessonAndItsLastPageReturns) {
    test::GameHarness g;
    g.engine().loadSceneNow("Scene2");
    g.frames(2);
    ASSERT_TRUE(g.get<Button>("Canvas/LessonButton").click());
    g.frames(1);
    ASSERT_EQ(g.scene().name(), "Lesson");
    g.frames(2);

    Tutorial& t = g.get<Tutorial>("Lesson");
    ASSERT_EQ(t.partList.size(), 5u);
    EXPECT_TRUE(t.partList[0]->activeSelf());
    EXPECT_FALSE(t.partList[1]->activeSelf());
    EXPECT_FALSE(t.prevButton->gameObject().activeSelf());
    ASSERT_TRUE(t.parasol1);
    EXPECT_NE(t.parasol1->getComponent<Parasol>(), nullptr);
    EXPECT_TRUE(t.customerTemplate);
    EXPECT_FALSE(t.pageDone());

    // Taps spray the tank below the first page's mark.
    for (int i = 0; i < 12 && !t.pageDone(); ++i) {
        g.press(Vec2(360, 500));
        g.release(Vec2(360, 500));
        g.run(0.25f);
    }
    EXPECT_TRUE(t.pageDone());
    EXPECT_TRUE(t.handIcon->activeSelf());

    for (int page = 1; page <= Tutorial::kLastPage; ++page) t.NextTutorial();
    EXPECT_TRUE(t.pageDone());
    t.nextButton->click();
    g.frames(1);
    EXPECT_EQ(g.scene().name(), GameManager::kPlayScene);
}

}  // namespace
}  // namespace resort
