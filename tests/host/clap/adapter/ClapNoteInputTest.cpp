// CLAP notes and MIDI events as the processor receives them: one MIDI message each, wildcards
// releasing what they match, and malformed events dropped.

#include "ClapNoteInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds raw CLAP note, expression and MIDI events, feeds them one at a time to a NoteInput and
// compares a text form of the MidiBuffer it fills with the expected messages. The helpers write a
// well-formed header and core event space, so a test that wants a bad event spoils one field or
// passes a bad value. One NoteInput and one buffer serve a whole test: clearing the buffer drops
// messages already checked, while the notes that are still held stay known for the next wildcard.
clap_event_note_t note (uint16_t type, int32_t id, int16_t channel, int16_t key, double velocity = 0.8)
{
    clap_event_note_t e{};
    e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    e.note_id = id;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return e;
}

clap_event_midi_t midi (uint8_t a, uint8_t b, uint8_t c, uint16_t port = 0)
{
    clap_event_midi_t e{};
    e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    e.port_index = port;
    e.data[0] = a;
    e.data[1] = b;
    e.data[2] = c;
    return e;
}

// "on 0 60 102", "off 0 60", "at 1 64 63", ... for the messages in the buffer, with offsets.
std::vector<std::string> describe (const juce::MidiBuffer& buffer)
{
    std::vector<std::string> out;
    for (const auto m : buffer)
    {
        const auto msg = m.getMessage();
        std::string s;
        // JUCE reads a note-on with velocity 0 as a note-off, so such a message would come out as
        // "off" here. JUCE also counts channels from 1, and the text takes 1 away to match the
        // CLAP channel.
        if (msg.isNoteOn())
            s = "on " + std::to_string (msg.getChannel() - 1) + " " + std::to_string (msg.getNoteNumber()) + " " +
                std::to_string (msg.getVelocity());
        else if (msg.isNoteOff())
            s = "off " + std::to_string (msg.getChannel() - 1) + " " + std::to_string (msg.getNoteNumber());
        else if (msg.isAftertouch())
            s = "at " + std::to_string (msg.getChannel() - 1) + " " + std::to_string (msg.getNoteNumber()) + " " +
                std::to_string (msg.getAfterTouchValue());
        else
            s = "other";
        out.push_back (s + " @" + std::to_string (m.samplePosition));
    }
    return out;
}

class NoteInputTest : public ::testing::Test
{
protected:
    NoteInputTest()
    {
        input.prepare();
        buffer.ensureSize ((size_t) ag::clap::NoteInput::reservedBytes);
    }

    void add (const clap_event_header_t& e, int offset = 0) { input.add (e, offset, buffer); }

    ag::clap::NoteInput input;
    juce::MidiBuffer buffer;
};
} // namespace

TEST_F (NoteInputTest, NotesBecomeMidiAtTheirOffsets)
{
    // 0.8 x 127 is 101.6, which rounds to 102. The next event has velocity 0 and must arrive as 1,
    // because a MIDI note-on with velocity 0 means a release.
    add (note (CLAP_EVENT_NOTE_ON, 1, 0, 60, 0.8).header, 3);
    add (note (CLAP_EVENT_NOTE_ON, 2, 5, 64, 0.0).header, 4); // velocity 0 stays a note-on
    add (note (CLAP_EVENT_NOTE_OFF, 1, 0, 60).header, 10);
    EXPECT_EQ (describe (buffer), (std::vector<std::string>{ "on 0 60 102 @3", "on 5 64 1 @4", "off 0 60 @10" }));
}

