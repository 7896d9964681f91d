// The wavetable and spectral oscillators: unison spread, band-limit level, frame choice, the
// fallback table and extreme pitches.

#include "VoiceRenderTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "engine/Warp.h"
#include "engine/Wavetable.h"
#include "engine/WavetableBank.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <thread>

using namespace ag;
using namespace ag::test;

namespace
{
// Plays one note from sample 0, renders, and hands back the voice that sounds it, so a test can
// read the oscillator state the render left behind. The result refers into the engine, so the
// engine has to stay alive as long as it is used.
const Voice& playAndInspect (Engine& engine, const Snapshot& s, int note, int samples = 512)
{
    renderEvents (engine, s, samples, { { 0, on (note) } });
    const auto* v = soundingVoice (engine, note);
    EXPECT_NE (v, nullptr);
    // A missing voice is reported above, and voice 0 stands in so that the reference stays valid
    // and the test can carry on to its own checks.
    return v != nullptr ? *v : engine.getVoice (0);
}

bool waitForTable (int index)
{
    // The returned table is ignored: the call is made to ask for the table, and the loop then
    // polls every 10 ms, for at most 1000 rounds or about ten seconds.
    getWavetable (index);
    for (int i = 0; i < 1000 && ! isWavetableReady (index); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // Asked once more, so running out of rounds gives false rather than a table that is not there
    // yet.
    return isWavetableReady (index);
}
} // namespace

TEST (Oscillator, UnisonSpreadInCentsAndPan)
{
    struct Case
    {
        int count;
        float detune, width;
    };
    // One copy checks that full detune and width leave a lone voice centred; width 0 checks that
    // detuned copies can all share the middle.
    const Case cases[] = { { 1, 1.0f, 1.0f }, { 2, 0.5f, 1.0f }, { 3, 1.0f, 0.5f }, { 8, 1.0f, 1.0f }, { 8, 0.3f, 0.0f } };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        auto s = plainOscillatorPatch();
        s.set ("oA_uni", (float) c.count).set ("oA_det", c.detune).set ("oA_width", c.width);
        const auto& osc = playAndInspect (engine, s, 69).oscillators[0];
        ASSERT_EQ (osc.unisonCount, c.count);

        double power = 0.0;
        for (int j = 0; j < c.count; ++j)
        {
            // Copies are spaced evenly from -1 to +1, for example -1, 0, +1 for three. A single
            // copy would divide by zero here, so it takes 0.
            const double spread = c.count > 1 ? 2.0 * j / (c.count - 1) - 1.0 : 0.0;
            // Increments are cycles per sample, so times the rate gives Hz, compared with note 69
            // at 440 Hz.
            const double cents = 1200.0 * std::log2 (osc.increments[j] * 48000.0 / 440.0);
            // Detune acts squared: 0.5 gives 0.25 x 60 = 15 cents, so the two copies of the second
            // case sit at -15 and +15.
            EXPECT_NEAR (cents, c.detune * c.detune * 60.0 * spread, 1e-6) << c.count << " copy " << j;

            // Maps the spread to 0 .. pi/2 at full width. At width 0 each copy gets pi/4, equal on
            // both sides.
            const double angle = (spread * c.width + 1.0) * 3.141592653589793 / 4.0;
            const double g = 1.4142 / std::sqrt ((double) c.count);
            EXPECT_NEAR (osc.unisonGainL[j], std::cos (angle) * g, 1e-5) << c.count << " copy " << j;
            EXPECT_NEAR (osc.unisonGainR[j], std::sin (angle) * g, 1e-5) << c.count << " copy " << j;
            // cos² + sin² is 1, so a copy adds g², about 2 / count, and the sum comes to 2 however
            // many copies play.
            power += osc.unisonGainL[j] * osc.unisonGainL[j] + osc.unisonGainR[j] * osc.unisonGainR[j];
        }
        EXPECT_NEAR (power, 2.0, 1e-3) << "equal power for " << c.count << " copies";
    }

    // Eight copies at full detune: -60, -42.9, -25.7, -8.6, +8.6, +25.7, +42.9, +60 cents, the
    // outer ones hard left and hard right.
    Engine engine;
    engine.prepare (48000.0, 512);
    auto s = plainOscillatorPatch();
    s.set ("oA_uni", 8.0f).set ("oA_det", 1.0f).set ("oA_width", 1.0f);
    const auto& osc = playAndInspect (engine, s, 69).oscillators[0];
    // Copy 1 of 8 has spread 2/7 - 1 = -0.714, and 60 times that is -42.857 cents.
    EXPECT_NEAR (1200.0 * std::log2 (osc.increments[1] * 48000.0 / 440.0), -42.857, 1e-3);
    EXPECT_NEAR (osc.unisonGainR[0], 0.0f, 1e-6f);
    EXPECT_NEAR (osc.unisonGainL[7], 0.0f, 1e-6f);
}

