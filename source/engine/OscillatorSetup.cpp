// The oscillators' note start and their once-per-sub-block setup (increments, band-limit level,
// unison spread, table and frames, loop points, pan gains), then the sub and noise gains; the
// Wind filter and the two voice filters follow in VoiceFilterSetup.cpp. Everything the
// per-sample loop needs is resolved here, so the loop itself does no search, lookup or
// transcendental beyond the warps' own.

#include "ChoiceTypes.h"
#include "Engine.h"

#include "OscillatorMath.h"
#include "Wavetable.h"
#include "WavetableBank.h"
#include "Xorshift.h"

#include <algorithm>
#include <cmath>

namespace ag
{

namespace
{
// Table choices from 128 upwards name the slot's own wavetable; lower ones index the factory bank.
constexpr int userTable = 128;

// The band-limit level whose highest harmonic (1024 >> level) stays below h.
int bandLimitLevel (double h) noexcept
{
    // Each step halves the harmonics kept, and level 7 (8 harmonics) is the floor even when h is
    // smaller. For h = 49 the limit falls 1024, 512, 256, 128, 64, 32, which gives level 5.
    int level = 0;
    for (double limit = 1024.0; level < 7 && h < limit; limit *= 0.5)
        ++level;
    return level;
}

const Wavetable* resolveTable (int mode, int tableChoice, const SampleSlot* sound) noexcept
{
    // A slot that is absent or holds no table of the wanted kind falls back to factory table 0.
    // The caller still checks for null, since that lookup is the last resort.
    const Wavetable* t = nullptr;
    if (mode == oscSpectral)
        t = sound != nullptr ? sound->spectralTable.get() : nullptr;
    else if (tableChoice >= userTable)
        t = sound != nullptr ? sound->wavetable.get() : nullptr;
    else
        t = getWavetable (std::max (tableChoice, 0));
    return t != nullptr ? t : getWavetable (0);
}
} // namespace

// With onlyOscillator at 0..2 this restarts that one source and leaves the filters and the sub
// alone; a negative value starts the whole voice. The voice must be an element of the voices
// array, because its address gives the index into loopSnaps.
void Engine::startVoiceSources (Voice& voice, bool wasActive, int onlyOscillator) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        if (onlyOscillator >= 0 && k != onlyOscillator)
            continue;

        auto& osc = voice.oscillators[k];
        const int base = slot::oscBase (k);
        const float startPhase = voice.params[base + slot::oscPhase];
        const float randomPhase = voice.params[base + slot::oscRand];
        // Each unison phase takes its own random draw, so copies start apart when the random
        // amount is above zero. With the amount at zero they all start at startPhase, wrapped into
        // one cycle.
        for (auto& phase : osc.phases)
            phase = oscmath::frac ((double) xorshiftUnit (voice.randomState) * randomPhase + startPhase);

        // Taking the new slot drops the voice's hold on the previous one. The owner keeps every
        // replaced slot until nobody else holds it, so this is never the last reference.
        voice.slots[k] = sampleSlots[k];
        for (auto& snap : loopSnaps[&voice - voices.get()][k])
            snap.forget();

        osc.finished = false;
        // The region was found in the previous sound, so it is cleared before any early exit below
        // can leave it behind.
        osc.region = nullptr;
        osc.grainCountdown = 0.0f;
        for (auto& grain : osc.grains)
            grain.active = false;
        osc.transientRemaining = 0;
        osc.start = osc.end = 0;
        osc.position = 0.0;

        const SampleSlot* sound = voice.slots[k].get();
        if (sound == nullptr)
        {
            // This is not final: setupVoiceSources calls back here for this oscillator when a slot
            // arrives that its mode needs.
            osc.finished = true;
            continue;
        }

        osc.transientStart = std::max (sound->transientStart, 0);
        osc.transientLength = std::max (sound->transientLength, 1);
        // The remaining count may be zero although transientLength is held at 1 or more; zero here
        // is what keeps the attack off in the setup.
        osc.transientRemaining = std::max (sound->transientLength, 0);
        osc.transientPos = osc.transientStart;
        // Source frames per output frame, without regard to the note: a 44100 Hz sound at a 48000
        // Hz output steps by 0.91875.
        osc.transientStep = sound->sampleRate / sampleRate;

        const int mode = (int) raw[base + slot::oscMode];
        osc.direction = raw[base + slot::oscSRev] > 0.5f ? -1 : 1;

