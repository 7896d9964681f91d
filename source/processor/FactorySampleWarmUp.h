#pragma once

// Builds the built-in samples the factory presets load on a background thread as soon as the
// first processor of the process exists, so a host's first program change finds them ready
// instead of spending most of a second synthesising "Choir Ahh". Shared by every processor
// through juce::SharedResourcePointer; the last one to go stops the thread, which finishes the
// sample it is on (the built samples stay for the process, see FactorySamples.h).

#include <juce_core/juce_core.h>

namespace ag
{

class FactorySampleWarmUp : private juce::Thread
{
public:
    FactorySampleWarmUp();
    ~FactorySampleWarmUp() override;

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE (FactorySampleWarmUp)
};

} // namespace ag
