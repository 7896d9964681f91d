// How long a whole-patch write takes on the message thread: every factory preset and the init
// patch, each applied to a processor that already holds another patch.

#include "presets/FactoryPresets.h"
#include "processor/AmbergroveProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The processor's timers and posted work need a message manager; the benchmark's thread is the
// message thread.
void ensureFramework()
{
    static juce::ScopedJuceInitialiser_GUI framework;
}

void applyFactoryPreset (benchmark::State& state)
{
    ensureFramework();
    const int index = (int) state.range (0);
    const int other = (index + 24) % (int) ag::factoryPresets().size();
    AmbergroveProcessor processor;
    state.SetLabel (ag::factoryPresets()[(size_t) index].name.toStdString());

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.applyFactoryPreset (other);
        state.ResumeTiming();

        processor.applyFactoryPreset (index);
        benchmark::ClobberMemory();
    }
}

void initPatch (benchmark::State& state)
{
    ensureFramework();
    AmbergroveProcessor processor;
    for (auto _ : state)
    {
        processor.initPatch();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (applyFactoryPreset)->DenseRange (0, 47)->Unit (benchmark::kMicrosecond);
BENCHMARK (initPatch)->Unit (benchmark::kMicrosecond);
