#pragma once

// Helpers for the voice-source tests: patches with one oscillator alone and filters out of the
// way, sample slots built in memory, and the voice playing a note.

#include "EngineTestSupport.h"

#include <functional>
#include <memory>

namespace ag::test
{

// Oscillator A alone, straight to the main bus, no filter, full velocity sensitivity off, a flat
// envelope: what comes out is the oscillator itself.
inline Snapshot plainOscillatorPatch()
{
    Snapshot s;
    s.set ("f1_on", 0.0f).set ("f2_on", 0.0f).set ("velo", 0.0f).set ("master", 0.0f);
    s.set ("e1_a", 0.0f).set ("e1_h", 0.0f).set ("e1_d", 0.0f).set ("e1_s", 1.0f).set ("e1_r", 0.0f);
    s.set ("oA_rand", 0.0f).set ("oA_det", 0.0f).set ("oA_level", 1.0f);
    return s;
}

// A slot of `frames` frames whose channel c holds fill (c, i); mono unless channels is 2.
inline std::shared_ptr<SampleSlot> makeSlot (int frames, const std::function<float (int, int)>& fill,
                                             int channels = 1, double rate = 48000.0)
{
    auto slot = std::make_shared<SampleSlot>();
    slot->sampleRate = rate;
    slot->audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            slot->audio.setSample (c, i, fill (c, i));
    return slot;
}

inline std::shared_ptr<SampleSlot> rampSlot (int frames)
{
    return makeSlot (frames, [frames] (int, int i) { return (float) i / (float) std::max (frames, 1); });
}

inline const Voice* soundingVoice (const Engine& engine, int note)
{
    for (int v = 0; v < kNumVoices; ++v)
        if (engine.getVoice (v).active && engine.getVoice (v).note == note)
            return &engine.getVoice (v);
    return nullptr;
}

} // namespace ag::test
