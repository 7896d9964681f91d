// The MOD page: drawing into an LFO grid with the mouse (at any size, never a non-finite cell),
// the envelope drawing's geometry, the matrix rows' bindings and the page's layout and refresh.

#include "EditorTestSupport.h"

#include "editor/pages/ModPage.h"
#include "editor/ui/Palette.h"
#include "editor/ui/Panel.h"
#include "editor/ui/Widgets.h"

#include <cmath>

namespace
{
using ag::test::EditorFixture;
using ag::test::mouseEventAt;

// The value each cell starts with. No test here draws it, so a cell that still holds it has not
// been written.
constexpr float untouched = 0.3f;

// Blending rounds differently from Colour::overlaidWith by a step at most.
bool near (juce::Colour a, juce::Colour b)
{
    // The channels are bytes but are widened to int before the subtraction, so a negative
    // difference does not wrap. Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1 &&
           std::abs (a.getBlue() - b.getBlue()) <= 1;
}

// Opens the MOD page and fills every cell of every LFO grid with the marker value, so a test can
// tell written cells from the rest. The page pointer belongs to the editor. A fatal failure in
// SetUp makes the test framework skip the test body, so the tests can use it without checking it
// again.
struct ModPageFixture : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->showPage (4);
        page = dynamic_cast<ModPage*> (editor->pages[4]);
        ASSERT_NE (page, nullptr);
        for (auto& grid : processor->patternData.grids)
            for (auto& cell : grid)
                cell.store (untouched);
    }

    // The arguments are the zero-based LFO and step, whereas parameter names count LFOs from 1, so
    // "l3_steps" goes with index 2.
    float cell (int lfo, int i) const { return processor->patternData.grids[lfo][i].load(); }

    ModPage* page = nullptr;
};

using GridEditorDrawing = ModPageFixture;

