/*
 * Maps a creation index to a spawn point: index 57 gives z = -23.
 */
#include "customers/spawn_spot.h"

namespace resort {

Vec3 SpawnSpots::at(int n) {
    if (n < 0) n = 0;
    const int spot = (n / kCustomersPerSpot) % kSpots;
    return Vec3(0.0f, 0.0f, kFirstZ - static_cast<float>(spot));
}

}  // namespace resort
