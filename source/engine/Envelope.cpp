#include "Envelope.h"

#include <algorithm>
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
    return tick (params, dt, EnvelopeCurve::fromCurve (params[5]));
}

float Envelope::tick (const float* params, float dt, const EnvelopeCurve& curve) noexcept
{
    const float a = params[0], h = params[1], d = params[2], s = params[3], r = params[4];

    switch (stage)
    {
        case attack:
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

void Envelope::tickBlock (const float* params, float dt, const EnvelopeCurve& curve, float* out, int numSamples) noexcept
{
    // The same steps as tick, sample for sample, with what the stretch holds constant taken out
    // of the loop: each stage's increment is one division of constant operands, so dividing once
    // gives the very quotient; and a stage whose factor on the curve is exactly zero (an attack
    // from full level, a decay to full sustain, a release from zero) lands on the same level
    // without its pow, which is finite and non-negative for any time in 0..1 and exponent >= 0.
    const float a = params[0], h = params[1], d = params[2], s = params[3], r = params[4];
    const float attackStep = dt / std::max (a, 0.0005f);
    const float decayStep = dt / std::max (d, 0.001f);
    const float releaseStep = dt / std::max (r, 0.001f);
    const bool attackCurveCounts = !(curve.attackExponent >= 0.0f);
    const bool fallCurveCounts = !(curve.power >= 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        switch (stage)
        {
            case attack:
                time += attackStep;
                if (time >= 1.0f)
                {
                    level = 1.0f;
                    time = 0.0f;
                    stage = hold;
                }
                else if (1.0f - startLevel == 0.0f && time >= 0.0f && !attackCurveCounts)
                {
                    level = 1.0f;
                }
                else
                {
                    level = startLevel + (1.0f - startLevel) * std::pow (time, curve.attackExponent);
                }
                break;

            case hold:
                level = 1.0f;
                time += dt;
                if (time >= h)
                {
                    time = 0.0f;
                    stage = decay;
                }
                break;

            case decay:
                time += decayStep;
                if (time >= 1.0f)
                {
                    stage = sustain;
                    level = s;
                }
                else if (1.0f - s == 0.0f && time >= 0.0f && !fallCurveCounts)
                {
                    level = s;
                }
                else
                {
                    level = s + (1.0f - s) * std::pow (1.0f - time, curve.power);
                }
                break;

            case sustain:
                // Sustain holds the level until a release, which no tick can start.
                level = s;
                std::fill (out + i, out + numSamples, level);
                return;

            case release:
                time += releaseStep;
                if (time >= 1.0f)
                {
                    stage = idle;
                    level = 0.0f;
                }
                else if (startLevel == 0.0f && time >= 0.0f && !fallCurveCounts)
                {
                    level = startLevel; // a zero of the start level's sign, as the product gives
                }
                else
                {
                    level = startLevel * std::pow (1.0f - time, curve.power);
                }
                break;

            default:
                stage = idle;
                level = 0.0f;
                break;
        }
        out[i] = level;
    }
}

void Envelope::start() noexcept
{
    stage = attack;
    time = 0.0f;
    startLevel = level;
}

void Envelope::startRelease() noexcept
{
    if (stage == idle)
        return;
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
