/*
 * Gives JUCE's stock widgets their palette colours, set once in the constructor, and draws them
 * when JUCE calls back to paint. Knobs, buttons and combo bodies go through the shared chrome
 * routines; linear sliders, toggles and menu backgrounds are drawn here directly. Single widgets
 * opt into variants through component properties (bipolar, accent, stacked, message), and a
 * property that is not set reads as false. Alert windows and label text still come from the V4
 * base, with additions around it.
 */
#include "OrangeChromeLook.h"

#include "ChromeDrawing.h"
#include "Palette.h"
#include "Widgets.h"

#include <algorithm>

namespace ag::ui
{

// Components with no colour of their own look these up through the look, so drawing inherited from
// V4 follows the palette too.
OrangeChromeLook::OrangeChromeLook()
{
    using namespace palette;
    setColour (juce::ResizableWindow::backgroundColourId, windowBackground);
    setColour (juce::PopupMenu::backgroundColourId, paper);
    setColour (juce::PopupMenu::textColourId, darkText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, black);
    setColour (juce::PopupMenu::headerTextColourId, amber);
    setColour (juce::ComboBox::textColourId, white);
    setColour (juce::ComboBox::arrowColourId, comboArrowId);
    setColour (juce::Label::textColourId, darkText);
    setColour (juce::TextButton::textColourOffId, white);
    setColour (juce::TextButton::textColourOnId, white);
    setColour (juce::ListBox::backgroundColourId, white);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::BubbleComponent::backgroundColourId, white);
    setColour (juce::TooltipWindow::backgroundColourId, white);
    setColour (juce::TooltipWindow::outlineColourId, accent);
    setColour (juce::BubbleComponent::outlineColourId, accent);
    setColour (juce::TooltipWindow::textColourId, darkText);
    setColour (juce::TextEditor::backgroundColourId, white);
    setColour (juce::TextEditor::textColourId, darkText);
    setColour (juce::TextEditor::outlineColourId, midSteel);
    setColour (juce::Slider::textBoxTextColourId, darkText);
    setColour (juce::AlertWindow::backgroundColourId, paper);
    setColour (juce::AlertWindow::textColourId, darkText);
}

juce::AlertWindow* OrangeChromeLook::createAlertWindow (const juce::String& title, const juce::String& message,
                                                        const juce::String& button1, const juce::String& button2,
                                                        const juce::String& button3, juce::MessageBoxIconType iconType,
                                                        int numButtons, juce::Component* associatedComponent)
{
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                            numButtons, associatedComponent);
    // An alert window has no parent component to inherit a look from, so without this it would
    // fall back to the default one.
    window->setLookAndFeel (this);
    return window;
}

void OrangeChromeLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    // Zero must lie strictly inside the range: 0 to 1 does not count, -12 to 12 does.
    const bool spansZero = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;

    KnobStyle style;
    style.accent = palette::accent;
    style.scale = 0.74f;
    style.bipolar = spansZero || (bool) slider.getProperties()["bipolar"];
    // The arc starts where zero falls on the slider's own scale. With no skew, -12 to 12 gives 0.5
    // and -20 to 60 gives 0.25. A slider that is bipolar only by its property starts at the
    // middle.
    style.centre = spansZero ? (float) slider.valueToProportionOfLength (0.0) : 0.5f;
    style.enabled = slider.isEnabled();

    const juce::Rectangle<float> bounds ((float) x + 2.0f, (float) y + 2.0f, (float) std::max (width - 4, 0),
                                         (float) std::max (height - 4, 0));
    drawChromeKnob (g, bounds, proportion, startAngle, endAngle, style);
}

// Draws a horizontal bar whatever the slider style, using the middle half of the height. Unlike
// the rotary knob, only the property makes it bipolar; the range is not looked at.
void OrangeChromeLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                         float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float bx = (float) x + 1.0f;
    const float by = (float) y + 0.25f * (float) height;
    // Never negative, which also keeps the clamp below valid, since its lower bound may not exceed
    // its upper one.
    const float bw = (float) std::max (width - 2, 0);
    const float bh = std::max (0.5f * (float) height, 0.0f);

    g.setColour (palette::ink);
    g.fillRoundedRectangle (bx, by, bw, bh, 3.0f);

    const float start = (bool) slider.getProperties()["bipolar"] ? bx + bw * 0.5f : bx;
    // sliderPos is a pixel position, not a proportion. For x 0 and width 102 the bar runs from 1
    // to 101; a bipolar slider at 31 fills from 31 to the middle at 51, hence the min and max
    // below.
    const float end = std::clamp (sliderPos, bx, bx + bw);
    g.setColour (palette::accent);
    g.fillRoundedRectangle (std::min (start, end), by, std::max (start, end) - std::min (start, end), bh, 3.0f);

    g.setColour (palette::midSteel);
    g.drawRoundedRectangle (bx, by, bw, bh, 3.0f, 1.0f);
}

void OrangeChromeLook::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    const juce::Rectangle<float> body (1.0f, 1.5f, (float) std::max (width - 2, 0), (float) std::max (height - 3, 0));
    // Passing true counts the mouse over child components as well; the text label covers most of
    // the box and would otherwise end the highlight.
    drawChromeButton (g, body, false, box.isMouseOver (true), isButtonDown, 4.0f);

    if (box.hasKeyboardFocus (false))
    {
        g.setColour (palette::accent);
        g.drawRoundedRectangle (body, 4.0f, 1.2f);
    }

    // The arrow spans width - 16 to width - 8, so its left tip starts where positionComboBoxText
    // ends the label. Change the two together.
    const float ax = (float) width - 12.0f, ay = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, ay - 2.0f, ax + 4.0f, ay - 2.0f, ax, ay + 3.0f);
    g.setColour (palette::accent);
    g.fillPath (arrow);
}

