/*
 * Advances a 64-bit state by a multiply and an add, and scrambles each old state into 32 bits. The
 * integer and float ranges are shaped from those draws, so the order and number of calls decide
 * later results.
 */
#include "platform/random.h"

namespace resort {

void Random::reseed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    next();
}

uint32_t Random::next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::intInclusive(int minInclusive, int maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Widened because the full int range holds 2^32 values. A span of 6 gives the limit
    // 4294967292, so the top four draws are redrawn.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxInclusive) - minInclusive) + 1u;
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r = next();
    while (r >= limit) r = next();
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r % span));
}

int Random::intExclusive(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return intInclusive(minInclusive, maxExclusive - 1);
}

float Random::value() {
    // Keeps 24 bits, which a float holds exactly, so the result cannot round up to 1.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float Random::real(float a, float b) {
    const float t = static_cast<float>(next() >> 8) * (1.0f / 16777215.0f);
    return a + (b - a) * t;
}

}  // namespace resort
