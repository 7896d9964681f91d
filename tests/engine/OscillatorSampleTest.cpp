// The sample-based oscillators: loops, slices, reverse playback, regions, granular clouds, tiny
// sounds, and the slot a sounding voice keeps alive.

#include "VoiceRenderTestSupport.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
// The mode is the raw choice number: in the tests below 1 plays the slot's own audio, 2 its
// regions, 3 grains and 4 the spectral table. Snapping is off, so loop points stay where the
// arithmetic puts them unless a test turns it on.
Snapshot samplePatch (int mode)
{
    auto s = plainOscillatorPatch();
    s.set ("oA_mode", (float) mode).set ("oA_skey", 1.0f).set ("oA_srate", 1.0f).set ("oA_ssnap", 0.0f);
    return s;
}

// A mono buffer holding one value, so the expected output level does not depend on pitch or read
// position. With 0 frames the loop does not run and the buffer stays empty.
std::shared_ptr<juce::AudioBuffer<float>> constantAudio (int frames, float value)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    for (int i = 0; i < frames; ++i)
        audio->setSample (0, i, value);
    return audio;
}
} // namespace

TEST (OscillatorSample, LoopPointsAreOrderedSnappedAndAtLeast64Frames)
{
    // The expected end is one past the last frame of the loop, which is why it can equal the frame
    // count, 48000.
    struct Case
    {
        float loopStart, loopEnd;
        bool snap;
        int expectedStart, expectedEnd;
    };
    // 48000 frames: a = int (47999 x slstart), b = int (47999 x slend), the smaller starts.
    const Case cases[] = {
        { 0.9f, 0.1f, false, 4799, 43199 },
        { 0.1f, 0.9f, false, 4799, 43199 },
        { 0.1f, 0.9f, true, 5000, 40000 },   // the nearest rising zero crossings
        { 0.5f, 0.5f, false, 23999, 24063 }, // shorter than 64 frames
        { 1.0f, 1.0f, false, 47999, 48000 }, // ... but never past the end
    };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        auto slot = rampSlot (48000);
        // Set by hand, so the frames that the points snap to are known whatever the ramp holds.
        slot->zeroCrossings = { 1000, 5000, 40000, 47000 };
        engine.sampleSlots[0] = slot;
        auto s = samplePatch (1);
        s.set ("oA_sloop", 1.0f).set ("oA_slstart", c.loopStart).set ("oA_slend", c.loopEnd).set ("oA_ssnap", c.snap ? 1.0f : 0.0f);
        renderEvents (engine, s, 512, { { 0, on (60) } });
        // The first note on a fresh engine is read from voice 0; one short render is enough for
        // its loop points to be set.
        const auto& osc = engine.getVoice (0).oscillators[0];
        EXPECT_TRUE (osc.looping);
        EXPECT_EQ (osc.loopStart, c.expectedStart) << c.loopStart << " " << c.loopEnd;
        EXPECT_EQ (osc.loopEnd, c.expectedEnd) << c.loopStart << " " << c.loopEnd;
    }
}