TEST_F (GridEditorDrawing, PressesAndDragsWriteTheCellAndHeightUnderThePointer)
{
    processor->setParameterValue ("l1_steps", 16);
    auto& grid = page->gridEditor;
    // With 16 steps each cell is 10 wide, and the height of 100 makes the value 1 - y / 100.
    grid.setSize (160, 100);

    struct Case
    {
        float x, y;
        bool right;
        int cell;
        float value;
    };
    // At 5, 25 the press hits cell 5 / 10 = 0 with value 1 - 0.25 = 0.75. An x of exactly 70
    // belongs to cell 7, the one starting there. Points outside are held to the nearest cell and
    // to the range 0 to 1, so x = 500 gives cell 15 and y = 250 gives 0. The right button writes 0
    // at any height.
    const Case cases[] = {
        { 5.0f, 25.0f, false, 0, 0.75f },   { 159.0f, 0.0f, false, 15, 1.0f },  { 85.0f, 100.0f, false, 8, 0.0f },
        { 500.0f, 50.0f, false, 15, 0.5f }, { -40.0f, -30.0f, false, 0, 1.0f }, { 70.0f, 250.0f, false, 7, 0.0f },
        { 35.0f, 10.0f, true, 3, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // Cells 0 and 15 are pressed twice, so the marker is put back to keep an earlier press out
        // of the result.
        processor->patternData.grids[0][c.cell].store (untouched);
        const auto buttons = c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        grid.mouseDown (mouseEventAt (grid, { c.x, c.y }, buttons));
        EXPECT_FLOAT_EQ (cell (0, c.cell), c.value);
    }
    // Only the cells pressed on changed.
    for (int i : { 1, 2, 4, 5, 6, 9, 14 })
        EXPECT_FLOAT_EQ (cell (0, i), untouched);
}

TEST_F (GridEditorDrawing, ADragDrawsEveryCellItPassesAndARightDragClearsThem)
{
    processor->setParameterValue ("l3_steps", 8);
    // Drawing goes to the selected LFO's grid, so the selection must come before the first press.
    page->onLfoClicked (2);
    auto& grid = page->gridEditor;
    ASSERT_EQ (grid.lfoIndex, 2);
    // Eight steps over 80 make cells 10 wide, and y = 10 of 40 gives 1 - 0.25 = 0.75.
    grid.setSize (80, 40);

    grid.mouseDown (mouseEventAt (grid, { 1.0f, 10.0f }));
    // The drags land at 11, 21, 31 and 41, in cells 1 to 4, and the press before them took cell 0.
    // The next x would be 51, so cell 5 is the first one left alone.
    for (float x = 11.0f; x < 50.0f; x += 10.0f)
        grid.mouseDrag (mouseEventAt (grid, { x, 10.0f }));
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (cell (2, i), 0.75f) << i;
    EXPECT_FLOAT_EQ (cell (2, 5), untouched);
    EXPECT_FLOAT_EQ (cell (0, 0), untouched) << "another LFO's grid";

    const auto right = juce::ModifierKeys::rightButtonModifier;
    // The press is in cell 2 and the drag in cell 3. Their heights would give 0.875 and 0.025 with
    // the left button, so zeros in both show that height is ignored.
    grid.mouseDown (mouseEventAt (grid, { 21.0f, 5.0f }, right));
    grid.mouseDrag (mouseEventAt (grid, { 31.0f, 39.0f }, right));
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (cell (2, i), i == 2 || i == 3 ? 0.0f : 0.75f) << i;

    // Cells past the step count keep their values for when the count grows again.
    processor->setParameterValue ("l3_steps", 2);
    // With two steps a cell is 40 wide, so x = 79 is now cell 1 rather than 7. The page is not
    // refreshed in between, so the grid has to read the new count when the event arrives.
    grid.mouseDrag (mouseEventAt (grid, { 79.0f, 0.0f }));
    EXPECT_FLOAT_EQ (cell (2, 1), 1.0f);
    EXPECT_FLOAT_EQ (cell (2, 7), untouched);
}

TEST_F (GridEditorDrawing, AnEditorOfAnySizeWritesOnlyFiniteValuesInRange)
{
    auto& grid = page->gridEditor;
    processor->setParameterValue ("l1_steps", 64);
    // A width or height of 0 would turn a plain division into 0 / 0 or infinity, and 64 steps in a
    // width of 1 or 3 make cells narrower than a pixel. Painting has to cope with the same sizes.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (160, 0), juce::Point<int> (0, 100),
                             juce::Point<int> (1, 1), juce::Point<int> (3, 34), juce::Point<int> (64, 20) })
    {
        grid.setSize (size.x, size.y);
        for (const float x : { -5.0f, 0.0f, 0.5f, 2.0f, 1.0e9f })
            for (const float y : { -1.0e9f, -1.0f, 0.0f, 0.5f, 33.0f, 1.0e9f })
            {
                grid.mouseDown (mouseEventAt (grid, { x, y }));
                // Swapping the coordinates gives the drag x values the press never had, such as
                // -1.0e9 and 33.
                grid.mouseDrag (mouseEventAt (grid, { y, x }));
            }
        (void) ag::test::snapshotOf (grid);
    }
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_TRUE (std::isfinite (cell (0, i))) << i;
        EXPECT_GE (cell (0, i), 0.0f) << i;
        EXPECT_LE (cell (0, i), 1.0f) << i;
    }
}

