#include "RenderCases.h"

#include "engine/WavetableBank.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace ag::bench
{
namespace
{

// All nine modules on in all three racks, each in its costliest mode and audibly mixed in; the
// reverbs convolve with the built-in hall.
Settings allRacksOn()
{
    Settings s;
    for (const char* rack : { "fxA_", "fxB_", "fxM_" })
    {
        const std::string p (rack);
        for (const char* module :
             { "dist_on", "shift_on", "chor_on", "phas_on", "dly_on", "rev_on", "eq_on", "comp_on", "util_on" })
            s.push_back ({ p + module, 1.0f });
        s.insert (s.end(), { { p + "dist_mode", 2.0f },
                             { p + "dist_mix", 0.5f },
                             { p + "shift_mode", 2.0f },
                             { p + "shift_mix", 0.5f },
                             { p + "chor_mix", 0.5f },
                             { p + "phas_mix", 0.5f },
                             { p + "dly_mode", 2.0f },
                             { p + "dly_mix", 0.3f },
                             { p + "rev_type", 4.0f },
                             { p + "rev_mix", 0.3f },
                             { p + "eq_low", 3.0f },
                             { p + "eq_mid", -3.0f },
                             { p + "eq_high", 2.0f },
                             { p + "comp_mode", 1.0f },
                             { p + "comp_amt", 1.0f },
                             { p + "util_mono", 120.0f },
                             { p + "util_hp", 40.0f },
                             { p + "util_lp", 16000.0f },
                             { p + "util_width", 1.4f } });
    }
    // The sub feeds Bus A and the noise Bus B, so every rack has signal to work on.
    s.insert (s.end(), { { "sub_on", 1.0f },
                         { "sub_route", 3.0f },
                         { "sub_bus", 1.0f },
                         { "noise_on", 1.0f },
                         { "noise_level", 0.3f },
                         { "noise_route", 3.0f },
                         { "noise_bus", 2.0f } });
    return s;
}

// Both filters on, in series, every oscillator through both; two driven, saturating ladders.
Settings seriesFilters()
{
    return { { "f_routing", 1.0f }, { "f1_on", 1.0f },    { "f1_type", 12.0f }, { "f1_res", 0.6f },
             { "f1_drive", 0.5f },  { "f2_on", 1.0f },    { "f2_type", 11.0f }, { "f2_cutoff", 1200.0f },
             { "f2_res", 0.5f },    { "f2_drive", 0.5f }, { "f2_bus", 0.0f },   { "oA_route", 2.0f },
             { "oB_route", 2.0f },  { "oC_route", 2.0f } };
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
        s.insert (s.end(), { { p + "on", 1.0f },
                             { p + "mode", 0.0f },
                             { p + "table", tables[i] },
                             { p + "pos", 0.37f },
                             { p + "smooth", 1.0f },
                             { p + "uni", 8.0f },
                             { p + "det", 0.4f },
                             { p + "width", 1.0f },
                             { p + "level", 0.6f },
                             { p + "w1type", 2.0f },
                             { p + "w1amt", 0.6f },
                             { p + "w2type", 7.0f },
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
        s.insert (s.end(), { { p + "on", 1.0f },
                             { p + "mode", 3.0f },
                             { p + "pos", 0.3f },
                             { p + "gsize", 1000.0f },
                             { p + "gdens", 100.0f },
                             { p + "gspray", 0.5f },
                             { p + "gpitch", 0.3f },
                             { p + "grev", 0.3f },
                             { p + "width", 1.0f },
                             { p + "level", 0.6f },
                             { p + "w1type", 9.0f },
                             { p + "w1amt", 0.6f },
                             { p + "w2type", 16.0f },
                             { p + "w2amt", 0.4f } });
    }
    return s;
}

Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

} // namespace

void applySettings (AmbergroveProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        processor.setParameterValue (id, value);
}

void waitForWavetables (AmbergroveProcessor& processor)
{
    static const char* const tableIds[] = { "oA_table", "oB_table", "oC_table" };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (const char* id : tableIds)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (id));
        if (parameter == nullptr)
            continue;
        const int index = (int) std::lround (parameter->convertFrom0to1 (parameter->getValue()));
        if (index < 0 || index >= ag::kFactoryWavetableCount)
            continue; // the oscillator's own sample
        ag::getWavetable (index);
        while (!ag::isWavetableReady (index) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

std::vector<int> eightNoteChord()
{
    // A wide minor-ninth voicing over two and a half octaves, as a pad player holds it.
    return { 48, 55, 60, 63, 67, 70, 74, 79 };
}

std::vector<int> spreadNotes (int count)
{
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (36 + i * 3);
    return notes;
}

Settings sixteenVoices()
{
    return { { "mono", 0.0f }, { "poly", 16.0f } };
}

const std::vector<WorstCase>& worstCases()
{
    static const std::vector<WorstCase> cases{
        { "Wavetable3x8Unison+Warps+SeriesFilters/16Voices/AllRacks",
          wavetableStacks() + seriesFilters() + sixteenVoices() + allRacksOn(), 0, 16 },
        { "GranularFullDensity+SeriesFilters/16Voices/AllRacks",
          granularClouds() + seriesFilters() + sixteenVoices() + allRacksOn(), 3, 16 },
        // The same two loads taken apart: the voices alone, and the racks alone behind the init patch.
        { "Wavetable3x8Unison+Warps+SeriesFilters/16Voices/RacksOff",
          wavetableStacks() + seriesFilters() + sixteenVoices(), 0, 16 },
        { "GranularFullDensity+SeriesFilters/16Voices/RacksOff", granularClouds() + seriesFilters() + sixteenVoices(),
          3, 16 },
        { "InitPatch/8Voices/AllRacks", allRacksOn(), 0, 8 },
    };
    return cases;
}

void applyWorstCase (AmbergroveProcessor& processor, const WorstCase& c)
{
    for (int osc = 0; osc < c.granularSamples; ++osc)
        processor.loadFactorySample (osc, osc);
    applySettings (processor, c.settings);
}

std::vector<int> notesOf (const WorstCase& c)
{
    return c.notes == 8 ? eightNoteChord() : spreadNotes (c.notes);
}

} // namespace ag::bench
