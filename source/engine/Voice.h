#pragma once

// One of the engine's sixteen voices: the note it plays, its own modulated copy of the
// parameters, four envelopes, ten LFOs and its random generator. The engine owns them in a fixed
// heap array and drives them on the rendering thread only.

#include "Envelope.h"
#include "Lfo.h"
#include "ParameterSnapshot.h"

#include <cstdint>

namespace ag
{

// Stand-in: the part of an oscillator's state that note start and modulation touch. The
// voice-source work replaces it with the full oscillator state (tables, unison, grains, warps).
struct OscillatorState
{
    double phases[8] {};    // unison phases, 0..1, drawn at note start
    int start = 0, end = 0; // frame range being played (slice or whole sound)
    int direction = 1;      // +1 forward, -1 reverse
    double position = 0.0;  // sample read position in frames
    bool finished = false;  // no sample, or playback ended
    float driftValue = 0.0f, driftTarget = 0.0f;
    float pitch = 60.0f;      // this sub-block's pitch in semitones: offsets, drift, glide and bend
    float lastOutput = 0.0f;  // (left + right) / 2 of the last sample
};

struct Voice
{
    Voice() noexcept;

    int note = -1;    // after scale snap
    int key = -1;     // as played; note-offs match this
    int channel = 1;  // MIDI channel at the start
    float velocity = 0.0f;
    bool held = false;   // the key is still down
    bool active = false; // renders; cleared when Env 1 ends
    uint64_t startOrder = 0;
    double pitch = 60.0;       // gliding toward targetPitch, semitones
    double targetPitch = 60.0;
    float params[kNumParameters] {}; // own copy with per-voice modulation applied
    Envelope envelopes[4];
    Lfo lfos[10];
    float random = 0.0f; // per-note value of the source Random
    OscillatorState oscillators[3];
    float filterOutput[2] {}; // stand-in: last output of each filter, (left + right) / 2
    double subPhase = 0.0;
    uint32_t randomState = 0x12345678u;

    // Slots the matrix changed in params last time, so the next sub-block restores only those
    // from the engine's raw values; a full copy is taken when raw itself changed (rawVersion).
    int modulatedSlots[16] {};
    int numModulated = 0;
    uint64_t rawVersion = 0;
};

// Slice key mapping: the frame range a note plays from a sound of `frames` frames. sliceChoice
// is the oscillator's `sslices` (0 Off, 1 Auto from `onsets`, 2..6 equal parts of 2 to 32);
// slices map upward from note 36 and repeat. With slicing off the range starts at `pos`.
void chooseSampleRange (int sliceChoice, const int* onsets, int numOnsets, int frames, int note, float pos,
                        int& start, int& end) noexcept;

} // namespace ag
