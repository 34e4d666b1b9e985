// A decoration: plants a field, a grid of copies of one plant, each turned at random about its stem.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class RiceSetup : public Behaviour {
  public:
    RESORT_COMPONENT(RiceSetup)

    Template corn_yellow;
    float step = 0.2f;
    float sizex = 4.0f;
    float sizez = 4.0f;
    // World coordinates of the grid's first corner; the grid ignores where the parent stands.
    float xstart = 0.0f;
    float zstart = 0.0f;

    void visitFields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace resort
