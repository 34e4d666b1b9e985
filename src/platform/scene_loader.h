// Scene files: JSON scenes and templates turned into scene objects (format: docs/scene-format.md).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace resort {

class Engine;
class Scene;

// A refused scene file or template: one message naming the file, the object path and the field.
class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Loads "<sceneDir>/<name>.json"; the name is a plain file stem, never a path.
std::unique_ptr<Scene> loadSceneByName(Engine& engine, const std::string& name);
// Loads a scene file by path; the scene is named after the file's stem.
std::unique_ptr<Scene> loadSceneFile(Engine& engine, const std::string& path);
// Loads a scene from text; `name` names the scene and the file in messages.
std::unique_ptr<Scene> loadSceneFromString(Engine& engine, std::string_view json, const std::string& name);

// Every call returns a fully built scene (finishLoading done) that is not yet installed, or throws
// SceneError and leaves nothing behind.

}  // namespace resort
