// Game time and frame time as the game reads them.
//
// The game clock counts whole nanoseconds ("ticks"). The engine advances it once per frame by the
// frame's time, rounded to the nearest tick, so float frame times such as 0.02f land on exact ticks and
// everything that waits (tweens, delayed calls, routines, the fixed-step accumulator) reads the same count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace resort {

using Ticks = int64_t;
inline constexpr Ticks kTicksPerSecond = 1'000'000'000;

// Whole ticks of a span of seconds, rounded to the nearest; 0 for anything not positive (also NaN).
// Spans are capped at 1e8 s, which keeps sums of ticks far inside int64.
inline Ticks toTicks(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return std::llround(std::min(seconds, 1e8) * static_cast<double>(kTicksPerSecond));
}

// A float frame time is off its intended value by up to a few parts in 1e8 (1/30 s is not a whole
// number of ticks, 0.02f is a little short of 0.02): an end that many frames reach only to within this
// slack still counts as reached, so nothing waiting for it slips a frame late: 1 us plus about 1 ppm of
// the span. (An empty wait is over at once either way; what keeps it from ending in the frame it began
// is the waiter's own rule.)
inline Ticks tickSlack(Ticks span) {
    return 1000 + (span >> 20);
}

// Whether `elapsed` ticks complete a span of `span` ticks, within the slack.
inline bool spanReached(Ticks elapsed, Ticks span) {
    return elapsed + tickSlack(span) >= span;
}

struct GameTime {
    static constexpr float kFixedStep = 0.02f;
    static constexpr Ticks kFixedStepTicks = 20'000'000;

    Ticks ticks = 0;          // the game clock
    double time = 0.0;        // the game clock in seconds
    float deltaTime = 0.0f;   // this frame's time, or the fixed step inside zone events
    float frameDelta = 0.0f;  // this frame's time, also inside zone events
    uint64_t frameCount = 0;
    uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
    float timeScale = 1.0f;
};

}  // namespace resort
