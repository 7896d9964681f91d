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
#include <cstdint>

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

// What the warps that read another source see over a run of samples, one value per sample: the
// outputs of oscillators A, B and C in the order the reader's place gives them, and the noise.
struct WarpSources
{
    const float* oscillators[3];
    const float* noise;
};

// Each warp once, as a small kernel: operator() warps one value, block() a run of them. A
// kernel holds only the constants it needs, so the loop in block() is plain arithmetic the
// compiler can keep in registers or vectorise; the one-value and the block forms of a slot run
// the same operations in the same order, and so give the same bits. The unison copies run the
// lane forms of WarpKernels-inl.h, which take the same steps again; these are their reference.
namespace warpkernel
{
// The block form of a kernel that has no faster one of its own: the kernel on every element.
template <typename Value, typename Kernel>
inline void eachValue (const Kernel& kernel, Value* x, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        x[j] = kernel (x[j]);
}

struct SamePhase
{
    double operator() (double p) const noexcept { return p; }
    void block (double*, int) const noexcept {}
};

// The phase runs `ratio` times as fast and restarts at each cycle; phase and ratio are positive.
struct Sync
{
    double ratio;
    double operator() (double p) const noexcept
    {
        const double x = ratio * p;
        return x - (double) (int64_t) x;
    }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

struct Bend
{
    double exponent;
    double operator() (double p) const noexcept { return oscmath::powUnit (p, exponent); }
    // Two phases per step; ph holds eight, so an odd count rounds up into the spare lane.
    void block (double* p, int n) const noexcept
    {
        for (int j = 0; j < n; j += 2)
            oscmath::powUnit2 (p + j, exponent, p + j);
    }
};

struct PulseWidth
{
    double width;
    double operator() (double p) const noexcept { return p < width ? p / width : 0.0; }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

struct Asymmetry
{
    double middle;
    double operator() (double p) const noexcept
    {
        return p < middle ? 0.5 * p / middle : 0.5 + 0.5 * (p - middle) / (1.0 - middle);
    }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

struct Mirror
{
    float amount;
    double operator() (double p) const noexcept
    {
        const double t = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
        return p + (0.5 * t - p) * amount;
    }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

struct PhaseDistortion
{
    double depth;
    double operator() (double p) const noexcept { return oscmath::frac (p + depth * oscmath::sinTurns (p)); }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

struct Quantize
{
    double steps;
    double operator() (double p) const noexcept { return p > 0.0 ? (double) (int64_t) (steps * p) / steps : 0.0; }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

// FM: the phase shifted by the source's value (the 4 keeps the sum positive before wrapping).
struct Shift
{
    double shift;
    double operator() (double p) const noexcept { return oscmath::frac (p + shift); }
    void block (double* p, int n) const noexcept { eachValue (*this, p, n); }
};

struct SameAmplitude
{
    float operator() (float x) const noexcept { return x; }
    void block (float*, int) const noexcept {}
};

// Ring modulation: at amount 0 the gain is 1, at amount 1 it is 1.5 x the source.
struct Gain
{
    float gain;
    float operator() (float x) const noexcept { return x * gain; }
    void block (float* x, int n) const noexcept { eachValue (*this, x, n); }
};

struct TubeDrive
{
    float drive, makeUp;
    float operator() (float x) const noexcept { return softClip (drive * x) * makeUp; }
    void block (float* x, int n) const noexcept { eachValue (*this, x, n); }
};

struct Wavefold
{
    float turns;
    float operator() (float x) const noexcept { return oscmath::sinTurnsFast (turns * x); }
    void block (float* x, int n) const noexcept { eachValue (*this, x, n); }
};

struct Bitcrush
{
    float levels, step;
    float operator() (float x) const noexcept { return std::round (levels * x) * step; }
    void block (float* x, int n) const noexcept { eachValue (*this, x, n); }
};

struct Rectify
{
    float amount;
    float operator() (float x) const noexcept { return x + (2.0f * std::abs (x) - 0.64f - x) * amount; }
    void block (float* x, int n) const noexcept { eachValue (*this, x, n); }
};
} // namespace warpkernel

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
            case warpFmA:
            case warpFmB:
            case warpFmC: c1 = 1.5 * a; break;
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

