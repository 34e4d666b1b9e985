// The daily bonus wheel: spun at most once in 24 hours, it turns ten times, then a reward panel offers
// a faster walk for the rest of the run. The time of the last spin is kept in the preference store.
#pragma once

#include <cstdint>
#include <functional>

#include "core/menu_panel.h"
#include "platform/datetime.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class GameManager;
class Hero;
class Button;
class VirtualCamera;
class AudioSource;

class Bonus : public Behaviour, public MenuPanel {
  public:
    RESORT_COMPONENT(Bonus)

    static constexpr float kTurnDegrees = 3600.0f;
    static constexpr float kSpinTime = 5.5f;
    static constexpr float kRewardAfter = 6.0f;
    static constexpr float kSpeedReward = 2.0f;
    static constexpr double kHoursBetweenSpins = 24.0;
    static constexpr int64_t kHoursBetweenSpinsTicks = 24 * kTicksPerHour;

    Ref<GameManager> gamemanager;
    Ref<Hero> hero;
    ObjectRef bonusPanel;
    Ref<Button> spinButton;
    ObjectRef exitButton;
    Ref<VirtualCamera> upgradeCamera;
    ObjectRef WheelFortune;
    Ref<AudioSource> audio1;
    ObjectRef joystickCanvas;
    // Full-screen blocker shown from opening until the reward is claimed or the panel closed.
    ObjectRef backdrop;

    // The local clock the wheel reads; tests set a fixed one.
    std::function<DateTime()> clock = nowLocal;

    void visitFields(FieldVisitor& v) override;

    void OpenButton() override;
    void CloseButton() override;
    bool IsOpen() const override { return open_; }
    void SpinButton();
    void ClaimButton();

    // Time since the last spin as found at the last open (two days when there was none).
    int64_t elapsedTicks() const { return elapsed_; }
    // Whether opening the wheel now would offer a spin.
    bool SpinAvailable() const;
    bool spinning() const { return spinning_; }

  private:
    // Time from the stored spin to `now`; two days when none is stored or it cannot be read (then, with
    // `report`, one log line says so; a readable one logs the difference).
    int64_t SinceLastSpin(const DateTime& now, bool report) const;
    // The spin button's face: full and "SPIN!" when usable, faded with the wait or the spin otherwise.
    void ShowSpinState();

    DateTime currentDate;
    DateTime oldDate;
    DateTime yesterday;
    int64_t elapsed_ = 0;
    bool open_ = false;
    // From the spin until the reward is claimed: the panel cannot be closed meanwhile.
    bool spinning_ = false;
};

}  // namespace resort
