#include "player/money_stack_holder.h"

#include <algorithm>
#include <cmath>

#include "platform/fields.h"
#include "player/hero.h"

namespace resort {

RESORT_REGISTER_COMPONENT(MoneyStackHolder);

namespace {
// The hero sends a note to this height times (n - 2) above its flight parent, n being its count of
// notes once that note has set off.
constexpr float kFlightStep = 0.15f;
// Flights into a tall stack are packed this tight at most, so notes in the air stay a visible size.
constexpr float kMinFlightScale = 0.1f;
}  // namespace

void MoneyStackHolder::visitFields(FieldVisitor& v) {
    v("stack", stack);
    v("flightParent", flightParent);
    v("hero", hero);
    v("noteHeight", noteHeight);
    v("easeFrom", easeFrom);
    v("maxHeight", maxHeight);
    v("widthPerDecade", widthPerDecade);
    v("maxWidth", maxWidth);
}

float MoneyStackHolder::DrawnHeight(double notes) const {
    if (!(notes > 0.0) || !(noteHeight > 0.0f)) return 0.0f;
    const double x = notes * noteHeight;
    const double knee = std::clamp(easeFrom, 0.0f, maxHeight);
    if (x <= knee) return static_cast<float>(x);
    const double room = maxHeight - knee;
    if (!(room > 0.0)) return maxHeight;
    // Leaves the straight line with the same slope and closes in on the cap without reaching past it.
    return static_cast<float>(knee + room * -std::expm1(-(x - knee) / room));
}

float MoneyStackHolder::Spread(double notes) const {
    if (!(noteHeight > 0.0f) || !(maxHeight > 0.0f)) return 1.0f;
    const double full = maxHeight / noteHeight;
    if (!(notes > full)) return 1.0f;
    const double w = 1.0 + widthPerDecade * std::log10(notes / full);
    return static_cast<float>(std::clamp(w, 1.0, static_cast<double>(std::max(maxWidth, 1.0f))));
}

void MoneyStackHolder::start() {
    basePosition_ = transform().localPosition();
    baseScale_ = transform().localScale();
    appliedScaleY_ = -1.0f;
    appliedFlying_ = -1;
    update();
}

void MoneyStackHolder::update() {
    if (!stack) return;
    const float scaleY = stack->transform().localScale().y;
    const int flying = hero ? hero->stackNumber : static_cast<int>(std::max(scaleY, 0.0f) * 0.5f);
    if (scaleY == appliedScaleY_ && flying == appliedFlying_) return;
    Apply(scaleY, flying);
}

void MoneyStackHolder::Apply(float stackScaleY, int flying) {
    appliedScaleY_ = stackScaleY;
    appliedFlying_ = flying;
    const double notes = stackScaleY > 0.0f ? static_cast<double>(stackScaleY) * 0.5 : 0.0;
    const float height = DrawnHeight(notes);
    const float spread = Spread(notes);

    // An empty stack is hidden; keep the one-note scale so nothing divides by zero.
    const float scaleY = notes > 0.0 ? height / stackScaleY : noteHeight * 0.5f;
    transform().setLocalScale(Vec3(baseScale_.x * spread, scaleY, baseScale_.z * spread));

    // The bottom stays where the scene put it and the side against the hero's back stays there too: the
    // bundle grows up and away from the hero.
    const float depth = std::fabs(baseScale_.z * stack->transform().localScale().z);
    const float away = basePosition_.z < 0.0f ? -1.0f : 1.0f;
    const Vec3 bottom = basePosition_ + Vec3(0.0f, 0.0f, away * (spread - 1.0f) * depth * 0.5f);
    transform().setLocalPosition(bottom + Vec3(0.0f, height * 0.5f, 0.0f));

    if (!flightParent) return;
    const double x = notes * noteHeight;
    const double room = maxHeight - std::clamp(easeFrom, 0.0f, maxHeight);
    double slope = noteHeight;
    if (x > easeFrom && room > 0.0) slope = noteHeight * std::exp(-(x - easeFrom) / room);
    const float scale = std::clamp(static_cast<float>(slope) / kFlightStep, kMinFlightScale, 1.0f);

    const Transform* parent = transform().parent();
    const Vec3 top = bottom + Vec3(0.0f, height, 0.0f);
    const Vec3 topWorld = parent ? parent->transformPoint(top) : top;
    Transform& fp = flightParent->transform();
    const Vec3 topThere = fp.parent() ? fp.parent()->inverseTransformPoint(topWorld) : topWorld;
    fp.setLocalScale(Vec3(scale));
    fp.setLocalPosition(topThere -
                        Vec3(0.0f, scale * kFlightStep * (static_cast<float>(flying) - 2.0f), 0.0f));
}

}  // namespace resort
