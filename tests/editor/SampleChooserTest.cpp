// Loading samples from the editor: what the sample chooser's and the built-in menu's results do to
// the oscillator's slot, its mode and the status line. The OSC and SAMPLES pages both hand their
// results to these handlers, so the cases run for every oscillator.

#include "EditorTestSupport.h"
#include "SampleViewFixtures.h"

#include "editor/SampleChooser.h"
#include "engine/FactorySamples.h"

namespace
{
using ag::test::EditorFixture;

// Supplies a folder with one file for each outcome and short readers for what a load may change.
// The tests call the result handlers directly, so no chooser or menu has to open.
struct SampleChooser : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        ag::test::writeSineWav (scratch, "tone.wav", 3000);
        // The capital extension checks that an instrument is recognised whatever the case of its
        // name.
        ag::test::writeThreeZoneSfz (scratch, "kit.SFZ");
        // This one exists and has an audio extension but cannot be decoded, while folder.wav has
        // the extension and is a directory. The handler has to tell the two apart.
        scratch.file ("broken.wav").replaceWithText ("this is not audio");
        scratch.file ("folder.wav").createDirectory();
    }

    juce::String prefix (int osc) const
    {
        return juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + "_";
    }
    // Reads the parameter's plain value, such as 2 for Multisample. The id must exist, as the
    // pointer is used unchecked.
    float raw (const juce::String& id) const { return processor->parameters.getRawParameterValue (id)->load(); }
    juce::String status() const { return editor->statusLabel.getText(); }

    ag::test::ScratchFolder scratch;
};

TEST_F (SampleChooser, FileResultsLoadReportAndOnlyAnSfzChangesTheMode)
{
    struct Case
    {
        const char* file; // relative to the scratch folder; null for a cancelled chooser
        bool loads;
        float modeAfter;    // every case starts in Wavetable mode with table 5
        const char* status; // null: the status line is left alone
    };
    // Three outcomes: a load with its report, an error for a file that cannot be read, and silence
    // when there is no file to open, be it cancelled, a folder or missing.
    const Case cases[] = {
        { "tone.wav", true, 0.0f, "Loaded tone.wav" },
        { "kit.SFZ", true, 2.0f, "Loaded kit.SFZ" },
        { "broken.wav", false, 0.0f, "Can't read broken.wav (use WAV, AIFF, FLAC, OGG or MP3)." },
        { nullptr, false, 0.0f, nullptr },
        { "folder.wav", false, 0.0f, nullptr },
        { "missing.wav", false, 0.0f, nullptr },
    };

    for (int osc = 0; osc < 3; ++osc)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (osc) + " " + (c.file != nullptr ? c.file : "(cancelled)"));
            // Every case starts from the same state, so nothing carries over from the one before.
            // Starting with the oscillator off shows that a load does not switch it on, and
            // "before" reveals whether the status line was written.
            processor->setSampleSlot (osc, nullptr);
            processor->setParameterValue (prefix (osc) + "mode", 0.0f);
            processor->setParameterValue (prefix (osc) + "table", 5.0f);
            processor->setParameterValue (prefix (osc) + "on", 0.0f);
            editor->setStatus ("before");

            // An empty juce::File stands for a cancelled chooser.
            onSampleFileChosen (*editor, osc, c.file != nullptr ? scratch.file (c.file) : juce::File());

            const auto& slot = processor->sampleSlots[osc];
            EXPECT_EQ (slot != nullptr, c.loads);
            EXPECT_EQ (raw (prefix (osc) + "mode"), c.modeAfter);
            EXPECT_EQ (raw (prefix (osc) + "table"), 5.0f);
            EXPECT_EQ (raw (prefix (osc) + "on"), 0.0f);
            EXPECT_EQ (status(), c.status != nullptr ? juce::String (c.status) : juce::String ("before"));
        }

    // The instrument arrived with its three zones.
    onSampleFileChosen (*editor, 1, scratch.file ("kit.SFZ"));
    ASSERT_NE (processor->sampleSlots[1], nullptr);
    EXPECT_EQ (processor->sampleSlots[1]->regions.size(), 3u);
}

