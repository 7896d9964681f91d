// Rack modules 5-8: reverb (four algorithmic spaces or the convolution), three-band EQ,
// compressor (single band, or three bands compressing down and up) and the utility (gain, pan,
// width, mono bass, high- and low-pass, mid/side).

#include "EffectsRack.h"

#include "ParameterSnapshot.h"
#include "RackLanes.h"

#include <cmath>

namespace ag
{

using namespace slot;

namespace
{
// A NaN compares false, so it reads as off, as does a value of exactly 0.5.
bool isOn (float value) noexcept { return value > 0.5f; }

// NaN-safe clamp (a NaN becomes `fallback`) for values whose range the maths relies on.
float clampSetting (float value, float low, float high, float fallback) noexcept
{
    // A NaN fails both comparisons inside jlimit and would come out unchanged, so it has to be
    // caught before the clamp.
    if (std::isnan (value))
        return fallback;
    return juce::jlimit (low, high, value);
}

// The first four values double as indices into roomShapes, and convolutionType must stay last
// because it is the upper limit when the setting is clamped.
enum ReverbType : int { room, plate, hall, vast, convolutionType };

// roomSize = scale x rev_size + offset for the four algorithmic spaces.
struct RoomShape
{
    float scale, offset;
};
constexpr RoomShape roomShapes[4] = { { 0.35f, 0.25f }, { 0.40f, 0.50f }, { 0.28f, 0.70f }, { 0.099f, 0.90f } };

// stereoImage has no branch of its own: a setting that matches none of the other three is handled
// as the ordinary stereo image too.
enum MidSideMode : int { stereoImage, midOnly, sideOnly, swapSides };

// The three bands of each side, sample by sample. Flattened so that the framework's per-sample
// filter step is inlined into the loop instead of being called six times per sample.
[[gnu::flatten]] void runEqChains (std::array<juce::dsp::IIR::Filter<float>, 6>& filters, float* left, float* right,
                                   int numSamples) noexcept
{
    // Even filters belong to the left side and odd ones to the right, in the order low shelf, mid
    // peak, high shelf. Each filter keeps one channel's history, so the two sides must not share
    // one.
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = filters[4].processSample (filters[2].processSample (filters[0].processSample (left[i])));
        right[i] = filters[5].processSample (filters[3].processSample (filters[1].processSample (right[i])));
    }
}
} // namespace

// Returns how much more silence is needed, given what has run since the engine was last clean. The
// sum is rounded up to a boundary counted from that clean point, not from now. With a boundary of
// 512, 100000 samples needed and 700 already processed, the end is 197 x 512 = 100864 and the
// result is 100164.
juce::int64 EffectsRack::samplesToClean (juce::int64 processedSinceClean) const noexcept
{
    // Silence must pass through the whole impulse (both partitions and their block latencies),
    // ending on a block boundary of both partitions so that the engines stand where cleared ones
    // stand.
    const auto impulse = (juce::int64) std::ceil (longestImpulseSeconds * sampleRate) + 1;
    const auto needed = impulse + 3 * (juce::int64) convolutionHeadSize + 2 * (juce::int64) maxBlockSize;
    // The larger of two powers of two is a multiple of the smaller, so one rounding serves both
    // partitions. This holds only while convolutionHeadSize is itself a power of two.
    const auto boundary = (juce::int64) juce::jmax (convolutionHeadSize, juce::nextPowerOfTwo (maxBlockSize));
    const auto end = (processedSinceClean + needed + boundary - 1) / boundary * boundary;
    return end - processedSinceClean;
}

// Returns how long an engine must still run after a load, ending on the same kind of boundary as
// samplesToClean. With a boundary of 512, a full run of 100352, 100000 run since the load and 700
// since clean, 352 are still to run; 1052 rounds up to 1536, so the result is 836. With nothing
// left to run it only completes the current boundary, and on a boundary it is 0.
juce::int64 EffectsRack::samplesToSettle (juce::int64 processedSinceClean, juce::int64 runSinceLoad) const noexcept
{
    const auto boundary = (juce::int64) juce::jmax (convolutionHeadSize, juce::nextPowerOfTwo (maxBlockSize));
    const auto loadRun = samplesToClean (0);
    const auto stillToRun = runSinceLoad < loadRun ? loadRun - runSinceLoad : 0;
    const auto end = (processedSinceClean + stillToRun + boundary - 1) / boundary * boundary;
    return end - processedSinceClean;
}

