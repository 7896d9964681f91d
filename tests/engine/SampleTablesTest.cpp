// Wavetables made from a sample: which frames they hold, when they exist, and the spectral
// table's pitch.

#include "engine/SampleTables.h"
#include "engine/FactorySamples.h"
#include "engine/Pi.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace ag;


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
        const double a = twoPiF * h * n / Wavetable::frameSize;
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
    auto sine = [] (int i) { return std::sin (twoPiF * (float) i / 64.0f); };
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
        return std::sin (twoPiF * (float) (i / 2048 + 1) * (float) (i % 2048) / 2048.0f);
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
    constexpr int len = 2048 * 300;
    const auto table = buildWavetableFromSample (mono (len, [] (int i) {
        const int cycles = i < len / 2 ? 3 : 9;
        return std::sin (twoPiF * (float) cycles * (float) (i % 2048) / 2048.0f);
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
            v += std::sin (twoPiF * 220.0f * (float) h * (float) i / 44100.0f) / (float) h;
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

// The pitch the spectral table is built on, for a table of sources: a lone partial is its own
// fundamental (so the Spectral mode plays it at the key's pitch), and a sound with a harmonic
// series keeps the harmonic-product choice. The built-in samples' pitches are pinned: their
// tables, and so every factory preset that plays them, stay as they were.
TEST (SampleTables, SpectralPitchOfLonePartialsAndHarmonicSeries)
{
    const auto sum = [] (double rate, double f0, int harmonics, const std::function<double (int)>& weight)
    {
        return [=] (int i)
        {
            double v = 0.0;
            for (int h = 1; h <= harmonics; ++h)
                v += weight (h) * std::sin (2.0 * juce::MathConstants<double>::pi * f0 * h * i / rate);
            return (float) (0.3 * v);
        };
    };
    const auto only = [] (int h) { return h == 1 ? 1.0 : 0.0; };
    // An "ah" sung at 262 Hz: a source falling with the harmonic number, shaped by formants near
    // 700, 1220 and 2600 Hz.
    const auto vowel = [] (int h)
    {
        const double f = 262.0 * h;
        double a = 0.5;
        for (const auto& [centre, width, gain] :
             { std::tuple{ 700.0, 130.0, 1.0 }, { 1220.0, 150.0, 0.6 }, { 2600.0, 200.0, 0.25 } })
            a += gain * std::exp (-0.5 * std::pow ((f - centre) / width, 2.0));
        return a / h;
    };

    struct Case
    {
        const char* what;
        double rate;
        std::function<float (int)> source;
        double pitch;
    };
    const Case cases[] = {
        { "sine 440", 44100.0, sum (44100.0, 440.0, 1, only), 440.0 },
        { "sine 110", 48000.0, sum (48000.0, 110.0, 1, only), 110.0 },
        { "sine 1000", 48000.0, sum (48000.0, 1000.0, 1, only), 1000.0 },
        { "sine 3000, above the harmonic search", 48000.0, sum (48000.0, 3000.0, 1, only), 3000.0 },
        { "sine 440 with a faint octave", 44100.0, sum (44100.0, 440.0, 2, [] (int h) { return h == 1 ? 1.0 : 0.01; }),
          440.0 },
        { "saw 220", 44100.0, sum (44100.0, 220.0, 40, [] (int h) { return 1.0 / h; }), 220.0 },
        { "square 330", 44100.0, sum (44100.0, 330.0, 30, [] (int h) { return h % 2 == 1 ? 1.0 / h : 0.0; }), 330.0 },
        { "sung vowel 262", 48000.0, sum (48000.0, 262.0, 45, vowel), 262.0 },
    };
    for (const auto& c : cases)
    {
        const auto audio = mono ((int) c.rate, c.source);
        EXPECT_NEAR (spectralPitch (mixToMono (audio), c.rate), c.pitch, c.rate / 8192.0) << c.what;
    }

    // The harmonic-product choices for the built-in samples, bin for bin (48000 / 8192 Hz apart).
    const double factoryPitches[] = { 65 * 48000.0 / 8192, 10 * 48000.0 / 8192, 56 * 48000.0 / 8192,
                                      67 * 48000.0 / 8192, 7 * 48000.0 / 8192 };
    for (int index = 0; index < 5; ++index)
    {
        const auto slot = makeFactorySample (index);
        EXPECT_EQ (spectralPitch (mixToMono (slot->audio), slot->sampleRate), factoryPitches[index])
            << getFactorySampleNames()[index];
    }

    // The whole table follows: a sine's table is a sine on its first harmonic.
    const auto table = buildSpectralTable (mono (44100, sum (44100.0, 440.0, 1, only)), 44100.0);
    ASSERT_NE (table, nullptr);
    for (const int frame : { 0, 16, 31 })
    {
        EXPECT_GT (harmonic (*table, frame, 1), 0.9f) << frame;
        EXPECT_LT (harmonic (*table, frame, 3), 0.05f) << frame;
    }
}

// Sets of partials the pitch rule must read: a fundamental with its octave, its twelfth or both at
// 0, -6 and -20 dB, at fundamentals low and high in the search. The harmonic product alone lands
// an octave below a fundamental that holds most of the energy; a set whose fundamental is missing
// but whose odd multiples of it sound keeps its low pitch.
struct PartialSet
{
    std::string what;
    double fundamental;                        // the pitch the set must read as
    std::vector<std::pair<int, double>> parts; // multiple of the fundamental, level in dB
};

std::vector<PartialSet> harmonicPartialSets()
{
    std::vector<PartialSet> sets;
    for (const double f0 : { 220.0, 300.0, 440.0, 700.0 })
        for (const double db : { 0.0, -6.0, -20.0 })
        {
            const auto label = [&] (const char* parts)
            { return std::to_string ((int) f0) + " Hz with " + parts + " at " + std::to_string ((int) db) + " dB"; };
            sets.push_back ({ label ("its octave"), f0, { { 1, 0.0 }, { 2, db } } });
            sets.push_back ({ label ("its twelfth"), f0, { { 1, 0.0 }, { 3, db } } });
            sets.push_back ({ label ("octave and twelfth"), f0, { { 1, 0.0 }, { 2, db }, { 3, db } } });
        }
    sets.push_back ({ "missing fundamental 100 Hz", 100.0, { { 2, 0.0 }, { 3, -2.0 }, { 4, -4.0 }, { 5, -6.0 } } });
    sets.push_back ({ "missing fundamental 150 Hz", 150.0, { { 2, 0.0 }, { 3, 0.0 }, { 4, -6.0 } } });
    return sets;
}

juce::AudioBuffer<float> partialsAudio (const PartialSet& set, double rate, int samples)
{
    return mono (samples,
                 [&] (int i)
                 {
                     double v = 0.0;
                     for (const auto& [multiple, db] : set.parts)
                         v += juce::Decibels::decibelsToGain (db) *
                              std::sin (2.0 * juce::MathConstants<double>::pi * set.fundamental * multiple * i / rate);
                     return (float) (0.3 * v);
                 });
}

TEST (SampleTables, SpectralPitchOfSetsOfPartials)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& set : harmonicPartialSets())
            EXPECT_NEAR (spectralPitch (mixToMono (partialsAudio (set, rate, (int) rate)), rate), set.fundamental,
                         rate / 8192.0)
                << set.what << " at " << rate << " Hz";
}
