// A traveller on the conveyor: circles a closed loop of four Bezier quarters round a 5.4 x 10 rectangle
// in its parent's space, `speed` seconds a quarter, for ever. Travellers of different `tip` start on
// opposite sides of the loop.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/tween.h"

namespace resort {

class SushiPath : public Behaviour {
  public:
    RESORT_COMPONENT(SushiPath)

    float speed = 4.0f;
    // 1 starts at the first quarter, any other value at the third.
    int tip = 1;

    static const BezierPath kQuarters[4];

    void visitFields(FieldVisitor& v) override;
    void start() override;

    // One lap: the four quarters one after the other, then the next lap.
    void PathMove();
};

}  // namespace resort
