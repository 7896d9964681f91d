// One voice's share of the buses for one sub-block: Env 1, noise, the three oscillators, the sub,
// the routing of every source to the filters or straight to a bus, the two filters in parallel or
// in series, then the amplitude envelope and velocity.

#include "Engine.h"

#include "Grain.h"
#include "Noise.h"
#include "OscillatorMath.h"
#include "SubOscillator.h"
#include "Warp.h"

#include <algorithm>
#include <cmath>

namespace ag
{

namespace
{
// The per-sample sums of one voice: the two filter inputs and the direct share of each bus.
struct VoiceMix
{
    float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
    float busL[3] {}, busR[3] {};
};

// Route 0 feeds Filter 1, 1 Filter 2, 2 both; anything else ("No Filter") goes to its bus.
inline void routeSample (VoiceMix& mix, float left, float right, int route, int bus) noexcept
{
    switch (route)
    {
        case 0: mix.l1 += left; mix.r1 += right; break;
        case 1: mix.l2 += left; mix.r2 += right; break;
        case 2:
            mix.l1 += left; mix.r1 += right;
            mix.l2 += left; mix.r2 += right;
            break;
        default:
            mix.busL[bus] += left;
            mix.busR[bus] += right;
            break;
    }
}

struct PreparedOscillator
{
    PreparedWarp warp1, warp2;
    int route = 0, bus = 0;
    float gainStepL = 0.0f, gainStepR = 0.0f;
};
} // namespace

void Engine::renderOscillator (Voice& voice, int index, float& left, float& right) noexcept
{
    // The voice loop prepares the warps once per sub-block; a single call prepares its own.
    auto& osc = voice.oscillators[index];
    left = right = 0.0f;
    if (! osc.sounding)
    {
        osc.lastOutput = 0.0f;
        return;
    }
    PreparedWarp w1, w2;
    w1.prepare (osc.warp1, osc.warpAmount1);
    w2.prepare (osc.warp2, osc.warpAmount2);
    fuseBends (w1, w2);
    renderOscillatorSample (voice, index, w1, w2, left, right);
}

void Engine::renderOscillatorSample (Voice& voice, int index, const PreparedWarp& w1, const PreparedWarp& w2,
                                     float& left, float& right) noexcept
{
    auto& osc = voice.oscillators[index];
    const float outs[3] = { voice.oscillators[0].lastOutput, voice.oscillators[1].lastOutput,
                            voice.oscillators[2].lastOutput };
    const float noise = voice.noiseValue;
    const float* p = voice.params + slot::oscBase (index);
    float l = 0.0f, r = 0.0f;

    if (osc.mode == 0 || osc.mode == 4)
    {
        const float* a = osc.frameA;
        const float* b = osc.frameB;
        if (a != nullptr)
        {
            const float t = osc.morph;
            const int n = osc.unisonCount;
            double ph[8] {};
            // Increments stay below 0.5 (a faster copy is silenced in the setup) and phases below
            // 1, so one subtraction wraps exactly.
            for (int j = 0; j < n; ++j)
            {
                const double q = osc.phases[j] + osc.increments[j];
                osc.phases[j] = ph[j] = q >= 1.0 ? q - 1.0 : q;
            }
            w1.phaseBlock (ph, n, outs, noise);
            w2.phaseBlock (ph, n, outs, noise);

            float v[8] {};
            int idx[8];
            float frac[8];
            for (int j = 0; j < n; ++j)
            {
                const double x = ph[j] * Wavetable::frameSize;
                const int i = std::clamp ((int) x, 0, Wavetable::frameSize - 1);
                idx[j] = i;
                frac[j] = (float) (x - i);
            }
            for (int j = 0; j < n; ++j)
            {
                const int i = idx[j];
                v[j] = a[i] + (a[i + 1] - a[i]) * frac[j];
            }
            if (t > 0.0f)
            {
                for (int j = 0; j < n; ++j)
                {
                    const int i = idx[j];
                    v[j] += (b[i] + (b[i + 1] - b[i]) * frac[j] - v[j]) * t;
                }
            }
            w1.amplitudeBlock (v, n, outs);
            w2.amplitudeBlock (v, n, outs);
            for (int j = 0; j < n; ++j)
            {
                l += v[j] * osc.unisonGainL[j];
                r += v[j] * osc.unisonGainR[j];
            }
        }

        if (osc.transientGain > 0.0f && osc.transientRemaining > 0)
        {
            const int k = std::clamp ((int) osc.transientPos, 0, osc.frames - 1);
            const float g = (float) osc.transientRemaining / (float) osc.transientLength * osc.transientGain;
            l += g * osc.channelL[k];
            r += g * osc.channelR[k];
            osc.transientPos += osc.transientStep;
            --osc.transientRemaining;
        }
    }
    else if (osc.frames >= 2 && (osc.mode != 2 || osc.region != nullptr))
    {
        const float* ca = osc.channelL;
        const float* cb = osc.channelR;
        const int frames = osc.frames;

        if (osc.mode == 3)
        {
            GrainSettings s { p[slot::oscGDens], p[slot::oscPos], p[slot::oscGSpray], p[slot::oscGRev],
                              p[slot::oscGPitch], p[slot::oscWidth], sampleRate };
            scheduleGrain (osc, voice.randomState, s);
            renderGrains (osc, l, r);
            l *= osc.grainNormalise;
            r *= osc.grainNormalise;
        }
        else if (! osc.finished)
        {
            double pos = osc.position;
            // FM reaches samples as a read offset of up to 300 frames; other phase warps do not apply.
            const auto fmInput = [&] (int type) { return type == warpFmNoise ? noise : outs[type - warpFmA]; };
            if (w1.type >= warpFmA && w1.type <= warpFmNoise)
                pos += fmInput (w1.type) * w1.amount * 300.0;
            if (w2.type >= warpFmA && w2.type <= warpFmNoise)
                pos += fmInput (w2.type) * (w2.type == w1.type ? w1.amount : w2.amount) * 300.0;

            pos = std::clamp (pos, 0.0, (double) (frames - 2));
            const int k = (int) pos;
            const float u = (float) (pos - k);
            l = (ca[k] + (ca[k + 1] - ca[k]) * u) * osc.sampleGain;
            r = (cb[k] + (cb[k + 1] - cb[k]) * u) * osc.sampleGain;

            osc.position += osc.direction * osc.increment;
            const double loopStart = osc.loopStart, loopEnd = osc.loopEnd;
            const bool loops = osc.looping && loopEnd > loopStart;
            if (osc.direction >= 0)
            {
                if (loops && osc.position >= loopEnd)
                    osc.position = loopStart + std::fmod (osc.position - loopStart, loopEnd - loopStart);
                else if (! loops && osc.position >= std::min (frames - 1, osc.end))
                    osc.finished = true;
            }
            else
            {
                if (loops && osc.position <= loopStart)
                    osc.position = loopEnd - std::fmod (loopStart - osc.position, loopEnd - loopStart);
                else if (! loops && osc.position <= osc.start)
                    osc.finished = true;
            }
        }

        if (isAmplitudeWarp (w1.type) || isAmplitudeWarp (w2.type))
        {
            l = w2.amplitude (w1.amplitude (l, outs), outs);
            r = w2.amplitude (w1.amplitude (r, outs), outs);
        }
    }

    // A sound holding non-finite samples must not feed them back through FM or ring warps.
    if (! std::isfinite (l) || ! std::isfinite (r))
        l = r = 0.0f;
    left = l;
    right = r;
    osc.lastOutput = (l + r) * 0.5f;
}

void Engine::renderVoice (Voice& voice, int startSample, int numSamples) noexcept
{
    using namespace slot;
    const float* params = voice.params;
    const float* envParams = params + envBase (0);
    const auto curve = EnvelopeCurve::fromCurve (envParams[envCurve]);
    const float dt = (float) (1.0 / sampleRate);
    const float velocityGain = 1.0f - (1.0f - voice.velocity) * raw[velo];
    const float invCount = 1.0f / (float) numSamples;

    PreparedOscillator prepared[3];
    bool fmFromNoise = false;
    for (int k = 0; k < 3; ++k)
    {
        auto& osc = voice.oscillators[k];
        auto& po = prepared[k];
        const float* p = params + oscBase (k);
        po.warp1.prepare (osc.warp1, osc.warpAmount1);
        po.warp2.prepare (osc.warp2, osc.warpAmount2);
        fuseBends (po.warp1, po.warp2);
        po.route = (int) p[oscRoute];
        po.bus = std::clamp ((int) p[oscBus], 0, 2);
        po.gainStepL = (osc.gainL - osc.prevGainL) * invCount;
        po.gainStepR = (osc.gainR - osc.prevGainR) * invCount;
        if (osc.sounding && (osc.warp1 == warpFmNoise || osc.warp2 == warpFmNoise))
            fmFromNoise = true;
    }

    const float* sub = params + slot::subBase;
    const bool subSounds = sub[slot::subOn] > 0.5f;
    const int subWave = (int) sub[slot::subShape];
    const int subTo = (int) sub[slot::subRoute];
    const int subToBus = std::clamp ((int) sub[slot::subBus], 0, 2);
    const double subInc = voice.subIncrement;

    const float* noise = params + slot::noiseBase;
    const bool noiseSounds = noise[slot::noiseOn] > 0.5f;
    const bool noiseRuns = noiseSounds || fmFromNoise;
    const int noiseKind = (int) noise[slot::noiseType];
    const float tone = noise[slot::noiseTone];
    const float m = 1.0f - (float) std::exp (-oscmath::twoPi * 200.0 * std::pow (100.0, (double) tone) / sampleRate);
    const int noiseTo = (int) noise[slot::noiseRoute];
    const int noiseToBus = std::clamp ((int) noise[slot::noiseBus], 0, 2);

    const bool series = params[filterRouting] > 0.5f;
    auto& filter1 = voice.filters[0];
    auto& filter2 = voice.filters[1];
    const int filter1Bus = std::clamp ((int) params[filterBase (0) + filterBus], 0, 2);
    const int filter2Bus = std::clamp ((int) params[filterBase (1) + filterBus], 0, 2);

    float* out[6];
    for (int b = 0; b < 6; ++b)
        out[b] = buses[b].data() + startSample;

    // The buses this voice can reach in this sub-block; the others are left alone.
    bool reaches[3] = { false, false, false };
    reaches[filter2Bus] = true;
    if (! series)
        reaches[filter1Bus] = true;
    for (int k = 0; k < 3; ++k)
        if (voice.oscillators[k].sounding && prepared[k].route != 0 && prepared[k].route != 1 && prepared[k].route != 2)
            reaches[prepared[k].bus] = true;
    if (subSounds && subTo != 0 && subTo != 1 && subTo != 2)
        reaches[subToBus] = true;
    if (noiseSounds && noiseTo != 0 && noiseTo != 1 && noiseTo != 2)
        reaches[noiseToBus] = true;

    for (int t = 0; t < numSamples; ++t)
    {
        const float amp = voice.envelopes[0].tick (envParams, dt, curve) * velocityGain;
        VoiceMix mix;

        float noiseOut = 0.0f;
        if (noiseRuns)
        {
            noiseOut = nextNoiseSample (voice, noiseKind, tone, m);
            voice.noiseValue = noiseOut;
        }

        const float ramp = (float) (t + 1);
        for (int k = 0; k < 3; ++k)
        {
            auto& osc = voice.oscillators[k];
            if (! osc.sounding)
            {
                osc.lastOutput = 0.0f;
                continue;
            }
            const auto& po = prepared[k];
            float l, r;
            renderOscillatorSample (voice, k, po.warp1, po.warp2, l, r);
            const float gl = osc.prevGainL + po.gainStepL * ramp;
            const float gr = osc.prevGainR + po.gainStepR * ramp;
            routeSample (mix, l * gl, r * gr, po.route, po.bus);
        }

        if (subSounds)
        {
            voice.subPhase = oscmath::advancePhase (voice.subPhase, subInc);
            const float s = subOscillatorSample (subWave, voice.subPhase, subInc);
            routeSample (mix, s * voice.subGainL, s * voice.subGainR, subTo, subToBus);
        }

        if (noiseSounds)
            routeSample (mix, noiseOut * voice.noiseGainL, noiseOut * voice.noiseGainR, noiseTo, noiseToBus);

        filter1.process (mix.l1, mix.r1);
        if (series)
        {
            float l = mix.l2 + mix.l1, r = mix.r2 + mix.r1;
            filter2.process (l, r);
            mix.busL[filter2Bus] += l;
            mix.busR[filter2Bus] += r;
        }
        else
        {
            filter2.process (mix.l2, mix.r2);
            mix.busL[filter1Bus] += mix.l1;
            mix.busR[filter1Bus] += mix.r1;
            mix.busL[filter2Bus] += mix.l2;
            mix.busR[filter2Bus] += mix.r2;
        }

        for (int b = 0; b < 3; ++b)
        {
            if (! reaches[b])
                continue;
            out[2 * b][t] += mix.busL[b] * amp;
            out[2 * b + 1][t] += mix.busR[b] * amp;
        }
    }

    if (voice.envelopes[0].isIdle())
    {
        voice.held = false;
        voice.active = false;
    }
}

} // namespace ag
