// Wavetables made from a sample: which frames they hold, when they exist, and the spectral
// table's pitch.

#include "engine/SampleTables.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ag;

constexpr float twoPi = 6.28318530718f;

juce::AudioBuffer<float> mono (int samples, const std::function<float (int)>& fn)
{
    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, fn (i));
    return buffer;
}

// Magnitude of harmonic h in level 0 of a table frame.
float harmonic (const Wavetable& table, int frame, int h)
{
    const float* cycle = table.level (frame, 0);
    double re = 0.0, im = 0.0;
    for (int n = 0; n < Wavetable::frameSize; ++n)
    {
        const double a = twoPi * h * n / Wavetable::frameSize;
        re += cycle[n] * std::cos (a);
        im += cycle[n] * std::sin (a);
    }
    return (float) (std::sqrt (re * re + im * im) * 2.0 / Wavetable::frameSize);
}

bool framesEqual (const Wavetable& table, int a, int b)
{
    return std::equal (table.level (a, 0), table.level (a, 0) + Wavetable::levelStride, table.level (b, 0));
}
} // namespace

TEST (SampleTables, MixToMonoAveragesTheChannels)
{
    juce::AudioBuffer<float> stereo (2, 3);
    const float left[] = { 1.0f, 0.5f, -1.0f }, right[] = { 0.0f, 0.5f, 1.0f };
    stereo.copyFrom (0, 0, left, 3);
    stereo.copyFrom (1, 0, right, 3);
    EXPECT_EQ (mixToMono (stereo), (std::vector<float> { 0.5f, 0.5f, 0.0f }));
    EXPECT_EQ (mixToMono (juce::AudioBuffer<float> (0, 4)), (std::vector<float> (4, 0.0f)));
}

TEST (SampleTables, SampleWavetableNeedsSixtyFourSamples)
{
    auto sine = [] (int i) { return std::sin (twoPi * (float) i / 64.0f); };
    EXPECT_EQ (buildWavetableFromSample (mono (63, sine)), nullptr);

    const auto table = buildWavetableFromSample (mono (64, sine));
    ASSERT_NE (table, nullptr);
    for (int f = 1; f < Wavetable::numFrames; ++f)
        EXPECT_TRUE (framesEqual (*table, 0, f)) << "a short sample is one stretched cycle, frame " << f;
    EXPECT_GT (harmonic (*table, 0, 1), 0.9f);
}

TEST (SampleTables, ExactFramesAreUsedInOrder)
{
    // Source frame k is a sine of k + 1 cycles, so every frame says which one it is.
    const auto table = buildWavetableFromSample (mono (32 * 2048, [] (int i) {
        return std::sin (twoPi * (float) (i / 2048 + 1) * (float) (i % 2048) / 2048.0f);
    }));
    ASSERT_NE (table, nullptr);
    for (int f = 0; f < Wavetable::numFrames; ++f)
    {
        EXPECT_GT (harmonic (*table, f, f + 1), 0.99f) << "frame " << f;
        EXPECT_LT (harmonic (*table, f, f + 2), 0.01f) << "frame " << f;
    }
}

TEST (SampleTables, LongSamplesSpreadTheirWindowsFromStartToEnd)
{
    // 300 source frames are more than 256: the spread rule, frame 0 at the start, 31 at the end.
    const int len = 2048 * 300;
    const auto table = buildWavetableFromSample (mono (len, [len] (int i) {
        const int cycles = i < len / 2 ? 3 : 9;
        return std::sin (twoPi * (float) cycles * (float) (i % 2048) / 2048.0f);
    }));
    ASSERT_NE (table, nullptr);
    EXPECT_GT (harmonic (*table, 0, 3), 0.9f);
    EXPECT_GT (harmonic (*table, 31, 9), 0.9f);
}

TEST (SampleTables, OppositeChannelsMixToSilentTables)
{
    juce::AudioBuffer<float> stereo (2, 8192);
    for (int i = 0; i < 8192; ++i)
    {
        const float x = std::sin (0.01f * (float) i) + 0.3f * std::sin (0.37f * (float) i);
        stereo.setSample (0, i, x);
        stereo.setSample (1, i, -x);
    }
    for (const auto& table : { buildWavetableFromSample (stereo), buildSpectralTable (stereo, 44100.0) })
    {
        ASSERT_NE (table, nullptr);
        EXPECT_TRUE (std::all_of (table->samples.begin(), table->samples.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (SampleTables, SpectralTableFollowsTheDetectedPitch)
{
    auto saw220 = [] (int i) {
        float v = 0.0f;
        for (int h = 1; h <= 20; ++h)
            v += std::sin (twoPi * 220.0f * (float) h * (float) i / 44100.0f) / (float) h;
        return v;
    };
    EXPECT_EQ (buildSpectralTable (mono (255, saw220), 44100.0), nullptr);
    ASSERT_NE (buildSpectralTable (mono (256, saw220), 44100.0), nullptr);
    ASSERT_NE (buildSpectralTable (mono (4096, saw220), 44100.0), nullptr) << "its pitch spectrum starts at 0";

    const auto table = buildSpectralTable (mono (44100, saw220), 44100.0);
    ASSERT_NE (table, nullptr);
    // With f0 = 220 Hz the first harmonic carries the fundamental; a pitch an octave low would
    // leave harmonic 1 empty and put the fundamental on harmonic 2.
    const float h1 = harmonic (*table, 10, 1), h2 = harmonic (*table, 10, 2), h3 = harmonic (*table, 10, 3);
    EXPECT_GT (h1, h2);
    EXPECT_GT (h2, h3);
    EXPECT_GT (h1, 0.3f);

    const auto again = buildSpectralTable (mono (44100, saw220), 44100.0);
    EXPECT_EQ (table->samples, again->samples) << "deterministic: the phases come from a fixed seed";
}
