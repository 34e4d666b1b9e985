#include "app/state_dump.h"

#include <cstdio>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/state_writer.h"

namespace resort {

std::string summaryLine(const Engine& engine, double framesPerSecond) {
    char line[256];
    std::snprintf(line, sizeof line, "resort: %.2f s of game time, %.0f frames/s", engine.time().time,
                  framesPerSecond);
    return line;
}

void writeStateDump(const Engine& engine, const std::string& path) {
    StateWriter w;
    w.set("time", engine.time().time);
    w.writeFile(path);
}

}  // namespace resort
