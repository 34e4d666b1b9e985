#include "app/window_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/launch.h"
#include "platform/engine.h"

#if RESORT_HAS_WINDOW

#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/autoplay.h"
#include "app/save_notice.h"
#include "platform/audio.h"
#include "platform/excerpt.h"
#include "platform/input.h"
#include "platform/numtext.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "platform/services.h"
#include "platform/ui_sound.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_window.h"
#include "platform/window/shapes.h"
#include "platform/window/ui_painter.h"

namespace resort {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kFixedFrame = 1.0 / 60.0;

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The sound device with the clips of the scene's sources made ahead: the beach loop, which the game
// starts in its first frame, is some 15 ms of synthesis, done here beside the programs' build.
std::unique_ptr<gfx::SdlAudio> soundFor(const Engine& engine) {
    auto audio = std::make_unique<gfx::SdlAudio>();
    if (const Scene* scene = engine.scene()) {
        std::vector<AudioSource*> sources;
        scene->findObjectsOfType(sources, true);
        for (const AudioSource* source : sources)
            if (!source->clip.empty()) audio->prepare(source->clip);
    }
    return audio;
}

}  // namespace

WindowStart::WindowStart() = default;
WindowStart::WindowStart(WindowStart&&) noexcept = default;
WindowStart& WindowStart::operator=(WindowStart&&) noexcept = default;
WindowStart::~WindowStart() = default;

WindowStart startWindow(const Options& options, bool hidden) {
    using Clock = std::chrono::steady_clock;
    // Read by the scene loader as well as the renderer: registered before the launch's thread starts.
    gfx::registerShapedMeshes();
    const auto t0 = Clock::now();
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    // The launch touches nothing of GL or SDL, and this thread touches nothing of the engine until it
    // has the engine back.
    auto launched = std::async(std::launch::async, [&options, t0, since] {
        std::unique_ptr<Engine> engine = launch(options, false);
        const double seconds = since(t0);
        std::unique_ptr<gfx::SdlAudio> audio = soundFor(*engine);
        return std::make_tuple(std::move(engine), seconds, std::move(audio));
    });
    // The interface's atlas is CPU work too: painted while this thread opens the window.
    auto atlas = std::async(std::launch::async, [] { return gfx::bakeUiAtlas(kFont); });
    auto textures = std::async(std::launch::async, [] { return gfx::paintTextures(); });
    WindowStart start;
    std::exception_ptr windowProblem;
    try {
        gfx::WindowConfig config;
        config.width = options.width;
        config.height = options.height;
        config.hidden = hidden;
        config.showLater = !hidden;
        start.window = std::make_unique<gfx::Window>(config);
        start.windowSeconds = since(t0);
        const auto t1 = Clock::now();
        start.renderer = std::make_unique<gfx::SceneRenderer>(textures.get());
        start.painter = std::make_unique<gfx::UiPainter>(atlas.get(), *start.renderer);
        // The painter draws with the renderer's program: its warm-up covers the interface too.
        start.renderer->warmUp(start.window->viewport());
        start.setupSeconds = since(t1);
    } catch (const std::exception&) {
        windowProblem = std::current_exception();
    }
    auto [engine, launchSeconds, audio] = launched.get();
    if (windowProblem) std::rethrow_exception(windowProblem);
    start.engine = std::move(engine);
    start.audio = std::move(audio);
    start.launchSeconds = launchSeconds;
    start.engine->input().setScreenSize(
        Vec2(static_cast<float>(options.width), static_cast<float>(options.height)));
    if (!hidden) start.window->show();
    return start;
}

