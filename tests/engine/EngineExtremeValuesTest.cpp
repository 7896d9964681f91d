// One generic test: random and extreme parameter values, MIDI and timing; every output sample
// must be finite and inside the limiter's ceiling.

#include "EngineTestSupport.h"

#include "engine/Warp.h"

#include <limits>
#include <random>

using namespace ag;
using namespace ag::test;

namespace
{
// Feeds the engine extreme patches, sounds, MIDI and transport states and checks each rendered
// sample for finiteness and against this bound. One test draws its input from a seeded generator
// through patchFor, slotFor and addRandomMidi; the other steps through modes, warp pairs and
// filter types in a fixed pattern with random amounts. Both reuse an engine over many blocks, so
// settings change while earlier notes may still sound. The bound is the limiter curve at its clamp
// point: 4.5 * 47.25 / 209.25 is about 1.0161, and 0.8 + 0.2 * 1.0161 is about 1.0032.
const float ceiling = 0.8f + 0.2f * (4.5f * (20.25f + 27.0f) / (9.0f * 20.25f + 27.0f));

enum class Pick
{
    random,
    minimum,
    maximum
};

// Works in normalised 0..1 positions and maps each to the parameter's own units, so the result
// stays inside the declared ranges. The two fixed picks take nothing from rng and give the same
// patch on each call.
Snapshot patchFor (std::mt19937& rng, Pick pick)
{
    Snapshot s;
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (const auto& def : getParameterTable().entries)
    {
        float p = pick == Pick::minimum ? 0.0f : pick == Pick::maximum ? 1.0f : unit (rng);
        // Uniform draws would almost never land exactly on a range end, so about 30 percent of the
        // random positions are moved to 0 or 1.
        if (pick == Pick::random && unit (rng) < 0.3f)
            p = unit (rng) < 0.5f ? 0.0f : 1.0f;
        float v;
        // A choice is stored as an index: with five choices, 0.5 becomes 2 and 1.0 becomes 4, the
        // last valid one.
        if (def.kind == ParameterKind::Choice)
            v = std::round (p * (float) (def.choices.size() - 1));
        else
        {
            v = def.range.convertFrom0to1 (p);
            // Stepped kinds must hold whole numbers, so the converted value is rounded after the
            // range mapping.
            if (def.kind != ParameterKind::Float)
                v = std::round (v);
        }
        s[def.slot()] = v;
    }
    // Keep the output audible often enough for the bound to mean something.
    if (pick == Pick::random && unit (rng) < 0.5f)
        s.set ("master", 6.0f);
    return s;
}

// Sounds for the sample-based modes: a long stereo one with regions (one of them empty), a
// one-frame one, an empty one, and one full of huge and non-finite values.
std::shared_ptr<SampleSlot> slotFor (int kind)
{
    auto slot = std::make_shared<SampleSlot>();
    // Kinds 0 to 3 give 30000, 1, 0 and 500 frames.
    const int frames = kind == 0 ? 30000 : kind == 1 ? 1 : kind == 2 ? 0 : 500;
    slot->audio.setSize (kind == 0 ? 2 : 1, frames);
    slot->sampleRate = kind == 0 ? 22050.0 : 96000.0;
    for (int c = 0; c < slot->audio.getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
        {
            float v = std::sin (0.013f * (float) i * (float) (c + 1));
            // With 500 frames, indices 0, 7, 14 and so on are NaN, and 5, 10, 15 and so on are
            // 1e30. Index 35 fits both tests and becomes NaN, because that one comes first.
            if (kind == 3)
                v = i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : i % 5 == 0 ? 1.0e30f : v;
            slot->audio.setSample (c, i, v);
        }
    // These marks are the same for each kind, so on the short sounds most of them lie past the
    // end: 500 is already one beyond the last index of the 500-frame sound.
    slot->zeroCrossings = { 10, 500, 20000 };
    slot->slices = { 0, 7000, 15000 };
    slot->transientStart = 100;
    slot->transientLength = kind == 0 ? 1200 : 5;
    if (kind == 0)
    {
        SampleRegion low, high, empty;
        // This copies the samples, so it has to come after the fill loop. The high region then
        // shares the copy, while the empty one gets no audio.
        low.audio = std::make_shared<juce::AudioBuffer<float>> (slot->audio);
        low.hiKey = 60;
        low.loopMode = 1;
        low.loopStart = 100;
        low.loopEnd = 29999;
        high.audio = low.audio;
        high.loKey = 61;
        high.loopMode = 2;
        high.loopStart = 29000;
        high.loopEnd = 100; // backwards: treated as no loop
        high.offset = 40000; // past the end
        empty.loVel = 0;
        empty.hiVel = 30;
        slot->regions = { low, high, empty };
    }
    return slot;
}

// Adds 0 to 24 events. Positions run up to numSamples + 20, so some fall at or after the end of
// the block and the engine has to cope with them.
void addRandomMidi (std::mt19937& rng, juce::MidiBuffer& midi, int numSamples)
{
    std::uniform_int_distribution<int> pos (0, numSamples + 20), note (0, 127), value (0, 127), ch (1, 16),
        kind (0, 9), wheel (0, 16383);
    const int count = std::uniform_int_distribution<int> (0, 24) (rng);
    for (int i = 0; i < count; ++i)
    {
        const int p = pos (rng);
        switch (kind (rng))
        {
            // Three of the ten kinds are note-ons against two note-offs, so notes tend to pile up.
            // Velocity may be 0, which MIDI defines as a note-off.
            case 0: case 1: case 2: midi.addEvent (juce::MidiMessage::noteOn (ch (rng), note (rng), (juce::uint8) value (rng)), p); break;
            case 3: case 4: midi.addEvent (juce::MidiMessage::noteOff (ch (rng), note (rng)), p); break;
            case 5: midi.addEvent (juce::MidiMessage::pitchWheel (ch (rng), wheel (rng)), p); break;
            case 6: midi.addEvent (juce::MidiMessage::channelPressureChange (ch (rng), value (rng)), p); break;
            case 7: midi.addEvent (juce::MidiMessage::aftertouchChange (ch (rng), note (rng), value (rng)), p); break;
            // An even draw becomes controller 74, so about half of these messages go there; the
            // rest spread over the odd numbers, among them 123, all notes off.
            case 8: midi.addEvent (juce::MidiMessage::controllerEvent (ch (rng), value (rng) % 2 == 0 ? 74 : value (rng), value (rng)), p); break;
            default:
            {
                // A one-byte realtime message (timing clock), which has no channel or data bytes
                // to read.
                const juce::uint8 bytes[] = { 0xf8 };
                midi.addEvent (bytes, 1, p);
                break;
            }
        }
    }
}
} // namespace

// Each of the 48 rounds builds a new engine and renders 24 blocks through it. The rate, prepared
// block size, channel count, pattern and sounds follow from the round number, so a failure message
// that names the round identifies the setup.
TEST (EngineExtremeValues, EveryOutputSampleIsFiniteAndBounded)
{
    // The fixed seed makes a failing run repeatable with the same toolchain. Adding or removing a
    // draw anywhere shifts all later values.
    std::mt19937 rng (20261221);
    PatternData pattern;
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto& grid : pattern.grids)
        for (auto& cell : grid)
            cell.store (unit (rng));

    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0 };
    const int maxBlocks[] = { 16, 512, 1000 };
    float loudest = 0.0f;

    for (int round = 0; round < 48; ++round)
    {
        const Pick pick = round == 0 ? Pick::minimum : round == 1 ? Pick::maximum : Pick::random;
        Engine engine;
        // Every fifth round runs without pattern data, so render must accept a null pointer. The
        // engine gets only a pointer, and pattern is declared outside the loop to outlive each
        // engine.
        engine.patternData = round % 5 == 0 ? nullptr : &pattern;
        engine.prepare (rates[round % 4], maxBlocks[round % 3]);
        // Rounds divisible by three leave the slots unset. In the others the kinds rotate: round 5
        // loads kinds 1, 2 and 3.
        if (round % 3 != 0)
            for (int k = 0; k < 3; ++k)
                engine.sampleSlots[k] = slotFor ((round + k) % 4);
        auto patch = patchFor (rng, pick);
        const int channels = round % 7 == 3 ? 1 : 2;

        Transport t;
        for (int block = 0; block < 24; ++block)
        {
            // In random rounds the patch changes abruptly at blocks 6, 12 and 18, with no reset of
            // the engine in between.
            if (block % 6 == 0)
                patch = patchFor (rng, pick);
            t.bpm = 20.0 + unit (rng) * 979.0;
            t.isPlaying = unit (rng) < 0.5f;
            // One block in five or so jumps to a random position; otherwise it advances by half a
            // beat whatever the tempo and block length, so the timeline rarely agrees with the
            // audio rendered.
            t.ppqPosition = unit (rng) < 0.2f ? unit (rng) * 1000.0 : t.ppqPosition + 0.5;

            // The length ignores the size given to prepare: an engine prepared for 16 frames may
            // be asked for 2048 at once.
            const int n = std::uniform_int_distribution<int> (1, 2048) (rng);
            juce::AudioBuffer<float> out (channels, n);
            juce::MidiBuffer midi;
            addRandomMidi (rng, midi, n);
            engine.render (out, midi, patch.data(), t);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float v = out.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (v)) << "round " << round << " block " << block << " sample " << i;
                    ASSERT_LE (std::abs (v), ceiling) << "round " << round << " block " << block;
                }
            // Silence would satisfy both assertions above, so the loudest peak is kept to show
            // that the bound was really tested.
            loudest = std::max (loudest, peak (out));
        }
    }
    EXPECT_GT (loudest, 0.5f) << "the random patches should have driven the output hard";
}

