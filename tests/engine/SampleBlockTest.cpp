// The sample modes rendered a sub-block at a time must give the samples and leave the state of
// the reference that renders every oscillator sample by sample: across loop ends and the sound's
// end, in reverse, with FM read offsets that reach past either edge, amplitude warps that sound
// after the end, and sounds that hold non-finite samples.

#include "VoiceRenderTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "engine/Warp.h"
#include "engine/WavetableBank.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// Comparing raw bits is stricter than == on floats: 0.0f and -0.0f differ here, while a NaN
// matches a NaN with the same bits. The cases with non-finite samples depend on that, since NaN ==
// NaN is false.
uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Read positions are doubles and are compared at full width; narrowing them to float first would
// hide a small drift.
uint64_t bitsOf (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// The table in the test fills this by position, so the order of the fields matters. Rows that stop
// after the block size leave both flags false.
struct Case
{
    const char* what;
    Settings settings;
    int frames = 20000; // of the sound
    int note = 60;
    // Must not exceed the 512 given to engine.prepare. Sizes such as 37 do not divide a piece of
    // 1200 frames, so block edges fall at uneven places.
    int block = 512; // the host's block
    bool multisample = false;
    bool nonFinite = false; // a NaN and an infinity in the sound
};

// A stereo sound whose channels differ, so that a swapped or shifted read shows.
std::shared_ptr<SampleSlot> soundFor (const Case& c)
{
    // Channel 0 is a sine advancing 0.013 rad per frame; channel 1 advances 0.026 and sits 0.1
    // higher.
    auto slot = makeSlot (
        c.frames,
        [] (int ch, int i) { return 0.8f * std::sin (0.013f * (float) i * (float) (ch + 1)) + 0.1f * (float) ch; }, 2);
    // The two bad values lie in different channels and at different places: with 3000 frames, the
    // NaN is at frame 1000 of channel 0 and the infinity at frame 2000 of channel 1.
    if (c.nonFinite)
    {
        slot->audio.setSample (0, c.frames / 3, std::numeric_limits<float>::quiet_NaN());
        slot->audio.setSample (1, 2 * c.frames / 3, std::numeric_limits<float>::infinity());
    }
    // The region gets a buffer built from the finished slot audio, so this step has to follow the
    // writes above. With 8000 frames the region loops from 2000 to 2333 and has an offset of 1000.
    if (c.multisample)
    {
        SampleRegion region;
        region.audio = std::make_shared<juce::AudioBuffer<float>> (slot->audio);
        region.sampleRate = 44100.0;
        region.gain = 0.7f;
        region.loopMode = 1;
        region.loopStart = c.frames / 4;
        region.loopEnd = c.frames / 4 + 333;
        region.offset = c.frames / 8;
        slot->multisample = true;
        slot->regions = { region };
    }
    return slot;
}

// Asks for the table, then polls until it is ready, for at most 1000 waits of 10 ms, about ten
// seconds. It returns nothing, so a caller cannot tell a timeout from success.
void waitForTable (int index)
{
    getWavetable (index);
    for (int i = 0; i < 1000 && !isWavetableReady (index); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

// What one render leaves behind. The vectors hold one entry per rendered piece, taken after it, so
// index p means the same moment in both runs.
struct Playback
{
    juce::AudioBuffer<float> out;
    std::vector<double> positions;
    std::vector<int> finished;
    std::vector<float> lastOutputs;
};
} // namespace

// Renders each case twice, on two new engines with equal patches, sounds and events, and requires
// the same bits in the audio and in the oscillator's state.
TEST (SampleBlock, SubBlocksMatchSampleBySample)
{
    const float fmB = warpFmB, fmC = warpFmC, fmNoise = warpFmNoise, ringA = warpRingA, ringB = warpRingB;
    const float rectify = warpRectify, tube = warpTubeDrive, crush = warpBitcrush;
    // B is a wavetable at a fifth, loud enough to push A's read position 300 frames either way.
    const Settings withB{ { "oB_on", 1.0f }, { "oB_semi", 7.0f }, { "oB_level", 0.6f }, { "oB_table", 0.0f } };
    // Takes the first list by value, so withB stays unchanged for the next row that extends it.
    auto join = [] (Settings a, const Settings& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases{
        { "a short loop that wraps inside sub-blocks",
          { { "oA_sloop", 1.0f }, { "oA_slstart", 0.3f }, { "oA_slend", 0.305f }, { "oA_srate", 1.37f } },
          20000,
          67,
          100 },
        { "the end of a short sound, rectified after it",
          { { "oA_sloop", 0.0f }, { "oA_srate", 1.33f }, { "oA_w1type", rectify }, { "oA_w1amt", 0.6f } },
          3001,
          64,
          37 },
        { "reverse through a loop",
          { { "oA_srev", 1.0f },
            { "oA_sloop", 1.0f },
            { "oA_slstart", 0.8f },
            { "oA_slend", 0.83f },
            { "oA_srate", 1.77f } },
          20000,
          55,
          512 },
        { "a loop to the last frame of the sound",
          { { "oA_sloop", 1.0f }, { "oA_slstart", 0.9f }, { "oA_slend", 1.0f }, { "oA_srate", 1.7f } },
          4000,
          62,
          96 },
        { "reverse with a step longer than the loop",
          { { "oA_srev", 1.0f },
            { "oA_sloop", 1.0f },
            { "oA_slstart", 0.5f },
            { "oA_slend", 0.5f },
            { "oA_srate", 2.0f } },
          20000,
          127,
          512 },
        { "a step longer than the loop",
          { { "oA_sloop", 1.0f }, { "oA_slstart", 0.25f }, { "oA_slend", 0.25f }, { "oA_srate", 1.9f } },
          20000,
          125,
          512 },
        { "reverse to the start of a short sound",
          { { "oA_srev", 1.0f },
            { "oA_sloop", 0.0f },
            { "oA_srate", 1.9f },
            { "oA_w2type", tube },
            { "oA_w2amt", 0.5f } },
          2500,
          60,
          64 },
        { "FM from B past both edges of a looped sound",
          join (withB, { { "oA_sloop", 1.0f },
                         { "oA_slstart", 0.0f },
                         { "oA_slend", 1.0f },
                         { "oA_w1type", fmB },
                         { "oA_w1amt", 1.0f } }),
          700, 60, 512 },
        { "two FM warps from one source, the second taking the first's amount",
          join (withB, { { "oA_sloop", 1.0f },
                         { "oA_w1type", fmB },
                         { "oA_w1amt", 0.3f },
                         { "oA_w2type", fmB },
                         { "oA_w2amt", 0.9f } }),
          20000, 60, 512 },
        { "FM from the noise and from C, ringed into B",
          join (withB, { { "noise_on", 1.0f },
                         { "noise_level", 0.0f },
                         { "oA_w1type", fmNoise },
                         { "oA_w1amt", 0.8f },
                         { "oA_w2type", fmC },
                         { "oA_w2amt", 0.5f },
                         { "oC_on", 1.0f },
                         { "oC_oct", 1.0f },
                         { "oC_table", 0.0f },
                         { "oB_w1type", ringA },
                         { "oB_w1amt", 1.0f } }),
          20000, 48, 200 },
        { "a ring from a later oscillator and a bit crusher on a slice",
          join (withB, { { "oA_sslices", 3.0f },
                         { "oA_sloop", 0.0f },
                         { "oA_w1type", ringB },
                         { "oA_w1amt", 0.9f },
                         { "oA_w2type", crush },
                         { "oA_w2amt", 0.7f } }),
          20000, 40, 512 },
        { "non-finite samples in a loop, read through FM and ringed into B",
          join (withB, { { "oA_sloop", 1.0f },
                         { "oA_w1type", fmC },
                         { "oA_w1amt", 0.2f },
                         { "oC_on", 1.0f },
                         { "oC_table", 0.0f },
                         { "oB_w2type", ringA },
                         { "oB_w2amt", 1.0f } }),
          3000, 60, 256, false, true },
        { "a looped region of a multisample", { { "oA_mode", (float) oscMultisample } }, 8000, 60, 300, true },
    };

    // Oscillators B and C play table 0 in several cases. Waiting before the first render keeps a
    // table that arrives late from making the two runs differ.
    waitForTable (0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Playback runs[2];
        // runs[0] is the sub-block render and runs[1] the sample-by-sample reference.
        for (int reference = 0; reference < 2; ++reference)
        {
            auto s = plainOscillatorPatch();
            s.set ("oA_mode", (float) oscSample).set ("oA_skey", 1.0f).set ("oA_ssnap", 0.0f);
            // Applied after the base settings, so a case can replace them: the multisample row
            // overrides oA_mode this way.
            for (const auto& [id, value] : c.settings)
                s.set (id, value);
            Engine engine;
            engine.prepare (48000.0, 512);
            // The only setting that differs between the two runs.
            engine.sampleBySampleSources = reference == 1;
            engine.sampleSlots[0] = soundFor (c);
            auto& run = runs[reference];
            // 8 pieces of 1200 make 9600 frames, 0.2 s at 48 kHz.
            constexpr int pieces = 8, pieceLength = 1200;
            run.out.setSize (2, pieces * pieceLength);
            for (int piece = 0; piece < pieces; ++piece)
            {
                std::vector<Event> events;
                if (piece == 0)
                    events.push_back ({ 0, on (c.note) });
                // Event times count from the start of the piece, so the note ends at frame 6 *
                // 1200 + 500 = 7700 and the last 1900 frames cover what follows the release.
                if (piece == pieces - 2)
                    events.push_back ({ 500, off (c.note) });
                // The same engine carries on from piece to piece; stopping between them lets the
                // state be read along the way.
                const auto b = renderEvents (engine, s, pieceLength, events, c.block);
                for (int ch = 0; ch < 2; ++ch)
                    run.out.copyFrom (ch, piece * pieceLength, b, ch, 0, pieceLength);
                const auto& osc = engine.getVoice (0).oscillators[0];
                run.positions.push_back (osc.position);
                run.finished.push_back (osc.finished ? 1 : 0);
                run.lastOutputs.push_back (osc.lastOutput);
            }
        }
        // Two silent renders would match bit for bit, so the reference must be audible for the
        // comparison to mean anything.
        EXPECT_GT (peak (runs[1].out), 0.01f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < runs[0].out.getNumSamples(); ++i)
                ASSERT_EQ (bitsOf (runs[0].out.getSample (ch, i)), bitsOf (runs[1].out.getSample (ch, i)))
                    << "channel " << ch << " sample " << i;
        // State can differ before it is heard, so it is compared after every piece. EXPECT carries
        // on, showing in which pieces the runs disagree.
        for (size_t p = 0; p < runs[0].positions.size(); ++p)
        {
            EXPECT_EQ (bitsOf (runs[0].positions[p]), bitsOf (runs[1].positions[p])) << "piece " << p;
            EXPECT_EQ (runs[0].finished[p], runs[1].finished[p]) << "piece " << p;
            EXPECT_EQ (bitsOf (runs[0].lastOutputs[p]), bitsOf (runs[1].lastOutputs[p])) << "piece " << p;
        }
    }
}
