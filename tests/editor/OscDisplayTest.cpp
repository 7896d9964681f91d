// The oscillator display: the frame stack of a wavetable, the sample picture with its loop region,
// slice markers and play position, the messages in place of a picture, and its overview cache.

#include "EditorTestSupport.h"
#include "SampleViewFixtures.h"

#include "editor/ui/Palette.h"
#include "editor/views/OscDisplay.h"
#include "engine/WavetableBank.h"

#include <new>

namespace
{
using ag::test::EditorFixture;
using ag::test::isNear;
using ag::test::over;
namespace palette = ag::ui::palette;

// The size given to the display. Pixel positions below are worked out from these two, apart from a
// few fixed points that assume them.
constexpr int W = 373, H = 100;

// Tests a display of its own, built on the first oscillator, instead of one inside the editor.
// Tests set parameters or the slot, render a picture, and then read pixels or what the display
// recorded while painting.
struct Display : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        display = std::make_unique<OscDisplay> (*processor, 0, false);
        display->setSize (W, H);
    }

    void TearDown() override
    {
        // The display refers to the fixture's processor, so it has to go before the base class
        // tears that down.
        display.reset();
        EditorFixture::TearDown();
    }

    void set (const juce::String& key, float value) { processor->setParameterValue ("oA_" + key, value); }
    juce::Image shot() { return ag::test::snapshotOf (*display); }

    // Ranges instead of one exact colour, so pixels softened at a line's edge still count. Greys
    // cannot pass, since red must be above 200 and blue below 70.
    static bool isAccent (juce::Colour c)
    {
        return c.getRed() > 200 && c.getGreen() > 70 && c.getGreen() < 140 && c.getBlue() < 70;
    }

    std::unique_ptr<OscDisplay> display;
};

TEST_F (Display, AWavetableIsAStackOfFramesWithTheCurrentOneInAccent)
{
    ag::test::ScratchFolder scratch;
    ASSERT_EQ (processor->loadSampleIntoSlot (0, ag::test::writeTwoFrameWavetable (scratch)), "");
    set ("mode", 0.0f);
    // 128 selects the oscillator's own sample as the table; the messages test relies on the same
    // value.
    set ("table", 128.0f);

    // Layer width 0.86 x (W - 20); each step back moves 0.12 x 0.125 x (W - 20) right.
    const float layerW = 0.86f * (W - 20), dx = 0.12f * 0.125f * (W - 20);
    // At this width a layer is about 303.6 wide and a step about 5.3. The current frame starts at
    // x = 10 for position 0 and, seven steps on, at about 47 for position 1.
    for (const float pos : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (pos);
        set ("pos", pos);
        const auto image = shot();
        ag::test::keepShot (image, "osc-display-wavetable-" + juce::String (pos));
        EXPECT_EQ (display->messageShown(), "");

        // Accent pixels are sorted by whether they fall within the current frame's span, with 2
        // pixels to spare for line width and smoothing. Any outside it would mean another frame
        // was highlighted.
        const int left = (int) (10.0f + 7.0f * pos * dx), rightEdge = (int) (10.0f + 7.0f * pos * dx + layerW);
        int accent = 0, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (isAccent (image.getPixelAt (x, y)))
                    ++((x >= left - 2 && x <= rightEdge + 2) ? accent : outside);
        EXPECT_GT (accent, 200);
        EXPECT_EQ (outside, 0);
    }

    // At position 0 the frames further back still reach past the current one's right end.
    set ("pos", 0.0f);
    const auto image = shot();
    // Counts pixels clearly brighter than the background from x = 317 to 347, past the current
    // frame's end at about 313. The grid's column at 326 and the middle row are left out, as they
    // would be bright without any frame behind.
    int backFrames = 0;
    for (int y = 4; y < H - 4; ++y)
        for (int x = (int) (12.0f + layerW) + 2; x < (int) (10.0f + 7.0f * dx + layerW) - 2; ++x)
            if (x != 7 * W / 8 && y != H / 2 &&
                image.getPixelAt (x, y).getBrightness() > palette::ink.getBrightness() + 0.06f)
                ++backFrames;
    EXPECT_GT (backFrames, 10);
}

TEST_F (Display, TheGridAndBackgroundAreDrawnInEveryMode)
{
    for (int mode = 0; mode < 5; ++mode)
    {
        set ("mode", (float) mode);
        const auto image = shot();
        // x = 46 is on the first vertical grid line and x = 20 lies between it and the edge. Both
        // points are near the top, clear of the middle where a picture or message goes.
        EXPECT_TRUE (isNear (image.getPixelAt (W / 8, 3), juce::Colour (0xff2a2d32), 2)) << mode;
        EXPECT_TRUE (isNear (image.getPixelAt (20, 3), palette::ink, 2)) << mode;
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x80) << mode; // rounded corner
    }
}

