/*
 * Gives the menus shared helpers for their panel, camera, joystick layer and backdrop. Each of
 * these skips a missing target, so a menu can be wired up without some of them.
 */
#include "menus/panel_motion.h"

#include "core/game_manager.h"
#include "platform/camera.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort::panel {

void slide(GameObject& panel, float y) {
    // The tween is bound to the rectangle's own object, so it stops before the rectangle can go.
    UiRect* rect = panel.getComponent<UiRect>();
    if (!rect) return;
    // Only y is read and written, so the panel keeps its horizontal place. The callbacks hold a
    // bare pointer to the rectangle, which makes the binding to the panel necessary.
    panel.scene().tweens().valueTo(
        panel, [rect] { return rect->anchoredPosition.y; }, y, kSlideTime,
        [rect](float v) { rect->anchoredPosition.y = v; });
}

void showJoystick(const ObjectRef& joystick, bool shown) {
    if (joystick) joystick->setActive(shown);
}

void setCamera(const Ref<VirtualCamera>& camera, int priority) {
    if (camera) camera->setPriority(priority);
}

void showBackdrop(const ObjectRef& backdrop, bool shown) {
    if (backdrop) backdrop->setActive(shown);
}

float balance(const GameManager* gm) {
    return gm ? gm->MoneyAmount() : 0.0f;
}

void savePurchase(PrefStore& prefs) {
    prefs.saveDurable();
}

}  // namespace resort::panel
