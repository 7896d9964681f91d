/*
 * Checks zero crossings, onset slices, nearest-entry lookup and wavetable length rules, first as
 * free functions and then through the slot that stores their results. Synthetic bursts at known
 * frames make the expected positions exact. The slot tests set rate and audio before calling the
 * analysis, since its time windows depend on both. The last test takes the whole path, from a
 * written file through loading to the analysed slot.
 */
#include "engine/SampleAnalysis.h"
#include "engine/SampleFixtures.h"
#include "engine/SampleSlot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Silence with a 512-frame sine burst at each start frame.
juce::AudioBuffer<float> hitsAt (std::initializer_list<int> starts, int frames, int channels = 1)
{
    juce::AudioBuffer<float> audio (channels, frames);
    // A new JUCE buffer holds undefined samples, so the gaps must be cleared explicitly.
    audio.clear();
    for (int start : starts)
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 512 && start + i < frames; ++i)
                audio.setSample (c, start + i, 0.8f * std::sin ((float) i * 0.3f));
    return audio;
}

juce::AudioBuffer<float> fromValues (std::initializer_list<float> values)
{
    juce::AudioBuffer<float> audio (1, (int) values.size());
    int i = 0;
    for (float v : values)
        audio.setSample (0, i++, v);
    return audio;
}
} // namespace

