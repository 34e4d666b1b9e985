/*
 * Fades the object's own Image between its starting alpha and zero, over and over, with one
 * endless tween.
 */
#include "menus/tutorial_click_show.h"

#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort {

RESORT_REGISTER_COMPONENT(TutorialClickShow);

void TutorialClickShow::start() {
    Image* image = gameObject().getComponent<Image>();
    if (!image) return;
    // Both callbacks test their Ref, so a tween step after the image is gone does nothing.
    scene()
        .tweens()
        .alpha(
            gameObject(), [img = Ref<Image>(image)] { return img ? img->color.a : 0.0f; },
            [img = Ref<Image>(image)](float a) {
                if (img) img->color.a = a;
            },
            0.0f, kBlink)
        .loops(-1, Loop::PingPong);
}

}  // namespace resort
