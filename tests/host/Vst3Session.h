// What the tests that load the built Duskmoor.vst3 through the framework's VST3 host share: the
// instance, the message loop a program change needs, and the patch inside the state a host saves.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>

namespace ag::test::vst3
{
inline juce::PluginDescription describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, DUSKMOOR_VST3_BUNDLE);
    if (types.isEmpty())
        return {};
    return *types[0];
}

// Null when the bundle does not load; the framework's error text goes to the log.
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate, int blockSize)
{
    const auto description = describeBundle();
    if (description.fileOrIdentifier.isEmpty())
        return {};
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (error.isNotEmpty())
        juce::Logger::writeToLog ("VST3 load: " + error);
    return instance;
}

// Lets the plug-in's own message loop and ours run the work a program change posts.
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The wrapper's state holds the instrument's own block base64-encoded under "IComponent",
// followed by the wrapper's private data.
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

// The instrument's block at the start of a component state: "VC2!", the XML's length, the XML and
// its terminating zero. `trailing` receives the bytes after the block.
inline juce::ValueTree instrumentTree (const juce::MemoryBlock& component, juce::MemoryBlock* trailing = nullptr)
{
    if (component.getSize() <= 9)
        return {};
    const auto* bytes = static_cast<const char*> (component.getData());
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (std::memcmp (bytes, "VC2!", 4) != 0 || length + 9 > component.getSize())
        return {};
    if (trailing != nullptr)
        trailing->replaceAll (bytes + length + 9, component.getSize() - length - 9);
    return juce::ValueTree::fromXml (juce::String::fromUTF8 (bytes + 8, (int) length));
}

// The patch's extra data (its name, category ...) in the state the instance would save now.
inline juce::ValueTree extraInState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return instrumentTree (componentState (state)).getChildWithName ("Extra");
}

// A program change builds its wavetables before it is handed over, which takes far longer under
// the sanitizers: the wait is for the patch, bounded.
inline bool waitForPreset (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int waited = 0; waited < 10000; waited += 20)
    {
        if (extraInState (instance)["preset"].toString() == name)
            return true;
        pumpMessages (20);
    }
    return extraInState (instance)["preset"].toString() == name;
}
} // namespace ag::test::vst3
