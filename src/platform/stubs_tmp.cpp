// Temporary no-op services until their backends land.
#include <stdexcept>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "platform/tween.h"

namespace resort {
void Tweens::update(float) {}
void Tweens::killObject(GameObject&) {}
// The function passed in is dropped without being called, so nothing scheduled through this ever
// happens.
void Tweens::delayedCall(GameObject&, float, std::function<void()>) {}
void Routines::update(double) {}
void Routines::killObject(GameObject&) {}
void Physics::fixedStep(float) {}
void Navigation::update(float) {}
void Cameras::update(float) {}
void Input::beginFrame(double) {}
// The string is ignored: construction opens and reads nothing.
PrefStore::PrefStore(const std::string&) {}
PrefStore::~PrefStore() = default;
// Throws instead of returning a null scene, so a caller stops at the load itself.
std::unique_ptr<Scene> loadSceneByName(Engine&, const std::string&) { throw std::runtime_error("no loader"); }
// The result is a reference and cannot be null, so with no object to return both overloads throw.
GameObject& Scene::instantiate(const Template&, const Vec3&, const Quat&) { throw std::runtime_error("no loader"); }
GameObject& Scene::instantiate(const Template&, Transform&) { throw std::runtime_error("no loader"); }
}  // namespace resort
