// Rack modules 0-4: distortion, frequency shifter, chorus, phaser and the tempo-synced delay.
// Every module leaves the audio untouched unless its _on value is above 0.5; choice values are
// truncated; coefficients and transcendental functions are worked out once per call.

#include "EffectsRack.h"

#include "ParameterSnapshot.h"
#include "Pi.h"
#include "RackLanes.h"
#include "SoftClip.h"

#include <cmath>
#include <type_traits>

namespace ag
{

using namespace slot;

namespace
{

bool isOn (float value) noexcept { return value > 0.5f; }

// NaN-safe clamp for values handed to the framework's modules, which assert on their ranges.
float clampSetting (float value, float low, float high) noexcept
{
    if (! (value >= low))
        return low;
    return value > high ? high : value;
}

// Calls fn (left, right, count) over runs of at most maxBlock samples: the framework modules hold
// buffers of the prepared block size.
template <typename Fn>
void inChunks (float* left, float* right, int numSamples, int maxBlock, Fn&& fn) noexcept
{
    for (int start = 0; start < numSamples; start += maxBlock)
        fn (left + start, right + start, juce::jmin (maxBlock, numSamples - start));
}

enum DistortionMode : int { tube, overdrive, wavefold, bitcrush, rectify };

constexpr float delayBeats[7] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 4.0f };
enum DelayMode : int { stereoDelay, pingPong, tape };
} // namespace

void EffectsRack::processDistortion (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    const int mode = juce::jlimit ((int) tube, (int) rectify, (int) p[distMode]);
    // Rectify starts afresh from silence whenever it is switched to, so no mean from an earlier
    // use comes back as an offset.
    if (!isOn (p[distOn]) || mode != rectify)
        rectifyMean.fill (rectifySilence);
    if (! isOn (p[distOn]))
        return;

    const float drive = clampSetting (p[distDrive], 0.0f, 1.0f);
    const float mix = p[distMix];
    // One-pole tone low-pass from 400 Hz (tone 0) to 18 kHz (tone 1): s += (y - s) g.
    const float a = std::exp (-twoPiF * 400.0f * std::pow (45.0f, p[distTone]) / (float) sampleRate);
    const float g = 1.0f - a;
    const float levels = std::exp2 (16.0f - 13.0f * drive);     // Bitcrush: 65536 down to 8 levels
    const int hold = 1 + (int) (24.0f * drive * drive);          // Bitcrush: hold 1 to 25 samples
    const float preGain = 40.0f * drive * drive + 1.0f;
    const float bias = 0.15f * drive;                            // Tube asymmetry
    const float tubeOffset = softClip (bias);
    const float wetGain = mode == bitcrush ? 1.0f : 0.8f;
    // Rectify's DC blocker, a first-order high-pass at 5 Hz: out = y - m, m += c out, which is
    // H(z) = (1 - z^-1) / (1 - (1 - c) z^-1). Without it silence would come out as 0.8 x -0.5 x mix.
    const float dcCoefficient = 1.0f - std::exp (-twoPiF * 5.0f / (float) sampleRate);

    float* channels[2] = { left, right };

    // One loop per mode, so that the mode is not decided again for every sample and channel.
    const auto run = [&] (auto modeTag) noexcept
    {
        constexpr int shape = decltype (modeTag)::value;
        for (int i = 0; i < numSamples; ++i)
        {
            bool takeNew = true;
            if constexpr (shape == bitcrush)
            {
                if (++crushCounter >= hold)
                    crushCounter = 0;
                else
                    takeNew = false;
            }
            else
            {
                crushCounter = 0;
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = channels[ch][i];
                const float f = preGain * x;
                float y;

                if constexpr (shape == tube)
                {
                    y = softClip (f + bias) - tubeOffset;
                }
                else if constexpr (shape == overdrive)
                {
                    const float u = 1.5f * f;
                    y = juce::jlimit (-1.0f, 1.0f, 1.2f * u / (std::abs (u) + 1.0f));
                }
                else if constexpr (shape == wavefold)
                {
                    y = std::sin (f * 1.57079632679489662f);
                }
                else if constexpr (shape == bitcrush)
                {
                    if (takeNew)
                        crushHeld[(size_t) ch] = std::round (x * levels) / levels;
                    y = crushHeld[(size_t) ch];
                }
                else
                {
                    auto& m = rectifyMean[(size_t) ch];
                    y = 2.0f * softClip (std::abs (f)) - 0.5f - m;
                    m += dcCoefficient * y;
                }

                auto& s = distortionTone[(size_t) ch];
                s += (y - s) * g;
                channels[ch][i] = x + (wetGain * s - x) * mix;
            }
        }
    };

    // Bitcrush keeps the baseline copy: around its two rounding calls per sample the AVX2 copy
    // saves and reloads more than its VEX forms save (measured, 25k against 27k instructions a
    // block).
    if (mode == bitcrush)
    {
        run (std::integral_constant<int, bitcrush>{});
        return;
    }

    racklanes::runOnLanes (
        [=]() noexcept
        {
            switch (mode)
            {
                case tube: run (std::integral_constant<int, tube>{}); break;
                case overdrive: run (std::integral_constant<int, overdrive>{}); break;
                case wavefold: run (std::integral_constant<int, wavefold>{}); break;
                default: run (std::integral_constant<int, rectify>{}); break;
            }
        });
}

