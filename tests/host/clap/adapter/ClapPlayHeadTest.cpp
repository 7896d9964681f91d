// The play head follows the host's transport: tempo, play state, and a beat position that
// advances through the block only while the host plays.

#include "ClapPlayHead.h"

#include <gtest/gtest.h>

namespace
{
// Hands transport events to a PlayHead, seeks to a sample in the block and checks the position it
// reports. The helper sets the tempo, beat and time signature flags each time, so only the values
// and the play flag vary, and it stores beats in CLAP's fixed-point form. The sample rate has to
// be set before a seek can be turned into beats.
clap_event_transport_t transport (double bpm, double beat, bool playing)
{
    clap_event_transport_t t{};
    t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              (playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
    t.tempo = bpm;
    t.song_pos_beats = (clap_beattime) (beat * (double) CLAP_BEATTIME_FACTOR);
    t.tsig_num = 7;
    t.tsig_denom = 8;
    return t;
}
} // namespace

TEST (ClapPlayHead, FreeRunningHostGivesNoTempoOrPosition)
{
    ag::clap::PlayHead head;
    head.setTransport (nullptr, 0);
    // A position is still returned without a transport; only its tempo and beat fields are empty.
    const auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_FALSE (position->getBpm().hasValue());
    EXPECT_FALSE (position->getPpqPosition().hasValue());
    EXPECT_FALSE (position->getIsPlaying());
}

TEST (ClapPlayHead, BeatsAdvanceThroughTheBlockWhilePlaying)
{
    ag::clap::PlayHead head;
    head.setSampleRate (48000.0);
    const auto t = transport (120.0, 4.0, true);
    head.setTransport (&t, 0);

    head.seek (24000); // half a second at 120 BPM: one beat on
    auto position = head.getPosition();
    EXPECT_DOUBLE_EQ (*position->getBpm(), 120.0);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_NEAR (*position->getPpqPosition(), 5.0, 1e-9);
    EXPECT_EQ (position->getTimeSignature()->numerator, 7);
    EXPECT_EQ (position->getTimeSignature()->denominator, 8);

    // A transport event at sample 1000 restarts the count from there.
    const auto later = transport (60.0, 10.0, true);
    head.setTransport (&later, 1000);
    // 48000 samples after the event is one second, or one beat at 60 BPM: 10 + 1 = 11. Counting
    // from the block start would give about 11.02.
    head.seek (1000 + 48000);
    EXPECT_NEAR (*head.getPosition()->getPpqPosition(), 11.0, 1e-9);
}

TEST (ClapPlayHead, StoppedHostStaysWhereItStands)
{
    ag::clap::PlayHead head;
    head.setSampleRate (44100.0);
    const auto t = transport (90.0, 2.5, false);
    head.setTransport (&t, 0);
    // At 90 BPM this seek would add about 1.02 beats if the host were playing.
    head.seek (30000);
    const auto position = head.getPosition();
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_NEAR (*position->getPpqPosition(), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ (*position->getBpm(), 90.0);
}

TEST (ClapPlayHead, NonsenseTempoIsNotReported)
{
    ag::clap::PlayHead head;
    // The tempo flag is set for each of these, so the value itself has to be checked.
    for (double bad : { 0.0, -120.0, (double) NAN, (double) INFINITY })
    {
        const auto t = transport (bad, 1.0, true);
        head.setTransport (&t, 0);
        head.seek (100);
        EXPECT_FALSE (head.getPosition()->getBpm().hasValue()) << bad;
    }
}
