// The one seeded random source (PCG32): the same seed gives the same game on every platform.
#pragma once

#include <cstdint>

namespace resort {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();
    // Uniform integer in [minInclusive, maxInclusive]; returns minInclusive when the range is empty.
    int intInclusive(int minInclusive, int maxInclusive);
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int intExclusive(int minInclusive, int maxExclusive);
    // Uniform real in [0, 1).
    float value();
    // Uniform real in [a, b].
    float real(float a, float b);

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace resort