TEST_F (NoteInputTest, WildcardsReleaseEveryMatchingNote)
{
    add (note (CLAP_EVENT_NOTE_ON, 1, 0, 60).header);
    add (note (CLAP_EVENT_NOTE_ON, 2, 0, 64).header);
    add (note (CLAP_EVENT_NOTE_ON, 3, 2, 60).header);
    add (note (CLAP_EVENT_NOTE_ON, 4, 3, 67).header);
    buffer.clear();

    // -1 matches anything, so this release fits ids 1 and 3, held on channels 0 and 2.
    add (note (CLAP_EVENT_NOTE_OFF, -1, -1, 60).header); // key 60 on any channel
    auto released = describe (buffer);
    // Both releases fall on offset 0 and their order is not part of the contract, so they are
    // sorted before comparing.
    std::sort (released.begin(), released.end());
    EXPECT_EQ (released, (std::vector<std::string>{ "off 0 60 @0", "off 2 60 @0" }));

    buffer.clear();
    add (note (CLAP_EVENT_NOTE_CHOKE, 4, -1, -1).header); // by note id alone
    EXPECT_EQ (describe (buffer), (std::vector<std::string>{ "off 3 67 @0" }));

    buffer.clear();
    add (note (CLAP_EVENT_NOTE_OFF, -1, -1, -1).header); // whatever is left
    EXPECT_EQ (describe (buffer), (std::vector<std::string>{ "off 0 64 @0" }));

    buffer.clear();
    add (note (CLAP_EVENT_NOTE_OFF, -1, -1, -1).header); // nothing held: nothing sent
    EXPECT_TRUE (describe (buffer).empty());
}

TEST_F (NoteInputTest, PressureReachesTheHeldNote)
{
    add (note (CLAP_EVENT_NOTE_ON, 9, 1, 64).header);
    buffer.clear();

    // With channel and key both -1, only note id 9 can lead to channel 1, key 64. The value 0.5 x
    // 127 is 63.5 and rounds to 64.
    clap_event_note_expression_t e{};
    e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0 };
    e.expression_id = CLAP_NOTE_EXPRESSION_PRESSURE;
    e.note_id = 9;
    e.port_index = 0;
    e.channel = -1;
    e.key = -1;
    e.value = 0.5;
    add (e.header);
    e.expression_id = CLAP_NOTE_EXPRESSION_TUNING; // no MIDI counterpart
    add (e.header);
    EXPECT_EQ (describe (buffer), (std::vector<std::string>{ "at 1 64 64 @0" }));
}

TEST_F (NoteInputTest, MalformedEventsAreDropped)
{
    struct Case
    {
        const char* what;
        clap_event_note_t event;
    };
    auto shortNote = note (CLAP_EVENT_NOTE_ON, 1, 0, 60);
    // The note fields are filled in, but the size says that only the header is present.
    shortNote.header.size = sizeof (clap_event_header_t);
    auto foreign = note (CLAP_EVENT_NOTE_ON, 1, 0, 60);
    foreign.header.space_id = 3;
    auto otherPort = note (CLAP_EVENT_NOTE_ON, 1, 0, 60);
    otherPort.port_index = 2;
    const Case cases[] = {
        { "key above 127", note (CLAP_EVENT_NOTE_ON, 1, 0, 128) },
        { "negative key", note (CLAP_EVENT_NOTE_ON, 1, 0, -1) },
        { "channel 16", note (CLAP_EVENT_NOTE_ON, 1, 16, 60) },
        { "too short", shortNote },
        { "foreign space", foreign },
        { "other port", otherPort },
    };
    for (const auto& c : cases)
        add (c.event.header);

    // In turn: a first byte without the status bit, a system message, a data byte above 127, and a
    // valid note on port 1.
    for (const auto& m : { midi (0x40, 0x40, 0x40), midi (0xf0, 1, 2), midi (0x90, 0x80, 1), midi (0x90, 60, 100, 1) })
        add (m.header);
    EXPECT_TRUE (describe (buffer).empty());

    // Valid messages still pass, so the empty buffer above does not come from an input that drops
    // everything.
    add (midi (0x91, 60, 100).header, 7);
    add (midi (0x81, 60, 0).header, 8);
    EXPECT_EQ (describe (buffer), (std::vector<std::string>{ "on 1 60 100 @7", "off 1 60 @8" }));
}
