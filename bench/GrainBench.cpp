// Cost of the grain loop per grain and sample ("ns_per_grain_sample"): a cloud of N grains that all
// sound throughout, rendered in sub-blocks of 32 samples over a ten-second stereo sound, either
// one grain at a time (0, renderGrainSpan, the scalar form) or side by side (1, renderGrainCloud:
// the rows of the grains abreast added in place order; 2, the same reading both channels side by
// side, as a slot's frame pairs lay them out). Arguments: path, grains. No grain starts or ends
// here, so the figure is the per-sample loop alone.

#include "engine/Grain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int subBlock = 32;
constexpr int soundFrames = 480000;

struct Cloud
{
    std::vector<float> left, right, pairs;
    ag::OscillatorState osc;

    explicit Cloud (int grains) : left (soundFrames), right (soundFrames)
    {
        uint32_t x = 2463534242u;
        for (int i = 0; i < soundFrames; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            left[(size_t) i] = (float) (int32_t) x * (0.6f / 2147483648.0f);
            right[(size_t) i] = 0.5f * left[(size_t) i] + 0.1f;
            pairs.push_back (left[(size_t) i]);
            pairs.push_back (right[(size_t) i]);
        }
        osc.frames = soundFrames;
        osc.channelL = left.data();
        osc.channelR = right.data();
        for (int g = 0; g < grains; ++g)
        {
            auto& grain = osc.grains[g];
            grain.active = true;
            grain.length = 1 << 30; // never ends within the run
            grain.position = (double) (soundFrames - 2) * (g + 0.5) / grains;
            grain.direction = g % 3 == 2 ? -1 : 1;
            grain.increment = std::exp2 ((g % 5 - 2) * 0.15);
            grain.stepSin = std::sin (3.14159 / 12000.0);
            grain.stepCos = std::cos (3.14159 / 12000.0);
            grain.windowSin = std::sin (0.1 * g);
            grain.windowCos = std::cos (0.1 * g);
            grain.panL = 0.4f + 0.02f * (float) g;
            grain.panR = 0.6f - 0.02f * (float) g;
        }
    }
};

void grainLoop (benchmark::State& state)
{
    const bool sideBySide = state.range (0) != 0;
    const int grains = (int) state.range (1);
    Cloud cloud (grains);
    const float* pairs = state.range (0) == 2 ? cloud.pairs.data() : nullptr;
    alignas (64) float left[subBlock], right[subBlock];
    alignas (64) float rowsL[24 * ag::grainRowLength], rowsR[24 * ag::grainRowLength];
    ag::Grain* pointers[24];
    int rowIndex[24];
    for (int g = 0; g < grains; ++g)
    {
        pointers[g] = &cloud.osc.grains[g];
        rowIndex[g] = g;
    }

    for (auto _ : state)
    {
        if (sideBySide)
        {
            ag::renderGrainCloud (pointers, grains, rowIndex, grains, rowsL, rowsR, cloud.osc, left, right, subBlock,
                                  pairs);
        }
        else
        {
            std::fill_n (left, subBlock, 0.0f);
            std::fill_n (right, subBlock, 0.0f);
            for (int g = 0; g < grains; ++g)
                ag::renderGrainSpan (cloud.osc.grains[g], cloud.osc, left, right, subBlock);
        }
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["ns_per_grain_sample"] = benchmark::Counter (
        (double) state.iterations() * subBlock * grains * 1.0e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (grainLoop)
    ->ArgNames ({ "sideBySide", "grains" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 4, 10, 24 } });

} // namespace