        int frames = sound->audio.getNumSamples();
        // Minus one means no region chose the start, so the position comes from the range and
        // direction instead.
        int regionOffset = -1;
        if (mode == oscMultisample)
        {
            // Velocity 0..1 becomes 0..127 by rounding: 0.5 gives 63.5, hence 64.
            const int velocity = std::clamp ((int) std::lround (voice.velocity * 127.0f), 0, 127);
            osc.region = sound->findRegion (voice.note, velocity);
            const auto* regionAudio = osc.region != nullptr ? osc.region->audio.get() : nullptr;
            // A note with no matching region, or a region with no audio, counts as zero frames and
            // ends at the length test below.
            frames = regionAudio != nullptr ? regionAudio->getNumSamples() : 0;
            // Reverse does not apply to an instrument: it plays forward from the region's offset.
            osc.direction = 1;
            osc.start = 0;
            osc.end = frames;
            // The inner maximum keeps the upper bound from falling below zero when there are no
            // frames, which std::clamp does not allow.
            regionOffset = std::clamp (osc.region != nullptr ? osc.region->offset : 0, 0, std::max (frames - 1, 0));
        }
        else
        {
            const int sliceChoice = mode == oscSample ? (int) raw[base + slot::oscSSlices] : 0;
            chooseSampleRange (sliceChoice, sound->slices.data(), (int) sound->slices.size(), frames, voice.note,
                               raw[base + slot::oscPos], osc.start, osc.end);
        }

        if (frames < 2)
        {
            osc.finished = true;
            continue;
        }
        // The end is exclusive, so reverse playback of 100..200 begins at frame 199.
        osc.position = regionOffset >= 0 ? regionOffset : osc.direction == -1 ? osc.end - 1 : osc.start;
    }

    // A late slot restarts one oscillator inside a sounding note, so the state shared by the whole
    // voice must stay as it is.
    if (onlyOscillator >= 0)
        return;

    // A voice that was still active keeps its filter memory, so a retrigger does not cut the
    // filters' state off abruptly.
    if (! wasActive)
        for (auto& filter : voice.filters)
            filter.reset();

    voice.subPhase = 0.0;
}

