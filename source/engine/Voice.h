#pragma once

// One of the engine's sixteen voices: the note it plays, its own modulated copy of the
// parameters, four envelopes, ten LFOs, three oscillators, sub, noise, two filters and its
// random generator. The engine owns them in a fixed heap array and drives them on the rendering
// thread only.

#include "Envelope.h"
#include "Lfo.h"
#include "ParameterSnapshot.h"
#include "SampleSlot.h"
#include "VoiceFilter.h"

#include <cstdint>
#include <memory>

namespace ag
{

struct Wavetable;

// One grain of a granular cloud: a windowed stretch of the sample read from `position`.
struct Grain
{
    bool active = false;
    double position = 0.0;  // read position in frames
    double increment = 1.0; // frames per output sample
    int age = 0;            // samples since the grain started
    int length = 1;         // grain length in samples
    int direction = 1;      // +1 forward, -1 reverse
    float panL = 1.0f;
    float panR = 1.0f;
    // The sin window as a rotation: sin and cos of pi x age / length and of one step, so the
    // window costs four multiplies per sample instead of a sine.
    double windowSin = 0.0, windowCos = 1.0;
    double stepSin = 0.0, stepCos = 1.0;
};

// Everything one oscillator carries from sample to sample and from sub-block to sub-block.
struct OscillatorState
{
    double phases[8] {};      // phase 0..1 of each unison copy (wavetable and spectral)
    double increments[8] {};  // phase advance per sample of each copy
    float unisonGainL[8] {};  // pan gains of each copy; 0 for a copy at or above half the rate
    float unisonGainR[8] {};
    int unisonCount = 1;      // copies in use, 1..8
    // What detune and width make of each copy: the pitch ratio 2^(spread x s) and the pan gains.
    // They change only with the count, detune and width, so the setup keeps them until one does.
    double unisonRatio[8] {};
    float unisonPanL[8] {}, unisonPanR[8] {};
    int spreadCount = 0;      // the count they were worked out for; 0 before the first setup
    float spreadDetune = 0.0f, spreadWidth = 0.0f;
    int level = 0;            // band-limit level of the wavetable, 0..7
    double position = 0.0;    // sample read position in frames
    double increment = 1.0;   // sample frames per output sample
    int start = 0, end = 0;   // the frame range being played (slice or whole sound)
    int direction = 1;        // +1 forward, -1 reverse
    bool finished = false;    // sample playback ended, or no sample
    const SampleRegion* region = nullptr; // the SFZ region chosen at note start
    Grain grains[24];
    float grainCountdown = 0.0f; // samples until the next grain
    int transientStart = 0;      // first frame of the sample's attack
    int transientRemaining = 0;  // attack samples still to play
    int transientLength = 1;     // attack length in samples
    double transientStep = 1.0;  // slot rate / engine rate
    double transientPos = 0.0;   // read position in the attack
    float driftValue = 0.0f, driftTarget = 0.0f;
    float prevGainL = 0.0f, prevGainR = 0.0f; // pan gains of the previous sub-block
    float gainL = 0.0f, gainR = 0.0f;         // pan gains of this sub-block
    float lastOutput = 0.0f;                   // (left + right) / 2 of the last sample

    float pitch = 60.0f; // this sub-block's pitch in semitones: offsets, drift, glide and bend

    // Resolved once per sub-block by the setup, so the per-sample code neither searches nor
    // looks anything up.
    bool sounding = false;
    int mode = 0; // `OscMode`
    int warp1 = 0, warp2 = 0;
    float warpAmount1 = 0.0f, warpAmount2 = 0.0f;
    const float* frameA = nullptr; // the level read in frame f0
    const float* frameB = nullptr; // the level read in frame f1 (used when morph > 0)
    float morph = 0.0f;
    const float* channelL = nullptr; // the audio being played (slot or region), channel 0
    const float* channelR = nullptr; // channel 1, or channel 0 again for a mono sound
    int frames = 0;
    float sampleGain = 1.0f;
    bool looping = false;
    int loopStart = 0, loopEnd = 0;
    int grainLength = 16;
    float grainNormalise = 1.0f;
    float transientGain = 0.0f;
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
    // The slot each oscillator started its note with, held for as long as the voice sounds so
    // a replaced slot is never read after it is freed. Dropped only when the next note starts
    // or the engine is reset, and never the last reference (see Engine.h).
    std::shared_ptr<SampleSlot> slots[3];
    VoiceFilter filters[2];
    double subPhase = 0.0;
    double subIncrement = 0.0;
    float subGainL = 0.0f, subGainR = 0.0f;
    float pink[7] {};         // the pink filter's states b0..b6
    float noiseLevel = 0.0f;  // the tone filter's state, or the held value of Digital noise
    float noiseCounter = 0.0f;
    float noiseValue = 0.0f;  // this sample's noise; the FM from Noise warp reads it
    SvfCoefficients wind;     // the Wind band-pass: a1..a3 per sub-block, two states
    float noiseGainL = 0.0f, noiseGainR = 0.0f;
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