TEST (OscillatorSample, SnappedLoopPointsFollowTheirPointsAndTheSlotOfEachNote)
{
    // 48000 frames: slstart 0.1 and slend 0.9 fall at 4799 and 43199 before snapping.
    Engine engine;
    engine.prepare (48000.0, 512);
    auto slot = rampSlot (48000);
    slot->zeroCrossings = { 1000, 5000, 40000, 47000 };
    engine.sampleSlots[0] = slot;
    auto s = samplePatch (1);
    s.set ("oA_sloop", 1.0f).set ("oA_slstart", 0.1f).set ("oA_slend", 0.9f).set ("oA_ssnap", 1.0f);
    // Finds the voice by its note at each call instead of keeping a reference, since the later
    // note may sound on another voice.
    const auto loopOf = [&engine]
    {
        const auto& osc = soundingVoice (engine, 60)->oscillators[0];
        return std::make_pair (osc.loopStart, osc.loopEnd);
    };

    renderEvents (engine, s, 512, { { 0, on (60) } });
    EXPECT_EQ (loopOf(), std::make_pair (5000, 40000));
    // The points move while the note plays: slstart 0.02 falls at 959, slend 1 at 47999.
    s.set ("oA_slstart", 0.02f).set ("oA_slend", 1.0f);
    // No events: the held note picks up the moved points during this render. 959 snaps to 1000 and
    // 47999 to 47000.
    renderEvents (engine, s, 512, {});
    EXPECT_EQ (loopOf(), std::make_pair (1000, 47000));
    renderEvents (engine, s, 512, { { 0, off (60) } });
    // A tenth of a second passes after the release, so the note-on below begins a new note instead
    // of following the held one.
    renderEvents (engine, s, 4800, {});

    // The same slot object with other crossings stands for a new slot at the old one's address:
    // the next note snaps to the new crossings though its points have not moved.
    slot->zeroCrossings = { 900, 30000 };
    // The points still fall at 959 and 47999, and now the nearest crossings are 900 and 30000.
    // Crossings remembered from the first note would give 1000 and 47000 again.
    renderEvents (engine, s, 512, { { 0, on (60) } });
    EXPECT_EQ (loopOf(), std::make_pair (900, 30000));
}

TEST (OscillatorSample, AReversedLoopPlaysBetweenItsPointsInOrder)
{
    for (const bool reverse : { false, true })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        engine.sampleSlots[0] = rampSlot (48000);
        auto s = samplePatch (1);
        // The points are given in the wrong order on purpose; the loop must still run from 4799 to
        // 43199, which on the ramp are the values 0.09998 and 0.89998 behind the limits below.
        s.set ("oA_sloop", 1.0f).set ("oA_slstart", 0.9f).set ("oA_slend", 0.1f).set ("oA_srev", reverse ? 1.0f : 0.0f);
        // At one frame per sample the loop is reached within about 4800 samples from either end of
        // the sound, so checks from sample 48000 on leave out the run-in.
        const auto b = renderEvents (engine, s, 3 * 48000, { { 0, on (60) } });
        // The ramp's value is the read position / 48000; once in the loop it stays inside it.
        for (int i = 48000; i < 3 * 48000; ++i)
        {
            const float v = b.getSample (0, i) * 2.0f; // the main bus is halved on its way out
            ASSERT_GE (v, 0.0999f) << i;
            ASSERT_LE (v, 0.9001f) << i;
        }
        const auto& osc = engine.getVoice (0).oscillators[0];
        EXPECT_FALSE (osc.finished);
        // The two samples must lie in one pass of the 38400-frame loop, or the jump back would
        // hide the direction. A note that starts at frame 0 reads about frame 22200 at sample
        // 99000 and 23200 at sample 100000.
        const float later = b.getSample (0, 100000), sooner = b.getSample (0, 99000);
        EXPECT_EQ (reverse, later < sooner) << "playing direction";
    }
}

TEST (OscillatorSample, ReverseOneShotSliceEndsAtTheSliceStart)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    // A constant 0.5 leaves the main bus as 0.25 from any frame, so an output of exactly 0 can
    // only mean that playback has stopped.
    engine.sampleSlots[0] = makeSlot (48000, [] (int, int) { return 0.5f; });
    auto s = samplePatch (1);
    // Two equal slices; note 37 plays the second, 24000 .. 48000, backwards from its last frame.
    s.set ("oA_sslices", 2.0f).set ("oA_srev", 1.0f).set ("oA_sloop", 1.0f);
    // The slice holds 24000 frames and plays one frame per sample, so samples 23990 and 24010 lie
    // just either side of its end. Looping is switched on above to show that a slice ignores it.
    const auto b = renderEvents (engine, s, 30000, { { 0, on (37) } });
    EXPECT_NEAR (b.getSample (0, 23990), 0.25f, 2e-5f) << "still playing";
    EXPECT_EQ (b.getSample (0, 24010), 0.0f) << "a sliced sample never loops";
    const auto& osc = engine.getVoice (0).oscillators[0];
    EXPECT_EQ (osc.start, 24000);
    EXPECT_TRUE (osc.finished);
    EXPECT_TRUE (engine.getVoice (0).active) << "the voice lives on until its envelope ends";
}

