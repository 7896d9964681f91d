// What each rack module does to a signal: distortion shapes, the shifter's frequency move, delay
// times and ping-pong, reverb mixes, EQ gains, compressor curves and the utility's image modes.

#include "RackModuleTestSupport.h"

#include "engine/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ag;
using namespace ag::test;

namespace
{
constexpr double rate = 48000.0;

// A rack that is ready to run as soon as it is declared. Tests make a new one per measurement, so
// filter states, delay lines and followers from one run cannot colour the next.
struct PreparedRack
{
    EffectsRack rack;
    explicit PreparedRack (double sampleRate = rate, int block = 512) { rack.prepare (sampleRate, block); }
};

// The steady output of the distortion for a constant input x (the tone filter has settled).
float distortedLevel (int mode, float drive, float x, float mix = 1.0f)
{
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::distOn] = 1.0f;
    p[slot::distMode] = (float) mode;
    p[slot::distDrive] = drive;
    p[slot::distTone] = 1.0f;
    p[slot::distMix] = mix;
    Stereo s (4000);
    std::fill (s.left.begin(), s.left.end(), x);
    std::fill (s.right.begin(), s.right.end(), x);
    runModule (r.rack, EffectsRack::distortion, s, p);
    // The last of the 4000 samples stands for the settled level. Both sides get the same input, so
    // the left alone is read.
    return s.left.back();
}
} // namespace

//==============================================================================
struct DistortionCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int mode;
    float drive;
    // Receives 41 points of the curve: index 0 is x = -1, index 20 is x = 0 and index 40 is x =
    // +1. The checks below rely on these positions.
    std::function<void (const std::vector<float>& inputs, const std::vector<float>& outputs)> check;
};

class DistortionShape : public ::testing::TestWithParam<DistortionCase>
{
};

TEST_P (DistortionShape, TransferCurveHasItsCharacter)
{
    const auto& c = GetParam();
    std::vector<float> inputs, outputs;
    for (int i = -20; i <= 20; ++i)
    {
        inputs.push_back ((float) i / 20.0f);
        // Each point is a separate render through a new rack, so the curve has no memory of the
        // point before it.
        outputs.push_back (distortedLevel (c.mode, c.drive, inputs.back()));
    }
    c.check (inputs, outputs);
}

namespace
{
// Allows a drop of up to a millionth between neighbours, so rounding on a flat, saturated stretch
// does not count as folding. Fewer than two values pass.
bool nonDecreasing (const std::vector<float>& v)
{
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] < v[i - 1] - 1.0e-6f)
            return false;
    return true;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    Modes, DistortionShape,
    ::testing::Values (DistortionCase{ "TubeSaturatesMonotonicallyThroughZero", 0, 1.0f,
                                       [] (const auto& in, const auto& out)
                                       {
                                           EXPECT_TRUE (nonDecreasing (out));
                                           EXPECT_NEAR (out[20], 0.0f, 1.0e-6f); // x = 0: the bias is taken out again
                                           EXPECT_LT (peak (out, 0, (int) out.size()), 0.95f);
                                           EXPECT_NE (out[40], -out[0]); // the bias makes it asymmetric
                                       } },
                       DistortionCase{ "OverdriveIsOddAndNeverPassesPointEight", 1, 0.7f,
                                       [] (const auto& in, const auto& out)
                                       {
                                           EXPECT_TRUE (nonDecreasing (out));
                                           for (size_t i = 0; i < out.size(); ++i)
                                               EXPECT_NEAR (out[i], -out[out.size() - 1 - i], 1.0e-5f);
                                           EXPECT_LE (peak (out, 0, (int) out.size()), 0.8f + 1.0e-6f);
                                           EXPECT_GT (out[40], 0.75f);
                                       } },
                       DistortionCase{ "WavefoldFoldsBackAtHighDrive", 2, 1.0f,
                                       [] (const auto& in, const auto& out)
                                       {
                                           EXPECT_FALSE (nonDecreasing (out));
                                           EXPECT_LE (peak (out, 0, (int) out.size()), 0.8f + 1.0e-5f);
                                       } },
                       DistortionCase{ "BitcrushAtFullDriveHasEightLevelsAtUnitGain", 3, 1.0f,
                                       [] (const auto& in, const auto& out)
                                       {
                                           for (size_t i = 0; i < out.size(); ++i)
                                           {
                                               EXPECT_NEAR (out[i], std::round (in[i] * 8.0f) / 8.0f, 1.0e-5f) << in[i];
                                           }
                                       } },
                       DistortionCase{ "BitcrushAtZeroDriveIsTransparent", 3, 0.0f,
                                       [] (const auto& in, const auto& out)
                                       {
                                           for (size_t i = 0; i < out.size(); ++i)
                                               EXPECT_NEAR (out[i], in[i], 1.0e-4f);
                                       } }),
    [] (const auto& info) { return std::string (info.param.name); });

namespace
{
RackParams rectifyParams (float drive, float mix = 1.0f)
{
    auto p = defaultRackParams();
    p[slot::distOn] = 1.0f;
    p[slot::distMode] = 4.0f;
    p[slot::distDrive] = drive;
    p[slot::distTone] = 1.0f;
    p[slot::distMix] = mix;
    return p;
}

float largest (const std::vector<float>& v, size_t from = 0)
{
    float m = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        m = std::max (m, std::abs (v[i]));
    return m;
}
} // namespace

