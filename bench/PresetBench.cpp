// How long a whole-patch write takes on the message thread: every factory preset and the init
// patch, each applied to a processor that already holds another patch.

#include "presets/FactoryPresets.h"
#include "processor/AmbergroveProcessor.h"

#include <benchmark/benchmark.h>

// The processor's timers and posted work need a message manager: the program's main (BenchMain.cpp)
// holds the framework for the whole run, so the benchmark's thread is the message thread. A
// framework held by a static here would be shut down after main returns, during static
// destruction, and crash the program on its way out.
namespace
{

void applyFactoryPreset (benchmark::State& state)
{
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
