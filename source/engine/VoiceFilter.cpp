#include "VoiceFilter.h"

#include "ParameterSnapshot.h"
#include "SoftClip.h"

#include <algorithm>
#include <cmath>

namespace ag
{

const float formantTable[5][2] = { { 800.0f, 1150.0f }, { 400.0f, 1700.0f }, { 300.0f, 2200.0f },
                                   { 450.0f, 800.0f },  { 325.0f, 700.0f } };

namespace
{
constexpr float pi = 3.14159265358979f;

bool finite (float v) noexcept
{
    return std::isfinite (v);
}

// The saturating stage of the Screamer: the first integrator is soft-clipped, which is what
// makes this model scream.
inline float screamerTick (SvfCoefficients& a, float d) noexcept
{
    const float s1 = a.ic1eq, s2 = a.ic2eq;
    const float w = softClip (2.0f * d) - s2;
    const float low = s2 + a.a2 * s1 + a.a3 * w;
    a.ic2eq = 2.0f * low - s2;
    const float band = s1 * a.a1 + a.a2 * w;
    a.ic1eq = softClip (2.0f * band - s1);
    return 0.8f * low;
}
} // namespace

void SvfCoefficients::set (float cutoff, float resonance, float sampleRate) noexcept
{
    const float fc = std::clamp (cutoff, 10.0f, 0.49f * sampleRate);
    const float g = std::tan (pi * fc / sampleRate);
    k = 2.0f - 1.98f * std::clamp (resonance, 0.0f, 1.0f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

float Ladder::process (float x, bool saturate) noexcept
{
    float fb = s4;
    if (saturate)
    {
        hp += (s4 - hp) * 0.01f;
        fb = s4 - hp;
    }

    const float u = softClip (x - k * fb);

    if (saturate)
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

float Comb::process (Comb& comb, float x, float delay, float amount, int kind) noexcept
{
    float r = (float) comb.writeIndex - std::clamp (delay, 1.0f, 4094.0f);
    if (r < 0.0f)
        r += 4096.0f;
    const int i = (int) r;
    const float y = comb.line[i] + (comb.line[(i + 1) & 4095] - comb.line[i]) * (r - (float) i);

    float result;
    switch (kind)
    {
        case 0:
        {
            const float v = x + amount * y;
            comb.line[comb.writeIndex] = softClip (v);
            result = (1.0f - 0.5f * amount) * v;
            break;
        }
        case 1:
        {
            const float v = x - amount * y;
            comb.line[comb.writeIndex] = softClip (v);
            result = (1.0f - 0.5f * amount) * v;
            break;
        }
        default:
            comb.line[comb.writeIndex] = softClip (x + 0.7f * amount * y);
            result = (x + y) * 0.5f;
            break;
    }

    comb.writeIndex = (comb.writeIndex + 1) & 4095;
    return result;
}

void Comb::clear() noexcept
{
    std::fill (std::begin (line), std::end (line), 0.0f);
    writeIndex = 0;
}

void VoiceFilter::setup (const float* params, float pitch, float env2, float sampleRate) noexcept
{
    using namespace slot;

    if (hasNonFiniteState())
        reset();

    enabled = params[filterOn] > 0.5f;

    const int t = std::clamp ((int) params[filterType], 0, 15);
    if (t != type)
    {
        reset();
        type = t;
    }

    const float level = params[filterLevel];
    const float angle = (std::clamp (params[filterPan], -1.0f, 1.0f) + 1.0f) * pi / 4.0f;
    gainL = std::cos (angle) * 1.4142f * level;
    gainR = std::sin (angle) * 1.4142f * level;

    mix = params[filterMix];
    drive = params[filterDrive];

    const float cutoff = params[filterCutoff];
    const float res = params[filterRes];
    float fc = cutoff * std::exp2 (params[filterKey] * (pitch - 60.0f) / 12.0f)
               * std::exp2 (env2 * params[filterEnv] * 7.0f);
    fc = finite (fc) ? std::clamp (fc, 20.0f, 20000.0f) : 20000.0f;

    bypass = false;

    switch (type)
    {
        case 7:
        case 8:
        case 9:
            combDelay = sampleRate / fc;
            combAmount = res * 0.97f;
            break;

        case 10:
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

        case 11:
        case 12:
        {
            const float fcl = std::clamp (fc, 10.0f, 0.45f * sampleRate);
            const float g = 1.0f - std::exp (-2.0f * pi * fcl / sampleRate);
            for (auto& ladder : ladders)
            {
                ladder.g = g;
                ladder.k = res * 4.1f;
            }
            break;
        }

        case 15:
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

        default: // 0..6, 13, 14
        {
            const float second = (type == 1 || type == 3) ? res * 0.5f : res;
            svf[0].set (fc, res, sampleRate);
            svf[2].set (fc, res, sampleRate);
            svf[1].set (fc, second, sampleRate);
            svf[3].set (fc, second, sampleRate);
            break;
        }
    }
}

// Both channels go through each case side by side: their chains are independent, so the
// processor overlaps them instead of waiting out one channel's latency before the other starts.
void VoiceFilter::process (float& left, float& right) noexcept
{
    if (! enabled)
        return;

    float vl = left, vr = right;

    if (! bypass)
    {
        float dl = vl, dr = vr;
        if (drive > 0.01f)
        {
            const float pre = 8.0f * drive + 1.0f;
            const float post = 1.5f * drive + 1.0f;
            dl = softClip (pre * vl) / post;
            dr = softClip (pre * vr) / post;
        }

        auto& al = svf[0];
        auto& bl = svf[1];
        auto& ar = svf[2];
        auto& br = svf[3];
        float yl, yr;

        switch (type)
        {
            case 0:
                yl = al.tick (dl).low;
                yr = ar.tick (dr).low;
                break;
            case 1:
                yl = bl.tick (al.tick (dl).low).low;
                yr = br.tick (ar.tick (dr).low).low;
                break;
            case 2:
                yl = al.tick (dl).high;
                yr = ar.tick (dr).high;
                break;
            case 3:
                yl = bl.tick (al.tick (dl).high).high;
                yr = br.tick (ar.tick (dr).high).high;
                break;
            case 4:
                yl = al.tick (dl).band;
                yr = ar.tick (dr).band;
                break;
            case 5:
                yl = dl - al.k * al.tick (dl).band;
                yr = dr - ar.k * ar.tick (dr).band;
                break;
            case 6:
                yl = dl + 2.0f * al.tick (dl).band;
                yr = dr + 2.0f * ar.tick (dr).band;
                break;
            case 7:
            case 8:
            case 9:
                yl = Comb::process (combs[0], dl, combDelay, combAmount, type - 7);
                yr = Comb::process (combs[1], dr, combDelay, combAmount, type - 7);
                break;
            case 10:
            {
                const auto outL = al.tick (dl);
                const auto outR = ar.tick (dr);
                yl = combAmount > 0.5f ? outL.high : outL.low;
                yr = combAmount > 0.5f ? outR.high : outR.low;
                break;
            }
            case 11:
                yl = ladders[0].process (dl, false);
                yr = ladders[1].process (dr, false);
                break;
            case 12:
                yl = ladders[0].process (1.3f * dl, true);
                yr = ladders[1].process (1.3f * dr, true);
                break;
            case 13:
                yl = screamerTick (al, dl);
                yr = screamerTick (ar, dr);
                break;
            case 14:
                yl = al.tick (softClip (1.4f * dl)).low;
                yr = ar.tick (softClip (1.4f * dr)).low;
                break;
            default:
                yl = (svf[4].tick (dl).band + 0.7f * svf[5].tick (dl).band) * 1.5f;
                yr = (svf[6].tick (dr).band + 0.7f * svf[7].tick (dr).band) * 1.5f;
                break;
        }

        vl += (yl - vl) * mix;
        vr += (yr - vr) * mix;
    }

    output = (vl + vr) * 0.5f;
    left = vl * gainL;
    right = vr * gainR;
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
    for (const auto& stage : svf)
        if (! finite (stage.ic1eq) || ! finite (stage.ic2eq))
            return true;
    for (const auto& ladder : ladders)
        if (! finite (ladder.s1) || ! finite (ladder.s2) || ! finite (ladder.s3) || ! finite (ladder.s4)
            || ! finite (ladder.hp))
            return true;
    // A NaN that reached a comb line also reaches the output, so the lines need no scan.
    return ! finite (output);
}

} // namespace ag