// Feeds the spare engine silence, at most numSamples per call, so the cleaning is spread over many
// blocks and costs about one extra convolution while it lasts.
void EffectsRack::flushSpareConvolution (int numSamples) noexcept
{
    const int capacity = flushBuffer.getNumSamples();
    while (numSamples > 0 && spareFlushRemaining > 0)
    {
        // The smallest of three limits: the buffer, this call's share and what is left. The
        // comparison is made in 64 bits, and the result fits an int because it is no larger than
        // capacity. The remainder therefore ends on exactly 0, the boundary the count was worked
        // out for.
        const int n = (int) juce::jmin ((juce::int64) juce::jmin (capacity, numSamples), spareFlushRemaining);
        float* channels[2] = { flushBuffer.getWritePointer (0), flushBuffer.getWritePointer (1) };
        // The engine writes its output over its input, so the buffer holds the previous run's tail
        // and must be cleared again before each run.
        juce::FloatVectorOperations::clear (channels[0], n);
        juce::FloatVectorOperations::clear (channels[1], n);
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
        spareConvolution->process (juce::dsp::ProcessContextReplacing<float> (block));
        spareFlushRemaining -= n;
        numSamples -= n;
    }
}

void EffectsRack::processReverb (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    // Runs whether the reverb is on or not: the spare is cleaned in the background of any block.
    if (spareFlushRemaining > 0)
        flushSpareConvolution (numSamples);

    if (! isOn (p[revOn]))
        return;

    const int type = juce::jlimit ((int) room, (int) convolutionType, (int) p[revType]);
    const float mix = p[revMix];
    // The dry signal falls only to half: at a mix of 1 the output is 0.5 dry plus the full wet
    // gain.
    const float dryGain = 1.0f - 0.5f * mix;
    float wetGain = 1.0f;

    if (type == convolutionType)
    {
        convolutionUsed = true;
    }
    else
    {
        const auto shape = roomShapes[type];
        const float damping = clampSetting (p[revDamp], 0.0f, 1.0f, 0.0f);
        juce::Reverb::Parameters parameters;
        parameters.roomSize = juce::jlimit (0.0f, 1.0f, shape.scale * clampSetting (p[revSize], 0.0f, 1.0f, 0.0f) + shape.offset);
        // Plate takes half the damping, so its highs ring longer than the other spaces' at the
        // same setting.
        parameters.damping = type == plate ? 0.5f * damping : damping;
        // The framework's reverb returns the wet signal alone; the dry share is added in the
        // mixing loop below, the same way for both kinds of reverb.
        parameters.wetLevel = 1.0f;
        parameters.dryLevel = 0.0f;
        parameters.width = clampSetting (p[revWidth], 0.0f, 1.0f, 1.0f);
        parameters.freezeMode = 0.0f;
        // The settings go in before the setSampleRate call below, which puts the smoothers on
        // their current targets. In the other order the first block would glide from the old
        // settings.
        algorithmicReverb.setParameters (parameters);
        if (reverbStartsAtSettings)
        {
            algorithmicReverb.setSampleRate (sampleRate); // settles the smoothed settings; clears nothing that ran
            reverbStartsAtSettings = false;
        }
        wetGain = 0.6f;
    }

    const float wetMix = wetGain * mix;
    const int capacity = wetBuffer.getNumSamples();

    // The wet buffer holds one prepared block; a longer call is worked through in runs of it.
    racklanes::runOnLanes (
        [=, this]() noexcept
        {
            // With a capacity of 512, a call of 1200 samples runs as 512, 512 and 176. The
            // capacity must be above 0, or the loop would not advance.
            for (int start = 0; start < numSamples; start += capacity)
            {
                const int n = juce::jmin (capacity, numSamples - start);
                float* l = left + start;
                float* r = right + start;
                float* wetL = wetBuffer.getWritePointer (0);
                float* wetR = wetBuffer.getWritePointer (1);
                juce::FloatVectorOperations::copy (wetL, l, n);
                juce::FloatVectorOperations::copy (wetR, r, n);

                if (type == convolutionType)
                {
                    // Latches once a nonzero input sample reaches the live engine, after which the
                    // scan costs nothing. It has to come before the convolution, which overwrites
                    // these buffers.
                    for (int i = 0; i < n && !liveHeard; ++i)
                        liveHeard = wetL[i] != 0.0f || wetR[i] != 0.0f;
                    float* channels[2] = { wetL, wetR };
                    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
                    liveConvolution->process (juce::dsp::ProcessContextReplacing<float> (block));
                    liveProcessed += n;
                    // Stops counting once settledRun is reached; the last step may overshoot it by
                    // less than one run.
                    if (liveRunSinceLoad < settledRun)
                        liveRunSinceLoad += n;
                }
                else
                {
                    algorithmicReverb.processStereo (wetL, wetR, n);
                }

                for (int i = 0; i < n; ++i)
                {
                    l[i] = dryGain * l[i] + wetMix * wetL[i];
                    r[i] = dryGain * r[i] + wetMix * wetR[i];
                }
            }
        });
}

