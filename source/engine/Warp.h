#pragma once

// The two warp slots of an oscillator. Types 1 to 12 bend the phase (sync, bend, pulse width,
// asymmetry, mirror, phase distortion, quantize, FM from an oscillator or from noise); types 13
// to 19 bend the amplitude (ring modulation, tube drive, folding, bit crushing, rectifying).
// An amplitude type leaves the phase alone and a phase type leaves the amplitude alone.
//
// The voice prepares each slot once per sub-block (every pow and exp of the amount happens
// there) and then applies it per sample; the one-shot functions do both for a single value.

#include "OscillatorMath.h"
#include "SoftClip.h"

#include <cmath>

namespace ag
{

enum WarpType : int
{
    warpOff = 0, warpSync, warpBendUp, warpBendDown, warpPwm, warpAsym, warpMirror, warpPhaseDist,
    warpQuantize, warpFmA, warpFmB, warpFmC, warpFmNoise, warpRingA, warpRingB, warpRingC,
    warpTubeDrive, warpWavefold, warpBitcrush, warpRectify, warpCount
};

inline bool isPhaseWarp (int type) noexcept { return type >= warpSync && type <= warpFmNoise; }
inline bool isAmplitudeWarp (int type) noexcept { return type >= warpRingA && type <= warpRectify; }

// One warp slot with the constants its amount gives.
struct PreparedWarp
{
    int type = warpOff;
    float amount = 0.0f;
    double c1 = 0.0;
    float c2 = 0.0f;

    void prepare (int newType, float newAmount) noexcept
    {
        type = newType;
        amount = newAmount;
        const double a = newAmount;
        c1 = 0.0;
        c2 = 0.0f;
        switch (newType)
        {
            case warpSync: c1 = 7.0 * a + 1.0; break;
            case warpBendUp: c1 = 1.0 / (3.0 * a + 1.0); break;
            case warpBendDown: c1 = 3.0 * a + 1.0; break;
            case warpPwm: c1 = 1.0 - 0.95 * a; break;
            case warpAsym: c1 = 0.5 - 0.49 * a; break;
            case warpPhaseDist: c1 = 1.5 * 0.25 * a; break;
            case warpQuantize: c1 = 254.0 * (1.0 - a) * (1.0 - a) + 2.0; break;
            case warpFmA: case warpFmB: case warpFmC: c1 = 1.5 * a; break;
            case warpFmNoise: c1 = 0.5 * a; break;
            case warpTubeDrive:
                c1 = 9.0 * a + 1.0;
                c2 = 1.0f / softClip ((float) c1);
                break;
            case warpWavefold: c1 = (5.0 * a + 1.0) * 0.25; break; // in turns: (5a + 1) x pi / 2 radians
            case warpBitcrush:
                c1 = std::exp2 (8.0 - 6.5 * a);
                c2 = (float) (1.0 / c1);
                break;
            default: break;
        }
    }

    // p is the phase 0..1; outs the last outputs of oscillators A, B, C; noise this sample's.
    double phase (double p, const float* outs, float noise) const noexcept
    {
        switch (type)
        {
            case warpSync: return oscmath::frac (c1 * p);
            case warpBendUp:
            case warpBendDown: return oscmath::powUnit (p, c1);
            case warpPwm: return p < c1 ? p / c1 : 0.0;
            case warpAsym: return p < c1 ? 0.5 * p / c1 : 0.5 + 0.5 * (p - c1) / (1.0 - c1);
            case warpMirror:
            {
                const double t = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
                return p + (0.5 * t - p) * amount;
            }
            case warpPhaseDist: return oscmath::frac (p + c1 * oscmath::sinTurns (p));
            case warpQuantize: return p > 0.0 ? (double) (int64_t) (c1 * p) / c1 : 0.0;
            case warpFmA:
            case warpFmB:
            case warpFmC: return oscmath::frac (p + c1 * outs[type - warpFmA] + 4.0);
            case warpFmNoise: return oscmath::frac (p + c1 * noise + 4.0);
            default: return p;
        }
    }

