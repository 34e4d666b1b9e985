// The step tutorial: a counter that every call advances by one; each step sets the hint, places the pulsing
// marker and briefly swings the tutorial camera to it. It runs once per player: its end is stored.
#include "core/game_manager.h"
#include "core/menu_panel.h"
#include "core/store_keys.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort {

namespace {

constexpr int kCameraRaised = 20;
constexpr int kCameraLowered = 5;

Vec3 pointOr(const std::vector<Vec3>& points, size_t i, const Vec3& fallback) {
    return i < points.size() ? points[i] : fallback;
}

void setText(GameManager& gm, const char* text) {
    if (gm.tutorialText) gm.tutorialText->text = text;
}

void showMarker(GameManager& gm, const Vec3& at) {
    if (!gm.target) return;
    gm.target->setActive(true);
    gm.target->transform().setPosition(at);
}

void moveCamera(GameManager& gm, const Vec3& to) {
    if (gm.Vcam2) gm.Vcam2->transform().setPosition(to);
}

// Raises the tutorial camera with the hint `after` seconds from now, and lowers it at `lowerAt`.
void swingCamera(GameManager& gm, float after, const char* hint, float lowerAt) {
    Tweens& tweens = gm.scene().tweens();
    tweens.delayedCall(gm.gameObject(), after, [self = Ref<GameManager>(&gm), hint] {
        if (!self) return;
        if (self->Vcam2) self->Vcam2->setPriority(kCameraRaised);
        setText(*self, hint);
    });
    tweens.delayedCall(gm.gameObject(), lowerAt, [self = Ref<GameManager>(&gm)] {
        if (self && self->Vcam2) self->Vcam2->setPriority(kCameraLowered);
    });
}

}  // namespace

void GameManager::StartTutorial() {
    PrefStore& prefs = engine().prefs();
    if (prefs.hasKey(storekeys::TutorialPassed) && prefs.getInt(storekeys::TutorialPassed) == 1)
        isTutorial = false;
    if (isTutorial) {
        Tutorial();
        return;
    }
    if (target) target->setActive(false);
    if (tutorialPanel) tutorialPanel->setActive(false);
}

void GameManager::Tutorial() {
    // A call after the last step (the marker touched again, the panel closed once more) changes nothing.
    if (tutorialLevel >= kLastTutorialStep) return;
    ++tutorialLevel;

    switch (tutorialLevel) {
        case 1:
            if (tutorialPanel) tutorialPanel->setActive(true);
            showMarker(*this, pointOr(tutorialMarkers, 0, Vec3(-3.9f, 0.1f, -4.12f)));
            // Shrinks to nothing, jumps back to full size and shrinks again, for as long as it lives; it
            // keeps most of its size for most of each beat, so it reads as a pulse, not a flicker.
            if (target)
                scene()
                    .tweens()
                    .scaleTo(*target, Vec3(0.0f), 0.5f)
                    .ease(Ease::InQuad)
                    .loops(-1, Loop::Restart);
            setText(*this, "Unlock Sunbed");
            break;
        case 2:
            setText(*this, "");
            showMarker(*this, pointOr(tutorialMarkers, 1, Vec3(6.55f, 0.1f, 7.11f)));
            moveCamera(*this, pointOr(tutorialViews, 0, Vec3(6.5f, 15.0f, -6.0f)));
            swingCamera(*this, 1.0f, "Open Upgrade Menu", 3.0f);
            break;
        case 3:
            setText(*this, "Upgrade Capacity");
            break;
        case 4: {
            setText(*this, "");
            MenuPanel* panel = upgradePanel ? upgradePanel->getComponent<MenuPanel>() : nullptr;
            // Closing the panel while the tutorial runs calls back in here once, which counts the fifth
            // step; without a panel to do that, the step counts it itself, so the counter stands at 5
            // either way and one more touch of the marker ends the tutorial.
            if (panel) panel->CloseButton();
            if (tutorialLevel == 4) tutorialLevel = 5;
            showMarker(*this, pointOr(tutorialMarkers, 2, Vec3(-1.9f, 0.1f, 0.8f)));
            moveCamera(*this, pointOr(tutorialViews, 1, Vec3(-1.3f, 15.0f, -11.5f)));
            swingCamera(*this, 0.5f, "Collect Money", 3.0f);
            break;
        }
        case kLastTutorialStep: {
            if (tutorialPanel) tutorialPanel->setActive(false);
            isTutorial = false;
            PrefStore& prefs = engine().prefs();
            prefs.setInt(storekeys::TutorialPassed, 1);
            prefs.saveDurable();
            break;
        }
        default:
            break;
    }
}

}  // namespace resort
