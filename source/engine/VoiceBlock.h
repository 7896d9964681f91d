#pragma once

// What one voice's sub-block leaves between its stages: the two filter inputs, the direct share
// of each bus, the amplitude envelope times velocity, and where the filters go. The voices'
// sources fill it first, then the filters of all voices run across it, then each voice's share
// is added to the buses in voice order.

#include <algorithm>

namespace ag
{

struct VoiceBlock
{
    static constexpr int maxSamples = 32;

    float l1[maxSamples], r1[maxSamples], l2[maxSamples], r2[maxSamples];
    float busL[3][maxSamples], busR[3][maxSamples];
    float seriesL[maxSamples], seriesR[maxSamples]; // filter 2's input when the filters are in series
    float amp[maxSamples];
    bool reaches[3]{}; // the buses this voice adds to in this sub-block
    bool series = false;
    int filter1Bus = 0, filter2Bus = 0;

    // Zeroes the filter inputs and the rows of the buses in `reaches`, the only ones read after
    // the sources. Whole rows: a fixed length is a few stores in line, a sub-block's a call.
    void clear() noexcept
    {
        for (float* x : { l1, r1, l2, r2 })
            std::fill_n (x, maxSamples, 0.0f);
        for (int b = 0; b < 3; ++b)
        {
            if (reaches[b])
            {
                std::fill_n (busL[b], maxSamples, 0.0f);
                std::fill_n (busR[b], maxSamples, 0.0f);
            }
        }
    }

    // In series, filter 2 hears its own sources plus filter 1's output.
    float* filter2Left() noexcept { return series ? seriesL : l2; }
    float* filter2Right() noexcept { return series ? seriesR : r2; }
    void sumSeriesInput (int n) noexcept
    {
        for (int s = 0; s < n; ++s)
        {
            seriesL[s] = l2[s] + l1[s];
            seriesR[s] = r2[s] + r1[s];
        }
    }
};

} // namespace ag
