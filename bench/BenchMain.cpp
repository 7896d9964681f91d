// The one entry point of the benchmark program; every other bench/*.cpp only registers benchmarks.
// Like the test program, each run gets a fresh temporary HOME (processors write the link file and
// look for presets there) and the framework's message manager, so the thread that runs the
// benchmarks is the message thread, as the thread that applies presets and restores state is in
// a host.

#include "../tests/support/TemporaryHome.h"
#include "engine/SimdLanes.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    const ag::test::TemporaryHome home ("duskmoor-bench-home");

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // Which form of the engine's wide kernels the run measures, for the report.
    ag::simd::chooseLanes();
    benchmark::AddCustomContext ("lanes", ag::simd::activeLanes());

    {
        juce::ScopedJuceInitialiser_GUI framework;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
