/*
 * Draws what an oscillator plays from: a stack of wavetable frames in modes 0 and 4, otherwise,
 * and in a sample view, the waveform of its sample. paint picks the branch and hands it one shared
 * pointer to the sample slot. A branch with nothing to show leaves a text through drawMessage,
 * which also records it in message. The waveform's peaks are kept between repaints for as long as
 * isCachedSlot recognises the slot, while parameter values are read afresh.
 */
#include "OscDisplay.h"

#include "../../engine/SampleSlot.h"
#include "../../engine/WavetableBank.h"
#include "../../processor/AmbergroveProcessor.h"
#include "../../processor/ChoiceNames.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"

namespace palette = ag::ui::palette;

namespace
{
const juce::Colour gridColour{ 0xff2a2d32 };
constexpr int userTableIndex = 128;

bool hasAudio (const std::shared_ptr<ag::SampleSlot>& slot)
{
    return slot != nullptr && slot->audio.getNumChannels() > 0 && slot->audio.getNumSamples() > 0;
}
} // namespace

// oscillator is clamped to 0..2, which gives the prefixes oA_, oB_ and oC_. prefix is built from
// the member, so oscillator has to be declared before it in the class.
OscDisplay::OscDisplay (AmbergroveProcessor& p, int oscillatorIndex, bool sampleViewOn)
    : processor (p)
    , oscillator (juce::jlimit (0, 2, oscillatorIndex))
    , sampleView (sampleViewOn)
    , prefix (juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + oscillator)) + "_")
{
    ag::ui::setHelp (
        *this, "Display: shows the current wave or sample. Drop an audio file here to load it into this oscillator.");
}

OscDisplay::~OscDisplay()
{
    stopTimer();
}

float OscDisplay::paramValue (const juce::String& suffix) const
{
    if (auto* value = processor.parameters.getRawParameterValue (prefix + suffix))
        return value->load();
    return 0.0f;
}

// Gives one peak per column, the largest absolute sample of channel 0 in that column's share of
// the frames. Without audio it still returns the full number of columns, all 0; a column count
// below 1 counts as 1.
std::vector<float> OscDisplay::computeOverview (const juce::AudioBuffer<float>& audio, int columns)
{
    const int n = juce::jmax (columns, 1);
    std::vector<float> result ((size_t) n, 0.0f);
    const juce::int64 frames = audio.getNumSamples();
    if (frames <= 0 || audio.getNumChannels() <= 0)
        return result;

    const float* data = audio.getReadPointer (0);
    for (int c = 0; c < n; ++c)
    {
        // c x frames overflows 32 bits for samples of a few million frames at typical widths.
        const juce::int64 start = (juce::int64) c * frames / n;
        // Each column reads at least one frame. With 1000 frames and 300 columns, column 1 covers
        // frames 3 to 5; with 3 frames and 6 columns, columns 0 and 1 both read frame 0.
        const juce::int64 end = juce::jmax ((juce::int64) (c + 1) * frames / n, start + 1);
        float peak = 0.0f;
        for (juce::int64 i = start; i < end; ++i)
            peak = juce::jmax (peak, std::abs (data[juce::jmin (i, frames - 1)]));
        result[(size_t) c] = peak;
    }
    return result;
}

void OscDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Cleared first, so message is non-empty after a paint only if that paint drew one.
    message.clear();

    g.setColour (palette::ink);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    g.setColour (gridColour);
    for (int i = 1; i <= 7; ++i)
        g.fillRect (i * w / 8, 0, 1, h);
    g.fillRect (0, h / 2, w, 1);

    const int mode = sampleView ? 1 : (int) paramValue ("mode");
    // A copy of the shared pointer, so the slot stays alive through this paint even if the
    // processor lets go of it meanwhile.
    const std::shared_ptr<ag::SampleSlot> slot = processor.sampleSlots[oscillator];

    if (!sampleView && (mode == 0 || mode == 4))
        paintWavetable (g, mode, slot);
    else
        paintSample (g, mode, slot);
}

void OscDisplay::drawMessage (juce::Graphics& g, const juce::String& text)
{
    message = text;
    g.setColour (palette::dimText);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (text, juce::Rectangle<int> (8, 8, getWidth() - 16, getHeight() - 16),
                      juce::Justification::centred, 2);
}

