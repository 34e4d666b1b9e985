#include "menus/bonus.h"

#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "menus/panel_motion.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "player/hero.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Bonus);
RESORT_BUTTON_ACTION(Bonus, SpinButton);
RESORT_BUTTON_ACTION(Bonus, CloseButton);
RESORT_BUTTON_ACTION(Bonus, ClaimButton);

namespace {

// Usable or not, and seen to be: a control that cannot be used fades.
void setInteractable(const ObjectRef& object, bool on) {
    if (!object) return;
    if (Button* b = object->getComponent<Button>()) {
        b->interactable = on;
        if (Image* face = b->image()) face->color.a = on ? 1.0f : 0.4f;
    }
}

// "5h 12m", "12m", "1m": the wait until the next spin, rounded up to the minute.
std::string waitText(int64_t ticks) {
    const int64_t minutes =
        std::max<int64_t>(1, (ticks + 60 * kCalendarTicksPerSecond - 1) / (60 * kCalendarTicksPerSecond));
    if (minutes < 60) return std::to_string(minutes) + "m";
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

}  // namespace

void Bonus::visitFields(FieldVisitor& v) {
    v("gamemanager", gamemanager);
    v("hero", hero);
    v("bonusPanel", bonusPanel);
    v("spinButton", spinButton);
    v("exitButton", exitButton);
    v("upgradeCamera", upgradeCamera);
    v("WheelFortune", WheelFortune);
    v("audio1", audio1);
    v("joystickCanvas", joystickCanvas);
    v("backdrop", backdrop);
}

void Bonus::OpenButton() {
    open_ = true;
    panel::showJoystick(joystickCanvas, false);
    panel::showBackdrop(backdrop, true);
    panel::setCamera(upgradeCamera, panel::kCameraOpen);
    panel::slide(gameObject(), panel::kOpenY);

    currentDate = clock();
    yesterday = DateTime{currentDate.ticks - 2 * kTicksPerDay, currentDate.kind, false};
    elapsed_ = SinceLastSpin(currentDate, true);
    if (spinButton) spinButton->interactable = !spinning_ && spanHours(elapsed_) > kHoursBetweenSpins;
    setInteractable(exitButton, !spinning_);
    ShowSpinState();
}

int64_t Bonus::SinceLastSpin(const DateTime& now, bool report) const {
    const int64_t none = 2 * kTicksPerDay;
    const PrefStore& prefs = engine().prefs();
    if (!prefs.hasKey(storekeys::sysString)) return none;
    const std::string stored = prefs.getString(storekeys::sysString);
    const std::optional<DateTime> last = fromBinaryText(stored);
    if (!last) {
        // Counted as never spun: a damaged record must not lock the wheel for good.
        if (report)
            log::warn("Bonus wheel: the stored spin time \"" + stored +
                      "\" is not a date-time; the wheel counts as not spun yet");
        return none;
    }
    const int64_t elapsed = now.ticks - last->ticks;
    if (report) log::info("Difference: " + formatSpan(elapsed));
    return elapsed;
}

bool Bonus::SpinAvailable() const {
    return !spinning_ && spanHours(SinceLastSpin(clock(), false)) > kHoursBetweenSpins;
}

void Bonus::ShowSpinState() {
    if (!spinButton) return;
    const bool usable = spinButton->interactable;
    if (Image* face = spinButton->image()) face->color.a = usable ? 1.0f : 0.5f;
    Label* text = spinButton->label("label");
    if (!text) return;
    if (usable)
        text->text = "SPIN!";
    else if (spinning_)
        text->text = "GOOD LUCK!";
    else
        // A clock set back leaves more than a day to wait; the wait is counted from the stored spin.
        text->text = "NEXT SPIN IN " + waitText(kHoursBetweenSpinsTicks - elapsed_);
}

void Bonus::SpinButton() {
    if (spinning_) return;
    spinning_ = true;
    if (spinButton) spinButton->interactable = false;
    setInteractable(exitButton, false);
    ShowSpinState();
    Tweens& tweens = scene().tweens();
    if (WheelFortune)
        tweens.rotateAroundLocal(*WheelFortune, Vec3(0.0f, 0.0f, 1.0f), kTurnDegrees, kSpinTime)
            .ease(Ease::OutExpo);
    if (audio1) audio1->play();
    tweens.delayedCall(gameObject(), kRewardAfter, [self = Ref<Bonus>(this)] {
        if (!self) return;
        if (self->bonusPanel) self->bonusPanel->setActive(true);
        panel::slide(self->gameObject(), panel::kClosedY);
    });
    PrefStore& prefs = engine().prefs();
    prefs.setString(storekeys::sysString, toBinaryText(clock()));
    // The spin is spent the moment it starts; a quit before the claim must not give another.
    panel::savePurchase(prefs);
}

void Bonus::ClaimButton() {
    // Only a spin earns a reward.
    if (!spinning_) return;
    open_ = false;
    spinning_ = false;
    panel::showJoystick(joystickCanvas, true);
    panel::showBackdrop(backdrop, false);
    if (hero) hero->isMove = true;
    panel::setCamera(upgradeCamera, panel::kCameraClosed);
    if (bonusPanel) bonusPanel->setActive(false);
    setInteractable(exitButton, true);
    if (hero) hero->speed += kSpeedReward;
}

void Bonus::CloseButton() {
    // While the wheel turns or its reward waits, only claiming ends the visit.
    if (spinning_) return;
    open_ = false;
    panel::showJoystick(joystickCanvas, true);
    panel::showBackdrop(backdrop, false);
    if (hero) hero->isMove = true;
    panel::setCamera(upgradeCamera, panel::kCameraClosed);
    panel::slide(gameObject(), panel::kClosedY);
}

}  // namespace resort
