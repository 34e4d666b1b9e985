// The headless runner: the same game without a window, for a fixed span of game time.
#pragma once

#include "app/options.h"

namespace resort {

// Runs the game for options.seconds of game time at a fixed 1/60 s frame; returns the exit code.
int runHeadless(const Options& options);

}  // namespace resort
