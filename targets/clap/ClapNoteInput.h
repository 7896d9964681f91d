#pragma once

// Turns the note events of a CLAP block (CLAP notes and raw MIDI) into a juce::MidiBuffer for the
// processor. CLAP's wildcards (-1 in note id, channel or key) on note-off and choke release every
// held note they match, so it keeps a fixed table of the notes it has started.
// Audio thread only; allocation-free once prepare has run.

#include "ClapAbi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace ag::clap
{

class NoteInput
{
public:
    // Reserves the MIDI buffer (main thread, in activate).
    void prepare();

    // Forgets held notes (reset, deactivate).
    void reset() noexcept { numHeld = 0; }

    // Adds the event to midi at sampleOffset when it is a note, note expression or MIDI event of
    // our one note port; anything else is ignored.
    void add (const clap_event_header_t& event, int sampleOffset, juce::MidiBuffer& midi) noexcept;

private:
    struct HeldNote
    {
        int32_t noteId;
        int16_t channel;
        int16_t key;
    };

    void noteOn (const clap_event_note_t& note, int offset, juce::MidiBuffer& midi) noexcept;
    void noteOff (const clap_event_note_t& note, int offset, juce::MidiBuffer& midi) noexcept;
    void expression (const clap_event_note_expression_t& e, int offset, juce::MidiBuffer& midi) noexcept;
    void midiEvent (const clap_event_midi_t& e, int offset, juce::MidiBuffer& midi) noexcept;
    void write (const uint8_t* bytes, int size, int offset, juce::MidiBuffer& midi) noexcept;

    static constexpr int maxHeld = 256;
    std::array<HeldNote, maxHeld> held{};
    int numHeld = 0;

    int usedBytes = 0;

public:
    // Each MidiBuffer event costs its bytes plus a 6-byte header; events beyond the reserved
    // space are dropped rather than allocated for on the audio thread.
    static constexpr int reservedBytes = 64 * 1024;

    // Call when the MIDI buffer is cleared for a new sub-block.
    void bufferCleared() noexcept { usedBytes = 0; }
};

} // namespace ag::clap