void EffectsRack::processShifter (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    if (! isOn (p[shiftOn]))
        return;

    const int mode = (int) p[shiftMode]; // 0 Shift Up, 1 Shift Down, 2 Bode Stereo (left up, right down)
    const float amount = p[shiftAmt];
    const double increment = (double) (2000.0f * amount * amount) / sampleRate;
    const float mix = p[shiftMix];
    const bool leftDown = mode == 1;
    const bool rightUp = mode == 0;

    for (int i = 0; i < numSamples; ++i)
    {
        shifterPhase += increment;
        if (shifterPhase >= 1.0)
            shifterPhase -= std::floor (shifterPhase);

        const float theta = (float) (twoPi * shifterPhase);
        const float c = std::cos (theta);
        const float s = std::sin (theta);

        // Single-sideband modulation of the analytic signal. The second chain's output (im) leads
        // re by 90 degrees, so re c + im s moves every partial up by the oscillator's frequency
        // and re c - im s moves it down.
        float re, im;
        hilbertLeft.process (left[i], re, im);
        const float wetLeft = leftDown ? re * c - im * s : re * c + im * s;
        hilbertRight.process (right[i], re, im);
        const float wetRight = rightUp ? re * c + im * s : re * c - im * s;

        left[i] += (wetLeft - left[i]) * mix;
        right[i] += (wetRight - right[i]) * mix;
    }
}