TEST (Oscillator, BandLimitLevelFollowsThePitch)
{
    struct Case
    {
        double frequency;
        float detune;
        // The richest level whose harmonics fit under h. At 1000 Hz h is 21.6: level 5 keeps 32
        // and is too rich, level 6 keeps 16. At 21.09 Hz h is 1024.2, which would still allow
        // level 0, but full detune lowers it to 994 and forces level 1. At 5000 Hz h is 4.3, yet
        // level 7 with its eight harmonics is the last one.
        int level;
    };
    // h = 0.45 x 48000 / (f (1 + 0.03 det)); level L keeps harmonics up to 1024 >> L.
    const Case cases[] = { { 100.0, 0.0f, 3 }, { 1000.0, 0.0f, 6 }, { 20.0, 0.0f, 0 }, { 21.2, 0.0f, 1 },
                           { 21.09, 1.0f, 1 }, { 20.9, 1.0f, 1 }, { 5000.0, 0.0f, 7 }, { 3000.0, 0.0f, 7 } };
    for (const auto& c : cases)
    {
        // Turns the frequency into a fractional note number. The whole part is played as the note
        // and the rest goes to the fine control in cents: 1000 Hz is 83.213, so note 83 plus 21.3
        // cents.
        const double pitch = 69.0 + 12.0 * std::log2 (c.frequency / 440.0);
        const int note = (int) std::floor (pitch);
        Engine engine;
        engine.prepare (48000.0, 512);
        auto s = plainOscillatorPatch();
        s.set ("oA_fine", (float) ((pitch - note) * 100.0)).set ("oA_det", c.detune);
        const auto& osc = playAndInspect (engine, s, note).oscillators[0];
        EXPECT_EQ (osc.level, c.level) << c.frequency << " Hz, detune " << c.detune;
    }
}

TEST (Oscillator, NoEnergyAboveTheLevelsHighestHarmonic)
{
    BankRef bank;
    // Without the wait the render could begin before table 8 is ready, and the spectrum would not
    // be that of the pulse.
    ASSERT_TRUE (waitForTable (8)) << "the pulse table";
    constexpr int order = 15, size = 1 << order;

    // Up to about 2.7 kHz: above it even the top level's eight harmonics pass half the rate.
    for (const int note : { 28, 45, 60, 76, 88, 93 })
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        auto s = plainOscillatorPatch();
        s.set ("oA_table", 8.0f).set ("oA_pos", 0.0f).set ("oA_level", 0.5f);
        // The first 4096 samples are left out of the analysis, so the start of the note does not
        // smear the spectrum.
        const auto b = renderEvents (engine, s, 4096 + size, { { 0, on (note) } });
        const auto* v = soundingVoice (engine, note);
        ASSERT_NE (v, nullptr);
        const int level = v->oscillators[0].level;
        const double f = 440.0 * std::exp2 ((note - 69) / 12.0);
        const double limit = Wavetable::highestHarmonic (level) * f;
        // Checks the premise of the test: the level's top harmonic must itself lie below the band
        // limit, or energy above it would prove nothing.
        ASSERT_LT (limit, 0.45 * 48000.0);

        // The transform works in place and needs room for twice its size; the second half starts
        // as zeros.
        std::vector<float> data ((size_t) size * 2, 0.0f);
        for (int i = 0; i < size; ++i)
        {
            // A Hann window keeps the harmonics from leaking across the spectrum and being counted
            // as aliasing.
            const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / (size - 1));
            data[(size_t) i] = (float) (b.getSample (0, 4096 + i) * w);
        }
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());
        double total = 0.0, above = 0.0;
        for (int k = 1; k < size / 2; ++k)
        {
            const double power = (double) data[(size_t) k] * data[(size_t) k];
            total += power;
            // A bin is about 1.46 Hz wide. The margin of 1 % plus 20 Hz keeps the skirt of the
            // highest allowed harmonic out of the sum.
            if (k * 48000.0 / size > limit * 1.01 + 20.0)
                above += power;
        }
        EXPECT_GT (total, 0.0);
        // Aliasing from a level one step too rich would put percent-level energy up there; what
        // remains is the linear table read's own images, some 60 dB down.
        EXPECT_LT (above / total, 1e-5) << "note " << note << " level " << level;
    }
}

