// The engine: global services (time, random, input, preference store, audio, outside services) and the
// running scene, stepped one frame at a time in a fixed order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/frame_profile.h"
#include "platform/random.h"
#include "platform/time.h"

namespace resort {

class Scene;
class Input;
class PrefStore;
class Audio;
class Services;

struct EngineConfig {
    uint64_t seed = 1;
    std::string prefsPath;  // empty: an in-memory store
    std::string sceneDir;   // where scenes are loaded by name ("<dir>/<name>.json")
    std::string prefabDir;  // where scene files find their prefabs; empty: "prefabs" beside sceneDir
    bool headless = true;
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    const EngineConfig& config() const { return config_; }
    const GameTime& time() const { return time_; }
    Random& random() { return random_; }
    Input& input() const { return *input_; }
    PrefStore& prefs() const { return *prefs_; }
    Audio& audio() const { return *audio_; }
    Services& services() const { return *services_; }

    // The running scene; null before the first load.
    Scene* scene() const { return scene_.get(); }
    // Builds a scene by name through `sceneLoader` without installing it (throws on a bad file).
    std::unique_ptr<Scene> buildScene(const std::string& name);
    // Loads now (throws on a bad file). Used at start-up and by tests.
    Scene& loadSceneNow(const std::string& name);
    // Installs an already built scene (tests build scenes in code).
    Scene& setScene(std::unique_ptr<Scene> scene);
    // Replaces the running scene at the end of the current frame.
    void requestSceneLoad(std::string name) { pendingScene_ = std::move(name); }

    // One frame of `dt` seconds of game time, in the fixed order of the design.
    void frame(float dt);
    // Starts a frame on the game clock only: `dt` (times the time scale) rounded to whole ticks, which
    // it returns. frame() begins with it; benchmarks that drive one step of the frame alone call it.
    Ticks advanceClock(float dt);
    // Called between the cameras and the end of the frame (the window build renders here).
    std::function<void(Scene&)> onRender;
    // Builds a scene by name; the default reads "<sceneDir>/<name>.json". The runner points "Scene2" at
    // the file given on the command line.
    std::function<std::unique_ptr<Scene>(Engine&, const std::string&)> sceneLoader;
    // Called after a new scene has been installed.
    std::function<void(Scene&)> onSceneLoaded;

    // Replaces the preference store (the runner opens the file store after parsing arguments).
    void setPrefs(std::unique_ptr<PrefStore> prefs);
    void setAudio(std::unique_ptr<Audio> audio);

    // Frames add their phases' times to `profile` while it is set (null: no timing at all).
    void setProfile(FrameProfile* profile) { profile_ = profile; }
    FrameProfile* profile() const { return profile_; }

  private:
    void fixedSteps();
    // Runs fn with the clock showing a fixed step, as zone events read it.
    template <class Fn>
    void asFixedStep(Fn&& fn);

    EngineConfig config_;
    GameTime time_;
    Random random_;
    Ticks fixedAccumulator_ = 0;
    std::unique_ptr<Input> input_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<Scene> scene_;
    std::string pendingScene_;
    FrameProfile* profile_ = nullptr;
};

}  // namespace resort