int runWindow(const Options& options, const WindowHooks& hooks) {
    const bool shot = !options.screenshotPath.empty();
    if (shot) {
        // Without a display, SDL would try the usual drivers first and warn; say what works here.
        if (!envSet("SDL_VIDEODRIVER") && !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!envSet("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    WindowStart start;
    try {
        start = startWindow(options, shot);
    } catch (const LaunchError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "resort: %s\n", e.what());
        return 1;
    }
    Engine& engine = *start.engine;
    gfx::Window* const window = start.window.get();
    gfx::SceneRenderer* const renderer = start.renderer.get();
    gfx::UiPainter* const painter = start.painter.get();

    gfx::SdlAudio& audio = *start.audio;
    engine.setAudio(std::move(start.audio));
    applyStoredSound(engine);

    const int shotFrames =
        shot ? std::max(1, static_cast<int>(std::ceil(options.seconds / kFixedFrame - 1e-6))) : 0;
    int frame = 0;
    bool draw = true;
    double firstFrame = -1.0;
    engine.onRender = [&](Scene& scene) {
        showSaveProblem(scene, engine.prefs().saveProblem());
        painter->trackPointer(engine.input());
        if (!draw) return;
        const gfx::Viewport vp = window->viewport();
        renderer->draw(scene, vp);
        painter->drawWorld(renderer->worldCanvases(), renderer->looseUi(), renderer->viewProjection(),
                           renderer->view().pose().rotation);
        painter->drawScreen(scene, vp, window->logicalSize());
    };

    auto goBackground = [&] {
        engine.services().notifyPause(true);
        audio.setDevicePaused(true);
        // The system may end a backgrounded app without warning: make progress durable now.
        engine.prefs().save();
        engine.prefs().checkpoint();
    };
    auto comeBack = [&] {
        audio.setDevicePaused(false);
        engine.services().notifyPause(false);
    };

    // The bot holds the game's finger; a person watching can still press the buttons on screen, through
    // an input of their own that only the UI listens to.
    std::unique_ptr<Autoplay> bot;
    Input watcher;
    if (options.autoplay) bot = std::make_unique<Autoplay>(engine);
    Input& windowInput = bot ? watcher : engine.input();

    int exitCode = 0;
    auto last = std::chrono::steady_clock::now();
    while (true) {
        if (bot) watcher.setPointerTarget(engine.input().pointerTarget());
        gfx::WindowEvents ev = window->pump(windowInput, engine.time().time);
        if (bot) watcher.beginFrame(engine.time().time);
        if (ev.quit) break;
        if (ev.toggleMute) toggleSound(engine);
        if (ev.paused && !shot) {
            goBackground();
            while (window->background() && !ev.quit) {
                window->waitEvent();
                ev = window->pump(windowInput, engine.time().time);
            }
            if (ev.quit) break;
            comeBack();
            last = std::chrono::steady_clock::now();
        }

        double dt = kFixedFrame;
        if (!shot) {
            const auto now = std::chrono::steady_clock::now();
            dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, 0.1);
            last = now;
        }
        // A screenshot run draws its first frame (start-up time) and its last (the picture).
        draw = !shot || frame == 0 || frame == shotFrames - 1;
        try {
            if (bot) bot->step();
            engine.frame(static_cast<float>(dt));
        } catch (const SceneError& e) {
            // A scene that fails to reload mid-run: what was saved stays saved.
            std::fprintf(stderr, "resort: %s\n", e.what());
            exitCode = 2;
            break;
        }
        ++frame;
        if (firstFrame < 0.0) {
            glFinish();
            firstFrame = secondsSince(hooks.started);
            if (!shot) audio.openDevice();  // after the first picture: nothing that can wait comes before it
        }
        if (shot && frame >= shotFrames) {
            glFinish();
            if (!window->writePng(options.screenshotPath)) {
                std::fprintf(stderr, "resort: cannot write the screenshot %s\n",
                             excerpt(options.screenshotPath, 200).c_str());
                exitCode = 2;
                break;
            }
            // Scripts read this line: one form in every locale.
            const numtext::Separators c = numtext::cForm();
            std::string hero = "none";
            if (Scene* s = engine.scene())
                if (GameObject* h = s->find("Hero")) {
                    const Vec3 p = h->transform().position();
                    hero = numtext::grouped(p.x, 3, c) + " " + numtext::grouped(p.y, 3, c) + " " +
                           numtext::grouped(p.z, 3, c);
                }
            std::printf("screenshot %s frames %d first-frame-ms %s hero %s\n", options.screenshotPath.c_str(),
                        frame, numtext::grouped(firstFrame * 1000.0, 0, c).c_str(), hero.c_str());
            break;
        }
        if (draw) window->swap();
        if (!shot) {
            // Without vsync (some drivers ignore it) keep to the target frame rate.
            const int fps = engine.services().targetFrameRate();
            const double budget = 1.0 / (fps > 0 ? fps : 60);
            const double spent = secondsSince(last);
            if (spent < budget - 0.002)
                std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent - 0.001));
        }
    }
    engine.onRender = nullptr;
    engine.prefs().save();
    return exitCode;
}

}  // namespace resort

#else

namespace resort {

int runWindow(const Options& options, const WindowHooks&) {
    // A launch problem is still the one the player hears of first.
    try {
        launch(options, false);
    } catch (const LaunchError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        return 2;
    }
    std::fputs("resort: this build has no window; use --headless\n", stderr);
    return 1;
}

}  // namespace resort

#endif
