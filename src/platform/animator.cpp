#include "platform/animator.h"

#include "platform/engine.h"
#include "platform/fields.h"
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
    t->setFrame = frameNow();
    ++t->count;
}

void Animator::resetTrigger(std::string_view name) {
    if (Trigger* t = findTrigger(name)) t->set = false;
}

bool Animator::isTriggerSet(std::string_view name) const {
    const Trigger* t = findTrigger(name);
    return t && t->set && frameNow() <= t->setFrame + 1;
}

bool Animator::consumeTrigger(std::string_view name) {
    if (!isTriggerSet(name)) return false;
    findTrigger(name)->set = false;
    return true;
}

int Animator::triggerCount(std::string_view name) const {
    const Trigger* t = findTrigger(name);
    return t ? t->count : 0;
}

}  // namespace resort