// Rectifying maps silence to a constant; the mode takes that constant out again, so a rack with it
// switched on is silent while nothing plays: from the start, after a sound, and after a reset.
TEST (RackDistortion, RectifyGivesSilenceForSilence)
{
    for (const float mix : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (mix);
        const auto p = rectifyParams (0.5f, mix);
        PreparedRack r;

        Stereo silence (24000);
        runRack (r.rack, silence, p);
        EXPECT_EQ (largest (silence.left), 0.0f);
        EXPECT_EQ (largest (silence.right), 0.0f);

        // A loud sine, then silence: the offset the sound leaves dies away within the settling time.
        auto played = sine (220.0, rate, 24000, 0.5f);
        played.left.resize (72000, 0.0f);
        played.right.resize (72000, 0.0f);
        runRack (r.rack, played, p);
        EXPECT_GT (largest (played.left), 0.5f);
        EXPECT_LT (largest (played.left, 24000 + 24000), 1.0e-4f);
        EXPECT_LT (largest (played.right, 24000 + 24000), 1.0e-4f);

        // A reset in the middle of the sound (a panic) leaves no offset at all.
        auto cut = sine (220.0, rate, 12000, 0.5f);
        runRack (r.rack, cut, p);
        r.rack.reset();
        Stereo after (4800);
        runRack (r.rack, after, p);
        EXPECT_EQ (largest (after.left), 0.0f);
        EXPECT_EQ (largest (after.right), 0.0f);
    }
}

// Apart from the constant, a sine comes out as before: 2 softClip (|k x|) - 0.5 minus its mean,
// through the tone low-pass, at 0.8; and rectifying stays even (the sine's negative, the same).
TEST (RackDistortion, RectifyKeepsTheRectifiedShapeWithoutItsMean)
{
    for (const float drive : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (drive);
        const auto p = rectifyParams (drive);
        const int n = 48000;
        const double frequency = 187.5; // 256 samples a period
        const auto input = sine (frequency, rate, n, 0.5f);

        PreparedRack r;
        auto output = input;
        runModule (r.rack, EffectsRack::distortion, output, p);

        PreparedRack mirrored;
        auto negative = input;
        for (auto* channel : { &negative.left, &negative.right })
            for (auto& v : *channel)
                v = -v;
        runModule (mirrored.rack, EffectsRack::distortion, negative, p);

        const float k = 40.0f * drive * drive + 1.0f;
        std::vector<float> shape ((size_t) n);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += shape[(size_t) i] = 2.0f * softClip (std::abs (k * input.left[(size_t) i])) - 0.5f;
        const float mean = (float) (sum / n); // whole periods
        const float g = 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * 18000.0f / (float) rate);
        float tone = 0.0f;
        double error = 0.0, power = 0.0;
        for (int i = 0; i < n; ++i)
        {
            tone += (shape[(size_t) i] - mean - tone) * g;
            if (i < n / 2) // the blocker has settled after half a second
                continue;
            const float expected = 0.8f * tone;
            error += std::pow (output.left[(size_t) i] - expected, 2.0);
            power += std::pow (expected, 2.0);
            ASSERT_NEAR (negative.left[(size_t) i], output.left[(size_t) i], 1.0e-6f) << i;
        }
        EXPECT_LT (std::sqrt (error / power), 0.02) << "the shape differs from the rectified sine";
        EXPECT_EQ (output.left, output.right);
    }
}

TEST (RackDistortion, BitcrushHoldsForUpToTwentyFiveSamples)
{
    // Drive 1: 25-sample hold. A ramp then changes the held value only every 25 samples, so the
    // output (after the tone filter at its brightest) keeps moving the same way for 25 samples
    // after each step and the steps are 25 samples apart.
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::distOn] = 1.0f;
    p[slot::distMode] = 3.0f;
    p[slot::distDrive] = 1.0f;
    p[slot::distTone] = 1.0f;
    p[slot::distMix] = 1.0f;

    // A ramp of 0.002 per sample, so one hold of 25 samples spans 0.05.
    Stereo s (1000);
    for (int i = 0; i < s.size(); ++i)
        s.left[(size_t) i] = s.right[(size_t) i] = -1.0f + 2.0f * (float) i / 1000.0f;
    runModule (r.rack, EffectsRack::distortion, s, p);

    // The held value changes at frames 24, 49, 74, ... (the counter reaches 25 there).
    int changes = 0;
    // Starts after the first step at 24, where the filter is still settling from the beginning of
    // the signal.
    for (int i = 30; i < 990; ++i)
    {
        const float rise = s.left[(size_t) i] - s.left[(size_t) i - 1];
        const float before = s.left[(size_t) i - 1] - s.left[(size_t) i - 2];
        // A new step shows as a rise at least five times the one before it. Inside a hold the tone
        // filter's approach slows down bit by bit, so those rises do not qualify.
        if (rise > 1.0e-3f && before < rise * 0.2f)
        {
            EXPECT_EQ ((i + 1) % 25, 0) << i;
            ++changes;
        }
    }
    // Full drive also rounds to steps of 0.125, more than the 0.05 a hold moves, so not every hold
    // changes the output. A ramp across -1 .. 1 passes about 16 levels, hence a bound well below
    // the number of holds. It also keeps the loop from passing without having found a step.
    EXPECT_GT (changes, 10);
}

TEST (RackDistortion, MixZeroLeavesTheSignalUnchanged)
{
    // Compared exactly: at mix 0 not even rounding from the wet path may reach the output.
    for (int mode = 0; mode < 5; ++mode)
        EXPECT_EQ (distortedLevel (mode, 1.0f, 0.37f, 0.0f), 0.37f) << mode;
}

//==============================================================================
struct ShiftCase
{
    // Mode 0 moves both sides up, 1 moves both down, and 2 moves the left up and the right down.
    int mode;
    double expectedLeft, expectedRight;
};

class FrequencyShift : public ::testing::TestWithParam<ShiftCase>
{
};

