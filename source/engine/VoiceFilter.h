#pragma once

// One voice's stereo filter with sixteen types (`FilterType`): state-variable low/high/band/notch/peak, three
// combs, the DJ sweep, two ladders, two saturating state-variable models and a two-formant vowel.
//
// Rules of use: `setup` once per sub-block (all tan/exp/log/pow happen there), then
// `processBlock` over the sub-block, or `process` per sample; the per-sample path is multiply-add
// plus the rational soft clipper. Changing the type resets the states, so a new type starts from
// silence. Rendering thread only.

#include "SoftClip.h"
#include "StateVariable.h"

namespace ag
{

// Four one-pole stages with resonant feedback; `g` = 1 - exp (-2 pi fc / fs), `k` = res x 4.1.
struct Ladder
{
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float g = 0.1f;
    float k = 0.0f;
    float hp = 0.0f; // state of the feedback high-pass of the saturating model

    float process (float x, bool saturate) noexcept { return saturate ? tick<true> (x) : tick<false> (x); }
    void clear() noexcept { s1 = s2 = s3 = s4 = hp = 0.0f; }

    // One sample: u = S (x - k fb), then each stage follows the one before it (through S when
    // saturating); the output is scaled by 1 + 0.35 k against the resonance's loss of level.
    // Always inlined: a block loop keeps the states in registers only when the call disappears.
    template <bool saturate>
    [[gnu::always_inline]] inline float tick (float x) noexcept;
};

template <bool saturate>
inline float Ladder::tick (float x) noexcept
{
    float fb = s4;
    if constexpr (saturate)
    {
        hp += (s4 - hp) * 0.01f;
        fb = s4 - hp;
    }

    const float u = softClip (x - k * fb);

    if constexpr (saturate)
    {
        s1 += g * (u - softClip (s1));
        s2 += g * (softClip (s1) - softClip (s2));
        s3 += g * (softClip (s2) - softClip (s3));
        s4 += g * (softClip (s3) - s4);
    }
    else
    {
        s1 += g * (u - s1);
        s2 += g * (s1 - s2);
        s3 += g * (s2 - s3);
        s4 += g * (s3 - s4);
    }

    return (1.0f + 0.35f * k) * s4;
}

// A 4096-sample line with fractional read and soft-clipped feedback, so it cannot run away.
struct Comb
{
    float line[4096] {};
    int writeIndex = 0;

    // kind 0 plus, 1 minus, 2 flange.
    static float process (Comb& comb, float x, float delay, float amount, int kind) noexcept;
    void clear() noexcept;
};

extern const float formantTable[5][2];

struct VoiceFilter
{
    SvfCoefficients svf[8]; // L stage 1, L stage 2, R stage 1, R stage 2, L formant 1/2, R formant 1/2
    Ladder ladders[2];
    Comb combs[2];
    int type = 0;
    bool enabled = false;
    bool bypass = false;
    float combDelay = 100.0f;
    float combAmount = 0.0f;
    float drive = 0.0f;
    float mix = 1.0f;
    float gainL = 1.0f;
    float gainR = 1.0f;
    float output = 0.0f; // (L + R) / 2 before the pan gains: the modulation source of this filter

    // Once per sub-block. `params` points at this filter's eleven values (on, type, cutoff, res,
    // drive, key, env, mix, level, pan, bus); pitch is the voice's gliding pitch plus bend and
    // env2 the level of envelope 2 after this sub-block's tick.
    void setup (const float* params, float pitch, float env2, float sampleRate) noexcept;

    // One stereo sample in place: `processBlock` over one sample. A disabled filter passes its
    // input untouched.
    void process (float& left, float& right) noexcept;

    // numSamples stereo samples in place (1..32, within one sub-block; `left` and `right` are two
    // separate buffers), leaving samples, states and `output` bit for bit as any split of the
    // same samples into shorter calls would. The type and flags are chosen once per call and each
    // type runs a loop of its own with its states in locals: the cheaper way through a sub-block.
    void processBlock (float* left, float* right, int numSamples) noexcept;

    // The stage this filter runs in this sub-block as a filterlanes::Kind, for running the
    // filters of many voices side by side (VoiceFilterLanes.h); -1 when processBlock has to run
    // it itself (off, the DJ sweep's dead zone, the combs).
    int laneKind() const noexcept;

    // Zeroes every state; coefficients, type and settings stay.
    void reset() noexcept;

    // True when a state has gone non-finite; the voice then resets the filter at the next
    // sub-block instead of staying silent for good.
    bool hasNonFiniteState() const noexcept;

    // Derived from `drive` by `setup`: the input stage is d = S (drivePre v) / drivePost when
    // `driven`, else d = v.
    float drivePre = 1.0f;  // 8 drive + 1
    float drivePost = 1.0f; // 1.5 drive + 1
    bool driven = false;    // drive > 0.01

    // What `setup` worked out last and from which inputs (their bits), so that a sub-block whose
    // inputs have not moved skips the maths: the same operands give the same results.
    struct Known
    {
        bool valid = false;
        unsigned a = 0, b = 0, c = 0, d = 0;
        int e = 0;
        bool matches (float x, float y, float z, float w, int i) const noexcept;
        void keep (float x, float y, float z, float w, int i) noexcept;
    };
    Known knownPan;      // the pan gains, from (pan, level)
    Known knownKeyTrack; // keyTrack = exp2 (key (pitch - 60) / 12), from its exponent
    Known knownEnvelope; // envelopeGain = exp2 (env2 env 7), from its exponent
    Known knownStages;   // what the type's stages take, from (fc, cutoff, res, rate, type)
    float keyTrack = 1.0f, envelopeGain = 1.0f;
};

} // namespace ag
