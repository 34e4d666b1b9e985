// Procedural character poses from animation parameters.
//
// A character is an object with an Animator. Its descendants with these names (the Animator's part
// names, these by default) are posed, each rotated
// about its own local x axis at its own origin (so put a limb's origin at the joint and hang its mesh
// below it as a child, or offset the mesh inside the part):
//   "Model"                     the whole visible body: leans forward to swim, back to slide, bobs walking
//   "LegL" "LegR" (or "LeftLeg" "RightLeg")   swing walking, flutter swimming, bend forward sitting
//   "ArmL" "ArmR" (or "LeftArm" "RightArm")   swing walking, held forward carrying, crawl swimming,
//                                             raised sliding, busy working
//   "Head"                      nods a little walking
// Colourless materials inside a character take the colour of its "Body" child (Animator::bodyPart).
// The parameters read are the booleans "walk", "swim", "carry", "sit", "slide", "work" (also working
// while more "work" than "idle" triggers have been fired); the Animator's speed scales the rhythm. Poses
// ease in and out over a few frames. Game state is never touched: the pose exists only in what is drawn.
#pragma once

#include <string_view>
#include <unordered_map>

#include "platform/animator.h"
#include "platform/math.h"

namespace resort::gfx {

using resort::PosePart;

struct PoseState {
    float walk = 0, swim = 0, carry = 0, sit = 0, slide = 0, work = 0;
    float phase = 0;
    uint64_t seen = 0;
};

// The part an object of this name is, with the Animator's default part names.
PosePart posePartOf(std::string_view objectName);

struct PartPose {
    Quat rotation{kIdentityRotation};
    Vec3 offset{0.0f};
};

// The extra local rotation and offset of a part in a state.
PartPose partPose(PosePart part, const PoseState& s);

class Poser {
  public:
    // Once per drawn frame; `time` is game time (frames may be skipped between calls).
    void begin(double time);
    // The eased state of one character this frame.
    const PoseState& state(const Animator& animator);
    // Forgets characters not seen this frame.
    void end();
    size_t trackedCount() const { return states_.size(); }

  private:
    std::unordered_map<const Animator*, PoseState> states_;
    uint64_t frame_ = 0;
    double lastTime_ = -1.0;
    float dt_ = 0.0f;
    // Characters met so far: each new one starts its stride a golden angle on from the last, so that
    // neighbours walk out of step and two runs of the same game draw the same picture.
    uint32_t met_ = 0;
};

}  // namespace resort::gfx
