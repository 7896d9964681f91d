#include "Envelope.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ag
{

EnvelopeCurve EnvelopeCurve::fromCurve (float curve) noexcept
{
    EnvelopeCurve c;
    c.power = std::exp2 (1.5f * curve + 1.0f);
    c.attackExponent = 1.0f / std::sqrt (c.power);
    return c;
}

float Envelope::tick (const float* params, float dt) noexcept
{
    return tick (params, dt, curveFor (params[5]));
}

const EnvelopeCurve& Envelope::curveFor (float curve) noexcept
{
    const auto bits = std::bit_cast<unsigned> (curve);
    if (!curveKnown || bits != knownCurveBits)
    {
        knownCurve = EnvelopeCurve::fromCurve (curve);
        knownCurveBits = bits;
        curveKnown = true;
    }
    return knownCurve;
}

float Envelope::tick (const float* params, float dt, const EnvelopeCurve& curve) noexcept
{
    const float a = params[0], h = params[1], d = params[2], s = params[3], r = params[4];

    switch (stage)
    {
        case attack:
            // The floor keeps an attack of 0 from dividing by zero.
            time += dt / std::max (a, 0.0005f);
            if (time >= 1.0f)
            {
                level = 1.0f;
                time = 0.0f;
                stage = hold;
            }
            else
            {
                level = startLevel + (1.0f - startLevel) * std::pow (time, curve.attackExponent);
            }
            break;

        case hold:
            level = 1.0f;
            time += dt;
            // Tested after the step, so a hold of 0 still gives one tick at full level before
            // decay.
            if (time >= h)
            {
                time = 0.0f;
                stage = decay;
            }
            break;

        case decay:
            time += dt / std::max (d, 0.001f);
            if (time >= 1.0f)
            {
                stage = sustain;
                level = s;
            }
            else
            {
                level = s + (1.0f - s) * std::pow (1.0f - time, curve.power);
            }
            break;

        case sustain:
            // Read on each tick, so a changed sustain value takes effect at once, without a ramp.
            level = s;
            break;

        case release:
            time += dt / std::max (r, 0.001f);
            if (time >= 1.0f)
            {
                stage = idle;
                level = 0.0f;
            }
            else
            {
                // From startLevel 0.8 at curve 0, halfway through gives 0.8 x 0.5^2 = 0.2.
                level = startLevel * std::pow (1.0f - time, curve.power);
            }
            break;

        default:
            stage = idle;
            level = 0.0f;
            break;
    }
    return level;
}

namespace
{
// What a curved stretch is picked out by, as CurvedRun keeps it.
struct StretchKey
{
    unsigned start, step, exponent;
    int limit, base;

    bool matches (const CurvedRun& r) const noexcept
    {
        return r.base == base && r.start == start && r.step == step && r.exponent == exponent && r.limit == limit;
    }
};

// Up to m samples of a curved stretch (attack, decay, release): t advances by step each sample, and
// the stage ends on the sample where t reaches 1, which the caller lands (ended is then true).
// Each sample before it takes shape (pow (base (t), exponent)), or `landing` where `shortcut`
// holds and t >= 0. The times come first, then the pows in a loop of their own, then the shapes:
// across a call to pow no float stays in a register, so the fewer values each loop carries, the
// less it reloads. The pows of a stretch one of `others` ran already are taken from it; those
// worked out here are kept in `own`. Returns how many samples stayed in the stage.
template <class Base, class Shape>
int curvedStretch (float& t, float step, float exponent, bool shortcut, float landing, float* out, int m, bool& ended,
                   int baseKind, Base base, Shape shape, CurvedRun& own, const CurvedRun* const* others, int numOthers,
                   bool& look) noexcept
{
    constexpr int chunk = CurvedRun::maxSamples;
    m = std::min (m, chunk);
    const StretchKey key{ std::bit_cast<unsigned> (t), std::bit_cast<unsigned> (step),
                          std::bit_cast<unsigned> (exponent), m, baseKind };
    if (! shortcut && look)
    {
        // Voices that ran one stretch run the next ones alike too, until their stage ends; once
        // none matches, the envelope has gone its own way and looks again only in a new stage.
        look = false;
        for (int k = 0; k < numOthers; ++k)
        {
            const CurvedRun& r = *others[k];
            if (key.matches (r))
            {
                // Kept as this envelope's own too, so the next voice finds it here.
                own = r;
                look = true;
                t = r.end;
                ended = r.ended;
                for (int q = 0; q < own.count; ++q)
                    out[q] = shape (own.curved[q]);
                return own.count;
            }
        }
    }

    float times[chunk];
    int count = 0;
    ended = false;
    for (; count < m; ++count)
    {
        t += step;
        if (t >= 1.0f)
        {
            ended = true;
            break;
        }
        times[count] = t;
    }

    if (shortcut)
    {
        for (int q = 0; q < count; ++q)
            out[q] = times[q] >= 0.0f ? landing : shape (std::pow (base (times[q]), exponent));
        return count;
    }
    // Straight into the run this envelope keeps, which no other pointer here reaches.
    float* __restrict const curved = own.curved;
    for (int q = 0; q < count; ++q)
        curved[q] = std::pow (base (times[q]), exponent);
    for (int q = 0; q < count; ++q)
        out[q] = shape (curved[q]);
    own.start = key.start;
    own.step = key.step;
    own.exponent = key.exponent;
    own.limit = key.limit;
    own.base = key.base;
    own.count = count;
    own.ended = ended;
    own.end = t;
    return count;
}
} // namespace

void Envelope::tickBlock (const float* params, float dt, const EnvelopeCurve& curve, float* out, int numSamples) noexcept
{
    tickBlock (params, dt, curve, out, numSamples, nullptr, 0);
}

void Envelope::tickBlock (const float* params, float dt, const EnvelopeCurve& curve, float* out, int numSamples,
                          const CurvedRun* const* others, int numOthers) noexcept
{
    // The same steps as tick, sample for sample, with what the stretch holds constant taken out
    // of the loop: each stage's increment is one division of constant operands, so dividing once
    // gives the very quotient; and a stage whose factor on the curve is exactly zero (an attack
    // from full level, a decay to full sustain, a release from zero) lands on the same level
    // without its pow, which is finite and non-negative for any time in 0..1 and exponent >= 0.
    // The state lives in locals while a stage runs: out might alias the members, so through them
    // every sample would store and reload all three.
    const float a = params[0], h = params[1], d = params[2], s = params[3], r = params[4];
    const float attackStep = dt / std::max (a, 0.0005f);
    const float decayStep = dt / std::max (d, 0.001f);
    const float releaseStep = dt / std::max (r, 0.001f);
    const float attackExponent = curve.attackExponent, power = curve.power;
    const float from = startLevel;
    const bool attackLandsFull = 1.0f - from == 0.0f && attackExponent >= 0.0f;
    const bool decayLandsOnSustain = 1.0f - s == 0.0f && power >= 0.0f;
    const bool releaseLandsOnZero = from == 0.0f && power >= 0.0f;
    const auto same = [] (float x) { return x; };
    const auto remaining = [] (float x) { return 1.0f - x; };

    int st = stage;
    float t = time, lv = level;
    int i = 0;
    bool ended = false;
    while (i < numSamples)
    {
        switch (st)
        {
            case attack:
            {
                const int count = curvedStretch (
                    t, attackStep, attackExponent, attackLandsFull, 1.0f, out + i, numSamples - i, ended, 0, same,
                    [from] (float p) { return from + (1.0f - from) * p; }, run, others, numOthers, lookForRuns);
                i += count;
                if (count > 0)
                    lv = out[i - 1];
                if (ended)
                {
                    lv = 1.0f;
                    t = 0.0f;
                    st = hold;
                    lookForRuns = true;
                    out[i++] = lv;
                }
                break;
            }

            case hold:
                for (; i < numSamples && st == hold; ++i)
                {
                    lv = 1.0f;
                    t += dt;
                    if (t >= h)
                    {
                        t = 0.0f;
                        st = decay;
                        lookForRuns = true;
                    }
                    out[i] = lv;
                }
                break;

            case decay:
            {
                const int count = curvedStretch (
                    t, decayStep, power, decayLandsOnSustain, s, out + i, numSamples - i, ended, 1, remaining,
                    [s] (float p) { return s + (1.0f - s) * p; }, run, others, numOthers, lookForRuns);
                i += count;
                if (count > 0)
                    lv = out[i - 1];
                if (ended)
                {
                    st = sustain;
                    lv = s;
                    out[i++] = lv;
                }
                break;
            }

            case sustain:
                // Sustain holds the level until a release, which no tick can start.
                lv = s;
                std::fill (out + i, out + numSamples, lv);
                i = numSamples;
                break;

            case release:
            {
                // Where the start level is zero, the level is a zero of its sign, as the product gives.
                const int count = curvedStretch (
                    t, releaseStep, power, releaseLandsOnZero, from, out + i, numSamples - i, ended, 1, remaining,
                    [from] (float p) { return from * p; }, run, others, numOthers, lookForRuns);
                i += count;
                if (count > 0)
                    lv = out[i - 1];
                if (ended)
                {
                    st = idle;
                    lv = 0.0f;
                    out[i++] = lv;
                }
                break;
            }

            default:
                st = idle;
                lv = 0.0f;
                std::fill (out + i, out + numSamples, lv);
                i = numSamples;
                break;
        }
    }
    stage = st;
    time = t;
    level = lv;
}

void Envelope::start() noexcept
{
    lookForRuns = true;
    stage = attack;
    time = 0.0f;
    startLevel = level;
}

void Envelope::startRelease() noexcept
{
    if (stage == idle)
        return;
    lookForRuns = true;
    stage = release;
    time = 0.0f;
    startLevel = level;
}

void Envelope::silence() noexcept
{
    stage = idle;
    level = 0.0f;
    time = 0.0f;
    startLevel = 0.0f;
}

} // namespace ag
