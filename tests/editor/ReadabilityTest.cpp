// Texts a musician has to read against what is painted behind them: the status line's resting help
// and its messages, the step editor's pitch numbers over their bars, and the on-screen keyboard's
// end keys. Contrast is the WCAG ratio of relative luminances, measured on what the window paints.

#include "EditorTestSupport.h"

#include "editor/pages/SeqPage.h"
#include "editor/ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
using ag::test::EditorFixture;
using Readability = EditorFixture;

// WCAG 2 relative luminance of an sRGB colour (alpha ignored: every pixel read here is opaque).
double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

TEST (Contrast, MatchesTheStandardsReferencePoints)
{
    EXPECT_NEAR (contrast (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (contrast (juce::Colour (0xff777777), juce::Colours::white), 4.48, 0.01);
    EXPECT_NEAR (contrast (juce::Colour (0xff123456), juce::Colour (0xff123456)), 1.0, 1e-12);
}

//==============================================================================
// The status line painted by the whole window, read where its text sits: what is behind the text
// is the median pixel of the text's box (the glyphs cover well under half of it).
struct StatusLine
{
    juce::Colour text, behind;
};

StatusLine readStatusLine (AmbergroveEditor& editor)
{
    const auto image = ag::test::snapshotOf (editor);
    auto& label = editor.statusLabel;
    const auto area =
        editor.content->getLocalArea (&label, label.getBorderSize().subtractedFrom (label.getLocalBounds()));
    const int width = (int) label.getFont().getStringWidthFloat (label.getText());
    const int top = area.getCentreY() - 5, bottom = area.getCentreY() + 5;

    std::vector<juce::Colour> pixels;
    for (int y = top; y < bottom; ++y)
        for (int x = area.getX(); x < area.getX() + width; ++x)
            pixels.push_back (image.getPixelAt (x, y));
    std::nth_element (pixels.begin(), pixels.begin() + (long) pixels.size() / 2, pixels.end(),
                      [] (juce::Colour a, juce::Colour b) { return luminance (a) < luminance (b); });
    return { label.findColour (juce::Label::textColourId), pixels[pixels.size() / 2] };
}

TEST_F (Readability, StatusMessagesAndRestingHelpReadOnTheFootBand)
{
    const auto resting = readStatusLine (*editor);
    EXPECT_GE (contrast (resting.text, resting.behind), 4.5) << "resting help";

    for (const char* message : { "Saved preset Night Drive.", "Can't read bad.wav (use WAV, AIFF, FLAC, OGG or MP3)." })
    {
        SCOPED_TRACE (message);
        editor->setStatus (message);
        const auto shown = readStatusLine (*editor);
        ag::test::keepShot (ag::test::snapshotOf (*editor), "status-message");
        EXPECT_GE (contrast (shown.text, shown.behind), 4.5);
        // A message still stands apart from the resting text, in its own colour.
        EXPECT_GE (contrast (shown.text, resting.text), 3.0);
    }
}

//==============================================================================
// The pitch lane with one step per case. For each step the rows of its number's box are grouped
// by the colour that fills most of the row (the lane or the bar); wherever the number's glyphs lie
// over one of them, the glyph pixel furthest from it must reach 4.5 : 1.
struct PitchCase
{
    bool on;
    float pitch;
};

TEST_F (Readability, EveryPitchNumberReadsOnWhatLiesBehindIt)
{
    editor->showPage (5);
    auto* page = dynamic_cast<SeqPage*> (editor->pages[5]);
    ASSERT_NE (page, nullptr);
    auto& seq = page->seqEditor;
    page->onClipClicked (0);
    page->onLaneClicked (1);
    processor->setParameterValue ("seq_length", 16.0f);

    // Low pitches put the bar under the whole number (-24) or half of it (-23).
    const PitchCase cases[] = { { true, -24.0f }, { true, -23.0f }, { false, -24.0f }, { false, -23.0f },
                                { true, -12.0f }, { true, 0.0f },   { true, 24.0f },   { false, 7.0f } };
    auto& clip = processor->patternData.clips[0];
    for (int i = 0; i < 16; ++i)
    {
        const auto& c = cases[i % 8];
        clip[i].on.store (c.on ? 1.0f : 0.0f);
        clip[i].pitch.store (c.pitch);
    }

    constexpr float scale = 2.0f;
    const auto image = seq.createComponentSnapshot (seq.getLocalBounds(), true, scale);
    ag::test::keepShot (image, "seq-pitch-numbers");
    const float stepWidth = (float) seq.getWidth() / 16.0f;

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE ("pitch " + juce::String (cases[i].pitch) + (cases[i].on ? " on" : " off"));
        const int x0 = (int) std::ceil (((float) i * stepWidth + 1.5f) * scale);
        const int x1 = (int) (((float) (i + 1) * stepWidth - 1.5f) * scale);
        const int y0 = (int) std::ceil (((float) seq.getHeight() - 13.0f) * scale);
        const int y1 = (int) (((float) seq.getHeight() - 1.0f) * scale);

        std::map<juce::uint32, std::pair<int, double>> groups; // behind colour -> rows, best glyph contrast
        for (int y = y0; y < y1; ++y)
        {
            std::map<juce::uint32, int> counts;
            for (int x = x0; x < x1; ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];
            const auto behind =
                std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })
                    ->first;
            auto& group = groups[behind];
            ++group.first;
            for (int x = x0; x < x1; ++x)
                group.second = std::max (group.second, contrast (image.getPixelAt (x, y), juce::Colour (behind)));
        }

        int withGlyphs = 0;
        for (const auto& [behind, group] : groups)
        {
            // A single row of a blend of two fills is the bar's soft edge, not a background.
            if (group.first < 3 || group.second < 1.5)
                continue;
            ++withGlyphs;
            EXPECT_GE (group.second, 4.5)
                << "over " << juce::Colour (behind).toDisplayString (false) << ", " << group.first << " rows";
        }
        EXPECT_GE (withGlyphs, 1) << "the number is drawn";
    }
}

//==============================================================================
TEST_F (Readability, TheKeyboardShowsAllFiftyTwoWhiteKeysWithoutScrollButtons)
{
    auto& keys = editor->keyboard;
    for (auto* child : keys.getChildren())
        EXPECT_FALSE (child->isVisible()) << "a scroll button covers the keys";

    const float w = (float) keys.getWidth();
    int whiteKeys = 0, wholeOnScreen = 0;
    for (int note = keys.getRangeStart(); note <= keys.getRangeEnd(); ++note)
    {
        if (juce::MidiMessage::isMidiNoteBlack (note))
            continue;
        const auto r = keys.getRectangleForKey (note);
        ++whiteKeys;
        if (r.getX() >= -0.01f && r.getRight() <= w + 0.01f)
            ++wholeOnScreen;
    }
    EXPECT_EQ (whiteKeys, 52) << "keys the keyboard can play";
    EXPECT_EQ (wholeOnScreen, 52) << "keys shown whole";

    // The first key is C0 with its label, the last the 52nd white key up from it.
    EXPECT_EQ (keys.getRangeStart(), 24);
    EXPECT_NEAR (keys.getRectangleForKey (24).getX(), 0.0f, 0.01f);
    EXPECT_EQ (keys.getWhiteNoteText (24), "C0");
    EXPECT_EQ (keys.getRangeEnd(), 112);
    EXPECT_NEAR (keys.getRectangleForKey (112).getRight(), w, 0.01f);
}

} // namespace