void OscDisplay::paintWavetable (juce::Graphics& g, int mode, const std::shared_ptr<ag::SampleSlot>& slot)
{
    const int k = (int) paramValue ("table");
    const ag::Wavetable* table = nullptr;
    juce::String missing;

    if (mode == 4)
    {
        // A sample too short to analyse has no spectrum; saying "load a sample" would be untrue.
        if (!hasAudio (slot))
            missing = "Load a sample into this oscillator to use this mode";
        else if ((table = slot->spectralTable.get()) == nullptr)
            missing = "This sample is too short for Spectral mode (it needs 256 samples or more).";
    }
    else if (k >= userTableIndex)
    {
        if (!hasAudio (slot))
            missing = "Load a sample into this oscillator to use this mode";
        else if ((table = slot->wavetable.get()) == nullptr)
            missing = "This sample is too short to use as a wavetable (it needs 64 samples or more).";
    }
    else if (ag::isWavetableReady (k))
    {
        table = ag::getWavetable (k);
    }
    else
    {
        missing = "Building wavetable...";
    }

    if (table == nullptr)
    {
        drawMessage (g, missing);
        // Asking queues the table for building, so it shows on a later tick. Only the mode that
        // plays the bank's tables asks.
        if (mode == 0 && k < userTableIndex)
            (void) ag::getWavetable (k);
        return;
    }

    const float w = (float) getWidth(), h = (float) getHeight();
    const float areaW = juce::jmax (w - 20.0f, 0.0f), areaH = juce::jmax (h - 16.0f, 0.0f);
    const float layerH = 0.7f * areaH, layerW = 0.86f * areaW;
    const float dx = 0.12f * 0.125f * areaW, dy = 0.3f * 0.125f * areaH;
    // Example: a view of 220 x 116 gives areaW 200, areaH 100, dx 3, dy 3.75 and yb 38. The front
    // layer spans y 38 to 108, and layer 7 starts 21 further right and 26.25 higher, at 11.75, so
    // the stack stays inside the margins.
    const float yb = 8.0f + 0.3f * areaH;

    // Runs from back to front, so nearer frames lie over farther ones; alpha rises from about
    // 0.126 at n = 7 to 0.17 at n = 0.
    for (int n = 7; n >= 0; --n)
        drawWavetable (g, *table, (float) n / 7.0f, { 10.0f + (float) n * dx, yb - (float) n * dy, layerW, layerH },
                       palette::lightSteel.withAlpha (0.12f + 0.05f * 0.125f * (float) (8 - n)), 1.0f);

    const float pos = paramValue ("pos");
    drawWavetable (g, *table, pos, { 10.0f + 7.0f * pos * dx, yb - 7.0f * pos * dy, layerW, layerH }, palette::accent,
                   2.0f);

    const auto label = mode == 4 ? juce::String ("SPECTRAL") : ag::wavetableNames[juce::jlimit (0, userTableIndex, k)];
    g.setColour (palette::dimText);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (label, juce::Rectangle<int> (8, 4, getWidth() - 16, getHeight() - 8), juce::Justification::topRight,
                true);
}

// hasCache is needed because an empty weak reference and a null slot would compare as equal.
bool OscDisplay::isCachedSlot (const std::shared_ptr<ag::SampleSlot>& slot) const
{
    // Owner comparison: equal only for the very slot the cache was made from. The weak reference
    // keeps that slot's control block alive, so no later slot can share it.
    return hasCache && !cachedSlot.owner_before (slot) && !slot.owner_before (cachedSlot);
}

