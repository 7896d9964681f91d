// The history bar: what its buttons show after edits, undo, redo, A/B switching and copying, its
// layout at and around its design width, its look, and its hover help.

#include "EditorTestSupport.h"
#include "support/TestSupport.h"

#include "editor/GroveHistoryBar.h"
#include "editor/ui/Palette.h"

namespace
{

struct GroveHistoryBarTest : ag::test::EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The init patch of a processor made on this thread is still a pending edit: start clean.
        processor->history.commit();
        processor->history.reset();
        bar().refresh();
    }

    ag::GroveHistoryBar& bar() { return *editor->historyBar; }

    float master() { return ag::test::plainValue (*processor, "master"); }

    // What the user reads off the bar.
    struct Shown
    {
        bool undo, redo, a, b;
        juce::String copy;
    };

    void expectShown (const Shown& expected)
    {
        EXPECT_EQ (bar().undoButton.isEnabled(), expected.undo);
        EXPECT_EQ (bar().redoButton.isEnabled(), expected.redo);
        EXPECT_EQ (bar().slotAButton.getToggleState(), expected.a);
        EXPECT_EQ (bar().slotBButton.getToggleState(), expected.b);
        EXPECT_EQ (bar().copyButton.getButtonText(), expected.copy);
    }
};

TEST_F (GroveHistoryBarTest, TheButtonsFollowEditsUndoAndRedo)
{
    expectShown ({ false, false, true, false, "A>B" });
    EXPECT_EQ (bar().undoButton.getButtonText(), "UNDO");
    EXPECT_EQ (bar().redoButton.getButtonText(), "REDO");
    EXPECT_EQ (bar().slotAButton.getButtonText(), "A");
    EXPECT_EQ (bar().slotBButton.getButtonText(), "B");

    const float before = master();
    processor->setParameterValue ("master", 0.3f);
    ASSERT_NE (master(), before);

    // Undone at once, before the history's own idle commit has run.
    ASSERT_TRUE (processor->history.pending);
    bar().onUndoClicked();
    EXPECT_FLOAT_EQ (master(), before);
    expectShown ({ false, true, true, false, "A>B" });

    bar().onRedoClicked();
    EXPECT_NEAR (master(), 0.3f, 1.0e-4f);
    expectShown ({ true, false, true, false, "A>B" });

    // Empty stacks: nothing but a refresh.
    bar().onRedoClicked();
    EXPECT_NEAR (master(), 0.3f, 1.0e-4f);
    expectShown ({ true, false, true, false, "A>B" });

    // The shortcut elsewhere shows on the bar within its poll.
    processor->history.undo();
    ag::test::pumpMessages (ag::GroveHistoryBar::refreshIntervalMs + 150);
    expectShown ({ false, true, true, false, "A>B" });
}

TEST_F (GroveHistoryBarTest, CompareSlotsSwitchAndCopy)
{
    const float a = master();

    // First visit to B keeps the sound and adds no step.
    bar().onSlotClicked (1);
    EXPECT_FLOAT_EQ (master(), a);
    expectShown ({ false, false, false, true, "B>A" });

    processor->setParameterValue ("master", 0.25f);
    const float b = master();

    // Back to A brings back A's sound as one undoable step.
    bar().onSlotClicked (0);
    EXPECT_FLOAT_EQ (master(), a);
    expectShown ({ true, false, true, false, "A>B" });

    // Clicking the current slot changes nothing.
    bar().onSlotClicked (0);
    expectShown ({ true, false, true, false, "A>B" });

    bar().onSlotClicked (1);
    EXPECT_FLOAT_EQ (master(), b);

    // In B the copy goes into A, and nothing audible changes.
    bar().onCopyClicked();
    EXPECT_FLOAT_EQ (master(), b);
    EXPECT_EQ (processor->history.compareSlots[0], processor->history.captureSnapshot());
    expectShown ({ true, false, false, true, "B>A" });

    // Copy, change, switch: the copied sound comes back, the change stays in the slot left.
    processor->setParameterValue ("master", 0.6f);
    const float changed = master();
    bar().onSlotClicked (0);
    EXPECT_FLOAT_EQ (master(), b);
    bar().onSlotClicked (1);
    EXPECT_FLOAT_EQ (master(), changed);
}

