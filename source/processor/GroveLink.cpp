#include "GroveLink.h"

namespace ag
{

GroveLink::GroveLink (const juce::String& instanceName) : name (instanceName) {}

void GroveLink::bind (juce::RangedAudioParameter* keyRoot, juce::RangedAudioParameter* keyScale,
                      juce::RangedAudioParameter* keyLink)
{
    root = keyRoot;
    scale = keyScale;
    link = keyLink;
}

} // namespace ag
