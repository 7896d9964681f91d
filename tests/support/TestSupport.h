#pragma once

// Helpers shared by the tests: reading parameters in plain units, a play head with fixed
// answers, and buffer measurements.

#include "SignalMeasures.h"
#include "processor/AmbergroveProcessor.h"

#include <optional>

namespace ag::test
{

// The plain value the processor's tree holds for a parameter id.
float plainValue (AmbergroveProcessor& processor, const juce::String& id);

// A play head whose position is fixed by the test; no position at all when `position` is empty.
struct FixedPlayHead : juce::AudioPlayHead
{
    std::optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (position)
            return *position;
        return {};
    }
};

// text as the framework's binary form of XML (magic, the text's length, its bytes and a zero
// byte), the form a host's state block takes. The bytes go in as they are, malformed UTF-8
// included.
juce::MemoryBlock frameworkStateBlock (const char* text);

// " a0=\"\" a1=\"\" ..." with `count` attributes, for an XML element wider than any patch's.
juce::String manyXmlAttributes (int count);

// Runs the message loop for a while, so work posted to the message thread gets done.
void pumpMessages (int milliseconds);

} // namespace ag::test
