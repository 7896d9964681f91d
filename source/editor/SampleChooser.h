#pragma once

// Loading a sample into one oscillator from the editor: the file chooser and the menu of built-in
// samples that the OSC and SAMPLES pages share, with the handling of their results (the load, the
// mode an SFZ file needs, and the status line).
//
// Message thread only. Each page owns its chooser holder; a new chooser replaces the page's last
// one, and a chooser that is replaced or destroyed while open never delivers its result. The
// results reach the editor only while it still exists.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AmbergroveEditor;

// Opens the sample chooser for oscillator 0..2, stored in holder (replacing the chooser before).
void chooseSampleFile (AmbergroveEditor& editor, int oscillator, std::unique_ptr<juce::FileChooser>& holder);

// What the chooser delivered: the file is loaded, an SFZ switches the oscillator to Multisample,
// and the status line tells the result. A cancel, a folder or a missing file does nothing.
void onSampleFileChosen (AmbergroveEditor& editor, int oscillator, const juce::FileChooser& chooser);
void onSampleFileChosen (AmbergroveEditor& editor, int oscillator, const juce::File& file);

// The menu of built-in samples: a header, then one item per sample with id = index + 1.
juce::PopupMenu makeBuiltInSampleMenu();

// Shows the built-in sample menu at target (the clicked button).
void showBuiltInSamples (AmbergroveEditor& editor, int oscillator, juce::Component* target);

// Loads built-in sample itemId - 1 into the oscillator; 0 (dismissed) does nothing. The mode is
// left alone.
void onBuiltInSampleChosen (AmbergroveEditor& editor, int oscillator, int itemId);
