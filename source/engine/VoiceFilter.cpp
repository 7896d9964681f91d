#include "VoiceFilter.h"
#include "Pi.h"

#include "ChoiceTypes.h"
#include "FilterStageKernels.h"
#include "ParameterSnapshot.h"
#include "SoftClip.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace ag
{

const float formantTable[5][2] = { { 800.0f, 1150.0f }, { 400.0f, 1700.0f }, { 300.0f, 2200.0f },
                                   { 450.0f, 800.0f },  { 325.0f, 700.0f } };

namespace
{

bool finite (float v) noexcept
{
    return std::isfinite (v);
}

// The saturating stage of the Screamer: the first integrator is soft-clipped, which is what
// makes this model scream.
[[gnu::always_inline]] inline float screamerTick (SvfCoefficients& a, float d) noexcept
{
    const float s1 = a.ic1eq, s2 = a.ic2eq;
    const float w = softClip (2.0f * d) - s2;
    const float low = s2 + a.a2 * s1 + a.a3 * w;
    a.ic2eq = 2.0f * low - s2;
    const float band = s1 * a.a1 + a.a2 * w;
    a.ic1eq = softClip (2.0f * band - s1);
    return 0.8f * low;
}

// What goes back into a comb's line: soft-clipped, and never NaN, which would otherwise circulate
// in the line long after the sample that caused it (the clip holds infinities to its bounds).
inline float lineValue (float v) noexcept
{
    const float y = softClip (v);
    return y == y ? y : 0.0f;
}

// One comb sample on a line whose write index the caller holds (a block loop keeps it in a local).
template <int kind>
[[gnu::always_inline]] inline float combTick (float* line, int& writeIndex, float x, float delay, float amount) noexcept
{
    float r = (float) writeIndex - std::clamp (delay, 1.0f, 4094.0f);
    if (r < 0.0f)
        r += 4096.0f;
    // A read a hair before a wrap rounds up to the line's length (say delay 3 + 2^-22 at write
    // index 3): that is position 0, with nothing to interpolate, not a value past the line.
    const int i = (int) r;
    const float a = line[i & 4095];
    const float y = a + (line[(i + 1) & 4095] - a) * (r - (float) i);

    float result;
    if constexpr (kind == 0)
    {
        const float v = x + amount * y;
        line[writeIndex] = lineValue (v);
        result = (1.0f - 0.5f * amount) * v;
    }
    else if constexpr (kind == 1)
    {
        const float v = x - amount * y;
        line[writeIndex] = lineValue (v);
        result = (1.0f - 0.5f * amount) * v;
    }
    else
    {
        line[writeIndex] = lineValue (x + 0.7f * amount * y);
        result = (x + y) * 0.5f;
    }

    writeIndex = (writeIndex + 1) & 4095;
    return result;
}
} // namespace

float Comb::process (Comb& comb, float x, float delay, float amount, int kind) noexcept
{
    switch (kind)
    {
        case 0: return combTick<0> (comb.line, comb.writeIndex, x, delay, amount);
        case 1: return combTick<1> (comb.line, comb.writeIndex, x, delay, amount);
        default: return combTick<2> (comb.line, comb.writeIndex, x, delay, amount);
    }
}

void Comb::clear() noexcept
{
    std::fill (std::begin (line), std::end (line), 0.0f);
    writeIndex = 0;
}

bool VoiceFilter::Known::matches (float x, float y, float z, float w, int i) const noexcept
{
    return valid && a == std::bit_cast<unsigned> (x) && b == std::bit_cast<unsigned> (y) &&
           c == std::bit_cast<unsigned> (z) && d == std::bit_cast<unsigned> (w) && e == i;
}

void VoiceFilter::Known::keep (float x, float y, float z, float w, int i) noexcept
{
    valid = true;
    a = std::bit_cast<unsigned> (x);
    b = std::bit_cast<unsigned> (y);
    c = std::bit_cast<unsigned> (z);
    d = std::bit_cast<unsigned> (w);
    e = i;
}

void VoiceFilter::setup (const float* params, float pitch, float env2, float sampleRate) noexcept
{
    using namespace slot;

    if (hasNonFiniteState())
        reset();

    enabled = params[filterOn] > 0.5f;

    const int t = std::clamp ((int) params[filterType], 0, filterTypeCount - 1);
    if (t != type)
    {
        reset();
        type = t;
    }

    // An off filter passes its input untouched and none of what follows is read until it is on
    // again; then this very call works all of it out afresh, since nothing below carries over
    // from one sub-block to the next (the stages' states stay as they are either way).
    if (! enabled)
        return;

    const float level = params[filterLevel];
    const float pan = params[filterPan];
    if (! knownPan.matches (pan, level, 0.0f, 0.0f, 0))
    {
        const float angle = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * piF / 4.0f;
        gainL = std::cos (angle) * 1.4142f * level;
        gainR = std::sin (angle) * 1.4142f * level;
        knownPan.keep (pan, level, 0.0f, 0.0f, 0);
    }

    mix = params[filterMix];
    drive = params[filterDrive];
    driven = drive > 0.01f;
    drivePre = 8.0f * drive + 1.0f;
    drivePost = 1.5f * drive + 1.0f;

    const float cutoff = params[filterCutoff];
    const float res = params[filterRes];
    const float keyExponent = params[filterKey] * (pitch - 60.0f) / 12.0f;
    if (! knownKeyTrack.matches (keyExponent, 0.0f, 0.0f, 0.0f, 0))
    {
        keyTrack = std::exp2 (keyExponent);
        knownKeyTrack.keep (keyExponent, 0.0f, 0.0f, 0.0f, 0);
    }
    const float envelopeExponent = env2 * params[filterEnv] * 7.0f;
    if (! knownEnvelope.matches (envelopeExponent, 0.0f, 0.0f, 0.0f, 0))
    {
        envelopeGain = std::exp2 (envelopeExponent);
        knownEnvelope.keep (envelopeExponent, 0.0f, 0.0f, 0.0f, 0);
    }
    float fc = cutoff * keyTrack * envelopeGain;
    fc = finite (fc) ? std::clamp (fc, 20.0f, 20000.0f) : 20000.0f;

    // Everything below is made of these five alone and only ever written here (a reset leaves
    // coefficients alone), so the same five leave it as it stands.
    if (knownStages.matches (fc, cutoff, res, sampleRate, type))
        return;
    knownStages.keep (fc, cutoff, res, sampleRate, type);

    bypass = false;

    switch (type)
    {
        case filterCombPlus:
        case filterCombMinus:
        case filterCombFlange:
            combDelay = sampleRate / fc;
            combAmount = res * 0.97f;
            break;

        case filterDjSweep:
        {
            const float pos = std::log (std::max (cutoff, 1e-3f) / 20.0f) / std::log (1000.0f);
            if (pos < 0.47f)
            {
                const float f = 20.0f * std::pow (1000.0f, pos / 0.47f);
                svf[0].set (f, res * 0.8f, sampleRate);
                svf[2].set (f, res * 0.8f, sampleRate);
                combAmount = 0.0f;
            }
            else if (pos > 0.53f)
            {
                const float f = 20.0f * std::pow (1000.0f, (pos - 0.53f) / 0.47f);
                svf[0].set (f, res * 0.8f, sampleRate);
                svf[2].set (f, res * 0.8f, sampleRate);
                combAmount = 1.0f;
            }
            else
            {
                bypass = true;
            }
            break;
        }

        case filterVintageLadder:
        case filterAcidDiode:
        {
            const float fcl = std::clamp (fc, 10.0f, 0.45f * sampleRate);
            const float g = 1.0f - std::exp (-2.0f * piF * fcl / sampleRate);
            for (auto& ladder : ladders)
            {
                ladder.g = g;
                ladder.k = res * 4.1f;
            }
            break;
        }

        case filterFormantVowel:
        {
            const float pos = std::clamp (std::log (fc / 20.0f) / std::log (1000.0f), 0.0f, 0.999f);
            const float x = 4.0f * pos;
            const int i = (int) x;
            const int j = std::min (i + 1, 4);
            const float u = x - (float) i;
            const float f1 = formantTable[i][0] + (formantTable[j][0] - formantTable[i][0]) * u;
            const float f2 = formantTable[i][1] + (formantTable[j][1] - formantTable[i][1]) * u;
            const float q = res * 0.24f + 0.75f;
            svf[4].set (f1, q, sampleRate);
            svf[6].set (f1, q, sampleRate);
            svf[5].set (f2, q, sampleRate);
            svf[7].set (f2, q, sampleRate);
            break;
        }

        default: // the state-variable types, the Screamer and the Warm SVF
        {
            const float second = (type == filterLow24 || type == filterHigh24) ? res * 0.5f : res;
            svf[0].set (fc, res, sampleRate);
            svf[2].set (fc, res, sampleRate);
            svf[1].set (fc, second, sampleRate);
            svf[3].set (fc, second, sampleRate);
            break;
        }
    }
}

namespace
{
// The per-type stages of the block loop. Each copies the states (and coefficients) of its type
// into locals for the length of one call and writes the states back at the end: members cannot
// live in registers across the loop, since the sample pointers might alias them, and locals can.
// `tick` runs both channels side by side; their chains are independent, so the processor
// overlaps them instead of waiting out one channel's latency before the other starts.
void keepStates (SvfCoefficients& to, const SvfCoefficients& from) noexcept
{
    to.ic1eq = from.ic1eq;
    to.ic2eq = from.ic2eq;
}

struct OneSvf
{
    SvfCoefficients l, r;

    explicit OneSvf (const VoiceFilter& f) noexcept : l (f.svf[0]), r (f.svf[2]) {}
    void store (VoiceFilter& f) const noexcept
    {
        keepStates (f.svf[0], l);
        keepStates (f.svf[2], r);
    }
};

// Four states in a row, two per channel: the two stages of a 24 dB type from svf[0], the
// formant's two bands from svf[4].
template <int first>
struct FourSvf
{
    SvfCoefficients s[4];

    explicit FourSvf (const VoiceFilter& f) noexcept
        : s { f.svf[first], f.svf[first + 1], f.svf[first + 2], f.svf[first + 3] }
    {
    }
    void store (VoiceFilter& f) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            keepStates (f.svf[first + i], s[i]);
    }
};

// One stage's low, band or high output per channel.
template <float SvfCoefficients::Outputs::*output>
struct OneStageOutput : OneSvf
{
    using OneSvf::OneSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = l.tick (dl).*output;
        yr = r.tick (dr).*output;
    }
};

