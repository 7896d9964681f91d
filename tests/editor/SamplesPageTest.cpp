// The SAMPLES page: its arrangement (which the editor's file drop relies on), the impulse loaders
// and their names, the slice-score export, the buttons, and pictures of the page.

#include "EditorTestSupport.h"
#include "SampleViewFixtures.h"

#include "editor/SampleChooser.h"
#include "editor/pages/OscPage.h"
#include "editor/pages/SamplesPage.h"
#include "editor/ui/Help.h"
#include "editor/ui/Panel.h"
#include "editor/views/OscDisplay.h"

namespace
{
using ag::test::EditorFixture;

// Opens the editor on page 6 and checks it against fixed coordinates, status texts and files
// written to a scratch folder. File choosers are bypassed: tests call the function that takes the
// chosen file, or a button's onClick, then read the status label, the page and
// processor->sampleSlots. Geometry is tested from two sides, as literal bounds and by dropping a
// file on a picture or column to see which slot fills. Row, oscillator and slot share one number,
// while impulse racks count 0 for Bus A, 1 for Bus B and 2 for Master.
struct SamplesPageTest : EditorFixture
{
    // A wrong page type stops the test here, because GoogleTest skips the body after a fatal
    // failure in SetUp.
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->showPage (6);
        page = dynamic_cast<SamplesPage*> (editor->pages[6]);
        ASSERT_NE (page, nullptr);
    }

    juce::String status() const { return editor->statusLabel.getText(); }

    SamplesPage* page = nullptr;
    // GoogleTest builds a new fixture object for each test, so each test has its own ScratchFolder
    // object, which lives until that test ends.
    ag::test::ScratchFolder scratch;
};

TEST_F (SamplesPageTest, RowsRightColumnAndTipSitWhereTheDropExpectsThem)
{
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = page->rows[(size_t) i];
        // Rows repeat every 197, a 189-high panel and a gap of 8, so they start at 8, 205 and 402.
        // The last ends at 591, just above the tip at 592.
        const int y = 8 + 197 * i;
        EXPECT_EQ (row.panel->getBounds(), juce::Rectangle<int> (8, y, 856, 189));
        EXPECT_EQ (row.panel->title, "Osc " + juce::String::charToString ((juce::juce_wchar) ('A' + i)) + " sample");
        EXPECT_EQ (row.display->getBounds(), juce::Rectangle<int> (16, y + 28, 662, 153));
        // The buttons start level with the display and step by 36. In row 0 they run from 36 to
        // 174, inside the panel's bottom edge at 197.
        int by = y + 28;
        for (auto* button : { row.load, row.factory, row.clear, row.exportScore })
        {
            EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (686, by, 170, 30)) << button->getButtonText();
            by += 36;
        }
        // The editor routes a drop by rows from y 108 in steps of 197, left of x 870.
        EXPECT_EQ (designBounds (*row.panel).getY(), 108 + 197 * i);
        // Rows end at x 864 and the right column begins at 872, so the 870 split must stay inside
        // that gap.
        EXPECT_LT (designBounds (*row.panel).getRight(), 870);
    }

    EXPECT_EQ (page->tip->getBounds(), juce::Rectangle<int> (8, 592, 856, 20));
    EXPECT_EQ (page->impulsePanel->getBounds(), juce::Rectangle<int> (872, 8, 320, 190));
    EXPECT_EQ (page->exportPanel->getBounds(), juce::Rectangle<int> (872, 206, 320, 406));
    // The box sits 28 below its panel's top and 8 inside the other edges: 206 + 28 = 234, and 234
    // + 370 = 604 against a panel bottom of 612.
    EXPECT_EQ (page->exportBoxBounds, juce::Rectangle<int> (880, 234, 304, 370));
    EXPECT_EQ (page->exportBox.getBounds(), page->exportBoxBounds);
    EXPECT_GE (designBounds (*page->impulsePanel).getX(), 870);
    for (int r = 0; r < 3; ++r)
    {
        // A button and the caption directly under it take 28 + 18 = 46 of each 50 px step, leaving
        // 4 before the next button.
        EXPECT_EQ (page->impulseButtons[(size_t) r]->getBounds(), juce::Rectangle<int> (880, 36 + 50 * r, 304, 28));
        EXPECT_EQ (page->impulseCaptions[(size_t) r]->getBounds(), juce::Rectangle<int> (880, 64 + 50 * r, 304, 18));
    }
    EXPECT_EQ (page->impulseButtons[0]->getButtonText(), "LOAD IR: Bus A");
    EXPECT_EQ (page->impulseButtons[1]->getButtonText(), "LOAD IR: Bus B");
    EXPECT_EQ (page->impulseButtons[2]->getButtonText(), "LOAD IR: Master");
}

