/*
 * Holds a character's parameters in short lists searched by name, and finds the body parts to be
 * posed by walking the object tree. Setting a trigger stamps it with the current frame, and its
 * expiry is worked out when it is read, so no per-frame cleanup is needed. The part lookup is
 * cached against the scene's structure version and redone on the first request after that changes.
 */
#include "platform/animator.h"

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Animator);

void Animator::visitFields(FieldVisitor& v) {
    v("speed", speed);
    v("controller", controller);
}

void Animator::setBool(std::string_view name, bool value) {
    for (auto& [n, b] : bools_)
        if (n == name) {
            b = value;
            return;
        }
    bools_.emplace_back(std::string(name), value);
}

bool Animator::getBool(std::string_view name) const {
    for (const auto& [n, b] : bools_)
        if (n == name) return b;
    return false;
}

uint64_t Animator::frameNow() const {
    return engine().time().frameCount;
}

// The pointer leads into triggers_, so it is good only until setTrigger() adds a new name, which
// may move the list.
Animator::Trigger* Animator::findTrigger(std::string_view name) {
    for (Trigger& t : triggers_)
        if (t.name == name) return &t;
    return nullptr;
}

const Animator::Trigger* Animator::findTrigger(std::string_view name) const {
    for (const Trigger& t : triggers_)
        if (t.name == name) return &t;
    return nullptr;
}

void Animator::setTrigger(std::string_view name) {
    Trigger* t = findTrigger(name);
    if (!t) {
        triggers_.push_back(Trigger{std::string(name)});
        t = &triggers_.back();
    }
    t->set = true;
    // Setting a trigger that is already set renews its frame, and with it the time it stays
    // readable.
    t->setFrame = frameNow();
    ++t->count;
}

void Animator::resetTrigger(std::string_view name) {
    if (Trigger* t = findTrigger(name)) t->set = false;
}

bool Animator::isTriggerSet(std::string_view name) const {
    const Trigger* t = findTrigger(name);
    // A trigger set in frame 10 reads true in frames 10 and 11 and false from 12 on, even though
    // its flag is still up.
    return t && t->set && frameNow() <= t->setFrame + 1;
}

bool Animator::consumeTrigger(std::string_view name) {
    if (!isTriggerSet(name)) return false;
    // Cannot be null here, since isTriggerSet() has just found the name.
    findTrigger(name)->set = false;
    return true;
}

int Animator::triggerCount(std::string_view name) const {
    const Trigger* t = findTrigger(name);
    return t ? t->count : 0;
}

PosePart Animator::partNamed(std::string_view n) const {
    if (n == modelPart) return PosePart::Model;
    if (n == leftLegPart || n == leftLegAlias) return PosePart::LegL;
    if (n == rightLegPart || n == rightLegAlias) return PosePart::LegR;
    if (n == leftArmPart || n == leftArmAlias) return PosePart::ArmL;
    if (n == rightArmPart || n == rightArmAlias) return PosePart::ArmR;
    if (n == headPart) return PosePart::Head;
    return PosePart::None;
}

// Const because it fills only the mutable cache. The walk uses its own stack and goes on below a
// matched part, so limbs nested under the model are found as well.
void Animator::findParts() const {
    parts_.clear();
    const GameObject& self = gameObject();
    // Inactive parts are listed too: switching one on does not change the tree.
    std::vector<const Transform*> open(self.transform().children().begin(),
                                       self.transform().children().end());
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        const GameObject& g = t->gameObject();
        // Skipping here also drops everything below the destroyed object.
        if (g.destroyed()) continue;
        // Recorded before the Animator test, so a nested character whose own name matches is
        // listed though its children are not.
        if (const PosePart part = partNamed(g.name()); part != PosePart::None) parts_.push_back({t, part});
        if (g.getComponent<Animator>()) continue;  // a character of its own poses what is inside it
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
    const GameObject* body = self.findChild(bodyPart);
    body_ = body ? body->getComponent<MeshRenderer>() : nullptr;
    partsVersion_ = scene().structureVersion();
    partsFound_ = true;
}

const std::vector<Animator::PosedPart>& Animator::posedParts() const {
    // partsFound_ covers the first call, when the initial version 0 might happen to equal the
    // scene's. The returned list is refilled in place, so do not hold on to it across tree
    // changes.
    if (!partsFound_ || partsVersion_ != scene().structureVersion()) findParts();
    return parts_;
}

const MeshRenderer* Animator::bodyRenderer() const {
    if (!partsFound_ || partsVersion_ != scene().structureVersion()) findParts();
    return body_;
}

}  // namespace resort