TEST (Oscillator, SmoothChoosesBetweenBlendAndNearestFrame)
{
    struct Case
    {
        float pos;
        bool smooth;
        int frameA, frameB;
        float morph;
    };
    // pos 0.5 is frame 15.5: nearest goes to the even 16, smooth blends 15 and 16 equally.
    const Case cases[] = { { 0.5f, false, 16, 17, 0.0f }, { 0.5f, true, 15, 16, 0.5f }, { 1.0f, true, 31, 31, 0.0f },
                           { 0.0f, false, 0, 1, 0.0f }, { 0.1f, false, 3, 4, 0.0f }, { 0.1f, true, 3, 4, 0.1f } };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (48000.0, 512);
        auto s = plainOscillatorPatch();
        s.set ("oA_pos", c.pos).set ("oA_smooth", c.smooth ? 1.0f : 0.0f);
        const auto& osc = playAndInspect (engine, s, 60).oscillators[0];
        // The voice keeps pointers into the table, so addresses are compared: this proves both the
        // frame and the level row. In the nearest cases frame B is still the next frame, but morph
        // 0 gives it no weight; at position 1 there is no next frame and B stays on 31.
        const auto* table = getWavetable (0);
        EXPECT_EQ (osc.frameA, table->level (c.frameA, osc.level)) << c.pos << " " << c.smooth;
        EXPECT_EQ (osc.frameB, table->level (c.frameB, osc.level)) << c.pos << " " << c.smooth;
        EXPECT_NEAR (osc.morph, c.morph, 1e-5f) << c.pos << " " << c.smooth;
    }
}

TEST (Oscillator, SpectralWithoutASamplePlaysFactoryTableZero)
{
    auto spectral = plainOscillatorPatch();
    spectral.set ("oA_mode", (float) ag::oscSpectral).set ("oA_pos", 0.3f);
    auto wavetable = plainOscillatorPatch();
    wavetable.set ("oA_mode", (float) ag::oscWavetable).set ("oA_table", 0.0f).set ("oA_pos", 0.3f);
    // Two fresh engines, so both notes start from the same state and can be compared sample for
    // sample.
    Engine a, b;
    a.prepare (48000.0, 512);
    b.prepare (48000.0, 512);
    const auto x = renderEvents (a, spectral, 4800, { { 0, on (57) } });
    const auto y = renderEvents (b, wavetable, 4800, { { 0, on (57) } });
    // Guards against both renders being silent, which would also be equal.
    EXPECT_GT (peak (x), 0.1f);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (x.getSample (0, i), y.getSample (0, i)) << i;

    // Fewer partials raise the band-limit level: partials 0 plays level 7 whatever the pitch.
    spectral.set ("oA_partials", 0.0f);
    Engine c;
    c.prepare (48000.0, 512);
    // Note 40 is about 82 Hz, where h is 262 and pitch alone, undetuned, would choose level 2.
    EXPECT_EQ (playAndInspect (c, spectral, 40).oscillators[0].level, 7);
}

TEST (Oscillator, ExtremePitchesStayFiniteAndCopiesAboveHalfTheRateAreSilent)
{
    struct Case
    {
        int note;
        float octave, semitone;
        int wheel;
    };
    const Case cases[] = { { 127, 4.0f, 24.0f, 16383 }, { 127, 4.0f, 24.0f, 8192 }, { 0, -4.0f, -24.0f, 0 }, { 100, 2.0f, 0.0f, 16383 } };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.prepare (44100.0, 512);
        auto s = plainOscillatorPatch();
        s.set ("mpe", 1.0f).set ("oA_oct", c.octave).set ("oA_semi", c.semitone).set ("oA_uni", 8.0f).set ("oA_det", 1.0f);
        s.set ("oA_w1type", (float) warpFmA).set ("oA_w1amt", 1.0f).set ("sub_on", 1.0f).set ("sub_shape", 2.0f);
        // The bend precedes the note on the same channel, so the voice starts already bent.
        const auto b = renderEvents (engine, s, 44100,
                                     { { 0, juce::MidiMessage::pitchWheel (2, c.wheel) }, { 1, on (c.note, 100, 2) } });
        EXPECT_TRUE (allFinite (b)) << c.note;
        const auto* v = soundingVoice (engine, c.note);
        ASSERT_NE (v, nullptr);
        const auto& osc = v->oscillators[0];
        for (int j = 0; j < 8; ++j)
        {
            EXPECT_GE (osc.phases[j], 0.0);
            EXPECT_LT (osc.phases[j], 1.0);
            const double spread = 2.0 * j / 7.0 - 1.0;
            // At full detune the outer copies are 0.05 octave, or 60 cents, from the centre. Half
            // the rate is 22050 Hz, about note 136.8, so copies are judged one by one and some may
            // sound while others are silent. The lowest case never gets here.
            if (440.0 * std::exp2 ((osc.pitch - 69.0) / 12.0 + spread * 0.05) / 44100.0 >= 0.5)
            {
                EXPECT_EQ (osc.unisonGainL[j], 0.0f) << "a copy above half the rate is silent";
                EXPECT_EQ (osc.unisonGainR[j], 0.0f);
            }
        }
        EXPECT_GE (v->subPhase, 0.0);
        EXPECT_LT (v->subPhase, 1.0);
    }
}