TEST_F (GridEditorDrawing, PaintShowsTheCellsAsBarsFromTheFloor)
{
    processor->setParameterValue ("l1_steps", 4);
    auto& grid = page->gridEditor;
    grid.setSize (200, 100);
    const float values[] = { 1.0f, 0.5f, 0.0f, 0.25f };
    // The cells are stored directly, so this test does not depend on the mouse handling.
    for (int i = 0; i < 4; ++i)
        processor->patternData.grids[0][i].store (values[i]);

    const auto image = ag::test::snapshotOf (grid);
    ag::test::keepShot (image, "mod-grid-editor");
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // Every fourth cell is drawn solid, the others a little translucent.
        const auto bar = ag::ui::palette::ink.overlaidWith (
            i % 4 == 0 ? ag::ui::palette::accent : ag::ui::palette::accent.withAlpha ((juce::uint8) 0xb2));
        // Four cells over 200 are 50 wide, so x is a cell's centre: 25, 75, 125 and 175. The tops
        // for 1, 0.5, 0 and 0.25 are at 0, 50, 100 and 75.
        const int x = 50 * i + 25;
        const int top = (int) ((1.0f - values[i]) * 100.0f);
        // The samples lie 2 below and 3 above the top edge, clear of any blended pixels on the
        // edge itself. A cell at 0 has no bar to sample, and a full one has no room above it, so
        // each of those gets just one of the two checks.
        if (values[i] > 0.0f)
        {
            EXPECT_TRUE (near (image.getPixelAt (x, top + 2), bar)) << image.getPixelAt (x, top + 2).toString();
        }
        if (top > 3)
        {
            EXPECT_EQ (image.getPixelAt (x, top - 3), ag::ui::palette::ink);
        }
    }
}

//==============================================================================
using EnvelopeDrawing = ModPageFixture;

TEST_F (EnvelopeDrawing, TheOutlineFollowsTheStagesOnASquareRootTimeAxis)
{
    struct Case
    {
        int envelope;
        float a, h, d, s, r;
    };
    // The second case has a sustain of 0, which puts the plateau on the floor. The third has
    // stages so short that the plateau takes nearly the whole width.
    const Case cases[] = {
        { 0, 0.5f, 0.0f, 1.0f, 0.8f, 0.3f },
        { 1, 2.0f, 1.0f, 0.5f, 0.0f, 4.0f },
        { 3, 0.0005f, 0.0f, 0.001f, 1.0f, 0.001f },
    };
    auto& view = page->envView;
    view.setSize (170, 164);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.envelope);
        const juce::String prefix = "e" + juce::String (c.envelope + 1) + "_";
        processor->setParameterValue (prefix + "a", c.a);
        processor->setParameterValue (prefix + "h", c.h);
        processor->setParameterValue (prefix + "d", c.d);
        processor->setParameterValue (prefix + "s", c.s);
        processor->setParameterValue (prefix + "r", c.r);
        // Selects the envelope the view draws. Its parameter names count from 1, so index 3 uses
        // the prefix "e4_".
        page->onEnvelopeClicked (c.envelope);
        ASSERT_EQ (view.envelopeIndex, c.envelope);

        // A margin of 8 on each side leaves 154 by 148 of the 170 by 164 view. The extra 0.5 is
        // the time given to the sustain plateau, which has no length of its own. In the first case
        // the total is 0.5 + 0 + 1 + 0.3 + 0.5 = 2.3.
        const float w = 154.0f, h = 148.0f, total = c.a + c.h + c.d + c.r + 0.5f;
        // The square root widens the early part of the time axis. In the first case the attack is
        // 0.5 of 2.3, about 22 percent of the time, but it ends at 8 + 154 * 0.466 = 79.8, almost
        // half way across.
        const auto x = [&] (float t) { return 8.0f + w * std::sqrt (t / total); };
        const float bottom = 8.0f + h, sustain = bottom - h * c.s;
        // The corners are the start, the peak, and the ends of hold, decay, plateau and release.
        // With no hold the second and third coincide, yet the path must still contain both. y
        // grows downwards, so the peak is at 8 and the floor at 156.
        const juce::Point<float> expected[] = { { 8.0f, bottom },
                                                { x (c.a), 8.0f },
                                                { x (c.a + c.h), 8.0f },
                                                { x (c.a + c.h + c.d), sustain },
                                                { x (c.a + c.h + c.d + 0.5f), sustain },
                                                { 8.0f + w, bottom } };

        const auto path = view.shape (170.0f, 164.0f);
        juce::Path::Iterator it (path);
        int n = 0;
        while (it.next())
        {
            // Keeps a longer path from reading past the six expected points. The count after the
            // loop catches a shorter one, and an element that closed the path would count as a
            // seventh.
            ASSERT_LT (n, 6);
            EXPECT_NEAR (it.x1, expected[n].x, 0.05f) << n;
            EXPECT_NEAR (it.y1, expected[n].y, 0.05f) << n;
            ++n;
        }
        EXPECT_EQ (n, 6);

        // Inside the shape, low down on the plateau, the fill shows; above the plateau the ink.
        const auto image = ag::test::snapshotOf (view);
        ag::test::keepShot (image, "mod-envelope-" + juce::String (c.envelope + 1));
        // Half way along the plateau, well away from the sloping sides. The first case gives
        // (132.4 + 151.6) / 2, cut to 141.
        const int plateauX = (int) ((expected[3].x + expected[4].x) / 2.0f);
        const auto fill = ag::ui::palette::ink.overlaidWith (ag::ui::palette::accent.withAlpha ((juce::uint8) 0x33));
        // The sample is 4 above the floor, so the plateau must be higher than that for the fill to
        // reach it. A sustain of 0 leaves nothing to sample.
        if (c.s > 0.1f)
        {
            EXPECT_TRUE (near (image.getPixelAt (plateauX, (int) bottom - 4), fill));
        }
        // At full sustain the plateau lies at y = 8, so the point at y = 12 would be inside the
        // fill. At 0.9 it is already down at about 22.8, leaving this point on the background.
        if (c.s < 0.9f)
        {
            EXPECT_EQ (image.getPixelAt (plateauX, 12), ag::ui::palette::ink);
        }
    }
}

