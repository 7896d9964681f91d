/*
 * Checks the built-in samples: names, lengths and levels, bit-for-bit repeatable synthesis, the
 * places of the drum loop's hits, and the sharing of finished slots. synthesiseFactorySample
 * serves as the freshly built reference, while makeFactorySample hands out a kept slot for an
 * index in the list. The bitwise checks rely on noise drawn from a fixed seed in a fixed order, so
 * a change to the number or order of draws shows up here.
 */
#include "engine/FactorySamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Reads channels 0 and 1 without checking, so the caller must first make sure that there are two.
bool channelsEqual (const juce::AudioBuffer<float>& a)
{
    return std::memcmp (a.getReadPointer (0), a.getReadPointer (1), sizeof (float) * (size_t) a.getNumSamples()) == 0;
}
} // namespace

TEST (FactorySamples, EachIsItsOwnStereoSoundAt48kHzAndSynthesisesTheSameTwice)
{
    const struct
    {
        int index;
        const char* name;
        // At 48 kHz, 90000 frames are 1.875 s, which is four beats at 128 BPM.
        int frames;
        bool equalChannels;
    } cases[] = {
        { 0, "Rain Field", 288000, false },   { 1, "Metal Clang", 192000, true }, { 2, "Choir Ahh", 192000, false },
        { 3, "Tape Chord", 240000, false },   { 4, "Drum Loop 128", 90000, true }, { 7, "", 90000, true },
    };

    EXPECT_EQ (ag::getFactorySampleNames(),
               juce::StringArray ({ "Rain Field", "Metal Clang", "Choir Ahh", "Tape Chord", "Drum Loop 128" }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto slot = ag::synthesiseFactorySample (c.index);
        EXPECT_EQ (slot->name, c.name);
        EXPECT_EQ (slot->path, "factory:" + juce::String (c.index));
        EXPECT_DOUBLE_EQ (slot->sampleRate, 48000.0);
        ASSERT_EQ (slot->audio.getNumChannels(), 2);
        EXPECT_EQ (slot->audio.getNumSamples(), c.frames);
        EXPECT_EQ (channelsEqual (slot->audio), c.equalChannels);
        EXPECT_TRUE (ag::test::allFinite (slot->audio));
        EXPECT_GT (ag::test::peak (slot->audio), 0.05f);
        EXPECT_LT (ag::test::peak (slot->audio), 2.0f);
        EXPECT_FALSE (slot->slices.empty()) << "the slot is analysed";
        EXPECT_FALSE (slot->zeroCrossings.empty());

        EXPECT_TRUE (identical (slot->audio, ag::synthesiseFactorySample (c.index)->audio));
    }

    // Indexes outside the list make a drum loop with their own noise.
    EXPECT_FALSE (identical (ag::synthesiseFactorySample (4)->audio, ag::synthesiseFactorySample (7)->audio));
}

TEST (FactorySamples, DrumLoopFindsItsEightHits)
{
    const auto loop = ag::makeFactorySample (4);
    // Eight hits spread evenly over 90000 frames lie 11250 apart; each may be found up to 256
    // frames off.
    const int starts[] = { 0, 11250, 22500, 33750, 45000, 56250, 67500, 78750 };
    ASSERT_EQ (loop->slices.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (loop->slices[i], starts[i], 256) << i;
}

TEST (FactorySamples, DrumLoopTailIsTheLastOffBeatHitCutAtTheEnd)
{
    const auto loop = ag::synthesiseFactorySample (4);

    // The hits draw noise in order: three off-beat hits of 19200 draws come before the last.
    juce::Random random (99 + 4);
    // Throwing these draws away puts the generator where the loop's own stands when its last
    // off-beat hit begins.
    for (int i = 0; i < 3 * 19200; ++i)
        random.nextFloat();
    juce::AudioBuffer<float> alone (2, 90000);
    alone.clear();
    ag::renderDrumHit (alone, 78750, 1, random);

    // The hit before starts at 67500, and 67500 + 19200 = 86700, so from there on the last hit is
    // alone in the loop.
    for (int c = 0; c < 2; ++c)
        for (int i = 86700; i < 90000; ++i)
            ASSERT_EQ (loop->audio.getSample (c, i), alone.getSample (c, i)) << c << " " << i;
    // The hit is still sounding in the final frame, so the end of the buffer really cuts it.
    EXPECT_NE (alone.getSample (0, 89999), 0.0f);
}

// Building "Choir Ahh" costs about a second; presets that use it must not pay that per load.
TEST (FactorySamples, AreBuiltOncePerProcessAndHandedOutAsSeparateHandles)
{
    const auto first = ag::makeFactorySample (2);
    const auto second = ag::makeFactorySample (2);

    EXPECT_EQ (first.get(), second.get()) << "one shared slot";
    // Both handles point to one slot yet count 1 each, so a holder cannot learn from use_count
    // that others share it.
    EXPECT_EQ (first.use_count(), 1) << "each handle counts only its own holders";
    EXPECT_EQ (second.use_count(), 1);

    const auto* audio = first->audio.getReadPointer (0);
    { auto dropped = ag::makeFactorySample (2); }
    EXPECT_EQ (ag::makeFactorySample (2)->audio.getReadPointer (0), audio) << "dropping a handle keeps the slot";
    EXPECT_TRUE (identical (first->audio, ag::synthesiseFactorySample (2)->audio));

    // Both temporaries live until the comparison is done, so a reused address cannot make two
    // separate slots look like one.
    EXPECT_NE (ag::makeFactorySample (7).get(), ag::makeFactorySample (7).get()) << "outside the list: built each time";
}
