// The SEQ page: the step editor's toggling and lane gestures (at any size, never a non-finite
// step), the clip tools on the selected clip only, the pattern strip and the play outline, the
// link's live help and the page's layout.

#include "EditorTestSupport.h"

#include "editor/pages/SeqPage.h"
#include "editor/ui/Help.h"
#include "editor/ui/Palette.h"
#include "editor/ui/Panel.h"
#include "editor/ui/Widgets.h"

#include <cmath>

namespace
{
using ag::test::EditorFixture;
using ag::test::mouseEventAt;

// Distinct values in every field, so a tool that touches the wrong clip shows.
void fillClip (ag::PatternData& data, int clip, float seed)
{
    // The on pattern and the modA ramp depend on the step alone; pitch, velocity, length and modB
    // carry the seed, so those four tell two clips apart.
    for (int i = 0; i < ag::kClipSteps; ++i)
    {
        auto& step = data.clips[clip][i];
        step.on.store (i % 3 == 0 ? 1.0f : 0.0f);
        // The seed shifts a ramp that wraps after 25 steps and stays within -12..12: with seed
        // 0.1, step 0 gets (0 + 1) % 25 - 12 = -11.
        step.pitch.store ((float) ((i + (int) (seed * 10.0f)) % 25 - 12));
        step.velocity.store (seed);
        step.length.store (seed / 2.0f);
        step.modA.store ((float) i / 64.0f);
        step.modB.store (1.0f - seed);
    }
}

// Walks lanes 0 to 5 through the editor's own field accessor and compares exactly, since a copied
// value has to arrive unchanged. A NaN on either side counts as a difference.
bool sameClip (ag::PatternData& data, int a, int b)
{
    for (int i = 0; i < ag::kClipSteps; ++i)
        for (int lane = 0; lane <= 5; ++lane)
            if (SeqEditor::field (data.clips[a][i], lane).load() != SeqEditor::field (data.clips[b][i], lane).load())
                return false;
    return true;
}

struct SeqPageFixture : EditorFixture
{
    void SetUp() override
    {
        // The base goes first: the lines below already use the editor and the processor it sets
        // up.
        EditorFixture::SetUp();
        editor->showPage (5);
        page = dynamic_cast<SeqPage*> (editor->pages[5]);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use page
        // without checking it.
        ASSERT_NE (page, nullptr);
        // Seeds run 0.1, 0.3, 0.5, 0.7 for clips A to D.
        // ClearAndRandomiseChangeOnlyTheSelectedClip builds its reference with the same formula,
        // so the two have to change together.
        for (int c = 0; c < ag::kNumClips; ++c)
            fillClip (processor->patternData, c, 0.1f + 0.2f * (float) c);
        // stepX divides the width by 16 and is right only while this length holds; tests that set
        // another length have to work out their own x.
        processor->setParameterValue ("seq_length", 16);
    }

    // The x of the middle of step i when the editor shows 16 steps.
    float stepX (int i) const { return ((float) i + 0.5f) * (float) page->seqEditor.getWidth() / 16.0f; }
    ag::ClipStep& step (int clip, int i) { return processor->patternData.clips[clip][i]; }

