// Preset files (the framework's XML text, byte for byte), loading them, hostile files, and the
// folders presets and exports live in.

#include "engine/SampleFixtures.h"
#include "processor/PresetFiles.h"
#include "processor/StateTree.h"
#include "PresetTestHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using ag::test::plainValue;
using ag::test::ScopedHome;

namespace
{
// Checks how a processor writes a preset to disk and reads it back, what a failed or damaged load
// does to the current patch, and which folders are chosen for presets and exports. Each test first
// creates a ScopedHome and builds its files under that home. The file tests then save or
// hand-write a preset, call loadPreset and compare parameters, name, slots and pattern cells with
// what the file held. fileBytes reads raw data instead of parsed XML, so exact line endings and
// wrapping can be compared.
juce::String fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}
} // namespace

TEST (PresetFiles, SavedFileIsTheFrameworksXmlText)
{
    // Declared before the processor, so the temporary home is in place while the processor is
    // constructed and outlives it, locals being destroyed in reverse order.
    ScopedHome scoped;
    AmbergroveProcessor processor;
    const auto file = scoped.home.getChildFile ("My Pad.agpreset");

    ASSERT_TRUE (processor.savePreset (file));
    // Saving renames the live patch to the file name without its extension. The new name also goes
    // into the file, as the preset="My Pad" attribute below shows.
    EXPECT_EQ (processor.presetName, "My Pad");

    const auto text = fileBytes (file);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS>\r\n  <PARAM id=\""));
    EXPECT_TRUE (text.endsWith ("\"/>\r\n</PARAMS>\r\n"));
    // With every CR LF pair removed, a leftover lone CR or LF would give an index of 0 or more; -1
    // means there were only pairs.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    // Attributes past 60 characters continue on a new line, aligned after the tag name.
    EXPECT_TRUE (text.contains ("\r\n  <Extra preset=\"My Pad\" category=\"-1\" macro0=\"Bright\" macro1=\"Movement\"\r\n"
                                "         macro2=\"Space\" macro3=\"Grit\" macro4=\"Width\" macro5=\"Attack\" macro6=\"Release\"\r\n"
                                "         macro7=\"Air\" lock0=\"0\" lock1=\"0\" lock2=\"0\" lock3=\"0\" lock4=\"0\"\r\n"
                                "         lock5=\"0\" lock6=\"0\" lock7=\"0\" slot0=\"\" slot1=\"\" slot2=\"\" ir0=\"\"\r\n"
                                "         ir1=\"\" ir2=\"\" grid=\"1.000,0.000,0.500,0.000,"));
}

TEST (PresetFiles, SavedPresetLoadsBackUnderItsFileName)
{
    ScopedHome scoped;
    const auto file = scoped.home.getChildFile ("Bright Keys.agpreset");

    AmbergroveProcessor source;
    source.setParameterValue ("f1_cutoff", 1234.0f);
    source.setParameterValue ("key_root", 5.0f);
    source.presetCategory = 2;
    source.macroLocks[6] = true;
    source.patternData.clips[2][9].pitch.store (-7.0f);
    ASSERT_TRUE (source.savePreset (file));

    // The Extra element inside still says "Bright Keys" after the move, so the two possible names
    // differ and the check on presetName can tell which one won.
    const auto renamed = file.getSiblingFile ("Renamed.agpreset");
    ASSERT_TRUE (file.moveFileTo (renamed));

    // A second processor keeps the source's memory out of the test: the values checked below have
    // to arrive through the file.
    AmbergroveProcessor target;
    int calls = 0;
    target.onPresetChanged = [&calls] { ++calls; };
    ASSERT_TRUE (target.loadPreset (renamed));

    EXPECT_EQ (target.presetName, "Renamed") << "the file's name, not the saved one";
    EXPECT_EQ (calls, 2) << "once for the Extra, once for the name";
    EXPECT_NEAR (plainValue (target, "f1_cutoff"), 1234.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainValue (target, "key_root"), 5.0f) << "a preset file carries the key too";
    EXPECT_EQ (target.presetCategory, 2);
    EXPECT_TRUE (target.macroLocks[6]);
    EXPECT_FLOAT_EQ (target.patternData.clips[2][9].pitch.load(), -7.0f);
}

