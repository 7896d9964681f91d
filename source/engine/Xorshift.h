#pragma once

// The engine's one random generator: a 32-bit xorshift (shifts 13, 17, 5). Every generator in the
// engine starts from a fixed seed, so an engine fed the same blocks renders the same samples.
// The state lives in the owner (a voice, an LFO, the arpeggiator) as a plain uint32.

#include <cstdint>

namespace ag
{

inline uint32_t xorshiftStep (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// One draw in 0..1 (state x 2^-32). The conversion to float would round the top few states up to
// exactly 1, which callers use as an index scale, so the result is kept just below 1.
inline float xorshiftUnit (uint32_t& state) noexcept
{
    const auto u = (float) ((double) xorshiftStep (state) * (1.0 / 4294967296.0));
    return u < 1.0f ? u : 0.99999994f;
}

// One draw in -1..+1.
inline float xorshiftBipolar (uint32_t& state) noexcept
{
    return 2.0f * xorshiftUnit (state) - 1.0f;
}

} // namespace ag
