// Renders of a factory program through the framework's VST3 host, as a DAW exports a session:
// select the program, let the change complete, then play a chord. Two such renders on fresh
// instances (each starting with nothing but the bank's first table built) must give the same
// samples, and the same as a render made once every table the program plays had long been
// built. A render in real time must play the program's own tables from its first note.

#include "host/Vst3Session.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
const int chord[] = { 48, 60, 64, 67 };

std::unique_ptr<juce::AudioPluginInstance> loadInstance()
{
    auto instance = ag::test::vst3::loadBundle (rate, blockSize);
    EXPECT_NE (instance, nullptr);
    return instance;
}

// Selects the program and runs the message loop until the instance saves it as its patch.
bool changeProgram (juce::AudioPluginInstance& instance, int program)
{
    instance.setCurrentProgram (program);
    return ag::test::vst3::waitForPreset (instance, instance.getProgramName (program));
}

enum class Pace
{
    offline,  // the host's export: as fast as the plug-in renders, told it is not real time
    fast,     // as fast as it renders, but told it is real time
    soundCard // one block per block's duration, as a sound card asks
};

// The chord, pressed in the first block and held, as interleaved stereo frames.
std::vector<float> renderChord (juce::AudioPluginInstance& instance, double seconds, Pace pace)
{
    instance.setNonRealtime (pace == Pace::offline);
    instance.prepareToPlay (rate, blockSize);

    const int blocks = (int) std::ceil (seconds * rate / blockSize);
    std::vector<float> out;
    out.reserve ((size_t) blocks * blockSize * 2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto start = std::chrono::steady_clock::now();
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note : chord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        instance.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                out.push_back (buffer.getSample (c, i));

        if (pace == Pace::soundCard)
            std::this_thread::sleep_until (
                start + std::chrono::microseconds ((juce::int64) ((block + 1) * blockSize * 1.0e6 / rate)));
    }
    instance.releaseResources();
    return out;
}

std::vector<float> renderOnFreshInstance (int program, double seconds, Pace pace)
{
    auto instance = loadInstance();
    if (instance == nullptr || !changeProgram (*instance, program))
        return {};
    return renderChord (*instance, seconds, pace);
}

// Where two renders first differ, in frames; -1 when they are the same samples.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return (int) (i / 2);
    return -1;
}

// The magnitude spectrum (bins 1..n/4, up to a quarter of the rate) of the first n frames, mid
// channel, Hann-windowed.
std::vector<double> spectrum (const std::vector<float>& frames, int n)
{
    std::vector<double> mid ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n);
        mid[(size_t) i] = window * 0.5 * ((double) frames[(size_t) (2 * i)] + frames[(size_t) (2 * i + 1)]);
    }
    std::vector<double> magnitudes;
    for (int k = 1; k <= n / 4; ++k)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * k / n;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            re += mid[(size_t) i] * std::cos (w * i);
            im -= mid[(size_t) i] * std::sin (w * i);
        }
        magnitudes.push_back (std::sqrt (re * re + im * im));
    }
    return magnitudes;
}

// How far the spectrum of a differs from b's, relative to b's: 0 for the same spectrum.
double spectralDistance (const std::vector<float>& a, const std::vector<float>& b, int n)
{
    const auto sa = spectrum (a, n);
    const auto sb = spectrum (b, n);
    double difference = 0.0, total = 0.0;
    for (size_t k = 0; k < sa.size(); ++k)
    {
        difference += std::abs (sa[k] - sb[k]);
        total += sb[k];
    }
    return total > 0.0 ? difference / total : (difference > 0.0 ? 1.0 : 0.0);
}

class Vst3ProgramRender : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (Vst3ProgramRender, RepeatsAndMatchesARenderThatWaitedForTheBank)
{
    constexpr double seconds = 3.0;
    const int program = GetParam();

    // Each on an instance of its own; no other instance is alive, so each starts from a bank
    // that holds only its first table.
    const auto first = renderOnFreshInstance (program, seconds, Pace::offline);
    const auto second = renderOnFreshInstance (program, seconds, Pace::offline);
    ASSERT_FALSE (first.empty());

    // A render that found the bank ready: a first instance plays the chord and then waits long
    // enough for any table it asked for, and stays alive so the bank keeps them.
    auto warm = loadInstance();
    ASSERT_NE (warm, nullptr);
    ASSERT_TRUE (changeProgram (*warm, program));
    renderChord (*warm, seconds, Pace::fast);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    const auto waited = renderOnFreshInstance (program, seconds, Pace::offline);
    const auto fastAfterWaiting = renderOnFreshInstance (program, seconds, Pace::fast);
    warm.reset();

    ASSERT_GT (ag::test::peak (waited, 0, (int) waited.size()), 1.0e-3f) << "the chord must be heard";
    EXPECT_EQ (firstDifference (first, second), -1) << "two renders of the same program differ";
    EXPECT_EQ (firstDifference (first, waited), -1) << "the render differs from one that waited for the bank";
    EXPECT_EQ (firstDifference (fastAfterWaiting, waited), -1)
        << "telling the plug-in it renders offline changed the sound";

    // In real time on a fresh instance: the chord's first 85 ms against the waited render's.
    const auto live = renderOnFreshInstance (program, 0.2, Pace::soundCard);
    ASSERT_FALSE (live.empty());
    const double distance = spectralDistance (live, waited, 4096);
    EXPECT_LT (distance, 0.02) << "the first note after the change played another table";
}

INSTANTIATE_TEST_SUITE_P (FactoryPrograms, Vst3ProgramRender, ::testing::Range (0, 48));