//==============================================================================
using ModPageLayout = ModPageFixture;

TEST_F (ModPageLayout, PanelsViewsAndWidgetsSitWhereTheDesignPutsThem)
{
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 100, 1200, 620));
    EXPECT_EQ (page->envelopePanel->getBounds(), juce::Rectangle<int> (8, 8, 540, 230));
    EXPECT_EQ (page->lfoPanel->getBounds(), juce::Rectangle<int> (8, 246, 540, 366));
    EXPECT_EQ (page->macroPanel->getBounds(), juce::Rectangle<int> (556, 8, 636, 118));
    EXPECT_EQ (page->matrixPanel->getBounds(), juce::Rectangle<int> (556, 134, 636, 478));
    EXPECT_EQ (page->envView.getBounds(), juce::Rectangle<int> (370, 66, 170, 164));
    EXPECT_EQ (page->gridEditor.getBounds(), juce::Rectangle<int> (16, 456, 524, 148));
    // Both button rows start at 16 with a step of 40, so the fourth envelope button is at 16 + 3 *
    // 40 = 136 and the tenth LFO button at 16 + 9 * 40 = 376.
    EXPECT_EQ (page->envelopeButtons[3]->getBounds(), juce::Rectangle<int> (136, 36, 36, 24));
    EXPECT_EQ (page->lfoButtons[9]->getBounds(), juce::Rectangle<int> (376, 274, 36, 24));
    EXPECT_EQ (page->envelopeControls[0][4]->getBounds(), juce::Rectangle<int> (132, 150, 112, 80));
    EXPECT_EQ (page->lfoControls[0][0]->getBounds(), juce::Rectangle<int> (16, 304, 127, 70));
    EXPECT_EQ (page->macroKnobs[7]->getBounds(), juce::Rectangle<int> (1103, 36, 73, 82));
    // The fifth caption has the same x and width as the matrix's curve column, and its bottom at
    // 178 is where the rows begin.
    EXPECT_EQ (page->captions[4]->getBounds(), juce::Rectangle<int> (1130, 162, 54, 16));
}

