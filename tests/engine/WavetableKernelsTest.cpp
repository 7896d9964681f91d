// The warps and the unison copies on every lane width this machine runs, against their scalar
// forms, to the bit.

#include "engine/WavetableKernels.h"
#include "engine/Engine.h"
#include "engine/Wavetable.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace ag;

namespace
{
// Equal bits, or both NaN (whose payload no code reads).
template <typename T>
bool sameValue (T a, T b)
{
    // Comparing with == would not do: it calls 0.0 and -0.0 equal and a NaN unequal to itself.
    // memcmp tells the two zeros apart, and the NaN test in front accepts two NaNs whatever their
    // payload bits.
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof a) == 0;
}

// Runs check once per lane width the build has and this processor supports.
template <typename Check>
void onEveryTarget (Check&& check)
{
    // An ASSERT inside check returns only from check, so after a failure on one lane width the
    // loop goes on to the others and the reset below still runs.
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        // Narrows Highway's dispatch to this one target, so the wide:: calls inside check use it
        // and not simply the best one available.
        hwy::SetSupportedTargetsForTest (target);
        SCOPED_TRACE (hwy::TargetName (target));
        check();
    }
    // Zero lifts the restriction. Without it, later tests in the process would stay on the last
    // target of the loop.
    hwy::SetSupportedTargetsForTest (0);
}

// What the reading warps read: each source maxVoiceBlock values over -1 .. 1, with the edges.
struct Sources
{
    // Rows 0 to 2 serve as the three oscillator outputs and row 3 as the noise, matching the order
    // in which they are put into WarpSources.
    float values[4][maxVoiceBlock];
    WarpSources in;

    // Draws from the caller's generator, so each construction gives new values while the fixed
    // seed of the test keeps a run repeatable.
    explicit Sources (std::mt19937& random)
    {
        std::uniform_real_distribution<float> any (-1.0f, 1.0f);
        // Both zeros, both ends of the range and a tiny value are the places where a wide form
        // could differ from the scalar one in sign or rounding.
        const float edges[] = { 0.0f, -0.0f, 1.0f, -1.0f, 1.0e-30f, -0.6666667f };
        // The first six samples hold the edges, shifted by one place per source, so that at a
        // given sample the sources differ. At sample 2 they read 1, -1, 1e-30 and -0.6666667.
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s < maxVoiceBlock; ++s)
                values[k][s] = s < 6 ? edges[(s + k) % 6] : any (random);
        in = WarpSources{ { values[0], values[1], values[2] }, values[3] };
    }
};

// Includes both ends, where a warp may drop out or reach its extreme, as well as values in between
// that have no exact binary form.
constexpr float amounts[] = { 0.0f, 0.13f, 0.37f, 0.5f, 0.81f, 1.0f };
} // namespace

TEST (WarpLanes, EveryPhaseWarpGivesTheScalarBits)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // Several values sit on the corners of particular warps. 0.05 is the pulse width at full
    // amount, 0.01 the asymmetry midpoint at full amount, and 0.5 - 0.49 x 0.37 that midpoint at
    // amount 0.37, which is one of the amounts tried. 4.9e-324 is the smallest positive double.
    const double edges[] = { 0.0, 4.9e-324, 1.0e-300, 2.0e-300, 0.25, 0.5, 0.75, std::nextafter (1.0, 0.0), 1.0, 0.05,
                             0.01, 0.5 - 0.49 * 0.37, 1.0 / 256.0, 1.5, 2.0e-17,
                             // frac rounds this up to 1.0: the sine's last pair of entries.
                             -1.0e-17, -0.0, std::numeric_limits<double>::infinity(), std::nan ("") };
    // The generator is shared by reference and runs on from target to target, so each lane width
    // sees different random values. That does no harm, because the scalar result is computed anew
    // from the same input each time.
    onEveryTarget (
        [&]
        {
            for (int type = 0; type < warpCount; ++type)
                for (const float amount : amounts)
                    for (const int n : { maxVoiceBlock, 29, 2 })
                    {
                        PreparedWarp w;
                        w.prepare (type, amount);
                        const Sources sources (random);
                        double scalar[maxVoiceBlock], lanes[maxVoiceBlock];
                        // Both arrays start out identical because the two forms work in place. The
                        // edges come first, so a run of 29 still covers all 19 of them and ends on
                        // an odd remainder, while a run of 2 reaches only the first two.
                        for (int s = 0; s < n; ++s)
                            scalar[s] = lanes[s] = s < (int) std::size (edges) ? edges[s] : unit (random);
                        // The scalar run is the reference. Both calls take the same prepared warp
                        // and the same sources, so any difference comes from the lanes.
                        w.phaseRun (scalar, n, sources.in);
                        wide::phaseWarp (w, lanes, n, sources.in);
                        for (int s = 0; s < n; ++s)
                            ASSERT_TRUE (sameValue (lanes[s], scalar[s]))
                                << "type " << type << " amount " << amount << " value " << s << ": " << lanes[s]
                                << " against " << scalar[s];
                    }
        });
}

