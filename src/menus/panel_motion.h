// What every menu panel does on opening and closing: slide its anchored vertical position, raise or lower
// its virtual camera, hide or show the joystick layer; and the balance and save the menus use.
#pragma once

#include "platform/object.h"

namespace resort {

class GameManager;
class PrefStore;
class VirtualCamera;

namespace panel {

// Anchored vertical positions of a panel in view and out of view, and the slide's length.
inline constexpr float kOpenY = -300.0f;
inline constexpr float kClosedY = -3000.0f;
inline constexpr float kSlideTime = 0.2f;
// Camera priorities of a menu's view while it is open and after.
inline constexpr int kCameraOpen = 100;
inline constexpr int kCameraClosed = 5;

// Tweens the object's anchored vertical position to `y` (eased out) over kSlideTime.
void slide(GameObject& panel, float y);
void showJoystick(const ObjectRef& joystick, bool shown);
void setCamera(const Ref<VirtualCamera>& camera, int priority);
// Shows or hides a full-screen blocker that keeps presses off the game while a menu is up.
void showBackdrop(const ObjectRef& backdrop, bool shown);

// The balance a purchase is tested against; 0 without a game manager.
float balance(const GameManager* gm);
// Makes every write so far durable: purchases must survive a kill right after them.
void savePurchase(PrefStore& prefs);

}  // namespace panel
}  // namespace resort
