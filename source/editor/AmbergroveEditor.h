#pragma once

// Stand-in editor window: the preset name with previous/next stepping and the on-screen keyboard.
// The full editor (pages, browser, history bar, displays) replaces it.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

class AmbergroveProcessor;

class AmbergroveEditor : public juce::AudioProcessorEditor
{
public:
    explicit AmbergroveEditor (AmbergroveProcessor& processor);
    ~AmbergroveEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void stepPreset (int delta);
    void refreshPresetName();

    AmbergroveProcessor& processor;
    juce::TextButton previousButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::Label presetLabel;
    juce::MidiKeyboardComponent keyboard;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AmbergroveEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmbergroveEditor)
};
