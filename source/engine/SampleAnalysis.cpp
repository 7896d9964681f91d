#include "SampleAnalysis.h"

#include <algorithm>
#include <cmath>

namespace ag
{

namespace
{
constexpr int levelBlock = 256;
} // namespace

std::vector<int> findRisingZeroCrossings (const juce::AudioBuffer<float>& audio)
{
    std::vector<int> crossings;
    const int n = audio.getNumSamples();
    if (audio.getNumChannels() == 0 || n < 2)
        return crossings;

    const float* x = audio.getReadPointer (0);
    for (int i = 1; i < n; ++i)
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
            crossings.push_back (i);
    return crossings;
}

std::vector<int> findOnsetSlices (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    std::vector<int> slices;
    const int n = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    const int blocks = channels > 0 ? n / levelBlock : 0;

    // Block level: RMS over every channel's samples, divided by the block length alone, so a
    // stereo sound with equal channels measures sqrt(2) times its mono version and every
    // threshold below scales with it.
    std::vector<float> levels ((size_t) blocks);
    float maxLevel = 1.0e-6f;
    for (int j = 0; j < blocks; ++j)
    {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c, j * levelBlock);
            for (int i = 0; i < levelBlock; ++i)
                sum += (double) x[i] * (double) x[i];
        }
        levels[(size_t) j] = (float) std::sqrt (sum / levelBlock);
        maxLevel = std::max (maxLevel, levels[(size_t) j]);
    }

    const float threshold = 0.03f * maxLevel;
    const float margin = 0.01f * maxLevel;
    const int gap = (int) (sampleRate * 0.06);
    int last = -100000;
    float mean = 0.0f;

    for (int j = 0; j < blocks; ++j)
    {
        const float level = levels[(size_t) j];
        const int start = levelBlock * j;
        // The test compares with the mean of the blocks before this one.
        if (level > threshold && level > 1.6f * mean + margin && start - last > gap)
        {
            slices.push_back (start);
            last = start;
        }
        mean = 0.5f * level + 0.5f * mean;
    }

    if (slices.empty() || slices.front() > (int) (sampleRate * 0.05))
        slices.insert (slices.begin(), 0);
    return slices;
}

bool isWavetableShapedLength (int frames) noexcept
{
    return frames >= 2048 && frames <= 2048 * 256 && frames % 2048 == 0;
}

int nearestEntry (const std::vector<int>& ascending, int value) noexcept
{
    if (ascending.empty())
        return value;

    const auto later = std::lower_bound (ascending.begin(), ascending.end(), value);
    if (later == ascending.end())
        return ascending.back();
    if (later == ascending.begin())
        return *later;

    const int before = *(later - 1);
    // 64-bit differences: frames near the int limits must not overflow the comparison.
    return (long long) value - before < (long long) *later - value ? before : *later;
}

} // namespace ag
