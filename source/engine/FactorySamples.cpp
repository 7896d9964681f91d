#include "FactorySamples.h"

#include <array>
#include <cmath>
#include <mutex>

namespace ag
{

namespace
{
constexpr double factoryRate = 48000.0;
constexpr int drumIndex = 4;
constexpr int frameCounts[] = { 288000, 192000, 192000, 240000, 90000 };
constexpr int beatFrames = 22500; // 128 BPM at 48 kHz
constexpr int hitFrames = 19200;  // 0.4 s

enum DrumHit
{
    kick = 0,
    noiseHit = 1,
    clap = 2
};

float noise (juce::Random& random)
{
    return 2.0f * random.nextFloat() - 1.0f;
}

float secondsOf (int frame)
{
    return (float) frame / 48000.0f;
}

// Filtered noise with a slowly moving brightness and sparse drops. Both channels draw from one
// generator, the right continuing where the left stopped.
void renderRainField (juce::AudioBuffer<float>& audio, juce::Random& random)
{
    for (int c = 0; c < 2; ++c)
    {
        float* out = audio.getWritePointer (c);
        float lp1 = 0.0f, lp2 = 0.0f;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float t = secondsOf (i);
            const float n = noise (random);
            // 0.17 Hz sweep; the right channel runs one radian ahead.
            const float k = 0.05f + 0.25f * (0.5f + 0.5f * std::sin (t * 1.0681416f + (float) c));
            lp1 += k * (n - lp1);
            lp2 += 0.02f * (lp1 - lp2);
            float value = 0.9f * (lp1 - lp2);
            if (random.nextFloat() < 0.0015f)
                value += 0.6f * noise (random);
            out[i] = value;
        }
    }
}

// Seven inharmonic partials on 180 Hz, each decaying faster than the one before.
void renderMetalClang (juce::AudioBuffer<float>& audio)
{
    constexpr float ratios[] = { 1.0f, 2.76f, 5.4f, 8.93f, 13.34f, 3.17f, 6.6f };
    float* left = audio.getWritePointer (0);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float t = secondsOf (i);
        float sum = 0.0f;
        for (int j = 0; j < 7; ++j)
            sum += std::sin (ratios[j] * 1130.9734f * t) * std::exp (-(0.9f * (float) j + 0.8f) * t)
                   / (0.4f * (float) j + 1.0f);
        left[i] = sum * std::min (2000.0f * t, 1.0f) * 0.35f; // 0.5 ms fade-in
    }
    audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
}

// A sung "ah": 39 harmonics of a vibrato'd 110 Hz weighted by three formants.
void renderChoirAhh (juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < 2; ++c)
    {
        float* out = audio.getWritePointer (c);
        const double detune = c == 0 ? 0.997 : 1.003;
        double phase = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float t = secondsOf (i);
            const float vibrato = std::sin ((0.3f * (float) c + 5.1f) * 6.2831855f * t);
            const double f0 = (1.0 + 0.006 * vibrato) * 110.0 * detune;
            phase += f0 / 48000.0;

            double sum = 0.0;
            for (int k = 1; k <= 39; ++k)
            {
                const double f = k * f0;
                const double a1 = (f - 1150.0) / 160.0;
                const double a2 = (f - 750.0) / 130.0;
                const double a3 = (f - 2800.0) / 250.0;
                const double weight = 0.6 * std::exp (-a1 * a1) + std::exp (-a2 * a2) + 0.25 * std::exp (-a3 * a3)
                                      + 0.03 / k;
                sum += weight * std::sin (k * 6.2831855 * phase);
            }
            // 0.25 s fade-in, and a fade-out over the last 0.25 s.
            out[i] = (float) (0.25 * sum) * std::min (4.0f * t, 1.0f) * std::min (4.0f * (4.0f - t), 1.0f);
        }
    }
}

// A3, C4, E4 and G4 sawtooths with tape wobble through a gentle one-pole low-pass.
void renderTapeChord (juce::AudioBuffer<float>& audio)
{
    const double freqs[] = { 440.0 * std::pow (2.0, -1.0), 440.0 * std::pow (2.0, -0.75),
                             440.0 * std::pow (2.0, -5.0 / 12.0), 440.0 * std::pow (2.0, -2.0 / 12.0) };
    for (int c = 0; c < 2; ++c)
    {
        float* out = audio.getWritePointer (c);
        const double drift = c == 0 ? 0.998 : 1.002;
        double phases[4] = {};
        float lp = 0.0f;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float t = secondsOf (i);
            const float wobble = 1.0f + 0.004f * std::sin (4.3982296f * t); // 0.7 Hz
            double s = 0.0;
            for (int v = 0; v < 4; ++v)
            {
                phases[v] += freqs[v] * wobble * drift / 48000.0;
                s += 2.0 * (phases[v] - std::floor (phases[v])) - 1.0;
            }
            lp += 0.06f * ((float) s - lp);
            // 0.125 s fade-in, and a fade-out over the last 0.5 s.
            out[i] = 0.2f * lp * std::min (8.0f * t, 1.0f) * std::min (2.0f * (5.0f - t), 1.0f);
        }
    }
}

