#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.h"
#include "core/menu_panel.h"
#include "core/store_keys.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

// An upgrade panel as the game's own behaves towards the tutorial: closing it advances the tutorial while
// the tutorial runs.
struct FakePanel : Component, MenuPanel {
    explicit FakePanel(GameManager& gm) : gm_(&gm) {}
    void OpenButton() override { open = true; }
    void CloseButton() override {
        open = false;
        ++closes;
        if (gm_ && gm_->isTutorial) gm_->Tutorial();
    }
    bool IsOpen() const override { return open; }
    bool open = false;
    int closes = 0;
    Ref<GameManager> gm_;
};

struct Tutorial : GameHarness {
    Tutorial() {
        load("shops");
        frames(1);
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    std::string text() { return get<Label>("Canvas/TutorialPanel/Text").text; }
    GameObject& marker() { return object("Marker"); }
    int vcam() { return get<VirtualCamera>("Vcam2").priority(); }
    // Walks the hero onto the marker (a zone enter) and off again.
    void touchMarker() {
        place("Hero", marker().transform().position() + Vec3(0, 0.05f, 0));
        frames(2);
        place("Hero", Vec3(0, 0.05f, 0));
        frames(2);
    }
};

TEST(StepTutorial, ANewGameWalksThroughEveryStepAndStoresItsEnd) {
    Tutorial g;
    GameManager& gm = g.gm();
    // Step 1 runs by itself at start.
    EXPECT_EQ(gm.tutorialLevel, 1);
    EXPECT_TRUE(g.object("Canvas/TutorialPanel").activeSelf());
    EXPECT_EQ(g.text(), "Unlock Sunbed");
    EXPECT_TRUE(g.marker().activeSelf());
    EXPECT_EQ(g.marker().transform().position(), Vec3(-3.9f, 0.1f, -4.12f));
    // The marker pulses: it shrinks over half a second and starts again at full size.
    g.run(0.25f);
    EXPECT_GT(g.marker().transform().localScale().x, 0.5f);
    EXPECT_LT(g.marker().transform().localScale().x, 0.95f);
    g.run(0.2f);
    EXPECT_LT(g.marker().transform().localScale().x, 0.4f);
    g.run(0.1f);
    EXPECT_GT(g.marker().transform().localScale().x, 0.8f);

    g.touchMarker();
    EXPECT_EQ(gm.tutorialLevel, 2);
    EXPECT_EQ(g.text(), "");
    EXPECT_TRUE(g.marker().activeSelf()) << "the next step shows it again";
    EXPECT_EQ(g.marker().transform().position(), Vec3(6.55f, 0.1f, 7.11f));
    EXPECT_EQ(g.object("Vcam2").transform().position(), Vec3(6.5f, 15.0f, -6.0f));
    g.run(1.0f);
    EXPECT_EQ(g.text(), "Open Upgrade Menu");
    EXPECT_EQ(g.vcam(), 20);
    g.run(2.0f);
    EXPECT_EQ(g.vcam(), 5);

    g.touchMarker();
    EXPECT_EQ(gm.tutorialLevel, 3);
    EXPECT_EQ(g.text(), "Upgrade Capacity");
    EXPECT_FALSE(g.marker().activeSelf()) << "step 3 shows no marker";

    // Closing the panel enters step 4, whose own close of the panel counts step 5.
    FakePanel& panel = g.object("UpgradePanel").addComponent<FakePanel>(gm);
    panel.CloseButton();
    EXPECT_EQ(gm.tutorialLevel, 5);
    EXPECT_EQ(panel.closes, 2);
    EXPECT_EQ(g.marker().transform().position(), Vec3(-1.9f, 0.1f, 0.8f));
    EXPECT_EQ(g.object("Vcam2").transform().position(), Vec3(-1.3f, 15.0f, -11.5f));
    EXPECT_EQ(g.text(), "");
    g.run(0.5f);
    EXPECT_EQ(g.text(), "Collect Money");
    EXPECT_EQ(g.vcam(), 20);
    g.run(2.5f);
    EXPECT_EQ(g.vcam(), 5);

    g.touchMarker();
    EXPECT_EQ(gm.tutorialLevel, 6);
    EXPECT_FALSE(gm.isTutorial);
    EXPECT_FALSE(g.object("Canvas/TutorialPanel").activeSelf());
    EXPECT_EQ(g.prefs().getInt(storekeys::TutorialPassed), 1);

    // Neither the panel nor another call moves a finished tutorial on.
    panel.CloseButton();
    gm.Tutorial();
    EXPECT_EQ(gm.tutorialLevel, 6);
}

TEST(StepTutorial, StepFourLeavesTheCounterAtFiveWithOrWithoutAPanel) {
    for (bool withPanel : {true, false}) {
        Tutorial g;
        GameManager& gm = g.gm();
        if (withPanel) g.object("UpgradePanel").addComponent<FakePanel>(gm);
        gm.Tutorial();  // 2
        gm.Tutorial();  // 3
        gm.Tutorial();  // 4, and 5 inside it
        EXPECT_EQ(gm.tutorialLevel, 5) << withPanel;
        gm.Tutorial();
        EXPECT_EQ(gm.tutorialLevel, 6) << withPanel;
        EXPECT_FALSE(gm.isTutorial) << withPanel;
    }
}

TEST(StepTutorial, AMarkerTouchedOnceCountsOnce) {
    Tutorial g;
    // Standing on the marker: the touch hides it, so the stay does not advance again.
    g.place("Hero", g.marker().transform().position() + Vec3(0, 0.05f, 0));
    g.run(1.0f);
    EXPECT_EQ(g.gm().tutorialLevel, 2);
}

TEST(StepTutorial, APlayerWhoFinishedItNeverSeesItAgain) {
    GameHarness g;
    g.prefs().setInt(storekeys::TutorialPassed, 1);
    g.load("shops");
    g.run(1.0f);
    GameManager& gm = g.get<GameManager>("GameManager");
    EXPECT_FALSE(gm.isTutorial);
    EXPECT_EQ(gm.tutorialLevel, 0);
    EXPECT_FALSE(g.object("Marker").activeSelf());
    EXPECT_FALSE(g.object("Canvas/TutorialPanel").activeSelf());

    // A closing panel does not start it either.
    FakePanel& panel = g.object("UpgradePanel").addComponent<FakePanel>(gm);
    panel.CloseButton();
    EXPECT_EQ(gm.tutorialLevel, 0);
}

}  // namespace
}  // namespace resort
