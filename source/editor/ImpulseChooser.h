#pragma once

// The file chooser for impulse responses, shared by the pages that load one into a rack's
// convolution reverb. The caller owns it and launches it asynchronously; message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A chooser titled "Load impulse response" for the audio formats an impulse can come in, opening
// at initialLocation (the framework's default folder when it is empty).
std::unique_ptr<juce::FileChooser> makeImpulseChooser (const juce::File& initialLocation);
