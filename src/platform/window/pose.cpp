/*
 * Animates characters by formula instead of stored clips. For each frame, begin() sets the time
 * step, state() eases a character's weights towards its animator's flags and advances its phase,
 * and end() forgets characters not asked for. partPose() then turns one state into the turn and
 * offset of a single body part, adding up contributions scaled by the weights, so poses blend
 * while the weights change.
 */
#include "platform/window/pose.h"

#include <algorithm>
#include <cmath>

#include "platform/animator.h"

namespace resort::gfx {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kGoldenAngle = 2.39996322973f;  // the turn that spreads successive values most evenly

Quat pitch(float degrees) {
    return angleAxis(degrees, Vec3(1, 0, 0));
}

// Covers a share of the remaining distance: at 60 frames a second a fifth, so 0 goes to 0.2, then
// 0.36. The cap stops overshoot, and a step of 1/12 second or more lands on the target.
float approach(float value, bool on, float dt) {
    const float target = on ? 1.0f : 0.0f;
    return value + (target - value) * std::min(1.0f, dt * 12.0f);
}

}  // namespace

PosePart posePartOf(std::string_view n) {
    static const Animator defaults;
    return defaults.partNamed(n);
}

PartPose partPose(PosePart part, const PoseState& s) {
    PartPose p;
    // Fades out walking movement as swimming, sitting or sliding takes over; any one of them at 1
    // removes it.
    const float ground = (1.0f - s.swim) * (1.0f - s.sit) * (1.0f - s.slide);
    const float wave = std::sin(s.phase);
    const float swing = wave * 38.0f * s.walk * ground;
    switch (part) {
        case PosePart::Model: {
            // The absolute value gives two rises per cycle, one for each step.
            const float bob = std::abs(std::sin(s.phase)) * 0.06f * s.walk * ground;
            p.rotation = pitch(75.0f * s.swim - 60.0f * s.slide - 12.0f * s.sit);
            p.offset = Vec3(0.0f, bob - 0.35f * s.swim, 0.0f);
            break;
        }
        case PosePart::LegL:
        case PosePart::LegR: {
            const float side = part == PosePart::LegL ? 1.0f : -1.0f;
            const float flutter = std::sin(s.phase * 2.0f) * 18.0f * s.swim * side;
            p.rotation = pitch(side * swing + flutter - 88.0f * s.sit - 15.0f * s.slide);
            break;
        }
        case PosePart::ArmL:
        case PosePart::ArmR: {
            const float side = part == PosePart::ArmL ? 1.0f : -1.0f;
            // Arms swing against the leg on their own side: at full walk, when the left leg is at
            // 38 degrees, the left arm is at -30.4. Carrying stills the swing and holds the arms
            // at -72.
            const float walkArm = -side * swing * 0.8f * (1.0f - s.carry);
            // The phase in degrees turns each arm through full circles, the right one half a turn
            // behind the left.
            const float crawl =
                (std::fmod(s.phase * 57.29578f + (side > 0 ? 0.0f : 180.0f), 360.0f)) * s.swim;
            const float busy = std::sin(s.phase * 1.5f + (side > 0 ? 0.0f : 1.6f)) * 25.0f * s.work;
            p.rotation = pitch(walkArm - 72.0f * s.carry * (1.0f - s.swim) - crawl - 165.0f * s.slide -
                               15.0f * s.sit + busy);
            break;
        }
        case PosePart::Head:
            p.rotation = pitch(std::sin(s.phase * 2.0f) * 3.0f * s.walk * ground - 30.0f * s.swim);
            break;
        case PosePart::None:
            break;
    }
    return p;
}

void Poser::begin(double time) {
    ++frame_;
    // The first frame has no earlier time and gets 0. Time running backwards also gives 0, and a
    // long gap counts as a quarter second at most.
    dt_ = lastTime_ < 0.0 ? 0.0f : static_cast<float>(std::clamp(time - lastTime_, 0.0, 0.25));
    lastTime_ = time;
}

const PoseState& Poser::state(const Animator& a) {
    auto [it, fresh] = states_.try_emplace(&a);
    PoseState& s = it->second;
    const float dt = fresh ? 1.0f : dt_;  // a new character starts in its pose, not easing into it
    // A second request in the same frame gets the same state, so the phase does not advance twice.
    if (s.seen == frame_) return s;
    s.seen = frame_;
    s.walk = approach(s.walk, a.getBool("walk"), dt);
    s.swim = approach(s.swim, a.getBool("swim"), dt);
    s.carry = approach(s.carry, a.getBool("carry"), dt);
    s.sit = approach(s.sit, a.getBool("sit"), dt);
    s.slide = approach(s.slide, a.getBool("slide"), dt);
    // Producers fire "work" and "idle" triggers; a worker is busy while the last of the two was "work".
    s.work = approach(s.work, a.getBool("work") || a.triggerCount("work") > a.triggerCount("idle"), dt);
    // Spreads the starting phases so that characters who appear together do not move in step. The
    // remainder by 4096 keeps the float product small enough to stay precise.
    if (fresh) s.phase = std::fmod(static_cast<float>(met_++ % 4096u) * kGoldenAngle, kTwoPi);
    const float rate = (s.swim > 0.5f ? 1.1f : 1.7f) * std::max(0.0f, a.speed);
    // Uses dt_, not the full second given to a new character. The wrap comes after 100 whole turns
    // because the working arms run at 1.5 times the phase: 100 turns become 150 whole ones and
    // nothing jumps, while wrapping after one turn would cut them off halfway.
    s.phase = std::fmod(s.phase + dt_ * rate * kTwoPi, kTwoPi * 100.0f);
    return s;
}

void Poser::end() {
    // States are keyed by the animator's address, so one left behind could be picked up by a later
    // animator at the same address. The address is not followed here, so the animator may already
    // be gone.
    for (auto it = states_.begin(); it != states_.end();)
        it = it->second.seen == frame_ ? std::next(it) : states_.erase(it);
}

}  // namespace resort::gfx
