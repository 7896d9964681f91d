// The non-audio work a user waits for, in wall-clock time on the message thread: bringing up an
// instance (the first one in the process also creates the wavetable bank and builds table 0),
// taking it down, and the host saving and restoring the state. Preset application is measured in
// PresetBench.cpp, wavetable building in WavetableBench.cpp, sample import in SampleBench.cpp.

#include "HostSession.h"

#include "engine/WavetableBank.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace ag::bench
{
namespace
{

// Argument 0: the first instance in the process (no bank yet). 1: another instance while one
// already holds the bank, as when a second track loads the plug-in.
void BM_ProcessorConstruction (benchmark::State& state)
{
    std::unique_ptr<ag::BankRef> otherInstance;
    if (state.range (0) != 0)
        otherInstance = std::make_unique<ag::BankRef>();

    for (auto _ : state)
    {
        auto processor = std::make_unique<AmbergroveProcessor>();
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.SetLabel (state.range (0) != 0 ? "bank already alive" : "first instance");
}
BENCHMARK (BM_ProcessorConstruction)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// Construction is paid again on the way out: recording stops, threads end, the link file is
// rewritten.
void BM_ProcessorDestruction (benchmark::State& state)
{
    ag::BankRef otherInstance;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<AmbergroveProcessor>();
        state.ResumeTiming();
        processor.reset();
    }
}
BENCHMARK (BM_ProcessorDestruction)->Unit (benchmark::kMillisecond)->UseRealTime();

// The host saving the instance (project save, undo snapshot, preset browser of the host).
void BM_SaveHostState (benchmark::State& state)
{
    HostSession session;
    session.processor().applyFactoryPreset ((int) state.range (0));
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        block.reset();
        session.processor().getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["state_bytes"] = (double) block.getSize();
}
BENCHMARK (BM_SaveHostState)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// The host restoring it (project load), on the message thread, so the whole patch lands at once.
void BM_RestoreHostState (benchmark::State& state)
{
    HostSession source;
    source.processor().applyFactoryPreset ((int) state.range (0));
    juce::MemoryBlock block;
    source.processor().getStateInformation (block);

    HostSession session;
    for (auto _ : state)
        session.processor().setStateInformation (block.getData(), (int) block.getSize());
    state.counters["state_bytes"] = (double) block.getSize();
}
BENCHMARK (BM_RestoreHostState)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ag::bench