TEST_P (FrequencyShift, MovesASineByTheSetAmount)
{
    // Amount sqrt(0.1) is a shift of 2000 x 0.1 = 200 Hz.
    const auto& c = GetParam();
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::shiftOn] = 1.0f;
    p[slot::shiftMode] = (float) c.mode;
    p[slot::shiftAmt] = std::sqrt (0.1f);
    p[slot::shiftMix] = 1.0f;

    // Half a second of 1000 Hz; the measurements skip the first 4000 samples while the shifter
    // settles.
    auto s = sine (1000.0, rate, 24000, 0.5f);
    runModule (r.rack, EffectsRack::frequencyShifter, s, p);
    EXPECT_NEAR (dominantFrequency (s.left, rate, 4000), c.expectedLeft, 2.0);
    EXPECT_NEAR (dominantFrequency (s.right, rate, 4000), c.expectedRight, 2.0);
    // A single sideband: the level stays.
    EXPECT_NEAR (rms (s.left, 4000, 24000), 0.5f / std::sqrt (2.0f), 0.02f);
}

INSTANTIATE_TEST_SUITE_P (Modes, FrequencyShift,
                          ::testing::Values (ShiftCase { 0, 1200.0, 1200.0 }, ShiftCase { 1, 800.0, 800.0 },
                                             ShiftCase { 2, 1200.0, 800.0 }));

// Level of one frequency in samples start .. end (Hann-windowed correlation), as a peak amplitude.
float levelAt (const std::vector<float>& x, double sampleRate, double frequency, int start, int end)
{
    // Correlates with a cosine and a sine, so the phase of the tone does not matter. A sine of
    // amplitude A gives A / 2 times the window's sum, which is why the result is doubled and
    // divided by that sum. The range must hold at least two samples and lie inside the vector.
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const int n = end - start;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        const double angle = 2.0 * juce::MathConstants<double>::pi * frequency * (start + i) / sampleRate;
        re += w * x[(size_t) (start + i)] * std::cos (angle);
        im += w * x[(size_t) (start + i)] * std::sin (angle);
        windowSum += w;
    }
    return (float) (2.0 * std::sqrt (re * re + im * im) / windowSum);
}

// A 200 Hz shift keeps one sideband across the band: the other stays far below it, low notes and
// high ones alike, in both directions and on both sides of "Bode Stereo".
TEST (RackShifter, TheOppositeSidebandStaysFarBelowTheWantedOne)
{
    // Says for each side which way the tone should go, so that both mirror images can be measured.
    struct Mode
    {
        int mode;
        bool leftUp, rightUp;
    };
    for (const auto m : { Mode{ 0, true, true }, Mode{ 1, false, false }, Mode{ 2, true, false } })
    {
        // At 100 Hz the lower sideband is at -100 Hz. The correlation has the same size for a
        // frequency and its negative, so the level at 100 Hz is what gets measured. At 20000 Hz
        // the upper one is at 20200 Hz, still below half the rate.
        for (const double f : { 100.0, 300.0, 1000.0, 3000.0, 5000.0, 8000.0, 12000.0, 16000.0, 20000.0 })
        {
            PreparedRack r;
            auto p = defaultRackParams();
            p[slot::shiftOn] = 1.0f;
            p[slot::shiftMode] = (float) m.mode;
            p[slot::shiftAmt] = std::sqrt (0.1f);
            p[slot::shiftMix] = 1.0f;
            // With the first 4800 samples skipped, 24000 remain. The window then resolves a few
            // Hz, far finer than the 400 Hz between the two sidebands.
            auto s = sine (f, rate, 28800, 0.5f);
            runModule (r.rack, EffectsRack::frequencyShifter, s, p);

            for (const bool left : { true, false })
            {
                const bool up = left ? m.leftUp : m.rightUp;
                const auto& out = left ? s.left : s.right;
                const float wanted = levelAt (out, rate, up ? f + 200.0 : f - 200.0, 4800, 28800);
                const float unwanted = levelAt (out, rate, up ? f - 200.0 : f + 200.0, 4800, 28800);
                SCOPED_TRACE (testing::Message() << "mode " << m.mode << (left ? " left " : " right ") << f << " Hz");
                // The wanted level is checked as well, since a ratio alone would accept two
                // sidebands that are both too quiet.
                EXPECT_NEAR (wanted, 0.5f, 0.01f);
                // -40 dB is a hundredth of the amplitude: at most about 0.005 beside 0.5.
                EXPECT_LT (decibels (unwanted / wanted), -40.0f);
            }
        }
    }
}

TEST (RackShifter, ZeroShiftAtFullMixIsAnAllpassCopy)
{
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::shiftOn] = 1.0f;
    p[slot::shiftAmt] = 0.0f;
    p[slot::shiftMix] = 1.0f;
    const auto input = sine (700.0, rate, 12000, 0.5f);
    auto s = input;
    runModule (r.rack, EffectsRack::frequencyShifter, s, p);
    // The phase still changes at zero shift, so the samples differ from the input although level
    // and frequency, checked next, stay the same.
    EXPECT_FALSE (s == input);
    EXPECT_NEAR (rms (s.left, 2000, 12000), rms (input.left, 2000, 12000), 0.01f);
    EXPECT_NEAR (dominantFrequency (s.left, rate, 2000), 700.0, 2.0);
}