TEST_F (GroveHistoryBarTest, LayoutScalesBelowTheDesignWidth)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> undo, redo, a, b, copy;
        int divider;
    };
    const Case cases[] = {
        { 214, { 3, 3, 46, 20 }, { 51, 3, 46, 20 }, { 108, 3, 26, 20 }, { 136, 3, 26, 20 }, { 166, 3, 45, 20 }, 102 },
        // s = 0.5: 23, 2.5 -> 2 (halves to even), 3, 13.
        { 107, { 3, 3, 23, 20 }, { 28, 3, 23, 20 }, { 56, 3, 13, 20 }, { 71, 3, 13, 20 }, { 86, 3, 18, 20 }, 53 },
        { 300, { 3, 3, 46, 20 }, { 51, 3, 46, 20 }, { 108, 3, 26, 20 }, { 136, 3, 26, 20 }, { 166, 3, 131, 20 }, 102 },
        // Too narrow for everything: the later buttons get what is left, nothing negative.
        { 40, { 3, 3, 9, 20 }, { 14, 3, 9, 20 }, { 25, 3, 5, 20 }, { 32, 3, 5, 20 }, { 37, 3, 0, 20 }, 24 },
    };

    ag::GroveHistoryBar standalone (processor->history);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        standalone.setSize (c.width, 26);
        EXPECT_EQ (standalone.undoButton.getBounds(), c.undo);
        EXPECT_EQ (standalone.redoButton.getBounds(), c.redo);
        EXPECT_EQ (standalone.slotAButton.getBounds(), c.a);
        EXPECT_EQ (standalone.slotBButton.getBounds(), c.b);
        EXPECT_EQ (standalone.copyButton.getBounds(), c.copy);
        EXPECT_EQ (standalone.getDividerX(), c.divider);
    }
}

TEST_F (GroveHistoryBarTest, PaintedOnTheDarkStripWithTheCurrentSlotInOrange)
{
    namespace palette = ag::ui::palette;
    processor->setParameterValue ("master", 0.3f);
    processor->history.commit();
    bar().refresh();

    const auto shot = ag::test::snapshotOf (bar());
    ag::test::keepShot (shot, "history-bar");

    const auto a = bar().slotAButton.getBounds();
    const auto copy = bar().copyButton.getBounds();
    EXPECT_EQ (shot.getPixelAt (a.getX() + 3, a.getBottom() - 4), palette::accent);
    EXPECT_EQ (shot.getPixelAt (copy.getX() + 3, copy.getBottom() - 4), palette::paper);
    EXPECT_EQ (shot.getPixelAt (bar().getDividerX(), 13), palette::midSteel);
    // Between buttons: the dark strip.
    const auto strip = shot.getPixelAt (a.getX() - 3, 13);
    EXPECT_LT (strip.getBrightness(), 0.15f);
}

TEST_F (GroveHistoryBarTest, HoveringAButtonShowsTheBarsHelp)
{
    for (auto* button : { &bar().undoButton, &bar().slotBButton, &bar().copyButton })
    {
        editor->statusLabel.setText ({}, juce::dontSendNotification);
        ag::test::moveMouseOver (*editor, *button);
        EXPECT_TRUE (editor->statusLabel.getText().startsWith ("UNDO / REDO step back and forward"));
        EXPECT_NE (editor->statusLabel.getText(), button->getTooltip());
    }
    EXPECT_EQ (bar().copyButton.getTooltip(), "Copy the settings you hear now into the other slot");
}

} // namespace
