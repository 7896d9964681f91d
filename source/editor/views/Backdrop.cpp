/*
 * Paints a light band with two lines of text across the top and a translucent dark band lower
 * down, both at fixed heights, so only the width follows the component. Painting runs from back to
 * front: each band is filled before the lines and text that lie on it.
 */
#include "Backdrop.h"

#include "../ui/ChromeDrawing.h"
#include "../ui/Palette.h"

namespace
{
const juce::String wordmark { "MIRELIGHT" };
const juce::String makerLine { "O R V A N E" };
constexpr float wordmarkWidth = 236.0f;
} // namespace

Backdrop::Backdrop()
{
    setInterceptsMouseClicks (false, false);
}

juce::Font Backdrop::wordmarkFont (const juce::String& word, float maxWidth)
{
    juce::Font font (30.0f, juce::Font::bold);
    const float width = font.getStringWidthFloat (word);
    // Width grows in proportion to height, so one scaling is enough: a word 295 wide at height 30
    // gets 30 x 236 / 295 = 24 for a limit of 236. A word that fits keeps 30.
    if (width > maxWidth)
        font.setHeight (font.getHeight() * maxWidth / width);
    return font;
}

void Backdrop::paint (juce::Graphics& g)
{
    namespace palette = ag::ui::palette;
    const float w = (float) getWidth();

    g.setColour (juce::Colour (0xffeceef0));
    g.fillRect (0.0f, 0.0f, w, 64.0f);
    ag::ui::fillWithGrain (g, { 0.0f, 0.0f, w, 64.0f }, 0.3f);

    if (w > 0.0f)
    {
        g.setColour (palette::white);
        g.fillRect (0.0f, 0.0f, w, 1.0f);
        g.setColour (juce::Colour (0xffb4b9bf));
        g.fillRect (0.0f, 60.0f, w, 1.0f);
        g.setColour (palette::white.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (0.0f, 61.0f, w, 1.0f);
    }

    g.setColour (palette::accentFill);
    g.fillRect (0.0f, 62.0f, w, 2.0f);

    const auto font = wordmarkFont (wordmark, wordmarkWidth);
    g.setColour (palette::ink);
    // withHeight returns a copy, so font keeps the fitted height for the second line of text.
    g.setFont (font.withHeight (16.524f));
    g.drawText (makerLine, juce::Rectangle<float> (17.0f, 6.0f, 236.0f, 18.36f), juce::Justification::centredLeft, false);
    g.setColour (palette::accent);
    g.setFont (font);
    g.drawText (wordmark, juce::Rectangle<float> (16.0f, 24.36f, 240.0f, 35.64f), juce::Justification::centredLeft, false);

    g.setColour (palette::black.withAlpha ((juce::uint8) 0x59));
    g.fillRect (0.0f, 784.0f, w, 36.0f);
    g.setColour (palette::black.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (0.0f, 784.0f, w, 1.0f);
    g.setColour (palette::white.withAlpha ((juce::uint8) 0x14));
    g.fillRect (0.0f, 785.0f, w, 1.0f);
}