// The same output of two stages in a row.
template <float SvfCoefficients::Outputs::*output>
struct TwoStageOutput : FourSvf<0>
{
    using FourSvf::FourSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = s[1].tick (s[0].tick (dl).*output).*output;
        yr = s[3].tick (s[2].tick (dr).*output).*output;
    }
};

using Low12 = OneStageOutput<&SvfCoefficients::Outputs::low>;
using Low24 = TwoStageOutput<&SvfCoefficients::Outputs::low>;
using High12 = OneStageOutput<&SvfCoefficients::Outputs::high>;
using High24 = TwoStageOutput<&SvfCoefficients::Outputs::high>;
using Band = OneStageOutput<&SvfCoefficients::Outputs::band>;

struct Notch : OneSvf
{
    using OneSvf::OneSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = dl - l.k * l.tick (dl).band;
        yr = dr - r.k * r.tick (dr).band;
    }
};

struct Peak : OneSvf
{
    using OneSvf::OneSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = dl + 2.0f * l.tick (dl).band;
        yr = dr + 2.0f * r.tick (dr).band;
    }
};

// The DJ sweep's half is fixed for the sub-block, so it is chosen with the type.
template <bool high>
struct DjSweep : OneSvf
{
    using OneSvf::OneSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        const auto outL = l.tick (dl);
        const auto outR = r.tick (dr);
        yl = high ? outL.high : outL.low;
        yr = high ? outR.high : outR.low;
    }
};

