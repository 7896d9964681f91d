#pragma once

// The fixed painting behind the whole design space: the light header band with the wordmark,
// its divider lines and accent line, and the dark band at the foot. Between the bands the
// editor's own fill shows through.

#include <juce_gui_basics/juce_gui_basics.h>

class Backdrop : public juce::Component
{
public:
    Backdrop();

    void paint (juce::Graphics& g) override;

    // The wordmark font: bold 30, shrunk so the word is at most maxWidth wide.
    static juce::Font wordmarkFont (const juce::String& word, float maxWidth);
};