    // The phase warp applied to n unison phases at once (ph has room for eight); the type is
    // chosen once, so each case is a plain loop the compiler can keep in registers or vectorise.
    void phaseBlock (double* ph, int n, const float* outs, float noise) const noexcept
    {
        if (! isPhaseWarp (type))
            return;
        switch (type)
        {
            case warpSync:
                for (int j = 0; j < n; ++j)
                {
                    const double x = c1 * ph[j];
                    ph[j] = x - (double) (int64_t) x;
                }
                break;
            case warpBendUp:
            case warpBendDown:
                // ph holds eight phases, so an odd count rounds up into the spare lane.
                for (int j = 0; j < n; j += 2)
                    oscmath::powUnit2 (ph + j, c1, ph + j);
                break;
            case warpPwm:
                for (int j = 0; j < n; ++j)
                    ph[j] = ph[j] < c1 ? ph[j] / c1 : 0.0;
                break;
            case warpMirror:
                for (int j = 0; j < n; ++j)
                {
                    const double t = ph[j] < 0.5 ? 2.0 * ph[j] : 2.0 - 2.0 * ph[j];
                    ph[j] += (0.5 * t - ph[j]) * amount;
                }
                break;
            case warpFmA:
            case warpFmB:
            case warpFmC:
            case warpFmNoise:
            {
                const double shift = c1 * (type == warpFmNoise ? noise : outs[type - warpFmA]) + 4.0;
                for (int j = 0; j < n; ++j)
                    ph[j] = oscmath::frac (ph[j] + shift);
                break;
            }
            default:
                for (int j = 0; j < n; ++j)
                    ph[j] = phase (ph[j], outs, noise);
                break;
        }
    }

    void amplitudeBlock (float* v, int n, const float* outs) const noexcept
    {
        if (! isAmplitudeWarp (type))
            return;
        switch (type)
        {
            case warpRingA:
            case warpRingB:
            case warpRingC:
            {
                const float g = 1.0f + (1.5f * outs[type - warpRingA] - 1.0f) * amount;
                for (int j = 0; j < n; ++j)
                    v[j] *= g;
                break;
            }
            case warpTubeDrive:
                for (int j = 0; j < n; ++j)
                    v[j] = softClip ((float) c1 * v[j]) * c2;
                break;
            case warpRectify:
                for (int j = 0; j < n; ++j)
                    v[j] += (2.0f * std::abs (v[j]) - 0.64f - v[j]) * amount;
                break;
            case warpWavefold:
            {
                const auto turns = (float) c1;
                for (int j = 0; j < n; ++j)
                    v[j] = oscmath::sinTurnsFast (turns * v[j]);
                break;
            }
            default:
                for (int j = 0; j < n; ++j)
                    v[j] = amplitude (v[j], outs);
                break;
        }
    }

    float amplitude (float x, const float* outs) const noexcept
    {
        switch (type)
        {
            case warpRingA:
            case warpRingB:
            case warpRingC: return x + (1.5f * outs[type - warpRingA] * x - x) * amount;
            case warpTubeDrive: return softClip ((float) c1 * x) * c2;
            case warpWavefold: return oscmath::sinTurnsFast ((float) c1 * x);
            case warpBitcrush: return std::round ((float) c1 * x) * c2;
            case warpRectify: return x + (2.0f * std::abs (x) - 0.64f - x) * amount;
            default: return x;
        }
    }
};

// Two bends in a row are one bend: (p^a)^b = p^(ab). Folding them into the first slot halves the
// work of the costliest pair of phase warps without changing the result.
inline void fuseBends (PreparedWarp& w1, PreparedWarp& w2) noexcept
{
    const auto isBend = [] (int t) { return t == warpBendUp || t == warpBendDown; };
    if (isBend (w1.type) && isBend (w2.type))
    {
        w1.c1 *= w2.c1;
        w2.type = warpOff;
    }
}

// The phase warp `type` at `amount` applied to phase 0..1.
inline double applyPhaseWarp (int type, float amount, double phase, const float* oscOutputs, float noise) noexcept
{
    PreparedWarp w;
    w.prepare (type, amount);
    return w.phase (phase, oscOutputs, noise);
}

// The amplitude warp `type` at `amount` applied to the value x.
inline float applyAmplitudeWarp (int type, float amount, float x, const float* oscOutputs) noexcept
{
    PreparedWarp w;
    w.prepare (type, amount);
    return w.amplitude (x, oscOutputs);
}

} // namespace ag