void OscDisplay::paintSample (juce::Graphics& g, int mode, const std::shared_ptr<ag::SampleSlot>& slot)
{
    if (!hasAudio (slot))
    {
        drawMessage (g, "Drop a sample here, or click LOAD / FACTORY");
        return;
    }

    const int w = getWidth(), h = getHeight();
    const auto frames = (double) slot->audio.getNumSamples();

    // The scan over the sample runs once per slot instead of at every repaint; builds counts the
    // scans.
    if (!isCachedSlot (slot))
    {
        peaks = computeOverview (slot->audio, w);
        cachedSlot = slot;
        hasCache = true;
        ++builds;
    }

    const int slices = (int) paramValue ("sslices");

    // The loop range shows only in mode 1 with the loop on and slices at 0. start and end may come
    // in either order: 0.75 and 0.25 in a view 400 wide still fill 200 pixels from x = 100.
    if (!sampleView && mode == 1 && paramValue ("sloop") > 0.5f && slices == 0)
    {
        const float start = paramValue ("slstart"), end = paramValue ("slend");
        g.setColour (palette::accent.withAlpha ((juce::uint8) 0x26));
        g.fillRect (juce::jmin (start, end) * (float) w, 0.0f, std::abs (end - start) * (float) w, (float) h);
    }

    g.setColour (palette::lightSteel.withAlpha ((juce::uint8) 0xbf));
    for (size_t c = 0; c < peaks.size(); ++c)
    {
        const float a = 0.45f * (float) h * peaks[c];
        if (a > 0.0f)
            g.fillRect ((float) c, (float) h / 2.0f - a, 1.0f, 2.0f * a);
    }

    if (mode == 1 && slices == 1)
    {
        g.setColour (palette::amber.withAlpha ((juce::uint8) 0xb2));
        // A slice's frame maps to its share of the width: frame 22050 of 88200 lands at x = 100 of
        // 400.
        for (const int s : slot->slices)
            g.fillRect ((int) std::floor ((double) s / frames * (double) w), 0, 1, h);
    }

    if (!sampleView)
    {
        g.setColour (palette::accent);
        g.fillRect ((float) w * paramValue ("pos") - 1.0f, 0.0f, 2.0f, (float) h);
    }

    g.setColour (palette::dimText);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (sampleLabel (*slot), juce::Rectangle<int> (8, 4, w - 16, h - 8), juce::Justification::topLeft, true);
}

juce::String OscDisplay::sampleLabel (const ag::SampleSlot& slot)
{
    // A rate of 0 gives 0 seconds instead of a division by zero. 66150 frames at 44100 Hz read
    // 1.50s.
    const double seconds = slot.sampleRate > 0.0 ? (double) slot.audio.getNumSamples() / slot.sampleRate : 0.0;
    auto label = slot.name.toUpperCase() + "  " + juce::String (seconds, 2) + "s";
    if (slot.multisample)
        label << "  SFZ " << (int) slot.regions.size() << " zones";
    return label;
}

void OscDisplay::drawWavetable (juce::Graphics& g, const ag::Wavetable& table, float position,
                                juce::Rectangle<float> box, juce::Colour colour, float stroke)
{
    constexpr int lastFrame = ag::Wavetable::numFrames - 1;
    constexpr int level = 2; // harmonics up to 256: enough detail for a small picture
    if ((int) table.samples.size() < ag::Wavetable::numFloats)
        return;

    // position picks two neighbouring frames and their blend b. If lastFrame were 255, 0.5 would
    // give t = 127.5, so frames 127 and 128 in equal parts. At 1, f is already the last frame, f2
    // is held there and b is 0.
    const float t = juce::jlimit (0.0f, 1.0f, position) * (float) lastFrame;
    const int f = (int) t;
    const int f2 = juce::jmin (f + 1, lastFrame);
    const float b = t - (float) f;
    const float* s1 = table.level (f, level);
    const float* s2 = table.level (f2, level);

    juce::Path path;
    for (int i = 0; i <= 96; ++i)
    {
        // The factor 0.999 keeps the last point, i = 96, short of frameSize, where the
        // interpolation would reach past the frame for its next value.
        const double m = (double) i / 96.0 * 0.999 * ag::Wavetable::frameSize;
        const int j = juce::jlimit (0, ag::Wavetable::frameSize - 1, (int) m);
        const float u = (float) (m - j);
        const float v1 = s1[j] + (s1[j + 1] - s1[j]) * u;
        float value = v1;
        if (b > 0.0f)
        {
            const float v2 = s2[j] + (s2[j + 1] - s2[j]) * u;
            value = v1 + b * (v2 - v1);
        }

        const juce::Point<float> point (box.getX() + (float) i * box.getWidth() / 96.0f,
                                        box.getY() + box.getHeight() / 2.0f - value * box.getHeight() * 0.45f);
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
