#include "scenery/camera_follow.h"

#include <algorithm>

#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(CameraFollow);

void CameraFollow::visitFields(FieldVisitor& v) {
    v("target", target);
    v("smoothSpeed", smoothSpeed);
}

void CameraFollow::start() {
    if (!target) return;
    offset = transform().position() - target->transform().position();
    measured_ = true;
}

void CameraFollow::update() {
    // Without a target the camera stays where it is; a target given later is measured when it comes.
    if (!target) return;
    if (!measured_) start();
    const float s = smoothSpeed == smoothSpeed ? std::clamp(smoothSpeed, 0.0f, 1.0f) : 0.0f;
    Transform& t = transform();
    const Vec3 p = t.position();
    t.setPosition(p + (target->transform().position() + offset - p) * s);
}

}  // namespace resort