struct Screamer : OneSvf
{
    using OneSvf::OneSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = screamerTick (l, dl);
        yr = screamerTick (r, dr);
    }
};

struct WarmSvf : OneSvf
{
    using OneSvf::OneSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = l.tick (softClip (1.4f * dl)).low;
        yr = r.tick (softClip (1.4f * dr)).low;
    }
};

struct Formant : FourSvf<4>
{
    using FourSvf::FourSvf;
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = (s[0].tick (dl).band + 0.7f * s[1].tick (dl).band) * 1.5f;
        yr = (s[2].tick (dr).band + 0.7f * s[3].tick (dr).band) * 1.5f;
    }
};

// kind 0 plus, 1 minus, 2 flange; the lines stay in memory, the indexes and settings in locals.
template <int kind>
struct CombPair
{
    float* lineL;
    float* lineR;
    int writeL, writeR;
    float delay, amount;

    explicit CombPair (VoiceFilter& f) noexcept
        : lineL (f.combs[0].line)
        , lineR (f.combs[1].line)
        , writeL (f.combs[0].writeIndex)
        , writeR (f.combs[1].writeIndex)
        , delay (f.combDelay)
        , amount (f.combAmount)
    {
    }
    void store (VoiceFilter& f) const noexcept
    {
        f.combs[0].writeIndex = writeL;
        f.combs[1].writeIndex = writeR;
    }
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        yl = combTick<kind> (lineL, writeL, dl, delay, amount);
        yr = combTick<kind> (lineR, writeR, dr, delay, amount);
    }
    // The two lines have nothing to do with each other, so each channel runs its whole span in
    // turn, in vectors of samples where the delay lets it and sample by sample for the rest.
    void span (const float* dl, const float* dr, float* yl, float* yr, int n) noexcept
    {
        int i = filterlanes::runCombLanes (kind, lineL, writeL, dl, yl, n, delay, amount);
        for (; i < n; ++i)
            yl[i] = combTick<kind> (lineL, writeL, dl[i], delay, amount);
        i = filterlanes::runCombLanes (kind, lineR, writeR, dr, yr, n, delay, amount);
        for (; i < n; ++i)
            yr[i] = combTick<kind> (lineR, writeR, dr[i], delay, amount);
    }
};

