/*
 * Turns a phase advance and a parameter array into one modulation value per call. Both tick forms
 * differ only in how they read a grid cell and share tickWith, which settles a deferred value,
 * advances the clock, evaluates the shape, smooths it and hands it to finish. tickUnread advances
 * the same clock but stores the inputs of cheap-to-defer shapes, so settleUnread can compute the
 * value later. The phase, random state and attractor position carry over between calls, so the
 * order of ticks and reseeds determines the output.
 */
#include "Lfo.h"

#include "Pi.h"
#include "Xorshift.h"

#include <algorithm>
#include <cmath>

namespace ag
{

void Lfo::reseed (uint32_t seed) noexcept
{
    phase = 0.0;
    time = 0.0f;
    done = false;
    // Xorshift can never leave a zero state, so zero needs a substitute. The draws below share one
    // state, and reordering them changes the sequence for a given seed.
    randomState = seed != 0 ? seed : 0x9E3779B9u;
    holdValue = xorshiftBipolar (randomState);
    fromValue = xorshiftBipolar (randomState);
    toValue = xorshiftBipolar (randomState);
    x = 0.1 + 0.1 * (double) xorshiftUnit (randomState);
    y = 0.0;
    z = 0.0;
}

float Lfo::tick (const float* params, double phaseStep, float dt, const float* cells) noexcept
{
    return tickWith (params, phaseStep, dt, [cells] (int i, bool& present) {
        present = cells != nullptr;
        return present ? cells[i] : 0.0f;
    });
}

float Lfo::tick (const float* params, double phaseStep, float dt, const std::atomic<float>* cells) noexcept
{
    return tickWith (params, phaseStep, dt, [cells] (int i, bool& present) {
        present = cells != nullptr;
        return present ? cells[i].load (std::memory_order_relaxed) : 0.0f;
    });
}

// Explicit Euler on the attractor, at a speed proportional to the phase advance so that rate and
// division set how fast it wanders. An escaped state restarts from (0.1, 0, 0).
float Lfo::attractor (int shape, double phaseStep) noexcept
{
    const bool isLorenz = shape == lorenz;
    // A phaseStep of 0.1 gives 0.0075 for Lorenz and 0.03125 for Rossler; the cap keeps a fast
    // rate from making the Euler steps too coarse.
    const double h = std::clamp ((isLorenz ? 0.6 : 2.5) * phaseStep * 0.125, 0.0, 0.05);
    for (int i = 0; i < 8; ++i)
    {
        double dx, dy, dz;
        if (isLorenz)
        {
            dx = 10.0 * (y - x);
            dy = x * (28.0 - z) - y;
            dz = x * y - (8.0 / 3.0) * z;
        }
        else
        {
            dx = -y - z;
            dy = x + 0.2 * y;
            dz = 0.2 + z * (x - 5.7);
        }
        // All three slopes are taken from the old state before any coordinate moves.
        x += h * dx;
        y += h * dy;
        z += h * dz;
    }
    if (! std::isfinite (x) || std::abs (x) > 100.0 || ! std::isfinite (y) || ! std::isfinite (z))
    {
        x = 0.1;
        y = 0.0;
        z = 0.0;
    }
    return (float) std::clamp (x / (isLorenz ? 20.0 : 11.0), -1.0, 1.0);
}

// The time, phase and random steps of one tick; returns the phase the shapes read.
double Lfo::advance (const float* params, float dt, double phaseStep) noexcept
{
    const int mode = (int) params[4];

    time += dt;
    if (! done)
        phase += phaseStep;

    if (phase >= 1.0)
    {
        if (mode == oneShot)
        {
            done = true;
            phase = 1.0;
        }
        else
        {
            // Dropping whole cycles takes 2.3 to 0.3, yet the random values step only once. The
            // old target becomes the new start, so smooth random has no jump at the wrap.
            phase -= std::floor (phase);
            fromValue = toValue;
            holdValue = xorshiftBipolar (randomState);
            toValue = xorshiftBipolar (randomState);
        }
    }
    if (! std::isfinite (phase))
        phase = 0.0;

    return std::clamp (phase, 0.0, 1.0);
}

// After the shape and any smoothing: rise, and the two values the next tick and the readers see.
float Lfo::finish (float value, float rise, float riseTime) noexcept
{
    // Stored before the rise gain, so the fade-in never feeds back into the next tick's smoothing.
    // With a rise of 2 s, 0.5 s in gives a gain of 0.25.
    smoothed = value;

    if (rise > 0.001f)
        value *= std::min (riseTime / rise, 1.0f);

    output = value;
    return value;
}

bool Lfo::tickUnread (const float* params, double phaseStep, float dt, const std::atomic<float>* cells) noexcept
{
    const int shape = (int) params[0];
    if ((shape != sine && shape != smoothRandom) || params[7] > 0.001f)
    {
        tick (params, phaseStep, dt, cells);
        return true;
    }

    // A value still pending can be dropped: without smoothing, nothing later depends on it.
    unread.pending = false;
    const double f = advance (params, dt, phaseStep);
    unread = { true, shape, f, fromValue, toValue, params[5], time };
    return false;
}

void Lfo::settleUnread() noexcept
{
    const double f = unread.f;
    // These formulas must match the sine and smoothRandom cases in tickWith, or deferred and
    // immediate ticks would differ.
    const float value = unread.shape == sine ? (float) std::sin (twoPi * f)
                                             : unread.fromValue + (unread.toValue - unread.fromValue) *
                                                                      (float) (0.5 - 0.5 * std::cos (pi * f));
    finish (value, unread.rise, unread.time);
    unread.pending = false;
}

template <typename GridRead>
float Lfo::tickWith (const float* params, double phaseStep, float dt, GridRead&& readGrid) noexcept
{
    // Smoothing below reads smoothed, which a deferred tick has not yet written.
    settle();

    const int shape = (int) params[0];
    const float rise = params[5];
    const int steps = (int) params[6];
    const float smooth = params[7];

    const double f = advance (params, dt, phaseStep);
    float value = 0.0f;
    switch (shape)
    {
        case sine: value = (float) std::sin (twoPi * f); break;
        case triangle: value = (float) (f < 0.25 ? 4.0 * f : (f < 0.75 ? 2.0 - 4.0 * f : 4.0 * f - 4.0)); break;
        case sawUp: value = (float) (2.0 * f - 1.0); break;
        case sawDown: value = (float) (1.0 - 2.0 * f); break;
        case square: value = f < 0.5 ? 1.0f : -1.0f; break;
        case sampleHold: value = holdValue; break;
        case smoothRandom:
            value = fromValue + (toValue - fromValue) * (float) (0.5 - 0.5 * std::cos (pi * f));
            break;
        case grid:
        {
            const int count = std::clamp (steps, 1, 64);
            // A finished one-shot holds f at 1, which would index one past the last step; with 16
            // steps, 16 becomes 15.
            const int i = std::min ((int) (count * f), count - 1);
            bool present = false;
            const float cell = readGrid (i, present);
            value = present ? 2.0f * cell - 1.0f : 0.0f;
            break;
        }
        case lorenz:
        case rossler: value = attractor (shape, phaseStep); break;
        default: value = 0.0f; break;
    }

    // The time constant grows with the square of smooth: 0.1 gives 0.0055 s and 1 gives about 0.5
    // s. Using dt keeps the speed independent of the tick length.
    if (smooth > 0.001f)
        value += std::exp (-dt / (smooth * smooth * 0.5f + 0.0005f)) * (smoothed - value);

    return finish (value, rise, time);
}

} // namespace ag
