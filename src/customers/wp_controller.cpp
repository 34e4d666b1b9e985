/*
 * Registers the waypoint component and exposes its kind and seat angle by name.
 */
#include "customers/wp_controller.h"

#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(WPController);

void WPController::visitFields(FieldVisitor& v) {
    v("wayPointType", wayPointType);
    v("sitAngle", sitAngle);
}

}  // namespace resort