//==============================================================================
TEST (RackChorusAndPhaser, ChangeTheSoundAtMixAndStayDryAtMixZero)
{
    struct Case
    {
        // Type picks the module; the two keys are the slots of its switch and its mix, so one body
        // can test both modules.
        int type, onKey, mixKey;
    };
    for (const auto& c : { Case { EffectsRack::chorus, slot::chorOn, slot::chorMix },
                           Case { EffectsRack::phaser, slot::phasOn, slot::phasMix } })
    {
        auto p = defaultRackParams();
        p[c.onKey] = 1.0f;
        const auto input = noise (24000, 0.5f, 5);

        p[c.mixKey] = 1.0f;
        // The wet and the dry run have a rack each, so the dry one has no modulated signal left in
        // its lines.
        PreparedRack wet;
        auto s = input;
        runModule (wet.rack, c.type, s, p);
        float difference = 0.0f;
        for (int i = 0; i < s.size(); ++i)
            difference = std::max (difference, std::abs (s.left[(size_t) i] - input.left[(size_t) i]));
        // The largest deviation anywhere in the render counts, so one clear difference is enough
        // to show the effect works.
        EXPECT_GT (difference, 0.05f) << c.type;

        p[c.mixKey] = 0.0f;
        PreparedRack dry;
        auto d = input;
        runModule (dry.rack, c.type, d, p);
        for (int i = 4800; i < d.size(); ++i) // after the mix has glided from its prepared value
            ASSERT_NEAR (d.left[(size_t) i], input.left[(size_t) i], 1.0e-5f) << c.type << " " << i;
    }
}

//==============================================================================
namespace
{
// Where the first echo of an impulse lands (index of the largest output after the impulse).
int firstEchoAt (EffectsRack& rack, RackParams p, double bpm, int length)
{
    // The parameters are a copy, so these settings do not reach the caller. Plain mode without
    // feedback leaves a single echo to find.
    p[slot::dlyOn] = 1.0f;
    p[slot::dlyMode] = 0.0f;
    p[slot::dlyFb] = 0.0f;
    p[slot::dlyMix] = 1.0f;
    Stereo s (length);
    s.left[0] = s.right[0] = 1.0f;
    runModule (rack, EffectsRack::delay, s, p, 512, bpm);
    // Begins at 1 so that the impulse itself is not taken for its echo. Equal levels keep the
    // earlier index, and a silent output gives 1.
    int best = 1;
    for (int i = 1; i < length; ++i)
        if (std::abs (s.left[(size_t) i]) > std::abs (s.left[(size_t) best]))
            best = i;
    return best;
}
} // namespace

struct DelayTimeCase
{
    int timeIndex;
    double bpm;
    // A quarter note lasts 60 / bpm seconds. At 128 BPM that is 22500 samples, and 3/16 is three
    // quarters of it, 16875.
    int expectedSamples;
};

class DelayTime : public ::testing::TestWithParam<DelayTimeCase>
{
};

TEST_P (DelayTime, EchoLandsAtTheTempoSyncedLength)
{
    const auto& c = GetParam();
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::dlyTime] = (float) c.timeIndex;
    // The extra 2000 samples let a late echo show up as a wrong index instead of falling off the
    // end.
    EXPECT_EQ (firstEchoAt (r.rack, p, c.bpm, c.expectedSamples + 2000), c.expectedSamples);
}

// The clamps in numbers: a bar at 20 BPM would be 576000 samples but comes out at 383996, four
// short of 8 seconds. 5 BPM counts as 20, so 1/16 is 144000 / 4 = 36000. At 100000 BPM 1/16 would
// be 7.2 samples and is raised to 16.
INSTANTIATE_TEST_SUITE_P (
    Tempi, DelayTime,
    ::testing::Values (DelayTimeCase { 2, 128.0, 16875 },   // 3/16 at 128 BPM
                       DelayTimeCase { 3, 120.0, 24000 },   // 1/4 at 120
                       DelayTimeCase { 0, 200.0, 3600 },    // 1/16 at 200
                       DelayTimeCase { 5, 90.0, 64000 },    // 1/2 at 90
                       DelayTimeCase { 6, 20.0, 383996 },   // 1 bar at 20 BPM would be 12 s: held to the line
                       DelayTimeCase { 0, 5.0, 36000 },     // tempi below 20 count as 20
                       DelayTimeCase { 0, 100000.0, 16 })); // never shorter than 16 samples

TEST (RackDelay, GlidesToANewTimeButJumpsAfterBeingSwitchedOff)
{
    auto p = defaultRackParams();
    p[slot::dlyTime] = 3.0f; // 1/4 at 120 BPM: 24000
    PreparedRack r;
    // Runs the delay on silence first, so it has a current length of 24000 to glide away from and
    // nothing in its line to be mistaken for an echo.
    Stereo silence (30000);
    auto running = p;
    running[slot::dlyOn] = 1.0f;
    runModule (r.rack, EffectsRack::delay, silence, running, 512, 120.0);

    // Switched to 1/8 while running: the length glides, so the echo comes later than 12000.
    p[slot::dlyTime] = 1.0f;
    // The same rack goes on running. The impulse comes back while the length is still moving, so
    // it lands between the new time and the old one.
    const int glided = firstEchoAt (r.rack, p, 120.0, 30000);
    EXPECT_GT (glided, 12010);
    EXPECT_LT (glided, 24000);

    // One block switched off drops the current length: the next echo is exactly on time.
    Stereo one (512);
    // The default parameters leave the delay off. This has to be a run of its own, since the
    // length is dropped by processing with the module off.
    runModule (r.rack, EffectsRack::delay, one, defaultRackParams(), 512, 120.0);
    EXPECT_EQ (firstEchoAt (r.rack, p, 120.0, 14000), 12000);
}

