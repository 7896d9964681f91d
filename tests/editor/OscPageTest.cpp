// The OSC page: which controls each mode shows and where they sit (no holes), the LOAD button's
// call for a missing sample, the mode captions, the buttons, and pictures of every mode.

#include "EditorTestSupport.h"
#include "SampleViewFixtures.h"

#include "editor/pages/OscPage.h"
#include "editor/ui/Palette.h"
#include "editor/ui/Panel.h"
#include "editor/views/OscDisplay.h"

#include <set>

namespace
{
using ag::test::EditorFixture;

// Opens the editor on page 1 and compares that page with key lists and coordinates kept here.
// Tests write parameters and sample slots through processor, refresh the page, then read bounds,
// visibility, text and button properties straight off the components. Oscillators are numbered 0
// to 2 and turned into the letters A to C for parameter names and panel titles. Expected control
// positions come from a small copy of the row-wrapping rule, and a few are also pinned as plain
// numbers, so the copy itself is held to known results.
struct OscPageTest : EditorFixture
{
    // The base SetUp comes first because editor belongs to the base fixture. A page of another
    // type makes the cast null, and a fatal failure in SetUp keeps GoogleTest from running the
    // test body, so the tests use page without checking it.
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->showPage (1);
        page = dynamic_cast<OscPage*> (editor->pages[1]);
        ASSERT_NE (page, nullptr);
    }

    // The oscillator number becomes a letter in the name: osc 1 with key pos asks for oB_pos.
    juce::Component* widget (int osc, const juce::String& key)
    {
        return page->controlFor (
            juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + "_" + key, false);
    }

    // Refreshes the page by hand, so expectations after the call read it as updated for the new
    // mode. Anything else the page must take into account, such as a slot or a table value, has to
    // be set before this call.
    void setMode (int osc, int mode)
    {
        processor->setParameterValue (
            juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + "_mode", (float) mode);
        page->refresh();
    }

    OscPage* page = nullptr;
};

// Keys are listed in the order they sit on the page. The layout test derives a position from the
// keys before it, so reordering a list changes the expected bounds. An empty modeGroup, as in
// modes 0 and 2, means no rows of the mode's own.
struct ModeLayout
{
    int mode;
    std::vector<const char*> head, common, modeGroup;
};

// Both lists must stay above modeLayouts, which copies them while the globals of this file are
// initialised in order of definition.
const std::vector<const char*> fullCommon = { "pos", "oct", "semi",  "fine",  "level", "pan",
                                              "uni", "det", "width", "phase", "rand",  "smooth" };
// Without uni, det, width and smooth the remaining keys close up: phase opens the second row here,
// where fullCommon has uni.
const std::vector<const char*> sampleCommon = { "pos", "oct", "semi", "fine", "level", "pan", "phase", "rand" };

const ModeLayout modeLayouts[] = {
    { 0, { "on", "mode", "table" }, fullCommon, {} },
    { 1, { "on", "mode" }, sampleCommon, { "sloop", "slstart", "slend", "srate", "ssnap", "sslices", "skey", "srev" } },
    { 2, { "on", "mode" }, sampleCommon, {} },
    { 3, { "on", "mode" }, sampleCommon, { "gsize", "gdens", "gspray", "gpitch", "grev" } },
    { 4, { "on", "mode" }, fullCommon, { "partials", "transient" } },
};

