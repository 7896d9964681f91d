#include "Favourites.h"

#include "PresetFiles.h"

namespace ag
{

juce::File Favourites::file()
{
    return presetsFolder().getParentDirectory().getChildFile ("Favourites.txt");
}

juce::StringArray& Favourites::names()
{
    static juce::StringArray list = loadFavourites (file()).value_or (juce::StringArray());
    return list;
}

bool Favourites::contains (const juce::String& presetName)
{
    return names().contains (presetName);
}

void Favourites::apply (juce::StringArray& list, const juce::String& presetName, bool on)
{
    if (on)
    {
        if (! list.contains (presetName))
            list.add (presetName);
        return;
    }

    for (int i = list.size(); --i >= 0;)
        if (list[i] == presetName)
            list.remove (i);
}

void Favourites::mark (const juce::String& presetName, bool on)
{
    if (presetName.trim().isEmpty() || presetName.containsAnyOf ("\r\n"))
        return;

    auto& list = names();
    const auto target = file();

    // Another process may be rewriting the file at this moment; a bounded wait keeps the editor
    // responsive if that process hangs, and the atomic replace keeps the file whole either way.
    juce::InterProcessLock lock ("DuskmoorFavourites");
    const bool locked = lock.enter (500);

    const auto onDisk = loadFavourites (target);
    if (onDisk)
        list = *onDisk;

    apply (list, presetName, on);

    if (onDisk)
    {
        target.getParentDirectory().createDirectory();
        write (list, target);
    }

    if (locked)
        lock.exit();
}

std::optional<juce::StringArray> Favourites::loadFavourites (const juce::File& source)
{
    if (! source.exists())
        return juce::StringArray();
    if (! source.existsAsFile())
        return std::nullopt;

    juce::FileInputStream in (source);
    if (! in.openedOk())
        return std::nullopt;

    juce::StringArray list;
    list.addLines (in.readEntireStreamAsString());
    for (int i = list.size(); --i >= 0;)
        if (list[i].trim().isEmpty())
            list.remove (i);
    return list;
}

bool Favourites::write (const juce::StringArray& list, const juce::File& target)
{
    return target.replaceWithText (list.joinIntoString ("\n"), false, false, "\r\n");
}

} // namespace ag
