// Where a new customer appears: spots on x = 0 that step one unit along -z every five customers and
// start again at the first spot after ten steps, so late customers of a long run still appear on ground
// the navigation area covers (z from -22 to -31).
#pragma once

#include "platform/math.h"

namespace resort {

struct SpawnSpots {
    static constexpr float kFirstZ = -22.0f;
    static constexpr int kCustomersPerSpot = 5;
    static constexpr int kSpots = 10;
    static constexpr float kYaw = -150.0f;

    // The spot of the customer with creation index n (0 for the first of the run).
    static Vec3 at(int n);
};

}  // namespace resort
