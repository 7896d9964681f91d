// The favourites file's format, marking and unmarking, and sharing the file with instances in
// other processes.

#include "processor/Favourites.h"
#include "PresetTestHome.h"
#include "support/MalformedUtf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using ag::Favourites;
using ag::test::ScopedHome;

namespace
{
juce::String fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

std::string rawBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    if (block.getSize() == 0)
        return {};
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

bool writeBytes (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace

TEST (Favourites, FileHoldsOneNamePerLine)
{
    ScopedHome scoped;
    const auto file = scoped.home.getChildFile ("Favourites.txt");

    const struct
    {
        const char* content;
        juce::StringArray expected;
    } cases[] = {
        { "Warehouse Fog\r\n\r\nChoir Cloud\r\n", { "Warehouse Fog", "Choir Cloud" } },
        { "a\nb\rc\r\n  \n\t\nd", { "a", "b", "c", "d" } },
        { " padded ", { " padded " } }, // names are kept exactly
        { "", {} },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
        const auto names = Favourites::loadFavourites (file);
        ASSERT_TRUE (names) << c.content;
        EXPECT_EQ (*names, c.expected) << c.content;
    }

    const char* utf8 = "\xc3\x9c" "n" "\xc3\xaf" "code";
    ASSERT_TRUE (Favourites::write ({ "Pad", "Bass Line", juce::String::fromUTF8 (utf8) }, file));
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    const juce::String expected = juce::String ("Pad\r\nBass Line\r\n") + juce::String::fromUTF8 (utf8);
    EXPECT_EQ (written, juce::MemoryBlock (expected.toRawUTF8(), expected.getNumBytesAsUTF8()))
        << "UTF-8, no byte-order mark, no line end after the last";

    EXPECT_EQ (*Favourites::loadFavourites (scoped.home.getChildFile ("none.txt")), juce::StringArray());
    EXPECT_FALSE (Favourites::loadFavourites (scoped.home)) << "a folder cannot be read";
}

TEST (Favourites, MarkingKeepsOneCopyAndUnmarkingRemovesAll)
{
    const struct
    {
        juce::StringArray before;
        const char* name;
        bool on;
        juce::StringArray after;
    } cases[] = {
        { { "A" }, "B", true, { "A", "B" } },
        { { "A", "B" }, "B", true, { "A", "B" } },
        { { "B", "A", "B" }, "B", false, { "A" } },
        { { "pad" }, "Pad", true, { "pad", "Pad" } }, // case matters
        { { "pad", "Pad" }, "pad", false, { "Pad" } },
        { {}, "X", false, {} },
    };
    for (const auto& c : cases)
    {
        auto list = c.before;
        Favourites::apply (list, c.name, c.on);
        EXPECT_EQ (list, c.after) << c.name << (c.on ? " on" : " off");
    }
}

TEST (Favourites, EachMarkMergesWithTheFileOnDisk)
{
    ScopedHome scoped;
    const auto file = AmbergroveProcessor::favouritesFile();
    EXPECT_EQ (file.getFileName(), "Favourites.txt");

    AmbergroveProcessor::favouriteNames().clear(); // whatever earlier tests left in the process

    // Another instance wrote these after this process read its list.
    ASSERT_TRUE (file.replaceWithText ("Other\r\nPad", false, false, nullptr));
    AmbergroveProcessor::markFavourite ("Mine", true);
    AmbergroveProcessor::markFavourite ("Mine", true);
    EXPECT_EQ (fileBytes (file), "Other\r\nPad\r\nMine");
    EXPECT_TRUE (AmbergroveProcessor::isFavourite ("Other"));
    EXPECT_FALSE (AmbergroveProcessor::isFavourite ("other"));

    ASSERT_TRUE (file.replaceWithText ("Other\r\nPad\r\nMine\r\nThird\r\nPad", false, false, nullptr));
    AmbergroveProcessor::markFavourite ("Pad", false);
    EXPECT_EQ (fileBytes (file), "Other\r\nMine\r\nThird");
    EXPECT_EQ (AmbergroveProcessor::favouriteNames(), juce::StringArray ({ "Other", "Mine", "Third" }));

    // Names that could not be read back are not stored.
    const auto surrogate = juce::String::fromUTF8 ("Lone \xed\xa0\x80");
    ASSERT_FALSE (ag::isValidUtf8 (surrogate.toRawUTF8(), surrogate.getNumBytesAsUTF8()))
        << "the framework keeps an encoded surrogate in a string";
    const juce::String unreadable[] = { "", "   ", "Two\nLines", "Carriage\rReturn", surrogate };
    for (const auto& name : unreadable)
        AmbergroveProcessor::markFavourite (name, true);
    EXPECT_EQ (fileBytes (file), "Other\r\nMine\r\nThird");
}

TEST (Favourites, AFileThatCannotBeReadIsNeverOverwritten)
{
    ScopedHome scoped;
    const auto file = AmbergroveProcessor::favouritesFile();

    // Something that exists at the file's path but is not a readable file.
    ASSERT_TRUE (file.createDirectory());
    AmbergroveProcessor::markFavourite ("Kept In Memory", true);

    EXPECT_TRUE (file.isDirectory()) << "left as it was";
    EXPECT_TRUE (AmbergroveProcessor::isFavourite ("Kept In Memory"));
}

// A line that is not UTF-8 names no preset: it is left out, and every other name is read (and
// written back by the next mark) byte for byte. The framework alone read such a file as
// Windows-1252, so one broken line garbled every non-ASCII name and the next mark saved them
// garbled; over-long forms and surrogates it let through as text.
TEST (Favourites, LinesThatAreNotUtf8AreIgnoredAndTheOthersKept)
{
    ScopedHome scoped;
    const auto file = AmbergroveProcessor::favouritesFile();
    const std::string moor = "M\xc3\xb6r \xe2\x80\x94 dusk", keys = "\xf0\x9f\x8e\xb9 Keys";
    const juce::StringArray kept { juce::String::fromUTF8 (moor.c_str()), juce::String::fromUTF8 (keys.c_str()), "Pad" };
    AmbergroveProcessor::favouriteNames().clear(); // whatever earlier tests left in the process

    for (const auto& row : ag::test::malformedUtf8)
    {
        SCOPED_TRACE (row.what);
        const std::string bad = std::string ("Bad ") + row.bytes;
        const std::string layouts[] = {
            moor + "\r\n" + bad + " name\r\n" + keys + "\nPad",
            moor + "\r\n" + keys + "\rPad\r\n" + bad, // last, without a line end
            std::string (row.bytes) + "\n" + moor + "\n" + keys + "\n" + row.bytes + "\nPad",
        };
        for (const auto& content : layouts)
        {
            ASSERT_TRUE (writeBytes (file, content));
            const auto names = Favourites::loadFavourites (file);
            ASSERT_TRUE (names);
            EXPECT_EQ (*names, kept);
        }

        AmbergroveProcessor::markFavourite ("Mine", true);
        EXPECT_EQ (rawBytes (file), moor + "\r\n" + keys + "\r\nPad\r\nMine");
        EXPECT_TRUE (AmbergroveProcessor::isFavourite (kept[0]));
    }
}

TEST (Favourites, OtherLinesThatAreNotTextAreIgnored)
{
    ScopedHome scoped;
    const auto file = scoped.home.getChildFile ("Favourites.txt");
    const auto utf16 = [] (std::initializer_list<int> units) {
        std::string s = "\xff\xfe";
        for (int u : units)
            s += { (char) (u & 0xff), (char) (u >> 8) };
        return s;
    };

    const struct
    {
        const char* what;
        std::string content;
        juce::StringArray expected;
    } cases[] = {
        // A zero byte would cut the name short, and the framework dropped every line after it.
        { "a zero byte", std::string ("A\r\nB\0C\r\nD", 9), { "A", "D" } },
        { "UTF-16 with an emoji and an unpaired surrogate",
          utf16 ({ 'A', '\r', '\n', 0xd83c, 0xdfb9, '\r', '\n', 'x', 0xd800, 'y', '\r', '\n', 'B' }),
          { "A", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9"), "B" } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeBytes (file, c.content));
        const auto names = Favourites::loadFavourites (file);
        ASSERT_TRUE (names) << c.what;
        EXPECT_EQ (*names, c.expected) << c.what;
    }
}

// The list this process holds survives a favourites file that is gone when a mark re-reads it:
// deleted while the program runs, or left behind when the presets folder moves from the older
// location to the new one. Marking once wrote only the new name, in memory and on disk.
TEST (Favourites, AMarkNeverDropsWhatTheFileNoLongerHolds)
{
    const juce::StringArray held { "Warehouse Fog", "Choir Cloud", "Deep Pad", "Night Bus" };
    auto expected = held;
    expected.add ("New One");

    const struct
    {
        const char* name;
        void (*loseTheFile) (const juce::File& documents);
    } cases[] = {
        { "file deleted", [] (const juce::File&) { ASSERT_TRUE (AmbergroveProcessor::favouritesFile().deleteFile()); } },
        { "presets folder moved",
          [] (const juce::File& documents) {
              ASSERT_TRUE (documents.getChildFile ("Orvanix/Duskmoor/Presets").createDirectory());
          } },
    };

    for (const auto& c : cases)
    {
        ScopedHome scoped;
        const auto documents = scoped.home.getChildFile ("Documents");
        ASSERT_TRUE (documents.getChildFile ("Ambergrove/Presets").createDirectory());
        const auto before = AmbergroveProcessor::favouritesFile();
        ASSERT_EQ (before, documents.getChildFile ("Ambergrove/Favourites.txt"));

        // Four favourites loaded from the file and held by this process.
        ASSERT_TRUE (Favourites::write (held, before));
        AmbergroveProcessor::favouriteNames().clear();
        AmbergroveProcessor::markFavourite (held[0], true);
        ASSERT_EQ (AmbergroveProcessor::favouriteNames(), held) << c.name;

        c.loseTheFile (documents);
        AmbergroveProcessor::markFavourite ("New One", true);

        EXPECT_EQ (AmbergroveProcessor::favouriteNames(), expected) << c.name;
        const auto after = AmbergroveProcessor::favouritesFile();
        const auto onDisk = Favourites::loadFavourites (after);
        ASSERT_TRUE (onDisk) << c.name;
        EXPECT_EQ (*onDisk, expected) << c.name << ": " << after.getFullPathName();
    }
}

// Merging keeps the other instances' unmarks: a name that this process saw in the file and that
// is gone from it now was unmarked elsewhere. Names held here that the file never had are kept.
TEST (Favourites, AMergeKeepsOtherInstancesUnmarksAndThisOnesMarks)
{
    ScopedHome scoped;
    const auto file = AmbergroveProcessor::favouritesFile();
    ASSERT_TRUE (Favourites::write ({ "A", "B", "C" }, file));
    AmbergroveProcessor::favouriteNames().clear();
    AmbergroveProcessor::markFavourite ("A", true);
    ASSERT_EQ (AmbergroveProcessor::favouriteNames(), juce::StringArray ({ "A", "B", "C" }));

    // Held here only: the write failed (nothing could be written over a folder).
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    AmbergroveProcessor::markFavourite ("Local", true);
    ASSERT_TRUE (file.deleteRecursively());

    // Another instance unmarked B and marked D.
    ASSERT_TRUE (Favourites::write ({ "A", "C", "D" }, file));
    AmbergroveProcessor::markFavourite ("E", true);
    EXPECT_EQ (AmbergroveProcessor::favouriteNames(), juce::StringArray ({ "A", "C", "D", "Local", "E" }));
    EXPECT_EQ (fileBytes (file), "A\r\nC\r\nD\r\nLocal\r\nE");
}