TEST_F (ModPageLayout, MatrixRowsAreTheSixteenSlotsParameters)
{
    const char* fields[] = { "src", "amt", "dst", "aux", "curve" };
    // These arrays run in step with the field names, so index k gives a field's name, left edge
    // and width.
    const int columnX[] = { 564, 698, 804, 1006, 1130 };
    const int columnWidth[] = { 128, 100, 196, 118, 54 };
    for (int n = 1; n <= 16; ++n)
    {
        const auto& row = page->matrixRows[n - 1];
        ASSERT_EQ (row.size(), 5u);
        for (int k = 0; k < 5; ++k)
        {
            const juce::String id = "mx" + juce::String (n) + "_" + fields[k];
            SCOPED_TRACE (id);
            // The row must hold the very widget the page returns for the id, not another one bound
            // to the same parameter.
            EXPECT_EQ (row[(size_t) k], page->controlFor (id, true));
            // Rows are 26 apart and their widgets 22 high, with 2 above. Row 16 starts at 178 + 26
            // * 15 + 2 = 570 and ends at 592, inside the panel, which ends at 612.
            EXPECT_EQ (row[(size_t) k]->getBounds(),
                       juce::Rectangle<int> (columnX[k], 178 + 26 * (n - 1) + 2, columnWidth[k], 22));

            // Moving the widget moves the slot's own parameter.
            auto* raw = processor->parameters.getRawParameterValue (id);
            ASSERT_NE (raw, nullptr);
            if (auto* choice = dynamic_cast<ag::ui::Choice*> (row[(size_t) k]))
            {
                EXPECT_FALSE (choice->caption.isVisible());
                // Box ids start at 1 and the parameter's index at 0, so id 3 must arrive as 2. The
                // synchronous notification runs the listeners before the call returns, so the
                // parameter can be read on the next line.
                choice->box.setSelectedId (3, juce::sendNotificationSync);
                EXPECT_FLOAT_EQ (raw->load(), 2.0f);
            }
            else if (auto* bar = dynamic_cast<ag::ui::Bar*> (row[(size_t) k]))
            {
                bar->slider.setValue (0.25, juce::sendNotificationSync);
                EXPECT_NEAR (raw->load(), 0.25f, 1.0e-4f);
            }
            else
            {
                ADD_FAILURE() << "neither a choice nor a bar";
            }
        }
    }
}

TEST_F (ModPageLayout, RefreshShowsTheSelectedStagesAndSwapsDivisionAndRateWithSync)
{
    // Selecting an envelope has to change visibility by itself, since refresh is not called before
    // the check.
    page->onEnvelopeClicked (2);
    for (int i = 0; i < 4; ++i)
        for (auto* widget : page->envelopeControls[i])
            EXPECT_EQ (widget->isVisible(), i == 2);

    // Positions within an LFO's widget row. Both widgets exist all the time, and the sync setting
    // decides which of them is visible.
    constexpr int div = 2, rate = 3;
    page->onLfoClicked (4);
    processor->setParameterValue ("l5_sync", 1.0f);
    // Setting the parameter does not have to update the page at once, so refresh is called
    // directly rather than waiting for it to happen.
    page->refresh();
    EXPECT_TRUE (page->lfoControls[4][div]->isVisible());
    EXPECT_FALSE (page->lfoControls[4][rate]->isVisible());
    EXPECT_FALSE (page->lfoControls[0][0]->isVisible());

    processor->setParameterValue ("l5_sync", 0.0f);
    page->refresh();
    EXPECT_FALSE (page->lfoControls[4][div]->isVisible());
    EXPECT_TRUE (page->lfoControls[4][rate]->isVisible());
    // The rate moves into the cell the division left.
    EXPECT_EQ (page->lfoControls[4][rate]->getBounds(), juce::Rectangle<int> (278, 304, 127, 70));

    processor->macroNames.set (1, "Wobble");
    // removeRange stops at the end of the list, so at most five names remain. The seventh knob
    // then has no name and must show an empty caption.
    processor->macroNames.removeRange (5, 10);
    page->refresh();
    EXPECT_EQ (page->macroKnobs[1]->caption.getText(), "WOBBLE");
    EXPECT_EQ (page->macroKnobs[6]->caption.getText(), "");

    ag::test::keepShot (ag::test::snapshotOf (*page), "mod-page");
}

} // namespace
