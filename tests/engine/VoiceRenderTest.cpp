// The voice loop: the sub oscillator's pitch and shapes, smooth gain changes, velocity and the
// voice's end.

#include "VoiceRenderTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "engine/SubOscillator.h"
#include "engine/WavetableBank.h"

#include <chrono>
#include <thread>

using namespace ag;
using namespace ag::test;

// MIDI note 69 is 440 Hz, so each step of the octave choice halves the pitch: 440, 220, 110.
TEST (VoiceRender, SubFollowsTheNoteNotOscillatorAsOctave)
{
    struct Case
    {
        float octaveChoice; // 0 "0 Oct", 1 "-1 Oct", 2 "-2 Oct"
        float oscOctave;
        double frequency;
    };
    // The last case raises oscillator A by three octaves and still expects 110 Hz; a sub that
    // followed the oscillator would sound at 880.
    const Case cases[] = { { 0.0f, 0.0f, 440.0 }, { 1.0f, 0.0f, 220.0 }, { 2.0f, 0.0f, 110.0 }, { 2.0f, 3.0f, 110.0 } };
    for (const auto& c : cases)
    {
        auto s = plainOscillatorPatch();
        // With oscillator A off, the sub is the only pitch the zero crossings can measure.
        s.set ("oA_on", 0.0f).set ("oA_oct", c.oscOctave).set ("sub_on", 1.0f).set ("sub_oct", c.octaveChoice).set ("sub_shape", 0.0f);
        Engine engine;
        engine.prepare (48000.0, 512);
        const auto b = renderEvents (engine, s, 48000, { { 0, on (69) } });
        EXPECT_NEAR (zeroCrossingFrequency (b, 4800, 40000, 48000.0), c.frequency, 0.05) << c.octaveChoice;
    }
}

TEST (VoiceRender, SubShapes)
{
    struct Case
    {
        // The shape is an int so that a value outside the known shapes, such as 9, can be passed
        // too.
        int shape;
        // Phase is in cycles from 0 to 1, and the increment is the phase step per sample. At 0.001
        // the phases inside the cycle lie hundreds of steps from a jump, so the plain shape is
        // expected there: the saw at 0.75 gives 2 * 0.75 - 1 = 0.5.
        double phase, increment;
        float expected;
    };
    const Case cases[] = {
        { subSine, 0.25, 0.001, 1.0f },
        { subTriangle, 0.125, 0.001, 0.5f },   { subTriangle, 0.5, 0.001, 0.0f }, { subTriangle, 0.875, 0.001, -0.5f },
        { subSaw, 0.75, 0.001, 0.5f },         { subSaw, 0.0, 0.001, 0.0f },      // the corrected step sits at its midpoint
        { subSquare, 0.25, 0.001, 0.7f },      { subSquare, 0.75, 0.001, -0.7f },
        { 9, 0.25, 0.001, 1.0f },              // unknown shapes play the sine
    };
    for (const auto& c : cases)
        EXPECT_NEAR (subOscillatorSample (c.shape, c.phase, c.increment), c.expected, 1e-5f) << c.shape << " " << c.phase;
}

// One engine renders three times with the same note held, so each render starts from the gains the
// last one ended on. That carried state is what the glides start from.
TEST (VoiceRender, LevelAndPanChangesGlideAcrossOneSubBlock)
{
    Engine engine;
    engine.prepare (48000.0, 512);
    // Every sample is 0.5, so pitch and read position cannot change the output and what remains is
    // the gain itself.
    engine.sampleSlots[0] = makeSlot (48000, [] (int, int) { return 0.5f; });
    auto s = plainOscillatorPatch();
    s.set ("oA_mode", (float) ag::oscSample).set ("oA_sloop", 1.0f);
    auto b = renderEvents (engine, s, 1024, { { 0, on (60) } });
    EXPECT_NEAR (b.getSample (0, 1000), 0.25f, 2e-5f);

    s.set ("oA_level", 0.0f);
    b = renderEvents (engine, s, 512, {});
    // The gain reaches its target on the sub-block's last sample, not one later: t = 0 gives 0.25
    // * 31/32 = 0.2422 and t = 31 gives 0.
    for (int t = 0; t < 32; ++t)
        EXPECT_NEAR (b.getSample (0, t), 0.25f * (1.0f - (t + 1) / 32.0f), 2e-5f) << t;
    // Compared exactly, since a ramp that stops just short of zero would leave a faint residue.
    EXPECT_EQ (b.getSample (0, 40), 0.0f);

    s.set ("oA_level", 1.0f).set ("oA_pan", -1.0f);
    b = renderEvents (engine, s, 512, {});
    // About 0.3536, which is 1.4142 times the 0.25 held at the start.
    const float hardLeft = 0.5f * 1.4142f * 0.5f;
    for (int t = 1; t < 32; ++t)
    {
        EXPECT_GT (b.getSample (0, t), b.getSample (0, t - 1));
        // An even ramp over 32 samples moves by hardLeft / 32 each time; the bound allows twice
        // that, so a jump fails while the curve may bend a little.
        EXPECT_LT (std::abs (b.getSample (0, t) - b.getSample (0, t - 1)), hardLeft / 16.0f) << "no step";
    }
    EXPECT_NEAR (b.getSample (0, 100), hardLeft, 2e-5f);
    EXPECT_NEAR (b.getSample (1, 100), 0.0f, 1e-6f);
}

