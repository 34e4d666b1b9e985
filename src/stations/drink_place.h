// A station's delivery zone: the hero and the assistants serve the station's seated customer while they
// stand in it, and a sushi travelling the conveyor through it is caught and served as fast food.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Table;

class DrinkPlace : public Behaviour {
  public:
    RESORT_COMPONENT(DrinkPlace)

    static constexpr float kLayTime = 0.1f;
    static constexpr float kEatenAfter = 0.22f;

    // Where a caught sushi is laid on the station.
    ObjectRef food1;

    void visitFields(FieldVisitor& v) override;
    void onZoneEnter(Collider& other) override;

    // The station this zone serves: the Table on the zone's grandparent, or null.
    Table* station() const;
    // Sushi caught off the conveyor since start (for the state dump).
    int caught() const { return caught_; }

  private:
    int caught_ = 0;
};

}  // namespace resort
