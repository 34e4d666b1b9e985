#include "platform/engine.h"

#include <stdexcept>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort {

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      input_(std::make_unique<Input>()),
      prefs_(std::make_unique<PrefStore>(config_.prefsPath)),
      audio_(std::make_unique<Audio>()),
      services_(std::make_unique<Services>()) {}

Engine::~Engine() {
    // The scene's components may still talk to the services while they are torn down.
    scene_.reset();
}

void Engine::setPrefs(std::unique_ptr<PrefStore> prefs) {
    prefs_ = std::move(prefs);
}
void Engine::setAudio(std::unique_ptr<Audio> audio) {
    audio_ = std::move(audio);
}

std::unique_ptr<Scene> Engine::buildScene(const std::string& name) {
    return sceneLoader ? sceneLoader(*this, name) : loadSceneByName(*this, name);
}

Scene& Engine::loadSceneNow(const std::string& name) {
    // Build first: a scene that fails to load leaves the running one in place.
    return setScene(buildScene(name));
}

Scene& Engine::setScene(std::unique_ptr<Scene> scene) {
    if (!scene) throw std::invalid_argument("setScene: no scene");
    scene_.reset();
    scene_ = std::move(scene);
    input_->setPointerTarget(&scene_->ui());  // presses over buttons go to the UI first
    fixedAccumulator_ = 0.0;
    if (onSceneLoaded) onSceneLoaded(*scene_);
    return *scene_;
}

void Engine::fixedSteps(float dt) {
    fixedAccumulator_ += dt;
    // A small tolerance keeps 0.02 s frames from drifting into an extra or a missing step.
    constexpr double kEps = 1e-7;
    while (fixedAccumulator_ + kEps >= GameTime::kFixedStep) {
        fixedAccumulator_ -= GameTime::kFixedStep;
        time_.inFixedStep = true;
        time_.deltaTime = GameTime::kFixedStep;
        ++time_.fixedStepCount;
        scene_->physics().fixedStep(GameTime::kFixedStep);
        time_.inFixedStep = false;
        time_.deltaTime = time_.frameDelta;
    }
}

void Engine::frame(float dt) {
    if (!scene_) return;
    dt *= time_.timeScale;
    time_.time += dt;
    time_.deltaTime = dt;
    time_.frameDelta = dt;
    ++time_.frameCount;
    Scene& scene = *scene_;

    input_->beginFrame(time_.time);       // 1. input edges
    fixedSteps(dt);                       // 2. physics and zone events
    scene.startPending();                 // 3. start
    scene.updateBehaviours();             // 4. update
    scene.navigation().update(dt);        //    agents move and write their poses
    scene.tweens().update(dt);            // 5. tweens and delayed calls
    scene.routines().update(time_.time);  // 6. routines
    scene.cameras().update(dt);           // 7. cameras
    if (onRender) onRender(scene);        // 8. render
    scene.flushDestroyed();
    prefs_->retryIfDue();  // a save refused by a locked or full disk goes through once it can

    if (!pendingScene_.empty()) {
        const std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(name);
    }
}

}  // namespace resort