TEST_F (Display, ASlicedLoopShowsMarkersOrLoopRegionButNeverBoth)
{
    auto slot = ag::test::makeSlicedLoop();
    processor->setSampleSlot (0, ag::test::makeSlot (std::move (slot), "loop"));
    const auto& loop = *processor->sampleSlots[0];
    // The marker checks loop over the slices and would pass without testing anything if there were
    // none; slices[1] is also read at the end.
    ASSERT_GE (loop.slices.size(), 3u);
    // Held as a double so that the slice positions below are divided as fractions, not whole
    // numbers.
    const double frames = loop.audio.getNumSamples();

    set ("mode", 1.0f);
    // The play position then covers 185.5 to 187.5, so pixel 186, which is W / 2, is completely
    // inside it.
    set ("pos", 0.5f);
    set ("sloop", 1.0f);
    set ("slstart", 0.25f);
    set ("slend", 0.75f);

    // Markers and loop fill are translucent, so the expected colours are worked out by blending
    // them over the background.
    const juce::Colour marker = over (palette::ink, palette::amber, 0xb2);
    const juce::Colour loopFill = over (palette::ink, palette::accent, 0x26);
    const int y = H - 3; // below the waveform, which reaches 0.45 h from the middle
    // The loop from 0.25 to 0.75 covers about x = 93 to 279, so 200 is inside it and 60 is
    // outside.
    const int inLoop = 200, outsideLoop = 60;

    struct Case
    {
        float slices;
        bool markers, loopRegion;
    };
    // With slices at 0 the loop region shows, at 1 the sample's own slice markers do, and at 4
    // neither does.
    for (const Case c : { Case{ 0.0f, false, true }, Case{ 1.0f, true, false }, Case{ 4.0f, false, false } })
    {
        SCOPED_TRACE (c.slices);
        set ("sslices", c.slices);
        const auto image = shot();
        ag::test::keepShot (image, "osc-display-sample-slices-" + juce::String (c.slices));

        for (const int s : loop.slices)
        {
            const int x = (int) std::floor ((double) s / frames * W);
            if (x < 8 || std::abs (x - W / 2) < 3)
                continue; // the corner, and the play position
            // Comparing the two truth values also fails when a marker appears in a case that
            // should have none.
            EXPECT_EQ (isNear (image.getPixelAt (x, y), marker), c.markers) << x;
        }
        EXPECT_EQ (isNear (image.getPixelAt (inLoop, y), loopFill, 3), c.loopRegion);
        EXPECT_TRUE (isNear (image.getPixelAt (outsideLoop, y), palette::ink, 3));
        // The play position: 2 pixels at w x pos - 1.
        EXPECT_TRUE (isNear (image.getPixelAt (W / 2, y), palette::accent, 20));
        // The waveform in light steel around the middle.
        EXPECT_GT (image.getPixelAt (96, H / 2 + 10).getBrightness(), 0.4f);
    }

    // The sample view shows the markers, never the play position or the loop region.
    OscDisplay sampleView (*processor, 0, true);
    sampleView.setSize (W, H);
    set ("sslices", 0.0f);
    auto image = ag::test::snapshotOf (sampleView);
    EXPECT_TRUE (isNear (image.getPixelAt (inLoop, y), palette::ink, 3));
    EXPECT_TRUE (isNear (image.getPixelAt (W / 2 + 1, y), palette::ink, 3));
    set ("sslices", 1.0f);
    image = ag::test::snapshotOf (sampleView);
    const int x = (int) std::floor ((double) loop.slices[1] / frames * W);
    EXPECT_TRUE (isNear (image.getPixelAt (x, y), marker));
}

TEST_F (Display, LabelsNameTheSampleItsLengthAndItsZones)
{
    // 60000 frames at 48 kHz last 1.25 seconds, and the label puts the name in capitals.
    auto kick = ag::test::makeSlot (ag::test::makeAudio (1, 60000, [] (int, int) { return 0.1f; }), "kick", 48000.0);
    EXPECT_EQ (OscDisplay::sampleLabel (*kick), "KICK  1.25s");

    ag::test::ScratchFolder scratch;
    ASSERT_EQ (processor->loadSampleIntoSlot (0, ag::test::writeThreeZoneSfz (scratch)), "");
    EXPECT_EQ (OscDisplay::sampleLabel (*processor->sampleSlots[0]), "THREE  0.10s  SFZ 3 zones");

    set ("mode", 2.0f);
    const auto image = shot();
    ag::test::keepShot (image, "osc-display-sfz");
    EXPECT_EQ (display->messageShown(), "");
    EXPECT_GT (image.getPixelAt (100, H / 2 - 10).getBrightness(), 0.4f);
}

