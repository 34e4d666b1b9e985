#include "scenery/billboard_slider.h"

#include "platform/camera.h"
#include "platform/fields.h"

namespace resort {

RESORT_REGISTER_COMPONENT(BillboardSlider);

void BillboardSlider::visitFields(FieldVisitor& v) {
    v("mainCamera", mainCamera);
}

// Looking at (own position + camera forward) with the camera's up is the camera's own rotation.
void BillboardSlider::update() {
    if (!mainCamera) return;
    transform().setRotation(mainCamera->transform().rotation());
}

}  // namespace resort
