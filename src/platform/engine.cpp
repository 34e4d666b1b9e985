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
    fixedAccumulator_ = 0;
    if (onSceneLoaded) onSceneLoaded(*scene_);
    return *scene_;
}

template <class Fn>
void Engine::asFixedStep(Fn&& fn) {
    struct Restore {
        GameTime& t;
        ~Restore() {
            t.inFixedStep = false;
            t.deltaTime = t.frameDelta;
        }
    } restore{time_};
    time_.inFixedStep = true;
    time_.deltaTime = GameTime::kFixedStep;
    fn();
}

void Engine::fixedSteps() {
    while (spanReached(fixedAccumulator_, GameTime::kFixedStepTicks)) {
        fixedAccumulator_ -= GameTime::kFixedStepTicks;
        ++time_.fixedStepCount;
        asFixedStep([&] {
            Physics& physics = scene_->physics();
            {
                PhaseTimer timer(profile_, FrameProfile::Physics);
                physics.simulate(GameTime::kFixedStep);
            }
            PhaseTimer timer(profile_, FrameProfile::ZoneEvents);
            physics.deliverZoneEvents();
        });
    }
}

Ticks Engine::advanceClock(float dt) {
    dt *= time_.timeScale;
    const Ticks step = toTicks(dt);
    time_.ticks += step;
    time_.time = static_cast<double>(time_.ticks) / static_cast<double>(kTicksPerSecond);
    time_.deltaTime = dt;
    time_.frameDelta = dt;
    ++time_.frameCount;
    return step;
}

void Engine::frame(float dt) {
    if (!scene_) return;
    fixedAccumulator_ += advanceClock(dt);
    Scene& scene = *scene_;

    FrameProfile* const p = profile_;
    if (p) ++p->frames;
    {
        PhaseTimer t(p, FrameProfile::Input);
        input_->beginFrame(time_.time);  // 1. input edges
    }
    fixedSteps();  // 2. physics and zone events
    {
        PhaseTimer t(p, FrameProfile::Start);
        scene.startPending();  // 3. start
    }
    {
        PhaseTimer t(p, FrameProfile::Behaviours);
        scene.updateBehaviours();  // 4. update
    }
    {
        PhaseTimer t(p, FrameProfile::Crowd);
        scene.navigation().update(dt);  // agents move and write their poses
    }
    {
        PhaseTimer t(p, FrameProfile::Tweens);
        scene.tweens().update();  // 5. tweens and delayed calls
    }
    {
        PhaseTimer t(p, FrameProfile::Routines);
        scene.routines().update();  // 6. routines
    }
    {
        PhaseTimer t(p, FrameProfile::Cameras);
        scene.cameras().update(dt);  // 7. cameras
    }
    if (onRender) {
        PhaseTimer t(p, FrameProfile::Render);
        onRender(scene);  // 8. render
    }
    {
        PhaseTimer t(p, FrameProfile::Cleanup);
        // Exits owed to colliders that left during the frame are zone events, and read the clock as such.
        asFixedStep([&] { scene.physics().deliverLostContacts(); });
        scene.flushDestroyed();
        prefs_->flushIfDue();  // held saves go out once their window ends; refused ones once the disk allows
    }

    if (!pendingScene_.empty()) {
        const std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(name);
    }
}

}  // namespace resort
