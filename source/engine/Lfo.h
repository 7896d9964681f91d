#pragma once

// One LFO with ten shapes: sine, triangle, two saws, square, sample & hold, smooth random, a
// drawable grid, and the Lorenz and Rossler attractors. The engine runs ten global ones and each
// voice ten of its own. A plain value type ticked once per sub-block; audio thread only.

#include <array>
#include <atomic>
#include <cstdint>

namespace ag
{

// Length of one LFO cycle in beats, indexed by the `div` choice.
inline constexpr std::array<double, 14> lfoDivisions {
    32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75
};

struct Lfo
{
    enum Shape : int
    {
        sine = 0,
        triangle,
        sawUp,
        sawDown,
        square,
        sampleHold,
        smoothRandom,
        grid,
        lorenz,
        rossler,
        numShapes
    };

    enum Mode : int
    {
        freeRunning = 0,
        retrigger,
        oneShot
    };

    double phase = 0.0;
    float output = 0.0f;   // after smoothing and rise
    float smoothed = 0.0f; // after smoothing, before rise
    float holdValue = 0.0f;
    float fromValue = 0.0f;
    float toValue = 0.0f;
    float time = 0.0f; // seconds since the last reseed, for rise
    double x = 0.1, y = 0.0, z = 0.0;
    bool done = false;
    uint32_t randomState = 0x12345678u;

    // params: shape, sync, rate, div, mode, rise, steps, smooth (the snapshot's order).
    // phaseStep is this call's phase advance in cycles; dt its length in seconds. grid holds 64
    // cells 0..1, or is null (the Grid shape then gives 0). The atomic form reads only the one
    // cell it needs, straight from the shared pattern data.
    float tick (const float* params, double phaseStep, float dt, const float* grid) noexcept;
    float tick (const float* params, double phaseStep, float dt, const std::atomic<float>* grid) noexcept;

    // As tick, for a caller that reads nothing of this tick's value before the next tick: the
    // phase, the random sequence and the time move on, but a sine or smooth random shape without
    // smoothing only notes what its value depends on. output and smoothed hold that value once
    // settle() has run; the next tick settles first. True when output is already up to date.
    bool tickUnread (const float* params, double phaseStep, float dt, const std::atomic<float>* grid) noexcept;
    void settle() noexcept
    {
        if (unread.pending)
            settleUnread();
    }

    // Restart at phase 0 with a new random sequence (seed 0 becomes 0x9E3779B9).
    void reseed (uint32_t seed) noexcept;

private:
    // Everything a deferred tick's value is made of, copied at the tick: nothing that happens to
    // the LFO after it (a reseed, the next tick's move) changes what it settles to.
    struct Unread
    {
        bool pending = false;
        int shape = sine;
        double f = 0.0;
        float fromValue = 0.0f, toValue = 0.0f;
        float rise = 0.0f, time = 0.0f;
    } unread;

    template <typename GridRead>
    float tickWith (const float* params, double phaseStep, float dt, GridRead&& readGrid) noexcept;
    double advance (const float* params, float dt, double phaseStep) noexcept;
    float finish (float value, float rise, float riseTime) noexcept;
    void settleUnread() noexcept;
    float attractor (int shape, double phaseStep) noexcept;
};

} // namespace ag
