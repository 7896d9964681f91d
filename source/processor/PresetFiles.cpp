#include "PresetFiles.h"

#include "StateTree.h"

namespace ag
{

namespace
{
// A patch file is tens of kilobytes; reading a huge file whole would only stall the editor.
constexpr juce::int64 kMaxPresetFileBytes = 16 * 1024 * 1024;

// The system folder, or the home folder when the system reports none.
juce::File userFolder (juce::File::SpecialLocationType type)
{
    auto folder = juce::File::getSpecialLocation (type);
    if (folder == juce::File())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (folder == juce::File())
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    return folder;
}

juce::File createdFolder (juce::File::SpecialLocationType type, const char* current, const char* legacy)
{
    const auto base = userFolder (type);
    auto folder = pickExistingFolder (base.getChildFile (current), base.getChildFile (legacy));
    folder.createDirectory(); // a failure shows up when something is written there
    return folder;
}
} // namespace

juce::File pickExistingFolder (const juce::File& current, const juce::File& legacy)
{
    const bool legacyExists = legacy.getFullPathName().isNotEmpty() && legacy.exists();
    const bool currentMissing = current.getFullPathName().isEmpty() || ! current.exists();
    return legacyExists && currentMissing ? legacy : current;
}

juce::File presetsFolder()
{
    return createdFolder (juce::File::userDocumentsDirectory, "Orvanix/Duskmoor/Presets", "Ambergrove/Presets");
}

juce::File exportsFolder()
{
    return createdFolder (juce::File::userMusicDirectory, "Duskmoor Exports", "Ambergrove Exports");
}

juce::ValueTree readPresetFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > kMaxPresetFileBytes)
        return {};

    auto xml = StateTree::parseXml (file.loadFileAsString());
    if (xml == nullptr)
        return {};

    auto tree = StateTree::fromXml (*xml);
    return tree.hasType (StateTree::type) ? tree : juce::ValueTree();
}

bool writePresetFile (const juce::ValueTree& tree, const juce::File& file)
{
    auto xml = tree.createXml();
    return xml != nullptr && xml->writeTo (file);
}

} // namespace ag
