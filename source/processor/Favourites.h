#pragma once

// The favourite presets: one process-wide list of preset names, shared by every processor and
// editor in the process, and its file "Favourites.txt" beside the presets folder, shared with
// the instances in other processes. A favourite is matched to a preset by exact, case-sensitive
// name.
//
// Every mark re-reads the file, merges it with the list this process holds, applies the one
// change and replaces the file atomically, so instances that mark at the same time keep each
// other's marks. The merge takes the file's names, drops a held name only when this file had it
// when last read or written here and no longer does (another instance unmarked it), and keeps
// every other held name. So a file that is gone (deleted while the program runs), or a new file
// after the presets folder moved from the older location, never takes away what this process
// holds. A file that exists but cannot be read is never overwritten: the change then stays in
// memory.
//
// Message thread only, apart from the first use of names(), whose initialisation is thread-safe.

#include <juce_core/juce_core.h>

#include <optional>

namespace ag
{

struct Favourites
{
    // "Favourites.txt" in the parent of the presets folder (which is created when missing).
    static juce::File file();

    // The list, read from the file on first use.
    static juce::StringArray& names();

    static bool contains (const juce::String& presetName);

    // Adds the name (once) or removes every copy of it, and rewrites the file. Names that could
    // not be read back from the file (blank, with a line break, or not valid UTF-8, as a string
    // made from a broken file name can be) are not stored.
    static void mark (const juce::String& presetName, bool on);

    // The names in a favourites file, one per line ("\n", "\r\n" or "\r"), UTF-8 (a byte-order mark
    // is skipped) or UTF-16 with a byte-order mark. Blank lines are dropped, and so are lines that
    // are not text (malformed UTF-8, or a zero byte): no preset can have such a name, and the
    // other lines keep theirs. A missing file has none; nullopt when something exists there that
    // cannot be read.
    static std::optional<juce::StringArray> loadFavourites (const juce::File& file);

    // The names joined by CR LF, no line end after the last, UTF-8 without a byte-order mark.
    static bool write (const juce::StringArray& list, const juce::File& file);

    // One mark on a list: append unless present, or remove every equal entry.
    static void apply (juce::StringArray& list, const juce::String& presetName, bool on);
};

} // namespace ag
