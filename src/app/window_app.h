// The window build's main loop: plays the running scene in an SDL2 window, or, with a screenshot path,
// runs a fixed number of fixed-length frames without needing a display and writes the picture.
#pragma once

#include <chrono>
#include <string>

#include "app/options.h"

namespace resort {

class Engine;

struct WindowHooks {
    // When the process started, for the start-up time (defaults to the call of runWindow).
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Plays the engine's loaded scene (launch() has loaded it and queued any pointer script; nothing has
// run a frame yet). Installs the SDL audio device in place of the engine's headless one. With
// options.autoplay the bot steers, and the window's own pointer only reaches the on-screen buttons.
// Returns the process exit code: 0 after a normal quit or a written screenshot, 1 when there is no
// window, 2 when the picture cannot be written. With a screenshot path, runs
// options.seconds of game time at 1/60 s a frame (at least one frame) and prints one line: the file,
// the frames, the start-up time and the hero's position. The store is saved on quit and in the
// background.
int runWindow(Engine& engine, const Options& options, const WindowHooks& hooks);

}  // namespace resort
