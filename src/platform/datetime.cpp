/*
 * Converts between tick counts of 100 nanoseconds, calendar fields, UTC and local readings, and a
 * packed 64-bit form that also carries the kind of date. Zone lookups all end in zoneAtUtc(),
 * which asks the C library; going from local to UTC has to probe it with candidate offsets. Local
 * dates are packed as UTC instants and unpacked with the zone rules in force on the reading
 * machine, so the same packed number can give another clock time elsewhere. DateTime's
 * ambiguousDaylight flag carries the choice of pass through the hour that occurs twice.
 */
#include "platform/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace resort {
namespace {

// The top two bits of a packed date hold its kind and the lower 62 its ticks. kTicksCeiling is the
// size of that tick field, used to wrap negative instants into it.
constexpr uint64_t kLocalBit = uint64_t{1} << 63;
constexpr uint64_t kUtcBit = uint64_t{1} << 62;
constexpr uint64_t kTicksMask = kUtcBit - 1;
constexpr int64_t kTicksCeiling = int64_t{1} << 62;

// Rounds down where C++ division rounds towards zero: -1 over 400 gives -1, not 0. Dates before an
// era or the epoch depend on this.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // The month term counts the days before a month in the March-based year: for April it is (153
    // * 1 + 2) / 5 = 31, the length of March.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct ZoneAt {
    int64_t offset = 0;
    bool daylight = false;
};

// The operating system's zone rules at one UTC instant. tzset() first so that a changed TZ is seen; a
// failing conversion (an instant the C library cannot represent) counts as UTC.
ZoneAt zoneAtUtc(int64_t utcTicks) {
    // Callers probe a day either side of a reading and pass wrapped instants below zero, so the
    // range is clamped here.
    if (utcTicks < 0) utcTicks = 0;
    if (utcTicks > kMaxTicks) utcTicks = kMaxTicks;
    const time_t seconds = static_cast<time_t>(floorDiv(utcTicks - kUnixEpochTicks, kCalendarTicksPerSecond));
    tzset();
    std::tm tm{};
    if (!localtime_r(&seconds, &tm)) return {};
    return {static_cast<int64_t>(tm.tm_gmtoff) * kCalendarTicksPerSecond, tm.tm_isdst > 0};
}

// A local reading together with the offset it was made with, so that the repeated hour keeps its pass.
DateTime localReading(int64_t localTicks, int64_t offset) {
    DateTime local{localTicks, DateKind::local, false};
    // Set only when the standard-time choice would not give back the offset used. If 02:30 occurs
    // at both +2 and +1 hours, the reading made with +2 gets true and the one made with +1 gets
    // false.
    local.ambiguousDaylight = utcOffsetAtLocal(localTicks, false) != offset;
    return local;
}

}  // namespace

int64_t ticksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    // The day and the time fields simply add up, so excess carries over: 32 January becomes 1
    // February and hour 24 the next midnight.
    const int64_t days = daysFromCivil(year, month, day);
    return kUnixEpochTicks + days * kTicksPerDay + hour * kTicksPerHour +
           (int64_t{minute} * 60 + second) * kCalendarTicksPerSecond;
}

CivilTime civilFromTicks(int64_t ticks) {
    const int64_t sinceEpoch = ticks - kUnixEpochTicks;
    const int64_t z = floorDiv(sinceEpoch, kTicksPerDay) + 719468;
    // Taking the floored day away keeps the remainder non-negative. One tick before 1970 is day -1
    // at 23:59:59.
    const int64_t inDay = sinceEpoch - floorDiv(sinceEpoch, kTicksPerDay) * kTicksPerDay;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The corrections remove leap days before dividing by 365. Day 1460 is the 29 February closing
    // the fourth year: 1459 / 365 gives 3, while 1460 / 365 would spill into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverse of the month term in daysFromCivil(): day 31 gives (155 + 2) / 153 = 1, which is
    // April, and the next line makes it the 1st.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const int64_t secs = inDay / kCalendarTicksPerSecond;
    return {static_cast<int>(y),
            static_cast<int>(m),
            static_cast<int>(d),
            static_cast<int>(secs / 3600),
            static_cast<int>(secs / 60 % 60),
            static_cast<int>(secs % 60),
            inDay % kCalendarTicksPerSecond};
}

int64_t nowUtcTicks() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

int64_t nowLocalTicks() {
    const int64_t utc = nowUtcTicks();
    return utc + utcOffsetAtUtc(utc);
}

DateTime nowUtc() {
    return {nowUtcTicks(), DateKind::utc, false};
}

DateTime nowLocal() {
    return localFromUtc(nowUtcTicks());
}

DateTime localFromUtc(int64_t utcTicks) {
    const int64_t offset = utcOffsetAtUtc(utcTicks);
    return localReading(utcTicks + offset, offset);
}

int64_t utcOffsetAtUtc(int64_t utcTicks) {
    return zoneAtUtc(utcTicks).offset;
}

