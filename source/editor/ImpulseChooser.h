#pragma once

// The file chooser for impulse responses (recordings of real spaces for the convolution reverb),
// shared by the pages that load them. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A new chooser for one impulse-response file, starting at initialLocation (empty: the system's
// default folder). The caller owns and launches it.
std::unique_ptr<juce::FileChooser> makeImpulseChooser (const juce::File& initialLocation);
