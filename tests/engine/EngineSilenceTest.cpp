// Silence between notes: the render may skip racks that rest, and the first note after any
// stretch of silence must come out as it would have without the skip.

#include "EngineTestSupport.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
constexpr double rate = 48000.0;

// Short notes with long silences between them (long enough for any release to end), each next
// note at an odd sample so that it starts inside a chunk.
std::vector<Event> notesWithSilences()
{
    return { { 0, on (60) },          { 4800, off (60) },  { 240007, on (64, 90) }, { 245000, off (64) },
             { 480321, on (67, 70) }, { 481000, on (55) }, { 490000, off (67) },    { 490001, off (55) },
             { 700003, on (72) },     { 704000, off (72) } };
}
constexpr int scoreLength = 760000;

struct Render
{
    juce::AudioBuffer<float> audio;
    uint64_t silentChunks = 0;
    float lastLfoDisplay = 0.0f;
};

Render render (const Snapshot& patch, bool skipsSilence, int block, Transport transport)
{
    Engine engine;
    engine.skipsSilence = skipsSilence;
    engine.prepare (rate, 512);
    Render r;
    r.audio = renderEvents (engine, patch, scoreLength, notesWithSilences(), block, transport);
    r.silentChunks = engine.getSilentChunks();
    r.lastLfoDisplay = engine.lfoDisplay[0].load();
    return r;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                return i;
    return -1;
}

// Things that keep moving through silence: a free LFO on the master level and one on a rack
// setting, the random per-note source, drift.
Snapshot movingPatch()
{
    Snapshot s;
    s.set ("drift", 1.0f).set ("l1_sync", 0.0f).set ("l1_rate", 0.37f).set ("l2_shape", 5.0f).set ("l2_sync", 0.0f);
    s.set ("l2_rate", 3.0f);
    s.set ("mx1_src", (float) ModSources::lfo1).set ("mx1_dst", (float) destinationOf ("master")).set ("mx1_amt", 0.3f);
    s.set ("mx2_src", (float) ModSources::random)
        .set ("mx2_dst", (float) destinationOf ("oA_fine"))
        .set ("mx2_amt", 0.3f);
    s.set ("mx3_src", (float) ModSources::lfo1 + 1)
        .set ("mx3_dst", (float) destinationOf ("fxM_dly_mix"))
        .set ("mx3_amt", 0.4f);
    return s;
}
} // namespace

// Each sound design renders the same score with the skip allowed and with it forbidden: every
// sample must be the same. Where every rack is switched off the skip must also have happened.
TEST (EngineSilence, NotesAfterLongSilencesSoundAsWithoutTheSkip)
{
    struct Case
    {
        const char* name;
        std::function<void (Snapshot&)> design;
        bool racksRest; // every module switched off, so silent chunks are skipped
    };
    const Case cases[] = {
        { "init patch", [] (Snapshot&) {}, true },
        { "LFOs, drift and random moving through silence", [] (Snapshot& s) { s = movingPatch(); }, true },
        { "arpeggiator on a free clock", [] (Snapshot& s) { s.set ("arp_on", 1.0f).set ("arp_rate", 3.0f); }, true },
        { "groove gate", [] (Snapshot& s) { s.set ("gate_on", 1.0f).set ("gate_pat", 2.0f).set ("gate_depth", 0.8f); },
          false },
        { "delay tail on the master rack",
          [] (Snapshot& s)
          {
              s = movingPatch();
              s.set ("fxM_dly_on", 1.0f).set ("fxM_dly_fb", 0.7f).set ("fxM_dly_mix", 0.5f);
          },
          false },
        { "hall on bus A's rack",
          [] (Snapshot& s) { s.set ("fxA_rev_on", 1.0f).set ("fxA_rev_type", 2.0f).set ("oA_bus", 1.0f); }, false },
        { "rectifier switched off after use",
          [] (Snapshot& s) { s.set ("fxM_dist_on", 0.0f).set ("fxM_dist_mode", 4.0f).set ("fxM_dly_on", 0.0f); },
          true },
    };

    Transport playing;
    playing.isPlaying = true;
    playing.bpm = 97.0;
    for (const auto& c : cases)
    {
        Snapshot patch;
        c.design (patch);
        for (const auto& [block, transport] : { std::pair{ 512, Transport{} }, std::pair{ 333, playing } })
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (block) +
                          (transport.isPlaying ? ", playing" : ", stopped"));
            const auto skipped = render (patch, true, block, transport);
            const auto full = render (patch, false, block, transport);
            EXPECT_TRUE (identical (skipped.audio, full.audio))
                << "first difference at sample " << firstDifference (skipped.audio, full.audio);
            EXPECT_EQ (skipped.lastLfoDisplay, full.lastLfoDisplay);
            EXPECT_EQ (full.silentChunks, 0u);
            if (c.racksRest)
                EXPECT_GT (skipped.silentChunks, (uint64_t) scoreLength / block / 2) << "most of the score is silence";
            EXPECT_GT (skipped.audio.getMagnitude (700003, 4000), 0.0f) << "the last note sounds";
        }
    }
}

// A rack that holds something is never skipped while it does: a delay fed one note keeps
// echoing after the voice has ended, and the echoes come out.
TEST (EngineSilence, ADelayTailPlaysOnAfterTheVoiceEnds)
{
    Snapshot patch;
    patch.set ("fxM_dly_on", 1.0f).set ("fxM_dly_fb", 0.8f).set ("fxM_dly_mix", 1.0f).set ("fxM_dly_time", 6.0f);
    Engine engine;
    engine.prepare (rate, 512);
    const auto out = renderEvents (engine, patch, 144000, { { 0, on (60) }, { 2400, off (60) } });
    EXPECT_EQ (engine.countActiveVoices(), 0);
    EXPECT_GT (out.getMagnitude (90000, 40000), 0.0f);
    EXPECT_EQ (engine.getSilentChunks(), 0u);
}