template <bool saturate>
struct LadderPair
{
    Ladder l, r;

    explicit LadderPair (const VoiceFilter& f) noexcept : l (f.ladders[0]), r (f.ladders[1]) {}
    void store (VoiceFilter& f) const noexcept
    {
        f.ladders[0] = l;
        f.ladders[1] = r;
    }
    [[gnu::always_inline]] void tick (float dl, float dr, float& yl, float& yr) noexcept
    {
        if constexpr (saturate)
        {
            yl = l.tick<true> (1.3f * dl);
            yr = r.tick<true> (1.3f * dr);
        }
        else
        {
            yl = l.tick<false> (dl);
            yr = r.tick<false> (dr);
        }
    }
};

// The drive stage over a run of samples, out[i] = S (pre in[i]) / post, four at a time. Lane by
// lane these are the operations of softClip in its order; its clamp, min (max (x, lo), hi), is
// exactly maxps (lo, x) then minps (hi, m), a NaN included (it comes through both as itself).
// The compiler does not vectorise softClip's clamp by itself.
void drivePass (const float* in, float* out, int n, float pre, float post) noexcept
{
    int i = 0;
#if defined(__SSE__)
    const __m128 vPre = _mm_set1_ps (pre), vPost = _mm_set1_ps (post);
    const __m128 lo = _mm_set1_ps (-4.5f), hi = _mm_set1_ps (4.5f);
    const __m128 nine = _mm_set1_ps (9.0f), twentySeven = _mm_set1_ps (27.0f);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_min_ps (hi, _mm_max_ps (lo, _mm_mul_ps (vPre, _mm_loadu_ps (in + i))));
        const __m128 x2 = _mm_mul_ps (x, x);
        const __m128 clipped = _mm_div_ps (_mm_mul_ps (x, _mm_add_ps (x2, twentySeven)),
                                           _mm_add_ps (_mm_mul_ps (nine, x2), twentySeven));
        _mm_storeu_ps (out + i, _mm_div_ps (clipped, vPost));
    }