TEST_F (SamplesPageTest, ImpulseLoadersReportAndNameTheirRack)
{
    page->refresh();
    for (auto* caption : page->impulseCaptions)
        EXPECT_EQ (caption->getText(), "Built-in Hall");

    ag::test::writeSineWav (scratch, "Stone Hall.wav", 4800, 48000.0);
    scratch.file ("broken.wav").replaceWithText ("not audio");
    // A folder with an audio file's name: it exists on disk but is no file, and is expected to be
    // ignored like a cancelled choice.
    scratch.file ("room.wav").createDirectory();

    struct Case
    {
        int rack;
        const char* file;   // null: a cancelled chooser
        const char* status; // null: left alone
        const char* names[3];
    };
    // The cases run in order on one page and loaded names carry over: the last one expects Bus B
    // to keep Stone Hall while Master gains it. No usable choice leaves the status alone, whereas
    // a file that exists but can't be read reports an error; in both cases the names stay.
    const Case cases[] = {
        { 1, nullptr, nullptr, { "Built-in Hall", "Built-in Hall", "Built-in Hall" } },
        { 1, "room.wav", nullptr, { "Built-in Hall", "Built-in Hall", "Built-in Hall" } },
        { 1, "missing.wav", nullptr, { "Built-in Hall", "Built-in Hall", "Built-in Hall" } },
        { 1,
          "broken.wav",
          "Can't read broken.wav (use WAV, AIFF or FLAC).",
          { "Built-in Hall", "Built-in Hall", "Built-in Hall" } },
        { 1, "Stone Hall.wav", "Impulse response loaded.", { "Built-in Hall", "Stone Hall", "Built-in Hall" } },
        { 2, "Stone Hall.wav", "Impulse response loaded.", { "Built-in Hall", "Stone Hall", "Stone Hall" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file != nullptr ? c.file : "(cancelled)");
        // A marker text shows whether the call wrote a status at all. The last two cases expect
        // the same message, so without the reset the second could pass on the first one's text.
        editor->setStatus ("before");
        page->onImpulseChosen (c.rack, c.file != nullptr ? scratch.file (c.file) : juce::File());
        page->refresh();
        EXPECT_EQ (status(), c.status != nullptr ? juce::String (c.status) : juce::String ("before"));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ (page->impulseCaptions[(size_t) r]->getText(), c.names[r]) << r;
    }
}

TEST_F (SamplesPageTest, TheScoreExportOffersTheFileOrShowsTheProcessorsError)
{
    processor->setSampleSlot (1, ag::test::makeSlot (ag::test::makeSlicedLoop(), "Break Loop"));
    auto noHits = ag::test::makeSlot (ag::test::makeAudio (1, 44100, [] (int, int) { return 0.0f; }), "silence");
    // makeSlot has already analysed the audio, so clearing the list afterwards gives a sample
    // without hits whatever the analysis made of the silence.
    noHits->slices.clear();
    processor->setSampleSlot (2, noHits);

    // Slot 0 was never filled and slot 2 holds a sample without slices, so the two failing calls
    // reach different messages. Both must leave lastScore empty.
    page->exportScore (0);
    EXPECT_EQ (status(), "Load a sample into that oscillator first.");
    EXPECT_EQ (page->lastScore, juce::File());

    page->exportScore (2);
    EXPECT_EQ (status(), "No hits found in that sample.");
    EXPECT_EQ (page->lastScore, juce::File());

    page->rows[1].exportScore->onClick();
    // Fatal, because the MIDI check below has to read this file back.
    ASSERT_TRUE (page->lastScore.existsAsFile());
    EXPECT_EQ (page->lastScore.getFileName(), "Break Loop_score.mid");
    EXPECT_EQ (page->exportBox.tile.file, page->lastScore.getFullPathName()) << "the export box's tile offers the score";
    EXPECT_EQ (status(), "Saved Break Loop_score.mid. Drag the tile into a MIDI track in Ableton.");

    // A later failure leaves the offered file as it was.
    const auto offered = page->lastScore;
    // offered is a copy, so a change that this failing call made to lastScore would show up as a
    // difference.
    page->exportScore (0);
    EXPECT_EQ (page->lastScore, offered);

    juce::FileInputStream in (offered);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    // Counts over all tracks, so it doesn't matter which one holds the notes. isNoteOn() leaves
    // out note-ons of velocity 0, which MIDI treats as note-offs, so the total is one per slice.
    int notes = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* event : *midi.getTrack (t))
            notes += event->message.isNoteOn() ? 1 : 0;
    EXPECT_EQ (notes, (int) processor->sampleSlots[1]->slices.size());
}

