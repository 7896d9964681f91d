// One voice's share of the buses for one sub-block: Env 1, noise, the three oscillators, the sub,
// the routing of every source to the filters or straight to a bus, the two filters in parallel or
// in series, then the amplitude envelope and velocity. Each stage runs over the whole sub-block
// before the next one starts, which keeps every loop short and tight; the sums are taken in the
// same order as sample by sample, so the result does not depend on the block length.

#include "ChoiceTypes.h"
#include "Engine.h"

#include "Grain.h"
#include "Noise.h"
#include "OscillatorMath.h"
#include "SubOscillator.h"
#include "VoiceFilterLanes.h"
#include "Warp.h"

#include <algorithm>
#include <cmath>

namespace ag
{

namespace
{
// What the warps read when they read no other source.
constexpr float noOutputs[3] {};

struct PreparedOscillator
{
    PreparedWarp warp1, warp2;
    int route = 0, bus = 0;
    float gainStepL = 0.0f, gainStepR = 0.0f;
};
} // namespace

void Engine::renderOscillatorSample (Voice& voice, int index, const PreparedWarp& w1, const PreparedWarp& w2,
                                     float& left, float& right) noexcept
{
    auto& osc = voice.oscillators[index];
    const float outs[3] = { voice.oscillators[0].lastOutput, voice.oscillators[1].lastOutput,
                            voice.oscillators[2].lastOutput };
    const float noise = voice.noiseValue;
    const float* p = voice.params + slot::oscBase (index);
    float l = 0.0f, r = 0.0f;

    if (osc.mode == oscWavetable || osc.mode == oscSpectral)
    {
        renderWavetableBlock (osc, w1, w2, outs, noise, &left, &right, 1);
        return;
    }
    if (osc.frames >= 2 && (osc.mode != oscMultisample || osc.region != nullptr))
    {
        const float* ca = osc.channelL;
        const float* cb = osc.channelR;
        const int frames = osc.frames;

        if (osc.mode == oscGranular)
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

// The wavetable and spectral modes, one unison copy at a time: each copy's phase, warps and table
// reads run as plain loops over the samples, and the copies are summed in order. outs and noise
// are what the warps read; over more than one sample they must be warps that read neither.
void Engine::renderWavetableBlock (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2,
                                   const float* outs, float noise, float* left, float* right, int numSamples) noexcept
{
    const int n = numSamples;
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);

    if (const float* a = osc.frameA; a != nullptr)
    {
        const float* b = osc.frameB;
        const float t = osc.morph;
        // One spare element: the paired bend rounds an odd count up into it.
        double ph[maxVoiceBlock + 1];
        float v[maxVoiceBlock + 1];
        int idx[maxVoiceBlock];
        float frac[maxVoiceBlock];
        ph[n] = 0.0;
        v[n] = 0.0f;

        for (int j = 0; j < osc.unisonCount; ++j)
        {
            // Increments stay below 0.5 (a faster copy is silenced in the setup) and phases below
            // 1, so one subtraction wraps exactly.
            double p = osc.phases[j];
            const double inc = osc.increments[j];
            for (int s = 0; s < n; ++s)
            {
                const double q = p + inc;
                p = q >= 1.0 ? q - 1.0 : q;
                ph[s] = p;
            }
            osc.phases[j] = p;

            w1.phaseBlock (ph, n, outs, noise);
            w2.phaseBlock (ph, n, outs, noise);

            for (int s = 0; s < n; ++s)
            {
                const double x = ph[s] * Wavetable::frameSize;
                const int i = std::clamp ((int) x, 0, Wavetable::frameSize - 1);
                idx[s] = i;
                frac[s] = (float) (x - i);
            }
            for (int s = 0; s < n; ++s)
            {
                const int i = idx[s];
                v[s] = a[i] + (a[i + 1] - a[i]) * frac[s];
            }
            if (t > 0.0f)
            {
                for (int s = 0; s < n; ++s)
                {
                    const int i = idx[s];
                    v[s] += (b[i] + (b[i + 1] - b[i]) * frac[s] - v[s]) * t;
                }
            }
            w1.amplitudeBlock (v, n, outs);
            w2.amplitudeBlock (v, n, outs);

            const float gl = osc.unisonGainL[j], gr = osc.unisonGainR[j];
            for (int s = 0; s < n; ++s)
            {
                left[s] += v[s] * gl;
                right[s] += v[s] * gr;
            }
        }
    }

    if (osc.transientGain > 0.0f)
    {
        for (int s = 0; s < n && osc.transientRemaining > 0; ++s)
        {
            const int k = std::clamp ((int) osc.transientPos, 0, osc.frames - 1);
            const float g = (float) osc.transientRemaining / (float) osc.transientLength * osc.transientGain;
            left[s] += g * osc.channelL[k];
            right[s] += g * osc.channelR[k];
            osc.transientPos += osc.transientStep;
            --osc.transientRemaining;
        }
    }

    for (int s = 0; s < n; ++s)
        if (! std::isfinite (left[s]) || ! std::isfinite (right[s]))
            left[s] = right[s] = 0.0f;
    osc.lastOutput = (left[n - 1] + right[n - 1]) * 0.5f;
}

// The granular mode for a whole sub-block, as renderOscillatorSample would render it sample by
// sample, when neither warp reads another source.
void Engine::renderGranularBlock (Voice& voice, int index, const PreparedWarp& w1, const PreparedWarp& w2,
                                  float* left, float* right, int numSamples) noexcept
{
    auto& osc = voice.oscillators[index];
    const float* p = voice.params + slot::oscBase (index);
    const GrainSettings settings { p[slot::oscGDens], p[slot::oscPos], p[slot::oscGSpray], p[slot::oscGRev],
                                   p[slot::oscGPitch], p[slot::oscWidth], sampleRate };
    renderGrainBlock (osc, voice.randomState, settings, left, right, numSamples);

    const bool warped = isAmplitudeWarp (w1.type) || isAmplitudeWarp (w2.type);
    for (int s = 0; s < numSamples; ++s)
    {
        float l = left[s] * osc.grainNormalise, r = right[s] * osc.grainNormalise;
        if (warped)
        {
            l = w2.amplitude (w1.amplitude (l, noOutputs), noOutputs);
            r = w2.amplitude (w1.amplitude (r, noOutputs), noOutputs);
        }
        if (! std::isfinite (l) || ! std::isfinite (r))
            l = r = 0.0f;
        left[s] = l;
        right[s] = r;
    }
    osc.lastOutput = (left[numSamples - 1] + right[numSamples - 1]) * 0.5f;
}

void Engine::renderVoice (Voice& voice, int startSample, int numSamples) noexcept
{
    // The engine's sub-blocks are at most maxVoiceBlock long; anything longer goes in pieces that
    // share one gain ramp.
    for (int done = 0; done < numSamples; done += maxVoiceBlock)
        renderVoiceBlock (voice, startSample, numSamples, done, std::min (maxVoiceBlock, numSamples - done));

    finishVoiceIfIdle (voice);
}

namespace
{
// Adds one source, already scaled, to what its route feeds: one filter, both, or (any route that
// reaches no filter) straight to its bus.
inline void routeBlock (VoiceBlock& mix, const float* left, const float* right, int route, int bus, int n) noexcept
{
    const auto add = [n] (float* dest, const float* src) {
        for (int s = 0; s < n; ++s)
            dest[s] += src[s];
    };
    switch (route)
    {
        case routeFilter1: add (mix.l1, left); add (mix.r1, right); break;
        case routeFilter2: add (mix.l2, left); add (mix.r2, right); break;
        case routeBothFilters:
            add (mix.l1, left); add (mix.r1, right);
            add (mix.l2, left); add (mix.r2, right);
            break;
        default: add (mix.busL[bus], left); add (mix.busR[bus], right); break;
    }
}

// A warp that reads another oscillator's or the noise's sample of this very moment ties the
// oscillators together sample by sample. Grains take no phase warp, so only ring modulation
// ties a granular oscillator to the others.
inline bool readsOtherSources (int mode, int type) noexcept
{
    const bool ring = type >= warpRingA && type <= warpRingC;
    return mode == oscGranular ? ring : ring || (type >= warpFmA && type <= warpFmNoise);
}
} // namespace

void Engine::renderVoiceBlock (Voice& voice, int startSample, int rampLength, int offset, int n) noexcept
{
    VoiceBlock& block = voiceBlocks[0];
    renderVoiceSources (voice, block, rampLength, offset, n);
    voice.filters[0].processBlock (block.l1, block.r1, n);
    if (block.series)
        block.sumSeriesInput (n);
    voice.filters[1].processBlock (block.filter2Left(), block.filter2Right(), n);
    addVoiceToBuses (block, startSample + offset, n);
}

void Engine::renderVoicesAcross (int startSample, int n) noexcept
{
    Voice* playing[kNumVoices];
    int count = 0;
    for (int v = 0; v < kNumVoices; ++v)
    {
        auto& voice = voices[v];
        if (voice.active)
        {
            updateVoiceModulation (voice, n);
            renderVoiceSources (voice, voiceBlocks[count], n, 0, n);
            playing[count++] = &voice;
        }
    }
    if (count == 0)
        return;

    // Filter 1 of every voice, then filter 2 (which in series hears filter 1).
    VoiceFilter* filters[kNumVoices];
    float* lefts[kNumVoices];
    float* rights[kNumVoices];
    for (int j = 0; j < count; ++j)
    {
        filters[j] = &playing[j]->filters[0];
        lefts[j] = voiceBlocks[j].l1;
        rights[j] = voiceBlocks[j].r1;
    }
    processFiltersAcrossVoices (filters, lefts, rights, count, n);

    for (int j = 0; j < count; ++j)
    {
        auto& block = voiceBlocks[j];
        if (block.series)
            block.sumSeriesInput (n);
        filters[j] = &playing[j]->filters[1];
        lefts[j] = block.filter2Left();
        rights[j] = block.filter2Right();
    }
    processFiltersAcrossVoices (filters, lefts, rights, count, n);

    for (int j = 0; j < count; ++j)
    {
        addVoiceToBuses (voiceBlocks[j], startSample, n);
        finishVoiceIfIdle (*playing[j]);
    }
}

void Engine::finishVoiceIfIdle (Voice& voice) noexcept
{
    if (voice.envelopes[0].isIdle())
    {
        voice.held = false;
        voice.active = false;
    }
}

// The filters' outputs to their buses, then every bus this voice reaches onto the engine's, under
// the amplitude envelope.
void Engine::addVoiceToBuses (VoiceBlock& mix, int start, int n) noexcept
{
    if (mix.series)
    {
        for (int s = 0; s < n; ++s)
        {
            mix.busL[mix.filter2Bus][s] += mix.seriesL[s];
            mix.busR[mix.filter2Bus][s] += mix.seriesR[s];
        }
    }
    else
    {
        for (int s = 0; s < n; ++s)
        {
            mix.busL[mix.filter1Bus][s] += mix.l1[s];
            mix.busR[mix.filter1Bus][s] += mix.r1[s];
            mix.busL[mix.filter2Bus][s] += mix.l2[s];
            mix.busR[mix.filter2Bus][s] += mix.r2[s];
        }
    }

    for (int b = 0; b < 3; ++b)
    {
        if (! mix.reaches[b])
            continue;
        float* outL = buses[2 * b].data() + start;
        float* outR = buses[2 * b + 1].data() + start;
        for (int s = 0; s < n; ++s)
        {
            outL[s] += mix.busL[b][s] * mix.amp[s];
            outR[s] += mix.busR[b][s] * mix.amp[s];
        }
    }
}

void Engine::renderVoiceSources (Voice& voice, VoiceBlock& mix, int rampLength, int offset, int n) noexcept
{
    using namespace slot;
    const float* params = voice.params;
    const float* envParams = params + envBase (0);
    const auto curve = EnvelopeCurve::fromCurve (envParams[envCurve]);
    const float dt = (float) (1.0 / sampleRate);
    const float velocityGain = 1.0f - (1.0f - voice.velocity) * raw[velo];
    const float invCount = 1.0f / (float) rampLength;

    PreparedOscillator prepared[3];
    bool fmFromNoise = false;
    bool coupled = false;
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
        if (osc.sounding && (readsOtherSources (osc.mode, po.warp1.type) || readsOtherSources (osc.mode, po.warp2.type)))
            coupled = true;
    }

    const float* sub = params + slot::subBase;
    const bool subSounds = sub[slot::subOn] > 0.5f;
    const int subWave = (int) sub[slot::subShape];
    const int subTo = (int) sub[slot::subRoute];
    const int subToBus = std::clamp ((int) sub[slot::subBus], 0, 2);
    const double subInc = voice.subIncrement;

    const float* noise = params + slot::noiseBase;
    // Noise at level 0 reaches nothing, so it is not made at all: patches keep the generator
    // switched on at level 0 to have it ready.
    const bool noiseSounds = noise[slot::noiseOn] > 0.5f && (voice.noiseGainL != 0.0f || voice.noiseGainR != 0.0f);
    const bool noiseRuns = noiseSounds || fmFromNoise;
    const int noiseKind = (int) noise[slot::noiseType];
    const float tone = noise[slot::noiseTone];
    const float m = 1.0f - (float) std::exp (-twoPi * 200.0 * std::pow (100.0, (double) tone) / sampleRate);
    const int noiseTo = (int) noise[slot::noiseRoute];
    const int noiseToBus = std::clamp ((int) noise[slot::noiseBus], 0, 2);

    mix.series = params[filterRouting] > 0.5f;
    mix.filter1Bus = std::clamp ((int) params[filterBase (0) + filterBus], 0, 2);
    mix.filter2Bus = std::clamp ((int) params[filterBase (1) + filterBus], 0, 2);

    // The buses this voice can reach in this sub-block; the others are left alone.
    bool* reaches = mix.reaches;
    reaches[0] = reaches[1] = reaches[2] = false;
    reaches[mix.filter2Bus] = true;
    if (! mix.series)
        reaches[mix.filter1Bus] = true;
    for (int k = 0; k < 3; ++k)
        if (voice.oscillators[k].sounding && ! reachesAFilter (prepared[k].route))
            reaches[prepared[k].bus] = true;
    if (subSounds && ! reachesAFilter (subTo))
        reaches[subToBus] = true;
    if (noiseSounds && ! reachesAFilter (noiseTo))
        reaches[noiseToBus] = true;

    float* amp = mix.amp;
    voice.envelopes[0].tickBlock (envParams, dt, curve, amp, n);
    for (int s = 0; s < n; ++s)
        amp[s] *= velocityGain;

    float noiseOut[maxVoiceBlock];
    if (noiseRuns)
    {
        fillNoise (voice, noiseKind, tone, m, noiseOut, n);
        voice.noiseValue = noiseOut[n - 1];
    }

    // Each sounding oscillator's output for the whole sub-block, before its pan gains.
    float oscL[3][maxVoiceBlock], oscR[3][maxVoiceBlock];
    if (coupled)
    {
        for (int s = 0; s < n; ++s)
        {
            if (noiseRuns)
                voice.noiseValue = noiseOut[s];
            for (int k = 0; k < 3; ++k)
            {
                auto& osc = voice.oscillators[k];
                if (! osc.sounding)
                    osc.lastOutput = 0.0f;
                else
                    renderOscillatorSample (voice, k, prepared[k].warp1, prepared[k].warp2, oscL[k][s], oscR[k][s]);
            }
        }
    }
    else
    {
        for (int k = 0; k < 3; ++k)
        {
            auto& osc = voice.oscillators[k];
            if (! osc.sounding)
                osc.lastOutput = 0.0f;
            else if (osc.mode == oscWavetable || osc.mode == oscSpectral)
                renderWavetableBlock (osc, prepared[k].warp1, prepared[k].warp2, noOutputs, 0.0f, oscL[k], oscR[k], n);
            else if (osc.mode == oscGranular && osc.frames >= 2)
                renderGranularBlock (voice, k, prepared[k].warp1, prepared[k].warp2, oscL[k], oscR[k], n);
            else
                for (int s = 0; s < n; ++s)
                    renderOscillatorSample (voice, k, prepared[k].warp1, prepared[k].warp2, oscL[k][s], oscR[k][s]);
        }
    }

    mix.clear (n);
    float scaledL[maxVoiceBlock], scaledR[maxVoiceBlock];
    for (int k = 0; k < 3; ++k)
    {
        const auto& osc = voice.oscillators[k];
        if (! osc.sounding)
            continue;
        const auto& po = prepared[k];
        for (int s = 0; s < n; ++s)
        {
            const float ramp = (float) (offset + s + 1);
            scaledL[s] = oscL[k][s] * (osc.prevGainL + po.gainStepL * ramp);
            scaledR[s] = oscR[k][s] * (osc.prevGainR + po.gainStepR * ramp);
        }
        routeBlock (mix, scaledL, scaledR, po.route, po.bus, n);
    }

    if (subSounds)
    {
        for (int s = 0; s < n; ++s)
        {
            voice.subPhase = oscmath::advancePhase (voice.subPhase, subInc);
            const float x = subOscillatorSample (subWave, voice.subPhase, subInc);
            scaledL[s] = x * voice.subGainL;
            scaledR[s] = x * voice.subGainR;
        }
        routeBlock (mix, scaledL, scaledR, subTo, subToBus, n);
    }

    if (noiseSounds)
    {
        for (int s = 0; s < n; ++s)
        {
            scaledL[s] = noiseOut[s] * voice.noiseGainL;
            scaledR[s] = noiseOut[s] * voice.noiseGainR;
        }
        routeBlock (mix, scaledL, scaledR, noiseTo, noiseToBus, n);
    }
}

} // namespace ag
