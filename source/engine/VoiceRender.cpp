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
#include "SampleBlock.h"
#include "SubOscillator.h"
#include "VoiceFilterLanes.h"
#include "VoiceMixKernels.h"
#include "Warp.h"
#include "WavetableKernels.h"

#include <algorithm>
#include <cmath>

namespace ag
{

namespace
{
struct PreparedOscillator
{
    PreparedWarp warp1, warp2;
    int route = 0, bus = 0;
    float gainStepL = 0.0f, gainStepR = 0.0f;
};
} // namespace

void Engine::renderOscillatorSample (Voice& voice, int index, const PreparedWarp& w1, const PreparedWarp& w2,
                                     const float* outs, float noise, float& left, float& right) noexcept
{
    auto& osc = voice.oscillators[index];
    const float* p = voice.params + slot::oscBase (index);
    float l = 0.0f, r = 0.0f;

    if (osc.mode == oscWavetable || osc.mode == oscSpectral)
    {
        const WarpSources in { { outs, outs + 1, outs + 2 }, &noise };
        renderWavetableBlock (osc, w1, w2, in, &left, &right, 1);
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

// The wavetable and spectral modes: the unison copies (WavetableKernels.cpp), then the spectral
// mode's attack. in holds what the warps read, one value per sample.
void Engine::renderWavetableBlock (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2,
                                   const WarpSources& in, float* left, float* right, int numSamples) noexcept
{
    const int n = numSamples;
    if (osc.frameA == nullptr)
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
    }
    else if (n > 1)
        wide::renderUnisonCopies (osc, w1, w2, in, left, right, n);
    else // one sample at a time, which would fill no lanes
        wide::renderUnisonCopiesScalar (osc, w1, w2, in, left, right, n);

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

    // Both stores on every sample, so that the check runs across samples.
    for (int s = 0; s < n; ++s)
    {
        const float l = left[s], r = right[s];
        const bool finite = std::isfinite (l) & std::isfinite (r);
        left[s] = finite ? l : 0.0f;
        right[s] = finite ? r : 0.0f;
    }
    osc.lastOutput = (left[n - 1] + right[n - 1]) * 0.5f;
}

// The granular mode for a whole sub-block, as renderOscillatorSample would render it sample by
// sample; in holds what a ring warp reads, one value per sample.
void Engine::renderGranularBlock (Voice& voice, int index, const PreparedWarp& w1, const PreparedWarp& w2,
                                  const WarpSources& in, float* left, float* right, int numSamples) noexcept
{
    auto& osc = voice.oscillators[index];
    const float* p = voice.params + slot::oscBase (index);
    const GrainSettings settings { p[slot::oscGDens], p[slot::oscPos], p[slot::oscGSpray], p[slot::oscGRev],
                                   p[slot::oscGPitch], p[slot::oscWidth], sampleRate };
    // The slot's channels side by side, when they are the very sound the oscillator plays.
    const SampleSlot* sound = voice.slots[index].get();
    const bool paired = sound != nullptr && ! sound->framePairs.empty() && sound->audio.getNumChannels() > 0
                        && osc.channelL == sound->audio.getReadPointer (0)
                        && osc.channelR == sound->audio.getReadPointer (sound->audio.getNumChannels() > 1 ? 1 : 0)
                        && 2 * (size_t) osc.frames == sound->framePairs.size();
    renderGrainBlock (osc, voice.randomState, settings, left, right, numSamples,
                      paired ? sound->framePairs.data() : nullptr);

    finishGrainBlock (osc.grainNormalise, w1, w2, in, left, right, numSamples);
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
// The rows a source on this route adds to: one filter's input, both (filter 1's first), or (any
// route that reaches no filter) its bus's direct share, each pair of rows (left and right) named
// by a bit: filter 1's 1, filter 2's 2, bus b's 4 << b. A pair's first source finds it fresh.
inline void routeRows (VoiceBlock& mix, int route, int bus, unsigned& written, voicemix::Source& src) noexcept
{
    const auto add = [&] (float* left, float* right, unsigned bit)
    {
        src.rowsL[src.numRows] = left;
        src.rowsR[src.numRows] = right;
        src.fresh[src.numRows++] = (written & bit) == 0;
        written |= bit;
    };
    switch (route)
    {
        case routeFilter1: add (mix.l1, mix.r1, 1u); break;
        case routeFilter2: add (mix.l2, mix.r2, 2u); break;
        case routeBothFilters:
            add (mix.l1, mix.r1, 1u);
            add (mix.l2, mix.r2, 2u);
            break;
        default: add (mix.busL[bus], mix.busR[bus], 4u << bus); break;
    }
}

// The oscillator a warp reads, as a bit (A 1, B 2, C 4), or 0. Grains take no phase warp, so a
// granular oscillator reads another only through ring modulation.
inline int oscillatorRead (int mode, int type) noexcept
{
    if (type >= warpRingA && type <= warpRingC)
        return 1 << (type - warpRingA);
    if (mode != oscGranular && type >= warpFmA && type <= warpFmC)
        return 1 << (type - warpFmA);
    return 0;
}

// A reader sees an earlier oscillator's value of the same sample and its own and later ones'
// of the sample before, so an oscillator rendered over the whole sub-block after every other one
// it reads sees what it would sample by sample. Fills order with such an order (a reader of itself
// needs none: it goes sample by sample alone); false when the readers close a ring, which only
// sample by sample can follow.
inline bool orderOfReaders (const int* reads, int* order) noexcept
{
    int placed = 0;
    for (int count = 0; count < 3;)
    {
        const int before = count;
        for (int k = 0; k < 3; ++k)
            if ((placed & (1 << k)) == 0 && (reads[k] & ~(1 << k) & ~placed) == 0)
            {
                order[count++] = k;
                placed |= 1 << k;
            }
        if (count == before)
            return false;
    }
    return true;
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

// The filters' outputs and every bus this voice reaches onto the engine's, under the amplitude
// envelope: each bus's direct share plus filter 1's output if it goes there, then filter 2's.
void Engine::addVoiceToBuses (VoiceBlock& mix, int start, int n) noexcept
{
    // Each bus's sums and products in the order of adding the outputs to the bus rows first,
    // without writing the rows back.
    voicemix::BusShare shares[3];
    int numShares = 0;
    for (int b = 0; b < 3; ++b)
    {
        if (! mix.reaches[b])
            continue;
        auto& share = shares[numShares++];
        share.outL = buses[2 * b].data() + start;
        share.outR = buses[2 * b + 1].data() + start;
        share.directL = mix.busL[b];
        share.directR = mix.busR[b];
        share.count = 0;
        const auto add = [&share] (const float* left, const float* right)
        {
            share.filteredL[share.count] = left;
            share.filteredR[share.count++] = right;
        };
        if (mix.series)
        {
            if (mix.filter2Bus == b)
                add (mix.seriesL, mix.seriesR);
        }
        else
        {
            if (mix.filter1Bus == b)
                add (mix.l1, mix.r1);
            if (mix.filter2Bus == b)
                add (mix.l2, mix.r2);
        }
    }
    voicemix::addToBuses (shares, numShares, mix.amp, n);
}

void Engine::renderVoiceSources (Voice& voice, VoiceBlock& mix, int rampLength, int offset, int n) noexcept
{
    using namespace slot;
    const float* params = voice.params;
    const float* envParams = params + envBase (0);
    const auto& curve = voice.envelopes[0].curveFor (envParams[envCurve]);
    const float dt = (float) (1.0 / sampleRate);
    const float velocityGain = 1.0f - (1.0f - voice.velocity) * raw[velo];
    const float invCount = 1.0f / (float) rampLength;

    PreparedOscillator prepared[3];
    bool fmFromNoise = false;
    int reads[3] = { 0, 0, 0 };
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
        if (osc.sounding)
            reads[k] = oscillatorRead (osc.mode, po.warp1.type) | oscillatorRead (osc.mode, po.warp2.type);
    }
    const int soundingMask = (voice.oscillators[0].sounding ? 1 : 0) | (voice.oscillators[1].sounding ? 2 : 0) |
                             (voice.oscillators[2].sounding ? 4 : 0);
    // The oscillators some sounding reader reads, silent ones included.
    const int readByAny = reads[0] | reads[1] | reads[2];
    // A silent oscillator's values are known without rendering it.
    for (int& r : reads)
        r &= soundingMask;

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
    // Voices struck or released on one sample with one envelope run the same stretches: the last
    // stretches of the few voices rendered just before this one are offered, and a match gives
    // its pows without calling pow again (and is kept, so a chord passes it on voice to voice).
    constexpr int offered = 3;
    const CurvedRun* others[offered];
    int numOthers = 0;
    const auto index =
        (reinterpret_cast<uintptr_t> (&voice) - reinterpret_cast<uintptr_t> (&voices[0])) / sizeof (Voice);
    const bool looks = voice.envelopes[0].lookForRuns && index < (uintptr_t) kNumVoices;
    for (int v = looks ? (int) index - 1 : -1; v >= 0 && numOthers < offered; --v)
        if (voices[v].active)
            others[numOthers++] = &voices[v].envelopes[0].run;
    voice.envelopes[0].tickBlock (envParams, dt, curve, amp, n, others, numOthers);

    float noiseOut[maxVoiceBlock];
    if (noiseRuns)
    {
        const float m = 1.0f - (float) std::exp (-twoPi * 200.0 * std::pow (100.0, (double) tone) / sampleRate);
        fillNoise (voice, noiseKind, tone, m, noiseOut, n);
        voice.noiseValue = noiseOut[n - 1];
    }

    // Each sounding oscillator's output for the whole sub-block, before its pan gains.
    float oscL[3][maxVoiceBlock], oscR[3][maxVoiceBlock];
    int order[3];
    if (sampleBySampleSources || ! orderOfReaders (reads, order))
    {
        for (int s = 0; s < n; ++s)
        {
            if (noiseRuns)
                voice.noiseValue = noiseOut[s];
            for (int k = 0; k < 3; ++k)
            {
                auto& osc = voice.oscillators[k];
                const float outs[3] = { voice.oscillators[0].lastOutput, voice.oscillators[1].lastOutput,
                                        voice.oscillators[2].lastOutput };
                if (! osc.sounding)
                    osc.lastOutput = 0.0f;
                else
                    renderOscillatorSample (voice, k, prepared[k].warp1, prepared[k].warp2, outs, voice.noiseValue,
                                            oscL[k][s], oscR[k][s]);
            }
        }
    }
    else
    {
        // What each oscillator gave: [0] before the sub-block, [1 + s] after sample s (0 for a
        // silent one).
        // Oscillators that go sample by sample pass every row along, so the rows read as silence
        // wherever nothing wrote them; without readers of any kind nothing looks at them.
        bool bySample[3];
        bool anyBySample = false;
        for (int k = 0; k < 3; ++k)
        {
            const auto& osc = voice.oscillators[k];
            const bool blockMode = osc.mode == oscWavetable || osc.mode == oscSpectral
                                   || (osc.mode == oscGranular && osc.frames >= 2) || osc.mode == oscSample
                                   || osc.mode == oscMultisample;
            bySample[k] = (reads[k] & (1 << k)) != 0 || ! blockMode;
            anyBySample = anyBySample || (osc.sounding && bySample[k]);
        }
        float given[3][maxVoiceBlock + 1];
        if (readByAny != 0 || anyBySample)
            std::fill (&given[0][0], &given[0][0] + 3 * (maxVoiceBlock + 1), 0.0f);
        for (int k = 0; k < 3; ++k)
            given[k][0] = voice.oscillators[k].lastOutput;
        static constexpr float silence[maxVoiceBlock] {};
        const float* noiseIn = noiseRuns ? noiseOut : silence;

        for (const int k : order)
        {
            auto& osc = voice.oscillators[k];
            const auto& w1 = prepared[k].warp1;
            const auto& w2 = prepared[k].warp2;
            if (! osc.sounding)
            {
                osc.lastOutput = 0.0f;
                continue;
            }
            const WarpSources in { { given[0] + (k > 0 ? 1 : 0), given[1] + (k > 1 ? 1 : 0), given[2] }, noiseIn };
            if (! bySample[k] && (osc.mode == oscWavetable || osc.mode == oscSpectral))
                renderWavetableBlock (osc, w1, w2, in, oscL[k], oscR[k], n);
            else if (! bySample[k] && osc.mode == oscGranular)
                renderGranularBlock (voice, k, w1, w2, in, oscL[k], oscR[k], n);
            else if (! bySample[k])
                renderSampleBlock (osc, w1, w2, in, oscL[k], oscR[k], n);
            else
            {
                // A reader of itself, which needs its own value of the sample before, and grains
                // without a sound.
                for (int s = 0; s < n; ++s)
                {
                    const float outs[3] = { in.oscillators[0][s], in.oscillators[1][s], in.oscillators[2][s] };
                    renderOscillatorSample (voice, k, w1, w2, outs, noiseIn[s], oscL[k][s], oscR[k][s]);
                    given[k][1 + s] = osc.lastOutput;
                }
                continue;
            }
            if (((reads[0] | reads[1] | reads[2]) & (1 << k)) != 0)
                for (int s = 0; s < n; ++s)
                    given[k][1 + s] = (oscL[k][s] + oscR[k][s]) * 0.5f;
        }
    }

    // Each row the sources reach takes its first source as it stands (0 + the sample, as onto a
    // zeroed row) and the others on top, in the order of the sources; the rows no source reaches
    // that the filters and buses read are zeroed instead.
    voicemix::Source sources[5];
    int numSources = 0;
    unsigned written = 0;
    for (int k = 0; k < 3; ++k)
    {
        const auto& osc = voice.oscillators[k];
        if (! osc.sounding)
            continue;
        const auto& po = prepared[k];
        auto& src = sources[numSources++];
        src.left = oscL[k];
        src.right = oscR[k];
        src.startL = osc.prevGainL;
        src.stepL = po.gainStepL;
        src.startR = osc.prevGainR;
        src.stepR = po.gainStepR;
        src.ramped = true;
        src.numRows = 0;
        routeRows (mix, po.route, po.bus, written, src);
    }

    // The sub and the noise are mono, under gains that hold for the sub-block.
    const auto addMonoSource = [&] (const float* samples, float gainL, float gainR, int route, int bus)
    {
        auto& src = sources[numSources++];
        src.left = src.right = samples;
        src.startL = gainL;
        src.startR = gainR;
        src.stepL = src.stepR = 0.0f;
        src.ramped = false;
        src.numRows = 0;
        routeRows (mix, route, bus, written, src);
    };

    float subOut[maxVoiceBlock];
    if (subSounds)
    {
        renderSubOscillator (subWave, voice.subPhase, subInc, subOut, n);
        addMonoSource (subOut, voice.subGainL, voice.subGainR, subTo, subToBus);
    }

    if (noiseSounds)
        addMonoSource (noiseOut, voice.noiseGainL, voice.noiseGainR, noiseTo, noiseToBus);

    float* zeroed[10];
    int numZeroed = 0;
    const auto zeroUnless = [&] (float* left, float* right, unsigned bit)
    {
        if ((written & bit) == 0)
        {
            zeroed[numZeroed++] = left;
            zeroed[numZeroed++] = right;
        }
    };
    zeroUnless (mix.l1, mix.r1, 1u);
    zeroUnless (mix.l2, mix.r2, 2u);
    for (int b = 0; b < 3; ++b)
        if (reaches[b])
            zeroUnless (mix.busL[b], mix.busR[b], 4u << b);
    // The amplitude envelope takes the velocity here, after the noise and the oscillators have
    // been made: nothing between reads it.
    voicemix::mixSources (sources, numSources, offset, zeroed, numZeroed, VoiceBlock::maxSamples, amp, velocityGain,
                          n);
}

} // namespace ag
