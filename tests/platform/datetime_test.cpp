#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace resort;

namespace {

constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// Sets TZ for one test and puts the old value back afterwards.
class DateTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

DateTime local(int64_t ticks) {
    return {ticks, DateKind::local, false};
}

}  // namespace

TEST_F(DateTimeTest, CivilDatesAndTicks) {
    struct Case {
        int y, mo, d, h, mi, s;
        int64_t ticks;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, kUnixEpochTicks},
        {2024, 1, 1, 0, 0, 0, 638'396'640'000'000'000},
        {2024, 2, 29, 23, 59, 59, 638'448'479'990'000'000},
        {9999, 12, 31, 23, 59, 59, kMaxTicks - 9'999'999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(ticksFromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s), c.ticks);
        const CivilTime back = civilFromTicks(c.ticks + 1234);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.mo);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(back.hour, c.h);
        EXPECT_EQ(back.minute, c.mi);
        EXPECT_EQ(back.second, c.s);
        EXPECT_EQ(back.subSecondTicks, 1234);
    }
}

TEST_F(DateTimeTest, OffsetFollowsTheZoneRulesAcrossDaylightSaving) {
    zone(kNewYork);
    // Clocks go forward at 2024-03-10 07:00 UTC (02:00 EST) and back at 2024-11-03 06:00 UTC (02:00 EDT).
    const int64_t forward = ticksFromCivil(2024, 3, 10, 7, 0, 0);
    const int64_t back = ticksFromCivil(2024, 11, 3, 6, 0, 0);
    EXPECT_EQ(utcOffsetAtUtc(ticksFromCivil(2024, 1, 15)), -5 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtUtc(forward - kCalendarTicksPerSecond), -5 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtUtc(forward), -4 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtUtc(back - kCalendarTicksPerSecond), -4 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtUtc(back), -5 * kTicksPerHour);

    // Local readings: the skipped 02:30 and the repeated 01:30 take standard time unless told otherwise.
    EXPECT_EQ(utcOffsetAtLocal(ticksFromCivil(2024, 7, 1, 12, 0, 0)), -4 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtLocal(ticksFromCivil(2024, 3, 10, 2, 30, 0)), -5 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtLocal(ticksFromCivil(2024, 11, 3, 1, 30, 0)), -5 * kTicksPerHour);
    EXPECT_EQ(utcOffsetAtLocal(ticksFromCivil(2024, 11, 3, 1, 30, 0), true), -4 * kTicksPerHour);

    zone("UTC0");
    EXPECT_EQ(utcOffsetAtUtc(forward), 0);
    zone("IST-5:30");
    EXPECT_EQ(utcOffsetAtUtc(forward), 5 * kTicksPerHour + 30 * 60 * kCalendarTicksPerSecond);
}

TEST_F(DateTimeTest, LocalClockIsUtcPlusTheOffset) {
    zone("JST-9");
    const int64_t utc = nowUtcTicks();
    const int64_t localNow = nowLocalTicks();
    EXPECT_NEAR(static_cast<double>(localNow - utc), static_cast<double>(9 * kTicksPerHour),
                static_cast<double>(kCalendarTicksPerSecond));
    EXPECT_EQ(nowLocal().kind, DateKind::local);
    EXPECT_EQ(nowUtc().kind, DateKind::utc);
}

TEST_F(DateTimeTest, PackedFormStoresTheUtcInstant) {
    const int64_t newYear = ticksFromCivil(2024, 1, 1);
    zone("UTC0");
    EXPECT_EQ(toBinaryText(local(newYear)), "-8584975396854775808");
    // The same instant read on a New York clock (19:00 the day before), and written back from there.
    zone(kNewYork);
    const int64_t newYorkEve = ticksFromCivil(2023, 12, 31, 19, 0, 0);
    EXPECT_EQ(toBinaryText(local(newYorkEve)), "-8584975396854775808");
    const std::optional<DateTime> read = fromBinaryText("-8584975396854775808");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, DateKind::local);
    EXPECT_EQ(read->ticks, newYorkEve);
    // Read back after moving to Tokyo: the clock reading changes, the instant does not.
    zone("JST-9");
    EXPECT_EQ(fromBinaryText("-8584975396854775808")->ticks, newYear + 9 * kTicksPerHour);

    // UTC and unspecified kinds keep their ticks and their kind.
    const DateTime utc{newYear, DateKind::utc, false};
    const DateTime plain{newYear, DateKind::unspecified, false};
    EXPECT_EQ(fromBinary(toBinary(utc))->kind, DateKind::utc);
    EXPECT_EQ(fromBinary(toBinary(utc))->ticks, newYear);
    EXPECT_EQ(toBinary(plain), newYear);
    EXPECT_EQ(fromBinary(newYear)->kind, DateKind::unspecified);
}