TEST (OscillatorSample, KeyTrackingIsRelativeToNote60AndSlicesKeepTheirPitch)
{
    struct Case
    {
        int mode, slices, note;
        float skey, semi;
        double rate, expected;
    };
    // The increment is the sound's rate over the engine's, times 2 to the power of semitones / 12.
    // Note 48 at 24000 Hz gives 0.5 x 0.5 = 0.25; a 96000 Hz sound tuned down 12 gives 2 x 0.5 =
    // 1. With two slices note 72 adds no pitch, but 12 semitones of tuning still double the
    // increment.
    const Case cases[] = {
        { 1, 0, 72, 1.0f, 0.0f, 48000.0, 2.0 },  { 1, 0, 72, 0.0f, 0.0f, 48000.0, 1.0 },
        { 1, 2, 72, 1.0f, 0.0f, 48000.0, 1.0 },  { 1, 2, 72, 1.0f, 12.0f, 48000.0, 2.0 },
        { 3, 0, 48, 1.0f, 0.0f, 24000.0, 0.25 }, { 1, 0, 60, 1.0f, -12.0f, 96000.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        engine.sampleSlots[0] = makeSlot (48000, [] (int, int i) { return (float) (i % 100) / 100.0f; }, 1, c.rate);
        auto s = samplePatch (c.mode);
        s.set ("oA_sslices", (float) c.slices).set ("oA_skey", c.skey).set ("oA_semi", c.semi);
        renderEvents (engine, s, 64, { { 0, on (c.note) } });
        EXPECT_NEAR (soundingVoice (engine, c.note)->oscillators[0].increment, c.expected, 1e-9)
            << "mode " << c.mode << " note " << c.note;
    }
}

TEST (OscillatorSample, MultisamplePlaysTheRegionForTheNoteAndVelocity)
{
    auto slot = std::make_shared<SampleSlot>();
    slot->multisample = true;
    // Only 16 frames, far too short to reach the sample checked at 4000, so what is heard there
    // comes from a region.
    slot->audio.setSize (1, 16);
    // `low` leaves its key centre and sample rate at their defaults, and the increment expected
    // for note 40 relies on these being 60 and 44100.
    SampleRegion low, high, tiny;
    low.audio = constantAudio (48000, 0.25f);
    low.hiKey = 59;
    low.loopMode = 1;
    low.loopEnd = 47999;
    high.audio = constantAudio (48000, -0.5f);
    high.loKey = 60;
    high.hiKey = 90;
    high.gain = 0.5f;
    high.keyCenter = 72;
    high.sampleRate = 24000.0;
    tiny.audio = constantAudio (1, 1.0f); // a one-frame region plays silence
    tiny.loKey = 91;
    // The regions are copied into the slot here, so their fields must be complete before this
    // line; the audio buffers stay shared.
    slot->regions = { low, high, tiny };

    struct Case
    {
        int note;
        float expected; // the output sample, halved by the main bus
        double increment;
    };
    // Note 72 plays `high` at its key centre: -0.5 x gain 0.5 x 0.5 from the main bus is -0.125,
    // and 24000 / 48000 gives the increment 0.5. Note 100 falls in the one-frame region, where
    // silence is expected and the increment is not checked.
    const Case cases[] = { { 40, 0.125f, std::exp2 (-20.0 / 12.0) * 44100.0 / 48000.0 },
                           { 72, -0.125f, 0.5 },
                           { 100, 0.0f, 1.0 } };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        engine.sampleSlots[0] = slot;
        const auto b = renderEvents (engine, samplePatch (2), 4800, { { 0, on (c.note) } });
        EXPECT_NEAR (b.getSample (0, 4000), c.expected, 2e-5f) << c.note;
        if (c.expected != 0.0f)
        {
            EXPECT_NEAR (engine.getVoice (0).oscillators[0].increment, c.increment, 1e-9) << c.note;
        }
    }
}

