// Engine render throughput: 48 kHz, 512-sample blocks, sixteen held voices. Reports how many
// seconds of audio one CPU-second renders ("audio_s_per_cpu_s"). Voice rendering of the sources
// is included as it stands; the figure is most telling for the control-rate work.

#include "engine/Engine.h"
#include "processor/ParameterTable.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<float> defaultSnapshot()
{
    std::vector<float> s ((size_t) ag::kNumParameters, 0.0f);
    for (const auto& def : ag::getParameterTable().entries)
        s[(size_t) def.slot()] = def.defaultValue;
    return s;
}

void renderSixteenVoices (benchmark::State& state)
{
    const bool modulated = state.range (0) != 0;
    auto snapshot = defaultSnapshot();
    snapshot[ag::slot::poly] = 16.0f;
    if (modulated)
    {
        // Every slot busy, half of the LFOs per voice: the heaviest control-rate load.
        for (int n = 0; n < 16; ++n)
        {
            const int base = ag::slot::modBase (n);
            snapshot[(size_t) (base + ag::slot::modSrc)] = (float) (5 + n % 10);
            snapshot[(size_t) (base + ag::slot::modDst)] = (float) (1 + n * 7);
            snapshot[(size_t) (base + ag::slot::modAmt)] = 0.2f;
            snapshot[(size_t) (base + ag::slot::modCurve)] = 0.3f;
            snapshot[(size_t) (base + ag::slot::modAux)] = (float) ag::ModSources::velocity;
        }
        for (int k = 0; k < 10; k += 2)
            snapshot[(size_t) (ag::slot::lfoBase (k) + ag::slot::lfoMode)] = 1.0f;
    }

    ag::PatternData pattern;
    pattern.setDefaults();
    ag::Engine engine;
    engine.patternData = &pattern;
    engine.prepare (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int k = 0; k < 16; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 2 * k, (juce::uint8) 100), 0);
    engine.render (buffer, midi, snapshot.data(), {});
    midi.clear();

    for (auto _ : state)
    {
        engine.render (buffer, midi, snapshot.data(), {});
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter ((double) state.iterations() * 512.0 / 48000.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (renderSixteenVoices)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
