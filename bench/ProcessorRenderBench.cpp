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

#include "HostSession.h"
#include "RenderCases.h"

#include "presets/FactoryPresets.h"
#include "processor/ChoiceNames.h"

#include <benchmark/benchmark.h>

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

[[maybe_unused]] const bool registered = [] {
    registerFactoryPresets();
    registerWorstCases();
    registerScaling();
    return true;
}();

} // namespace
} // namespace ag::bench