// Reads voice.pitch and each osc.pitch, so both must be up to date before the call. Each
// oscillator takes one of two paths, table-based or sample-based, and any continue skips only the
// rest of that oscillator.
void Engine::setupVoiceSources (Voice& voice, int) noexcept
{
    using namespace slot;
    const double rate = sampleRate;
    const float* params = voice.params;
    auto& repeated = voiceSetupCalls[&voice - voices.get()];

    // In semitones; this sum serves the sub and the filters, while the oscillators work from
    // osc.pitch.
    float bend = pitchBend * raw[slot::bend];
    if (mpeAppliesTo (voice))
        bend += mpeBend[voice.channel] * 48.0f;

    for (int k = 0; k < 3; ++k)
    {
        // A note that started while its oscillator had no slot (a sample or a whole patch on its
        // way) plays the slot once it arrives, as if the note had started with it.
        if (voice.slots[k] == nullptr && sampleSlots[k] != nullptr &&
            ((int) raw[oscBase (k) + oscMode] != oscWavetable || (int) params[oscBase (k) + oscTable] >= userTable))
            startVoiceSources (voice, true, k);

        auto& osc = voice.oscillators[k];
        const float* p = params + oscBase (k);
        // Read only after the possible restart above, which may just have filled this slot.
        const SampleSlot* sound = voice.slots[k].get();

        // Saved before the pan call overwrites them, and ahead of the exit for silent oscillators,
        // so the step down to zero is recorded too.
        osc.prevGainL = osc.gainL;
        osc.prevGainR = osc.gainR;
        osc.sounding = p[oscOn] >= 0.5f;
        if (p[oscOn] > 0.5f)
            repeated.oscillatorPan[k](p[oscPan], p[oscLevel], osc.gainL, osc.gainR);
        else
            osc.gainL = osc.gainR = 0.0f;
        if (! osc.sounding)
            continue;

        // factoryTablePlayed repeats this truncation and clamp to predict which table is needed,
        // so the two must change together.
        const int mode = std::clamp ((int) p[oscMode], 0, oscModeCount - 1);
        osc.mode = mode;
        osc.warp1 = (int) p[oscW1Type];
        osc.warp2 = (int) p[oscW2Type];
        osc.warpAmount1 = p[oscW1Amt];
        osc.warpAmount2 = p[oscW2Amt];

        const double x = osc.pitch;
        const float det = p[oscDet];

        if (mode == oscWavetable || mode == oscSpectral)
        {
            // The sample modes take their rate from the pitch relative to the sound instead.
            const double f = 440.0 * repeated.oscillatorPitch[k]((x - 69.0) / 12.0);
            const int count = std::clamp ((int) p[oscUni], 1, 8);
            osc.unisonCount = count;

            // The number of harmonics that fit below 0.45 of the rate, with some room for detuned
            // copies. At 440 Hz, 48000 Hz and no detune it is 21600 / 440, about 49.
            const double h = 0.45 * rate / std::max (f * (1.0 + 0.03 * det), 1.0);
            int level = bandLimitLevel (h);
            if (mode == oscSpectral)
            {
                const int fewer = (int) std::nearbyint ((1.0f - std::clamp (p[oscPartials], 0.0f, 1.0f)) * 7.0f);
                // Taking the larger level means the partials control can only remove harmonics,
                // never bring back those the band limit took out. A setting of 0.75 asks for level
                // 2.
                level = std::max (level, fewer);
            }
            osc.level = level;

            const float width = p[oscWidth];
            // Ratios and pans do not depend on the note's pitch, so the exponentials and pan gains
            // are redone only when one of these three values changes.
            if (count != osc.spreadCount || det != osc.spreadDetune || width != osc.spreadWidth)
            {
                osc.spreadCount = count;
                osc.spreadDetune = det;
                osc.spreadWidth = width;
                // Outermost offset in octaves, growing with the square of the detune: 0.5 gives 15
                // cents, or 0.0125.
                const double spread = (double) det * det * 60.0 / 1200.0;
                // Keeps the summed power of unrelated copies level: four copies get 0.5 each.
                const float norm = 1.0f / std::sqrt ((float) count);
                for (int j = 0; j < count; ++j)
                {
                    // Spreads the copies evenly over -1..1, so three sit at -1, 0 and 1. A single
                    // copy stays in the centre and avoids dividing by zero.
                    const double s = count > 1 ? 2.0 * j / (count - 1) - 1.0 : 0.0;
                    osc.unisonRatio[j] = std::exp2 (spread * s);
                    oscmath::panGains ((float) (s * width), norm, osc.unisonPanL[j], osc.unisonPanR[j]);
                }
            }
            for (int j = 0; j < count; ++j)
            {
                const double inc = f * osc.unisonRatio[j] / rate;
                // A copy at or above half the rate would only fold back as noise.
                const bool audible = inc < 0.5 && std::isfinite (inc);
                osc.increments[j] = audible ? inc : 0.0;
                // Muting is applied to separate gains because it depends on pitch; the cached pans
                // stay intact for when the copy becomes audible again.
                osc.unisonGainL[j] = audible ? osc.unisonPanL[j] : 0.0f;
                osc.unisonGainR[j] = audible ? osc.unisonPanR[j] : 0.0f;
            }

            const Wavetable* t = resolveTable (mode, (int) p[oscTable], sound);
            if (t == nullptr)
            {
                osc.frameA = osc.frameB = nullptr;
                continue;
            }
            // Position 0..1 spans frames 0..31. At 0.5 it is 15.5: smooth mode takes frame 15 with
            // morph 0.5, stepped mode rounds to one whole frame with no morph.
            const float framePos = std::clamp (p[oscPos], 0.0f, 1.0f) * 31.0f;
            int f0;
            float morph = 0.0f;
            if (p[oscSmooth] > 0.5f)
            {
                f0 = (int) framePos;
                morph = framePos - (float) f0;
            }
            else
            {
                f0 = (int) std::nearbyint (framePos);
            }
            f0 = std::clamp (f0, 0, 31);
            // The last frame has no successor, so it is paired with itself.
            const int f1 = std::min (f0 + 1, 31);
            osc.frameA = t->level (f0, level);
            osc.frameB = t->level (f1, level);
            osc.morph = morph;

            const int frames = sound != nullptr ? sound->audio.getNumSamples() : 0;
            const bool attack = mode == oscSpectral && frames >= 1 && sound->audio.getNumChannels() > 0 &&
                                osc.transientRemaining > 0 && p[oscTransient] > 0.001f;
            osc.transientGain = attack ? p[oscTransient] * 1.5f : 0.0f;
            if (attack)
            {
                osc.channelL = sound->audio.getReadPointer (0);
                osc.channelR = sound->audio.getReadPointer (sound->audio.getNumChannels() > 1 ? 1 : 0);
                osc.frames = frames;
            }
            continue;
        }

        // The sample-based modes: what they read, at what rate, and the loop.
        osc.unisonCount = 1;
        // Cleared first, so an exit below leaves zero frames rather than the count of an earlier
        // sound.
        osc.frames = 0;
        const juce::AudioBuffer<float>* audio = nullptr;
        if (sound != nullptr)
        {
            if (mode == oscMultisample)
                audio = osc.region != nullptr ? osc.region->audio.get() : nullptr;
            else
                audio = &sound->audio;
        }
        const int frames = audio != nullptr && audio->getNumChannels() > 0 ? audio->getNumSamples() : 0;
        if (frames < 2)
            continue;
        osc.frames = frames;
        osc.channelL = audio->getReadPointer (0);
        osc.channelR = audio->getReadPointer (audio->getNumChannels() > 1 ? 1 : 0);

        if (mode == oscMultisample)
        {
            // The region cannot be null here, since a null one gave zero frames and has already
            // left the loop.
            const auto& region = *osc.region;
            osc.increment = std::exp2 ((x - region.keyCenter + region.tuneCents / 100.0) / 12.0) * region.sampleRate
                            / rate * p[oscSRate];
            osc.sampleGain = region.gain;
            // Mode 2 loops only while the key is held; after release the sound plays on past the
            // loop end.
            osc.looping = region.loopMode == 1 || (region.loopMode == 2 && voice.held);
            osc.loopStart = std::clamp (region.loopStart, 0, frames);
            // The region's loop end is inclusive and the oscillator's is exclusive, so 999 becomes
            // 1000.
            osc.loopEnd = std::clamp (region.loopEnd + 1, 0, frames);
        }
        else
        {
            // Choosing slices turns off both key tracking and looping.
            const bool sliced = mode == oscSample && (int) p[oscSSlices] >= 1;
            // Key tracking is relative to note 60; the oscillator's own offsets and the bends always apply.
            const double semis = (p[oscSKey] > 0.5f && ! sliced) ? x - 60.0 : x - voice.pitch;
            osc.increment = std::exp2 (semis / 12.0) * sound->sampleRate / rate;
            if (mode == oscSample)
                osc.increment *= p[oscSRate];
            osc.sampleGain = 1.0f;

            if (mode == oscSample)
            {
                osc.looping = p[oscSLoop] > 0.5f && ! sliced;
                const int a = (int) ((float) (frames - 1) * std::clamp (p[oscSLStart], 0.0f, 1.0f));
                const int b = (int) ((float) (frames - 1) * std::clamp (p[oscSLEnd], 0.0f, 1.0f));
                // Start and end may be set in either order; the smaller becomes the loop start.
                int loopStart = std::min (a, b), loopEnd = std::max (a, b);
                if (p[oscSSnap] > 0.5f)
                {
                    auto& snaps = loopSnaps[&voice - voices.get()][k];
                    loopStart = std::clamp (snaps[0](*sound, loopStart), 0, frames - 1);
                    loopEnd = std::clamp (snaps[1](*sound, loopEnd), 0, frames);
                }
                // Widens a very short loop to 64 frames, or to what is left: a start at 980 of
                // 1000 frames gives only 20.
                if (loopEnd - loopStart < 64)
                    loopEnd = std::min (loopStart + 64, frames);
                osc.loopStart = loopStart;
                osc.loopEnd = loopEnd;
            }
            else
            {
                osc.looping = false;
                const float size = std::clamp (p[oscGSize], 5.0f, 1000.0f);
                const float density = std::max (p[oscGDens], 1.0f);
                osc.grainLength = std::max ((int) (size * 0.001f * (float) rate), 16);
                // Density times size in seconds is the average number of overlapping grains: 20
                // per second at 200 ms overlap 4 deep, giving 0.5. Sparse grains are not boosted,
                // as the overlap counts as at least 1.
                osc.grainNormalise = 1.0f / std::sqrt (std::max (density * size * 0.001f, 1.0f));
            }
        }
        if (! std::isfinite (osc.increment))
            osc.increment = 0.0;
    }

    // Sub and noise gains.
    const float* sub = params + subBase;
    if (sub[subOn] > 0.5f)
        repeated.subPan (sub[subPan], sub[subLevel], voice.subGainL, voice.subGainR);
    else
        voice.subGainL = voice.subGainR = 0.0f;

    const float* noise = params + noiseBase;
    if (noise[noiseOn] > 0.5f)
        repeated.noisePan (noise[noisePan], noise[noiseLevel], voice.noiseGainL, voice.noiseGainR);
    else
        voice.noiseGainL = voice.noiseGainR = 0.0f;

    const int octavesDown = std::clamp ((int) sub[slot::subOct], 0, 2);
    // voice.pitch does not carry the bend, so it is added here. The argument is the distance from
    // note 69 in octaves.
    voice.subIncrement = 440.0 * repeated.subPitch ((bend + voice.pitch - octavesDown * 12.0 - 69.0) / 12.0) / rate;
    if (! std::isfinite (voice.subIncrement))
        voice.subIncrement = 0.0;

    setupVoiceFilters (voice, bend);
}

} // namespace ag
