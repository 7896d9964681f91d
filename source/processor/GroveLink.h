#pragma once

// Stand-in: this instance's member of the key and scale link. It keeps the bound parameters but
// talks to no link file yet; the link work replaces it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ag
{

class GroveLink
{
public:
    explicit GroveLink (const juce::String& instanceName);

    void bind (juce::RangedAudioParameter* keyRoot, juce::RangedAudioParameter* keyScale,
               juce::RangedAudioParameter* keyLink);

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;
    juce::RangedAudioParameter* root = nullptr;
    juce::RangedAudioParameter* scale = nullptr;
    juce::RangedAudioParameter* link = nullptr;
};

} // namespace ag
