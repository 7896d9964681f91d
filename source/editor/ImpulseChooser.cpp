/*
 * Builds, without opening it, a chooser limited to four audio file extensions.
 */
#include "ImpulseChooser.h"

std::unique_ptr<juce::FileChooser> makeImpulseChooser (const juce::File& initialLocation)
{
    return std::make_unique<juce::FileChooser> ("Load impulse response", initialLocation, "*.wav;*.aif;*.aiff;*.flac");
}
