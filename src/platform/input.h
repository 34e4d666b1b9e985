// Pointer input: the primary button's edges this frame and the pointer's screen position.
#pragma once

namespace resort {

class Input {
public:
    // Applies the events due by this game time and computes this frame's edges.
    void beginFrame(double gameTime);
};

}  // namespace resort
