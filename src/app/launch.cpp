#include "app/launch.h"

#include "app/stored_values.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "platform/ui_sound.h"

namespace resort {

std::string sceneDirectory() {
    if (const char* dir = std::getenv("RESORT_SCENE_DIR"); dir && *dir) return dir;
    return std::string(RESORT_ASSET_DIR) + "/scenes";
}

std::unique_ptr<Engine> launch(const Options& options, bool headless) {
    EngineConfig config;
    config.seed = options.seed;
    config.sceneDir = sceneDirectory();
    config.headless = headless;
    auto engine = std::make_unique<Engine>(config);

    if (!options.scenePath.empty()) {
        // The scene file stands in for the resort, also when the game restarts the level.
        const std::string path = options.scenePath;
        engine->sceneLoader = [path](Engine& e, const std::string& name) {
            if (name == "Scene2" || name == std::filesystem::path(path).stem().string()) {
                auto scene = loadSceneFile(e, path);
                return scene;
            }
            return loadSceneByName(e, name);
        };
    }

    if (!options.inputPath.empty()) {
        try {
            engine->input().push(loadPointerScript(options.inputPath));
        } catch (const PointerScriptError& e) {
            throw LaunchError{std::string("resort: ") + e.what()};
        }
    }

    // Everything that can refuse the launch is checked before the store file is touched.
    std::unique_ptr<Scene> first;
    try {
        first = engine->buildScene("Scene2");
    } catch (const SceneError& e) {
        throw LaunchError{std::string("resort: ") + e.what()};
    }

    const std::string prefsPath = options.prefsPath.empty() ? defaultPrefsPath() : options.prefsPath;
    auto prefs = std::make_unique<PrefStore>(prefsPath);
    const PrefOpenReport& report = prefs->openReport();
    if (report.outcome == PrefOpenReport::Outcome::unavailable)
        throw LaunchError{"resort: " + report.message};
    // A store moved aside has already said so through the log.
    dropImpossibleValues(*prefs);
    engine->setPrefs(std::move(prefs));

    // Every screen the game shows can switch the sound, by pointer as well as by key.
    engine->onSceneLoaded = [](Scene& scene) { addSoundButton(scene); };
    applyStoredSound(*engine);
    engine->setScene(std::move(first));
    return engine;
}

}  // namespace resort
