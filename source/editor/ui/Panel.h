#pragma once

// A titled background plate that pages place behind a group of controls. It only paints: clicks
// pass through it and its children to whatever lies beneath.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag::ui
{

class Panel : public juce::Component
{
public:
    explicit Panel (const juce::String& titleText = {});

    // Also the component's accessible title, which this hides.
    void setTitle (const juce::String& titleText);

    void paint (juce::Graphics&) override;

    // Shown in upper case in the dark pill at the top left.
    juce::String title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace ag::ui
