/*
 * Reads parameters, runs the message loop and builds XML input for tests, keeping nothing between
 * calls.
 */
#include "TestSupport.h"

#include <cstring>

#include <cmath>

namespace ag::test
{

float plainValue (AmbergroveProcessor& processor, const juce::String& id)
{
    auto* raw = processor.parameters.getRawParameterValue (id);
    // An unknown id gives NaN, which fails any equality check.
    return raw != nullptr ? raw->load() : NAN;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MemoryBlock frameworkStateBlock (const char* text)
{
    const auto length = std::strlen (text);
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) length);
    // The recorded length leaves out this zero byte: "abc" records 3 in a 12-byte block.
    out.write (text, length + 1);
    return out.getMemoryBlock();
}

juce::String manyXmlAttributes (int count)
{
    juce::String text;
    // Numbering keeps the names unique, as XML requires.
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"\"";
    return text;
}

} // namespace ag::test