int64_t utcOffsetAtLocal(int64_t localTicks, bool preferDaylight) {
    // The true instant lies within a day of the local reading, so the offsets a day either side are the
    // only candidates (zones do not change rules twice within two days).
    const ZoneAt before = zoneAtUtc(localTicks - kTicksPerDay);
    const ZoneAt after = zoneAtUtc(localTicks + kTicksPerDay);
    if (before.offset == after.offset) return before.offset;
    const ZoneAt atBefore = zoneAtUtc(localTicks - before.offset);
    const ZoneAt atAfter = zoneAtUtc(localTicks - after.offset);
    // An offset fits if it is in force at the instant it produces. Where +2 falls back to +1 at
    // 01:00 UTC, 02:30 fits both, as 00:30 and 01:30 UTC. Where +1 springs to +2 at 01:00 UTC,
    // 02:30 fits neither.
    const bool beforeFits = atBefore.offset == before.offset;
    const bool afterFits = atAfter.offset == after.offset;
    if (beforeFits && afterFits) {  // the repeated hour
        // If neither side is daylight time, as when a zone shifts its standard offset, "standard"
        // means the earlier pass and "daylight" the later one.
        const ZoneAt& daylight = atBefore.daylight ? atBefore : atAfter;
        const ZoneAt& standard = atBefore.daylight ? atAfter : atBefore;
        return preferDaylight ? daylight.offset : standard.offset;
    }
    if (beforeFits) return before.offset;
    if (afterFits) return after.offset;
    // The skipped hour: standard time, the side that is not daylight time.
    return before.daylight ? after.offset : before.offset;
}

int64_t toBinary(const DateTime& value) {
    switch (value.kind) {
        case DateKind::local: {
            int64_t utc = value.ticks - utcOffsetAtLocal(value.ticks, value.ambiguousDaylight);
            // A reading near tick 0 in a zone east of UTC gives a negative instant. At +2 hours,
            // local 0 is stored as the ceiling minus two hours, which fromBinary() recognises.
            if (utc < 0) utc += kTicksCeiling;
            return static_cast<int64_t>((static_cast<uint64_t>(utc) & kTicksMask) | kLocalBit);
        }
        case DateKind::utc:
            return static_cast<int64_t>((static_cast<uint64_t>(value.ticks) & kTicksMask) | kUtcBit);
        case DateKind::unspecified:
            break;
    }
    return static_cast<int64_t>(static_cast<uint64_t>(value.ticks) & kTicksMask);
}

std::optional<DateTime> fromBinary(int64_t packed) {
    const uint64_t bits = static_cast<uint64_t>(packed);
    // Tested first, so a value with both kind bits set is read as local.
    if (bits & kLocalBit) {
        int64_t utc = static_cast<int64_t>(bits & kTicksMask);
        // Values within a day of the ceiling are the wrapped negative instants made by toBinary().
        if (utc > kTicksCeiling - kTicksPerDay) utc -= kTicksCeiling;
        const int64_t offset = utcOffsetAtUtc(utc);
        int64_t local = utc + offset;
        // Happens when the offset is now smaller than at packing. Local 0 packed at +2 and read at
        // +0 would be -2 hours; it becomes 22:00 on the first day.
        if (local < 0) local += kTicksPerDay;
        if (local < 0 || local > kMaxTicks) return std::nullopt;
        return localReading(local, offset);
    }
    const int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    if (ticks > kMaxTicks) return std::nullopt;
    return DateTime{ticks, (bits & kUtcBit) ? DateKind::utc : DateKind::unspecified, false};
}

std::optional<int64_t> parseInt64(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative side reaches one further, to 2^63, so the lowest int64_t parses.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Checked before multiplying, so magnitude cannot pass the limit. After 922337203685477580
        // a positive number may still take a 7 but not an 8.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    // Two's complement negation in unsigned arithmetic, so that -2^63 does not overflow.
    return static_cast<int64_t>(~magnitude + 1);
}

std::string toBinaryText(const DateTime& value) {
    return std::to_string(toBinary(value));
}

std::optional<DateTime> fromBinaryText(std::string_view text) {
    const std::optional<int64_t> packed = parseInt64(text);
    if (!packed) return std::nullopt;
    return fromBinary(*packed);
}

// Days and fraction appear only when non-zero: one day, 3661 seconds and half a second print as
// "1.01:01:01.5000000", and zero as "00:00:00".
std::string formatSpan(int64_t ticks) {
    const bool negative = ticks < 0;
    // Negated as unsigned, since the lowest int64_t has no positive counterpart.
    const uint64_t magnitude = negative ? ~static_cast<uint64_t>(ticks) + 1 : static_cast<uint64_t>(ticks);
    const uint64_t perDay = static_cast<uint64_t>(kTicksPerDay);
    const uint64_t perSecond = static_cast<uint64_t>(kCalendarTicksPerSecond);
    const uint64_t days = magnitude / perDay;
    const uint64_t seconds = magnitude % perDay / perSecond;
    const uint64_t fraction = magnitude % perSecond;
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%s", negative ? "-" : "");
    if (days)
        n += std::snprintf(buffer + n, sizeof buffer - n, "%llu.", static_cast<unsigned long long>(days));
    n += std::snprintf(buffer + n, sizeof buffer - n, "%02llu:%02llu:%02llu",
                       static_cast<unsigned long long>(seconds / 3600),
                       static_cast<unsigned long long>(seconds / 60 % 60),
                       static_cast<unsigned long long>(seconds % 60));
    if (fraction)
        std::snprintf(buffer + n, sizeof buffer - n, ".%07llu", static_cast<unsigned long long>(fraction));
    return buffer;
}

double spanHours(int64_t ticks) {
    constexpr double kHoursPerTick = 1.0 / static_cast<double>(kTicksPerHour);
    return static_cast<double>(ticks) * kHoursPerTick;
}

}  // namespace resort
