// Effect-rack cost: one rack and all three racks with all nine modules on and the convolution
// reverb playing the Built-in Hall, at 48 kHz, for several block sizes (the engine prepares for
// 512 and passes smaller blocks when the host does); and the cost of a reset at high rates.
// "audio_s/cpu_s" is seconds of stereo audio processed per second of CPU time.

#include "engine/EffectsRack.h"
#include "engine/ParameterSnapshot.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
using ag::EffectsRack;
namespace slot = ag::slot;

std::array<float, slot::rackCount> allModulesOn (int reverbType)
{
    std::array<float, slot::rackCount> p {};
    p[slot::distOn] = 1.0f;  p[slot::distMode] = 0.0f;  p[slot::distDrive] = 0.4f; p[slot::distTone] = 0.7f; p[slot::distMix] = 1.0f;
    p[slot::shiftOn] = 1.0f; p[slot::shiftMode] = 2.0f; p[slot::shiftAmt] = 0.1f;  p[slot::shiftMix] = 0.5f;
    p[slot::chorOn] = 1.0f;  p[slot::chorRate] = 0.6f;  p[slot::chorDepth] = 0.4f; p[slot::chorMix] = 0.5f;
    p[slot::phasOn] = 1.0f;  p[slot::phasRate] = 0.3f;  p[slot::phasDepth] = 0.6f; p[slot::phasFb] = 0.5f; p[slot::phasMix] = 0.5f;
    p[slot::dlyOn] = 1.0f;   p[slot::dlyMode] = 2.0f;   p[slot::dlyTime] = 2.0f;   p[slot::dlyFb] = 0.45f; p[slot::dlyTone] = 0.55f; p[slot::dlyMix] = 0.25f;
    p[slot::revOn] = 1.0f;   p[slot::revType] = (float) reverbType; p[slot::revSize] = 0.6f; p[slot::revDamp] = 0.4f; p[slot::revWidth] = 1.0f; p[slot::revMix] = 0.25f;
    p[slot::eqOn] = 1.0f;    p[slot::eqLow] = 3.0f;     p[slot::eqMid] = -2.0f;    p[slot::eqMidF] = 1000.0f; p[slot::eqHigh] = 2.0f;
    p[slot::compOn] = 1.0f;  p[slot::compMode] = 1.0f;  p[slot::compThresh] = -18.0f; p[slot::compRatio] = 4.0f; p[slot::compAmt] = 1.0f;
    p[slot::compAtk] = 10.0f; p[slot::compRel] = 120.0f; p[slot::compGain] = 3.0f;
    p[slot::utilOn] = 1.0f;  p[slot::utilGain] = 0.0f;  p[slot::utilPan] = 0.0f;   p[slot::utilWidth] = 1.2f; p[slot::utilMono] = 120.0f;
    p[slot::utilHp] = 30.0f; p[slot::utilLp] = 18000.0f; p[slot::utilMs] = 0.0f;
    return p;
}

struct Signal
{
    std::vector<float> left, right;
    explicit Signal (int n) : left ((size_t) n), right ((size_t) n)
    {
        juce::Random random (1);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);
            right[(size_t) i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);
        }
    }
};

