// The favourites file's format, marking and unmarking, and sharing the file with instances in
// other processes.

#include "processor/Favourites.h"
#include "PresetTestHome.h"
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
    for (auto name : { "", "   ", "Two\nLines", "Carriage\rReturn" })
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