TEST_F (Display, MessagesSayWhatIsTrueForEachSlot)
{
    const juce::String loadOne = "Load a sample into this oscillator to use this mode";
    const juce::String dropOne = "Drop a sample here, or click LOAD / FACTORY";
    const juce::String tooShortForTable =
        "This sample is too short to use as a wavetable (it needs 64 samples or more).";
    const juce::String tooShortForSpectral =
        "This sample is too short for Spectral mode (it needs 256 samples or more).";
    const auto tiny = [] (int frames)
    {
        return ag::test::makeSlot (ag::test::makeAudio (1, frames, [] (int, int i) { return i % 2 ? 0.5f : -0.5f; }),
                                   "tiny");
    };

    struct Case
    {
        int frames; // 0: no slot
        int mode;
        juce::String message;
    };
    // The lengths lie on either side of both limits: 40 is too short for either mode, 100 is
    // enough for a wavetable but not for Spectral, and 300 is enough for both. Mode 1 has no such
    // limit, so 40 frames give no message there.
    const Case cases[] = {
        { 0, 0, loadOne },
        { 0, 4, loadOne },
        { 0, 1, dropOne },
        { 0, 2, dropOne },
        { 0, 3, dropOne },
        { 40, 0, tooShortForTable },
        { 40, 4, tooShortForSpectral },
        { 40, 1, "" },
        { 100, 0, "" },
        { 100, 4, tooShortForSpectral },
        { 300, 0, "" },
        { 300, 4, "" },
    };

    // Makes mode 0 depend on the slot's sample; with a table from the bank it would have something
    // to draw even when the slot is empty.
    set ("table", 128.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames, mode " + juce::String (c.mode));
        processor->setSampleSlot (0, c.frames > 0 ? tiny (c.frames) : nullptr);
        set ("mode", (float) c.mode);
        const auto image = shot();
        ag::test::keepShot (image, "osc-display-" + juce::String (c.frames) + "-frames-mode-" + juce::String (c.mode));
        EXPECT_EQ (display->messageShown(), c.message);
        if (c.message.isNotEmpty())
        {
            // The message is the only thing drawn: no waveform, no accent.
            int lit = 0;
            // The message's own text must stay at or below half brightness, or it would be counted
            // as a drawn picture.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (isAccent (image.getPixelAt (x, y)) || image.getPixelAt (x, y).getBrightness() > 0.5f)
                        ++lit;
            EXPECT_EQ (lit, 0);
        }
    }
}

TEST_F (Display, AnUnbuiltTableIsRequestedOnlyInWavetableMode)
{
    auto* bank = ag::Bank::getInstance();
    ASSERT_NE (bank, nullptr);
    int k = -1;
    // Takes the highest-numbered table that is neither built nor requested. The bank is shared by
    // the whole process, so earlier tests may have used some up, and the test is skipped if none
    // is left.
    for (int i = 127; i > 0 && k < 0; --i)
        if (!ag::isWavetableReady (i) && !bank->requested[i].load())
            k = i;
    if (k < 0)
        GTEST_SKIP() << "every table is built or requested already";

    // Spectral mode first: naming a table in Wavetable mode asks for it at once.
    set ("mode", 4.0f);
    set ("table", (float) k);
    shot();
    EXPECT_EQ (display->messageShown(), "Load a sample into this oscillator to use this mode");
    EXPECT_FALSE (bank->requested[k].load());

    set ("mode", 0.0f);
    shot();
    EXPECT_TRUE (bank->requested[k].load());
    // The table may be finished at any moment on another thread. If it is still not ready now, it
    // was not ready during the paint above either, so the message must have been shown.
    if (!ag::isWavetableReady (k))
    {
        EXPECT_EQ (display->messageShown(), "Building wavetable...");
    }

    // Waits up to 400 x 50 ms, 20 seconds. No messages are pumped meanwhile, so the build must not
    // need this thread.
    for (int wait = 0; wait < 400 && !ag::isWavetableReady (k); ++wait)
        juce::Thread::sleep (50);
    ASSERT_TRUE (ag::isWavetableReady (k));
    shot();
    EXPECT_EQ (display->messageShown(), "");
}

