#pragma once

// Where presets and exports live, and how preset files are read and written. The folders are
// shared by every instance on the machine; an installation that only has the older folders keeps
// using them.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace ag
{

// The legacy folder when something exists at its path and nothing at the current one; the
// current folder in every other case.
juce::File pickExistingFolder (const juce::File& current, const juce::File& legacy);

// Documents "Orvanix/Duskmoor/Presets" (or "Ambergrove/Presets"), created when missing.
juce::File presetsFolder();

// Music "Duskmoor Exports" (or "Ambergrove Exports"), created when missing.
juce::File exportsFolder();

// The tree of a preset file; invalid when the file cannot be read, is implausibly large, does
// not parse as XML or its root is not PARAMS.
juce::ValueTree readPresetFile (const juce::File& file);

// Writes the tree as the framework's default XML text (declaration, blank line, two-space
// indent, CR LF line ends) through a temporary file that then replaces the target.
bool writePresetFile (const juce::ValueTree& tree, const juce::File& file);

} // namespace ag
