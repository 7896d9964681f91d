#include "Favourites.h"

#include "../engine/Utf8Text.h"
#include "PresetFiles.h"

#include <cstring>

namespace ag
{

namespace
{
// The favourites file as this process last read or wrote it: which names another instance has
// since removed from it, and which this process holds that the file never had.
struct LastSeen
{
    juce::File file;
    juce::StringArray names;
};

LastSeen& lastSeen()
{
    static LastSeen seen;
    return seen;
}
} // namespace

juce::File Favourites::file()
{
    return presetsFolder().getParentDirectory().getChildFile ("Favourites.txt");
}

juce::StringArray& Favourites::names()
{
    static juce::StringArray list = []
    {
        const auto source = file();
        const auto loaded = loadFavourites (source);
        if (loaded)
            lastSeen() = { source, *loaded };
        return loaded.value_or (juce::StringArray());
    }();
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
    if (presetName.trim().isEmpty() || presetName.containsAnyOf ("\r\n")
        || ! isValidUtf8 (presetName.toRawUTF8(), presetName.getNumBytesAsUTF8()))
        return;

    auto& list = names();
    const auto target = file();

    // Another process may be rewriting the file at this moment; a bounded wait keeps the editor
    // responsive if that process hangs, and the atomic replace keeps the file whole either way.
    juce::InterProcessLock lock ("DuskmoorFavourites");
    const bool locked = lock.enter (500);

    // A missing file is written anew from the held list; one that cannot be read is left alone.
    const bool present = target.exists();
    const auto onDisk = present ? loadFavourites (target) : std::nullopt;
    if (onDisk)
    {
        const auto& seen = lastSeen();
        const bool sameFile = seen.file == target;
        auto merged = *onDisk;
        for (const auto& name : list)
            if (! merged.contains (name) && ! (sameFile && seen.names.contains (name)))
                merged.add (name);
        list = merged;
    }

    apply (list, presetName, on);

    if (onDisk || ! present)
    {
        target.getParentDirectory().createDirectory();
        if (write (list, target))
            lastSeen() = { target, list };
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

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    const auto text = utf8FromTextFile (static_cast<const char*> (bytes.getData()), bytes.getSize());

    // Each line is checked on its own. The framework reads a file that is not all valid UTF-8 as
    // Windows-1252, so one broken line garbled every other non-ASCII name, and the next mark
    // wrote them back garbled.
    juce::StringArray list;
    const size_t size = text.size();
    for (size_t start = 0; start <= size;)
    {
        size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;

        const char* line = text.data() + start;
        const size_t length = end - start;
        if (isValidUtf8 (line, length) && std::memchr (line, 0, length) == nullptr)
        {
            const auto name = juce::String::fromUTF8 (line, (int) length);
            if (name.trim().isNotEmpty())
                list.add (name);
        }

        start = end + (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return list;
}

bool Favourites::write (const juce::StringArray& list, const juce::File& target)
{
    return target.replaceWithText (list.joinIntoString ("\n"), false, false, "\r\n");
}

} // namespace ag