TEST_F(DateTimeTest, RepeatedHourRoundTripsBothPasses) {
    zone(kNewYork);
    // 01:30 on 2024-11-03 happens twice: at 05:30 UTC (daylight) and at 06:30 UTC (standard).
    for (const int utcHour : {5, 6}) {
        SCOPED_TRACE(utcHour);
        const int64_t instant = ticksFromCivil(2024, 11, 3, utcHour, 30, 0);
        // The packed local form of that instant: its UTC ticks under the top bit.
        const int64_t packed = static_cast<int64_t>(static_cast<uint64_t>(instant) | (uint64_t{1} << 63));
        const std::optional<DateTime> read = fromBinary(packed);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ticks, ticksFromCivil(2024, 11, 3, 1, 30, 0));
        EXPECT_EQ(read->ambiguousDaylight, utcHour == 5);
        EXPECT_EQ(toBinary(*read), packed);
    }
}

TEST_F(DateTimeTest, ElapsedTimeAcrossADaylightSavingChange) {
    zone(kNewYork);
    // Spun at noon the day before clocks go forward, opened at noon the day after: the clock readings are
    // 24 hours apart although only 23 passed, and 24.0 hours is not more than 24.
    const std::string stored = toBinaryText(local(ticksFromCivil(2024, 3, 9, 12, 0, 0)));
    const DateTime opened = local(ticksFromCivil(2024, 3, 10, 12, 0, 0));
    const int64_t elapsed = opened.ticks - fromBinaryText(stored)->ticks;
    EXPECT_EQ(formatSpan(elapsed), "1.00:00:00");
    EXPECT_FALSE(spanHours(elapsed) > 24.0);
    EXPECT_TRUE(spanHours(elapsed + 1) > 24.0);
}

TEST_F(DateTimeTest, WrappedInstantsNearTheEdges) {
    zone("JST-9");
    // The first local tick is an instant before the first UTC tick: stored wrapped, read back unwrapped.
    const int64_t packed = toBinary(local(0));
    EXPECT_LT(packed, 0);
    ASSERT_TRUE(fromBinary(packed));
    EXPECT_EQ(fromBinary(packed)->ticks, 0);
    // The last UTC tick is past the last local tick east of Greenwich.
    const int64_t lastInstant = static_cast<int64_t>((uint64_t{1} << 63) | static_cast<uint64_t>(kMaxTicks));
    EXPECT_FALSE(fromBinary(lastInstant));
    zone(kNewYork);
    EXPECT_EQ(fromBinary(lastInstant)->ticks, kMaxTicks - 5 * kTicksPerHour);
}

TEST_F(DateTimeTest, BadStoredTextGivesNoDate) {
    struct Case {
        const char* text;
        std::optional<int64_t> number;
        bool date;
    };
    const Case cases[] = {
        {"-8584975396854775808", -8584975396854775807 - 1, true},
        {" 42\t", 42, true},
        {"+7", 7, true},
        {"9223372036854775807", 9223372036854775807, false},  // UTC ticks past year 9999
        {"-9223372036854775808", -9223372036854775807 - 1, true},
        {"3155378975999999999", 3155378975999999999, true},
        {"3155378976000000000", 3155378976000000000, false},
        {"4611686018427387904", 4611686018427387904, true},  // UTC, tick 0
        {"9223372036854775808", std::nullopt, false},
        {"-9223372036854775809", std::nullopt, false},
        {"", std::nullopt, false},
        {"-", std::nullopt, false},
        {"12a", std::nullopt, false},
        {"1.5", std::nullopt, false},
        {"0x10", std::nullopt, false},
        {"1 2", std::nullopt, false},
        {"2024-01-01", std::nullopt, false},
    };
    zone("UTC0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInt64(c.text), c.number);
        EXPECT_EQ(fromBinaryText(c.text).has_value(), c.date);
    }
}

TEST_F(DateTimeTest, SpanText) {
    const int64_t second = kCalendarTicksPerSecond;
    struct Case {
        int64_t ticks;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00"},
        {kTicksPerDay + 2 * kTicksPerHour + 3 * 60 * second + 4 * second + second / 2, "1.02:03:04.5000000"},
        {2 * kTicksPerDay, "2.00:00:00"},
        {59 * second, "00:00:59"},
        {-1, "-00:00:00.0000001"},
        {-(kTicksPerDay + 90 * 60 * second), "-1.01:30:00"},
        {-9223372036854775807 - 1, "-10675199.02:48:05.4775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatSpan(c.ticks), c.text);
    EXPECT_EQ(spanHours(2 * kTicksPerDay), 48.0);
}
