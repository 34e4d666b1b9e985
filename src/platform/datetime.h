// Calendar time as ticks (100 ns since 0001-01-01 00:00:00), the local clock and zone offset from the
// operating system's rules (TZ honoured), and the packed 64-bit form a date-time is stored in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace resort {

// Calendar ticks are 100 ns, not the game clock's nanosecond ticks (platform/time.h).
inline constexpr int64_t kCalendarTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerHour = 3600 * kCalendarTicksPerSecond;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
inline constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 23:59:59.9999999
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 00:00:00

enum class DateKind { unspecified, utc, local };

struct DateTime {
    int64_t ticks = 0;
    DateKind kind = DateKind::unspecified;
    // For a local time in the hour that repeats when clocks go back: true when it is the first pass (still
    // daylight time). Set by nowLocal() and fromBinary(); other local times in that hour count as standard.
    bool ambiguousDaylight = false;
};

// Ticks from a calendar date and time of day (proleptic Gregorian; no range check beyond the arithmetic).
int64_t ticksFromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

struct CivilTime {
    int year, month, day, hour, minute, second;
    int64_t subSecondTicks;
};
CivilTime civilFromTicks(int64_t ticks);

int64_t nowUtcTicks();
int64_t nowLocalTicks();
DateTime nowUtc();
DateTime nowLocal();
// The local clock's reading of a UTC instant, as nowLocal() would give it at that instant.
DateTime localFromUtc(int64_t utcTicks);

// The local zone's offset from UTC, in ticks (east positive), in effect at a UTC instant. Instants outside
// the representable range use the offset at its first or last tick.
int64_t utcOffsetAtUtc(int64_t utcTicks);
// The offset in effect at a local clock time. A time skipped when clocks go forward, and the repeated hour
// when they go back (unless `preferDaylight`), take the standard-time offset.
int64_t utcOffsetAtLocal(int64_t localTicks, bool preferDaylight = false);

// The packed form: local times store the UTC instant with the top bit set, UTC times the ticks with bit 62
// set, unspecified times the plain ticks.
int64_t toBinary(const DateTime& value);
// nullopt when the value does not stand for a representable date-time.
std::optional<DateTime> fromBinary(int64_t packed);

// A signed 64-bit decimal integer, optionally signed and surrounded by blanks; nullopt for anything else,
// overflow included.
std::optional<int64_t> parseInt64(std::string_view text);
std::string toBinaryText(const DateTime& value);
// The decimal text of a packed value read back; nullopt when the text is not a number or the number is not
// a representable date-time.
std::optional<DateTime> fromBinaryText(std::string_view text);

// A span of ticks as [-][d.]hh:mm:ss[.fffffff]: days and the fraction only when non-zero.
std::string formatSpan(int64_t ticks);
// A span of ticks in hours, as a double.
double spanHours(int64_t ticks);

}  // namespace resort
