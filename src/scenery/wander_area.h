// Keeps a wandering creature inside a rectangle of the ground: a step that would leave it is cut at the
// edge, as if it walked into a low wall, and its heading and its wander cycle are left as they are, so
// its next turn takes it back. Put it after the Wander on the same object.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class WanderArea : public Behaviour {
  public:
    RESORT_COMPONENT(WanderArea)

    // World x and z of two opposite corners (either order).
    Vec2 cornerA{-1.0f, -1.0f};
    Vec2 cornerB{1.0f, 1.0f};

    void visitFields(FieldVisitor& v) override;
    void update() override;
};

}  // namespace resort
