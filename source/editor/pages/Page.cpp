/*
 * Handles the lifetime, polling and child creation that the concrete pages share. Visibility
 * drives a timer, and the timer drives the virtual refresh. The add functions all pass their
 * widgets through addOwned, so the owned array holds them, while the controls map keeps plain
 * pointers for lookup and must be emptied before the widgets go. Two small widgets, a caption and
 * a padlock, are defined here as well.
 */
#include "Page.h"

#include "../AmbergroveEditor.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"
#include "../ui/Widgets.h"
#include "../../processor/AmbergroveProcessor.h"

Page::Page (AmbergroveEditor& e) : editor (e), processor (e.processorRef) {}

Page::~Page()
{
    // The timer stops first so that no refresh comes during teardown, and the map is cleared
    // before the components it points to are deleted.
    stopTimer();
    controls.clear();
    // Children go last-made first, as the owned array's own destructor would, but while the
    // subclass members they may refer to are still alive.
    for (int i = owned.size(); --i >= 0;)
        owned.remove (i);
}

// Refreshing before the timer starts spares the page up to 125 ms of old values when it is shown.
void Page::visibilityChanged()
{
    if (isVisible())
    {
        refresh();
        startTimer (refreshIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

void Page::timerCallback()
{
    refresh();
}

// A null pointer still takes an entry in owned and is returned as it came.
juce::Component* Page::addOwned (juce::Component* c)
{
    owned.add (c);
    if (c != nullptr)
        addAndMakeVisible (c);
    return c;
}

juce::TextButton* Page::addButton (const juce::String& text, const juce::String& help, std::function<void()> onClick)
{
    auto* button = new juce::TextButton (text);
    addOwned (button);
    button->onClick = std::move (onClick);
    ag::ui::setHelp (*button, help);
    return button;
}

juce::TextButton* Page::addSelector (const juce::String& text, int radioGroup, const juce::String& help,
                                     std::function<void()> onClick)
{
    // The callback is set afterwards because the wrapper has to capture the button, which doesn't
    // exist until addButton returns.
    auto* button = addButton (text, help, {});
    button->setClickingTogglesState (true);
    button->setRadioGroupId (radioGroup);
    // The group also sends a click to each button it turns off; only the one turned on acts.
    button->onClick = [button, onClick = std::move (onClick)] {
        if (button->getToggleState() && onClick)
            onClick();
    };
    return button;
}

ag::ui::Panel* Page::addPanel (const juce::String& title)
{
    auto* panel = new ag::ui::Panel (title);
    panel->setInterceptsMouseClicks (false, false);
    addOwned (panel);
    // A newly added child lands on top of its siblings, so a panel made after some controls would
    // cover them if it weren't sent back.
    panel->toBack();
    return panel;
}

juce::Component* Page::controlFor (const juce::String& id, bool compact)
{
    // The suffix keeps the two variants apart: "oA_pos" is the full widget and "oA_pos#c" the
    // compact one.
    const auto key = compact ? id + "#c" : id;
    if (auto it = controls.find (key); it != controls.end())
        return it->second;

    auto* widget = addOwned (ag::ui::makeControl (processor.parameters, id, compact, ag::getParameterTable()).release());
    controls[key] = widget;
    return widget;
}

//==============================================================================
Caption::Caption (const juce::String& text, float height, juce::Colour colour)
{
    setText (text, juce::dontSendNotification);
    // Bold starts above 13: a height of 11 or exactly 13 is plain, 14 is bold.
    setFont (juce::Font (height, height > 13.0f ? juce::Font::bold : juce::Font::plain));
    setColour (juce::Label::textColourId, colour);
    setInterceptsMouseClicks (false, false);
}

//==============================================================================
LockButton::LockButton() : juce::Button ("lock")
{
    setClickingTogglesState (true);
}

void LockButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    namespace palette = ag::ui::palette;
    // A margin of 2 is kept on each side. A 20 by 24 button gives w = 16 and h = 20, so the body
    // is 11 high and starts at y = 11.
    const float w = juce::jmax ((float) getWidth() - 4.0f, 0.0f);
    const float h = juce::jmax ((float) getHeight() - 4.0f, 0.0f);
    const bool locked = getToggleState();

    g.setColour (locked ? palette::accent : highlighted ? palette::lightSteel : palette::dimText.withAlpha ((juce::uint8) 0x8c));

    const float bodyHeight = juce::jmin (h, 0.55f * h);
    const float bodyTop = h + 2.0f - bodyHeight;
    g.fillRoundedRectangle (2.0f, bodyTop, w, bodyHeight, 1.5f);

    const float cx = w / 2.0f + 2.0f;
    const float shackleWidth = 0.62f * w;
    const float r = shackleWidth / 2.0f;
    const float left = cx - r;
    juce::Path shackle;
    shackle.startNewSubPath (left, bodyTop);
    shackle.lineTo (left, r + 3.0f);
    // Angles run clockwise from the top, so the arc goes from the left leg over to the right one
    // and continues the same subpath. Its highest point is y = 3, which leaves room for half the
    // 1.6 stroke.
    shackle.addCentredArc (cx, r + 3.0f, r, r, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    // An open padlock leaves a gap between the shackle's right leg and the body.
    shackle.lineTo (left + shackleWidth, locked ? bodyTop : bodyTop - 3.0f);
    g.strokePath (shackle, juce::PathStrokeType (1.6f));
}