// Redesigns a band only when its raw setting differs from the cached one. A NaN never equals its
// cached copy, so that band is redesigned every block until a number arrives, with the fallback
// values. The cache does not record the sample rate, so a new rate takes effect only once the
// cached values no longer match.
void EffectsRack::updateEqCoefficients (const float* p) noexcept
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto gainOf = [] (float decibels) { return rackGain (clampSetting (decibels, -18.0f, 18.0f, 0.0f)); };

    // `!(a == b)` is also true when either side is NaN. The new values are assigned into the
    // filters' own second-order coefficient objects, which allocates nothing.
    if (! (p[eqLow] == eqCache[0]))
    {
        eqCache[0] = p[eqLow];
        const auto c = Design::makeLowShelf (sampleRate, 120.0f, 0.7f, gainOf (p[eqLow]));
        *eqFilters[0].coefficients = c;
        *eqFilters[1].coefficients = c;
    }

    // Gain and frequency shape the same filter, so a change in either redesigns it with both.
    if (! (p[eqMid] == eqCache[1]) || ! (p[eqMidF] == eqCache[2]))
    {
        eqCache[1] = p[eqMid];
        eqCache[2] = p[eqMidF];
        // The upper limit keeps the centre below half the sample rate: 19845 Hz at 44.1 kHz.
        const float frequency = clampSetting (p[eqMidF], 20.0f, 0.45f * (float) sampleRate, 1000.0f);
        const auto c = Design::makePeakFilter (sampleRate, frequency, 0.8f, gainOf (p[eqMid]));
        *eqFilters[2].coefficients = c;
        *eqFilters[3].coefficients = c;
    }

    if (! (p[eqHigh] == eqCache[3]))
    {
        eqCache[3] = p[eqHigh];
        const float frequency = juce::jmin (8000.0f, 0.45f * (float) sampleRate);
        const auto c = Design::makeHighShelf (sampleRate, frequency, 0.7f, gainOf (p[eqHigh]));
        *eqFilters[4].coefficients = c;
        *eqFilters[5].coefficients = c;
    }
}

void EffectsRack::processEq (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    if (! isOn (p[eqOn]))
        return;

    // Must precede the loop, which reads the coefficients for every sample.
    updateEqCoefficients (p);
    racklanes::runOnLanes ([=, this]() noexcept { runEqChains (eqFilters, left, right, numSamples); });
}

