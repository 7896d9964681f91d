// The read position moves by the same double step every sample, so it cannot be computed ahead
// without changing its rounding: the loop keeps it in a register and takes exactly the steps
// the per-sample form takes. What that form decides per sample (the mode, whether warps apply,
// the loop's bounds) is decided once per run here, and the checks that follow the reads (the
// amplitude warps, the non-finite guard) run over the whole run afterwards, as the wavetable
// block does.

#include "SampleBlock.h"

#include "ChoiceTypes.h"

#include <algorithm>
#include <cmath>

namespace ag
{

namespace
{
// One interpolated frame of both channels at pos, clamped to the sound.
struct FrameReader
{
    const float* ca;
    const float* cb;
    double last; // frames - 2: the last frame that has a next one
    float gain;

    void operator() (double pos, float& left, float& right) const noexcept
    {
        inside (std::clamp (pos, 0.0, last), left, right);
    }

    // pos in 0..last, where the clamp leaves it as it is.
    void inside (double pos, float& left, float& right) const noexcept
    {
        const int k = (int) pos;
        const float u = (float) (pos - k);
        left = (ca[k] + (ca[k + 1] - ca[k]) * u) * gain;
        right = (cb[k] + (cb[k + 1] - cb[k]) * u) * gain;
    }
};

// The playback from position on, one step per sample, until it finishes; returns the samples
// written (the rest of the run is silence). readAt gives the read position of sample s; plain
// says it is the position itself, which lets a stretch that stays inside the sound skip the
// clamp: from a position in 0..last, steps that all go one way and stop short of the edge
// they head for (or of the limit, whichever comes first) read inside the sound too.
template <bool plain, typename ReadAt>
int play (OscillatorState& osc, const FrameReader& read, ReadAt readAt, float* left, float* right, int n) noexcept
{
    double position = osc.position;
    const double step = osc.direction * osc.increment;
    const double loopStart = osc.loopStart, loopEnd = osc.loopEnd;
    const bool loops = osc.looping && loopEnd > loopStart;
    int s = 0;
    if (osc.direction >= 0)
    {
        const double limit = loops ? loopEnd : (double) std::min (osc.frames - 1, osc.end);
        const double stretchEnd = std::min (limit, read.last);
        const bool stretches = plain && step >= 0.0;
        while (s < n)
        {
            if (stretches && position >= 0.0 && position <= read.last)
                do
                {
                    read.inside (position, left[s], right[s]);
                    ++s;
                    position += step;
                } while (s < n && position < stretchEnd);
            else
            {
                read (readAt (position, s), left[s], right[s]);
                ++s;
                position += step;
            }
            if (position >= limit)
            {
                if (!loops)
                {
                    osc.finished = true;
                    break;
                }
                position = loopStart + std::fmod (position - loopStart, loopEnd - loopStart);
            }
        }
    }
    else
    {
        const double limit = loops ? loopStart : (double) osc.start;
        const double stretchEnd = std::max (limit, 0.0);
        const bool stretches = plain && step <= 0.0;
        while (s < n)
        {
            if (stretches && position >= 0.0 && position <= read.last)
                do
                {
                    read.inside (position, left[s], right[s]);
                    ++s;
                    position += step;
                } while (s < n && position > stretchEnd);
            else
            {
                read (readAt (position, s), left[s], right[s]);
                ++s;
                position += step;
            }
            if (position <= limit)
            {
                if (!loops)
                {
                    osc.finished = true;
                    break;
                }
                position = loopEnd - std::fmod (loopStart - position, loopEnd - loopStart);
            }
        }
    }
    osc.position = position;
    return s;
}

bool isFm (int type) noexcept
{
    return type >= warpFmA && type <= warpFmNoise;
}
} // namespace

void renderSampleBlock (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2, const WarpSources& in,
                        float* left, float* right, int numSamples) noexcept
{
    const int n = numSamples;
    if (osc.frames < 2 || (osc.mode == oscMultisample && osc.region == nullptr))
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        osc.lastOutput = 0.0f;
        return;
    }

    int played = 0;
    if (!osc.finished)
    {
        const FrameReader read{ osc.channelL, osc.channelR, (double) (osc.frames - 2), osc.sampleGain };
        if (!isFm (w1.type) && !isFm (w2.type))
            played = play<true> (
                osc, read, [] (double position, int) { return position; }, left, right, n);
        else
        {
            // FM reaches samples as a read offset of up to 300 frames; a second FM of the same
            // source takes the first one's amount.
            const float* x1 = isFm (w1.type) ? w1.sourceIn (in) : nullptr;
            const float* x2 = isFm (w2.type) ? w2.sourceIn (in) : nullptr;
            const float a1 = w1.amount;
            const float a2 = w2.type == w1.type ? w1.amount : w2.amount;
            const auto readAt = [x1, x2, a1, a2] (double position, int s)
            {
                double pos = position;
                if (x1 != nullptr)
                    pos += x1[s] * a1 * 300.0;
                if (x2 != nullptr)
                    pos += x2[s] * a2 * 300.0;
                return pos;
            };
            played = play<false> (osc, read, readAt, left, right, n);
        }
    }
    std::fill (left + played, left + n, 0.0f);
    std::fill (right + played, right + n, 0.0f);

    if (isAmplitudeWarp (w1.type) || isAmplitudeWarp (w2.type))
    {
        w1.amplitudeRun (left, n, in);
        w1.amplitudeRun (right, n, in);
        w2.amplitudeRun (left, n, in);
        w2.amplitudeRun (right, n, in);
    }

    // A sound holding non-finite samples must not feed them back through FM or ring warps.
    for (int s = 0; s < n; ++s)
    {
        const float l = left[s], r = right[s];
        const bool finite = std::isfinite (l) & std::isfinite (r);
        left[s] = finite ? l : 0.0f;
        right[s] = finite ? r : 0.0f;
    }
    osc.lastOutput = (left[n - 1] + right[n - 1]) * 0.5f;
}

} // namespace ag