// Covers each pair of warps in each of the five modes, with all three oscillators on the same mode
// and pair but with their own random amounts. One engine serves a whole row of w2 values, so the
// second warp changes under notes that are still held.
TEST (EngineExtremeValues, EveryModeWarpAndFilterCombinationStaysFiniteAndBounded)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    float loudest = 0.0f;
    for (int mode = 0; mode < 5; ++mode)
    {
        for (int w1 = 0; w1 < warpCount; ++w1)
        {
            Engine engine;
            engine.prepare (w1 % 2 == 0 ? 48000.0 : 44100.0, 256);
            for (int k = 0; k < 3; ++k)
                engine.sampleSlots[k] = slotFor ((w1 + k) % 4);

            for (int w2 = 0; w2 < warpCount; ++w2)
            {
                Snapshot s;
                s.set ("master", 6.0f).set ("poly", 4.0f).set ("sub_on", 1.0f).set ("sub_shape", (float) (w2 % 4));
                s.set ("noise_on", w2 % 3 == 0 ? 1.0f : 0.0f).set ("noise_type", (float) (w2 % 5)).set ("noise_level", 1.0f);
                s.set ("f_routing", (float) (w2 % 2));
                for (int f = 0; f < 2; ++f)
                {
                    const juce::String id = "f" + juce::String (f + 1) + "_";
                    // The second filter moves through the types twice as fast as the first, so
                    // their pairing varies. With mode 1, w1 2 and w2 3 the types are 6 and 9.
                    s.set (id + "on", 1.0f).set (id + "type", (float) ((w1 + w2 * (f + 1) + mode) % 16));
                    s.set (id + "res", unit (rng) < 0.5f ? 1.0f : unit (rng)).set (id + "drive", unit (rng));
                    // Multiplying two draws favours low cutoffs: the average is about 5015 rather
                    // than the middle of the range.
                    s.set (id + "cutoff", 20.0f + 19980.0f * unit (rng) * unit (rng)).set (id + "level", 1.5f);
                    s.set (id + "env", 2.0f * unit (rng) - 1.0f).set (id + "key", unit (rng));
                }
                for (const juce::String o : { "oA_", "oB_", "oC_" })
                {
                    s.set (o + "on", 1.0f).set (o + "mode", (float) mode).set (o + "uni", 8.0f).set (o + "det", unit (rng));
                    s.set (o + "w1type", (float) w1).set (o + "w1amt", unit (rng) < 0.3f ? 1.0f : unit (rng));
                    s.set (o + "w2type", (float) w2).set (o + "w2amt", unit (rng) < 0.3f ? 1.0f : unit (rng));
                    // Index 128 is used only when w2 is 0; the other passes stay within 0 to 127.
                    s.set (o + "table", (float) (w2 == 0 ? 128 : (w1 * 7 + w2) % 128)).set (o + "pos", unit (rng));
                    s.set (o + "oct", std::round (8.0f * unit (rng) - 4.0f)).set (o + "level", 1.0f);
                    s.set (o + "route", (float) ((w1 + w2) % 4)).set (o + "bus", (float) (w2 % 3));
                    s.set (o + "sslices", (float) (w1 % 7)).set (o + "srev", (float) (w2 % 2)).set (o + "sloop", (float) (w1 % 2));
                    s.set (o + "ssnap", (float) (w2 % 2)).set (o + "srate", 2.0f * unit (rng));
                    s.set (o + "gdens", 100.0f * unit (rng)).set (o + "gsize", 5.0f + 995.0f * unit (rng));
                    s.set (o + "gpitch", unit (rng)).set (o + "grev", unit (rng)).set (o + "gspray", unit (rng));
                    s.set (o + "partials", unit (rng)).set (o + "transient", unit (rng));
                }

                // At 300 frames, each block is longer than the 256 given to prepare.
                juce::AudioBuffer<float> out (2, 300);
                juce::MidiBuffer midi;
                if (w2 % 5 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 20 + (w1 * 5 + w2) % 100, (juce::uint8) (1 + w2 * 6)), w2);
                // Releases the note started three passes earlier, so both formulas must agree.
                // With w1 2, the note-on at w2 5 is 20 + 15 = 35, and at w2 8 the note-off is 20 +
                // (10 + 8 - 3) = 35.
                if (w2 % 5 == 3)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 20 + (w1 * 5 + w2 - 3) % 100), 100);
                engine.render (out, midi, s.data(), {});
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                    {
                        const float v = out.getSample (c, i);
                        ASSERT_TRUE (std::isfinite (v)) << "mode " << mode << " warps " << w1 << "/" << w2;
                        ASSERT_LE (std::abs (v), ceiling) << "mode " << mode << " warps " << w1 << "/" << w2;
                    }
                loudest = std::max (loudest, peak (out));
            }
        }
    }
    EXPECT_GT (loudest, 0.5f);
}