void EffectsRack::processCompressor (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    if (! isOn (p[compOn]))
        return;

    const float rate = (float) sampleRate;
    Compressor curve;
    // The lower time limit keeps the division away from zero. An attack of 10 ms at 48 kHz is 480
    // samples, giving exp(-1/480), about 0.9979.
    curve.attack = std::exp (-1.0f / (0.001f * clampSetting (p[compAtk], 0.01f, 1000.0f, 10.0f) * rate));
    curve.release = std::exp (-1.0f / (0.001f * clampSetting (p[compRel], 0.01f, 10000.0f, 120.0f) * rate));
    curve.threshold = clampSetting (p[compThresh], -100.0f, 24.0f, 0.0f);
    // A ratio of at least 1 keeps the slope from going negative, which would turn compression into
    // a boost. With a ratio of 4 and a threshold of -20 dB, a level of -8 dB gets -9 dB; in
    // multiband mode a level of -40 dB gets +7.5 dB.
    curve.ratio = clampSetting (p[compRatio], 1.0f, 1000.0f, 1.0f);
    const float makeup = rackGain (p[compGain]);
    const float amount = p[compAmt];
    const bool multiband = p[compMode] > 0.5f;

    racklanes::runOnLanes (
        [=, this]() noexcept
        {
            if (!multiband)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    const float xl = left[i], xr = right[i];
                    // The louder side sets one gain for both, so the stereo image does not shift.
                    // This envelope is also the low band's in multiband mode, so a mode switch
                    // carries its level over.
                    const float g =
                        curve.computeGain (bandEnvelopes[0], std::max (std::abs (xl), std::abs (xr)), false);
                    // Make-up gain acts on the compressed signal only; an amount of 0 returns the
                    // input.
                    left[i] = xl + (makeup * g * xl - xl) * amount;
                    right[i] = xr + (makeup * g * xr - xr) * amount;
                }
                return;
            }

            for (int i = 0; i < numSamples; ++i)
            {
                const float x[2] = { left[i], right[i] };
                float low[2], mid[2], high[2];

                for (int ch = 0; ch < 2; ++ch)
                {
                    // Filters 0 and 1 both take the input, and 2 and 3 both take the output of 1.
                    // Each has a history per channel, so it must run exactly once per sample and
                    // channel.
                    low[ch] = crossovers[0].processSample (ch, x[ch]);
                    const float upper = crossovers[1].processSample (ch, x[ch]);
                    mid[ch] = crossovers[2].processSample (ch, upper);
                    high[ch] = crossovers[3].processSample (ch, upper);
                }

                const float gLow =
                    curve.computeGain (bandEnvelopes[0], std::max (std::abs (low[0]), std::abs (low[1])), true);
                const float gMid =
                    curve.computeGain (bandEnvelopes[1], std::max (std::abs (mid[0]), std::abs (mid[1])), true);
                const float gHigh =
                    curve.computeGain (bandEnvelopes[2], std::max (std::abs (high[0]), std::abs (high[1])), true);

                const float wetL = low[0] * gLow + mid[0] * gMid + high[0] * gHigh;
                const float wetR = low[1] * gLow + mid[1] * gMid + high[1] * gHigh;
                left[i] = x[0] + (makeup * wetL - x[0]) * amount;
                right[i] = x[1] + (makeup * wetR - x[1]) * amount;
            }
        });
}