juce::Font OrangeChromeLook::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (12.5f, juce::Font::bold);
}

void OrangeChromeLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (4, 0, box.getWidth() - 20, box.getHeight());
    // Narrower insets than a label's usual 5 on each side: the text still clears the box's
    // rounded edge and the arrow, and a few more letters of a long item fit.
    label.setBorderSize ({ 1, 3, 1, 3 });
    label.setFont (getComboBoxFont (box));
}

void OrangeChromeLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette::paper);
    g.setColour (palette::accent);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::Font OrangeChromeLook::getPopupMenuFont()
{
    return juce::Font (14.0f, juce::Font::plain);
}

void OrangeChromeLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // The accent property keeps a button lit whatever its toggle state. The background colour JUCE
    // passes in is ignored, so setting one on a button does not change this drawing.
    const bool on = button.getToggleState() || (bool) button.getProperties()["accent"];
    const juce::Rectangle<float> body (1.5f, 2.0f, (float) std::max (button.getWidth() - 3, 0),
                                       (float) std::max (button.getHeight() - 4, 0));
    // A disabled button does not light up under the mouse.
    drawChromeButton (g, body, on, highlighted && button.isEnabled(), down, 4.5f);
}

juce::Font OrangeChromeLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button up to 14: a height of 20 gives 11, and the cap takes over
    // from about 26 px.
    return juce::Font (std::min (0.55f * (float) buttonHeight, 14.0f), juce::Font::bold);
}

// Draws a 12 px LED with its text beside it, or below it when stacked. Beside, an 80 x 24 button
// has box 18 and the LED at (4, 6), centred on the height. Stacked, an 80 x 74 button has a 14 px
// caption at the foot and the LED centred at (40, 30) in the space above.
void OrangeChromeLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float w = (float) std::max (button.getWidth() - 2, 0);
    const float h = (float) std::max (button.getHeight() - 2, 0);
    const float box = std::min (std::min (h, 18.0f), w);
    // Stacked, the LED sits where a knob's centre would and the text takes a knob caption's line.
    const bool stacked = (bool) button.getProperties()["stacked"];
    const float captionHeight = (float) std::min (button.getHeight(), 14);
    const float lx = stacked ? (float) button.getWidth() * 0.5f - 6.0f : (box - 12.0f) * 0.5f + 1.0f;
    const float ly = stacked ? ((float) button.getHeight() - captionHeight) * 0.5f - 6.0f : (h - 12.0f) * 0.5f + 1.0f;
    const bool on = button.getToggleState();

    if (on)
    {
        // The translucent halo reaches 3 px beyond the LED on each side and is painted first, so
        // that the LED covers its middle.
        g.setColour (palette::accent.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (lx - 3.0f, ly - 3.0f, 18.0f, 18.0f);
        g.setColour (palette::accent);
    }
    else
    {
        g.setColour (palette::ink);
    }
    // Uses the colour the branch above left set: accent when on, ink when off.
    g.fillEllipse (lx, ly, 12.0f, 12.0f);

    g.setColour (palette::lightSteel);
    g.drawEllipse (lx, ly, 12.0f, 12.0f, 1.2f);

    g.setColour (on || highlighted ? palette::darkText : palette::dimText);
    if (stacked)
    {
        g.setFont (captionFont());
        g.drawFittedText (button.getButtonText(),
                          juce::Rectangle<float> (0.0f, (float) button.getHeight() - captionHeight,
                                                  (float) button.getWidth(), captionHeight)
                              .toNearestInt(),
                          juce::Justification::centred, 1);
        return;
    }

    g.setFont (toggleFont());
    // Starts 4 px after the LED's box and stops 1 px short of the right edge: for an 80 x 24
    // button, from 23 to 79.
    const juce::Rectangle<int> textArea (juce::roundToInt (box + 1.0f) + 4, 1,
                                         std::max (juce::roundToInt (w - box) - 4, 0), juce::roundToInt (h));
    g.drawFittedText (button.getButtonText(), textArea, juce::Justification::centredLeft, 1);
}

void OrangeChromeLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Labels marked as messages get a plate behind their text, left out while the text is being
    // edited.
    if ((bool) label.getProperties()["message"] && !label.isBeingEdited())
    {
        const auto border = getLabelBorderSize (label);
        const auto area = border.subtractedFrom (label.getLocalBounds());
        const float textWidth = getLabelFont (label).getStringWidthFloat (label.getText());
        // The plate is as wide as the text plus its insets, not the whole label: 100 px of text
        // with 5 px insets gives 110. Long text stops it at the label's width. It starts at the
        // left edge, so it fits left-aligned text.
        const float width = std::min ((float) label.getWidth(), textWidth + (float) border.getLeftAndRight());
        g.setColour (palette::panelTitleStrip);
        g.fillRoundedRectangle (0.0f, (float) area.getY() + 1.0f, width,
                                std::max ((float) area.getHeight() - 2.0f, 0.0f), 4.0f);
    }
    // Comes last so that the text lands on top of the plate.
    LookAndFeel_V4::drawLabel (g, label);
}

} // namespace ag::ui