void EffectsRack::processChorus (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    if (! isOn (p[chorOn]))
        return;

    chorusUnit.setRate (clampSetting (p[chorRate], 0.0f, 99.0f));
    chorusUnit.setDepth (clampSetting (p[chorDepth], 0.0f, 1.0f));
    chorusUnit.setMix (clampSetting (0.5f * p[chorMix], 0.0f, 1.0f));
    if (chorusStartsAtSettings)
    {
        chorusUnit.reset(); // nothing ran since the last reset: this only settles the smoothers
        chorusStartsAtSettings = false;
    }

    inChunks (left, right, numSamples, maxBlockSize, [this] (float* l, float* r, int n) {
        float* channels[2] = { l, r };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
        chorusUnit.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

void EffectsRack::processPhaser (float* left, float* right, int numSamples, const float* p, double) noexcept
{
    if (! isOn (p[phasOn]))
        return;

    phaserUnit.setRate (clampSetting (p[phasRate], 0.0f, 99.0f));
    phaserUnit.setDepth (clampSetting (p[phasDepth], 0.0f, 1.0f));
    phaserUnit.setFeedback (clampSetting (p[phasFb], -0.99f, 0.99f));
    phaserUnit.setMix (clampSetting (0.5f * p[phasMix], 0.0f, 1.0f));
    if (phaserStartsAtSettings)
    {
        phaserUnit.reset();
        phaserStartsAtSettings = false;
    }

    inChunks (left, right, numSamples, maxBlockSize, [this] (float* l, float* r, int n) {
        float* channels[2] = { l, r };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
        phaserUnit.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

void EffectsRack::processDelay (float* left, float* right, int numSamples, const float* p, double bpm) noexcept
{
    if (! isOn (p[dlyOn]))
    {
        delayLength = -1.0f; // switched on again, it starts at its target instead of gliding there
        return;
    }

    const int n = (int) delayLineLeft.size();
    if (n < 16)
        return;

    const int mode = (int) p[dlyMode];
    const float beats = delayBeats[juce::jlimit (0, 6, (int) p[dlyTime])];
    const double tempo = bpm >= 20.0 ? bpm : 20.0; // also catches a NaN tempo
    float target = (float) ((double) beats * 60.0 / tempo * sampleRate);
    if (! (target >= 16.0f))
        target = 16.0f;
    else
        target = juce::jmin ((float) (n - 8), target);
    if (delayLength < 0.0f)
        delayLength = target;

    // One-pole tone low-pass in the feedback path, 300 Hz (tone 0) to 15 kHz (tone 1).
    const float a = std::exp (-twoPiF * 300.0f * std::pow (50.0f, p[dlyTone]) / (float) sampleRate);
    const float g = 1.0f - a;
    const float fb = p[dlyFb];
    const float mix = p[dlyMix];
    const double wowIncrement = 0.6 / sampleRate;
    const float maxRead = (float) (n - 2);

    float* lineL = delayLineLeft.data();
    float* lineR = delayLineRight.data();
    const float dryGain = 1.0f - 0.3f * mix;

    // One loop per mode, so that the mode is not decided again for every sample. The lengths,
    // tones and phase live in locals for the loop and go back to the members after it.
    const auto run = [&] (auto modeTag) noexcept
    {
        constexpr int shape = decltype (modeTag)::value;
        float length = delayLength;
        float toneL = delayTone[0], toneR = delayTone[1];
        double wowPhase = tapeWowPhase;
        int write = delayWrite;
        int filled = delayFilled;

        for (int s = 0; s < numSamples; ++s)
        {
            const float xl = left[s];
            const float xr = right[s];

            length += (target - length) * 0.0005f;

            float d = length;
            if constexpr (shape == tape)
            {
                wowPhase += wowIncrement;
                if (wowPhase >= 1.0)
                    wowPhase -= 1.0;
                d = length * (1.0f + 0.003f * std::sin ((float) (twoPi * wowPhase)));
            }
            // The wow can stretch a long delay past the line; keep the read inside it.
            d = juce::jlimit (1.0f, maxRead, d);

            // In double: a float position near the end of an 8 s line resolves only 1/32 sample,
            // which would turn the wow into steps.
            double r = (double) write - (double) d;
            if (r < 0.0)
                r += (double) n;
            int i = (int) r;
            const float fr = (float) (r - (double) i);
            if (i >= n)
                i -= n;
            const int j = i + 1 < n ? i + 1 : 0;

            // Cells older than what was written since the last reset hold stale signal: read silence.
            float li = lineL[i], lj = lineL[j], ri = lineR[i], rj = lineR[j];
            if (filled < n)
            {
                const int ageI = write - i > 0 ? write - i : write - i + n;
                const int ageJ = write - j > 0 ? write - j : write - j + n;
                if (ageI > filled)
                    li = ri = 0.0f;
                if (ageJ > filled)
                    lj = rj = 0.0f;
            }

            const float dl = li + (lj - li) * fr;
            const float dr = ri + (rj - ri) * fr;

            toneL += (dl - toneL) * g;
            toneR += (dr - toneR) * g;

            if constexpr (shape == pingPong)
            {
                // The input enters the left line only and the echoes cross sides.
                lineL[write] = fb * toneR + (xl + xr) * 0.5f;
                lineR[write] = fb * toneL;
            }
            else if constexpr (shape == tape)
            {
                lineL[write] = softClip (1.2f * (fb * toneL + xl)) / 1.2f;
                lineR[write] = softClip (1.2f * (fb * toneR + xr)) / 1.2f;
            }
            else
            {
                lineL[write] = fb * toneL + xl;
                lineR[write] = fb * toneR + xr;
            }

            if (++write >= n)
                write = 0;
            if (filled < n)
                ++filled;

            // The output takes the unfiltered reads: the tone filter only darkens what is fed back.
            left[s] = xl * dryGain + mix * dl;
            right[s] = xr * dryGain + mix * dr;
        }

        delayLength = length;
        delayTone = { toneL, toneR };
        tapeWowPhase = wowPhase;
        delayWrite = write;
        delayFilled = filled;
    };

    switch (mode)
    {
        case pingPong: run (std::integral_constant<int, pingPong>{}); break;
        case tape: run (std::integral_constant<int, tape>{}); break;
        default: run (std::integral_constant<int, stereoDelay>{}); break;
    }
}

} // namespace ag