TEST (OscillatorSample, AMultisamplePlaysForwardFromItsOffsetWithReverseOn)
{
    // A rising ramp at its key centre: forward playback rises from the offset; reversed it would fall.
    constexpr int frames = 48000, offset = 12000;
    auto ramp = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    for (int i = 0; i < frames; ++i)
        ramp->setSample (0, i, (float) i / (float) frames);
    // The key centre keeps its default and the rate equals the engine's, so note 60 reads one
    // frame per sample.
    SampleRegion region;
    region.audio = ramp;
    region.sampleRate = 48000.0;
    region.offset = offset;
    auto slot = std::make_shared<SampleSlot>();
    slot->multisample = true;
    slot->audio.setSize (1, 16);
    slot->regions = { region };

    for (const float reverse : { 0.0f, 1.0f })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        engine.sampleSlots[0] = slot;
        auto s = samplePatch (2);
        s.set ("oA_srev", reverse);
        const auto b = renderEvents (engine, s, 24000, { { 0, on (60) } });
        for (const int n : { 1000, 5000, 20000 })
        {
            // At sample 5000 forward playback reads frame 17000, about 0.177 after the main bus,
            // while backwards from the offset it would read frame 7000, about 0.073. The tolerance
            // of 0.001 covers about 96 frames of the ramp, far less than that gap.
            EXPECT_NEAR (b.getSample (0, n), 0.5f * (float) (offset + n) / (float) frames, 1e-3f)
                << "reverse " << reverse << ", sample " << n;
        }
        EXPECT_GT (b.getSample (0, 20000), b.getSample (0, 5000)) << "reverse " << reverse;
        // The direction must stay forward for both settings of the reverse switch.
        EXPECT_EQ (engine.getVoice (0).oscillators[0].direction, 1);
    }
}

TEST (OscillatorSample, EmptyAndOneFrameSoundsPlaySilence)
{
    for (const int frames : { 0, 1 })
        for (const int mode : { 1, 2, 3 })
        {
            Engine engine;
            engine.prepare (48000.0, 512);
            auto slot = makeSlot (frames, [] (int, int) { return 1.0f; });
            SampleRegion region;
            // The region gets the same frame count as the slot's own audio, so the mode that reads
            // regions meets the same edge as the others.
            region.audio = constantAudio (frames, 1.0f);
            slot->regions = { region };
            engine.sampleSlots[0] = slot;
            const auto b = renderEvents (engine, samplePatch (mode), 2048, { { 0, on (60) } });
            // Exactly zero, although the single frame holds 1.0: one frame must not be held or
            // repeated as a constant.
            EXPECT_EQ (peak (b), 0.0f) << frames << " frames, mode " << mode;
        }

    // A region without audio at all, or no region for the velocity, is silent too.
    auto slot = makeSlot (100, [] (int, int) { return 1.0f; });
    // Its audio is never assigned. Velocity 5 falls inside 0 .. 10 and finds this region without
    // audio; velocity 100 finds no region at all.
    SampleRegion empty;
    empty.loVel = 0;
    empty.hiVel = 10;
    slot->regions = { empty };
    for (const int velocity : { 5, 100 })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        engine.sampleSlots[0] = slot;
        const auto b = renderEvents (engine, samplePatch (2), 2048, { { 0, on (60, velocity) } });
        EXPECT_EQ (peak (b), 0.0f) << velocity;
    }
}

TEST (OscillatorSample, SpectralAttackFadesOutUnderTheTable)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    auto slot = makeSlot (4800, [] (int, int) { return 0.5f; });
    // The attack is set by hand as 960 frames from frame 100, so half of it has played after the
    // 480 samples below: 480 frames remain and the position is 100 + 480 = 580.
    slot->transientStart = 100;
    slot->transientLength = 960;
    engine.sampleSlots[0] = slot;
    auto s = samplePatch (4);
    s.set ("oA_level", 0.0f).set ("oA_transient", 1.0f);
    // With the oscillator's level at 0 nothing is heard; the attack is inside its output.
    renderEvents (engine, s, 480, { { 0, on (60) } });
    // A reference, so the check after the second render sees the voice's updated state.
    const auto& osc = engine.getVoice (0).oscillators[0];
    EXPECT_EQ (osc.transientRemaining, 480);
    EXPECT_NEAR (osc.transientPos, 580.0, 1e-9);
    // Renders twice what is left of the attack, so the count has to stop at 0 and not run on to
    // -480.
    renderEvents (engine, s, 960, {});
    EXPECT_EQ (osc.transientRemaining, 0);
}

