// What wavetables cost: building one factory table (one per family kind), building all 128, the
// first bank reference (what a processor's constructor pays for table 0), and the bank thread
// serving every table, with the resident size of the process once all 128 are held.

#include "engine/FactoryWavetables.h"
#include "engine/Wavetable.h"
#include "engine/WavetableBank.h"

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
    return ag::buildWavetable ([index] (int frame, float* out) {
        ag::generateFactoryFrame (index / ag::kFactoryVariantCount, index % ag::kFactoryVariantCount, frame, out);
    });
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
        while (! ag::isWavetableReady (ag::kFactoryWavetableCount - 1))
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

} // namespace