TEST_F (SampleChooser, AFailedLoadKeepsTheSlotThatWasThere)
{
    onSampleFileChosen (*editor, 0, scratch.file ("tone.wav"));
    // A copy of the pointer keeps the old slot alive, so the comparison below cannot succeed by a
    // new slot landing at the same address.
    const auto before = processor->sampleSlots[0];
    ASSERT_NE (before, nullptr);

    onSampleFileChosen (*editor, 0, scratch.file ("broken.wav"));
    EXPECT_EQ (processor->sampleSlots[0], before);
    EXPECT_EQ (status(), "Can't read broken.wav (use WAV, AIFF, FLAC, OGG or MP3).");
}

TEST_F (SampleChooser, TheMenuListsTheBuiltInSamplesUnderItsHeader)
{
    struct Item
    {
        int id;
        juce::String text;
        bool header;
    };
    std::vector<Item> items;
    const auto menu = makeBuiltInSampleMenu();
    // Flattens the menu into a list, header included, so that order, ids and texts can be compared
    // by index.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isSectionHeader });

    // Ids start at 1 because a popup menu returns 0 when it is dismissed.
    const std::vector<std::pair<int, juce::String>> expected = {
        { 1, "Rain Field" }, { 2, "Metal Clang" }, { 3, "Choir Ahh" }, { 4, "Tape Chord" }, { 5, "Drum Loop 128" }
    };
    // Fatal, because the loop below reads items[i + 1] up to index 5.
    ASSERT_EQ (items.size(), expected.size() + 1);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Built-in samples");
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FALSE (items[i + 1].header);
        EXPECT_EQ (items[i + 1].id, expected[i].first);
        EXPECT_EQ (items[i + 1].text, expected[i].second);
    }
}

TEST_F (SampleChooser, MenuResultsLoadTheBuiltInSampleAndNeverTheMode)
{
    struct Case
    {
        int itemId;
        const char* name;   // the slot's name afterwards; null: no slot
        const char* status; // null: the status line is left alone
    };
    // Item 0 is a dismissed menu; 6 and -1 lie just outside the ids 1 to 5. These three must leave
    // the slot empty and the status line as it was.
    const Case cases[] = {
        { 0, nullptr, nullptr },
        { 1, "Rain Field", "Loaded built-in sample 'Rain Field'." },
        { 5, "Drum Loop 128", "Loaded built-in sample 'Drum Loop 128'." },
        { 6, nullptr, nullptr },
        { -1, nullptr, nullptr },
    };

    for (int osc = 0; osc < 3; ++osc)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (osc) + " item " + juce::String (c.itemId));
            processor->setSampleSlot (osc, nullptr);
            processor->setParameterValue (prefix (osc) + "mode", 0.0f);
            editor->setStatus ("before");

            onBuiltInSampleChosen (*editor, osc, c.itemId);

            const auto& slot = processor->sampleSlots[osc];
            // Comparing the two null tests covers both directions: a sample where one is expected,
            // and none where the id is not valid.
            ASSERT_EQ (slot != nullptr, c.name != nullptr);
            if (slot != nullptr)
            {
                EXPECT_EQ (slot->name, c.name);
            }
            EXPECT_EQ (raw (prefix (osc) + "mode"), 0.0f);
            EXPECT_EQ (status(), c.status != nullptr ? juce::String (c.status) : juce::String ("before"));
        }
}

// The indices 3 and -1 lie on either side of the valid 0 to 2. The file and the menu item are good
// ones, so the index alone is the reason that nothing happens.
TEST_F (SampleChooser, AnOscillatorOutOfRangeIsIgnored)
{
    editor->setStatus ("before");
    onSampleFileChosen (*editor, 3, scratch.file ("tone.wav"));
    onBuiltInSampleChosen (*editor, -1, 1);
    for (const auto& slot : processor->sampleSlots)
        EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (status(), "before");
}

} // namespace
