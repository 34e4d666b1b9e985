/*
 * Launches the engine and advances it by a fixed step per frame, whatever the wall clock says. In
 * each frame the bot acts first, the engine moves on, and the timeline then samples the result.
 * After the loop the store is closed, the summary printed and the state dump written.
 */
#include "app/headless.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/autoplay.h"
#include "app/launch.h"
#include "app/state_dump.h"
#include "app/timeline.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene_loader.h"

namespace resort {

int runHeadless(const Options& options) {
    // Checked ahead of launch, so a bad path ends the run before the store is opened.
    if (!options.timelinePath.empty())
        if (const std::string problem = Timeline::checkPath(options.timelinePath); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 2;
        }
    std::unique_ptr<Engine> engine;
    try {
        engine = launch(options, true);
    } catch (const LaunchError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        return 2;
    }

    constexpr float kFrame = 1.0f / 60.0f;
    // Rounds to the nearest frame: 0.01 s is 0.6 frames and runs 1, while 0.005 s is 0.3 and runs
    // none.
    const auto frames = static_cast<uint64_t>(std::llround(options.seconds * 60.0));
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<Autoplay> bot;
    if (options.autoplay) bot = std::make_unique<Autoplay>(*engine);
    std::unique_ptr<Timeline> timeline;
    try {
        if (!options.timelinePath.empty()) {
            timeline = std::make_unique<Timeline>(options.timelinePath);
            // An extra sample before the first frame, so the starting state is seen too.
            timeline->sample(*engine);
        }
        for (uint64_t i = 0; i < frames; ++i) {
            // Steps before the frame, so taps the bot pushes are already queued when the frame
            // runs.
            if (bot) bot->step();
            engine->frame(kFrame);
            if (timeline) timeline->sample(*engine);
        }
        if (timeline) timeline->close();
    } catch (const SceneError& e) {
        // A scene that fails to reload mid-run: what was saved stays saved.
        std::fprintf(stderr, "resort: %s\n", e.what());
        engine->prefs().close();
        return 2;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "resort: %s\n", e.what());
        engine->prefs().close();
        return 2;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double fps = wall > 0.0 ? static_cast<double>(frames) / wall : 0.0;

    engine->prefs().close();
    std::printf("%s\n", summaryLine(*engine, fps).c_str());
    if (!options.dumpStatePath.empty()) {
        // A failed dump still returns 2, although the store is closed and the summary printed by
        // then.
        try {
            writeStateDump(*engine, options.dumpStatePath);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "resort: %s\n", e.what());
            return 2;
        }
    }
    return 0;
}

}  // namespace resort
