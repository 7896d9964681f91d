#include "Engine.h"

#include "ParameterDefinitions.h"
#include "SimdLanes.h"
#include "SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ag
{

Engine::Engine()
    : table (&getParameterTable()),
      voices (std::make_unique<Voice[]> (kNumVoices)),
      voiceBlocks (std::make_unique<VoiceBlock[]> (kNumVoices))
{
    simd::chooseLanes();
    for (int i = 0; i < kNumVoices; ++i)
        voices[i].randomState = 1000u + 7919u * (uint32_t) i;
    arpRandom = 4242;

    for (int i = 0; i < 10; ++i)
        lfos[i].reseed (77u + (uint32_t) i);
}

// Members go in reverse declaration order: buses, the key lists, the voices, then the slot
// references and the racks.
Engine::~Engine() = default;

void Engine::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    maxBlock = std::max (maxBlockSize, 32);
    for (auto& bus : buses)
        bus.assign ((size_t) maxBlock, 0.0f);
    for (auto& rack : racks)
        rack.prepare (sampleRate, maxBlock);
    reset();
}

void Engine::reset()
{
    for (int i = 0; i < kNumVoices; ++i)
    {
        auto& v = voices[i];
        v.active = false;
        v.held = false;
        v.note = -1;
        for (auto& env : v.envelopes)
            env.silence();
        for (auto& held : v.slots)
            held.reset();
    }
    heldNotes.clear();
    playedOrder.clear();
    monoStack.clear();
    arpNotes.clear();
    seqNote = -1;
    seqRoot = -1;
    for (auto& rack : racks)
        rack.reset();
}

int Engine::countActiveVoices() const noexcept
{
    int n = 0;
    for (int i = 0; i < kNumVoices; ++i)
        n += voices[i].active ? 1 : 0;
    return n;
}

void Engine::render (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, const float* snapshot,
                     const Transport& transport)
{
    const int numSamples = out.getNumSamples();

    if (std::memcmp (raw, snapshot, sizeof (raw)) != 0)
    {
        std::memcpy (raw, snapshot, sizeof (raw));
        ++rawVersion;
        planModMatrix (raw, modPlan);
    }
    // The global LFOs read their rates from the previous sub-block's global values; before the
    // first one there is none, so the plain values stand in.
    if (globalRawVersion == 0)
        std::memcpy (global, raw, sizeof (global));
    out.clear();

    // Without prepare the buses have no storage; nothing can be rendered.
    if (buses[0].size() < (size_t) maxBlock)
        return;

    const double bpm = std::isfinite (transport.bpm) && transport.bpm > 0.0 ? transport.bpm : 128.0;
    const double hostBeat = std::isfinite (transport.ppqPosition) ? transport.ppqPosition : 0.0;
    beatsPerSample = bpm / 60.0 / sampleRate;

    const bool arpOn = raw[slot::arpOn] > 0.5f;
    const bool seqOn = raw[slot::seqOn] > 0.5f;
    // Switching a player on or off hands the keys over: whatever sounded under the old rule is
    // released and the key lists start over, so no voice is left without a key or a player.
    if (arpOn != arpClock.wasOn || seqOn != seqClock.wasOn)
        releasePlayerNotes();
    if (! seqOn)
        sequencerStep.store (-1, std::memory_order_relaxed);
    arpClock.wasOn = arpOn;
    seqClock.wasOn = seqOn;

    auto event = midi.cbegin();
    const auto eventsEnd = midi.cend();

    for (int c = 0; c < numSamples;)
    {
        const int count = std::min (maxBlock, numSamples - c);
        playing = transport.isPlaying;
        chunkStartBeat = playing ? hostBeat + c * beatsPerSample : freeRunBeat;

        for (auto& bus : buses)
            std::fill_n (bus.data(), count, 0.0f);
        chunkBpm = bpm;
        rackedSamples = 0;
        inChunk = true;
        bool chunkSounds = false;

        for (int index = 0; index < count;)
        {
            subBlockOffset = index;
            while (event != eventsEnd && (*event).samplePosition <= c + index)
            {
                const auto m = *event;
                handleMidiMessage (m.data, m.numBytes);
                ++event;
            }

            advanceArpAndSequencer (index);

            int n = std::min (maxVoiceBlock, count - index);
            if (event != eventsEnd)
                n = std::min (n, std::max (1, (*event).samplePosition - c - index));
            n = std::min (n, samplesToNextStep (index));
            n = std::max (n, 1);

            updateGlobalModulation (index, n);

            for (int v = 0; v < kNumVoices && ! chunkSounds; ++v)
                chunkSounds = voices[v].active;

            if (filtersAcrossVoices)
            {
                renderVoicesAcross (index, n);
            }
            else
            {
                for (int v = 0; v < kNumVoices; ++v)
                {
                    auto& voice = voices[v];
                    if (voice.active)
                    {
                        updateVoiceModulation (voice, n);
                        renderVoice (voice, index, n);
                    }
                }
            }

            if (global[slot::gateOn] > 0.5f)
            {
                chunkSounds = true;
                runGrooveGate (index, n);
            }

            index += n;
        }

        // Silent buses through resting racks come out as the zeros the output already holds.
        if (chunkSounds || rackedSamples != 0 || ! skipsSilence || ! racksRestOnSilence())
        {
            runRacks (rackedSamples, count);
            writeOutput (out, c, count);
        }
        else
        {
            for (auto& rack : racks)
                rack.passSilence (count);
            rackedSamples = count;
            ++silentChunks;
        }
        inChunk = false;

        freeRunBeat = chunkStartBeat + count * beatsPerSample;
        c += count;
    }

    for (; event != eventsEnd; ++event)
    {
        const auto m = *event;
        handleMidiMessage (m.data, m.numBytes);
    }
    settleGlobalLfos();
}

