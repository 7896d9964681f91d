/*
 * Copies the processor's ring, lines the copy up on a rising zero crossing and draws it as a
 * glowing line under glass. The timer's poll and the paint both go through readTrace, but each
 * takes its own copy, so a paint may show newer samples than the poll compared. Only the poll
 * touches the remembered trace; a repaint from elsewhere leaves it alone.
 */
#include "Scope.h"

#include "../ui/Help.h"
#include "../ui/Palette.h"
#include "../../processor/AmbergroveProcessor.h"

#include <cstring>

namespace
{
// Distance from the oldest sample to where the trigger search begins. readTrace adds the same
// distance to the trigger, so both must use this one constant.
constexpr int traceLead = 300;

int wrap (int i) noexcept
{
    // The remainder of a negative int is negative in C++, so the size is added and the remainder
    // taken again: -1 becomes 1023.
    return ((i % Scope::ringSize) + Scope::ringSize) % Scope::ringSize;
}
} // namespace

Scope::Scope (AmbergroveProcessor& p) : processor (p)
{
    ag::ui::setHelp (*this, "Output scope: shows the sound you're making.");
}

Scope::~Scope()
{
    stopTimer();
}

void Scope::readTrace (float* trace) const noexcept
{
    // One consistent copy of the ring for this frame, read without a lock.
    float ring[ringSize];
    // The write position serves as the oldest sample's index. Wrapping it at once keeps the later
    // index sums small.
    const int writeIndex = wrap (processor.scopeWritePos.load (std::memory_order_acquire));
    for (int i = 0; i < ringSize; ++i)
        ring[i] = processor.scopeBuffer[i].load (std::memory_order_relaxed);

    const int trigger = findTrigger (ring, writeIndex);
    for (int j = 0; j < tracePoints; ++j)
        trace[j] = juce::jlimit (-1.0f, 1.0f, ring[wrap (writeIndex + traceLead + trigger + j)]);
}

bool Scope::pollTrace()
{
    float next[tracePoints];
    readTrace (next);
    // Bytes are compared, not values, so an unchanged NaN counts as unchanged. The flag is needed
    // because the remembered trace starts as zeros, which a silent first trace would match.
    if (hasRequested && std::memcmp (next, requestedTrace, sizeof (next)) == 0)
        return false;
    std::memcpy (requestedTrace, next, sizeof (next));
    hasRequested = true;
    repaint();
    return true;
}

int Scope::findTrigger (const float* ring, int writeIndex) noexcept
{
    // The pair must go from zero or below to above zero, so silence never triggers. The index
    // returned is that of the sample before the rise.
    for (int i = 0; i < tracePoints; ++i)
        if (ring[wrap (writeIndex + traceLead + i)] <= 0.0f && ring[wrap (writeIndex + traceLead + 1 + i)] > 0.0f)
            return i;
    return 0;
}

void Scope::paint (juce::Graphics& g)
{
    namespace palette = ag::ui::palette;
    const float w = (float) juce::jmax (0, getWidth() - 4);
    const float h = (float) juce::jmax (0, getHeight() - 4);
    const float centre = 0.5f * h + 2.0f;

    g.setColour (palette::black.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (0.0f, 0.0f, w + 4.0f, h + 4.0f, 7.0f);

    g.setGradientFill (juce::ColourGradient (palette::black, 0.0f, 0.0f, palette::white.withAlpha ((juce::uint8) 0x38), 0.0f, h + 4.0f, false));
    g.drawRoundedRectangle (0.5f, 0.5f, w + 3.0f, h + 3.0f, 6.5f, 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101216), 0.0f, 2.0f, juce::Colour (0xff07080a), 0.0f, h + 2.0f, false));
    g.fillRoundedRectangle (2.0f, 2.0f, w, h, 5.0f);

    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x14));
    if (h > 4.0f)
        for (int i = 1; i <= 7; ++i)
            g.fillRect ((float) (int) ((float) i * w / 8.0f + 2.0f), 4.0f, 1.0f, h - 4.0f);
    if (w > 4.0f)
        g.fillRect (4.0f, (float) (int) centre, w - 4.0f, 1.0f);

    float samples[tracePoints];
    readTrace (samples);
    juce::Path trace;
    for (int j = 0; j < tracePoints; ++j)
    {
        // 400 points have 399 gaps between them, so the last point lands exactly on the screen's
        // right edge.
        const float x = 2.0f + (float) j * w / (float) (tracePoints - 1);
        // Full scale reaches 45% of the height from the centre: 18 pixels when h is 40.
        const float y = centre - 0.45f * h * samples[j];
        if (j == 0)
            trace.startNewSubPath (x, y);
        else
            trace.lineTo (x, y);
    }
    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x4c));
    g.strokePath (trace, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (palette::amber);
    g.strokePath (trace, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The glare has straight edges, so it is clipped to the screen's rounded corners; the saved
    // state restores the clip on return.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path screen;
    screen.addRoundedRectangle (2.0f, 2.0f, w, h, 5.0f);
    g.reduceClipRegion (screen);

    juce::Path glare;
    glare.startNewSubPath (2.0f, 2.0f);
    glare.lineTo (0.62f * w + 2.0f, 2.0f);
    glare.lineTo (0.38f * w + 2.0f, h + 2.0f);
    glare.lineTo (2.0f, h + 2.0f);
    glare.closeSubPath();
    g.setGradientFill (juce::ColourGradient (palette::white.withAlpha ((juce::uint8) 0x12), 2.0f, 2.0f, palette::white.withAlpha ((juce::uint8) 0), 2.0f, h + 2.0f, false));
    g.fillPath (glare);

    if (w > 10.0f)
    {
        g.setColour (palette::white.withAlpha ((juce::uint8) 0x14));
        g.fillRect (7.0f, 3.0f, w - 10.0f, 1.0f);
    }
}
