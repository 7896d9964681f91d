// Notes in, audio out: rendering through process as a host's audio thread does it, with
// transport, automation and the odd blocks and events real hosts send.

#include "ClapFixture.h"
#include "ClapRender.h"
#include "support/AllocationCounter.h"

#include <cmath>

using namespace duskmoor::clap_host;

namespace
{
const std::vector<NoteEvent> phrase{
    { 0, 60, 0.8 },    { 0, 64, 0.7 },    { 2400, 67, 1.0 },  { 6000, 60, 0.0 },
    { 9000, 64, 0.0 }, { 9000, 72, 0.5 }, { 15000, 67, 0.0 }, { 18000, 72, 0.0 },
};

// Every sample a finite number inside the limiter's ceiling; the garbage the host left in the
// buffers is overwritten.
void expectBounded (const Render& render)
{
    ASSERT_TRUE (render.activated);
    for (const auto status : render.statuses)
        EXPECT_NE (status, CLAP_PROCESS_ERROR);
    for (size_t c = 0; c < render.channels.size(); ++c)
        for (size_t i = 0; i < render.channels[c].size(); ++i)
        {
            const float s = render.channels[c][i];
            ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= 1.0f) << "channel " << c << " sample " << i << ": " << s;
        }
}

double energy (const Render& render)
{
    double sum = 0.0;
    for (const auto& channel : render.channels)
        for (float s : channel)
            sum += (double) s * s;
    return sum;
}
} // namespace

using ClapProcess = ClapInstanceTest;

TEST_F (ClapProcess, NotesInGiveBoundedStereoOut)
{
    RenderSettings settings;
    settings.transport = playingTransport (140.0, 8.0);
    const auto render = renderNotes (*instance, phrase, settings);
    expectBounded (render);
    ASSERT_EQ (render.channels.size(), 2u);
    EXPECT_EQ (render.channels[0].size(), (size_t) settings.blockSize * settings.blocks);
    EXPECT_GT (energy (render), 1.0e-3) << "the notes are heard";

    // Without notes the instrument is silent.
    const auto quiet = renderNotes (*instance, {}, settings);
    expectBounded (quiet);
    EXPECT_EQ (energy (quiet), 0.0);
    EXPECT_EQ (host.mainThreadViolations.load(), 0);
}

TEST_F (ClapProcess, TheSameBlocksRenderTheSameSound)
{
    // An engine fed the same blocks renders the same samples, so a second instance must match the
    // first exactly (duskmoor_clap_matches_vst3_tests holds the VST3 build to the same samples).
    RenderSettings settings;
    settings.transport = playingTransport (128.0, 0.0);
    const auto first = renderNotes (*instance, phrase, settings);
    expectBounded (first);

    Instance second (library, host);
    ASSERT_TRUE (second.init());
    const auto again = renderNotes (second, phrase, settings);
    expectBounded (again);
    EXPECT_GT (energy (first), 1.0e-3);
    EXPECT_EQ (first.channels, again.channels);
}

