// Keeps the hero's carried money stack a readable size at any balance: the stack's own scale counts the
// notes, and this holder above it turns that count into a drawn height that grows note by note at first,
// ever more slowly past a knee and never beyond a cap, after which the bundle grows wider instead.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Hero;

class MoneyStackHolder : public Behaviour {
  public:
    RESORT_COMPONENT(MoneyStackHolder)

    // The stack visual, a unit box at this holder's origin whose local scale y is 2 per carried note.
    ObjectRef stack;
    // Where flying notes are parented on their way up (the hero's stack parent); moved and scaled so the
    // next note lands on the drawn top.
    ObjectRef flightParent;
    // Whose note count the flights use.
    Ref<Hero> hero;
    // Drawn height of one note while the stack is short (m).
    float noteHeight = 0.045f;
    // Above this height each further note adds less (m).
    float easeFrom = 0.45f;
    // The drawn stack never grows taller than this (m).
    float maxHeight = 0.7f;
    // Past the notes that fill maxHeight, the footprint grows by this much per tenfold count...
    float widthPerDecade = 0.2f;
    // ...up to this factor of its scene size.
    float maxWidth = 1.6f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    // Drawn height (m) and footprint factor for a number of notes; both rise with the count and stay
    // bounded, also at the largest counts the balance can reach.
    float DrawnHeight(double notes) const;
    float Spread(double notes) const;

  private:
    void Apply(float stackScaleY, int flying);

    // The holder's pose as the scene placed it: the bottom centre and footprint of a one-note stack.
    Vec3 basePosition_{0.0f};
    Vec3 baseScale_{1.0f};
    float appliedScaleY_ = -1.0f;
    int appliedFlying_ = -1;
};

}  // namespace resort
