// Engine render throughput: 48 kHz, 512-sample blocks, sixteen held voices. Reports how many
// seconds of audio one CPU-second renders ("audio_s_per_cpu_s"): 2 means the engine uses half a
// core. Cases: the init patch, the init patch with a fully busy matrix, and the two heaviest
// voice loads (three 8-copy morphing wavetable oscillators, or three granular clouds at full
// density, each with both warps, both filters in series, sub and noise).

#include "engine/Engine.h"
#include "engine/Warp.h"
#include "processor/ParameterTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
enum Case
{
    initPatch,
    busyMatrix,
    heavyWavetable,
    heavyGranular
};

std::vector<float> defaultSnapshot()
{
    std::vector<float> s ((size_t) ag::kNumParameters, 0.0f);
    for (const auto& def : ag::getParameterTable().entries)
        s[(size_t) def.slot()] = def.defaultValue;
    return s;
}

void setHeavyVoice (std::vector<float>& s, int mode, int warp1, int warp2)
{
    using namespace ag::slot;
    for (int k = 0; k < 3; ++k)
    {
        const int b = oscBase (k);
        s[(size_t) (b + oscOn)] = 1.0f;
        s[(size_t) (b + oscMode)] = (float) mode;
        s[(size_t) (b + oscTable)] = 0.0f;
        s[(size_t) (b + oscPos)] = 0.37f; // between two frames, so every read morphs
        s[(size_t) (b + oscSmooth)] = 1.0f;
        s[(size_t) (b + oscUni)] = 8.0f;
        s[(size_t) (b + oscDet)] = 0.4f;
        s[(size_t) (b + oscW1Type)] = (float) warp1;
        s[(size_t) (b + oscW1Amt)] = 0.6f;
        s[(size_t) (b + oscW2Type)] = (float) warp2;
        s[(size_t) (b + oscW2Amt)] = 0.4f;
        s[(size_t) (b + oscGSize)] = 1000.0f;
        s[(size_t) (b + oscGDens)] = 100.0f;
        s[(size_t) (b + oscGSpray)] = 0.5f;
        s[(size_t) (b + oscGPitch)] = 0.2f;
    }
    s[(size_t) (subBase + subOn)] = 1.0f;
    s[(size_t) (subBase + subShape)] = 3.0f;
    s[(size_t) (noiseBase + noiseOn)] = 1.0f;
    s[(size_t) (noiseBase + noiseType)] = 1.0f;
    for (int f = 0; f < 2; ++f)
    {
        s[(size_t) (filterBase (f) + filterOn)] = 1.0f;
        s[(size_t) (filterBase (f) + filterType)] = f == 0 ? 12.0f : 1.0f; // saturating ladder, then Low 24
        s[(size_t) (filterBase (f) + filterDrive)] = 0.5f;
    }
    s[(size_t) filterRouting] = 1.0f;
}

std::shared_ptr<ag::SampleSlot> benchSlot()
{
    auto slot = std::make_shared<ag::SampleSlot>();
    slot->sampleRate = 48000.0;
    slot->audio.setSize (2, 96000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 96000; ++i)
            slot->audio.setSample (c, i, (float) std::sin (0.0123 * i * (c + 1)));
    return slot;
}

void renderSixteenVoices (benchmark::State& state)
{
    const auto which = (Case) state.range (0);
    auto snapshot = defaultSnapshot();
    snapshot[ag::slot::poly] = 16.0f;
    if (which == busyMatrix)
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
    if (which == heavyWavetable)
        setHeavyVoice (snapshot, 0, (int) state.range (1), (int) state.range (2));
    if (which == heavyGranular)
        setHeavyVoice (snapshot, 3, (int) state.range (1), (int) state.range (2));

    ag::PatternData pattern;
    pattern.setDefaults();
    ag::Engine engine;
    engine.patternData = &pattern;
    engine.prepare (48000.0, 512);
    if (which == heavyGranular)
        for (auto& slot : engine.sampleSlots)
            slot = benchSlot();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int k = 0; k < 16; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 2 * k, (juce::uint8) 100), 0);
    engine.render (buffer, midi, snapshot.data(), {});
    midi.clear();
    // Let the granular clouds fill up before measuring.
    for (int i = 0; i < 200; ++i)
        engine.render (buffer, midi, snapshot.data(), {});

    for (auto _ : state)
    {
        engine.render (buffer, midi, snapshot.data(), {});
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter ((double) state.iterations() * 512.0 / 48000.0, benchmark::Counter::kIsRate);
}
} // namespace

// The heavy cases run with the costliest pairs of warps measured (a bend with phase distortion,
// wave folding or tube drive); the cheap FM and ring pair shows the spread.
BENCHMARK (renderSixteenVoices)
    ->Args ({ initPatch, 0, 0 })
    ->Args ({ busyMatrix, 0, 0 })
    ->Args ({ heavyWavetable, ag::warpBendDown, ag::warpPhaseDist })
    ->Args ({ heavyWavetable, ag::warpBendUp, ag::warpPhaseDist })
    ->Args ({ heavyWavetable, ag::warpBendUp, ag::warpTubeDrive })
    ->Args ({ heavyWavetable, ag::warpBendUp, ag::warpWavefold })
    ->Args ({ heavyWavetable, ag::warpFmA, ag::warpRingB })
    ->Args ({ heavyGranular, ag::warpFmNoise, ag::warpWavefold })
    ->Args ({ heavyGranular, ag::warpFmA, ag::warpTubeDrive })
    ->Unit (benchmark::kMicrosecond);
