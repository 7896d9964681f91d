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

void VoiceFilter::process (float& left, float& right) noexcept
{
    if (! enabled)
        return;

    float values[2] = { left, right };

    for (int c = 0; c < 2; ++c)
    {
        const float v = values[c];
        if (bypass)
            continue;

        const float d = drive > 0.01f ? softClip ((8.0f * drive + 1.0f) * v) / (1.5f * drive + 1.0f) : v;
        auto& a = svf[2 * c];
        auto& b = svf[2 * c + 1];
        float y;

        switch (type)
        {
            case 0: y = a.tick (d).low; break;
            case 1: y = b.tick (a.tick (d).low).low; break;
            case 2: y = a.tick (d).high; break;
            case 3: y = b.tick (a.tick (d).high).high; break;
            case 4: y = a.tick (d).band; break;
            case 5: y = d - a.k * a.tick (d).band; break;
            case 6: y = d + 2.0f * a.tick (d).band; break;
            case 7:
            case 8:
            case 9: y = Comb::process (combs[c], d, combDelay, combAmount, type - 7); break;
            case 10:
            {
                const auto out = a.tick (d);
                y = combAmount > 0.5f ? out.high : out.low;
                break;
            }
            case 11: y = ladders[c].process (d, false); break;
            case 12: y = ladders[c].process (1.3f * d, true); break;
            case 13:
            {
                // The first integrator saturates, which is what makes this model scream.
                const float s1 = a.ic1eq, s2 = a.ic2eq;
                const float w = softClip (2.0f * d) - s2;
                const float low = s2 + a.a2 * s1 + a.a3 * w;
                a.ic2eq = 2.0f * low - s2;
                const float band = s1 * a.a1 + a.a2 * w;
                a.ic1eq = softClip (2.0f * band - s1);
                y = 0.8f * low;
                break;
            }
            case 14: y = a.tick (softClip (1.4f * d)).low; break;
            default:
            {
                const float band1 = svf[4 + 2 * c].tick (d).band;
                const float band2 = svf[5 + 2 * c].tick (d).band;
                y = (band1 + 0.7f * band2) * 1.5f;
                break;
            }
        }

        values[c] = v + (y - v) * mix;
    }

    output = (values[0] + values[1]) * 0.5f;
    left = values[0] * gainL;
    right = values[1] * gainR;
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