TEST (RackDelay, PingPongBouncesBetweenTheSides)
{
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::dlyOn] = 1.0f;
    p[slot::dlyMode] = 1.0f;
    p[slot::dlyTime] = 3.0f; // 24000 at 120 BPM
    p[slot::dlyFb] = 0.5f;
    p[slot::dlyTone] = 1.0f;
    p[slot::dlyMix] = 1.0f;

    // A click on the right only: the input enters the left line as (l + r) / 2.
    Stereo s (24000 * 3 + 4000);
    // One side only, so that the halving of the mono input can be told from a plain left and right
    // delay.
    s.right[0] = 1.0f;
    runModule (r.rack, EffectsRack::delay, s, p, 512, 120.0);

    // Looks 200 samples to either side, because the filter in the loop may smear or move the peak
    // a little.
    const auto around = [&] (const std::vector<float>& ch, int centre)
    { return peak (ch, centre - 200, centre + 200); };
    // (0 + 1) / 2 = 0.5 arrives on the left after one length. The next echoes pass through the
    // feedback again, so their bounds shrink to 0.1 and 0.02; they check the side and that
    // something is there, not an exact level.
    EXPECT_NEAR (around (s.left, 24000), 0.5f, 0.01f);
    EXPECT_LT (around (s.right, 24000), 0.01f);
    EXPECT_GT (around (s.right, 48000), 0.1f);
    EXPECT_LT (around (s.left, 48000), 0.01f);
    EXPECT_GT (around (s.left, 72000), 0.02f);
    EXPECT_LT (around (s.right, 72000), 0.01f);
}

TEST (RackDelay, TapeWowStaysInsideTheLineAtTheLongestTime)
{
    // 1 bar at 20 BPM holds the length at the end of the line; the wow stretches it further.
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::dlyOn] = 1.0f;
    p[slot::dlyMode] = 2.0f;
    p[slot::dlyTime] = 6.0f;
    p[slot::dlyFb] = 0.98f;
    p[slot::dlyMix] = 1.0f;
    // Nine seconds, one more than the line holds, so the last second carries the first echo on top
    // of the noise. Two unrelated signals of equal level add to 1.41 times the rms, which is why
    // the last check can ask for 1.3.
    auto s = noise (8 * 48000 + 48000, 0.5f, 12);
    runModule (r.rack, EffectsRack::delay, s, p, 512, 20.0);
    // The bound of 10 catches a feedback run-away as well as reads that leave the line. The first
    // bad sample stops the test.
    for (int i = 0; i < s.size(); ++i)
        ASSERT_TRUE (std::isfinite (s.left[(size_t) i]) && std::abs (s.left[(size_t) i]) < 10.0f) << i;
    // The echo of the noise's first seconds arrives: the line was read, not silence.
    EXPECT_GT (rms (s.left, 8 * 48000, 8 * 48000 + 24000), rms (s.left, 0, 24000) * 1.3f);
}

//==============================================================================
struct ReverbCase
{
    int type;
    // Size and damping are what the rack is set to; roomSize and expectedDamping are what the
    // reference reverb has to be given to sound the same. Each type maps the size in its own way:
    // full size is 0.90 for type 1 but 0.999 for type 3.
    float size, damping, roomSize, expectedDamping;
};

class AlgorithmicReverb : public ::testing::TestWithParam<ReverbCase>
{
};

