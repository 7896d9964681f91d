/*
 * Draws a plate from its current size and title alone, so a change of title has to ask for a
 * repaint.
 */
#include "Panel.h"

#include "Palette.h"

#include <algorithm>

namespace ag::ui
{

Panel::Panel (const juce::String& titleText)
{
    setInterceptsMouseClicks (false, false);
    setTitle (titleText);
}

// Use this rather than writing the public field, which would change neither the accessible name
// nor the screen until the next repaint.
void Panel::setTitle (const juce::String& titleText)
{
    title = titleText;
    juce::Component::setTitle (titleText); // screen readers name the plate after its title
    repaint();
}

void Panel::paint (juce::Graphics& g)
{
    const float w = (float) std::max (getWidth() - 2, 0);
    const float h = (float) std::max (getHeight() - 2, 0);

    juce::Path body;
    body.addRoundedRectangle (1.5f, 1.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 5.0f);
    g.setColour (palette::panelBody);
    g.fillPath (body);

    g.setColour (juce::Colour (0xe6ffffff));
    // The white copy, shifted right and down and drawn before the grey outline, shows beside it as
    // a bevel.
    g.strokePath (body, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.6f, 0.8f));
    g.setColour (palette::panelOutline);
    g.strokePath (body, juce::PathStrokeType (1.0f));

    const auto font = juce::Font (10.5f, juce::Font::bold).withExtraKerningFactor (0.12f);
    const auto text = title.toUpperCase();
    const float strip = std::max (std::min (h, 24.0f) - 4.0f, 0.0f);
    // From a height of 26 the strip is 20 and the pill runs from 5.25 to 24.75. Long titles are
    // cut with an ellipsis.
    const juce::Rectangle<float> pill (9.0f, strip * 0.5f + 5.0f - 9.75f,
                                       std::min (std::max (w - 8.0f, 0.0f), font.getStringWidthFloat (text) + 14.0f),
                                       std::min (strip, 19.5f));

    g.setColour (palette::panelTitleStrip);
    g.fillRoundedRectangle (pill, 3.0f);
    g.setColour (palette::white);
    g.setFont (font);
    g.drawText (text, pill, juce::Justification::centred, true);
}

} // namespace ag::ui
