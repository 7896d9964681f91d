// One generic test: random and extreme parameter values, MIDI and timing; every output sample
// must be finite and inside the limiter's ceiling.

#include "EngineTestSupport.h"

#include <random>

using namespace ag;
using namespace ag::test;

namespace
{
const float ceiling = 0.8f + 0.2f * (4.5f * (20.25f + 27.0f) / (9.0f * 20.25f + 27.0f));

enum class Pick
{
    random,
    minimum,
    maximum
};

Snapshot patchFor (std::mt19937& rng, Pick pick)
{
    Snapshot s;
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (const auto& def : getParameterTable().entries)
    {
        float p = pick == Pick::minimum ? 0.0f : pick == Pick::maximum ? 1.0f : unit (rng);
        if (pick == Pick::random && unit (rng) < 0.3f)
            p = unit (rng) < 0.5f ? 0.0f : 1.0f;
        float v;
        if (def.kind == ParameterKind::Choice)
            v = std::round (p * (float) (def.choices.size() - 1));
        else
        {
            v = def.range.convertFrom0to1 (p);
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
            case 0: case 1: case 2: midi.addEvent (juce::MidiMessage::noteOn (ch (rng), note (rng), (juce::uint8) value (rng)), p); break;
            case 3: case 4: midi.addEvent (juce::MidiMessage::noteOff (ch (rng), note (rng)), p); break;
            case 5: midi.addEvent (juce::MidiMessage::pitchWheel (ch (rng), wheel (rng)), p); break;
            case 6: midi.addEvent (juce::MidiMessage::channelPressureChange (ch (rng), value (rng)), p); break;
            case 7: midi.addEvent (juce::MidiMessage::aftertouchChange (ch (rng), note (rng), value (rng)), p); break;
            case 8: midi.addEvent (juce::MidiMessage::controllerEvent (ch (rng), value (rng) % 2 == 0 ? 74 : value (rng), value (rng)), p); break;
            default:
            {
                const juce::uint8 bytes[] = { 0xf8 };
                midi.addEvent (bytes, 1, p);
                break;
            }
        }
    }
}
} // namespace

TEST (EngineExtremeValues, EveryOutputSampleIsFiniteAndBounded)
{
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
        engine.patternData = round % 5 == 0 ? nullptr : &pattern;
        engine.prepare (rates[round % 4], maxBlocks[round % 3]);
        auto patch = patchFor (rng, pick);
        const int channels = round % 7 == 3 ? 1 : 2;

        Transport t;
        for (int block = 0; block < 24; ++block)
        {
            if (block % 6 == 0)
                patch = patchFor (rng, pick);
            t.bpm = 20.0 + unit (rng) * 979.0;
            t.isPlaying = unit (rng) < 0.5f;
            t.ppqPosition = unit (rng) < 0.2f ? unit (rng) * 1000.0 : t.ppqPosition + 0.5;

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
            loudest = std::max (loudest, peak (out));
        }
    }
    EXPECT_GT (loudest, 0.5f) << "the random patches should have driven the output hard";
}