TEST_F (OscPageTest, EachModeShowsItsControlsInRowsWithoutHoles)
{
    // Needed for the hidden half of the check: a control missing from this list is never tested
    // for staying out of sight. A new key belongs here and in the layouts that show it.
    const std::vector<const char*> everyKey = { "on",      "mode",  "table",    "pos",      "oct",   "semi",
                                                "fine",    "level", "pan",      "uni",      "det",   "width",
                                                "phase",   "rand",  "smooth",   "w1type",   "w1amt", "w2type",
                                                "w2amt",   "sloop", "slstart",  "slend",    "srate", "ssnap",
                                                "sslices", "skey",  "srev",     "gsize",    "gdens", "gspray",
                                                "gpitch",  "grev",  "partials", "transient" };
    const std::vector<const char*> warps = { "w1type", "w1amt", "w2type", "w2amt" };

    for (int osc = 0; osc < 3; ++osc)
        for (const auto& layout : modeLayouts)
        {
            SCOPED_TRACE ("osc " + juce::String (osc) + " mode " + juce::String (layout.mode));
            setMode (osc, layout.mode);

            // At the design size the columns start at 8, 405 and 802; controls 8 further in, cells 58 wide.
            const int x0 = 16 + 397 * osc, right = x0 + 373;
            // Walks a group left to right with gaps of 4 and wraps when a control would pass the
            // right edge by more than 1. In column 0 six 58-wide cells start at 16 to 326 and the
            // last ends at 384; a seventh would run from 388 to 446, past 390, so it goes to x 16
            // one row down.
            const auto flows = [&] (const std::vector<const char*>& keys, int top, int cellHeight)
            {
                int x = x0, y = top;
                for (auto* key : keys)
                {
                    SCOPED_TRACE (key);
                    auto* w = widget (osc, key);
                    // A failed ASSERT returns from the lambda, not from the test: the rest of this
                    // group is skipped and the next group is still checked.
                    ASSERT_TRUE (w->isVisible());
                    // The table and slice choices span three cells so that their longest items
                    // read in full.
                    const int width = juce::String (key).endsWith ("table") || juce::String (key) == "sslices" ? 182
                                      : w->getProperties().contains ("wide")                                   ? 120
                                                                                                               : 58;
                    if (x + width > right + 1)
                    {
                        x = x0;
                        y += cellHeight + 4;
                    }
                    EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (x, y, width, cellHeight));
                    x += width + 4;
                }
            };
            flows (layout.head, 36, 38);
            flows (layout.common, 224, 72);
            flows (warps, 378, 72);
            flows (layout.modeGroup, 456, 66);

            // Held as juce::String so that keys are matched by their text; plain char pointers
            // would be compared by address.
            std::set<juce::String> shown;
            for (auto* group : { &layout.head, &layout.common, &layout.modeGroup, &warps })
                shown.insert (group->begin(), group->end());
            for (auto* key : everyKey)
                EXPECT_EQ (widget (osc, key)->isVisible(), shown.count (key) == 1) << key;

            // The caption tells what the mode is for.
            EXPECT_EQ (page->columns[(size_t) osc].caption->getText(), OscPage::modeCaption (layout.mode));
        }

    // Pinned corners of the rows: the warps fill one row exactly, the table keeps its place, and
    // the slice choice opens the sample group's second row.
    setMode (0, 1);
    // Mode 1 hides the table, yet its bounds must still hold. Its x follows from the on cell and
    // the wide mode choice: 16 + 62 + 124 = 202.
    EXPECT_EQ (widget (0, "table")->getBounds(), juce::Rectangle<int> (202, 36, 182, 38));
    EXPECT_EQ (widget (0, "rand")->getBounds(), juce::Rectangle<int> (78, 300, 58, 72));
    EXPECT_EQ (widget (0, "w2amt")->getBounds(), juce::Rectangle<int> (326, 378, 58, 72));
    // Five controls come before it and another 182 would pass the edge, so it wraps to 456 + 66 +
    // 4 = 526. From there skey starts at 202 and srev at 264.
    EXPECT_EQ (widget (0, "sslices")->getBounds(), juce::Rectangle<int> (16, 526, 182, 66));
    EXPECT_EQ (widget (0, "srev")->getBounds(), juce::Rectangle<int> (264, 526, 58, 66));
}

TEST_F (OscPageTest, ColumnsPanelsDisplayButtonsAndCaptionSitAtTheirPlaces)
{
    const char* captions[] = {
        "Wavetable: classic synth tones. Turn POSITION to morph.",
        "Sample: plays your audio. Loop, slice and tape-stop it.",
        "Multisample: load an .SFZ instrument.",
        "Granular: hold a note and turn POSITION through the sound.",
        "Spectral: re-synthesises a sample's harmonics. POSITION scans.",
    };
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ (juce::String (OscPage::modeCaption (m)), captions[m]);
    // A number past the last mode falls back to the last caption.
    EXPECT_EQ (juce::String (OscPage::modeCaption (9)), captions[4]);

    for (int osc = 0; osc < 3; ++osc)
    {
        const auto& col = page->columns[(size_t) osc];
        // Columns repeat every 397: a 389-wide panel and a gap of 8. Downwards the display takes
        // 78 to 178, the buttons 182 to 206 and the caption 206 to 224, where the common controls
        // begin. The buttons fill the width with gaps of 3: 122 + 3 + 122 + 3 + 123 = 373.
        const int px = 8 + 397 * osc, x0 = px + 8;
        EXPECT_EQ (col.panel->getBounds(), juce::Rectangle<int> (px, 8, 389, 604));
        EXPECT_EQ (col.panel->title, "Oscillator " + juce::String::charToString ((juce::juce_wchar) ('A' + osc)));
        EXPECT_EQ (col.display->getBounds(), juce::Rectangle<int> (x0, 78, 373, 100));
        EXPECT_EQ (col.load->getBounds(), juce::Rectangle<int> (x0, 182, 122, 24));
        EXPECT_EQ (col.factory->getBounds(), juce::Rectangle<int> (x0 + 125, 182, 122, 24));
        EXPECT_EQ (col.clear->getBounds(), juce::Rectangle<int> (x0 + 250, 182, 123, 24));
        EXPECT_EQ (col.caption->getBounds(), juce::Rectangle<int> (x0, 206, 373, 18));
        EXPECT_EQ (col.caption->findColour (juce::Label::textColourId), ag::ui::palette::amber);
    }

    // The editor's drop on this page picks the column under the mouse: its split matches ours.
    EXPECT_EQ (designBounds (*page->columns[1].panel).getX(), 405);
}