void runRacks (benchmark::State& state, int numRacks, int reverbType)
{
    constexpr double rate = 48000.0;
    const int block = (int) state.range (0);
    std::vector<std::unique_ptr<EffectsRack>> racks;
    for (int r = 0; r < numRacks; ++r)
    {
        racks.push_back (std::make_unique<EffectsRack>());
        racks.back()->loadBuiltInHall();
        racks.back()->prepare (rate, 512);
    }
    const auto params = allModulesOn (reverbType);
    const Signal source (block);
    Signal work (block);

    juce::int64 samples = 0;
    for (auto _ : state)
    {
        for (auto& rack : racks)
        {
            std::copy (source.left.begin(), source.left.end(), work.left.begin());
            std::copy (source.right.begin(), source.right.end(), work.right.begin());
            rack->process (work.left.data(), work.right.data(), block, params.data(), 128.0);
        }
        benchmark::DoNotOptimize (work.left.data());
        samples += block;
    }
    const double audioSeconds = (double) samples / rate;
    state.counters["audio_s/cpu_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    // CPU time per audio time, in percent of one core.
    state.counters["core_%"] = benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OneRackConvolution (benchmark::State& state) { runRacks (state, 1, 4); }
void BM_ThreeRacksConvolution (benchmark::State& state) { runRacks (state, 3, 4); }
void BM_OneRackAlgorithmicHall (benchmark::State& state) { runRacks (state, 1, 2); }

// Only the module of the given type on; the others' settings stay as they are.
void soloModule (std::array<float, slot::rackCount>& params, int type)
{
    const int onKeys[] = { slot::distOn, slot::shiftOn, slot::chorOn, slot::phasOn, slot::dlyOn,
                           slot::revOn,  slot::eqOn,    slot::compOn, slot::utilOn };
    for (int t = 0; t < EffectsRack::numModuleTypes; ++t)
        params[(size_t) onKeys[t]] = t == type ? 1.0f : 0.0f;
}

// The same 512 samples of signal through process (left, right) once per iteration.
template <typename Process>
void runBlocks (benchmark::State& state, double rate, Process&& process)
{
    const Signal source (512);
    Signal work (512);
    juce::int64 samples = 0;
    for (auto _ : state)
    {
        std::copy (source.left.begin(), source.left.end(), work.left.begin());
        std::copy (source.right.begin(), source.right.end(), work.right.begin());
        process (work.left.data(), work.right.data());
        benchmark::DoNotOptimize (work.left.data());
        samples += 512;
    }
    state.counters["core_%"] =
        benchmark::Counter ((double) samples / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One module on at a time (its settings as above), 512-sample blocks at 48 kHz.
void BM_SingleModule (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const int type = (int) state.range (0);
    const int reverbType = (int) state.range (1);
    EffectsRack rack;
    rack.loadBuiltInHall();
    rack.prepare (rate, 512);
    auto params = allModulesOn (reverbType);
    soloModule (params, type);
    runBlocks (state, rate, [&] (float* l, float* r) { rack.process (l, r, 512, params.data(), 128.0); });
}

// One module on in each of its modes (the mode value below, its other settings as above), so a
// change to one mode's loop shows in that mode's figure: 512-sample blocks at 48 kHz.
struct ModuleMode
{
    int type, modeKey;
};
constexpr ModuleMode moduleModes[] = {
    { EffectsRack::distortion, slot::distMode }, { EffectsRack::frequencyShifter, slot::shiftMode },
    { EffectsRack::delay, slot::dlyMode },       { EffectsRack::reverb, slot::revType },
    { EffectsRack::compressor, slot::compMode }, { EffectsRack::utility, slot::utilMs }
};

void BM_ModuleMode (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto& module = moduleModes[(size_t) state.range (0)];
    EffectsRack rack;
    rack.loadBuiltInHall();
    rack.prepare (rate, 512);
    auto params = allModulesOn (2);
    soloModule (params, module.type);
    params[(size_t) module.modeKey] = (float) state.range (1);
    runBlocks (state, rate,
               [&] (float* l, float* r) { rack.processModule (module.type, l, r, 512, params.data(), 128.0); });
}

// Controllers 120/123 reset the racks on the audio thread. Every module has run for longer than
// the impulse (all of the convolution's state is in use) before the reset. With 5 s between
// resets the spare convolution is clean again and the reset swaps; with 1 s it is not, and the
// reset clears the playing convolution (the worst case).
void BM_RackResetAfterUse (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    EffectsRack rack;
    rack.prepare (rate, 512);
    rack.loadBuiltInHall();
    const auto params = allModulesOn (4);
    Signal work (512);
    const int blocksBetweenResets = (int) (state.range (1) * rate / 512.0);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < blocksBetweenResets; ++i)
            rack.process (work.left.data(), work.right.data(), 512, params.data(), 128.0);
        state.ResumeTiming();
        rack.reset();
    }
}

} // namespace

BENCHMARK (BM_OneRackConvolution)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ThreeRacksConvolution)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OneRackAlgorithmicHall)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SingleModule)->ArgsProduct ({ { 0, 1, 2, 3, 4, 6, 7, 8 }, { 2 } })->Args ({ 5, 2 })->Args ({ 5, 4 })->Unit (benchmark::kMicrosecond);
// Module (the table's row), mode.
BENCHMARK (BM_ModuleMode)
    ->ArgsProduct ({ { 0 }, { 0, 1, 2, 3, 4 } })
    ->ArgsProduct ({ { 1, 2 }, { 0, 1, 2 } })
    ->ArgsProduct ({ { 3 }, { 0, 1, 2, 3, 4 } })
    ->ArgsProduct ({ { 4 }, { 0, 1 } })
    ->ArgsProduct ({ { 5 }, { 0, 1, 2, 3 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RackResetAfterUse)->ArgsProduct ({ { 48000, 96000, 192000 }, { 5, 1 } })->Iterations (5)->Unit (benchmark::kMicrosecond);