TEST_F (Display, TheOverviewOfALongSampleDoesNotOverflow)
{
    constexpr int frames = 10'000'000;
    juce::AudioBuffer<float> audio (1, frames);
    audio.clear();
    audio.setSample (0, 5'000'000, 0.5f);
    // Frame times width reaches about 3.73 billion here, beyond a signed 32-bit integer's limit of
    // about 2.15 billion. The negative sample also shows that peaks are absolute values.
    audio.setSample (0, frames - 1, -1.0f);

    const auto peaks = OscDisplay::computeOverview (audio, W);
    ASSERT_EQ ((int) peaks.size(), W);
    // 5,000,000 x 373 / 10,000,000 is 186.5, so the first peak belongs in column 186. With the
    // last frame in the final column, the other W - 2 columns must be exactly zero.
    EXPECT_EQ (peaks[(size_t) (5'000'000LL * W / frames)], 0.5f);
    EXPECT_EQ (peaks.back(), 1.0f);
    EXPECT_EQ (std::count (peaks.begin(), peaks.end(), 0.0f), W - 2);

    // Through the sample view at the SAMPLES page's width, where 32 bits gave out first.
    auto slot = std::make_shared<ag::SampleSlot>();
    slot->audio = std::move (audio);
    slot->sampleRate = 48000.0;
    slot->name = "long";
    slot->slices = { 0, 9'000'000 };
    processor->setSampleSlot (0, slot);
    processor->setParameterValue ("oA_sslices", 1.0f);

    OscDisplay sampleView (*processor, 0, true);
    sampleView.setSize (662, 153);
    const auto image = ag::test::snapshotOf (sampleView);
    // A full-scale peak reaches 0.45 x 153, about 69 pixels, from the middle, so a point 60 above
    // it lies inside the last column's bar. The marker is sought at y = 150, below the waveform,
    // in column 595.
    EXPECT_GT (image.getPixelAt (661, 153 / 2 - 60).getBrightness(), 0.4f);
    EXPECT_TRUE (
        isNear (image.getPixelAt ((int) (9'000'000.0 / frames * 662), 150), over (palette::ink, palette::amber, 0xb2)));
}

TEST_F (Display, TheOverviewIsComputedOncePerSlotEvenAtAReusedAddress)
{
    set ("mode", 1.0f);
    // Both slots live in the same storage, one after the other, as an allocator may arrange.
    alignas (ag::SampleSlot) static unsigned char storage[sizeof (ag::SampleSlot)];
    const auto placeSlot = [] (float level)
    {
        // The deleter only runs the destructor, because the memory is static and must not be
        // freed. It holds one slot at a time, so the previous one has to be destroyed before this
        // is called again.
        auto* raw = new (storage) ag::SampleSlot();
        raw->audio = ag::test::makeAudio (1, 4000, [level] (int, int) { return level; });
        raw->name = "same place";
        return std::shared_ptr<ag::SampleSlot> (raw, [] (ag::SampleSlot* s) { s->~SampleSlot(); });
    };
    // Bright near the top only when the waveform reaches 0.9.
    const auto tall = [this] { return shot().getPixelAt (200, H / 2 - 40).getBrightness() > 0.4f; };

    // The pixel tested is at y = 10. A level of 0.2 reaches only 9 pixels from the middle, to
    // about y = 41, while 0.9 reaches about 40 and covers it.
    processor->sampleSlots[0] = placeSlot (0.2f);
    EXPECT_FALSE (tall());
    shot();
    EXPECT_EQ (display->overviewBuilds(), 1);

    // The display's width changing does not recompute the same slot.
    display->setSize (W + 10, H);
    shot();
    EXPECT_EQ (display->overviewBuilds(), 1);
    display->setSize (W, H);

    // Drops the old slot before the new one is built in the same bytes. This relies on the
    // processor holding the last reference, so that the destructor runs at this point.
    processor->sampleSlots[0].reset();
    processor->sampleSlots[0] = placeSlot (0.9f);
    // Without the same address the test would not show that the cache can tell a new slot from an
    // old one by more than its pointer.
    ASSERT_EQ ((void*) processor->sampleSlots[0].get(), (void*) storage);
    EXPECT_TRUE (tall());
    EXPECT_EQ (display->overviewBuilds(), 2);
    processor->sampleSlots[0].reset();
}

} // namespace