TEST_F (SamplesPageTest, RowsLoadAndClearTheirOwnOscillator)
{
    const auto tone = ag::test::writeSineWav (scratch, "tone.wav", 3000);
    for (int i = 0; i < 3; ++i)
    {
        onSampleFileChosen (*editor, i, tone);
        EXPECT_EQ (status(), "Loaded tone.wav");
    }
    // All three slots are filled by now, so clearing the last row also shows that the other two
    // are left alone.
    page->rows[2].clear->onClick();
    EXPECT_NE (processor->sampleSlots[0], nullptr);
    EXPECT_NE (processor->sampleSlots[1], nullptr);
    EXPECT_EQ (processor->sampleSlots[2], nullptr);

    EXPECT_EQ (ag::ui::getHelp (*page->rows[0].load),
               "Load a WAV/AIFF/FLAC/OGG/MP3, an SFZ multisample, or a wavetable (2048-sample frames).");
    EXPECT_EQ (ag::ui::getHelp (*page->rows[0].display),
               "Display: shows the current wave or sample. Drop an audio file here to load it into this oscillator.");
}

TEST_F (SamplesPageTest, PictureWithSamples)
{
    // The third oscillator is given no sample, so the picture also shows an empty row beside a
    // sliced loop and an SFZ instrument.
    processor->setSampleSlot (0, ag::test::makeSlot (ag::test::makeSlicedLoop(), "Break Loop"));
    processor->setParameterValue ("oA_sslices", 1.0f);
    processor->loadSampleIntoSlot (1, ag::test::writeThreeZoneSfz (scratch));
    page->refresh();
    ag::test::keepShot (ag::test::snapshotOf (*page), "samples-page");
}

} // namespace

namespace
{
// A file dropped on a row's picture (or an OSC column's) loads into that row's oscillator: the
// pages' geometry and the window's drop routing agree.
TEST_F (SamplesPageTest, ADropOnARowOrColumnLoadsItsOscillator)
{
    const auto tone = ag::test::writeSineWav (scratch, "tone.wav", 3000);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        // Emptying the slots before each drop means that a filled one can only come from this
        // drop, not from an earlier pass.
        for (auto& slot : processor->sampleSlots)
            slot.reset();
        // Drops use window coordinates, where this page starts 100 lower. The centre of row 0's
        // display is (347, 212) and the next rows add 197 to y, so only y tells the rows apart.
        const auto centre = designBounds (*page->rows[(size_t) i].display).getCentre();
        editor->filesDropped ({ tone.getFullPathName() }, centre.x, centre.y);
        for (int osc = 0; osc < 3; ++osc)
            EXPECT_EQ (processor->sampleSlots[osc] != nullptr, osc == i) << osc;
    }

    // The page must be switched before dropping again, since the same filesDropped call now has to
    // pick a column instead of a row.
    editor->showPage (1);
    auto* oscPage = dynamic_cast<OscPage*> (editor->pages[1]);
    ASSERT_NE (oscPage, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        for (auto& slot : processor->sampleSlots)
            slot.reset();
        // The column centres share y 410 and differ only in x: 202, 599 and 996.
        const auto column = designBounds (*oscPage->columns[(size_t) i].panel);
        editor->filesDropped ({ tone.getFullPathName() }, column.getCentreX(), column.getCentreY());
        for (int osc = 0; osc < 3; ++osc)
            EXPECT_EQ (processor->sampleSlots[osc] != nullptr, osc == i) << osc;
    }
}
} // namespace
