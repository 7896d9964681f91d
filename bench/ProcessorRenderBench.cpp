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

#include "presets/FactoryPresets.h"
#include "processor/ChoiceNames.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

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

using Settings = std::vector<std::pair<std::string, float>>;

void apply (AmbergroveProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        processor.setParameterValue (id, value);
}

// Sixteen voices, polyphonic.
const Settings sixteenVoices { { "mono", 0.0f }, { "poly", 16.0f } };

// All nine modules on in all three racks, each in its costliest mode and audibly mixed in; the
// reverbs convolve with the built-in hall.
Settings allRacksOn()
{
    Settings s;
    for (const char* rack : { "fxA_", "fxB_", "fxM_" })
    {
        const std::string p (rack);
        for (const char* module : { "dist_on", "shift_on", "chor_on", "phas_on", "dly_on", "rev_on", "eq_on",
                                    "comp_on", "util_on" })
            s.push_back ({ p + module, 1.0f });
        s.insert (s.end(), { { p + "dist_mode", 2.0f },  { p + "dist_mix", 0.5f },   { p + "shift_mode", 2.0f },
                             { p + "shift_mix", 0.5f },  { p + "chor_mix", 0.5f },   { p + "phas_mix", 0.5f },
                             { p + "dly_mode", 2.0f },   { p + "dly_mix", 0.3f },    { p + "rev_type", 4.0f },
                             { p + "rev_mix", 0.3f },    { p + "eq_low", 3.0f },     { p + "eq_mid", -3.0f },
                             { p + "eq_high", 2.0f },    { p + "comp_mode", 1.0f },  { p + "comp_amt", 1.0f },
                             { p + "util_mono", 120.0f }, { p + "util_hp", 40.0f }, { p + "util_lp", 16000.0f },
                             { p + "util_width", 1.4f } });
    }
    // The sub feeds Bus A and the noise Bus B, so every rack has signal to work on.
    s.insert (s.end(), { { "sub_on", 1.0f }, { "sub_route", 3.0f }, { "sub_bus", 1.0f }, { "noise_on", 1.0f },
                         { "noise_level", 0.3f }, { "noise_route", 3.0f }, { "noise_bus", 2.0f } });
    return s;
}

// Both filters on, in series, every oscillator through both; two driven, saturating ladders.
Settings seriesFilters()
{
    return { { "f_routing", 1.0f }, { "f1_on", 1.0f }, { "f1_type", 12.0f }, { "f1_res", 0.6f },
             { "f1_drive", 0.5f },  { "f2_on", 1.0f }, { "f2_type", 11.0f }, { "f2_cutoff", 1200.0f },
             { "f2_res", 0.5f },    { "f2_drive", 0.5f }, { "f2_bus", 0.0f },
             { "oA_route", 2.0f },  { "oB_route", 2.0f }, { "oC_route", 2.0f } };
}

// Three wavetable oscillators, eight unison copies each, two warps each, morphing smoothly between
// frames. Bend + into Phase Dist is the costliest pair of phase warps the engine benchmark finds.
Settings wavetableStacks()
{
    Settings s;
    const char* letters[] = { "oA_", "oB_", "oC_" };
    const float tables[] = { 16.0f, 48.0f, 88.0f };
    for (int i = 0; i < 3; ++i)
    {
        const std::string p (letters[i]);
        s.insert (s.end(), { { p + "on", 1.0f },     { p + "mode", 0.0f },   { p + "table", tables[i] },
                             { p + "pos", 0.37f },   { p + "smooth", 1.0f }, { p + "uni", 8.0f },
                             { p + "det", 0.4f },    { p + "width", 1.0f },  { p + "level", 0.6f },
                             { p + "w1type", 2.0f }, { p + "w1amt", 0.6f },  { p + "w2type", 7.0f },
                             { p + "w2amt", 0.4f } });
    }
    return s;
}

// Three granular oscillators on factory samples at the highest density with the longest grains,
// so every one of a voice's grains is busy, scattered, pitched and partly reversed; FM from A into
// Tube Drive, the costliest warp pair on grains.
Settings granularClouds()
{
    Settings s;
    for (const char* letter : { "oA_", "oB_", "oC_" })
    {
        const std::string p (letter);
        s.insert (s.end(), { { p + "on", 1.0f },     { p + "mode", 3.0f },    { p + "pos", 0.3f },
                             { p + "gsize", 1000.0f }, { p + "gdens", 100.0f }, { p + "gspray", 0.5f },
                             { p + "gpitch", 0.3f }, { p + "grev", 0.3f },    { p + "width", 1.0f },
                             { p + "level", 0.6f },  { p + "w1type", 9.0f },  { p + "w1amt", 0.6f },
                             { p + "w2type", 16.0f }, { p + "w2amt", 0.4f } });
    }
    return s;
}

Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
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

struct WorstCase
{
    const char* name;
    Settings settings;
    int granularSamples; // factory samples to load into the three oscillators, or 0
    int notes;
};

void registerWorstCases()
{
    const std::vector<WorstCase> cases {
        { "Wavetable3x8Unison+Warps+SeriesFilters/16Voices/AllRacks",
          wavetableStacks() + seriesFilters() + sixteenVoices + allRacksOn(), 0, 16 },
        { "GranularFullDensity+SeriesFilters/16Voices/AllRacks",
          granularClouds() + seriesFilters() + sixteenVoices + allRacksOn(), 3, 16 },
        // The same two loads taken apart: the voices alone, and the racks alone behind the init patch.
        { "Wavetable3x8Unison+Warps+SeriesFilters/16Voices/RacksOff",
          wavetableStacks() + seriesFilters() + sixteenVoices, 0, 16 },
        { "GranularFullDensity+SeriesFilters/16Voices/RacksOff",
          granularClouds() + seriesFilters() + sixteenVoices, 3, 16 },
        { "InitPatch/8Voices/AllRacks", allRacksOn(), 0, 8 },
    };

    for (const auto& c : cases)
    {
        const auto name = std::string ("Render/WorstCase/") + c.name;
        benchmark::RegisterBenchmark (name.c_str(), [c] (benchmark::State& state) {
            HostSession session;
            auto& processor = session.processor();
            for (int osc = 0; osc < c.granularSamples; ++osc)
                processor.loadFactorySample (osc, osc);
            apply (processor, c.settings);
            runHeldNotes (state, session, c.notes == 8 ? eightNoteChord() : spreadNotes (c.notes));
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
            apply (session.processor(), sixteenVoices);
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