#endif
    for (; i < n; ++i)
        out[i] = softClip (pre * in[i]) / post;
}

// v + (y - v) mix, then the pan gains, in place over n samples; returns what `output` takes: the
// last sample's (L + R) / 2 before the gains.
inline float mixPass (float* l, float* r, const float* yl, const float* yr, int n, float mix, float gainL,
                      float gainR) noexcept
{
    const float lastL = l[n - 1] + (yl[n - 1] - l[n - 1]) * mix;
    const float lastR = r[n - 1] + (yr[n - 1] - r[n - 1]) * mix;
    for (int i = 0; i < n; ++i)
        l[i] = (l[i] + (yl[i] - l[i]) * mix) * gainL;
    for (int i = 0; i < n; ++i)
        r[i] = (r[i] + (yr[i] - r[i]) * mix) * gainR;
    return (lastL + lastR) * 0.5f;
}

// v -> d (the optional drive) -> y (the type's stage) -> v + (y - v) mix -> pan gains, with
// `output` the last sample's (L + R) / 2 before the gains. Only the stage carries state from one
// sample to the next, and its chain of latencies sets the pace; so the drive and the mix are
// passes of their own, which the compiler vectorises, and the stage's loop holds nothing else.
// Straight-line
// vectorising is off here: it packs the two states of a stage into one register and puts a
// shuffle on the very chain that sets the pace (about 15 % slower on the state-variable types).
#if defined(__clang__)
 #define AG_NO_STRAIGHT_LINE_VECTORISING
#else
 #define AG_NO_STRAIGHT_LINE_VECTORISING [[gnu::optimize ("no-tree-slp-vectorize")]]
#endif
template <class Stage, bool driven>
AG_NO_STRAIGHT_LINE_VECTORISING void runBlock (VoiceFilter& f, float* left, float* right,
                                                          int numSamples) noexcept
{
    constexpr int chunk = 32;
    Stage stage (f);
    const float pre = f.drivePre, post = f.drivePost, mix = f.mix, gainL = f.gainL, gainR = f.gainR;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        float dl[chunk], dr[chunk], yl[chunk], yr[chunk];
        const float* inL = l;
        const float* inR = r;
        if constexpr (driven)
        {
            drivePass (l, dl, n, pre, post);
            drivePass (r, dr, n, pre, post);
            inL = dl;
            inR = dr;
        }

        if constexpr (requires { stage.span (inL, inR, yl, yr, n); })
            stage.span (inL, inR, yl, yr, n);
        else
            for (int i = 0; i < n; ++i)
                stage.tick (inL[i], inR[i], yl[i], yr[i]);

        f.output = mixPass (l, r, yl, yr, n, mix, gainL, gainR);
    }

    stage.store (f);
}