// Runs the rack beside a plain juce::Reverb with the values the rack should derive, then mixes the
// reference by hand. Any wrong mapping or mix gain shows up as a difference in the samples.
TEST_P (AlgorithmicReverb, MixesHalfTheDryWithPointSixOfTheSpace)
{
    const auto& c = GetParam();
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::revOn] = 1.0f;
    p[slot::revType] = (float) c.type;
    p[slot::revSize] = c.size;
    p[slot::revDamp] = c.damping;
    p[slot::revWidth] = 0.7f;
    p[slot::revMix] = 1.0f;

    juce::Reverb::Parameters rp;
    rp.roomSize = c.roomSize;
    rp.damping = c.expectedDamping;
    // The reference gives the wet signal alone, so the two mix gains can be applied in the
    // comparison below.
    rp.wetLevel = 1.0f;
    rp.dryLevel = 0.0f;
    rp.width = 0.7f;
    // A prepared rack starts at its settings rather than gliding from the framework's defaults:
    // setting the rate after the parameters settles the reference's smoothers the same way.
    juce::Reverb reference;
    reference.setParameters (rp);
    reference.setSampleRate (rate);

    // The input stays untouched as the dry part; the rack and the reference overwrite a copy each.
    const auto input = noise (8192, 0.5f, 8);
    auto s = input;
    auto wet = input;
    runModule (r.rack, EffectsRack::reverb, s, p);
    // The reference is run in blocks of 512. 8192 is exactly 16 of them, so the fixed length never
    // runs past the end.
    for (int start = 0; start < wet.size(); start += 512)
    {
        reference.setParameters (rp);
        reference.processStereo (wet.left.data() + start, wet.right.data() + start, 512);
    }

    for (int i = 0; i < s.size(); ++i)
    {
        ASSERT_NEAR (s.left[(size_t) i], 0.5f * input.left[(size_t) i] + 0.6f * wet.left[(size_t) i], 1.0e-5f) << i;
        ASSERT_NEAR (s.right[(size_t) i], 0.5f * input.right[(size_t) i] + 0.6f * wet.right[(size_t) i], 1.0e-5f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Spaces, AlgorithmicReverb,
                          ::testing::Values (ReverbCase { 0, 0.0f, 0.4f, 0.25f, 0.4f },     // Room
                                             ReverbCase { 1, 1.0f, 0.8f, 0.90f, 0.4f },     // Plate halves the damping
                                             ReverbCase { 2, 0.5f, 0.3f, 0.84f, 0.3f },     // Hall
                                             ReverbCase { 3, 1.0f, 0.6f, 0.999f, 0.6f }));  // Vast

TEST (RackReverb, MixZeroIsDry)
{
    // Covers one type more than the algorithmic cases above.
    for (int type = 0; type < 5; ++type)
    {
        EffectsRack rack;
        // The hall is loaded before the rack is prepared, which is why this test does not use
        // PreparedRack: that one prepares in its constructor.
        rack.loadBuiltInHall();
        rack.prepare (rate, 512);
        auto p = defaultRackParams();
        p[slot::revOn] = 1.0f;
        p[slot::revType] = (float) type;
        p[slot::revMix] = 0.0f;
        const auto input = noise (4096, 0.5f, 1);
        auto s = input;
        runModule (rack, EffectsRack::reverb, s, p);
        // Equal to the last bit on both sides, so no reverb type may leave a residue at mix 0.
        EXPECT_TRUE (s == input) << type;
    }
}

//==============================================================================
struct EqCase
{
    // The slot of the band gain to set; the other bands keep their defaults, so the change
    // measured belongs to this band.
    int key;
    float decibelsSet;
    double frequency;
    float expectedDb, tolerance;
};

class RackEq : public ::testing::TestWithParam<EqCase>
{
};

TEST_P (RackEq, ChangesTheLevelByAboutTheSetAmount)
{
    const auto& c = GetParam();
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::eqOn] = 1.0f;
    p[c.key] = c.decibelsSet;
    // At amplitude 0.1 even a 12 dB boost, about four times, stays near 0.4 and clear of full
    // scale.
    const auto input = sine (c.frequency, rate, 48000, 0.1f);
    auto s = input;
    runModule (r.rack, EffectsRack::eq, s, p);
    // The second half of the signal is compared with the same stretch of the input, after the
    // filter's start has died away.
    const float change = decibels (rms (s.left, 24000, 48000) / rms (input.left, 24000, 48000));
    EXPECT_NEAR (change, c.expectedDb, c.tolerance);
    // Both channels carry the same sine, so any gap between them would mean their filters differ.
    EXPECT_NEAR (decibels (rms (s.right, 24000, 48000) / rms (input.right, 24000, 48000)), change, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (
    Bands, RackEq,
    ::testing::Values (EqCase { slot::eqLow, 12.0f, 30.0, 12.0f, 1.0f },    // below the 120 Hz shelf: the full boost
                       EqCase { slot::eqLow, 12.0f, 120.0, 6.0f, 1.5f },    // at its corner: about half
                       EqCase { slot::eqLow, -12.0f, 30.0, -12.0f, 1.0f },
                       EqCase { slot::eqLow, 12.0f, 5000.0, 0.0f, 0.3f },   // far above: untouched
                       EqCase { slot::eqHigh, 12.0f, 8000.0, 6.0f, 1.5f },
                       EqCase { slot::eqHigh, 12.0f, 20000.0, 12.0f, 1.5f },
                       EqCase { slot::eqHigh, 12.0f, 200.0, 0.0f, 0.3f },
                       EqCase { slot::eqMid, 9.0f, 1000.0, 9.0f, 0.2f },    // the peak at its centre
                       EqCase { slot::eqMid, -9.0f, 1000.0, -9.0f, 0.2f },
                       EqCase { slot::eqMid, 0.0f, 1000.0, 0.0f, 0.01f }));

TEST (RackEq, FollowsTheMidFrequency)
{
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::eqOn] = 1.0f;
    p[slot::eqMid] = 12.0f;
    // Moves the peak away from the 1000 Hz used in the cases above. If the setting were ignored,
    // 4000 Hz would get only the skirt of the bell and miss the 12 dB.
    p[slot::eqMidF] = 4000.0f;
    const auto input = sine (4000.0, rate, 24000, 0.1f);
    auto s = input;
    runModule (r.rack, EffectsRack::eq, s, p);
    EXPECT_NEAR (decibels (rms (s.left, 12000, 24000) / rms (input.left, 12000, 24000)), 12.0f, 0.3f);
}

//==============================================================================
namespace
{
// Output level in dB of a steady sine after the compressor.
float compressedLevel (RackParams p, float inputDb, double frequency = 1000.0)
{
    // The parameters are a copy: this switches the module on and leaves threshold, ratio and times
    // to the caller.
    PreparedRack r;
    p[slot::compOn] = 1.0f;
    // Turns dB into amplitude: -6 dB is about 0.501.
    auto s = sine (frequency, rate, 96000, std::pow (10.0f, inputDb / 20.0f));
    runModule (r.rack, EffectsRack::compressor, s, p);
    // Measures the last half second of two, when the gain no longer moves with the start of the
    // tone. Being a peak, it compares directly with the input level in dB.
    return decibels (peak (s.left, 72000, 96000));
}
} // namespace

struct CompressorCase
{
    float threshold, ratio, inputDb;
};

class SingleBandCompressor : public ::testing::TestWithParam<CompressorCase>
{
};

TEST_P (SingleBandCompressor, FollowsTheStaticCurve)
{
    // Fast attack and slow release: the follower sits at the sine's peak, so the peak comes out
    // at threshold + (level - threshold) / ratio above the threshold, unchanged below it.
    const auto& c = GetParam();
    auto p = defaultRackParams();
    p[slot::compThresh] = c.threshold;
    p[slot::compRatio] = c.ratio;
    p[slot::compAtk] = 0.1f;
    p[slot::compRel] = 1000.0f;
    p[slot::compGain] = 0.0f;
    p[slot::compAmt] = 1.0f;

    // For -24 dB, ratio 4 and an input of -6 the level is 18 dB over, which becomes 4.5, so -19.5
    // comes out. Ratio 20 at -12 with a 0 dB input gives -11.4, close to a limiter. Ratio 1
    // returns the input.
    const float expected = c.inputDb > c.threshold ? c.threshold + (c.inputDb - c.threshold) / c.ratio : c.inputDb;
    // The tolerance leaves room for the follower sagging a little between the peaks of the sine.
    EXPECT_NEAR (compressedLevel (p, c.inputDb), expected, 0.6f);
}

INSTANTIATE_TEST_SUITE_P (Curves, SingleBandCompressor,
                          ::testing::Values (CompressorCase { -24.0f, 4.0f, -6.0f }, CompressorCase { -24.0f, 2.0f, -6.0f },
                                             CompressorCase { -12.0f, 20.0f, 0.0f }, CompressorCase { -24.0f, 1.0f, -6.0f },
                                             CompressorCase { -18.0f, 4.0f, -40.0f })); // quiet material is never raised

TEST (RackCompressor, RatioOneAndAmountZeroAreNeutral)
{
    const auto input = noise (8192, 0.9f, 6);
    for (int mode = 0; mode < 2; ++mode)
    {
        auto p = defaultRackParams();
        p[slot::compOn] = 1.0f;
        p[slot::compMode] = (float) mode;
        p[slot::compGain] = 0.0f;

        p[slot::compAmt] = 0.0f;
        PreparedRack a;
        auto s = input;
        runModule (a.rack, EffectsRack::compressor, s, p);
        // At amount 0 the output must equal the input bit for bit, in both modes.
        EXPECT_TRUE (s == input) << mode;

        // Ratio 1 is exact for the single band alone. The multiband mode splits and sums the
        // signal, so the next test checks that case within 0.3 dB.
        if (mode == 0)
        {
            p[slot::compAmt] = 1.0f;
            p[slot::compRatio] = 1.0f;
            PreparedRack b;
            auto t = input;
            runModule (b.rack, EffectsRack::compressor, t, p);
            EXPECT_TRUE (t == input);
        }
    }
}

TEST (RackCompressor, MultibandLiftsAQuietBandByAtMostTwelveDecibels)
{
    auto p = defaultRackParams();
    p[slot::compMode] = 1.0f;
    // With the threshold at 0 dB both test tones lie below it, so what is measured is the upward
    // lift and not the reduction of loud peaks.
    p[slot::compThresh] = 0.0f;
    // Ratio 20 gives 1 - 1 / 20 = 0.95, the middle factor in the sum below.
    p[slot::compRatio] = 20.0f;
    p[slot::compAtk] = 1.0f;
    p[slot::compRel] = 100.0f;
    p[slot::compGain] = 0.0f;
    p[slot::compAmt] = 1.0f;

    EXPECT_NEAR (compressedLevel (p, -40.0f), -28.0f, 0.7f); // 0.5 x 0.95 x 40 dB would be 19: capped at 12
    EXPECT_NEAR (compressedLevel (p, -80.0f), -80.0f, 0.7f); // below -70 dB nothing is lifted
    p[slot::compRatio] = 1.0f;
    EXPECT_NEAR (compressedLevel (p, -40.0f), -40.0f, 0.3f); // ratio 1: the bands just sum back
}

//==============================================================================
struct ImageCase
{
    const char* name;
    int mode;
    float width, pan;
    float expectedLeft, expectedRight;
};

class UtilityImage : public ::testing::TestWithParam<ImageCase>
{
};

// Width scales the side before left = mid + side and right = mid - side: width 2 gives 0.4 + 0.4 =
// 0.8 and 0.4 - 0.4 = 0. Side only gives 0.2 and -0.2. A hard pan silences the far side and leaves
// the near one at its own level, 0.6 on the left, with no boost.
TEST_P (UtilityImage, PlacesMidAndSideAsSet)
{
    // Constant input L = 0.6, R = 0.2: mid 0.4, side 0.2.
    const auto& c = GetParam();
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::utilOn] = 1.0f;
    p[slot::utilMs] = (float) c.mode;
    p[slot::utilWidth] = c.width;
    p[slot::utilPan] = c.pan;
    Stereo s (256);
    std::fill (s.left.begin(), s.left.end(), 0.6f);
    std::fill (s.right.begin(), s.right.end(), 0.2f);
    runModule (r.rack, EffectsRack::utility, s, p);
    // The tolerance also covers the centre gain, which is about 0.00001 below 1.
    EXPECT_NEAR (s.left.back(), c.expectedLeft, 1.0e-4f);
    EXPECT_NEAR (s.right.back(), c.expectedRight, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Modes, UtilityImage,
                          ::testing::Values (ImageCase { "Stereo", 0, 1.0f, 0.0f, 0.6f, 0.2f },
                                             ImageCase { "WidthZeroIsMono", 0, 0.0f, 0.0f, 0.4f, 0.4f },
                                             ImageCase { "WidthTwo", 0, 2.0f, 0.0f, 0.8f, 0.0f },
                                             ImageCase { "MidOnlyIgnoresWidth", 1, 2.0f, 0.0f, 0.4f, 0.4f },
                                             ImageCase { "SideOnly", 2, 1.0f, 0.0f, 0.2f, -0.2f },
                                             ImageCase { "Swap", 3, 1.0f, 0.0f, 0.2f, 0.6f },
                                             ImageCase { "PanHardLeft", 0, 1.0f, -1.0f, 0.6f, 0.0f },
                                             ImageCase { "PanHardRight", 0, 1.0f, 1.0f, 0.0f, 0.2f }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (RackUtility, WidthZeroGivesIdenticalChannels)
{
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::utilOn] = 1.0f;
    p[slot::utilWidth] = 0.0f;
    auto s = noise (4096, 0.8f, 2);
    runModule (r.rack, EffectsRack::utility, s, p);
    // Compared exactly: both sides must come from the same sum, not from two results that merely
    // lie close together.
    EXPECT_EQ (s.left, s.right);
}

TEST (RackUtility, GainAndCentrePan)
{
    PreparedRack r;
    auto p = defaultRackParams();
    p[slot::utilOn] = 1.0f;
    p[slot::utilGain] = -6.0f;
    Stereo s (64);
    std::fill (s.left.begin(), s.left.end(), 0.5f);
    std::fill (s.right.begin(), s.right.end(), 0.5f);
    runModule (r.rack, EffectsRack::utility, s, p);
    const float centre = 1.4142f * std::cos (juce::MathConstants<float>::pi / 4.0f); // just under 1
    // Half of -6 dB, about 0.2506, times the centre gain. A centre gain of exactly 1 would differ
    // by about 2.4e-6, so the tolerance is tight enough to tell the two apart.
    EXPECT_NEAR (s.left.back(), 0.5f * std::pow (10.0f, -6.0f / 20.0f) * centre, 1.0e-6f);
    EXPECT_LT (centre, 1.0f);
}

namespace
{
// Gain of the utility for a steady sine, measured on the left side. In anti-phase the right side
// is negated, so mid is zero and the whole signal is side.
float utilityGainAt (RackParams p, double frequency, bool antiPhase)
{
    PreparedRack r;
    p[slot::utilOn] = 1.0f;
    auto s = sine (frequency, rate, 48000, 0.5f);
    if (antiPhase)
        for (auto& x : s.right)
            x = -x;
    // Taken first, because the module overwrites the signal in place.
    const float before = rms (s.left, 24000, 48000);
    runModule (r.rack, EffectsRack::utility, s, p);
    return rms (s.left, 24000, 48000) / before;
}
} // namespace

TEST (RackUtility, MonoBassFoldsOnlyTheLowsToMono)
{
    auto p = defaultRackParams();
    // The fold works below this frequency: 40 Hz lies well under it and 3000 Hz well above, so
    // each check sits clearly on one side.
    p[slot::utilMono] = 200.0f;
    EXPECT_LT (utilityGainAt (p, 40.0, true), 0.05f);  // anti-phase bass cancels in the mono sum
    EXPECT_NEAR (utilityGainAt (p, 40.0, false), 1.0f, 0.02f); // in-phase bass stays
    EXPECT_NEAR (utilityGainAt (p, 3000.0, true), 1.0f, 0.02f); // highs keep their stereo image

    p[slot::utilMono] = 10.0f; // at 10 Hz or below: out
    EXPECT_NEAR (utilityGainAt (p, 40.0, true), 1.0f, 1.0e-3f);
}

TEST (RackUtility, HighAndLowPassCutOnlyWhenSet)
{
    auto p = defaultRackParams();
    EXPECT_NEAR (utilityGainAt (p, 30.0, false), 1.0f, 1.0e-3f);    // 20 Hz high-pass: out
    EXPECT_NEAR (utilityGainAt (p, 15000.0, false), 1.0f, 1.0e-3f); // 20 kHz low-pass: out

    p[slot::utilHp] = 500.0f;
    // 60 Hz is about a ninth of the corner. A first-order slope would leave roughly 0.12, so the
    // bound asks for a steeper filter.
    EXPECT_LT (utilityGainAt (p, 60.0, false), 0.03f);
    EXPECT_NEAR (utilityGainAt (p, 5000.0, false), 1.0f, 0.02f);

    // Starts again from the defaults, so the high-pass set above does not affect the low-pass
    // checks.
    p = defaultRackParams();
    p[slot::utilLp] = 1000.0f;
    // A decade above the corner a first-order slope would leave about a tenth, again too much for
    // this bound.
    EXPECT_LT (utilityGainAt (p, 10000.0, false), 0.03f);
    EXPECT_NEAR (utilityGainAt (p, 100.0, false), 1.0f, 0.02f);
}

// A filter that was switched off keeps its state and comes back on at the cutoff it is given
// then, on both sides: a rack whose filter ran (on silence) at another cutoff before a stretch
// with the filter off sounds exactly like one whose filter was never on.
TEST (RackUtility, AFilterSwitchedOnAgainTakesItsNewCutoffOnBothSides)
{
    struct Case
    {
        const char* name;
        int key;
        float offValue, earlierCutoff, laterCutoff;
    };
    const Case cases[] = { { "high-pass", slot::utilHp, 20.0f, 100.0f, 3000.0f },
                           { "low-pass", slot::utilLp, 20000.0f, 12000.0f, 400.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = defaultRackParams();
        p[slot::utilOn] = 1.0f;

        PreparedRack used, fresh;
        p[c.key] = c.earlierCutoff;
        Stereo silence (2048);
        runModule (used.rack, EffectsRack::utility, silence, p);

        p[c.key] = c.offValue;
        const auto between = noise (3000, 0.5f, 11);
        auto a = between, b = between;
        runModule (used.rack, EffectsRack::utility, a, p);
        runModule (fresh.rack, EffectsRack::utility, b, p);

        // The same signal on both sides from here on: the two sides must filter it alike (up to
        // the centre pan's gains, which may differ in the last bit).
        p[c.key] = c.laterCutoff;
        auto after = noise (5000, 0.5f, 12);
        after.right = after.left;
        a = after;
        b = after;
        runModule (used.rack, EffectsRack::utility, a, p);
        runModule (fresh.rack, EffectsRack::utility, b, p);
        EXPECT_TRUE (a == b);
        EXPECT_FALSE (a == after); // the filter is on and acts
        float worst = 0.0f;
        for (int i = 0; i < a.size(); ++i)
            worst = std::max (worst, std::abs (a.left[(size_t) i] - a.right[(size_t) i]));
        EXPECT_LT (worst, 1.0e-5f);
    }
}