TEST_F (ClapProcess, ProcessAllocatesNothing)
{
    if (!ag::test::allocationCountingAvailable())
        GTEST_SKIP() << "the leak checker owns malloc in this build";

    // The counter sees the plug-in's allocations: saving the state allocates its block.
    {
        ag::test::AllocationScope scope;
        const auto state = instance->save();
        ASSERT_GT (scope.count(), 0) << "allocations inside the plug-in are not counted";
    }

    const auto cutoff = [&]
    {
        clap_param_info_t info{};
        instance->params->get_info (plugin, 124, &info);
        return info.id;
    }();

    RenderSettings settings;
    settings.blocks = 60;
    settings.countAllocationsFromBlock = 4; // the first blocks may settle lazily built state
    settings.transport = playingTransport (100.0, 3.0);
    for (uint32_t t = 0; t < settings.blocks * settings.blockSize; t += 700)
    {
        clap_event_param_value_t e{};
        e.header = { sizeof (e), t, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = cutoff;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = 200.0 + (t % 5000);
        settings.automation.push_back (e);
    }
    std::vector<NoteEvent> notes;
    for (uint32_t t = 0; t < settings.blocks * settings.blockSize; t += 1500)
        notes.push_back ({ t, (int16_t) (48 + (t / 1500) % 24), t % 3000 == 0 ? 0.9 : 0.0 });

    const auto render = renderNotes (*instance, notes, settings);
    expectBounded (render);
    EXPECT_EQ (render.allocations, 0);
}

TEST_F (ClapProcess, OddBlocksAndMalformedEventsAreSurvived)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    std::thread audio (
        [&]
        {
            host.becomeAudioThread();
            ASSERT_TRUE (plugin->start_processing (plugin));

            std::vector<std::vector<float>> buffers (3, std::vector<float> (1024, 99.0f));
            float* channels[] = { buffers[0].data(), buffers[1].data(), buffers[2].data() };
            clap_audio_buffer_t output{};
            output.data32 = channels;
            output.channel_count = 3;

            InputEvents in;
            in.noteOn (0, 60, 1.0, 1);
            in.noteOn (5, 200, 1.0);       // key out of range
            in.noteOn (5, 61, 1.0, 2, 40); // channel out of range
            in.noteOn (6, 62, NAN, 3);     // velocity not a number
            in.midi (7, 0x3c, 0x40, 0x40); // running status: no status byte
            in.midi (8, 0xf0, 0x7e, 0x7f); // sysex start in a 3-byte event
            in.midi (9, 0x90, 0xff, 0x40); // data byte with the top bit set
            in.midi (10, 0x90, 64, 100);   // a good MIDI note
            in.noteOff (900, -1, -1, -1);  // wildcard: everything off
            in.noteOff (3, 60, 1);         // out of time order
            clap_event_header_t foreign{ sizeof (clap_event_header_t), 1, 77, CLAP_EVENT_NOTE_ON, 0 };
            in.add (foreign); // another event space
            clap_event_header_t shortNote{ sizeof (clap_event_header_t), 2, CLAP_CORE_EVENT_SPACE_ID,
                                           CLAP_EVENT_NOTE_ON, 0 };
            in.add (shortNote); // claims to be a note, too short to be one
            // 20 real bytes that claim to be a parameter event, far shorter than one.
            struct
            {
                clap_event_header_t header;
                uint32_t tail;
            } shortParam { { 20, 2, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 }, 0 };
            static_assert (sizeof (shortParam) == 20);
            in.add (shortParam.header);
            in.paramValue (5000, 12345, 0.5); // unknown id, stamped past the block
            auto tempoChange = playingTransport (174.0, 16.0);
            tempoChange.header.time = 300;
            in.add (tempoChange.header); // a transport event inside the block
            OutputEvents out;

            clap_process_t process{};
            process.frames_count = 1000; // more than the 256 announced: rendered in pieces
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = in.list();
            process.out_events = out.list();
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 1000; ++i)
                {
                    const float s = buffers[(size_t) c][(size_t) i];
                    ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= 1.0f) << c << " " << i << " " << s;
                }
            EXPECT_EQ (buffers[2][0], 0.0f) << "a channel beyond ours is silenced";
            EXPECT_EQ (buffers[0][1000], 99.0f) << "nothing written past frames_count";

            // No events, no event lists, no outputs, null channel pointers: still no crash.
            process.in_events = nullptr;
            process.out_events = nullptr;
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
            process.audio_outputs = nullptr;
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
            float* holes[] = { nullptr, buffers[1].data() };
            output.data32 = holes;
            output.channel_count = 2;
            process.audio_outputs = &output;
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
            output.data32 = nullptr;
            EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);

            plugin->reset (plugin);
            plugin->stop_processing (plugin);
        });
    audio.join();
    host.audioThread = {};
    plugin->deactivate (plugin);
}

TEST_F (ClapProcess, FreeRunningAndStoppedTransportsRender)
{
    // No transport at all (free-running) and a stopped one.
    auto stopped = playingTransport (90.0, 4.0);
    stopped.flags &= ~(uint32_t) CLAP_TRANSPORT_IS_PLAYING;

    for (const auto& transport : { std::optional<clap_event_transport_t>{}, std::optional (stopped) })
    {
        RenderSettings settings;
        settings.transport = transport;
        settings.blocks = 10;
        expectBounded (renderNotes (*instance, phrase, settings));
    }
}
