// Loading and analysing a long sample file, and synthesising the built-in samples: the work the
// message thread does when a user loads a file or a preset uses a built-in sample.

#include "engine/AudioFileReader.h"
#include "engine/FactorySamples.h"
#include "engine/SampleSlot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <sys/resource.h>

namespace
{
constexpr int longFrames = 60 * 48000;

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 60 s stereo 48 kHz 16-bit WAV of decaying hits, written once per run in small blocks, so
// writing it does not raise the process's peak memory before the load is measured.
const juce::File& longWav()
{
    static const juce::TemporaryFile file (".wav");
    static const bool written = [] {
        juce::WavAudioFormat wav;
        file.getFile().deleteFile();
        auto* stream = new juce::FileOutputStream (file.getFile());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 48000.0, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;

        juce::AudioBuffer<float> block (2, 4800);
        for (int start = 0; start < longFrames; start += block.getNumSamples())
        {
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < block.getNumSamples(); ++j)
                {
                    const int i = start + j;
                    block.setSample (c, j, 0.5f * std::exp (-(float) (i % 12000) / 2000.0f)
                                               * std::sin ((float) i * (0.05f + 0.01f * (float) c)));
                }
            if (! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
                return false;
        }
        return true;
    }();
    juce::ignoreUnused (written);
    return file.getFile();
}

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    static const bool registered = (manager.registerBasicFormats(), true);
    juce::ignoreUnused (registered);
    return manager;
}
} // namespace

// Registered first, so the process's peak resident size before it is the baseline and its growth
// is what one load costs at its peak.
static void LoadAndAnalyse60sStereoWav (benchmark::State& state)
{
    const auto& file = longWav();
    // The framework runs this function several times; only the very first load can raise the
    // process's peak, so its growth is kept for every report.
    static const long before = peakResidentKilobytes();
    static long growth = -1;

    for (auto _ : state)
    {
        juce::String error;
        auto slot = ag::loadSampleFile (file, formats(), error);
        if (slot == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        if (growth < 0)
            growth = peakResidentKilobytes() - before;
        benchmark::DoNotOptimize (slot->slices.data());
    }

    const double decodedMB = 2.0 * longFrames * sizeof (float) / (1024.0 * 1024.0);
    state.counters["decoded_MB"] = decodedMB;
    state.counters["peak_growth_MB"] = (double) growth / 1024.0;
    state.counters["peak_over_decoded"] = (double) growth / 1024.0 / decodedMB;
}
BENCHMARK (LoadAndAnalyse60sStereoWav)->Unit (benchmark::kMillisecond);

static void Read60sStereoWav (benchmark::State& state)
{
    const auto& file = longWav();
    for (auto _ : state)
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String error;
        benchmark::DoNotOptimize (ag::readAudioFile (file, formats(), audio, rate, error));
    }
}
BENCHMARK (Read60sStereoWav)->Unit (benchmark::kMillisecond);

static void Analyse60sStereo (benchmark::State& state)
{
    juce::String error;
    auto source = ag::loadSampleFile (longWav(), formats(), error);
    for (auto _ : state)
    {
        ag::SampleSlot slot;
        slot.audio = source->audio;
        slot.sampleRate = source->sampleRate;
        slot.analyse();
        benchmark::DoNotOptimize (slot.zeroCrossings.data());
    }
}
BENCHMARK (Analyse60sStereo)->Unit (benchmark::kMillisecond);

static void SynthesiseFactorySample (benchmark::State& state)
{
    const int index = (int) state.range (0);
    state.SetLabel (ag::getFactorySampleNames()[index].toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize (ag::synthesiseFactorySample (index));
}
BENCHMARK (SynthesiseFactorySample)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);

// A second request for a built-in sample: the shared slot is handed out without synthesis.
static void FactorySampleAgain (benchmark::State& state)
{
    benchmark::DoNotOptimize (ag::makeFactorySample (2));
    for (auto _ : state)
        benchmark::DoNotOptimize (ag::makeFactorySample (2));
}
BENCHMARK (FactorySampleAgain);
