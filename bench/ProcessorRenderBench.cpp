// What rendering costs through AmbergroveProcessor::processBlock, exactly as a host drives it:
// one thread, prepareToPlay, fixed blocks (512 samples at 48 kHz unless the run varies them), the
// notes in the block's MIDI, a playing transport at 128 BPM. Each iteration holds the notes for
// 10 s of audio; the figure is x_realtime, audio seconds per CPU-second of the rendering thread.
// Every run counts heap calls inside processBlock and fails when there is any.
//
//   Render/FactoryPreset/<n>  each of the 48 factory presets, an 8-note chord
//   Render/WorstCase/<name>   the heaviest settings there are, set through the parameters
//   Render/BlockSize/<n>      one mid-weight preset at host block sizes 32 to 2048
//   Render/Voices/<n>         one heavy preset with 1 to 16 notes held
//   Render/SampleRate/<hz>    one preset at 44.1, 48, 96 and 192 kHz
//   Render/Silence/<name>     an idle instance: one short note, its tails left to die, then
//                             silence (each iteration 10 s of it; peak is the loudest sample)

#include "HostSession.h"
#include "RenderCases.h"

#include "presets/FactoryPresets.h"
#include "processor/ChoiceNames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ag::bench
{
namespace
{

// The presets the scaling runs use, by name so that they stay the same sound when the list
// grows; a lighter pad for block size and rate, the widest stack for the voice count.
constexpr const char* midWeightPreset = "Warm Poly";
constexpr const char* heavyPreset = "Supersaw Wall";

int presetIndex (const char* name)
{
    const auto& presets = factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return (int) i;
    return 0;
}

void registerFactoryPresets()
{
    const auto& presets = factoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        const auto name = "Render/FactoryPreset/" + std::to_string (i);
        benchmark::RegisterBenchmark (name.c_str(), [i] (benchmark::State& state) {
            HostSession session;
            session.processor().applyFactoryPreset (i);
            // "category|name": the report script splits it into two columns.
            const auto& preset = factoryPresets()[(size_t) i];
            state.SetLabel ((presetCategoryNames[preset.category] + "|" + preset.name).toStdString());
            runHeldNotes (state, session, eightNoteChord());
        })->Unit (benchmark::kMillisecond);
    }
}

void registerWorstCases()
{
    for (const auto& c : worstCases())
    {
        const auto name = std::string ("Render/WorstCase/") + c.name;
        benchmark::RegisterBenchmark (name.c_str(), [c] (benchmark::State& state) {
            HostSession session;
            applyWorstCase (session.processor(), c);
            runHeldNotes (state, session, notesOf (c));
        })->Unit (benchmark::kMillisecond);
    }
}

void registerScaling()
{
    for (int blockSize : { 32, 64, 128, 512, 2048 })
    {
        const auto name = "Render/BlockSize/" + std::to_string (blockSize);
        benchmark::RegisterBenchmark (name.c_str(), [blockSize] (benchmark::State& state) {
            HostSession session;
            session.prepare (48000.0, blockSize);
            session.processor().applyFactoryPreset (presetIndex (midWeightPreset));
            state.SetLabel (midWeightPreset);
            runHeldNotes (state, session, eightNoteChord());
        })->Unit (benchmark::kMillisecond);
    }

    for (int voices = 1; voices <= 16; ++voices)
    {
        const auto name = "Render/Voices/" + std::to_string (voices);
        benchmark::RegisterBenchmark (name.c_str(), [voices] (benchmark::State& state) {
            HostSession session;
            session.processor().applyFactoryPreset (presetIndex (heavyPreset));
            applySettings (session.processor(), sixteenVoices());
            state.SetLabel (heavyPreset);
            runHeldNotes (state, session, spreadNotes (voices));
        })->Unit (benchmark::kMillisecond);
    }

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto name = "Render/SampleRate/" + std::to_string ((int) rate);
        benchmark::RegisterBenchmark (name.c_str(), [rate] (benchmark::State& state) {
            HostSession session;
            session.prepare (rate, 512);
            session.processor().applyFactoryPreset (presetIndex (midWeightPreset));
            state.SetLabel (midWeightPreset);
            runHeldNotes (state, session, eightNoteChord());
        })->Unit (benchmark::kMillisecond);
    }
}

// One short note, then 20 s (untimed) for every tail to die, then blocks without any input.
void runSilence (benchmark::State& state, HostSession& session)
{
    const int blocksPerSecond = (int) std::lround (session.sampleRate() / session.blockSize());
    const int numBlocks = 10 * blocksPerSecond;
    const auto heapBefore = session.heap;
    session.waitForWavetables();
    session.playHeld ({ 60 }, blocksPerSecond / 10);
    session.release ({ 60 });

    session.playHeld ({}, 20 * blocksPerSecond);

    float peak = 0.0f;
    for (auto _ : state)
    {
        session.playHeld ({}, numBlocks);
        peak = std::max (peak, session.lastPeak);
    }

    const long heapCalls = session.heap.total() - heapBefore.total();
    state.counters["x_realtime"] =
        benchmark::Counter ((double) state.iterations() * numBlocks * session.blockSize() / session.sampleRate(),
                            benchmark::Counter::kIsRate);
    state.counters["heap_calls"] = (double) heapCalls;
    state.counters["peak"] = peak;
    if (heapCalls != 0)
        state.SkipWithError ("processBlock used the heap");
}

void registerSilence()
{
    struct SilenceCase
    {
        const char* name;
        const char* preset; // nullptr: the init patch
        Settings settings;
    };
    // The init patch with the master rack's modules switched off too: nothing is left to hold a tail.
    static const SilenceCase cases[] = {
        { "InitPatch", nullptr, {} },
        { "Rain On Concrete", "Rain On Concrete", {} },
        { "InitPatch/RacksOff", nullptr, { { "fxM_rev_on", 0.0f }, { "fxM_dly_on", 0.0f }, { "fxM_dist_on", 0.0f } } },
    };
    for (const auto& c : cases)
    {
        const auto name = std::string ("Render/Silence/") + c.name;
        benchmark::RegisterBenchmark (name.c_str(), [&c] (benchmark::State& state) {
            HostSession session;
            if (c.preset != nullptr)
                session.processor().applyFactoryPreset (presetIndex (c.preset));
            applySettings (session.processor(), c.settings);
            state.SetLabel (c.preset != nullptr ? c.preset : "init patch");
            runSilence (state, session);
        })->Unit (benchmark::kMillisecond);
    }
}

[[maybe_unused]] const bool registered = [] {
    registerFactoryPresets();
    registerWorstCases();
    registerScaling();
    registerSilence();
    return true;
}();

} // namespace
} // namespace ag::bench