    // Calls use (kernel) with the kernel of this slot's phase warp, and returns what it returns.
    // outs are the last outputs of oscillators A, B, C; noise this sample's.
    template <typename Use>
    auto withPhaseKernel (const float* outs, float noise, Use&& use) const noexcept
    {
        using namespace warpkernel;
        switch (type)
        {
            case warpSync: return use (Sync{ c1 });
            case warpBendUp:
            case warpBendDown: return use (Bend{ c1 });
            case warpPwm: return use (PulseWidth{ c1 });
            case warpAsym: return use (Asymmetry{ c1 });
            case warpMirror: return use (Mirror{ amount });
            case warpPhaseDist: return use (PhaseDistortion{ c1 });
            case warpQuantize: return use (Quantize{ c1 });
            case warpFmA:
            case warpFmB:
            case warpFmC: return use (Shift{ c1 * outs[type - warpFmA] + 4.0 });
            case warpFmNoise: return use (Shift{ c1 * noise + 4.0 });
            default: return use (SamePhase{});
        }
    }

    // The same for the amplitude warp; outs as above.
    template <typename Use>
    auto withAmplitudeKernel (const float* outs, Use&& use) const noexcept
    {
        using namespace warpkernel;
        switch (type)
        {
            case warpRingA:
            case warpRingB:
            case warpRingC: return use (Gain{ 1.0f + (1.5f * outs[type - warpRingA] - 1.0f) * amount });
            case warpTubeDrive: return use (TubeDrive{ (float) c1, c2 });
            case warpWavefold: return use (Wavefold{ (float) c1 });
            case warpBitcrush: return use (Bitcrush{ (float) c1, c2 });
            case warpRectify: return use (Rectify{ amount });
            default: return use (SameAmplitude{});
        }
    }

    // p is the phase 0..1.
    double phase (double p, const float* outs, float noise) const noexcept
    {
        return withPhaseKernel (outs, noise, [p] (const auto& kernel) { return kernel (p); });
    }

    // The phase warp applied to n unison phases at once (ph has room for eight); the type is
    // chosen once, then the kernel's loop runs.
    void phaseBlock (double* ph, int n, const float* outs, float noise) const noexcept
    {
        if (isPhaseWarp (type))
            withPhaseKernel (outs, noise, [ph, n] (const auto& kernel) { kernel.block (ph, n); });
    }

    float amplitude (float x, const float* outs) const noexcept
    {
        return withAmplitudeKernel (outs, [x] (const auto& kernel) { return kernel (x); });
    }

    void amplitudeBlock (float* v, int n, const float* outs) const noexcept
    {
        if (isAmplitudeWarp (type))
            withAmplitudeKernel (outs, [v, n] (const auto& kernel) { kernel.block (v, n); });
    }

    // The source a reading warp reads, or nullptr for the others.
    const float* sourceIn (const WarpSources& in) const noexcept
    {
        if (type >= warpFmA && type <= warpFmC)
            return in.oscillators[type - warpFmA];
        if (type == warpFmNoise)
            return in.noise;
        if (type >= warpRingA && type <= warpRingC)
            return in.oscillators[type - warpRingA];
        return nullptr;
    }

    // The block forms over n samples of one unison copy, a reading warp taking its source's value
    // of each sample; the same steps as phase () and amplitude () sample by sample.
    void phaseRun (double* ph, int n, const WarpSources& in) const noexcept
    {
        if (type >= warpFmA && type <= warpFmNoise)
        {
            const float* x = sourceIn (in);
            for (int s = 0; s < n; ++s)
                ph[s] = warpkernel::Shift { c1 * x[s] + 4.0 }(ph[s]);
        }
        else if (isPhaseWarp (type))
            withPhaseKernel (nullptr, 0.0f, [ph, n] (const auto& kernel) { kernel.block (ph, n); });
    }

    void amplitudeRun (float* v, int n, const WarpSources& in) const noexcept
    {
        if (type >= warpRingA && type <= warpRingC)
        {
            const float* x = sourceIn (in);
            for (int s = 0; s < n; ++s)
                v[s] = warpkernel::Gain { 1.0f + (1.5f * x[s] - 1.0f) * amount }(v[s]);
        }
        else if (isAmplitudeWarp (type))
            withAmplitudeKernel (nullptr, [v, n] (const auto& kernel) { kernel.block (v, n); });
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
