// Oscillators whose FM and ring warps read other oscillators or the noise: rendered a sub-block at
// a time in an order where each comes after what it reads, they must give the samples of the
// reference that renders all three sample by sample, each reading the others' last values.

#include "VoiceRenderTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "engine/Warp.h"
#include "engine/WavetableBank.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// One patch laid over the shared settings and rendered in two halves on the same engine. When
// `later` is empty, the second half goes on with the settings of the first.
struct Case
{
    const char* what;
    Settings settings;
    // Applied after the first half: a source switched off or on while its reader plays on.
    Settings later;
};

// Polls at most 1000 times with 10 ms between polls, so it waits about ten seconds and then
// returns in either case.
void waitForTable (int index)
{
    getWavetable (index);
    for (int i = 0; i < 1000 && ! isWavetableReady (index); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}
} // namespace

TEST (OscillatorReaders, RenderedInOrderMatchSampleBySample)
{
    // Each oscillator a different pitch, so a reader that saw its source one sample off would
    // show it.
    const Settings three { { "oB_on", 1.0f }, { "oB_semi", 7.0f },  { "oB_level", 0.5f }, { "oC_on", 1.0f },
                           { "oC_oct", 1.0f }, { "oC_level", 0.3f }, { "oA_uni", 3.0f },  { "oA_det", 0.3f } };
    // Settings stores its values as floats, so the choice constants are converted once here.
    const float fmA = warpFmA, fmB = warpFmB, fmC = warpFmC, ringA = warpRingA, ringB = warpRingB, ringC = warpRingC;
    const float sample = oscSample, granular = oscGranular, spectral = oscSpectral;
    // The sources come before their reader, after it, in chains both ways, from the reader itself
    // and in rings. In a ring no order puts each oscillator after its source: with A from B and B
    // from A, whichever is rendered first needs values the other has not produced yet.
    const std::vector<Case> cases {
        { "A from a later B", { { "oA_w1type", fmB }, { "oA_w1amt", 0.7f } }, {} },
        { "B and C from an earlier A",
          { { "oB_w1type", fmA }, { "oB_w1amt", 0.5f }, { "oC_w2type", ringA }, { "oC_w2amt", 0.8f } },
          {} },
        { "a chain C into B into A",
          { { "oA_w1type", fmB }, { "oA_w1amt", 0.6f }, { "oB_w2type", ringC }, { "oB_w2amt", 1.0f },
            { "oB_uni", 5.0f } },
          {} },
        { "a chain A into B into C",
          { { "oC_w1type", fmB }, { "oC_w1amt", 0.6f }, { "oB_w1type", fmA }, { "oB_w1amt", 0.9f } },
          {} },
        { "A from itself and from C",
          { { "oA_w1type", fmA }, { "oA_w1amt", 0.4f }, { "oA_w2type", ringC }, { "oA_w2amt", 0.5f } },
          {} },
        { "B from itself and A from B",
          { { "oB_w1type", fmB }, { "oB_w1amt", 0.8f }, { "oA_w2type", ringB }, { "oA_w2amt", 0.6f } },
          {} },
        { "a ring: A from B, B from A",
          { { "oA_w1type", fmB }, { "oA_w1amt", 0.5f }, { "oB_w1type", fmA }, { "oB_w1amt", 0.5f } },
          {} },
        { "a ring of three",
          { { "oA_w1type", fmB }, { "oA_w1amt", 0.5f }, { "oB_w1type", fmC }, { "oB_w1amt", 0.5f },
            { "oC_w2type", ringA }, { "oC_w2amt", 0.5f } },
          {} },
        { "FM from noise beside FM from B",
          { { "noise_on", 1.0f }, { "noise_level", 0.0f }, { "oA_w1type", (float) warpFmNoise }, { "oA_w1amt", 0.6f },
            { "oA_w2type", fmB }, { "oA_w2amt", 0.3f }, { "oC_w1type", (float) warpFmNoise }, { "oC_w1amt", 1.0f } },
          {} },
        { "a sample read position from C, a spectral B from the sample",
          { { "oA_mode", sample }, { "oA_sloop", 1.0f }, { "oA_w1type", fmC }, { "oA_w1amt", 0.7f },
            { "oB_mode", spectral }, { "oB_w1type", fmA }, { "oB_w1amt", 0.5f } },
          {} },
        { "grains ringed by a later B, B from C",
          { { "oA_mode", granular }, { "oA_gdens", 80.0f }, { "oA_gsize", 40.0f }, { "oA_w1type", fmB },
            { "oA_w1amt", 1.0f }, { "oA_w2type", ringB }, { "oA_w2amt", 0.9f }, { "oB_w1type", fmC },
            { "oB_w1amt", 0.4f } },
          {} },
        { "a source that stops while its readers play on",
          { { "oA_w1type", fmC }, { "oA_w1amt", 0.8f }, { "oB_w2type", ringC }, { "oB_w2amt", 0.7f } },
          { { "oC_on", 0.0f } } },
        { "readers of a source that never sounds",
          { { "oC_on", 0.0f }, { "oA_w1type", fmC }, { "oA_w1amt", 0.8f }, { "oB_w2type", ringC }, { "oB_w2amt", 0.6f } },
          {} },
        { "a source that starts while its readers play on",
          { { "oC_on", 0.0f }, { "oA_w1type", ringC }, { "oA_w1amt", 1.0f }, { "oB_w1type", fmA },
            { "oB_w1amt", 0.7f } },
          { { "oC_on", 1.0f } } },
    };

    waitForTable (0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> results[2];
        // Pass 0 is the render in order and pass 1 the sample-by-sample reference. Each pass
        // builds its own patch and engine, so no voice state leaks from one to the other.
        for (int reference = 0; reference < 2; ++reference)
        {
            auto s = plainOscillatorPatch();
            for (const auto& [id, value] : three)
                s.set (id, value);
            // Every oscillator on the one table the test waits for: a table still being built
            // would let the two renders read different frames.
            s.set ("oA_table", 0.0f).set ("oB_table", 0.0f).set ("oC_table", 0.0f);
            s.set ("oA_pos", 0.4f).set ("oA_smooth", 1.0f).set ("oA_width", 0.8f);
            // Applied after `three`, so a case can override it: "oC_on" at 0 here wins over the 1
            // set above.
            for (const auto& [id, value] : c.settings)
                s.set (id, value);
            Engine engine;
            engine.prepare (48000.0, 512);
            engine.sampleBySampleSources = reference == 1;
            // Channel 1 runs at twice the rate of channel 0 (0.04 against 0.02 radians a frame),
            // so swapped or merged channels would change the samples.
            engine.sampleSlots[0] =
                makeSlot (20000, [] (int ch, int i) { return std::sin (0.02f * (float) i * (float) (ch + 1)); }, 2);
            auto& out = results[reference];
            out = renderEvents (engine, s, 3000, { { 0, on (48) }, { 37, on (60) } }, 300);
            for (const auto& [id, value] : c.later)
                s.set (id, value);
            // Same engine, so the held notes play on across the change of settings. Event times
            // count from the start of each call: the note-off at 1000 is sample 4000 of the joined
            // result, and note 60 is held to the end.
            const auto rest = renderEvents (engine, s, 3000, { { 1000, off (48) } }, 300);
            // The third argument keeps the existing content; without it the first 3000 samples
            // could be lost when the buffer grows.
            out.setSize (2, 6000, true);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, 3000, rest, ch, 0, 3000);
        }
        // Two silent renders would match as well, so the reference must be heard for the
        // comparison to mean something.
        EXPECT_GT (peak (results[1]), 0.01f);
        // Exact equality, with no tolerance. The first differing sample ends the whole test, so
        // the cases after it do not run.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 6000; ++i)
                ASSERT_EQ (results[0].getSample (ch, i), results[1].getSample (ch, i)) << "sample " << i;
    }
}