template <bool driven>
void runType (VoiceFilter& f, float* left, float* right, int numSamples) noexcept
{
    switch (f.type)
    {
        case filterLow12: runBlock<Low12, driven> (f, left, right, numSamples); break;
        case filterLow24: runBlock<Low24, driven> (f, left, right, numSamples); break;
        case filterHigh12: runBlock<High12, driven> (f, left, right, numSamples); break;
        case filterHigh24: runBlock<High24, driven> (f, left, right, numSamples); break;
        case filterBand: runBlock<Band, driven> (f, left, right, numSamples); break;
        case filterNotch: runBlock<Notch, driven> (f, left, right, numSamples); break;
        case filterPeak: runBlock<Peak, driven> (f, left, right, numSamples); break;
        case filterCombPlus: runBlock<CombPair<0>, driven> (f, left, right, numSamples); break;
        case filterCombMinus: runBlock<CombPair<1>, driven> (f, left, right, numSamples); break;
        case filterCombFlange: runBlock<CombPair<2>, driven> (f, left, right, numSamples); break;
        case filterDjSweep:
            if (f.combAmount > 0.5f)
                runBlock<DjSweep<true>, driven> (f, left, right, numSamples);
            else
                runBlock<DjSweep<false>, driven> (f, left, right, numSamples);
            break;
        case filterVintageLadder: runBlock<LadderPair<false>, driven> (f, left, right, numSamples); break;
        case filterAcidDiode: runBlock<LadderPair<true>, driven> (f, left, right, numSamples); break;
        case filterScreamer: runBlock<Screamer, driven> (f, left, right, numSamples); break;
        case filterWarmSvf: runBlock<WarmSvf, driven> (f, left, right, numSamples); break;
        default: runBlock<Formant, driven> (f, left, right, numSamples); break;
    }
}
} // namespace

// One sample is a block of one: the same stages, so the two paths cannot drift apart.
void VoiceFilter::process (float& left, float& right) noexcept
{
    processBlock (&left, &right, 1);
}

void VoiceFilter::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (! enabled || numSamples <= 0)
        return;

    if (bypass)
    {
        // The DJ sweep's dead zone: no drive, no filter, no mix; only the pan gains.
        output = (left[numSamples - 1] + right[numSamples - 1]) * 0.5f;
        for (int i = 0; i < numSamples; ++i)
            left[i] *= gainL;
        for (int i = 0; i < numSamples; ++i)
            right[i] *= gainR;
        return;
    }

    if (driven)
        runType<true> (*this, left, right, numSamples);
    else
        runType<false> (*this, left, right, numSamples);
}

int VoiceFilter::laneKind() const noexcept
{
    using namespace filterlanes;
    if (! enabled || bypass)
        return -1;
    switch (type)
    {
        case filterLow12: return low12;
        case filterLow24: return low24;
        case filterHigh12: return high12;
        case filterHigh24: return high24;
        case filterBand: return band;
        case filterNotch: return notch;
        case filterPeak: return peak;
        case filterDjSweep: return combAmount > 0.5f ? djHigh : djLow;
        case filterVintageLadder: return vintageLadder;
        case filterAcidDiode: return acidDiode;
        case filterScreamer: return screamer;
        case filterWarmSvf: return warmSvf;
        case filterFormantVowel: return formant;
        default: return -1;
    }
}

void VoiceFilter::reset() noexcept
{
    for (auto& stage : svf)
        stage.clear();
    for (auto& ladder : ladders)
        ladder.clear();
    for (auto& comb : combs)
        comb.clear();
    output = 0.0f;
}

bool VoiceFilter::hasNonFiniteState() const noexcept
{
    // Only the stages of this type ever run, and a change of type zeroes every state, so the
    // states of the other types are zeros: scanning them could find nothing. A NaN that reached
    // a comb line also reaches the output, so the lines need no scan either.
    const auto svfFinite = [this] (int first, int count)
    {
        bool ok = true;
        for (int i = first; i < first + count; ++i)
            ok = ok & finite (svf[i].ic1eq) & finite (svf[i].ic2eq);
        return ok;
    };
    bool ok = finite (output);
    switch (type)
    {
        case filterCombPlus:
        case filterCombMinus:
        case filterCombFlange: break;
        case filterVintageLadder:
        case filterAcidDiode:
            for (const auto& ladder : ladders)
                ok = ok & finite (ladder.s1) & finite (ladder.s2) & finite (ladder.s3) & finite (ladder.s4) &
                     finite (ladder.hp);
            break;
        case filterFormantVowel: ok = ok & svfFinite (4, 4); break;
        default: ok = ok & svfFinite (0, 4); break;
    }
    return ! ok;
}

} // namespace ag
