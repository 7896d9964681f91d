// The phase and amplitude warps at chosen amounts, and the fast power the bends use.

#include "engine/Pi.h"
#include "engine/Warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace ag;

namespace
{
// Checks single-value warps against numbers worked out by hand, then checks the block forms, the
// fused bends and the oscmath approximations against those single-value forms or the standard
// library. The three values here stand in for the oscillator outputs that the FM and ring warps
// read, so the expected figures in both case tables depend on them. Changing one means working
// those rows out again. The tests share nothing else and can run in any order.
const float outs[3] = { 0.5f, -0.25f, 1.0f };

struct PhaseCase
{
    int type;
    float amount;
    double phase;
    double expected;
};

struct AmplitudeCase
{
    int type;
    float amount;
    float x;
    float expected;
};
} // namespace

TEST (Warp, PhaseWarpsAtChosenAmounts)
{
    // Asymmetry at full amount moves the midpoint to m = 0.01: 0.005 is half way to it and gives
    // 0.25, while 0.505 is half way through the remaining 0.99 and gives 0.5 + 0.25 = 0.75. FM
    // from C at half amount adds 1.5 x 1.0 x 0.5, so 0.9 becomes 1.65 and wraps to 0.65.
    const PhaseCase cases[] = {
        { warpOff, 1.0f, 0.3, 0.3 },
        { warpSync, 0.0f, 0.3, 0.3 },
        { warpSync, 1.0f, 0.3, 0.4 },                   // frac (8 x 0.3)
        { warpBendUp, 1.0f, 0.25, std::pow (0.25, 0.25) },
        { warpBendDown, 1.0f, 0.5, std::pow (0.5, 4.0) },
        { warpBendDown, 0.5f, 0.0, 0.0 },
        { warpPwm, 0.0f, 0.6, 0.6 },
        { warpPwm, 1.0f, 0.04, 0.8 },                   // w = 0.05
        { warpPwm, 1.0f, 0.06, 0.0 },
        { warpAsym, 1.0f, 0.005, 0.25 },                // m = 0.01
        { warpAsym, 1.0f, 0.505, 0.75 },
        { warpMirror, 1.0f, 0.75, 0.25 },
        { warpMirror, 0.5f, 0.25, 0.25 },
        { warpPhaseDist, 1.0f, 0.25, 0.625 },           // 0.25 + 0.375 sin (pi / 2)
        { warpPhaseDist, 1.0f, 0.75, 0.375 },
        { warpQuantize, 1.0f, 0.7, 0.5 },               // two steps
        { warpQuantize, 0.0f, 0.5, 0.5 },               // 256 steps
        { warpFmA, 1.0f, 0.2, 0.95 },                   // + 1.5 x 0.5
        { warpFmB, 1.0f, 0.2, 0.825 },                  // - 0.375
        { warpFmC, 0.5f, 0.9, 0.65 },                   // + 0.75, wrapped
        { warpFmNoise, 1.0f, 0.1, 0.35 },               // noise 0.5: + 0.25
        { warpRingA, 1.0f, 0.3, 0.3 },                  // amplitude types leave the phase
        { warpRectify, 1.0f, 0.3, 0.3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (applyPhaseWarp (c.type, c.amount, c.phase, outs, 0.5f), c.expected, 2e-6)
            << "type " << c.type << " amount " << c.amount << " phase " << c.phase;
}

TEST (Warp, AmplitudeWarpsAtChosenAmounts)
{
    // Tube drive is expected as the clipped, driven input over the clipped drive. The drive is 1
    // at amount 0 and 10 at amount 1, so 0.1 at full amount becomes s (1) / s (10).
    const auto s = [] (float x) { return softClip (x); };
    // Partial amounts blend from the dry value towards the warped one. Ring B at 0.5 warps 0.8 to
    // 1.5 x -0.25 x 0.8 = -0.3, and half way from 0.8 to -0.3 is 0.25. Rectify at 0.5 warps 0.5 to
    // 2 x 0.5 - 0.64 = 0.36 and so gives 0.43.
    const AmplitudeCase cases[] = {
        { warpRingA, 1.0f, 0.8f, 0.8f * 1.5f * 0.5f },
        { warpRingB, 0.5f, 0.8f, 0.8f + (1.5f * -0.25f * 0.8f - 0.8f) * 0.5f },
        { warpRingC, 0.0f, 0.8f, 0.8f },
        { warpTubeDrive, 0.0f, 0.5f, s (0.5f) / s (1.0f) },
        { warpTubeDrive, 1.0f, 0.1f, s (1.0f) / s (10.0f) },
        { warpWavefold, 0.0f, 1.0f, 1.0f },             // still sin (x pi / 2) at amount 0
        { warpWavefold, 0.0f, 0.5f, 0.70710678f },
        { warpWavefold, 1.0f, 1.0f, 0.0f },             // sin (3 pi)
        { warpWavefold, 0.2f, 0.5f, 1.0f },             // sin (pi / 2)
        { warpBitcrush, 0.0f, 0.3f, std::round (0.3f * 256.0f) / 256.0f },
        { warpBitcrush, 1.0f, 0.1f, 0.0f },
        { warpBitcrush, 1.0f, 0.2f, 1.0f / 2.828427f },
        { warpRectify, 1.0f, 0.0f, -0.64f },            // a silent input gives -0.64 at full amount
        { warpRectify, 1.0f, -0.5f, 0.36f },
        { warpRectify, 0.5f, 0.5f, 0.5f + (1.0f - 0.64f - 0.5f) * 0.5f },
        { warpSync, 1.0f, 0.7f, 0.7f },                 // phase types leave the amplitude
    };
    for (const auto& c : cases)
        EXPECT_NEAR (applyAmplitudeWarp (c.type, c.amount, c.x, outs), c.expected, 2e-6f)
            << "type " << c.type << " amount " << c.amount << " x " << c.x;
}

TEST (Warp, BitcrushStepsFollowTheAmount)
{
    struct Case
    {
        float amount;
        double stepsPerUnit;
    };
    // c = 2^(8 - 6.5 a): 256 steps per unit at 0, 2^4.75 at 0.5, about 2.8 at 1.
    for (const Case c : { Case { 0.0f, 256.0 }, Case { 0.5f, std::exp2 (4.75) }, Case { 1.0f, std::exp2 (1.5) } })
    {
        // A set keeps one entry for each distinct output and holds them in ascending order, which
        // both the count and the spacing check below rely on.
        std::set<float> levels;
        // Inputs lie 1e-5 apart, far finer than the smallest step of 1/256, so the sweep cannot
        // jump over a level.
        for (int i = 0; i <= 100000; ++i)
            levels.insert (applyAmplitudeWarp (warpBitcrush, c.amount, (float) i / 100000.0f, outs));
        // Levels 0 .. round (c) inclusive on 0..1.
        EXPECT_EQ ((int) levels.size(), (int) std::round (c.stepsPerUnit) + 1) << c.amount;
        // Levels from inputs on 0..1 are not negative, so -1 marks that there is no earlier level
        // to measure from.
        float previous = -1.0f;
        for (const float v : levels)
        {
            if (previous >= 0.0f)
            {
                EXPECT_NEAR (v - previous, 1.0 / c.stepsPerUnit, 1e-5) << c.amount;
            }
            previous = v;
        }
    }
}

TEST (Warp, BlockFormsMatchTheOneShotForms)
{
    for (int type = 0; type < warpCount; ++type)
    {
        for (const float amount : { 0.0f, 0.37f, 1.0f })
        {
            PreparedWarp w;
            w.prepare (type, amount);
            double ph[8];
            float v[8];
            for (int j = 0; j < 8; ++j)
            {
                // Phases run from 0.01 to 0.885, inside the cycle, and amplitudes from -1 to 0.75.
                // The block calls overwrite both arrays, so the comparison computes each input
                // afresh with the same expressions.
                ph[j] = j / 8.0 + 0.01;
                v[j] = (float) j / 4.0f - 1.0f;
            }
            w.phaseBlock (ph, 8, outs, -0.3f);
            w.amplitudeBlock (v, 8, outs);
            for (int j = 0; j < 8; ++j)
            {
                // One kernel serves both forms, so they agree to the bit.
                EXPECT_EQ (ph[j], applyPhaseWarp (type, amount, j / 8.0 + 0.01, outs, -0.3f)) << type;
                EXPECT_EQ (v[j], applyAmplitudeWarp (type, amount, (float) j / 4.0f - 1.0f, outs)) << type;
            }
        }
    }
}

TEST (Warp, TwoBendsFoldIntoOne)
{
    PreparedWarp up, down;
    up.prepare (warpBendUp, 0.3f);
    down.prepare (warpBendDown, 0.8f);
    const double p = 0.61;
    // Taken before the fold, because fuseBends changes both warps and the two-step result could
    // not be computed afterwards.
    const double separate = down.phase (up.phase (p, outs, 0.0f), outs, 0.0f);
    fuseBends (up, down);
    // A power of a power is one power with the exponents multiplied, so the first bend takes over
    // the whole curve and the second is switched off.
    EXPECT_EQ (down.type, warpOff);
    EXPECT_NEAR (up.phase (p, outs, 0.0f), separate, 1e-9);
}

TEST (Warp, FastPowerStaysWithinAPartPerBillion)
{
    double worst = 0.0;
    // A full bend up has exponent 0.25 and a full bend down 4, so 16 is what two full bends down
    // come to once folded into one.
    for (const double e : { 0.25, 0.4, 0.77, 1.0, 1.9, 4.0, 16.0 })
        for (int i = 1; i <= 20000; ++i)
        {
            const double p = i / 20000.0;
            const double exact = std::pow (p, e);
            if (exact > 1e-290)
                worst = std::max (worst, std::abs (oscmath::powUnit (p, e) - exact) / exact);
        }
    EXPECT_LT (worst, 1e-9);
    EXPECT_EQ (oscmath::powUnit (0.0, 2.0), 0.0);

    // The two-lane form gives the same values.
    for (int i = 0; i <= 1000; ++i)
    {
        // The lanes get different values for most i, so a result landing in the wrong lane shows
        // up: i = 200 gives 0.2 and 1400 mod 1001 = 399, that is 0.399.
        const double p[2] = { i / 1000.0, (i * 7 % 1001) / 1000.0 };
        double q[2];
        oscmath::powUnit2 (p, 0.37, q);
        EXPECT_NEAR (q[0], oscmath::powUnit (p[0], 0.37), 1e-15) << p[0];
        EXPECT_NEAR (q[1], oscmath::powUnit (p[1], 0.37), 1e-15) << p[1];
    }
    EXPECT_NEAR (oscmath::powUnit (1.0, 3.0), 1.0, 1e-9);
}

TEST (Warp, TabulatedSineAndFractionalPart)
{
    // The sweep covers about 3.6 turns on either side of zero, so wrapping is tried for negative
    // and positive turns alike.
    for (int i = -5000; i <= 5000; ++i)
    {
        const double t = i * 0.000731;
        EXPECT_NEAR (oscmath::sinTurns (t), std::sin (twoPi * t), 4e-7) << t;
        EXPECT_NEAR (oscmath::frac (t), t - std::floor (t), 1e-15) << t;
        // The reference sine is taken of the same float, so that rounding t to float does not
        // count as an error of the fast form.
        EXPECT_NEAR (oscmath::sinTurnsFast ((float) t), std::sin (twoPi * (float) t), 1e-6) << t;
    }
    // NaN and values too large to have a fraction must still come out as a usable phase, here 0.
    EXPECT_EQ (oscmath::frac (std::nan ("")), 0.0);
    EXPECT_EQ (oscmath::frac (1e300), 0.0);

    // A tiny negative turn rounds its fractional part up to a whole 1.0: the sine still reads
    // inside its table (the sanitizers see a read past it) and gives sin (0).
    for (const double t : { -1e-20, -1e-300, -5e-324 })
    {
        ASSERT_EQ (oscmath::frac (t), 1.0) << t;
        EXPECT_NEAR (oscmath::sinTurns (t), 0.0, 1e-6) << t;
    }
}
