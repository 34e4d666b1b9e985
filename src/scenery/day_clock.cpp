/*
 * Turns the local hour into a 0 to 1 distance from noon, stores it on the sun and blends the
 * colour of the light on the sun's object by it. The hour is read at start and again whenever the
 * interval has run out.
 */
#include "scenery/day_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/render.h"
#include "scenery/local_hour.h"
#include "scenery/sun.h"

namespace resort {

RESORT_REGISTER_COMPONENT(DayClock);

void DayClock::visitFields(FieldVisitor& v) {
    v("sun", sun);
    v("noonHour", noonHour);
    v("spanHours", spanHours);
    v("interval", interval);
    v("noonColor", noonColor);
    v("lowColor", lowColor);
}

// With noonHour 12 and spanHours 6, 15:00 gives 0.5, and 18:00 or later in the evening gives 1.
float DayClock::DayTimeAt(float hour) const {
    if (!(spanHours > 0.0f)) return 0.0f;
    // Distance from noon around the clock face: 23:00 is two hours from 01:00, not twenty-two.
    float d = std::fabs(std::fmod(hour - noonHour, 24.0f));
    if (d > 12.0f) d = 24.0f - d;
    return std::clamp(d / spanHours, 0.0f, 1.0f);
}

void DayClock::start() {
    Read();
}

void DayClock::update() {
    if (engine().time().time >= nextRead_) Read();
}

void DayClock::Read() {
    // The 0.1 s floor keeps a zero or negative interval from causing a read every frame.
    nextRead_ = engine().time().time + std::max(interval, 0.1f);
    SetHour(LocalHourOfDay());
}

void DayClock::SetHour(float hour) {
    if (!sun) return;
    const float t = DayTimeAt(hour);
    sun->dayTime = t;
    if (Light* light = sun->gameObject().getComponent<Light>())
        light->color = glm::mix(noonColor, lowColor, t);
}

}  // namespace resort
