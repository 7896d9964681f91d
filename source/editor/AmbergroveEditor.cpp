/*
 * Builds the plug-in window: a title, a preset name between two step buttons, and a keyboard that
 * works on the processor's own keyboard state. The buttons ask the processor to apply a
 * neighbouring factory preset and leave the label alone. The new name comes back through
 * onPresetChanged, which updates the label on the message thread until the destructor detaches it.
 */
#include "AmbergroveEditor.h"

#include "../presets/FactoryPresets.h"
#include "../processor/AmbergroveProcessor.h"

AmbergroveEditor::AmbergroveEditor (AmbergroveProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (presetLabel);
    addAndMakeVisible (keyboard);

    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    presetLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffa040));

    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };

    // A refresh posted from another thread may run after the window has gone; weak.get() then
    // gives null and nothing is touched.
    juce::WeakReference<AmbergroveEditor> weak (this);
    processor.onPresetChanged = [weak] {
        auto refresh = [weak] {
            if (auto* editor = weak.get())
                editor->refreshPresetName();
        };
        if (juce::MessageManager::existsAndIsCurrentThread())
            refresh();
        else
            juce::MessageManager::callAsync (refresh);
    };

    refreshPresetName();
    setSize (900, 420);
}

AmbergroveEditor::~AmbergroveEditor()
{
    processor.onPresetChanged = nullptr;
}

void AmbergroveEditor::stepPreset (int delta)
{
    const int count = processor.getNumPrograms();
    // Adding count keeps the sum from going negative: with 40 presets, stepping back from 0 gives
    // (0 - 1 + 40) % 40 = 39.
    processor.applyFactoryPreset ((processor.currentProgram.load() + delta + count) % count);
}

void AmbergroveEditor::refreshPresetName()
{
    presetLabel.setText (processor.presetName, juce::dontSendNotification);
}

void AmbergroveEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171b));
    g.setColour (juce::Colour (0xffffa040));
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("DUSKMOOR", getLocalBounds().removeFromTop (60), juce::Justification::centred);
}

void AmbergroveEditor::resized()
{
    auto area = getLocalBounds().reduced (16);
    // The margin of 16 plus these 50 start the bar at y = 66, below the 60-pixel title band that
    // paint() draws.
    area.removeFromTop (50);
    auto bar = area.removeFromTop (40);
    previousButton.setBounds (bar.removeFromLeft (40));
    nextButton.setBounds (bar.removeFromRight (40));
    presetLabel.setBounds (bar);
    keyboard.setBounds (area.removeFromBottom (120));
}
