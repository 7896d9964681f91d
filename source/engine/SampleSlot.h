#pragma once

// One loaded sound an oscillator can play: a single audio file, a built-in sample or an SFZ
// instrument, with the analysis every loader runs last.
//
// Threads: a slot is built and analysed completely on the message thread, then shared through
// std::shared_ptr with the processor, the engine, bounce jobs and the editor. From the moment it
// is shared nobody writes it, so every reader (the audio thread included) reads it without locks.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace ag
{

struct Wavetable;

// One SFZ region of a multisample slot. Key and velocity ranges are inclusive; frame positions
// are frames of the region's own buffer.
struct SampleRegion
{
    std::shared_ptr<juce::AudioBuffer<float>> audio; // regions of one load naming one file share it
    double sampleRate = 44100.0;
    int loKey = 0;
    int hiKey = 127;
    int loVel = 0;
    int hiVel = 127;
    int keyCenter = 60;
    float tuneCents = 0.0f;
    float gain = 1.0f;
    int loopMode = 0; // 0 no loop, 1 continuous, 2 while the key is held, 3 one shot
    int loopStart = 0;
    int loopEnd = 0; // inclusive; the loader sets it to the last frame unless the file says otherwise
    int offset = 0;
};

struct SampleSlot
{
    // Out of line, so the tables' type need not be complete for users of this header.
    SampleSlot();
    ~SampleSlot();

    SampleSlot (const SampleSlot&) = delete;
    SampleSlot& operator= (const SampleSlot&) = delete;

    juce::String name;               // file name without extension, or the built-in sample's name
    juce::String path;               // full path, or "factory:" + index; saved as the slot's state
    juce::AudioBuffer<float> audio;  // one or two channels
    double sampleRate = 44100.0;
    std::vector<int> zeroCrossings;  // ascending frames i where channel 0 rises: [i-1] <= 0 < [i]
    std::vector<int> slices;         // ascending start frames of the detected hits
    std::unique_ptr<Wavetable> wavetable;     // the sound cut into frames; wavetable choice 128
    std::unique_ptr<Wavetable> spectralTable; // resynthesised spectrum for the Spectral mode
    int transientStart = 0;
    int transientLength = 0;         // at most 0.04 s
    std::vector<SampleRegion> regions; // SFZ regions in file order; empty for a single sound
    // audio's two channels side by side, frame by frame (left, right, left, right...; a mono
    // sound's channel twice): the granular cloud reads a frame of both in one load. Empty for a
    // sound longer than maxFramePairs frames, which the cloud then reads channel by channel.
    std::vector<float> framePairs;
    static constexpr int maxFramePairs = 1 << 22;
    bool multisample = false;

    // Fills zeroCrossings, slices, the transient window and the tables from audio and
    // sampleRate. Every loader calls it last, after audio, sampleRate, name and path are set.
    void analyse();

    // The region that plays a note: the first whose ranges hold both, else among those holding
    // the velocity the one whose key range is nearest. Null when no region holds the velocity.
    const SampleRegion* findRegion (int note, int velocity) const noexcept;

    // The zero crossing nearest to frame (a tie goes to the later one); frame itself when there
    // are none. Audio-thread safe.
    int nearestZeroCrossing (int frame) const noexcept;

    // Whether the sound can be played frame by frame as a wavetable: a single sound of 1 to 256
    // whole cycles of 2048 frames.
    bool isWavetableShaped() const noexcept;

    // Writes the slice score (one note per detected hit) as a standard MIDI file; false when
    // there are no slices or the file could not be written. writeSliceScore (SliceScore.h) tells
    // the two apart.
    bool exportSlicesAsMidi (const juce::File& target, double bpm) const;

private:
    void buildTables();
};

// nearestZeroCrossing of the frame last asked of one slot, kept: a sounding note's loop points ask
// the same of the same slot every sub-block. Plain values for one owner on the audio thread; the
// owner calls forget () whenever the slot it asks may be another one at the same address.
struct RepeatedZeroCrossing
{
    const SampleSlot* sound = nullptr;
    int frame = 0, crossing = 0;

    int operator() (const SampleSlot& slot, int atFrame) noexcept
    {
        if (sound != &slot || frame != atFrame)
        {
            crossing = slot.nearestZeroCrossing (atFrame);
            sound = &slot;
            frame = atFrame;
        }
        return crossing;
    }
    void forget() noexcept { sound = nullptr; }
};

// A new analysed slot holding one audio file, or null with error set (the reader's message).
std::shared_ptr<SampleSlot> loadSampleFile (const juce::File& file, juce::AudioFormatManager& formats,
                                            juce::String& error);

} // namespace ag