bool Engine::racksRestOnSilence() const noexcept
{
    for (int r = 0; r < 3; ++r)
        if (! racks[r].restsOnSilence (&global[slot::rackBase (r)]))
            return false;
    return true;
}

// The racks over samples start .. end - 1 of the chunk: buses A and B through their racks, summed
// into the main bus, then the master rack.
void Engine::runRacks (int start, int end) noexcept
{
    const int n = end - start;
    if (n <= 0)
        return;
    const auto at = [this, start] (int bus) { return buses[bus].data() + start; };
    racks[0].process (at (2), at (3), n, &global[slot::rackBase (0)], chunkBpm);
    racks[1].process (at (4), at (5), n, &global[slot::rackBase (1)], chunkBpm);
    for (int j = start; j < end; ++j)
    {
        buses[0][(size_t) j] += buses[2][(size_t) j] + buses[4][(size_t) j];
        buses[1][(size_t) j] += buses[3][(size_t) j] + buses[5][(size_t) j];
    }
    racks[2].process (at (0), at (1), n, &global[slot::rackBase (2)], chunkBpm);
    rackedSamples = end;
}

void Engine::resetFromController() noexcept
{
    // The chunk's audio before the controller still goes through the racks as it was; only then
    // are their tails cleared, so the output is silent from the controller's sample on.
    if (inChunk)
        runRacks (rackedSamples, subBlockOffset);
    reset();
}

// Each open step closes after 70 % of its length; the level follows with a one-pole smoother
// whose time constant runs from 0.5 ms (smooth 0) to about 60 ms (smooth 1).
void Engine::runGrooveGate (int index, int n) noexcept
{
    const char* pattern = groovePatterns[(size_t) std::clamp ((int) global[slot::gatePat], 0, 7)];
    const double stepBeats = gateRates[(size_t) std::clamp ((int) global[slot::gateRate], 0, 2)];
    const float s = global[slot::gateSmooth];
    const auto a = (float) std::exp (-1.0 / (((double) s * s * 0.06 + 0.0005) * sampleRate));
    const float depth = global[slot::gateDepth];

    for (int i = 0; i < n; ++i)
    {
        const double b = ((index + i) * beatsPerSample + chunkStartBeat) / stepBeats;
        const double whole = std::floor (b);
        const int step = (int) ((int64_t) whole & 15);
        const float open = pattern[step] == 'x' && b - whole < 0.7 ? 1.0f : 0.0f;
        gateLevel = (gateLevel - open) * a + open;
        const float g = 1.0f - (1.0f - gateLevel) * depth;
        for (auto& bus : buses)
            bus[(size_t) (index + i)] *= g;
    }
}

// Master level, then a soft knee above 0.8 that saturates at about 1.003. A mono output gets the
// fold-down (L + R) x 0.25 x gain, hard-clamped. Non-finite samples never leave the engine.
void Engine::writeOutput (juce::AudioBuffer<float>& out, int start, int count) noexcept
{
    const float dB = global[slot::master];
    const float gain = dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    const float g = 0.5f * gain;

    const int channels = out.getNumChannels();
    for (int ch = 0; ch < std::min (channels, 2); ++ch)
    {
        float* dest = out.getWritePointer (ch, start);
        const float* bus = buses[ch].data();
        for (int j = 0; j < count; ++j)
        {
            dest[j] = limitOutputSample (g * bus[j]);
        }
    }

    if (channels == 1)
    {
        float* dest = out.getWritePointer (0, start);
        for (int j = 0; j < count; ++j)
        {
            float y = (buses[0][(size_t) j] + buses[1][(size_t) j]) * g * 0.5f;
            if (! std::isfinite (y))
                y = 0.0f;
            dest[j] = std::clamp (y, -1.0f, 1.0f);
        }
    }
}

} // namespace ag
