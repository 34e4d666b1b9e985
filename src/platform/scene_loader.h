// Scene files: JSON scenes and templates turned into scene objects.
#pragma once

#include <memory>
#include <string>

namespace resort {

class Engine;
class Scene;

// Loads "<sceneDir>/<name>.json"; throws SceneError with the file, object path and field.
std::unique_ptr<Scene> loadSceneByName(Engine& engine, const std::string& name);

}  // namespace resort