TEST (OscillatorSample, SpectralModePlaysALoneSineAtTheKeysPitch)
{
    auto slot = std::make_shared<SampleSlot>();
    slot->audio.setSize (1, 44100);
    for (int i = 0; i < 44100; ++i)
        slot->audio.setSample (0, i,
                               0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 44100.0f));
    // The table comes from this call, so it has to follow the filling of the audio. Without a
    // table the pitch checks would mean nothing, hence the ASSERT after it.
    slot->analyse();
    ASSERT_NE (slot->spectralTable, nullptr);

    for (const int note : { 57, 69, 81 })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        engine.sampleSlots[0] = slot;
        const auto b = renderEvents (engine, samplePatch (4), 24000, { { 0, on (note) } });
        // The sampled tone is 440 Hz, so keys 57, 69 and 81 should give 220, 440 and 880 Hz. The
        // count skips the first 4800 samples, where the note is starting, and runs to the end of
        // the render.
        EXPECT_NEAR (zeroCrossingFrequency (b, 4800, 19200, 48000.0), 440.0 * std::exp2 ((note - 69) / 12.0), 2.0)
            << note;
    }
}

namespace
{
// The magnitude of one frequency in b's left channel from `start` on (Hann window).
double partialLevel (const juce::AudioBuffer<float>& b, int start, int count, double frequency, double rate)
{
    // Correlates with a cosine and a sine and takes the length of the pair, so the partial's phase
    // does not matter. The sum is not normalised: a sine of amplitude A gives about A x count / 4,
    // so results compare only at the same count. `count` must be at least 2, and start + count
    // must stay inside the buffer.
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // The window tapers both ends to zero, so a strong partial leaks little into its
        // neighbours; without it the -30 dB limit for silent harmonics could fail through leakage
        // alone.
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1));
        const double a = 2.0 * juce::MathConstants<double>::pi * frequency * i / rate;
        re += w * b.getSample (0, start + i) * std::cos (a);
        im += w * b.getSample (0, start + i) * std::sin (a);
    }
    return std::sqrt (re * re + im * im);
}
} // namespace

