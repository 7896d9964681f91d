/*
 * Draws five small buttons in one row and turns their clicks into calls on the history. Each click
 * handler changes the history first and then calls refresh, so the buttons answer at once and need
 * not wait for the timer, which runs the same refresh. What is enabled or lit is read back from
 * the history there. The layout in resized also records where the divider goes, which paint then
 * draws.
 */
#include "GroveHistoryBar.h"

#include "../processor/GroveHistory.h"
#include "ui/Palette.h"

#include <cmath>

namespace ag
{
namespace
{
namespace palette = ui::palette;

// The width at which the sizes in resized apply unscaled: 6 px of margins, 163 px for the buttons
// and gaps before the copy button, and 45 px for that button.
constexpr float designWidth = 214.0f;
constexpr int margin = 3;
constexpr int smallGap = 2;
} // namespace

GroveHistoryBar::GroveHistoryBar (GroveHistory& h) : history (h)
{
    for (auto* button : { &undoButton, &redoButton, &slotAButton, &slotBButton, &copyButton })
    {
        addAndMakeVisible (button);
        button->setLookAndFeel (&look);
    }

    undoButton.setTooltip ("Undo the last change (Cmd/Ctrl+Z)");
    redoButton.setTooltip ("Redo (Cmd/Ctrl+Shift+Z)");
    slotAButton.setTooltip ("Compare: settings A");
    slotBButton.setTooltip ("Compare: settings B");
    copyButton.setTooltip ("Copy the settings you hear now into the other slot");

    undoButton.onClick = [this] { onUndoClicked(); };
    redoButton.onClick = [this] { onRedoClicked(); };
    slotAButton.onClick = [this] { onSlotClicked (0); };
    slotBButton.onClick = [this] { onSlotClicked (1); };
    copyButton.onClick = [this] { onCopyClicked(); };

    refresh();
    startTimer (refreshIntervalMs);
}

GroveHistoryBar::~GroveHistoryBar()
{
    // Timer first, so that no refresh reaches a half-destroyed bar; then the buttons let go of
    // look, which must not be destroyed while a component still uses it.
    stopTimer();
    for (auto* button : { &undoButton, &redoButton, &slotAButton, &slotBButton, &copyButton })
        button->setLookAndFeel (nullptr);
}

void GroveHistoryBar::refresh()
{
    undoButton.setEnabled (!history.undoStack.empty());
    redoButton.setEnabled (!history.redoStack.empty());
    // A click does not toggle A or B by itself; the lit one follows currentSlot. A notification
    // here would count as a click and call selectSlot from a mere refresh.
    slotAButton.setToggleState (history.currentSlot == 0, juce::dontSendNotification);
    slotBButton.setToggleState (history.currentSlot == 1, juce::dontSendNotification);

    const auto label = history.copyLabel();
    if (copyButton.getButtonText() != label)
    {
        copyButton.setButtonText (label);
        copyButton.repaint();
    }
}

void GroveHistoryBar::onUndoClicked()
{
    history.undo();
    refresh();
}

void GroveHistoryBar::onRedoClicked()
{
    history.redo();
    refresh();
}

void GroveHistoryBar::onSlotClicked (int slot)
{
    history.selectSlot (slot);
    refresh();
}

void GroveHistoryBar::onCopyClicked()
{
    history.copyToOtherSlot();
    refresh();
}

//==============================================================================
void GroveHistoryBar::paint (juce::Graphics& g)
{
    g.setColour (palette::ink.withAlpha ((juce::uint8) 0xd9));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (palette::midSteel);
    g.fillRect (dividerX, 5, 1, getHeight() - 10);
}

void GroveHistoryBar::resized()
{
    // Narrower than its design width the bar shrinks its buttons and wider gaps; wider, the copy
    // button takes the extra room.
    const float s = juce::jmin ((float) getWidth() / designWidth, 1.0f);
    // Rounds halves to the even number: at 107 px wide s is 0.5, so 46 becomes 23 and 5 becomes 2.
    const auto n = [s] (int v) { return (int) std::nearbyint ((float) v * s); };

    auto inner = juce::Rectangle<int> (margin, margin, juce::jmax (getWidth() - 2 * margin, 0),
                                       juce::jmax (getHeight() - 2 * margin, 0));
    const auto take = [&inner] (int width) { return inner.removeFromLeft (juce::jmin (width, inner.getWidth())); };

    undoButton.setBounds (take (n (46)));
    take (smallGap);
    redoButton.setBounds (take (n (46)));
    take (n (5));
    // The 5 px gap lies left of the divider and the 6 px gap starts at it; at 214 px wide that is
    // x = 102.
    dividerX = inner.getX();
    take (n (6));
    slotAButton.setBounds (take (n (26)));
    take (smallGap);
    slotBButton.setBounds (take (n (26)));
    take (n (4));
    copyButton.setBounds (inner);
}

//==============================================================================
void GroveHistoryBar::Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool highlighted, bool down)
{
    juce::Colour fill = palette::paper;
    // On wins over pressed and pressed over hovered, so the lit slot keeps its colour under the
    // mouse.
    if (button.getToggleState())
        fill = palette::accent;
    else if (down)
        fill = palette::lightFill.brighter (0.2f);
    else if (highlighted)
        fill = palette::lightFill;

    g.setColour (fill);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                            (float) juce::jmax (button.getHeight() - 1, 0), 4.0f);
}

void GroveHistoryBar::Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    juce::Colour colour = palette::dimText.withAlpha ((juce::uint8) 0x80);
    if (button.getToggleState())
        colour = palette::ink;
    else if (button.isEnabled())
        colour = palette::darkText;

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (colour);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

} // namespace ag
