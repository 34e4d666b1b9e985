// Game time and frame time as the game reads them.
#pragma once

#include <cstdint>

namespace resort {

struct GameTime {
    static constexpr float kFixedStep = 0.02f;

    double time = 0.0;        // game seconds since the engine started
    float deltaTime = 0.0f;   // this frame's time, or the fixed step inside zone events
    float frameDelta = 0.0f;  // this frame's time, also inside zone events
    uint64_t frameCount = 0;
    uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
    float timeScale = 1.0f;
};

}  // namespace resort