TEST (WarpLanes, EveryAmplitudeWarpGivesTheScalarBits)
{
    std::mt19937 random (12);
    // Reaches to 3 on either side, beyond the nominal range, so the clipping and folding warps are
    // driven past their linear part. The name does not hide the namespace wide, since a name in
    // front of :: is looked up only among namespaces and types.
    std::uniform_real_distribution<float> wide (-3.0f, 3.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // 0.5 / 256 and 2.5 / 2.828427 fall on, or right beside, the middle between two bitcrush
    // levels at amounts 0 and 1. Rounding ties away from zero takes 2.5 to 3, rounding to even
    // takes it to 2, so a lane form with the wrong rule shows here. 8388609 is 2^23 + 1, in the
    // range where a float has no fraction left, and 1e-40 is subnormal.
    const float edges[] = { 0.0f,
                            -0.0f,
                            0.5f,
                            -0.5f,
                            4.5f,
                            -4.5f,
                            0.45f,
                            1.0e30f,
                            -1.0e30f,
                            inf,
                            -inf,
                            std::nanf (""),
                            1.0e-40f,
                            -1.0e-40f,
                            0.5f / 256.0f,
                            -1.5f / 256.0f,
                            2.5f / 2.828427f,
                            1.0f / 3.0f,
                            8388609.0f };
    onEveryTarget (
        [&]
        {
            for (int type = 0; type < warpCount; ++type)
                for (const float amount : amounts)
                    for (const int n : { maxVoiceBlock, 27, 2 })
                    {
                        PreparedWarp w;
                        w.prepare (type, amount);
                        const Sources sources (random);
                        float scalar[maxVoiceBlock], lanes[maxVoiceBlock];
                        // With 27 values the 19 edges all fit, followed by random ones, and the
                        // count is no multiple of a lane width, so the leftover values are tested
                        // too.
                        for (int s = 0; s < n; ++s)
                            scalar[s] = lanes[s] = s < (int) std::size (edges) ? edges[s] : wide (random);
                        w.amplitudeRun (scalar, n, sources.in);
                        wide::amplitudeWarp (w, lanes, n, sources.in);
                        for (int s = 0; s < n; ++s)
                            ASSERT_TRUE (sameValue (lanes[s], scalar[s]))
                                << "type " << type << " amount " << amount << " value " << s << ": " << lanes[s]
                                << " against " << scalar[s];
                    }
        });
}

// Every count of copies, morphing or not, with random pairs of warps of every kind (FM and ring
// reading the sources), over sub-blocks of several lengths, against the scalar copies.
TEST (UnisonLanes, CopiesGiveTheScalarBitsAndPhases)
{
    std::mt19937 random (13);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_int_distribution<int> anyWarp (0, warpCount - 1);
    // Room for two frames at one level, one after the other, for frameA and frameB to point at. It
    // is filled once, ahead of the loops, and has to outlive each OscillatorState that points into
    // it.
    std::vector<float> frames (2 * Wavetable::levelStride);
    for (auto& x : frames)
        x = level (random);

    onEveryTarget (
        [&]
        {
            // Counts from 1 to 8 cover both full groups of lanes and partly filled ones, and the
            // lengths from the whole block down to a single sample do the same along time.
            for (int count = 1; count <= 8; ++count)
                for (const float morph : { 0.0f, 0.3f })
                    for (const int n : { maxVoiceBlock, 17, 5, 2, 1 })
                        for (int pair = 0; pair < 12; ++pair)
                        {
                            OscillatorState osc;
                            osc.unisonCount = count;
                            osc.frameA = frames.data();
                            osc.frameB = frames.data() + Wavetable::levelStride;
                            osc.morph = morph;
                            for (int j = 0; j < count; ++j)
                            {
                                // A copy on the last phase below 1 and one on 0 wrap at once.
                                osc.phases[j] = j == 1 ? std::nextafter (1.0, 0.0) : j == 2 ? 0.0 : unit (random);
                                // Some copies silenced at a standstill, as the setup leaves them.
                                osc.increments[j] = j == 3 ? 0.0 : 0.5 * unit (random);
                                osc.unisonGainL[j] = level (random);
                                osc.unisonGainR[j] = j == 3 ? 0.0f : level (random);
                            }
                            // The pairs the copies take apart first (none, amplitude only, one
                            // reading phase warp, reading both ways, two phase warps), then any.
                            const int fixed[][2] = { { warpBendUp, warpPhaseDist }, { warpOff, warpOff },
                                                     { warpOff, warpRectify },      { warpFmB, warpOff },
                                                     { warpFmNoise, warpRingC },    { warpSync, warpMirror } };
                            // The first six rounds take the listed pairs and the other six draw
                            // both types at random. The amounts are random in either case.
                            const bool chosen = pair < (int) std::size (fixed);
                            PreparedWarp w1, w2;
                            w1.prepare (chosen ? fixed[pair][0] : anyWarp (random), (float) unit (random));
                            w2.prepare (chosen ? fixed[pair][1] : anyWarp (random), (float) unit (random));
                            // Folds two bends into one before rendering, so the pair { bend, bend
                            // } reaches the renderers as one warp and an off. The trace prints the
                            // types as they stand after this.
                            fuseBends (w1, w2);
                            const Sources sources (random);

                            // Copied before the first render, because rendering advances the
                            // phases. Both forms have to start from the same state.
                            OscillatorState scalarOsc = osc;
                            float l[maxVoiceBlock], r[maxVoiceBlock], sl[maxVoiceBlock], sr[maxVoiceBlock];
                            wide::renderUnisonCopies (osc, w1, w2, sources.in, l, r, n);
                            wide::renderUnisonCopiesScalar (scalarOsc, w1, w2, sources.in, sl, sr, n);
                            const auto trace = ::testing::Message() << "copies " << count << " morph " << morph << " n "
                                                                    << n << " warps " << w1.type << ", " << w2.type;
                            for (int s = 0; s < n; ++s)
                            {
                                ASSERT_TRUE (sameValue (l[s], sl[s])) << trace << " sample " << s;
                                ASSERT_TRUE (sameValue (r[s], sr[s])) << trace << " sample " << s;
                            }
                            // Goes through all eight phases and not just the first count. Both
                            // states began as equal copies, so a wide store that spills into an
                            // unused copy is caught as well.
                            for (int j = 0; j < 8; ++j)
                                ASSERT_TRUE (sameValue (osc.phases[j], scalarOsc.phases[j])) << trace << " copy " << j;
                        }
        });
}

// A phase that no note leaves behind (NaN, infinite, negative, far past a cycle) on one copy
// among ordinary ones still reads the table where the scalar copies read it, with no warp, after
// a warp that keeps it, and alone.
TEST (UnisonLanes, PhasesOutsideTheCycleReadWhereTheScalarCopiesRead)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The last value times the 2048 positions of a frame is -2147483648.5, just below what a
    // 32-bit integer holds, and 5.0e6 times 2048 is far above it. Converting such a position to an
    // index is where lanes and scalar code could part ways.
    const double odd[] = { std::nan (""), inf, -inf, -0.3, 5.0e6, -1.0e10, 1.0e300, -2147483648.5 / 2048.0 };
    std::vector<float> frames (2 * Wavetable::levelStride);
    // A smooth curve with an offset makes neighbouring positions differ slightly, so a read from
    // the wrong place generally changes the output bits.
    for (size_t k = 0; k < frames.size(); ++k)
        frames[k] = (float) std::sin (0.01 * (double) k) + 0.25f;
    float silence[maxVoiceBlock]{};
    const WarpSources in{ { silence, silence, silence }, silence };

    onEveryTarget (
        [&]
        {
            for (int k = 0; k < (int) std::size (odd); ++k)
                for (const int count : { 1, 2, 3, 5, 8 })
                    for (const int type : { (int) warpOff, (int) warpRectify, (int) warpMirror })
                        for (const int n : { maxVoiceBlock, 7 })
                        {
                            OscillatorState osc;
                            osc.unisonCount = count;
                            osc.frameA = frames.data();
                            osc.frameB = frames.data() + Wavetable::levelStride;
                            osc.morph = 0.5f;
                            for (int j = 0; j < count; ++j)
                            {
                                // The odd phase moves through the lanes as k grows: with three
                                // copies, k = 4 puts it on copy 1. The other copies get ordinary
                                // phases 0.1 apart, which must not be disturbed by it.
                                osc.phases[j] = j == k % count ? odd[k] : 0.1 * j;
                                osc.increments[j] = 0.01 * (j + 1);
                                osc.unisonGainL[j] = 0.5f;
                                osc.unisonGainR[j] = -0.25f;
                            }
                            // Only w1 is prepared. w2 goes to both renderers just as it was
                            // constructed.
                            PreparedWarp w1, w2;
                            w1.prepare (type, 0.4f);
                            OscillatorState scalarOsc = osc;
                            float l[maxVoiceBlock], r[maxVoiceBlock], sl[maxVoiceBlock], sr[maxVoiceBlock];
                            wide::renderUnisonCopies (osc, w1, w2, in, l, r, n);
                            wide::renderUnisonCopiesScalar (scalarOsc, w1, w2, in, sl, sr, n);
                            const auto trace = ::testing::Message() << "phase " << odd[k] << " copies " << count
                                                                    << " warp " << type << " n " << n;
                            for (int s = 0; s < n; ++s)
                            {
                                ASSERT_TRUE (sameValue (l[s], sl[s]))
                                    << trace << " sample " << s << ": " << l[s] << " against " << sl[s];
                                ASSERT_TRUE (sameValue (r[s], sr[s])) << trace << " sample " << s;
                            }
                            // The end phases must agree too, since the next block starts from
                            // them. A NaN phase counts as equal here when both forms end on NaN.
                            for (int j = 0; j < count; ++j)
                                ASSERT_TRUE (sameValue (osc.phases[j], scalarOsc.phases[j])) << trace << " copy " << j;
                        }
        });
}

