#pragma once

// The editor's look: the framework's version-4 widgets repainted as brushed chrome with an orange
// accent. The editor owns one and installs it on itself, so every child inherits it. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag::ui
{

class OrangeChromeLook : public juce::LookAndFeel_V4
{
public:
    OrangeChromeLook();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                           float endAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    // An alert is a window of its own, so it would otherwise take the framework's default look
    // instead of the one that made it; it holds this look weakly, as every component does.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    // A label with the `message` property true (the status line while it shows a message) gets a
    // dark plate behind its text, as wide as the text: the message's amber then reads on any
    // band, and stands apart from the resting help text.
    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrangeChromeLook)
};

} // namespace ag::ui
