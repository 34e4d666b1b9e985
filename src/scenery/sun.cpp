#include "scenery/sun.h"

#include <algorithm>

#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Sun);

void Sun::visitFields(FieldVisitor& v) {
    v("dayTime", dayTime);
}

Vec3 Sun::EulerAt(float t) {
    // A NaN would tilt the light into nonsense; treat it as noon.
    t = t == t ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    return Vec3(90.0f - 40.0f * t, 90.0f, 90.0f);
}

void Sun::update() {
    transform().setEulerAngles(EulerAt(dayTime));
}

}  // namespace resort