TEST (PresetFiles, FailedLoadsLeaveThePatchAndItsName)
{
    ScopedHome scoped;
    // Writes one bad file and returns its handle, so the table below can create its inputs in
    // place. The missing file and the folder bypass it.
    const auto write = [&scoped] (const char* name, const juce::String& content) {
        auto f = scoped.home.getChildFile (name);
        f.replaceWithText (content);
        return f;
    };

    // Two of the broken files carry a well-formed f1_cutoff of 440. If a loader applied parameters
    // before rejecting the root or the attribute count, the cutoff would move from 900 to 440 and
    // the loop would catch it.
    const struct
    {
        const char* what;
        juce::File file;
    } cases[] = {
        { "not XML", write ("Text.agpreset", "just some words") },
        { "empty", write ("Empty.agpreset", "") },
        { "root not PARAMS", write ("Other.agpreset", "<OTHER><PARAM id=\"f1_cutoff\" value=\"440\"/></OTHER>") },
        { "nested far too deep", write ("Deep.agpreset", "<PARAMS>" + juce::String::repeatedString ("<a>", 100000)
                                                             + juce::String::repeatedString ("</a>", 100000) + "</PARAMS>") },
        { "an element of 1000 attributes", write ("Wide.agpreset", "<PARAMS><PARAM id=\"f1_cutoff\" value=\"440\""
                                                               + ag::test::manyXmlAttributes (1000) + "/></PARAMS>") },
        { "missing", scoped.home.getChildFile ("Missing.agpreset") },
        { "a folder", scoped.home },
    };

    AmbergroveProcessor processor;
    processor.presetName = "Current";
    processor.setParameterValue ("f1_cutoff", 900.0f);
    // The counter is attached after the setup, so it sees load activity alone. One processor
    // serves all the cases, and the final zero covers the whole run.
    int calls = 0;
    processor.onPresetChanged = [&calls] { ++calls; };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (processor.loadPreset (c.file)) << c.what;
        EXPECT_EQ (processor.presetName, "Current") << c.what;
        EXPECT_NEAR (plainValue (processor, "f1_cutoff"), 900.0f, 0.01f) << c.what;
    }
    EXPECT_EQ (calls, 0);
}

TEST (PresetFiles, HostileValuesAreMended)
{
    ScopedHome scoped;
    const auto sample = scoped.home.getChildFile ("real.wav");
    ASSERT_TRUE (ag::test::writeAudioFile (sample, ag::test::makeAudio (1, 4800, [] (int, int i) { return std::sin (0.05f * (float) i); }),
                                           48000.0));

    juce::StringArray grid, seq;
    // Cells 0 and 1 land in the first two cells of grid 0. The 0.5 elsewhere is an ordinary value,
    // so one bad entry must not spoil the list.
    for (int i = 0; i < ag::kGridCells; ++i)
        grid.add (i == 0 ? "nan" : i == 1 ? "2.5" : "0.5");
    // Entry 1 is the pitch of the first cell of clip 0 and entry 3 its length, as the checks at
    // the end show.
    for (int i = 0; i < ag::kClipCells; ++i)
        seq.add (i == 1 ? "100" : i == 3 ? "1e400" : "0.5");

    juce::XmlElement root ("PARAMS");
    auto* cutoff = root.createNewChildElement ("PARAM");
    cutoff->setAttribute ("id", "f1_cutoff");
    // Set as text, since the loader has to cope with whatever the attribute spells, not with a
    // number.
    cutoff->setAttribute ("value", "inf");
    auto* extra = root.createNewChildElement ("Extra");
    extra->setAttribute ("preset", "Inside");
    extra->setAttribute ("category", "99");
    extra->setAttribute ("slot0", "C:\\Users\\someone\\Samples\\pad.wav");
    extra->setAttribute ("slot1", sample.getFullPathName());
    extra->setAttribute ("ir0", "..\\impulses\\hall.wav");
    extra->setAttribute ("grid", grid.joinIntoString (","));
    extra->setAttribute ("seq", seq.joinIntoString (","));
    const auto file = scoped.home.getChildFile ("Hostile.agpreset");
    ASSERT_TRUE (root.writeTo (file));

    AmbergroveProcessor processor;
    // Comes before loadPreset so that the preset is loaded over a processor already given a
    // sample, not over a fresh one.
    processor.loadFactorySample (0, 1);
    ASSERT_TRUE (processor.loadPreset (file));

    const auto& table = ag::getParameterTable();
    // A non-finite parameter falls back to the table's default; it isn't clamped to the top of the
    // range.
    EXPECT_FLOAT_EQ (plainValue (processor, "f1_cutoff"), table.entries[(size_t) table.indexOf ("f1_cutoff")].defaultValue);
    EXPECT_EQ (processor.presetName, "Hostile");
    // An out-of-range category becomes -1, the value an uncategorised save writes, instead of the
    // nearest valid one.
    EXPECT_EQ (processor.presetCategory, -1);
    EXPECT_EQ (processor.sampleSlots[0], nullptr) << "a Windows path names no file here";
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE (processor.sampleSlots[1], nullptr);
    EXPECT_EQ (processor.sampleSlots[1]->path, sample.getFullPathName());
    EXPECT_EQ (processor.impulsePaths[0], "");
    EXPECT_FLOAT_EQ (processor.patternData.grids[0][0].load(), 1.0f) << "the NaN cell keeps its value";
    // A new patch saves its grid as "1.000,0.000,...", so this cell starts at 0 and its 1 comes
    // from clamping 2.5.
    EXPECT_FLOAT_EQ (processor.patternData.grids[0][1].load(), 1.0f) << "2.5 is clamped";
    // Pitch is clamped too: 100 comes back as 24.
    EXPECT_FLOAT_EQ (processor.patternData.clips[0][0].pitch.load(), 24.0f);
    EXPECT_FLOAT_EQ (processor.patternData.clips[0][0].length.load(), 0.5f) << "1e400 is rejected";
}

