// The table builder: band limits, DC, normalisation, wrap samples and the handling of bad source
// samples, checked on the spectrum of what it stores.

#include "WavetableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ag
{
namespace
{

// Feeds frame sources, both hand-written lambdas and factory families, through buildWavetable and
// measures the finished table. A source fills one 2048-sample frame per call; the tests then read
// the result through level() or straight from samples, taking an FFT where harmonics matter and
// comparing samples where exact values do. Tests build their own tables, so none depends on
// another's order. The source calls themselves are checked too: their order, the buffer they
// receive and when building stops.
constexpr double pi = 3.14159265358979323846;

// Noise on a large DC offset: energy in every bin, so any leak above a level's limit shows.
std::unique_ptr<Wavetable> buildNoiseTable()
{
    // Seeding from the frame index gives each frame its own noise, the same on every run. The
    // swing grows with the frame too: frame 0 spans 2 to 4 and frame 31 spans -29 to 35, so one
    // fixed gain could not normalise them all.
    return buildWavetable ([] (int frame, float* out) {
        std::mt19937 random ((unsigned) frame + 17u);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (int n = 0; n < 2048; ++n)
            out[n] = 3.0f + (frame + 1) * uniform (random);
    });
}

struct BandLimitCase
{
    const char* name;
    std::unique_ptr<Wavetable> (*build)();
};

void PrintTo (const BandLimitCase& c, std::ostream* os) { *os << c.name; }

class WavetableBandLimits : public ::testing::TestWithParam<BandLimitCase>
{
};

TEST_P (WavetableBandLimits, EveryLevelKeepsOnlyItsHarmonicsAtOneGain)
{
    const auto table = GetParam().build();
    ASSERT_NE (table, nullptr);
    ASSERT_EQ (table->samples.size(), (size_t) Wavetable::numFloats);

    for (int frame = 0; frame < Wavetable::numFrames; frame += 5)
    {
        const auto reference = test::cycleSpectrum (table->level (frame, 0));

        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            SCOPED_TRACE (testing::Message() << "frame " << frame << " level " << level);
            const float* cycle = table->level (frame, level);
            const auto bins = test::cycleSpectrum (cycle);
            // Each level halves the range: level 0 keeps all 1024 harmonics and level 3 keeps 128.
            // At level 0 the leak loop below starts at 1025 and never runs.
            const int limit = 1024 >> level;

            EXPECT_LT (std::abs (bins[0]), 1.0e-6) << "DC";

            double leak = 0.0;
            for (int k = limit + 1; k <= 1024; ++k)
                leak = std::max (leak, std::abs (bins[(size_t) k]));
            EXPECT_LT (leak, 1.0e-5) << "energy above harmonic " << limit;

            // The harmonics it keeps are level 0's, at the same gain.
            double kept = 0.0, difference = 0.0;
            for (int k = 1; k <= limit; ++k)
            {
                kept = std::max (kept, std::abs (reference[(size_t) k]));
                // Bins are subtracted as complex numbers, so a phase shift fails here as well as a
                // gain error.
                difference = std::max (difference, std::abs (bins[(size_t) k] - reference[(size_t) k]));
            }
            // Guards against a silent table, whose bins would all match with a difference of zero.
            EXPECT_GT (kept, 1.0e-3);
            EXPECT_LT (difference, 1.0e-5);
        }
    }
}

// An index is family times eight plus variant: 51 is family 6, variant 3. The lambdas capture
// nothing, which lets them convert to the plain function pointer in build.
INSTANTIATE_TEST_SUITE_P (Sources, WavetableBandLimits,
                          ::testing::Values (BandLimitCase { "Noise", buildNoiseTable },
                                             BandLimitCase { "AnalogSquare", [] { return test::buildFactoryTable (7); } },
                                             BandLimitCase { "AirNoise", [] { return test::buildFactoryTable (51); } },
                                             BandLimitCase { "PulseTrain", [] { return test::buildFactoryTable (127); } }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (WavetableBuilder, LevelZeroPeaksAtOneAndEveryLevelWraps)
{
    for (const int index : { 0, 13, 30, 60, 100, 127 })
    {
        const auto table = test::buildFactoryTable (index);
        for (int frame = 0; frame < Wavetable::numFrames; ++frame)
        {
            float peak = 0.0f;
            const float* level0 = table->level (frame, 0);
            for (int n = 0; n < 2048; ++n)
                peak = std::max (peak, std::abs (level0[n]));
            EXPECT_NEAR (peak, 1.0f, 1.0e-6f) << "table " << index << " frame " << frame;

            for (int level = 0; level < Wavetable::numLevels; ++level)
                EXPECT_EQ (table->level (frame, level)[2048], table->level (frame, level)[0])
                    << "table " << index << " frame " << frame << " level " << level;
        }
    }
}

TEST (WavetableBuilder, StoresFramesAtTheirIndexAndRemovesDc)
{
    // Frame f is a cosine at harmonic f + 1 riding on an offset of f.
    const auto table = buildWavetable ([] (int frame, float* out) {
        for (int n = 0; n < 2048; ++n)
            out[n] = (float) frame + 0.25f * (float) std::cos (2.0 * pi * (frame + 1) * n / 2048.0);
    });

    for (int frame = 0; frame < Wavetable::numFrames; ++frame)
    {
        // Reads the storage directly to pin its layout: eight levels of 2049 floats per frame, so
        // frame 2 starts at 2 * 8 * 2049 = 32784. The source cosine has amplitude 0.25 and must
        // come back at 1.
        const float* level0 = table->samples.data() + (size_t) (frame * 8) * 2049;
        for (int n = 0; n < 2048; n += 64)
            EXPECT_NEAR (level0[n], std::cos (2.0 * pi * (frame + 1) * n / 2048.0), 1.0e-5) << frame;
    }
}

TEST (WavetableBuilder, SourceIsCalledForEachFrameInOrderOnACleanBuffer)
{
    std::vector<int> calls;
    bool alwaysClean = true;

    buildWavetable ([&] (int frame, float* out) {
        calls.push_back (frame);
        for (int n = 0; n < 2048; ++n)
            alwaysClean = alwaysClean && out[n] == 0.0f;
        // Dirties the buffer on the way out, so the next call finds zeros only if the builder
        // supplies a cleared one.
        std::fill (out, out + 2048, 0.5f);
        out[0] = 7.0f;
    });

    ASSERT_EQ (calls.size(), 32u);
    for (int frame = 0; frame < 32; ++frame)
        EXPECT_EQ (calls[(size_t) frame], frame);
    EXPECT_TRUE (alwaysClean);
}

TEST (WavetableBuilder, NonFiniteSamplesCountAsZeroAndTheRestIsKept)
{
    const auto source = [] (float bad1, float bad2, float bad3) {
        return [=] (int frame, float* out) {
            for (int n = 0; n < 2048; ++n)
                out[n] = 0.4f * (float) std::sin (2.0 * pi * 3.0 * n / 2048.0) + (n > 1500 ? 0.3f : 0.0f);
            out[5] = bad1;
            out[9] = bad2;
            out[700 + frame] = bad3;
        };
    };

    const auto clean = buildWavetable (source (0.0f, 0.0f, 0.0f));
    const auto dirty = buildWavetable (source (std::numeric_limits<float>::quiet_NaN(),
                                               std::numeric_limits<float>::infinity(),
                                               -std::numeric_limits<float>::infinity()));

    // No tolerance is allowed: a bad sample must act exactly as the zero that the clean source
    // puts in the same slot.
    EXPECT_EQ (clean->samples, dirty->samples);
    float peak = 0.0f;
    for (const float x : dirty->samples)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.5f); // the sine survived
}

TEST (WavetableBuilder, SilentFramesAreExactZerosAtEveryLevel)
{
    const auto cases = {
        FrameSource {},
        FrameSource ([] (int, float*) {}),
        FrameSource ([] (int, float* out) { std::fill (out, out + 2048, 0.25f); }), // DC only
        FrameSource ([] (int, float* out) { out[3] = 1.0e-13f; }),                   // below the floor
    };

    for (const auto& source : cases)
    {
        // These frames leave no usable peak to divide by once DC is gone; a 0 / 0 would store NaN
        // and fail the comparison.
        const auto table = buildWavetable (source);
        for (const float x : table->samples)
            ASSERT_EQ (x, 0.0f);
    }
}

TEST (WavetableBuilder, StopRequestIsHonouredBetweenFrames)
{
    int framesBuilt = 0;
    // The predicate holds only while the count is exactly 3. A builder that skipped the check
    // before the fourth frame would find it false from then on and return a full table.
    const auto table = buildWavetable ([&] (int, float* out) { ++framesBuilt; out[1] = 1.0f; },
                                       [&] { return framesBuilt == 3; });
    EXPECT_EQ (table, nullptr);
    EXPECT_EQ (framesBuilt, 3);
}

} // namespace
} // namespace ag