// One bar at 128 BPM: four kicks, four off-beat noise hits, claps on beats 2 and 4. The hits are
// made in this order, which is also the order of the random draws.
void renderDrumLoop (juce::AudioBuffer<float>& audio, juce::Random& random)
{
    for (int beat = 0; beat < 4; ++beat)
        renderDrumHit (audio, beat * beatFrames, kick, random);
    for (int beat = 0; beat < 4; ++beat)
        renderDrumHit (audio, beat * beatFrames + beatFrames / 2, noiseHit, random);
    renderDrumHit (audio, beatFrames, clap, random);
    renderDrumHit (audio, 3 * beatFrames, clap, random);
}

std::shared_ptr<SampleSlot> sharedFactorySample (int index)
{
    static std::mutex lock;
    static std::array<std::shared_ptr<SampleSlot>, 5> built;

    const std::lock_guard<std::mutex> guard (lock);
    auto& slot = built[(size_t) index];
    if (slot == nullptr)
        slot = synthesiseFactorySample (index);
    return slot;
}
} // namespace

const juce::StringArray& getFactorySampleNames()
{
    static const juce::StringArray names { "Rain Field", "Metal Clang", "Choir Ahh", "Tape Chord", "Drum Loop 128" };
    return names;
}

void renderDrumHit (juce::AudioBuffer<float>& audio, int startFrame, int kind, juce::Random& random)
{
    const int frames = juce::jmin (hitFrames, audio.getNumSamples() - startFrame);
    if (startFrame < 0 || frames <= 0)
        return;

    float* left = audio.getWritePointer (0, startFrame);
    float* right = audio.getNumChannels() > 1 ? audio.getWritePointer (1, startFrame) : nullptr;
    const auto add = [left, right] (int i, float value) {
        left[i] += value;
        if (right != nullptr)
            right[i] += value;
    };

    double phase = 0.0;
    float lp = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        const float tau = secondsOf (i);
        if (kind == kick)
        {
            // Pitch sweeps from 165 Hz down to 45 Hz.
            add (i, std::sin (6.2831855f * (float) phase) * std::exp (-7.0f * tau) * 0.9f);
            phase += (120.0 * std::exp (-30.0 * (double) tau) + 45.0) / 48000.0;
        }
        else if (kind == noiseHit)
        {
            const float n = noise (random);
            lp += 0.5f * (n - lp);
            add (i, std::exp (-45.0f * tau) * (n - lp) * 1.2f);
        }
        else
        {
            const float n = noise (random);
            lp += 0.3f * (n - lp);
            // Three 12 ms bursts, then a tail from 24 ms on.
            float e = tau < 0.036f ? std::exp (-300.0f * std::fmod (tau, 0.012f)) : 0.0f;
            if (tau >= 0.024f)
                e += std::exp (-18.0f * tau);
            add (i, e * lp * 1.1f);
        }
    }
}

std::shared_ptr<SampleSlot> synthesiseFactorySample (int index)
{
    auto slot = std::make_shared<SampleSlot>();
    slot->sampleRate = factoryRate;
    slot->name = getFactorySampleNames()[index]; // empty outside 0..4
    slot->path = "factory:" + juce::String (index);

    const int recipe = index >= 0 && index < drumIndex ? index : drumIndex;
    slot->audio.setSize (2, frameCounts[recipe]);
    slot->audio.clear();

    juce::Random random (99 + (juce::int64) index);
    switch (recipe)
    {
        case 0:  renderRainField (slot->audio, random); break;
        case 1:  renderMetalClang (slot->audio); break;
        case 2:  renderChoirAhh (slot->audio); break;
        case 3:  renderTapeChord (slot->audio); break;
        default: renderDrumLoop (slot->audio, random); break;
    }

    slot->analyse();
    return slot;
}

std::shared_ptr<SampleSlot> makeFactorySample (int index)
{
    // Indexes outside the list are rare (a hand-edited state); they are built each time rather
    // than let a stranger's numbers grow the shared set.
    if (index < 0 || index > drumIndex)
        return synthesiseFactorySample (index);

    auto shared = sharedFactorySample (index);
    // A handle with its own use count over the shared slot: when the last holder of this handle
    // lets go, only the handle goes; the shared slot stays for the next load.
    SampleSlot* raw = shared.get();
    return std::shared_ptr<SampleSlot> (raw, [keep = std::move (shared)] (SampleSlot*) {});
}

} // namespace ag
