// Cost of one voice filter per stereo sample, for each of the sixteen types ("ns_per_sample").
// Arguments: type, path (0 `process` called for each sample, 1 `processBlock` over the
// sub-block), drive (0 off, 1 at 0.3). The filter is set up once (cutoff 1200 Hz, resonance 0.6,
// mix 0.9 at 48 kHz) and then fed a noisy stereo signal in sub-blocks of 32 samples, so the
// figure is the per-sample path alone: the coefficient setup runs once per sub-block in the
// engine and is not counted.

#include "engine/ParameterSnapshot.h"
#include "engine/VoiceFilter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
constexpr int subBlock = 32;
constexpr int sourceLength = 4096;

enum Path
{
    perSample,
    perBlock
};

struct Source
{
    std::array<float, sourceLength> left {}, right {};

    Source()
    {
        uint32_t x = 2463534242u;
        for (int i = 0; i < sourceLength; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            left[(size_t) i] = (float) (int32_t) x * (0.6f / 2147483648.0f);
            right[(size_t) i] = 0.7f * left[(size_t) ((i * 7 + 3) % sourceLength)];
        }
    }
};

void voiceFilter (benchmark::State& state)
{
    using namespace ag::slot;
    const int type = (int) state.range (0);
    const auto path = (Path) state.range (1);
    const bool driven = state.range (2) != 0;

    std::array<float, filterCount> params {};
    params[filterOn] = 1.0f;
    params[filterType] = (float) type;
    params[filterCutoff] = 1200.0f;
    params[filterRes] = 0.6f;
    params[filterDrive] = driven ? 0.3f : 0.0f;
    params[filterMix] = 0.9f;
    params[filterLevel] = 1.0f;

    static const Source source;
    auto filter = std::make_unique<ag::VoiceFilter>();
    filter->setup (params.data(), 60.0f, 0.0f, 48000.0f);

    float left[subBlock], right[subBlock];
    int position = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < subBlock; ++i)
        {
            left[i] = source.left[(size_t) (position + i)];
            right[i] = source.right[(size_t) (position + i)];
        }
        position = (position + subBlock) % sourceLength;

        if (path == perSample)
            for (int i = 0; i < subBlock; ++i)
                filter->process (left[i], right[i]);
        else
            filter->processBlock (left, right, subBlock);

        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        benchmark::ClobberMemory();
    }

    state.SetLabel (std::string (path == perSample ? "process" : "processBlock") + (driven ? ", driven" : ""));
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * subBlock * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (voiceFilter)->ArgsProduct ({ benchmark::CreateDenseRange (0, 15, 1), { perSample, perBlock }, { 0, 1 } });
