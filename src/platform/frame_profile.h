// Where a frame's time goes, phase by phase. The engine fills one only while a profile is attached
// (Engine::setProfile), so an unprofiled frame pays one pointer test per phase and no clock reads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace resort {

struct FrameProfile {
    enum Phase : uint8_t {
        Input,
        Physics,     // syncing colliders, the Bullet step, exact trigger overlaps
        ZoneEvents,  // enter, stay and exit sent to behaviours
        Start,
        Behaviours,  // update of every enabled behaviour
        Crowd,       // navigation agents
        Tweens,      // tweens and delayed calls
        Routines,
        Cameras,
        Render,
        Cleanup,  // exits owed at the end of the frame, destroyed objects released
        kCount
    };

    static constexpr std::string_view name(Phase p) {
        constexpr std::string_view names[kCount] = {"input",   "physics", "zone events", "start",
                                                    "update",  "crowd",   "tweens",      "routines",
                                                    "cameras", "render",  "cleanup"};
        return names[p];
    }

    std::array<int64_t, kCount> nanoseconds{};
    uint64_t frames = 0;

    void reset() { *this = FrameProfile{}; }
    // Mean time per frame of one phase, in microseconds.
    double microsPerFrame(Phase p) const {
        return frames ? static_cast<double>(nanoseconds[p]) / 1000.0 / static_cast<double>(frames) : 0.0;
    }
    // Every phase but rendering: what the simulation costs a frame.
    double simulationMicrosPerFrame() const {
        double sum = 0.0;
        for (int p = 0; p < kCount; ++p)
            if (p != Render) sum += microsPerFrame(static_cast<Phase>(p));
        return sum;
    }
};

// Adds the time from construction to destruction to one phase of a profile; does nothing without one.
class PhaseTimer {
  public:
    using Clock = std::chrono::steady_clock;
    PhaseTimer(FrameProfile* profile, FrameProfile::Phase phase) : profile_(profile), phase_(phase) {
        if (profile_) start_ = Clock::now();
    }
    ~PhaseTimer() {
        if (profile_)
            profile_->nanoseconds[phase_] +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    FrameProfile* profile_;
    FrameProfile::Phase phase_;
    Clock::time_point start_{};
};

}  // namespace resort
