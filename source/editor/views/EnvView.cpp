/*
 * Draws an envelope as a filled outline from the current parameter values. paint asks shape for
 * the path, and shape reads the times and the sustain level through paramValue, so a changed
 * parameter or envelopeIndex shows at the next repaint.
 */
#include "EnvView.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../ui/Palette.h"

#include <cmath>

EnvView::EnvView (AmbergroveProcessor& p) : processor (p)
{
    setInterceptsMouseClicks (false, false);
}

EnvView::~EnvView()
{
    stopTimer();
}

float EnvView::paramValue (const juce::String& suffix) const
{
    const auto* raw = processor.parameters.getRawParameterValue ("e" + juce::String (envelopeIndex + 1) + "_" + suffix);
    return raw != nullptr ? raw->load() : 0.0f;
}

juce::Path EnvView::shape (float width, float height) const
{
    const float w = juce::jmax (0.0f, width - 16.0f), h = juce::jmax (0.0f, height - 16.0f);
    const float a = juce::jmax (0.0f, paramValue ("a")), hold = juce::jmax (0.0f, paramValue ("h"));
    const float d = juce::jmax (0.0f, paramValue ("d")), r = juce::jmax (0.0f, paramValue ("r"));
    const float s = juce::jlimit (0.0f, 1.0f, paramValue ("s"));

    // The sustain is drawn as a plateau of half a second, so the total is never 0.
    const float total = a + hold + d + r + 0.5f;
    // Example: a = 0.5, hold = d = 0 and r = 1 give total 2. In a view 216 wide, w is 200 and the
    // attack ends at 8 + 200 x sqrt (0.25) = 108, where a linear axis would put it at 58.
    const auto x = [&] (float t) { return 8.0f + w * std::sqrt (t / total); };
    const float bottom = 8.0f + h, sustainY = bottom - h * s;

    juce::Path path;
    path.startNewSubPath (8.0f, bottom);
    path.lineTo (x (a), 8.0f);
    path.lineTo (x (a + hold), 8.0f);
    path.lineTo (x (a + hold + d), sustainY);
    path.lineTo (x (a + hold + d + 0.5f), sustainY);
    path.lineTo (8.0f + w, bottom);
    return path;
}

void EnvView::paint (juce::Graphics& g)
{
    namespace palette = ag::ui::palette;
    const float width = (float) getWidth(), height = (float) getHeight();

    g.setColour (palette::ink);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 6.0f);

    const auto path = shape (width, height);
    // Closed on a copy: the fill needs the bottom edge, while the stroked path stays open and
    // shows no line there.
    auto closed = path;
    closed.closeSubPath();
    g.setColour (palette::accent.withAlpha ((juce::uint8) 0x33));
    g.fillPath (closed);
    g.setColour (palette::accent);
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
