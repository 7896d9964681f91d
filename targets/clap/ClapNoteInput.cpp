/*
 * Turns CLAP note, expression and MIDI events into MIDI messages in a juce::MidiBuffer. add picks
 * the handler by event type, and the handlers send their bytes through write, which enforces a
 * byte budget. Notes begun by noteOn are also entered in the held table, so that noteOff and
 * expression can resolve wildcards and note ids, which MIDI cannot carry. prepare clears the table
 * and the budget count.
 */
#include "ClapNoteInput.h"

#include <cmath>

namespace ag::clap
{
namespace
{
bool isOurPort (int port) noexcept
{
    // -1 is CLAP's wildcard for any port, so it includes port 0.
    return port == 0 || port == -1;
}

bool validChannel (int channel) noexcept
{
    // The wildcard -1 fails here and in validKey, as a MIDI message needs an exact channel and
    // key.
    return channel >= 0 && channel < 16;
}

bool validKey (int key) noexcept
{
    return key >= 0 && key < 128;
}

uint8_t velocityByte (double velocity) noexcept
{
    // NaN and infinity cannot be rounded to a meaningful integer, so they get a fixed velocity.
    // Finite values scale by 127: 0.5 gives 63.5 and so 64, and anything above 1.0 ends at 127.
    if (!std::isfinite (velocity))
        return 100;
    // A note-on of velocity 0 would be read as a note-off, so the quietest note-on is 1.
    return (uint8_t) juce::jlimit (1, 127, (int) std::lround (velocity * 127.0));
}

bool matches (int32_t wanted, int32_t actual) noexcept
{
    // The wildcard works on the wanted side only: a held note with id -1 is not matched by a
    // request for id 5.
    return wanted == -1 || wanted == actual;
}
} // namespace

void NoteInput::prepare()
{
    // Resetting the count is enough, since entries at or beyond numHeld are never read.
    numHeld = 0;
    usedBytes = 0;
}

void NoteInput::add (const clap_event_header_t& event, int sampleOffset, juce::MidiBuffer& midi) noexcept
{
    // Type numbers have their core meaning only within the core space; another space may reuse
    // them.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    switch (event.type)
    {
        case CLAP_EVENT_NOTE_ON:
            // The header's size must cover the full struct before the cast, or the handler would
            // read past the event.
            if (event.size >= sizeof (clap_event_note_t))
                noteOn (reinterpret_cast<const clap_event_note_t&> (event), sampleOffset, midi);
            break;
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            if (event.size >= sizeof (clap_event_note_t))
                noteOff (reinterpret_cast<const clap_event_note_t&> (event), sampleOffset, midi);
            break;
        case CLAP_EVENT_NOTE_EXPRESSION:
            if (event.size >= sizeof (clap_event_note_expression_t))
                expression (reinterpret_cast<const clap_event_note_expression_t&> (event), sampleOffset, midi);
            break;
        case CLAP_EVENT_MIDI:
            if (event.size >= sizeof (clap_event_midi_t))
                midiEvent (reinterpret_cast<const clap_event_midi_t&> (event), sampleOffset, midi);
            break;
        default: break;
    }
}

void NoteInput::noteOn (const clap_event_note_t& note, int offset, juce::MidiBuffer& midi) noexcept
{
    if (!isOurPort (note.port_index) || !validChannel (note.channel) || !validKey (note.key))
        return;

    // The low four bits of the status byte are the channel: channel 2 gives 0x92.
    const uint8_t bytes[] = { (uint8_t) (0x90 | note.channel), (uint8_t) note.key, velocityByte (note.velocity) };
    write (bytes, 3, offset, midi);

    // When the table is full the note is still sent, but wildcard releases and expressions cannot
    // find it.
    if (numHeld < maxHeld)
        held[(size_t) numHeld++] = { note.note_id, note.channel, note.key };
}

void NoteInput::noteOff (const clap_event_note_t& note, int offset, juce::MidiBuffer& midi) noexcept
{
    if (!isOurPort (note.port_index))
        return;

    // Release velocity may be 0, unlike a note-on's; a choke has none.
    const uint8_t velocity = note.header.type == CLAP_EVENT_NOTE_OFF && std::isfinite (note.velocity)
                                 ? (uint8_t) juce::jlimit (0, 127, (int) std::lround (note.velocity * 127.0))
                                 : 0;
    const auto release = [&] (int channel, int key)
    {
        const uint8_t bytes[] = { (uint8_t) (0x80 | channel), (uint8_t) key, velocity };
        write (bytes, 3, offset, midi);
    };

    bool releasedAny = false;
    // Walks backwards because a match is removed by moving the last entry into its slot. That
    // entry has already been tested, so none is skipped: with three held and a match at 0, entry 2
    // moves to 0 and the loop ends. A request with -1 for id, channel and key releases the whole
    // table.
    for (int i = numHeld; --i >= 0;)
    {
        const auto h = held[(size_t) i];
        if (matches (note.note_id, h.noteId) && matches (note.channel, h.channel) && matches (note.key, h.key))
        {
            release (h.channel, h.key);
            held[(size_t) i] = held[(size_t) --numHeld];
            releasedAny = true;
        }
    }

    // A note we did not see start (or one past the table) is released all the same when the
    // host names it exactly.
    if (!releasedAny && validChannel (note.channel) && validKey (note.key))
        release (note.channel, note.key);
}

void NoteInput::expression (const clap_event_note_expression_t& e, int offset, juce::MidiBuffer& midi) noexcept
{
    // Pressure is the one expression the processor's MIDI intake has a message for.
    if (e.expression_id != CLAP_NOTE_EXPRESSION_PRESSURE || !isOurPort (e.port_index) || !std::isfinite (e.value))
        return;

    const auto amount = (uint8_t) juce::jlimit (0, 127, (int) std::lround (e.value * 127.0));
    // Sends one polyphonic aftertouch message per matching held note, so a single wildcard event
    // can produce several. Unlike noteOff there is no fallback for notes that are not in the
    // table.
    for (int i = 0; i < numHeld; ++i)
    {
        const auto h = held[(size_t) i];
        if (matches (e.note_id, h.noteId) && matches (e.channel, h.channel) && matches (e.key, h.key))
        {
            const uint8_t bytes[] = { (uint8_t) (0xA0 | h.channel), (uint8_t) h.key, amount };
            write (bytes, 3, offset, midi);
        }
    }
}

void NoteInput::midiEvent (const clap_event_midi_t& e, int offset, juce::MidiBuffer& midi) noexcept
{
    if (e.port_index != 0)
        return;

    const uint8_t status = e.data[0];
    // Running status and sysex have no place in a 3-byte CLAP MIDI event.
    if (status < 0x80 || status == 0xf0 || status == 0xf7)
        return;

    // The length depends on the status: a program change has 2 bytes, so only data[1] is checked
    // and the third byte is ignored. A data byte with its top bit set would read as a new status,
    // so the whole event is dropped.
    const int size = juce::MidiMessage::getMessageLengthFromFirstByte (status);
    for (int i = 1; i < size; ++i)
        if (e.data[i] >= 0x80)
            return;

    write (e.data, size, offset, midi);
}

void NoteInput::write (const uint8_t* bytes, int size, int offset, juce::MidiBuffer& midi) noexcept
{
    // The 6 bytes are what MidiBuffer stores with each message, a 4-byte position and a 2-byte
    // length, so a note costs 9. A message that would exceed reservedBytes is dropped whole, never
    // cut short.
    const int cost = size + 6;
    if (usedBytes + cost > reservedBytes)
        return;
    usedBytes += cost;
    midi.addEvent (bytes, size, offset);
}

} // namespace ag::clap
