// Animation controller state: named boolean and trigger parameters and a playback speed. The renderer
// poses characters from these values; game code and tests read them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class MeshRenderer;

// Parts of a character that the renderer poses.
enum class PosePart : uint8_t { None, Model, LegL, LegR, ArmL, ArmR, Head };

class Animator : public Component {
  public:
    RESORT_COMPONENT(Animator)

    // Unknown names read false; setting one creates it.
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;

    // A trigger stays set until it is consumed (by the pose code, through consumeTrigger) or reset, or
    // until the end of the frame after the one that set it, whichever comes first. So a trigger set
    // during any step of frame N is still readable by everything that runs in frame N + 1.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    // True once for a set trigger, which it clears.
    bool consumeTrigger(std::string_view name);
    // How many times setTrigger has been called for this name (never reset; for tests and the dump).
    int triggerCount(std::string_view name) const;

    float speed = 1.0f;
    // Which procedural pose set the renderer uses ("customer", "hero"...); free text.
    std::string controller;

    const std::vector<std::pair<std::string, bool>>& bools() const { return bools_; }

    // What the renderer poses and colours, found by name among the character's descendants (not inside
    // another character), two spellings for each limb. The names are read when the parts are first
    // looked up and again whenever the scene's object tree changes.
    std::string modelPart = "Model";
    std::string leftLegPart = "LegL", leftLegAlias = "LeftLeg";
    std::string rightLegPart = "LegR", rightLegAlias = "RightLeg";
    std::string leftArmPart = "ArmL", leftArmAlias = "LeftArm";
    std::string rightArmPart = "ArmR", rightArmAlias = "RightArm";
    std::string headPart = "Head";
    // The child whose first material colourless parts of the character take (the skin the game gives).
    std::string bodyPart = "Body";

    // The part an object of this name is.
    PosePart partNamed(std::string_view name) const;
    struct PosedPart {
        const Transform* transform;
        PosePart part;
    };
    // The posed descendants, looked up again only after the scene's object tree has changed.
    const std::vector<PosedPart>& posedParts() const;
    // The body child's mesh renderer, or null; looked up like the parts.
    const MeshRenderer* bodyRenderer() const;

    void visitFields(FieldVisitor& v) override;

  private:
    struct Trigger {
        std::string name;
        bool set = false;
        uint64_t setFrame = 0;
        int count = 0;
    };
    uint64_t frameNow() const;
    Trigger* findTrigger(std::string_view name);
    const Trigger* findTrigger(std::string_view name) const;

    // Few parameters per controller: flat lists beat maps here.
    std::vector<std::pair<std::string, bool>> bools_;
    std::vector<Trigger> triggers_;

    void findParts() const;
    mutable std::vector<PosedPart> parts_;
    mutable const MeshRenderer* body_ = nullptr;
    mutable uint64_t partsVersion_ = 0;
    mutable bool partsFound_ = false;
};

}  // namespace resort