void EffectsRack::processUtility (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    if (! isOn (p[utilOn]))
        return;

    const float rate = (float) sampleRate;
    const float gain = rackGain (p[utilGain]);
    // Maps pan from -1..1 to an angle of 0 to a quarter turn. The centre gives about 1 on both
    // sides, and the cap means panning only lowers the far side: at 0.5 the left gain is about
    // 0.54 and the right stays at 1.
    const float phi = (clampSetting (p[utilPan], -1.0f, 1.0f, 0.0f) + 1.0f) * 0.785398163397448f;
    const float panLeft = std::min (1.4142f * std::cos (phi), 1.0f);
    const float panRight = std::min (1.4142f * std::sin (phi), 1.0f);
    const float width = p[utilWidth];

    const float monoFrequency = p[utilMono];
    const bool monoBass = monoFrequency > 10.0f;
    // Compared with the last frequency applied, so slow drift still adds up to an update: from 120
    // Hz, 120.4 is ignored and 120.6 is taken.
    if (monoBass && std::abs (monoFrequency - monoBassCache) > 0.5f)
    {
        monoBassCache = monoFrequency;
        const float cutoff = juce::jmin (monoFrequency, 0.45f * rate);
        monoBassLow.setCutoffFrequency (cutoff);
        monoBassHigh.setCutoffFrequency (cutoff);
    }

    // Settings at the ends of the range, up to 21 Hz here and from 19900 Hz below, skip the filter
    // altogether.
    const bool highPass = p[utilHp] > 21.0f;
    const bool lowPass = p[utilLp] < 19900.0f;
    const int midSide = (int) p[utilMs];

    // The stages run one after another over the whole block: each keeps its own state and sees
    // the samples in order, so every sample meets the same sums as in one pass, and each loop
    // holds its state in registers and decides its mode once.
    racklanes::runOnLanes (
        [=, this]() noexcept
        {
            if (monoBass)
            {
                // Below the cutoff both sides share the mono sum; above it they keep their own signal.
                for (int i = 0; i < numSamples; ++i)
                {
                    const float l = left[i], r = right[i];
                    const float lowL = monoBassLow.processSample (0, l);
                    const float lowR = monoBassLow.processSample (1, r);
                    const float highL = monoBassHigh.processSample (0, l);
                    const float highR = monoBassHigh.processSample (1, r);
                    const float m = (lowL + lowR) * 0.5f;
                    left[i] = highL + m;
                    right[i] = highR + m;
                }
            }

            if (midSide == midOnly)
            {
                for (int i = 0; i < numSamples; ++i)
                    left[i] = right[i] = (left[i] + right[i]) * 0.5f;
            }
            else if (midSide == sideOnly)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    // The sides are exact opposites, so they cancel when summed to mono.
                    const float side = (left[i] - right[i]) * 0.5f * width;
                    left[i] = side;
                    right[i] = -side;
                }
            }
            else
            {
                // For left 0.8, right 0.2 and width 1, mid is 0.5 and side 0.3: the sum and
                // difference give the input back, or exchange it when swapped. Width 0 leaves 0.5
                // on both sides.
                const bool swap = midSide == swapSides;
                for (int i = 0; i < numSamples; ++i)
                {
                    const float l = left[i], r = right[i];
                    const float mid = (l + r) * 0.5f;
                    const float side = (l - r) * 0.5f * width;
                    left[i] = swap ? mid - side : mid + side;
                    right[i] = swap ? mid + side : mid - side;
                }
            }

            // A pair's two sides share one cutoff, so their coefficients are worked out once.
            const auto runPair =
                [&] (SvfCoefficients& stateLeft, SvfCoefficients& stateRight, float cutoff, auto output)
            {
                // Works on local copies and stores them back after the loop, so the filter history
                // carries into the next block. Only the coefficients are copied from left to
                // right, since each side needs its own history; a coefficient added to set must be
                // copied here too.
                SvfCoefficients l = stateLeft, r = stateRight;
                l.set (cutoff, 0.1f, rate);
                r.a1 = l.a1;
                r.a2 = l.a2;
                r.a3 = l.a3;
                r.k = l.k;
                for (int i = 0; i < numSamples; ++i)
                {
                    left[i] = output (l.tick (left[i]));
                    right[i] = output (r.tick (right[i]));
                }
                stateLeft = l;
                stateRight = r;
            };
            if (highPass)
                runPair (utilityFilters[0], utilityFilters[1], p[utilHp],
                         [] (SvfCoefficients::Outputs o) { return o.high; });
            if (lowPass)
                runPair (utilityFilters[2], utilityFilters[3], p[utilLp],
                         [] (SvfCoefficients::Outputs o) { return o.low; });

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = left[i] * gain * panLeft;
                right[i] = right[i] * gain * panRight;
            }
        });
}

} // namespace ag
