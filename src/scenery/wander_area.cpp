/*
 * Clamps its object's x and z to the rectangle on each update and leaves the height alone.
 */
#include "scenery/wander_area.h"

#include <algorithm>

#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(WanderArea);

void WanderArea::visitFields(FieldVisitor& v) {
    v("cornerA", cornerA);
    v("cornerB", cornerB);
}

void WanderArea::update() {
    Transform& t = transform();
    const Vec3 p = t.position();
    // Sorting each axis gives clamp the lo <= hi it requires; the Vec2's y holds world z.
    const Vec2 lo = glm::min(cornerA, cornerB), hi = glm::max(cornerA, cornerB);
    const Vec3 kept(std::clamp(p.x, lo.x, hi.x), p.y, std::clamp(p.z, lo.y, hi.y));
    if (kept != p) t.setPosition(kept);
}

}  // namespace resort