// Phases and increments at the edges of the cycle: a sum that rounds to exactly 1, a phase on the
// last position of the frame (which reads the wrap sample), increments just below half the cycle
// and exactly at it, negative zeros, and a phase of exactly 1, mixed across the copies and read
// with gains of both zeros, with no warp and with an amplitude warp, against the scalar copies.
TEST (UnisonLanes, PhasesAtTheEdgesOfTheCycleWrapAsTheScalarCopiesWrap)
{
    // The closest doubles below 1 and below one half: 1 - 2^-53 and 0.5 - 2^-54.
    const double belowOne = std::nextafter (1.0, 0.0), belowHalf = std::nextafter (0.5, 0.0);
    // Each pair is a phase and its increment. 1 - 2^-53 plus 2^-53 is exactly 1. 0.5 plus the
    // value just below one half lies midway between two doubles and rounds to 1. 2047.5 / 2048
    // reads half way between the last position and the wrap sample, and its increment of 2^-12 is
    // half a position, which again lands on exactly 1.
    const double edges[][2] = {
        { belowOne, belowHalf },      { 0.5, belowHalf },      { belowOne, 0x1p-53 }, { -0.0, 0.0 }, { -0.0, -0.0 },
        { 0.0, belowHalf },           { belowOne, 0.0 },       { 0.5, 0.5 },          { 1.0, 0.1 },  { 0.25, -0.0 },
        { 2047.5 / 2048.0, 0x1p-12 }, { 0x1p-1074, 0x1p-1074 }
    };
    const float gains[] = { 0.7f, -0.0f, 0.0f, -1.3f, 1.0f };
    std::vector<float> frames (2 * Wavetable::levelStride);
    // Every seventh sample is a negative zero. Multiplied by gains of either sign or of zero, it
    // makes the sign of a zero result depend on how the products are added, and sameValue sees
    // that sign.
    for (size_t k = 0; k < frames.size(); ++k)
        frames[k] = k % 7 == 0 ? -0.0f : (float) std::cos (0.013 * (double) k) - 0.5f;
    float silence[maxVoiceBlock]{};
    const WarpSources in{ { silence, silence, silence }, silence };

    onEveryTarget (
        [&]
        {
            for (int k = 0; k < (int) std::size (edges); ++k)
                for (const int count : { 1, 3, 4, 5, 8 })
                    for (const float morph : { 0.0f, 0.3f })
                        for (const int type : { (int) warpOff, (int) warpRectify })
                            for (const int n : { maxVoiceBlock, 13, 1 })
                            {
                                OscillatorState osc;
                                osc.unisonCount = count;
                                osc.frameA = frames.data();
                                osc.frameB = frames.data() + Wavetable::levelStride;
                                osc.morph = morph;
                                for (int j = 0; j < count; ++j)
                                {
                                    // Neighbouring copies take successive pairs, and the list
                                    // wraps round: with k = 10, copy 2 gets pair 0. As k runs
                                    // through all twelve, each pair visits each copy in use.
                                    const auto& edge = edges[(k + j) % std::size (edges)];
                                    osc.phases[j] = edge[0];
                                    osc.increments[j] = edge[1];
                                    // The right channel reads the gain list two places further on,
                                    // so the sides differ: copy 0 has 0.7 on the left and 0 on the
                                    // right, copy 1 has -0 and -1.3.
                                    osc.unisonGainL[j] = gains[j % std::size (gains)];
                                    osc.unisonGainR[j] = gains[(j + 2) % std::size (gains)];
                                }
                                PreparedWarp w1, w2;
                                w1.prepare (type, 0.6f);
                                OscillatorState scalarOsc = osc;
                                float l[maxVoiceBlock], r[maxVoiceBlock], sl[maxVoiceBlock], sr[maxVoiceBlock];
                                wide::renderUnisonCopies (osc, w1, w2, in, l, r, n);
                                wide::renderUnisonCopiesScalar (scalarOsc, w1, w2, in, sl, sr, n);
                                const auto trace = ::testing::Message()
                                                   << "edge " << k << " copies " << count << " morph " << morph
                                                   << " warp " << type << " n " << n;
                                for (int s = 0; s < n; ++s)
                                {
                                    ASSERT_TRUE (sameValue (l[s], sl[s]))
                                        << trace << " sample " << s << ": " << l[s] << " against " << sl[s];
                                    ASSERT_TRUE (sameValue (r[s], sr[s]))
                                        << trace << " sample " << s << ": " << r[s] << " against " << sr[s];
                                }
                                // Wrapping is decided when the increment is added, so a copy that
                                // wrapped one sample early or late can give itself away here even
                                // after a block of a single sample.
                                for (int j = 0; j < count; ++j)
                                    ASSERT_TRUE (sameValue (osc.phases[j], scalarOsc.phases[j]))
                                        << trace << " copy " << j;
                            }
        });
}