TEST_F (OscPageTest, LoadLightsWhenTheModeNeedsASampleThatIsMissing)
{
    struct Case
    {
        int mode;
        float table;
        bool withSample;
        bool lit;
    };
    // In mode 0 a missing sample counts at table 128 but not at 5. Modes 1 to 4 expect a lit
    // button with an empty slot even at table 0.
    const Case cases[] = {
        { 0, 5.0f, false, false }, { 0, 128.0f, false, true }, { 0, 128.0f, true, false },
        { 1, 0.0f, false, true },  { 1, 0.0f, true, false },   { 2, 0.0f, false, true },
        { 3, 0.0f, false, true },  { 4, 0.0f, false, true },   { 4, 0.0f, true, false },
    };
    auto slot = ag::test::makeSlot (
        ag::test::makeAudio (1, 4096, [] (int, int i) { return std::sin ((float) i * 0.01f); }), "s");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.table) + " " + juce::String ((int) c.withSample));
        // The slot and the table go in before setMode, whose refresh is the last step before the
        // button is read.
        processor->setSampleSlot (2, c.withSample ? slot : nullptr);
        processor->setParameterValue ("oC_table", c.table);
        setMode (2, c.mode);
        // A property that was never set reads as a void var, which converts to false, so an unlit
        // button may lack accent or hold false.
        EXPECT_EQ ((bool) page->columns[2].load->getProperties()["accent"], c.lit);
        EXPECT_FALSE ((bool) page->columns[0].load->getProperties()["accent"]);
    }
}

TEST_F (OscPageTest, ClearEmptiesOnlyItsOscillator)
{
    auto slot = ag::test::makeSlot (
        ag::test::makeAudio (1, 4096, [] (int, int i) { return std::sin ((float) i * 0.01f); }), "s");
    for (int osc = 0; osc < 3; ++osc)
        processor->setSampleSlot (osc, slot);

    // Calling onClick directly runs the handler at once, without a mouse event or a message loop.
    page->columns[1].clear->onClick();
    EXPECT_NE (processor->sampleSlots[0], nullptr);
    EXPECT_EQ (processor->sampleSlots[1], nullptr);
    EXPECT_NE (processor->sampleSlots[2], nullptr);
}

TEST_F (OscPageTest, PicturesOfEveryMode)
{
    ag::test::ScratchFolder scratch;
    // The three oscillators get different kinds of source, a wavetable, a sliced loop and an SFZ
    // instrument, so each mode is pictured with all three side by side.
    processor->loadSampleIntoSlot (0, ag::test::writeTwoFrameWavetable (scratch));
    processor->setSampleSlot (1, ag::test::makeSlot (ag::test::makeSlicedLoop(), "loop"));
    processor->loadSampleIntoSlot (2, ag::test::writeThreeZoneSfz (scratch));
    processor->setParameterValue ("oA_table", 128.0f);
    processor->setParameterValue ("oB_sslices", 1.0f);
    processor->setParameterValue ("oB_pos", 0.3f);

    for (int mode = 0; mode < 5; ++mode)
    {
        for (int osc = 0; osc < 3; ++osc)
            processor->setParameterValue (juce::String ("o") +
                                              juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + "_mode",
                                          (float) mode);
        page->refresh();
        const auto shot = ag::test::snapshotOf (*page);
        EXPECT_EQ (shot.getWidth(), 1200);
        ag::test::keepShot (shot, "osc-page-mode-" + juce::String (mode));
    }
}

} // namespace
