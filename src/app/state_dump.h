// What a run leaves behind: the summary line and the JSON snapshot of the game.
#pragma once

#include <string>

namespace resort {

class Engine;

// One line: game time, balance, stations bought, frames simulated per wall-clock second.
std::string summaryLine(const Engine& engine, double framesPerSecond);
// Writes the snapshot to `path` (atomically); throws std::runtime_error naming the path on failure.
void writeStateDump(const Engine& engine, const std::string& path);

}  // namespace resort
