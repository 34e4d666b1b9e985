// The window build's main loop: plays the running scene in an SDL2 window, or, with a screenshot path,
// runs a fixed number of fixed-length frames without needing a display and writes the picture.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/options.h"

namespace resort {

class Engine;

struct WindowHooks {
    // Loads the scene; called once the audio device and the shaped meshes are in place and before the
    // window opens, so a bad scene file fails with nothing shown. May throw; the exception propagates.
    std::function<void()> loadScene;
    // When the process started, for the start-up time (defaults to the call of runWindow).
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Preference key of the mute setting (integer 1 muted, 0 or absent not).
inline constexpr const char* kAudioMutedKey = "audioMuted";

// Returns the process exit code: 0 after a normal quit or a written screenshot, 1 when there is no
// window or the picture cannot be written, 2 for a bad --input script. With a screenshot path, runs
// options.seconds of game time at 1/60 s a frame (at least one frame) and prints one line: the file,
// the frames, the start-up time and the hero's position. The store is saved on quit and in the
// background.
int runWindow(Engine& engine, const Options& options, const WindowHooks& hooks);

}  // namespace resort