// A key plays the sample's harmonic series on its own pitch: for a sampled tone whose fundamental
// holds most of the energy, A4 sounds 440 Hz with the partials above it at their levels, not an
// octave higher. A sample without its fundamental keeps it missing: its partials land on the
// key's harmonics 2 and up.
TEST (OscillatorSample, SpectralModePlaysHarmonicSetsOnTheKeysPitch)
{
    struct Case
    {
        const char* what;
        double fundamental;
        std::vector<std::pair<int, double>> parts; // multiple, level in dB (the loudest at 0)
    };
    // In the last case the sampled partials lie at 200 to 500 Hz above a missing 100 Hz. On A4
    // they must land on 880, 1320, 1760 and 2200 Hz, with harmonic 1 at 440 Hz still silent.
    const Case cases[] = {
        { "octave at 0 dB", 300.0, { { 1, 0.0 }, { 2, 0.0 } } },
        { "octave at -6 dB", 300.0, { { 1, 0.0 }, { 2, -6.0 } } },
        { "octave at -20 dB", 300.0, { { 1, 0.0 }, { 2, -20.0 } } },
        { "twelfth at -6 dB", 300.0, { { 1, 0.0 }, { 3, -6.0 } } },
        { "octave and twelfth at -6 dB", 300.0, { { 1, 0.0 }, { 2, -6.0 }, { 3, -6.0 } } },
        { "octave and twelfth at -20 dB", 440.0, { { 1, 0.0 }, { 2, -20.0 }, { 3, -20.0 } } },
        { "missing fundamental", 100.0, { { 2, 0.0 }, { 3, -2.0 }, { 4, -4.0 }, { 5, -6.0 } } },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto slot = makeSlot (48000,
                              [&] (int, int i)
                              {
                                  double v = 0.0;
                                  for (const auto& [multiple, db] : c.parts)
                                      v += juce::Decibels::decibelsToGain (db) *
                                           std::sin (2.0 * juce::MathConstants<double>::pi * c.fundamental * multiple *
                                                     i / rate);
                                  // The factor 0.3 keeps the sum below full scale: the fullest
                                  // case adds up to at most about 2.93, which becomes 0.88.
                                  return (float) (0.3 * v);
                              });
        slot->analyse();
        ASSERT_NE (slot->spectralTable, nullptr);

        Engine engine;
        engine.prepare (rate, 512);
        engine.sampleSlots[0] = slot;
        const auto b = renderEvents (engine, samplePatch (4), 24000, { { 0, on (69) } });

        // The key's harmonics 1 to 6, against the loudest of them.
        const int start = 4800, count = 16384;
        // Index 0 is unused, so the index is the harmonic number. The span ends at 4800 + 16384 =
        // 21184, inside the 24000 samples rendered.
        double levels[7]{}, loudest = 0.0;
        for (int h = 1; h <= 6; ++h)
            loudest = std::max (loudest, levels[h] = partialLevel (b, start, count, 440.0 * h, rate));
        // Also keeps a silent render from dividing by zero below. At this count 1.0 corresponds to
        // an amplitude of about 0.00024.
        ASSERT_GT (loudest, 1.0);
        for (int h = 1; h <= 6; ++h)
        {
            const auto part =
                std::find_if (c.parts.begin(), c.parts.end(), [h] (const auto& p) { return p.first == h; });
            // Levels are relative to the loudest harmonic, as in the case table; the floor of -200
            // gives a fully absent harmonic a finite value to compare.
            const double db = juce::Decibels::gainToDecibels (levels[h] / loudest, -200.0);
            if (part != c.parts.end())
                EXPECT_NEAR (db, part->second, 3.0) << "the key's harmonic " << h;
            else
                EXPECT_LT (db, -30.0) << "the key's harmonic " << h << " should be silent";
        }
        // Nothing sounds an octave below the key.
        EXPECT_LT (partialLevel (b, start, count, 220.0, rate) / loudest, 0.01);
    }
}

TEST (OscillatorSample, GranularStartsAGrainAboutEverySecondAtDensityOne)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    engine.sampleSlots[0] = makeSlot (96000, [] (int, int) { return 0.5f; });
    auto s = samplePatch (3);
    s.set ("oA_gdens", 1.0f).set ("oA_gsize", 1000.0f).set ("oA_gspray", 0.0f);
    int starts = 0;
    int previousAge = -1;
    // 500 blocks of 480 samples make five seconds. Looking once a block is enough, since at
    // density 1 the starts are about 48000 samples apart.
    for (int block = 0; block < 5 * 48000 / 480; ++block)
    {
        renderEvents (engine, s, 480, block == 0 ? std::vector<Event> { { 0, on (60) } } : std::vector<Event> {});
        const auto& osc = engine.getVoice (0).oscillators[0];
        // The huge value means that no grain is active. `previousAge` is then left alone, so after
        // a gap the next grain still shows up as a drop in age, say from 47520 to 240.
        int youngest = 1 << 30;
        for (const auto& g : osc.grains)
            if (g.active)
                youngest = std::min (youngest, g.age);
        if (block == 0)
        {
            EXPECT_EQ (youngest, 480) << "the first grain starts on the note's first sample";
            // A grain size of 1000 is in milliseconds, so it comes to 48000 samples at this rate.
            EXPECT_EQ (osc.grains[0].length, 48000);
        }
        // A younger grain than in the last block means that one has started. `previousAge` begins
        // at -1, so the note's first grain is not counted, and the limits below apply to the later
        // ones.
        if (youngest < previousAge)
            ++starts;
        if (youngest != 1 << 30)
            previousAge = youngest;
    }
    EXPECT_GE (starts, 3);
    EXPECT_LE (starts, 6);
}

