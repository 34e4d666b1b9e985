// The window build on this machine's software renderer: the frame time at 720 x 1280 in the late game
// (every station bought, 200 customers), where it goes (simulation, shadows, the rest of the drawing),
// the peak memory, and the time from start to the first frame on screen. Frame times are per-frame
// medians (counter "median_ms"), beside the CPU time of all threads per frame ("cpu_ms"). Run with
// MESA_SHADER_CACHE_DISABLE=true for a cold shader cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/launch.h"
#include "app/options.h"
#include "app/window_app.h"
#include "late_game.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/sdl_audio.h"
#include "platform/window/sdl_window.h"
#include "platform/window/shapes.h"
#include "platform/window/ui_painter.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

using namespace resort;
using Clock = std::chrono::steady_clock;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void useSoftwareRendererWithoutDisplay() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

Options benchOptions() {
    Options o;
    o.prefsPath = (std::filesystem::temp_directory_path() / "resort-bench-window.sqlite3").string();
    std::filesystem::remove(o.prefsPath);
    o.screenshotPath = "unused.png";
    return o;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Rig {
    std::unique_ptr<gfx::Window> window;
    std::unique_ptr<gfx::SceneRenderer> renderer;
    std::unique_ptr<gfx::UiPainter> painter;
    std::unique_ptr<Engine> engine;
};

// CPU time of every thread of the process: the software renderer's threads do the drawing, so on a
// shared machine this moves less with the neighbours' load than the wall-clock frame time does.
double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
// The game's own thread: simulation, and the renderer's vertex work and binning, which the software
// renderer does there before its threads fill the pixels.
double mainThreadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

long peakResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// mode 0: simulation only; 1: drawn without shadows; 2: with shadows, every caster drawn every frame;
// 3: with shadows, still scenery's shadows kept (the game as played).
void BM_WindowFrame(benchmark::State& state) {
    useSoftwareRendererWithoutDisplay();
    const int mode = static_cast<int>(state.range(0));
    gfx::registerShapedMeshes();
    bench::LateGame game(200, false);
    game.engine().input().setScreenSize(Vec2(720, 1280));
    game.run(30.0);
    Rig rig;
    try {
        gfx::WindowConfig config;
        config.hidden = true;
        rig.window = std::make_unique<gfx::Window>(config);
        rig.renderer = std::make_unique<gfx::SceneRenderer>();
        rig.painter = std::make_unique<gfx::UiPainter>(kFont, *rig.renderer);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    rig.renderer->shadows = mode >= 2;
    rig.renderer->cacheStillShadows = mode == 3;
    Engine& engine = game.engine();
    int redraws = 0;
    // The game thread's CPU time in the scene renderer (its walk, the driver's vertex work and binning)
    // and in the interface painter.
    std::vector<double> rendererCpu, painterCpu;
    double triangles = 0.0, shadowTriangles = 0.0;
    if (mode > 0)
        engine.onRender = [&](Scene& scene) {
            const gfx::Viewport vp = rig.window->viewport();
            const double r0 = mainThreadCpuSeconds();
            rig.renderer->draw(scene, vp);
            const double r1 = mainThreadCpuSeconds();
            rendererCpu.push_back(r1 - r0);
            redraws += rig.renderer->stats().stillShadowRedraws;
            triangles += rig.renderer->stats().triangles;
            shadowTriangles += rig.renderer->stats().shadowTriangles;
            rig.painter->drawWorld(rig.renderer->worldCanvases(), rig.renderer->looseUi(),
                                   rig.renderer->viewProjection(), rig.renderer->view().pose().rotation);
            rig.painter->drawScreen(scene, vp, Vec2(720, 1280));
            painterCpu.push_back(mainThreadCpuSeconds() - r1);
        };
    // Warm up: shaders compiled, still scenery settled.
    for (int i = 0; i < 90; ++i) {
        game.frame();
        rig.window->swap();
    }
    glFinish();
    // RESORT_BENCH_PICTURE=FILE.png saves the late-game frame as drawn after the warm-up (mode 3), for
    // comparing the picture before and after a change to the renderer.
    if (const char* picture = std::getenv("RESORT_BENCH_PICTURE"); picture && mode == 3) {
        game.frame();
        glFinish();
        if (!rig.window->writePng(picture)) std::fprintf(stderr, "could not write %s\n", picture);
        rig.window->swap();
    }
    // For counting instructions: under `valgrind --tool=callgrind --instr-atstart=no`, this many frames
    // after the first run's warm-up are the only ones counted (all threads). The library may run the
    // benchmark more than once; the later runs count nothing.
    static bool counted = false;
    if (const char* wanted = std::getenv("RESORT_CALLGRIND_FRAMES"); wanted && !counted) {
        counted = true;
        const int n = std::atoi(wanted);
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < n; ++i) {
            game.frame();
            rig.window->swap();
            glFinish();
        }
        CALLGRIND_STOP_INSTRUMENTATION;
        std::fprintf(stderr, "counted %d frames\n", n);
    }
    redraws = 0;
    triangles = shadowTriangles = 0.0;
    rendererCpu.clear();
    painterCpu.clear();
    std::vector<double> frames, cpu, mainCpu;
    for (auto _ : state) {
        const double c0 = processCpuSeconds(), m0 = mainThreadCpuSeconds();
        const auto t0 = Clock::now();
        game.frame();
        if (mode > 0) {
            rig.window->swap();
            glFinish();
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        frames.push_back(s);
        cpu.push_back(processCpuSeconds() - c0);
        mainCpu.push_back(mainThreadCpuSeconds() - m0);
        state.SetIterationTime(s);
    }
    state.counters["median_ms"] = median(frames) * 1000.0;
    state.counters["renderer_cpu_ms"] = median(rendererCpu) * 1000.0;
    state.counters["painter_cpu_ms"] = median(painterCpu) * 1000.0;
    state.counters["cpu_ms"] = median(cpu) * 1000.0;
    state.counters["main_cpu_ms"] = median(mainCpu) * 1000.0;
    state.counters["instances"] = rig.renderer->stats().instances;
    state.counters["draws"] = rig.renderer->stats().draws;
    state.counters["culled"] = rig.renderer->stats().culled;
    state.counters["unseen"] = rig.renderer->stats().unseen;
    state.counters["still_redraws"] = redraws;
    // Per frame, on average; the shadow pass's include the still scenery's only when it is redrawn.
    const double drawn = std::max<double>(1.0, static_cast<double>(frames.size()));
    state.counters["triangles"] = triangles / drawn;
    state.counters["shadow_triangles"] = shadowTriangles / drawn;
    state.counters["customers"] = game.census().live;
    state.counters["peak_MB"] = static_cast<double>(peakResidentKb()) / 1024.0;
    engine.onRender = nullptr;
}
BENCHMARK(BM_WindowFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// From nothing to the first picture finished, as the game starts: store, scene, window, GL set-up, one
// frame drawn with the game's sound device installed. The split: the launch (store, scene, navigation
// mesh, on its own thread), the window and its GL context, the renderers' set-up with the programs'
// warm-up (both beside the launch), and the first frame.
void BM_StartToFirstFrame(benchmark::State& state) {
    useSoftwareRendererWithoutDisplay();
    std::vector<double> starts, launches, windows, setups, frames;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WindowStart rig;
        try {
            rig = startWindow(benchOptions(), true);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        } catch (const LaunchError& e) {
            state.SkipWithError(e.message.c_str());
            return;
        }
        launches.push_back(rig.launchSeconds);
        windows.push_back(rig.windowSeconds);
        setups.push_back(rig.setupSeconds);
        const auto tf = Clock::now();
        rig.engine->onRender = [&](Scene& scene) {
            const gfx::Viewport vp = rig.window->viewport();
            rig.renderer->draw(scene, vp);
            rig.painter->drawScreen(scene, vp, Vec2(720, 1280));
        };
        // The sound device as the game installs it (not opened): the first frame starts the music.
        rig.engine->setAudio(std::move(rig.audio));
        rig.engine->frame(1.0f / 60.0f);
        rig.window->swap();
        glFinish();
        frames.push_back(since(tf));
        const double s = since(t0);
        starts.push_back(s);
        state.SetIterationTime(s);
        rig.engine->onRender = nullptr;
    }
    state.counters["median_ms"] = median(starts) * 1000.0;
    state.counters["launch_ms"] = median(launches) * 1000.0;
    state.counters["window_ms"] = median(windows) * 1000.0;
    state.counters["setup_ms"] = median(setups) * 1000.0;
    state.counters["frame_ms"] = median(frames) * 1000.0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