TEST (PresetFiles, PickExistingFolderPrefersTheCurrentOne)
{
    ScopedHome scoped;
    const auto existing = scoped.home.getChildFile ("exists");
    const auto other = scoped.home.getChildFile ("also exists");
    const auto missing = scoped.home.getChildFile ("missing");
    ASSERT_TRUE (existing.createDirectory());
    ASSERT_TRUE (other.createDirectory());

    // The older folder wins only when it exists and the current one doesn't. With neither present
    // the current path is returned, and an empty File on either side counts as absent.
    const struct
    {
        juce::File current, legacy, expected;
    } cases[] = {
        { missing, existing, existing },  // only the older one exists
        { other, existing, other },       // both exist: the current one wins
        { missing, missing.getSiblingFile ("gone"), missing },
        { existing, juce::File(), existing },
        { juce::File(), existing, existing },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ag::pickExistingFolder (c.current, c.legacy), c.expected)
            << c.current.getFullPathName() << " | " << c.legacy.getFullPathName();
}

TEST (PresetFiles, FoldersFollowTheLegacyRules)
{
    ScopedHome scoped;
    const auto documents = scoped.home.getChildFile ("Documents");
    const auto music = scoped.home.getChildFile ("Music");

    // A fresh machine gets the current folders, created on first use.
    {
        // A nested home for the untouched case. It has to go out of scope before the checks below,
        // which expect paths under the outer home again.
        ScopedHome fresh;
        const auto presets = AmbergroveProcessor::getPresetsFolder();
        EXPECT_EQ (presets, fresh.home.getChildFile ("Documents/Orvanix/Duskmoor/Presets"));
        // Checked after the getter, since the call itself makes the directory.
        EXPECT_TRUE (presets.isDirectory());
        EXPECT_EQ (AmbergroveProcessor::favouritesFile(), fresh.home.getChildFile ("Documents/Orvanix/Duskmoor/Favourites.txt"));
        EXPECT_EQ (AmbergroveProcessor::getExportsFolder(), fresh.home.getChildFile ("Music/Duskmoor Exports"));
        EXPECT_TRUE (fresh.home.getChildFile ("Music/Duskmoor Exports").isDirectory());
    }

    // An older installation keeps its folders...
    ASSERT_TRUE (documents.getChildFile ("Ambergrove/Presets").createDirectory());
    ASSERT_TRUE (music.getChildFile ("Ambergrove Exports").createDirectory());
    EXPECT_EQ (AmbergroveProcessor::getPresetsFolder(), documents.getChildFile ("Ambergrove/Presets"));
    // No favourites file has been created; its path follows whichever presets folder is in use.
    EXPECT_EQ (AmbergroveProcessor::favouritesFile(), documents.getChildFile ("Ambergrove/Favourites.txt"));
    EXPECT_EQ (AmbergroveProcessor::getExportsFolder(), music.getChildFile ("Ambergrove Exports"));
    // Has to run after the three getters and before the new folders are made, or it would prove
    // nothing.
    EXPECT_FALSE (documents.getChildFile ("Orvanix").exists()) << "nothing new is made beside them";

    // ...until the new ones exist.
    ASSERT_TRUE (documents.getChildFile ("Orvanix/Duskmoor/Presets").createDirectory());
    ASSERT_TRUE (music.getChildFile ("Duskmoor Exports").createDirectory());
    // Old and new folders now both exist and the answer changes within one run, so the choice
    // can't be remembered from the first call.
    EXPECT_EQ (AmbergroveProcessor::getPresetsFolder(), documents.getChildFile ("Orvanix/Duskmoor/Presets"));
    EXPECT_EQ (AmbergroveProcessor::favouritesFile(), documents.getChildFile ("Orvanix/Duskmoor/Favourites.txt"));
    EXPECT_EQ (AmbergroveProcessor::getExportsFolder(), music.getChildFile ("Duskmoor Exports"));
}