namespace
{
// Set around each tracked render so that the slot's deleter, which runs wherever the last
// reference is dropped, can tell whether that happened inside one.
std::atomic<bool> insideRender { false };
std::atomic<int> freedInsideRender { 0 };
std::atomic<int> freed { 0 };

std::shared_ptr<SampleSlot> trackedSlot (float value)
{
    auto* raw = new SampleSlot();
    raw->sampleRate = 48000.0;
    raw->audio.setSize (1, 48000);
    for (int i = 0; i < 48000; ++i)
        raw->audio.setSample (0, i, value);
    // The custom deleter counts each slot as it goes and notes separately those freed during a
    // render. It takes over the plain `new` above, so the slot must be deleted here.
    return std::shared_ptr<SampleSlot> (raw, [] (SampleSlot* p) {
        ++freed;
        if (insideRender)
            ++freedInsideRender;
        delete p;
    });
}

juce::AudioBuffer<float> renderTracked (Engine& engine, const Snapshot& s, int n, std::vector<Event> events)
{
    insideRender = true;
    auto b = renderEvents (engine, s, n, events);
    insideRender = false;
    return b;
}
} // namespace

TEST (OscillatorSample, AReplacedSlotOutlivesItsNoteAndIsNeverFreedInRender)
{
    // The counters outlive a single run of the test, so they start from zero here.
    freed = 0;
    freedInsideRender = 0;
    auto s = samplePatch (1);
    // One voice only: the second note has to take over the voice that still holds the old slot,
    // which is the moment under test.
    s.set ("oA_sloop", 1.0f).set ("poly", 1.0f);
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        // The owner's side, as the processor does it: the slot it hands over, and a retired list
        // that holds every replaced slot until nobody else does.
        std::vector<std::shared_ptr<SampleSlot>> retired;
        // A use count of 1 means that the list itself is the last holder, so erasing the entry
        // frees the slot here, outside render. While a voice or the engine still holds it, the
        // count is 2 or more and the entry stays.
        const auto prune = [&retired] {
            retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const auto& p) { return p.use_count() <= 1; }),
                           retired.end());
        };

        engine.sampleSlots[0] = trackedSlot (0.5f);
        auto b = renderTracked (engine, s, 4800, { { 0, on (60) } });
        EXPECT_NEAR (b.getSample (0, 4000), 0.25f, 2e-5f);

        // Retired before it is replaced. In the other order the voice would be left as the only
        // holder, and the slot would be freed inside render when the next note lets go of it.
        retired.push_back (engine.sampleSlots[0]);
        engine.sampleSlots[0] = trackedSlot (-0.5f);
        prune();
        EXPECT_EQ (retired.size(), 1u) << "the sounding voice still holds the old slot";

        b = renderTracked (engine, s, 4800, {});
        EXPECT_NEAR (b.getSample (0, 4000), 0.25f, 2e-5f) << "the note plays on from the sound it started with";
        EXPECT_EQ (freed, 0);

        // A new note takes the new slot; the voice lets go of the old one inside render, which
        // must not be its last reference.
        b = renderTracked (engine, s, 4800, { { 0, off (60) }, { 10, on (64) } });
        // The sign tells the slots apart: the new one holds -0.5, so -0.25 shows that the second
        // note reads it.
        EXPECT_NEAR (b.getSample (0, 4000), -0.25f, 2e-5f);
        EXPECT_EQ (freed, 0);
        EXPECT_EQ (freedInsideRender, 0);

        // The voice has moved on to the new slot, so the list holds the last reference to the old
        // one and this call frees it.
        prune();
        EXPECT_EQ (freed, 1) << "freed on the owner's side once nobody plays it";
        EXPECT_TRUE (retired.empty());

        // A reset lets go of everything the voices held, on the owner's thread.
        retired.push_back (engine.sampleSlots[0]);
        // The engine's own reference goes first and reset drops those of the voices, which leaves
        // the list as the only holder when prune runs.
        engine.sampleSlots[0] = nullptr;
        engine.reset();
        prune();
        EXPECT_EQ (freed, 2);
    }
    // Checked after the engine is gone, so its destruction is covered too.
    EXPECT_EQ (freedInsideRender, 0);
}