// A crossing is the first frame above zero after one at or below it. In the first case frame 3 is
// 0 and does not count, but frame 4 does. The first frame has no predecessor and is never
// reported.
TEST (SampleAnalysis, ZeroCrossingsAreWhereChannelZeroRises)
{
    const struct
    {
        juce::AudioBuffer<float> audio;
        std::vector<int> expected;
    } cases[] = {
        { fromValues ({ -1.0f, 1.0f, -1.0f, 0.0f, 1.0f }), { 1, 4 } },
        { fromValues ({ 0.0f, 0.5f, 0.0f, 0.5f }), { 1, 3 } },
        { fromValues ({ 0.5f, 0.0f, 0.0f, -0.5f }), {} },
        { fromValues ({ 0.3f }), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ag::findRisingZeroCrossings (c.audio), c.expected);

    // Only channel 0 counts.
    auto stereo = ag::test::makeAudio (2, 4, [] (int c, int i) { return c == 0 ? 0.5f : (i % 2 == 0 ? -1.0f : 1.0f); });
    // Channel 1 alternates in sign and would yield crossings, while channel 0 is constant.
    EXPECT_TRUE (ag::findRisingZeroCrossings (stereo).empty());
}

// Two limits are tested from both sides. A hit 2304 frames after the previous one is under the
// 2646 gap and is dropped, while 4608 is kept. A first hit at 1792 is within 2205 and starts the
// list itself; one at 8704 is not, so 0 is put before it. Silence still yields one slice at 0.
TEST (SampleAnalysis, OnsetSlicesFollowHitSpacingAndTheFirstHit)
{
    const double rate = 44100.0; // gap 2646 frames, first-slice limit 2205 frames
    const struct
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        std::vector<int> expected;
    } cases[] = {
        { "two hits 0.052 s apart: the second is too close", hitsAt ({ 0, 2304 }, 20000), { 0 } },
        { "two hits 0.104 s apart", hitsAt ({ 0, 4608 }, 20000), { 0, 4608 } },
        { "first hit at 0.04 s stays first", hitsAt ({ 1792 }, 20000), { 1792 } },
        { "first hit at 0.2 s gets 0 before it", hitsAt ({ 8704 }, 20000), { 0, 8704 } },
        { "silence", hitsAt ({}, 20000), { 0 } },
        { "shorter than one block", hitsAt ({ 0 }, 200), { 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ag::findOnsetSlices (c.audio, rate), c.expected) << c.what;
}

TEST (SampleAnalysis, StereoWithEqualChannelsFindsTheMonoOnsets)
{
    // A quiet hit next to a loud one sits near the thresholds, which scale with the channel count.
    auto mono = hitsAt ({ 0, 6400, 12800 }, 30000);
    // Brings the middle hit's peak from 0.8 to about 0.04. This must happen before the copies, so
    // that both stereo channels carry the same quiet hit.
    mono.applyGain (0, 6400, 512, 0.05f);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    const auto monoSlices = ag::findOnsetSlices (mono, 48000.0);
    // Pinning the mono result to known frames first keeps the stereo comparison from passing on
    // two equally wrong lists.
    EXPECT_EQ (monoSlices, (std::vector<int> { 0, 6400, 12800 }));
    EXPECT_EQ (ag::findOnsetSlices (stereo, 48000.0), monoSlices);
}

// 150 lies midway between 100 and 200 and gives 200; 149 still gives 100. Values outside the list
// go to its ends, and an empty list returns the value unchanged.
TEST (SampleAnalysis, NearestEntryPrefersTheLaterOnATie)
{
    const std::vector<int> list { 100, 200, 400 };
    const struct
    {
        int value, expected;
    } cases[] = { { 0, 100 }, { 100, 100 }, { 149, 100 }, { 150, 200 }, { 299, 200 },
                  { 300, 400 }, { 1000, 400 }, { -5, 100 } };
    for (const auto& c : cases)
        EXPECT_EQ (ag::nearestEntry (list, c.value), c.expected) << c.value;
    EXPECT_EQ (ag::nearestEntry ({}, 1234), 1234);
}

// The length must be a multiple of 2048 and hold between 1 and 256 cycles, so 257 whole cycles are
// refused just as a partial one is.
TEST (SampleAnalysis, WavetableShapeIsWholeCyclesOf2048)
{
    const struct
    {
        int frames;
        bool shaped;
    } cases[] = { { 0, false },          { 1024, false },         { 2048, true },        { 2049, false },
                  { 4096, true },        { 2048 * 256, true },    { 2048 * 257, false }, { 6000, false } };
    for (const auto& c : cases)
        EXPECT_EQ (ag::isWavetableShapedLength (c.frames), c.shaped) << c.frames;

    ag::SampleSlot slot;
    slot.audio.setSize (1, 4096);
    EXPECT_TRUE (slot.isWavetableShaped());
    // A multisample is never treated as a wavetable, even when its length fits.
    slot.multisample = true;
    EXPECT_FALSE (slot.isWavetableShaped());
}

TEST (SampleSlot, AnalyseFillsCrossingsSlicesAndTheTransientWindow)
{
    ag::SampleSlot slot;
    slot.sampleRate = 44100.0;
    slot.audio = hitsAt ({ 1792, 10240 }, 20000, 2);
    slot.analyse();

    EXPECT_EQ (slot.slices, (std::vector<int> { 1792, 10240 }));
    EXPECT_EQ (slot.zeroCrossings, ag::findRisingZeroCrossings (slot.audio));
    EXPECT_FALSE (slot.zeroCrossings.empty());
    // The transient window begins at the first slice, which is 1792 here because the hit is early
    // enough to need no slice at 0.
    EXPECT_EQ (slot.transientStart, 1792);
    EXPECT_EQ (slot.transientLength, 1764); // 0.04 s

    ag::SampleSlot shortSlot;
    shortSlot.sampleRate = 44100.0;
    shortSlot.audio = hitsAt ({ 0 }, 100);
    shortSlot.analyse();
    EXPECT_EQ (shortSlot.slices, (std::vector<int> { 0 }));
    // The 1764-frame window is limited to the audio there is.
    EXPECT_EQ (shortSlot.transientLength, 100);
    EXPECT_NE (shortSlot.wavetable, nullptr) << "64 samples are enough for a sample wavetable";
    EXPECT_EQ (shortSlot.spectralTable, nullptr) << "a spectrum needs 256";
    EXPECT_NE (slot.wavetable, nullptr);
    EXPECT_NE (slot.spectralTable, nullptr);

    // No audio: nothing changes.
    ag::SampleSlot empty;
    // The arbitrary value 5 would be replaced if the analysis ran on an empty buffer.
    empty.slices = { 5 };
    empty.analyse();
    EXPECT_EQ (empty.slices, (std::vector<int> { 5 }));
}

// Without crossings the position comes back as given. 20 is equally far from 10 and 30 and goes to
// the later one, as with the list lookup.
TEST (SampleSlot, NearestZeroCrossingUsesTheSlotsCrossings)
{
    ag::SampleSlot slot;
    EXPECT_EQ (slot.nearestZeroCrossing (77), 77);
    slot.zeroCrossings = { 10, 30 };
    EXPECT_EQ (slot.nearestZeroCrossing (20), 30);
    EXPECT_EQ (slot.nearestZeroCrossing (19), 10);
}

// Velocity is a strict filter, while the key may fall outside a range and then goes to the closest
// edge. Note 51 at velocity 100 is 4 from 47 but 2 from 53, so region 3 wins. Note 0 at velocity
// 64 skips region 0 and takes region 1.
TEST (SampleSlot, FindRegionPicksTheRangeOrTheNearestByVelocity)
{
    const auto region = [] (int lo, int hi, int loVel, int hiVel) {
        ag::SampleRegion r;
        r.loKey = lo;
        r.hiKey = hi;
        r.loVel = loVel;
        r.hiVel = hiVel;
        return r;
    };

    ag::SampleSlot slot;
    slot.regions = { region (36, 47, 0, 63), region (36, 47, 64, 127), region (60, 72, 0, 127), region (53, 56, 0, 127) };

    const struct
    {
        int note, velocity, expected; // index into regions, -1 for none
    } cases[] = {
        { 40, 30, 0 },   { 40, 100, 1 }, { 65, 100, 2 },  { 72, 127, 2 },
        { 50, 100, 1 },  // 47 is 3 away, 53 is 3 away: the first wins
        { 51, 100, 3 },  { 100, 10, 2 }, { 0, 64, 1 },
    };
    for (const auto& c : cases)
    {
        const auto* found = slot.findRegion (c.note, c.velocity);
        ASSERT_NE (found, nullptr) << c.note << " " << c.velocity;
        // The subtraction gives an index only because the result points into the slot's own
        // contiguous vector.
        EXPECT_EQ (found - slot.regions.data(), c.expected) << c.note << " " << c.velocity;
    }

    slot.regions = { region (0, 127, 0, 63) };
    // The key range covers note 60, but no region accepts velocity 100, so there is no fallback.
    EXPECT_EQ (slot.findRegion (60, 100), nullptr);
}

TEST (SampleSlot, LoadSampleFileNamesAndAnalysesTheSlot)
{
    ag::test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The extra dot shows that only the final extension is removed from the name.
    const auto file = scratch.file ("My Hit.v2.wav");
    ASSERT_TRUE (ag::test::writeAudioFile (file, hitsAt ({ 0, 9728 }, 24000, 2), 48000.0));

    juce::String error;
    const auto slot = ag::loadSampleFile (file, formats, error);
    ASSERT_NE (slot, nullptr) << error;
    EXPECT_EQ (slot->name, "My Hit.v2");
    EXPECT_EQ (slot->path, file.getFullPathName());
    EXPECT_EQ (slot->audio.getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (slot->sampleRate, 48000.0);
    EXPECT_EQ (slot->slices, (std::vector<int> { 0, 9728 }));
    EXPECT_FALSE (slot->multisample);

    // This file was never written, so loading returns null and fills in the error text checked
    // next.
    EXPECT_EQ (ag::loadSampleFile (scratch.file ("nope.wav"), formats, error), nullptr);
    EXPECT_EQ (error, "Can't read nope.wav (use WAV, AIFF, FLAC, OGG or MP3).");
}