TEST (VoiceRender, VelocityZeroWithFullSensitivityIsSilent)
{
    for (const float velo : { 1.0f, 0.0f })
    {
        auto s = plainOscillatorPatch();
        s.set ("velo", velo);
        Engine engine;
        engine.prepare (48000.0, 512);
        // A note-on of velocity 0 is a note-off; the lowest a key sends is 1.
        const auto b = renderEvents (engine, s, 4800, { { 0, on (60, 1) } });
        // At full sensitivity velocity 1 scales the level by 1/127, so the peak stays under about
        // 0.004, with 1 % to spare. At zero sensitivity the same key must sound at nearly full
        // level.
        if (velo == 1.0f)
            EXPECT_LT (peak (b), 0.5f / 127.0f * 1.01f);
        else
            EXPECT_GT (peak (b), 0.4f);
    }
}

// Turns on the random and spread settings together, then renders twice. Random values must
// therefore come from state that starts alike in every new engine, not from a clock or a shared
// generator.
TEST (VoiceRender, EveryModeIsDeterministic)
{
    for (int mode = 0; mode < 5; ++mode)
    {
        auto s = plainOscillatorPatch();
        s.set ("oA_mode", (float) mode).set ("oA_rand", 1.0f).set ("oA_uni", 4.0f).set ("oA_det", 0.5f);
        s.set ("oA_gspray", 1.0f).set ("oA_gpitch", 1.0f).set ("oA_grev", 0.5f).set ("drift", 1.0f);
        s.set ("noise_on", 1.0f)
            .set ("noise_type", (float) ag::noisePink)
            .set ("oA_w1type", 12.0f)
            .set ("oA_w1amt", 0.5f);
        juce::AudioBuffer<float> results[2];
        // Engine and slot are built anew for each run, so neither run inherits voices or random
        // state from the other.
        for (auto& r : results)
        {
            Engine engine;
            engine.prepare (48000.0, 512);
            auto slot = makeSlot (20000, [] (int c, int i) { return std::sin (0.01f * (float) i * (float) (c + 1)); }, 2);
            SampleRegion region;
            // The region gets a buffer of its own built from the slot's audio, so whole-sample and
            // region playback have the same material.
            region.audio = std::make_shared<juce::AudioBuffer<float>> (slot->audio);
            slot->regions = { region };
            engine.sampleSlots[0] = slot;
            r = renderEvents (engine, s, 9600, { { 0, on (60) }, { 100, on (67) }, { 5000, off (60) } });
        }
        // Two silent renders would also be equal, so this makes sure there is something to
        // compare.
        EXPECT_GT (peak (results[0]), 0.01f) << mode;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 9600; ++i)
                ASSERT_EQ (results[0].getSample (c, i), results[1].getSample (c, i)) << "mode " << mode << " sample " << i;
    }
}

// An oscillator renders a sub-block at a time; the reference renders every oscillator sample by
// sample, here with a ring modulation at amount 0 on top, which changes no sample. Both ways must
// give the same samples.
TEST (VoiceRender, BlockAndSampleBySampleRenderingAgree)
{
    const struct Case
    {
        const char* what;
        int mode;
        int warp1;
    } cases[] = {
        { "wavetable, unison and morphing", 0, 0 },
        { "wavetable, bent phase", 0, 2 },
        { "wavetable, folded", 0, 17 },
        { "granular", 3, 16 },
        { "sample", 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> results[2];
        // Run 0 takes the sub-block path; run 1 sets both the engine's flag and the second warp to
        // force the per-sample path.
        for (int tied = 0; tied < 2; ++tied)
        {
            auto s = plainOscillatorPatch();
            s.set ("oA_mode", (float) c.mode).set ("oA_uni", 7.0f).set ("oA_det", 0.4f).set ("oA_width", 0.8f);
            s.set ("oA_pos", 0.3f).set ("oA_smooth", 1.0f).set ("oA_gdens", 200.0f).set ("oA_gsize", 30.0f);
            s.set ("oA_w1type", (float) c.warp1).set ("oA_w1amt", 0.6f);
            s.set ("oA_w2type", tied == 1 ? 14.0f : 0.0f).set ("oA_w2amt", 0.0f); // Ring B
            s.set ("f1_on", 1.0f).set ("f1_type", (float) ag::filterVintageLadder).set ("f1_cutoff", 900.0f);
            Engine engine;
            engine.prepare (48000.0, 512);
            engine.sampleBySampleSources = tied == 1;
            getWavetable (0);
            // Waits up to 10 s for the table, so that one run does not play an unfinished table
            // and the other a finished one.
            for (int i = 0; i < 1000 && ! isWavetableReady (0); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            engine.sampleSlots[0] = makeSlot (20000, [] (int ch, int i) { return std::sin (0.02f * (float) i * (float) (ch + 1)); }, 2);
            // The second note starts at sample 37, which is no multiple of 32, so sub-blocks of
            // less than full length are compared too.
            results[tied] = renderEvents (engine, s, 6000, { { 0, on (48) }, { 37, on (60) }, { 3000, off (48) } });
        }
        EXPECT_GT (peak (results[0]), 0.01f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 6000; ++i)
                ASSERT_EQ (results[0].getSample (ch, i), results[1].getSample (ch, i)) << "sample " << i;
    }
}
