#include "stations/kitchen/rice_setup.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(RiceSetup);

void RiceSetup::visitFields(FieldVisitor& v) {
    v("corn_yellow", corn_yellow);
    v("step", step);
    v("sizex", sizex);
    v("sizez", sizez);
    v("xstart", xstart);
    v("zstart", zstart);
}

// The sums stay in single precision on purpose: how many plants a row gets depends on the start value
// (20 from 0, 21 from 1 with the defaults), and the field is laid out that way. A step that cannot move
// the sum forward would never end the loop, so such a field plants nothing.
void RiceSetup::start() {
    if (!corn_yellow || !(step > 0.0f) || !std::isfinite(step)) return;
    if (!std::isfinite(xstart + sizex) || !std::isfinite(zstart + sizez)) return;
    Random& random = engine().random();
    for (float z = zstart; z < zstart + sizez; z += step) {
        if (z + step == z) return;
        for (float x = xstart; x < xstart + sizex; x += step) {
            if (x + step == x) return;
            GameObject& plant = scene().instantiate(corn_yellow, transform());
            plant.transform().setPositionAndRotation(
                Vec3(x, 0.0f, z), eulerDegrees(Vec3(-90.0f, random.real(-180.0f, 180.0f), 0.0f)));
        }
    }
}

}  // namespace resort
