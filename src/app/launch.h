// What the window build and the headless runner share at start-up: opening the store, choosing the
// scene, reading the pointer script.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"

namespace resort {

class Engine;

// A start-up problem the player must hear about: one line, exit code 2, nothing written.
struct LaunchError {
    std::string message;
};

// Creates the engine with the store and the scene loader the options ask for, loads the first scene and
// queues the pointer script. Throws LaunchError.
std::unique_ptr<Engine> launch(const Options& options, bool headless);

// The folder scenes are loaded from by name.
std::string sceneDirectory();

}  // namespace resort