    SeqPage* page = nullptr;
};

using StepEditorGestures = SeqPageFixture;

TEST_F (StepEditorGestures, ADragAlongTheTopRowSetsEveryStepToTheOppositeOfTheFirst)
{
    auto& seq = page->seqEditor;
    // Even steps on, odd steps off: a press on step 2 therefore starts a gesture that switches
    // off, and a press on step 9 one that switches on.
    for (int i = 0; i < 16; ++i)
        step (0, i).on.store (i % 2 == 0 ? 1.0f : 0.0f);

    const float pitchBefore = step (0, 6).pitch.load();
    // Starting on an on step switches everything passed off, even below the top row.
    seq.mouseDown (mouseEventAt (seq, { stepX (2), 10.0f }));
    // The last move, to step 6, is at y = 200, deep in the lane. The gesture keeps the kind it had
    // at the press, so step 6 is still switched off and its pitch stays.
    for (int i = 3; i <= 6; ++i)
        seq.mouseDrag (mouseEventAt (seq, { stepX (i), i == 6 ? 200.0f : 10.0f }));
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ (step (0, i).on.load(), 0.0f) << i;
    EXPECT_EQ (step (0, 0).on.load(), 1.0f);
    EXPECT_EQ (step (0, 8).on.load(), 1.0f);
    EXPECT_EQ (step (0, 6).pitch.load(), pitchBefore) << "the lane is not written";

    // Starting on an off step switches everything passed on.
    seq.mouseDown (mouseEventAt (seq, { stepX (9), 27.0f }));
    seq.mouseDrag (mouseEventAt (seq, { stepX (11), 0.0f }));
    // Step 10 is left out because it was on from the start and would pass whether or not the drag
    // reached it.
    for (int i : { 9, 11 })
        EXPECT_EQ (step (0, i).on.load(), 1.0f) << i;

    // One step fills the editor when the length is 1, or at or below it.
    processor->setParameterValue ("seq_length", 1);
    // With one step across the whole width, an x meant for step 15 of 16 lands on step 0, which
    // goes from on to off. Step 15 was off already; a hit on it would have switched it on.
    seq.mouseDown (mouseEventAt (seq, { stepX (15), 5.0f }));
    EXPECT_EQ (step (0, 0).on.load(), 0.0f);
    EXPECT_EQ (step (0, 15).on.load(), 0.0f);
}

TEST_F (StepEditorGestures, LaneDragsWriteValuesAndPitchStaysWithinTwoOctaves)
{
    auto& seq = page->seqEditor;
    // Sixteen steps are 10 pixels wide each, so x = 15 is step 1. Pitch spans 48 semitones over 96
    // pixels: y = 79 gives 24 - 45 / 2 = 1.5, rounded to 2, and y = 85 gives -1.5, rounded to -2.
    // Lanes 2 to 5 fall from 1 to 0, so y = 106 gives 1 - 72 / 96 = 0.25.
    seq.setSize (160, 130); // a lane of 96 pixels from y = 34
    struct Case
    {
        int lane;
        float y;
        float value;
    };
    const Case cases[] = {
        { 1, 82.0f, 0.0f },  { 1, 34.0f, 24.0f }, { 1, 130.0f, -24.0f }, { 1, -500.0f, 24.0f }, { 1, 900.0f, -24.0f },
        { 1, 79.0f, 2.0f },  { 1, 85.0f, -2.0f }, { 2, 34.0f, 1.0f },    { 2, 82.0f, 0.5f },    { 3, 106.0f, 0.25f },
        { 4, 130.0f, 0.0f }, { 5, 58.0f, 0.75f }, { 5, 1.0e9f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("lane " + juce::String (c.lane) + " y " + juce::String (c.y));
        page->onLaneClicked (c.lane);
        ASSERT_EQ (seq.laneIndex, c.lane);
        // The press at y = 50 stands for 16 semitones or about 0.83, values no case expects, so
        // the check passes only if the drag wrote its own.
        seq.mouseDown (mouseEventAt (seq, { 15.0f, 50.0f }));
        seq.mouseDrag (mouseEventAt (seq, { 15.0f, c.y }));
        EXPECT_FLOAT_EQ (SeqEditor::field (step (0, 1), c.lane).load(), c.value);
    }
    // A lane gesture that reaches the top row writes the lane, not the on state.
    EXPECT_EQ (step (0, 1).on.load(), 0.0f);

    // Pitch lane drags across the whole height and beyond never leave -24..24 whole semitones.
    page->onLaneClicked (1);
    seq.mouseDown (mouseEventAt (seq, { 0.0f, 40.0f }));
    // Moves of 0.7 pixel fall between whole semitones, which are 2 pixels apart, so unrounded
    // pitches would show.
    for (float y = -60.0f; y < 200.0f; y += 0.7f)
    {
        // Using y for both coordinates draws a diagonal that enters left of step 0 and leaves
        // right of step 15, above and below the lane as well.
        seq.mouseDrag (mouseEventAt (seq, { y, y }));
        // The same mapping as the editor's, clamped at both ends: 73.7 is step 7, -60 is step 0
        // and 199 is step 15.
        const float pitch = step (0, juce::jlimit (0, 15, (int) (y / 10.0f))).pitch.load();
        ASSERT_TRUE (pitch >= -24.0f && pitch <= 24.0f && pitch == std::round (pitch)) << y << " " << pitch;
    }
}

TEST_F (StepEditorGestures, AnEditorOfAnySizeWritesOnlyFiniteValuesInRange)
{
    auto& seq = page->seqEditor;
    processor->setParameterValue ("seq_length", 64);
    // Heights up to 34 leave no lane under the top row and 35 leaves a single pixel; a width of 0
    // or 1 has less than a pixel for each of the 64 steps. Dividing by such sizes is where a NaN
    // or an infinity could come from.
    for (const auto size :
         { juce::Point<int> (0, 0), juce::Point<int> (0, 300), juce::Point<int> (200, 0), juce::Point<int> (200, 20),
           juce::Point<int> (200, 34), juce::Point<int> (200, 35), juce::Point<int> (1, 1) })
    {
        seq.setSize (size.x, size.y);
        for (int lane = 1; lane <= 5; ++lane)
        {
            page->onLaneClicked (lane);
            for (const float x : { -5.0f, 0.0f, 0.5f, 150.0f, 1.0e9f })
                for (const float y : { -1.0e9f, 0.0f, 27.0f, 30.0f, 34.0f, 40.0f, 1.0e9f })
                {
                    // The press picks the gesture, top row or lane, and the drag swaps x and y so
                    // that the extreme values reach both axes within one gesture.
                    seq.mouseDown (mouseEventAt (seq, { x, y }));
                    seq.mouseDrag (mouseEventAt (seq, { y, x }));
                }
        }
        (void) ag::test::snapshotOf (seq);
    }
    for (int i = 0; i < ag::kClipSteps; ++i)
    {
        SCOPED_TRACE (i);
        auto& s = step (0, i);
        EXPECT_TRUE (s.on.load() == 0.0f || s.on.load() == 1.0f);
        EXPECT_TRUE (std::isfinite (s.pitch.load()) && std::abs (s.pitch.load()) <= 24.0f);
        for (int lane = 2; lane <= 5; ++lane)
        {
            const float v = SeqEditor::field (s, lane).load();
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << lane;
        }
    }

    // With no lane below the top row, a lane gesture writes nothing.
    fillClip (processor->patternData, 0, 0.1f);
    seq.setSize (200, 34);
    page->onLaneClicked (2);
    seq.mouseDown (mouseEventAt (seq, { 10.0f, 30.0f }));
    seq.mouseDrag (mouseEventAt (seq, { 10.0f, 33.0f }));
    EXPECT_FLOAT_EQ (step (0, 0).velocity.load(), 0.1f);
}

//==============================================================================
using ClipTools = SeqPageFixture;

TEST_F (ClipTools, CopyNextWritesTheFollowingClipAndSaysSo)
{
    // D is the last clip, so its copy wraps round to A. This first copy goes through the button's
    // callback, the second calls the method itself.
    page->onClipClicked (3);
    page->copyButton->onClick();
    EXPECT_TRUE (sameClip (processor->patternData, 3, 0));
    // A now holds D's values and B still its own, so the copy did not spread further, and sameClip
    // is shown to tell clips apart.
    EXPECT_FALSE (sameClip (processor->patternData, 0, 1));
    EXPECT_EQ (editor->statusLabel.getText(), "Copied clip D to clip A.");

    page->onClipClicked (1);
    page->copyClipToNext();
    EXPECT_TRUE (sameClip (processor->patternData, 1, 2));
    EXPECT_EQ (editor->statusLabel.getText(), "Copied clip B to clip C.");
}

TEST_F (ClipTools, ClearAndRandomiseChangeOnlyTheSelectedClip)
{
    // A second set of clips, filled just as SetUp filled the processor's, is the reference for
    // what must not change.
    ag::PatternData before;
    for (int c = 0; c < ag::kNumClips; ++c)
        fillClip (before, c, 0.1f + 0.2f * (float) c);
    const auto unchangedExcept = [&] (int clip)
    {
        // The test on clip sits in the inner loop's condition, so the excepted clip is passed over
        // without comparing a step.
        for (int c = 0; c < ag::kNumClips; ++c)
            for (int i = 0; i < ag::kClipSteps && c != clip; ++i)
                for (int lane = 0; lane <= 5; ++lane)
                    if (SeqEditor::field (step (c, i), lane).load() !=
                        SeqEditor::field (before.clips[c][i], lane).load())
                        return false;
        return true;
    };

    page->onClipClicked (1);
    page->clearClip();
    EXPECT_TRUE (unchangedExcept (1));
    for (int i = 0; i < ag::kClipSteps; ++i)
    {
        const auto& s = step (1, i);
        EXPECT_TRUE (s.on.load() == 0.0f && s.pitch.load() == 0.0f && s.velocity.load() == 0.8f &&
                     s.length.load() == 0.5f && s.modA.load() == 0.0f && s.modB.load() == 0.0f)
            << i;
    }

    // Take the cleared clip into the reference, so that the next comparison also proves that
    // randomising clip C leaves the cleared clip B as it is.
    for (int i = 0; i < ag::kClipSteps; ++i)
        for (int lane = 0; lane <= 5; ++lane)
            SeqEditor::field (before.clips[1][i], lane).store (SeqEditor::field (step (1, i), lane).load());

    page->onClipClicked (2);
    page->randomiseClip();
    EXPECT_TRUE (unchangedExcept (2));
    const float pitches[] = { 0.0f, 3.0f, 5.0f, 7.0f, 10.0f, 12.0f, -12.0f };
    for (int i = 0; i < ag::kClipSteps; ++i)
    {
        SCOPED_TRACE (i);
        const auto& s = step (2, i);
        const float on = s.on.load(), velocity = s.velocity.load(), length = s.length.load();
        // Steps 0, 4, 8 and so on are fixed accents. The rest are random, so they are held to
        // ranges that any draw has to meet, not to exact values.
        if (i % 4 == 0)
        {
            EXPECT_EQ (on, 1.0f);
            EXPECT_EQ (velocity, 1.0f);
        }
        else
        {
            EXPECT_TRUE (on == 0.0f || on == 1.0f);
            EXPECT_TRUE (velocity >= 0.5f && velocity <= 0.9f);
        }
        EXPECT_NE (std::find (std::begin (pitches), std::end (pitches), s.pitch.load()), std::end (pitches));
        EXPECT_TRUE (length >= 0.2f && length <= 0.7f);
        EXPECT_TRUE (s.modA.load() >= 0.0f && s.modA.load() < 1.0f && s.modB.load() >= 0.0f && s.modB.load() < 1.0f);
    }
}

//==============================================================================
using SeqViews = SeqPageFixture;

TEST_F (SeqViews, ThePatternStripShowsTheChosenGatePattern)
{
    auto& view = page->patternView;
    // The pixel positions below are worked out from this size, so another size stops the test
    // here.
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (494, 164, 454, 26));
    for (int p = 0; p < 8; ++p)
    {
        SCOPED_TRACE (p);
        processor->setParameterValue ("gate_pat", (float) p);
        EXPECT_EQ (view.patternIndex(), p);
        const auto image = ag::test::snapshotOf (view);
        if (p == 4)
            ag::test::keepShot (image, "seq-pattern-view");
        for (int i = 0; i < 16; ++i)
        {
            const auto expected =
                ag::groovePatterns[(size_t) p][i] == 'x' ? ag::ui::palette::accent : ag::ui::palette::lightFill;
            // A cell is 454 / 16 = 28.375 pixels wide: the middle of cell 0 is x = 14 and that of
            // cell 15 is x = 439.
            const int x = (int) (((float) i + 0.5f) * 454.0f / 16.0f);
            EXPECT_EQ (image.getPixelAt (x, 13), expected) << i;
            // The cells stand two pixels clear of the strip's top and bottom.
            EXPECT_EQ (image.getPixelAt (x, 0).getAlpha(), 0) << i;
        }
    }
}

TEST_F (SeqViews, TheStepEditorOutlinesThePlayingStepOfTheClipShown)
{
    auto& seq = page->seqEditor;
    ASSERT_EQ (seq.getBounds(), juce::Rectangle<int> (16, 316, 1168, 288));
    const juce::Colour outline (0xfff4f6f9);
    // Finds the outline by one pixel near the top of each step's middle column, so it returns the
    // outlined steps whatever else is drawn lower down.
    const auto outlinedSteps = [&]
    {
        const auto image = ag::test::snapshotOf (seq);
        std::vector<int> steps;
        for (int i = 0; i < 16; ++i)
            if (image.getPixelAt ((int) stepX (i), 2) == outline)
                steps.push_back (i);
        return steps;
    };

    processor->engine->sequencerStep.store (-1);
    EXPECT_TRUE (outlinedSteps().empty());
    // Step 5 is off and step 12 is on in the filled clip, so the outline has to show over both
    // states.
    processor->engine->sequencerStep.store (5);
    EXPECT_EQ (outlinedSteps(), std::vector<int>{ 5 });
    processor->engine->sequencerStep.store (12);
    EXPECT_EQ (outlinedSteps(), std::vector<int>{ 12 });
    // The engine's number is clip * 1000 + step: 2003 is step 3 of clip C. While clip A is shown
    // nothing is outlined; choosing C brings the outline up on step 3.
    processor->engine->sequencerStep.store (2003);
    EXPECT_TRUE (outlinedSteps().empty());
    page->onClipClicked (2);
    EXPECT_EQ (outlinedSteps(), std::vector<int>{ 3 });

    page->onClipClicked (0);
    ag::test::keepShot (ag::test::snapshotOf (seq), "seq-step-editor");
}

TEST_F (SeqViews, PitchNumbersAreReadableOnTheLane)
{
    auto& seq = page->seqEditor;
    for (int i = 0; i < 16; ++i)
        step (0, i).pitch.store (i % 2 == 0 ? 7.0f : -8.0f);
    const auto image = ag::test::snapshotOf (seq);
    // The lightest pixel in the number's box of step 0 is far from the lane's own colour.
    const juce::Colour lane (0xff1f2125);
    float brightest = 0.0f;
    // Steps are 1168 / 16 = 73 pixels wide, so x from 2 to 69 stays inside step 0. Taking the
    // brightest pixel of the box avoids depending on where a font puts its strokes.
    for (int y = 288 - 13; y < 288 - 1; ++y)
        for (int x = 2; x < 70; ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getPerceivedBrightness());
    EXPECT_GT (brightest - lane.getPerceivedBrightness(), 0.6f);
}

//==============================================================================
using SeqPageLayout = SeqPageFixture;

TEST_F (SeqPageLayout, PanelsButtonsAndViewsSitWhereTheDesignPutsThem)
{
    EXPECT_EQ (page->arpPanel->getBounds(), juce::Rectangle<int> (8, 8, 470, 190));
    EXPECT_EQ (page->gatePanel->getBounds(), juce::Rectangle<int> (486, 8, 470, 190));
    EXPECT_EQ (page->keyPanel->getBounds(), juce::Rectangle<int> (964, 8, 228, 190));
    EXPECT_EQ (page->seqPanel->getBounds(), juce::Rectangle<int> (8, 206, 1184, 406));
    EXPECT_EQ (page->keyControls[1]->getBounds(), juce::Rectangle<int> (1080, 36, 104, 74));
    EXPECT_EQ (page->arpControls[4]->getBounds(), juce::Rectangle<int> (16, 114, 110, 74));
    EXPECT_EQ (page->gateControls[4]->getBounds(), juce::Rectangle<int> (858, 36, 87, 74));
    // The chain choice is as wide as "A > B > C > D" needs; the buttons after it move over.
    EXPECT_EQ (page->seqControls[4]->getBounds(), juce::Rectangle<int> (368, 234, 109, 74));

    // Buttons 80 wide with gaps of 4 give a pitch of 84 from x = 487. The clip tools start after a
    // wider gap of 14: 739 + 80 + 14 = 833.
    const int clipX[] = { 487, 571, 655, 739 };
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (page->clipButtons[c]->getBounds(), juce::Rectangle<int> (clipX[c], 234, 80, 34));
    EXPECT_EQ (page->clearButton->getBounds(), juce::Rectangle<int> (833, 234, 80, 34));
    EXPECT_EQ (page->randomiseButton->getBounds(), juce::Rectangle<int> (917, 234, 100, 34));
    EXPECT_EQ (page->copyButton->getBounds(), juce::Rectangle<int> (1021, 234, 110, 34));
    for (int l = 0; l < 5; ++l)
        EXPECT_EQ (page->laneButtons[l]->getBounds(), juce::Rectangle<int> (487 + 94 * l, 274, 90, 34));

    ag::test::keepShot (ag::test::snapshotOf (*page), "seq-page");
}

TEST_F (SeqPageLayout, TheLinkSwitchAndItsButtonShowTheLiveStatus)
{
    auto* link = dynamic_cast<ag::ui::Toggle*> (page->keyControls[3]);
    ASSERT_NE (link, nullptr);
    // With an empty base the comparisons below would hold for a switch that explains nothing.
    EXPECT_FALSE (page->linkBaseHelp.isEmpty());
    EXPECT_EQ (page->linkBaseHelp, ag::ui::getHelp (link->button));

    page->updateLinkHelp();
    // Built from the kept base text and not from the help now set, so an update replaces the old
    // status instead of adding to it.
    const auto expected = page->linkBaseHelp + "   Now: " + processor->link.statusText();
    EXPECT_EQ (ag::ui::getHelp (*link), expected);
    EXPECT_EQ (ag::ui::getHelp (link->button), expected);

    // The mouse lands on the inner button, not on the control around it, which is why both have to
    // carry the live text.
    ag::test::moveMouseOver (*editor, link->button);
    EXPECT_EQ (editor->statusLabel.getText(), expected);
}

} // namespace
