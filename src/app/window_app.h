// The window build's start-up and main loop: plays the resort in an SDL2 window, or, with a screenshot
// path, runs a fixed number of fixed-length frames without needing a display and writes the picture.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/options.h"

namespace resort {

class Engine;
namespace gfx {
class Window;
class SceneRenderer;
class SdlAudio;
class UiPainter;
}  // namespace gfx

struct WindowHooks {
    // When the process started, for the start-up time (defaults to the call of runWindow).
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Everything up before the first frame: the launched engine (nothing has run a frame yet), the window
// with its GL context, the renderers, whose programs the driver has already built, and the sound.
struct WindowStart {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<gfx::Window> window;
    std::unique_ptr<gfx::SceneRenderer> renderer;
    std::unique_ptr<gfx::UiPainter> painter;
    // The sound device (not yet opened), with the clips of the scene's sound sources already made.
    std::unique_ptr<gfx::SdlAudio> audio;
    // Seconds spent on each part: the launch on its own thread; here, the window and its context, then
    // the renderers' set-up and the programs' warm-up.
    double launchSeconds = 0.0, windowSeconds = 0.0, setupSeconds = 0.0;

    WindowStart();
    WindowStart(WindowStart&&) noexcept;
    WindowStart& operator=(WindowStart&&) noexcept;
    ~WindowStart();
};

// Launches the engine (store, scene, navigation mesh: CPU work) and makes the clips its scene's sound
// sources play on a worker thread while this thread makes the window and the GL context and has the
// driver build the programs, which a software renderer would otherwise all do in the first frame. The window
// is put on screen only once the launch has succeeded (never with `hidden`). Throws LaunchError when the
// launch fails, also when the window fails too (the launch's problem is the one the player can act on), and
// std::runtime_error when there is no window or GL context.
WindowStart startWindow(const Options& options, bool hidden);

// Starts as above and plays; reports a launch problem as its one line with exit code 2. Installs the SDL
// audio device in place of the engine's headless one. With options.autoplay the bot steers, and the
// window's own pointer only reaches the on-screen buttons. Returns the process exit code: 0 after a
// normal quit or a written screenshot, 1 when there is no window, 2 when the launch fails or the picture
// cannot be written. With a screenshot path, runs options.seconds of game time at 1/60 s a frame (at
// least one frame) and prints one line: the file, the frames, the start-up time and the hero's position.
// The store is saved on quit and in the background.
int runWindow(const Options& options, const WindowHooks& hooks);

}  // namespace resort
