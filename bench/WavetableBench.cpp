// What wavetables cost: building one factory table (one per family kind), building all 128, the
// first bank reference (what a processor's constructor pays for table 0), and the bank thread
// serving every table, with the resident size of the process once all 128 are held; and what
// the unison copies cost per sub-block, on the lanes and in the scalar reference.

#include "engine/Engine.h"
#include "engine/FactoryWavetables.h"
#include "engine/Wavetable.h"
#include "engine/WavetableBank.h"
#include "engine/WavetableKernels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

std::unique_ptr<ag::Wavetable> buildFactoryTable (int index)
{
    return ag::buildWavetable (
        [index] (int frame, float* out)
        { ag::generateFactoryFrame (index / ag::kFactoryVariantCount, index % ag::kFactoryVariantCount, frame, out); });
}

// Argument: table index. 0 Analog (drawn), 16 Vocal (200 harmonics), 48 Air Noise (600 harmonics,
// random phases), 88 Bell (64 harmonics), 127 Pulse Train (drawn).
void BM_BuildOneTable (benchmark::State& state)
{
    const int index = (int) state.range (0);
    for (auto _ : state)
    {
        auto table = buildFactoryTable (index);
        benchmark::DoNotOptimize (table->samples.data());
    }
}
BENCHMARK (BM_BuildOneTable)->Arg (0)->Arg (16)->Arg (48)->Arg (88)->Arg (127)->Unit (benchmark::kMillisecond);

// All 128 tables built one after another on this thread and held together.
void BM_BuildAllTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<ag::Wavetable>> tables;
        tables.reserve (ag::kFactoryWavetableCount);
        for (int index = 0; index < ag::kFactoryWavetableCount; ++index)
            tables.push_back (buildFactoryTable (index));
        state.counters["resident_MB"] = residentMegabytes();
        benchmark::DoNotOptimize (tables.data());
    }
    state.counters["table_bytes"] = (double) ag::Wavetable::numFloats * sizeof (float);
}
BENCHMARK (BM_BuildAllTables)->Unit (benchmark::kMillisecond)->Iterations (3);

// The first reference creates the bank, builds table 0 and starts the thread; the last stops it.
void BM_FirstBankReference (benchmark::State& state)
{
    for (auto _ : state)
    {
        ag::BankRef ref;
        benchmark::DoNotOptimize (ag::getWavetable (0));
    }
}
BENCHMARK (BM_FirstBankReference)->Unit (benchmark::kMillisecond);

// Every table requested at once and served by the low-priority bank thread.
void BM_BankServesAllTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        ag::BankRef ref;
        const double before = residentMegabytes();
        for (int index = 0; index < ag::kFactoryWavetableCount; ++index)
            ag::getWavetable (index);
        while (!ag::isWavetableReady (ag::kFactoryWavetableCount - 1))
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        state.counters["resident_MB"] = residentMegabytes();
        state.counters["bank_growth_MB"] = residentMegabytes() - before;
    }
}
BENCHMARK (BM_BankServesAllTables)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();

// What an oscillator pays per sub-block to resolve its table.
void BM_LookupHit (benchmark::State& state)
{
    ag::BankRef ref;
    for (auto _ : state)
        benchmark::DoNotOptimize (ag::getWavetable (0));
}
BENCHMARK (BM_LookupHit);

// One sub-block of unison copies on a morphing pair of frames. Arguments: copies (1 .. 8) and
// warps (0 none, 1 bend then phase distortion, 2 folding, 3 bend alone, 4 phase distortion alone). Counters:
// copy-samples per second.
template <bool lanes>
void unisonCopies (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto table = buildFactoryTable (16);
    ag::OscillatorState osc;
    osc.unisonCount = count;
    osc.frameA = table->level (11, 0);
    osc.frameB = table->level (12, 0);
    osc.morph = 0.37f;
    for (int j = 0; j < count; ++j)
    {
        osc.phases[j] = 0.1 * j;
        osc.increments[j] = 0.01 * (1.0 + 0.003 * j);
        osc.unisonGainL[j] = osc.unisonGainR[j] = 0.35f;
    }
    ag::PreparedWarp w1, w2;
    if (state.range (1) == 1)
    {
        w1.prepare (ag::warpBendUp, 0.6f);
        w2.prepare (ag::warpPhaseDist, 0.4f);
    }
    else if (state.range (1) == 2)
        w1.prepare (ag::warpWavefold, 0.5f);
    else if (state.range (1) == 3)
        w1.prepare (ag::warpBendUp, 0.6f);
    else if (state.range (1) == 4)
        w1.prepare (ag::warpPhaseDist, 0.4f);
    float silence[ag::maxVoiceBlock]{};
    const ag::WarpSources in{ { silence, silence, silence }, silence };
    float left[ag::maxVoiceBlock], right[ag::maxVoiceBlock];
    for (auto _ : state)
    {
        if (lanes)
            ag::wide::renderUnisonCopies (osc, w1, w2, in, left, right, ag::maxVoiceBlock);
        else
            ag::wide::renderUnisonCopiesScalar (osc, w1, w2, in, left, right, ag::maxVoiceBlock);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["copy_samples"] =
        benchmark::Counter ((double) state.iterations() * count * ag::maxVoiceBlock, benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE (unisonCopies, true)->ArgsProduct ({ { 1, 3, 5, 8 }, { 0, 1, 2, 3, 4 } });
BENCHMARK_TEMPLATE (unisonCopies, false)->ArgsProduct ({ { 1, 3, 5, 8 }, { 0, 1, 2, 3, 4 } });

} // namespace
