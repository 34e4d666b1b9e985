// Drives a Sun from the player's local clock: the sun stands highest at `noonHour` and lowest from
// `spanHours` before or after it, and stays at its lowest through the night so the resort stays lit. A
// Light on the sun's object warms from `noonColor` to `lowColor` as the sun goes down.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Sun;

class DayClock : public Behaviour {
  public:
    RESORT_COMPONENT(DayClock)

    Ref<Sun> sun;
    float noonHour = 13.0f;
    float spanHours = 7.0f;
    // Seconds of game time between readings of the clock; the sun moves too slowly to need more.
    float interval = 5.0f;
    Color noonColor{1.0f, 0.98f, 0.94f, 1.0f};
    Color lowColor{1.0f, 0.84f, 0.66f, 1.0f};

    // The day-time value at a local hour of the day (0 to 24, fractions allowed).
    float DayTimeAt(float hour) const;
    // Sets the sun (and its light's colour) for a local hour.
    void SetHour(float hour);

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

  private:
    void Read();
    double nextRead_ = 0.0;
};

}  // namespace resort
