/*
 * Drives the bonus wheel through its buttons and checks when a spin is allowed, what is stored for
 * it and what the reward gives. Where the time of day matters, the wheel's clock is replaced by a
 * settable UTC instant, so hours pass by assignment while animations pass by running frames. A
 * spin writes its time to the prefs at once, and the next opening reads it back to set the button
 * and its label. TZ belongs to the whole process, so tests that change it hold a guard that
 * restores it.
 */
#include "menus/bonus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "core/store_keys.h"
#include "menus/menus_harness.h"
#include "platform/log.h"

namespace resort {
namespace {

using test::MenusGame;

const int64_t kJan2024 = ticksFromCivil(2024, 1, 1);

// Sets TZ for one test and puts the old value back afterwards.
class ZoneGuard {
  public:
    ZoneGuard() {
        // Copied into a string, because the pointer from getenv may not outlive the next setenv.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    ~ZoneGuard() {
        // An unset TZ is not the same as an empty one, so its absence is remembered and restored
        // with unsetenv.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void set(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

struct Wheel : MenusGame {
    int64_t utcNow = kJan2024;
    Wheel() {
        start();
        // The lambda holds this and converts at each call, so a change of utcNow or TZ shows at
        // the next reading; the object must therefore stay where it was built.
        bonus().clock = [this] { return localFromUtc(utcNow); };
    }
    bool spinUsable() { return bonus().spinButton->interactable; }
    // The wheel's turn about its forward axis, in degrees 0..360.
    float wheelAngle() {
        const Quat q = object("Menus/WheelPanel/Wheel").transform().localRotation();
        // A turn by a about z has q.z = sin(a/2) and q.w = cos(a/2), so twice atan2 gives a.
        // Adding 720 before fmod keeps the result from going negative: -90 becomes 630, then 270.
        float a = 2.0f * std::atan2(q.z, q.w) * 57.29578f;
        a = std::fmod(a + 720.0f, 360.0f);
        return a;
    }
};

TEST(BonusWheel, StoresTheSpinAsThePackedLocalTimeInAnyZone) {
    ZoneGuard zone;
    for (const char* tz : {"UTC", "Asia/Kolkata", "America/New_York", "Pacific/Chatham"}) {
        zone.set(tz);
        Wheel g;
        g.bonus().OpenButton();
        ASSERT_TRUE(g.spinUsable()) << tz;
        g.bonus().SpinButton();
        // One text for all four zones, two of them with offsets that are not whole hours, shows
        // that the instant is stored and not the wall time.
        EXPECT_EQ(g.prefs().getString(storekeys::sysString), "-8584975396854775808") << tz;
        EXPECT_FALSE(g.prefs().hasPendingWrites()) << "the spin is spent at once";
    }
}

TEST(BonusWheel, TheElapsedTimeSurvivesAChangeOfZoneAndTheRuleIsMoreThan24Hours) {
    ZoneGuard zone;
    struct Case {
        int64_t after;
        bool usable;
    };
    // Exactly 24 hours is still too early, and a clock set back gives a negative time, which is
    // refused as well.
    const Case cases[] = {{kTicksPerDay, false},
                          {kTicksPerDay + 1, true},
                          {kTicksPerDay - 1, false},
                          {3 * kTicksPerDay, true},
                          {-kTicksPerHour, false}};
    for (const Case& c : cases) {
        zone.set("Asia/Tokyo");
        Wheel g;
        g.bonus().OpenButton();
        g.bonus().SpinButton();
        g.run(6.2f);
        g.bonus().ClaimButton();

        // In January the two zones are 17 hours apart: subtracting wall times would turn 24 hours
        // and a tick into 7 hours and a tick, and the spin would be refused.
        zone.set("America/Los_Angeles");
        g.utcNow = kJan2024 + c.after;
        g.bonus().OpenButton();
        EXPECT_EQ(g.bonus().elapsedTicks(), c.after);
        EXPECT_EQ(g.spinUsable(), c.usable) << formatSpan(c.after);
    }
}

TEST(BonusWheel, NoStoredSpinCountsAsTwoDaysAndLogsNothing) {
    Wheel g;
    log::Capture capture;
    g.bonus().OpenButton();
    EXPECT_TRUE(g.spinUsable());
    EXPECT_EQ(g.bonus().elapsedTicks(), 2 * kTicksPerDay);
    EXPECT_EQ(capture.count("Difference"), 0);
}

TEST(BonusWheel, LogsTheDifferenceInDaysHoursMinutesSeconds) {
    Wheel g;
    g.prefs().setString(storekeys::sysString, toBinaryText(localFromUtc(kJan2024)));
    g.utcNow = kJan2024 + kTicksPerDay + 2 * kTicksPerHour + 3 * 60 * kCalendarTicksPerSecond +
               45 * kCalendarTicksPerSecond / 10;
    log::Capture capture;
    g.bonus().OpenButton();
    EXPECT_EQ(capture.count("Difference: 1.02:03:04.5000000"), 1);
}

TEST(BonusWheel, AStoredSpinThatCannotBeReadCountsAsNoneWithOneLogLine) {
    // The third text does not fit in 64 bits; the last two do, being 2^62 - 1 and 2^63 - 1, so
    // parsing as a number is not enough for a record to be accepted.
    for (const char* stored :
         {"yesterday", "", "99999999999999999999", "4611686018427387903", "9223372036854775807"}) {
        Wheel g;
        g.prefs().setString(storekeys::sysString, stored);
        log::Capture capture;
        g.bonus().OpenButton();
        EXPECT_TRUE(g.spinUsable()) << stored;
        EXPECT_EQ(g.bonus().elapsedTicks(), 2 * kTicksPerDay) << stored;
        EXPECT_EQ(capture.count("stored spin time"), 1) << stored;
        EXPECT_EQ(capture.count("Difference"), 0) << stored;
        g.bonus().SpinButton();
        EXPECT_EQ(g.prefs().getString(storekeys::sysString), toBinaryText(localFromUtc(g.utcNow)))
            << "a new spin replaces the damaged record";
    }
}

TEST(BonusWheel, SpinTurnsTenTimesWithEaseOutThenTheRewardGivesSpeed) {
    Wheel g;
    g.bonus().OpenButton();
    EXPECT_EQ(g.priority("MenuCameras/WheelCam"), 100);
    EXPECT_FALSE(g.joystickShown());
    g.run(0.25f);
    EXPECT_FLOAT_EQ(g.panelY("Menus/WheelPanel"), -300.0f);

    g.bonus().SpinButton();
    EXPECT_FALSE(g.spinUsable());
    EXPECT_TRUE(g.bonus().spinning());
    EXPECT_EQ(g.text("Menus/WheelPanel/Spin/label"), "GOOD LUCK!");
    // Out-expo: a fifth of the time turns three quarters of the way (2700 degrees, half a turn shown).
    g.run(1.1f);
    EXPECT_NEAR(g.wheelAngle(), 180.0f, 8.0f);
    g.bonus().CloseButton();
    EXPECT_TRUE(g.bonus().IsOpen()) << "the spin cannot be walked away from";
    g.run(4.5f);
    // The added degree keeps the comparison away from the wrap: 359.8 and 0.2 become 0.8 and 1.2
    // instead of lying almost 360 apart.
    EXPECT_NEAR(std::fmod(g.wheelAngle() + 1.0f, 360.0f), 1.0f, 0.5f)
        << "ten whole turns end where they began";
    EXPECT_FALSE(g.object("Menus/RewardPanel").activeSelf());
    g.run(0.5f);
    EXPECT_TRUE(g.object("Menus/RewardPanel").activeSelf());
    g.run(0.25f);
    EXPECT_FLOAT_EQ(g.panelY("Menus/WheelPanel"), -3000.0f);

    const float speed = g.hero().speed;
    // Cleared by hand, so that the check below shows the claim itself sets it.
    g.hero().isMove = false;
    g.tap("Menus/RewardPanel/Claim");
    EXPECT_FLOAT_EQ(g.hero().speed, speed + 2.0f);
    EXPECT_TRUE(g.hero().isMove);
    EXPECT_TRUE(g.joystickShown());
    EXPECT_EQ(g.priority("MenuCameras/WheelCam"), 5);
    EXPECT_FALSE(g.object("Menus/RewardPanel").activeSelf());
    g.bonus().ClaimButton();
    EXPECT_FLOAT_EQ(g.hero().speed, speed + 2.0f) << "one spin, one reward";

    // This leaves 22 hours, 29 minutes and 59.9999999 seconds, so the label's 22h 30m shows the
    // minutes rounded up.
    g.utcNow += 90 * 60 * kCalendarTicksPerSecond + 1;
    g.bonus().OpenButton();
    EXPECT_FALSE(g.spinUsable()) << "spun an hour and a half ago";
    EXPECT_EQ(g.text("Menus/WheelPanel/Spin/label"), "NEXT SPIN IN 22h 30m");
    g.utcNow += kTicksPerDay;
    g.bonus().OpenButton();
    EXPECT_TRUE(g.spinUsable());
    EXPECT_EQ(g.text("Menus/WheelPanel/Spin/label"), "SPIN!");
}

TEST(BonusWheel, TheBonusSpotOpensTheWheelAndCloseGivesTheHeroBack) {
    MenusGame g;
    g.start();
    g.press(Vec2(360, 640));
    g.drag(Vec2(260, 640));
    // Held for 1.3 s, the drag walks the hero onto the spot; the test never calls the menu's open
    // method itself.
    g.run(1.3f);
    g.release();
    g.frames(3);
    EXPECT_TRUE(g.bonus().IsOpen());
    EXPECT_FALSE(g.hero().isMove);
    g.run(0.25f);
    g.tap("Menus/WheelPanel/Close");
    EXPECT_FALSE(g.bonus().IsOpen());
    EXPECT_TRUE(g.hero().isMove);
    EXPECT_EQ(g.priority("MenuCameras/WheelCam"), 5);
}

}  // namespace
}  // namespace resort
