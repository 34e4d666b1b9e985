// Placeholder until the real backend lands; delete this file when it does.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/scene.h"
#include "platform/scene_loader.h"

namespace resort {
std::unique_ptr<Scene> loadSceneByName(Engine&, const std::string&) { throw std::runtime_error("no loader"); }
GameObject& Scene::instantiate(const Template&, const Vec3&, const Quat&) { throw std::runtime_error("no loader"); }
GameObject& Scene::instantiate(const Template&, Transform&) { throw std::runtime_error("no loader"); }
}  // namespace resort
