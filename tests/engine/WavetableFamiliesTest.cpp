// The factory wavetable families: closed-form frames, spectra of the additive families, the
// seeded families against an independent 48-bit generator, the basic-shape morph, the additive
// renderer, and determinism of whole tables.

#include "WavetableTestSupport.h"

#include "engine/AdditiveRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace ag
{
namespace
{

// Calls the frame generators directly, before any table is built, and compares their raw samples
// with a formula or their FFT bins with amplitudes worked out in the test. test::factoryFrame
// supplies a zeroed buffer, which matters because additive families add to what the buffer holds.
// Additive amplitudes come out divided by 1024, so the spectral checks multiply by 1024 or divide
// the expected value. The seeded families match only if the test takes its random draws in the
// same order as the generator. The last tests build whole tables and compare their bits, a hash or
// their peaks.
constexpr double pi = 3.14159265358979323846;

// These values are the family numbers passed to generateFactoryFrame, so their order is part of
// the test. A table index is family times eight plus variant: airNoise is 6, and table 51 is its
// variant 3.
enum Family
{
    analog, pwm, vocal, metalFm, organ, resoSweep, airNoise, sync,
    fold, crush, phaseDist, bell, oddEven, comb, randomHarm, pulseTrain
};

double phaseOf (int n) { return n / 2048.0; }

// Skips DC and bin 1024. The comparison is strict, so a tie goes to the lower harmonic and a
// silent frame returns the starting harmonic.
int strongestHarmonic (const std::vector<double>& amplitudes, int from = 1)
{
    int best = from;
    for (int k = from; k <= 1023; ++k)
        if (amplitudes[(size_t) k] > amplitudes[(size_t) best])
            best = k;
    return best;
}

//==============================================================================
struct ClosedFormCase
{
    const char* name;
    int family, variant, frame;
    std::function<double (double t)> expected;
    // Zero demands an exact match, used where the frame holds only values such as 1, 0 and -1. The
    // other cases leave room for float rounding.
    double tolerance;
};

void PrintTo (const ClosedFormCase& c, std::ostream* os) { *os << c.name << " variant " << c.variant; }

class WavetableClosedFormFrames : public ::testing::TestWithParam<ClosedFormCase>
{
};

TEST_P (WavetableClosedFormFrames, MatchesItsFormula)
{
    const auto& c = GetParam();
    const auto out = test::factoryFrame (c.family, c.variant, c.frame);
    for (int n = 0; n < 2048; ++n)
        ASSERT_NEAR (out[(size_t) n], c.expected (phaseOf (n)), c.tolerance) << "n = " << n;
}

const auto sine = [] (double t) { return std::sin (2.0 * pi * t); };
const auto squareWave = [] (double t) { return t < 0.5 ? 1.0 : -1.0; };

std::vector<ClosedFormCase> closedFormCases()
{
    std::vector<ClosedFormCase> cases;
    for (int v = 0; v < 8; ++v)
    {
        cases.push_back ({ "MetalFmFrame0", metalFm, v, 0, sine, 1.0e-6 });
        // Square exactly: tanh(g) / tanh(g) and its mirror.
        cases.push_back ({ "AnalogFrame31", analog, v, 31, squareWave, 0.0 });
    }
    cases.push_back ({ "SyncV1Frame0", sync, 1, 0, sine, 1.0e-6 });
    cases.push_back ({ "SyncV3Frame0", sync, 3, 0, sine, 1.0e-6 });
    cases.push_back ({ "SyncV0Frame0Saw", sync, 0, 0, [] (double t) { return 2.0 * t - 1.0; }, 1.0e-6 });
    cases.push_back ({ "AnalogV0Frame0", analog, 0, 0,
                       [] (double t) { return std::tanh (std::sin (2.0 * pi * t)) / std::tanh (1.0); }, 1.0e-6 });
    cases.push_back ({ "PwmV0Frame0", pwm, 0, 0, squareWave, 0.0 });
    cases.push_back ({ "PwmV0Frame31", pwm, 0, 31, [] (double t) { return t < 0.04 ? 1.0 : -1.0; }, 0.0 });
    // The pulse is read half a cycle ahead, so it is high for t from 0.5 to just under 0.54. At t
    // = 0.5 the saw is 0 and the result is 0.4.
    cases.push_back ({ "PwmV7Frame31", pwm, 7, 31,
                       [] (double t) {
                           const double shifted = std::fmod (t + 0.5, 1.0);
                           return 0.6 * (2.0 * t - 1.0) + 0.4 * (shifted < 0.04 ? 1.0 : -1.0);
                       },
                       1.0e-6 });
    cases.push_back ({ "FoldV0Frame0", fold, 0, 0, [] (double t) { return std::sin (std::sin (2.0 * pi * t) * pi / 2.0); }, 1.0e-6 });
    cases.push_back ({ "PhaseDistV1Frame0", phaseDist, 1, 0, [] (double t) { return std::cos (2.0 * pi * t) * (1.0 - t); }, 1.0e-6 });
    cases.push_back ({ "PulseTrainV0Frame0", pulseTrain, 0, 0, [] (double t) { return t * 2048.0 <= 20.0 ? 1.0 : 0.0; }, 0.0 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Families, WavetableClosedFormFrames, ::testing::ValuesIn (closedFormCases()),
                          [] (const auto& info) {
                              return std::string (info.param.name) + "_v" + std::to_string (info.param.variant);
                          });

//==============================================================================
TEST (WavetableFamilies, CrushHoldsStepsAndQuantisesToItsLevels)
{
    struct CrushCase
    {
        int variant, frame, steps, levels;
    };
    for (const auto& c : { CrushCase { 0, 0, 64, 129 }, CrushCase { 7, 31, 22, 3 } })
    {
        SCOPED_TRACE (testing::Message() << "variant " << c.variant << " frame " << c.frame);
        const auto out = test::factoryFrame (crush, c.variant, c.frame);

        int changes = 0;
        for (int n = 0; n < 2048; ++n)
        {
            // The output must be a whole number of 1 / levels: with 3 levels, just the multiples
            // of a third from -1 to 1 pass.
            const double scaled = out[(size_t) n] * c.levels;
            EXPECT_NEAR (scaled, std::round (scaled), 1.0e-4) << n;
            EXPECT_LE (std::abs (out[(size_t) n]), 1.0f);

            // Within one step the value is held.
            const int step = (int) std::floor (phaseOf (n) * c.steps);
            // Only pairs that straddle a step edge count as changes. Neighbouring steps may round
            // to the same level, so the count can be well below the 63 inner edges of 64 steps.
            if (n > 0 && step == (int) std::floor (phaseOf (n - 1) * c.steps))
                EXPECT_EQ (out[(size_t) n], out[(size_t) n - 1]) << n;
            else if (n > 0 && out[(size_t) n] != out[(size_t) n - 1])
                ++changes;
        }
        EXPECT_GE (changes, 1);
        EXPECT_LT (changes, c.steps);
    }
}

TEST (WavetableFamilies, OrganVariant4SoundsOnlyItsFourBars)
{
    const auto frame0 = test::harmonicAmplitudes (test::factoryFrame (organ, 4, 0).data());
    const auto frame31 = test::harmonicAmplitudes (test::factoryFrame (organ, 4, 31).data());

    for (int h = 1; h <= 1024; ++h)
    {
        const bool bar = h == 2 || h == 4 || h == 8 || h == 12;
        if (! bar)
        {
            EXPECT_LT (frame0[(size_t) h], 1.0e-7) << h;
            EXPECT_LT (frame31[(size_t) h], 1.0e-7) << h;
        }
    }

    // Amplitude A renders at A / 1024; harmonic 2 is a lower bar, the others scale with position.
    EXPECT_NEAR (frame0[2] * 1024.0, 1.0, 1.0e-4);
    for (const int h : { 4, 8, 12 })
    {
        EXPECT_NEAR (frame0[(size_t) h] * 1024.0, 0.1, 1.0e-4) << h;
        EXPECT_NEAR (frame31[(size_t) h] * 1024.0, 1.3, 1.0e-4) << h;
    }
}

TEST (WavetableFamilies, OddEvenMovesFromOddToEvenHarmonics)
{
    const auto first = test::harmonicAmplitudes (test::factoryFrame (oddEven, 2, 0).data());
    const auto last = test::harmonicAmplitudes (test::factoryFrame (oddEven, 2, 31).data());

    for (int h = 2; h <= 300; h += 2)
        EXPECT_LT (first[(size_t) h], 1.0e-8) << h;
    // Starts at 3 because the fundamental is still present in the last frame: it falls from 1.5 to
    // 0.5 but does not vanish.
    for (int h = 3; h <= 300; h += 2)
        EXPECT_LT (last[(size_t) h], 1.0e-8) << h;

    EXPECT_NEAR (first[1] * 1024.0, 1.5, 1.0e-4);
    EXPECT_NEAR (last[1] * 1024.0, 0.5, 1.0e-4);
    EXPECT_NEAR (last[2] * 1024.0, std::pow (0.5, 1.0), 1.0e-4);
}

TEST (WavetableFamilies, VocalAndResoSweepMoveTheirPeakWithPosition)
{
    // Vocal variant 0 (70 Hz): first formant 800 Hz at frame 0, 325 Hz at frame 31.
    EXPECT_EQ (strongestHarmonic (test::harmonicAmplitudes (test::factoryFrame (vocal, 0, 0).data())), 11);
    // The peak is the harmonic nearest the formant: 325 / 70 = 4.64 gives 5, and 800 / 70 = 11.43
    // gives 11 above.
    EXPECT_EQ (strongestHarmonic (test::harmonicAmplitudes (test::factoryFrame (vocal, 0, 31).data())), 5);

    // Reso Sweep resonates at harmonic 60 p^1.5 + 1.
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (strongestHarmonic (test::harmonicAmplitudes (test::factoryFrame (resoSweep, v, 31).data())), 61) << v;
        EXPECT_EQ (strongestHarmonic (test::harmonicAmplitudes (test::factoryFrame (resoSweep, v, 0).data())), 1) << v;
    }
}

//==============================================================================
// The seeded families, checked harmonic by harmonic against the generator written out here.

TEST (WavetableFamilies, BellPartialsFollowTheirSeed)
{
    for (const int v : { 0, 5 })
    {
        test::Lcg48 random { (std::uint64_t) (500 + v) };
        std::array<double, 64> partials {};
        // The second draw happens only when the first exceeds 0.6, so a partial uses up one or two
        // draws. Drawing both every time would shift the sequence for the partials after a silent
        // one.
        for (auto& w : partials)
            w = random.next() > 0.6 ? random.next() : 0.0;
        // Set after the loop so that the first partial still takes its draws from the sequence.
        partials[0] = 1.0;

        for (const int frame : { 0, 31 })
        {
            const double p = frame / 31.0;
            const auto amplitudes = test::harmonicAmplitudes (test::factoryFrame (bell, v, frame).data());
            // The slope flattens with position: harmonic 32 with a weight of 1 would be 1 / 64 at
            // frame 0 and 1 / 2 at frame 31.
            for (int h = 1; h <= 64; ++h)
                EXPECT_NEAR (amplitudes[(size_t) h] * 1024.0, std::pow (1.0 / h, 1.2 - p) * partials[(size_t) h - 1], 1.0e-4)
                    << "v " << v << " frame " << frame << " h " << h;
            EXPECT_LT (amplitudes[65], 1.0e-8);
        }
    }
}

TEST (WavetableFamilies, RandomHarmBlendsItsTwoSeededSpectra)
{
    const int v = 3;
    // v has to stay a compile-time constant here, since braces reject the narrowing from a runtime
    // int to the unsigned seed. The seeds come to 903 and 1903.
    test::Lcg48 first { 900 + v }, last { 1900 + v };
    std::array<double, 128> a {}, b {};
    for (size_t i = 0; i < 128; ++i)
    {
        // Entry i is harmonic i + 1, so the fundamental is not damped and harmonic 128 is divided
        // by 1 + 0.15 * 127 = 20.05. Having two generators lets the loop interleave the draws.
        a[i] = first.next() / (1.0 + 0.15 * (double) i);
        b[i] = last.next() / (1.0 + 0.08 * (double) i);
    }

    for (const int frame : { 0, 10, 31 })
    {
        const double p = frame / 31.0;
        const auto amplitudes = test::harmonicAmplitudes (test::factoryFrame (randomHarm, v, frame).data());
        for (int h = 1; h <= 128; ++h)
            EXPECT_NEAR (amplitudes[(size_t) h] * 1024.0, (1.0 - p) * a[(size_t) h - 1] + p * b[(size_t) h - 1], 1.0e-4)
                << "frame " << frame << " h " << h;
    }
}

TEST (WavetableFamilies, AirNoiseDrawsAmplitudeThenPhaseFromOneGenerator)
{
    const int v = 2, frame = 9;
    // The seed comes to 63 + 202 + 1234 = 1499. The frame number is part of it, so neighbouring
    // frames get different noise.
    test::Lcg48 random { (std::uint64_t) (7 * frame + 101 * v + 1234) };
    const double tilt = 1.8 - 1.5 * frame / 31.0;
    const auto bins = test::cycleSpectrum (test::factoryFrame (airNoise, v, frame).data());

    for (int h = 1; h <= 600; ++h)
    {
        // Amplitude and phase are drawn in separate statements because both advance the same
        // generator; as arguments of one call, C++ would leave their order open.
        const double amplitude = std::pow (1.0 / h, tilt) * (random.next() + 0.3) / 1024.0;
        const double phase = 2.0 * pi * random.next();
        // sin(x + phi) = cos(x + phi - pi/2): expected bin amplitude x e^{i(phi - pi/2)}.
        const auto expected = std::polar (amplitude, phase - pi / 2.0);
        // The complex difference tests amplitude and phase together. The fixed part of the
        // tolerance covers float noise in weak harmonics, the relative part scales with strong
        // ones.
        ASSERT_LT (std::abs (bins[(size_t) h] - expected), 2.0e-7 + 1.0e-4 * amplitude) << "h " << h;
    }
    EXPECT_LT (std::abs (bins[601]), 1.0e-8);
}

TEST (WavetableFamilies, AirNoiseDiffersBetweenFramesAndVariantsButRepeats)
{
    const auto base = test::factoryFrame (airNoise, 0, 0);
    EXPECT_NE (base, test::factoryFrame (airNoise, 0, 1));
    EXPECT_NE (base, test::factoryFrame (airNoise, 1, 0));
    EXPECT_EQ (base, test::factoryFrame (airNoise, 0, 0));
}

TEST (WavetableFamilies, UnknownFamilyWritesNothing)
{
    for (const int family : { 16, -1, 1000 })
    {
        // A fill of 0.5 exposes both a cleared buffer and an added signal. Family 16 is one past
        // pulseTrain.
        std::vector<float> out (2048, 0.5f);
        generateFactoryFrame (family, 0, 0, out.data());
        EXPECT_EQ (out, std::vector<float> (2048, 0.5f)) << family;
    }
}

TEST (WavetableFamilies, AdditiveFamiliesAddIntoTheBuffer)
{
    auto summed = test::factoryFrame (comb, 4, 12);
    std::vector<float> offset (2048, 0.25f);
    generateFactoryFrame (comb, 4, 12, offset.data());
    for (size_t n = 0; n < 2048; ++n)
        ASSERT_FLOAT_EQ (offset[n], summed[n] + 0.25f);
}

//==============================================================================
TEST (WavetableMorph, CornersAndCrossfades)
{
    struct MorphCase
    {
        double phase, morph, expected;
    };
    const double third = 1.0 / 3.0;
    // The four pure shapes sit at morph 0, 1/3, 2/3 and 1, with linear blends between. At 5/6 and
    // phase 0.25 the saw gives -0.5 and the square 1, so the mix is 0.25.
    const MorphCase cases[] {
        { 0.125, 0.0, std::sin (pi / 4.0) },
        { 0.125, third, 0.5 },        // triangle rising
        { 0.5, third, 0.0 },          // triangle falling through zero
        { 0.875, third, -0.5 },       // triangle rising again
        { 0.125, 2.0 * third, -0.75 }, // saw
        { 0.25, 1.0, 1.0 },           // square
        { 0.75, 1.0, -1.0 },
        { 0.125, third / 2.0, 0.5 * std::sin (pi / 4.0) + 0.25 },  // halfway sine -> triangle
        { 0.125, 0.5, 0.5 * 0.5 + 0.5 * -0.75 },                    // halfway triangle -> saw
        { 0.25, 5.0 / 6.0, 0.5 * (-0.5) + 0.5 * 1.0 },              // halfway saw -> square
    };

    for (const auto& c : cases)
        EXPECT_NEAR (morphBasicShape (c.phase, c.morph), c.expected, 1.0e-12) << c.phase << ", " << c.morph;
}

//==============================================================================
TEST (WavetableAdditive, RendersTheStatedSumOfSines)
{
    const auto amplitude = [] (int h) { return h <= 4 ? 1.0 / h : 0.0; };
    const auto phase = [] (int h) { return 0.3 * h; };

    // The start value of 0.125 must survive in the result, as the renderer adds rather than
    // overwrites.
    std::vector<float> out (2048, 0.125f);
    renderAdditiveFrame (out.data(), 4, amplitude, phase);

    for (int n = 0; n < 2048; ++n)
    {
        double expected = 0.125;
        for (int h = 1; h <= 4; ++h)
            expected += amplitude (h) / 1024.0 * std::sin (2.0 * pi * h * n / 2048.0 + phase (h));
        ASSERT_NEAR (out[(size_t) n], expected, 1.0e-7) << n;
    }
}

TEST (WavetableAdditive, StopsBelowNyquist)
{
    int highest = 0, calls = 0;
    std::vector<float> out (2048, 0.0f);
    // Asks for 5000 harmonics; harmonic 1024 would sit at exactly half the sample rate, so the
    // renderer must stop at 1023. The empty last argument passes no phase function.
    renderAdditiveFrame (out.data(), 5000, [&] (int h) { ++calls; highest = std::max (highest, h); return 1.0; }, {});

    EXPECT_EQ (calls, 1023);
    EXPECT_EQ (highest, 1023);
    const auto amplitudes = test::harmonicAmplitudes (out.data());
    EXPECT_NEAR (amplitudes[1023] * 1024.0, 1.0, 1.0e-3);
    EXPECT_LT (amplitudes[1024], 1.0e-9);
    EXPECT_LT (amplitudes[0], 1.0e-9);
}

TEST (WavetableAdditive, ThreadsRenderIndependently)
{
    const auto render = [] {
        std::vector<float> out (2048, 0.0f);
        for (int i = 0; i < 50; ++i)
            generateFactoryFrame (airNoise, i % 8, i % 32, out.data());
        return out;
    };

    const auto expected = render();
    // A fixed array keeps the references given to the threads valid, and each thread writes only
    // its own element, so no lock is needed. The expected result is finished before any thread
    // starts.
    std::vector<float> results[4];
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back ([&result, &render] { result = render(); });
    for (auto& thread : threads)
        thread.join();

    for (const auto& result : results)
        EXPECT_EQ (result, expected);
}

//==============================================================================
std::uint64_t hashOf (const Wavetable& table)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the stored bits
    for (const float x : table.samples)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

TEST (WavetableFactoryTables, TwoBuildsAreBitIdentical)
{
    for (const int index : { 0, 27, 51, 90, 117 })
    {
        const auto first = test::buildFactoryTable (index);
        const auto second = test::buildFactoryTable (index);
        // Comparing bytes is stricter than comparing floats: it tells 0 from -0, which == treats
        // as equal.
        EXPECT_EQ (std::memcmp (first->samples.data(), second->samples.data(), first->samples.size() * sizeof (float)), 0)
            << index;
    }
}

// Pins the output of a drawn, an additive, a random-phase and two seeded tables: a change to
// any family's maths or seeds shows up here.
TEST (WavetableFactoryTables, KnownTablesKeepTheirContent)
{
    struct Known
    {
        int index;
        std::uint64_t hash;
    };
    const Known known[] {
        { 0, 13920327233798936948ull }, { 16, 3873831904767457335ull }, { 51, 14633323227436134620ull },
        { 90, 8411140846239244717ull }, { 117, 17945245870262449511ull },
    };

    // One flipped bit in one sample changes the hash, so a difference in a maths library's
    // rounding fails this check as surely as a changed seed.
    for (const auto& k : known)
        EXPECT_EQ (hashOf (*test::buildFactoryTable (k.index)), k.hash) << "table " << k.index;
}

TEST (WavetableFactoryTables, AllTablesAreFiniteAndNormalised)
{
    // A step of 3 shares no factor with the eight variants, so successive families are sampled at
    // different variants, two or three tables each: 0, 3, 6, then 9, 12, 15, then 18, 21.
    for (int index = 0; index < kFactoryWavetableCount; index += 3)
    {
        const auto table = test::buildFactoryTable (index);
        for (int frame = 0; frame < 32; ++frame)
        {
            float peak = 0.0f;
            for (int n = 0; n < 2048; ++n)
                peak = std::max (peak, std::abs (table->level (frame, 0)[n]));
            ASSERT_NEAR (peak, 1.0f, 1.0e-6f) << "table " << index << " frame " << frame;
        }
        for (const float x : table->samples)
            ASSERT_TRUE (std::isfinite (x)) << index;
    }
}

} // namespace
} // namespace ag
