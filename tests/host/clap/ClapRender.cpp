/*
 * Cuts a timeline of notes and automation into per-block event lists, feeds them to the plug-in's
 * process call and joins the resulting blocks into one long buffer per channel. The calling thread
 * activates and deactivates, and a thread started for the render does the work between. Both write
 * to the same Render by reference, which needs no lock because the caller only waits in join
 * meanwhile. The transport that playingTransport builds can be passed in through the settings.
 */
#include "ClapRender.h"

#include "support/AllocationCounter.h"

#include <cmath>

namespace duskmoor::clap_host
{

// The beats and the seconds describe the same moment: beat 4 at 120 bpm gives 4 * 60 / 120 = 2
// seconds. Both are scaled to CLAP's fixed-point units before rounding, and bpm must not be zero
// because it divides.
clap_event_transport_t playingTransport (double bpm, double startBeat)
{
    clap_event_transport_t t{};
    t.header.size = sizeof (t);
    t.header.type = CLAP_EVENT_TRANSPORT;
    t.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = bpm;
    t.song_pos_beats = (clap_beattime) std::llround (startBeat * (double) CLAP_BEATTIME_FACTOR);
    t.song_pos_seconds = (clap_sectime) std::llround (startBeat * 60.0 / bpm * (double) CLAP_SECTIME_FACTOR);
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

Render renderNotes (Instance& instance, const std::vector<NoteEvent>& notes, const RenderSettings& settings)
{
    Render render;
    const auto* plugin = instance.plugin;
    render.activated = plugin->activate (plugin, settings.sampleRate, 1, settings.blockSize);
    if (!render.activated)
        return render;

    render.channels.assign (settings.channels, std::vector<float> (settings.blockSize * settings.blocks, 0.0f));

    std::thread audio (
        [&]
        {
            instance.host.becomeAudioThread();
            plugin->start_processing (plugin);

            std::vector<std::vector<float>> block (settings.channels, std::vector<float> (settings.blockSize));
            std::vector<float*> pointers;
            for (auto& channel : block)
                pointers.push_back (channel.data());

            auto transport = settings.transport;
            InputEvents in;
            OutputEvents out;
            out.received.reserve (8192); // the host's queue must not allocate inside a watched call

            for (uint32_t b = 0; b < settings.blocks; ++b)
            {
                // Sample 600 with blocks of 512 falls in block 1, where first is 512, and is sent
                // at offset 88. The upper bound is exclusive, so an event on a block edge goes to
                // the later block only.
                const uint32_t first = b * settings.blockSize;
                in.clear();
                for (const auto& n : notes)
                    if (n.sample >= first && n.sample < first + settings.blockSize)
                    {
                        if (n.velocity > 0.0)
                            in.noteOn (n.sample - first, n.key, n.velocity);
                        else
                            in.noteOff (n.sample - first, n.key);
                    }
                // Taken by value so the time can be made relative to the block without touching
                // the settings. add copies header.size bytes from the header on, so that field
                // must cover the whole event.
                for (auto a : settings.automation)
                    if (a.header.time >= first && a.header.time < first + settings.blockSize)
                    {
                        a.header.time -= first;
                        in.add (a.header);
                    }

                // Garbage in the buffers must not survive: an instrument writes every sample.
                for (auto& channel : block)
                    std::fill (channel.begin(), channel.end(), 1234.5f);

                clap_audio_buffer_t output{};
                output.data32 = pointers.data();
                output.channel_count = settings.channels;

                clap_process_t process{};
                process.steady_time = first;
                process.frames_count = settings.blockSize;
                process.transport = transport ? &*transport : nullptr;
                process.audio_outputs = &output;
                process.audio_outputs_count = 1;
                process.in_events = in.list();
                process.out_events = out.list();

                // The default threshold is UINT32_MAX, which b cannot reach, so nothing is watched
                // unless a test asks.
                const bool watched = b >= settings.countAllocationsFromBlock;
                clap_process_status status;
                if (watched)
                {
                    ag::test::AllocationScope scope;
                    status = plugin->process (plugin, &process);
                    // Read while the scope is open and before statuses grows, since that push may
                    // itself allocate.
                    render.allocations += scope.count();
                }
                else
                {
                    status = plugin->process (plugin, &process);
                }
                render.statuses.push_back (status);

                for (uint32_t c = 0; c < settings.channels; ++c)
                    std::copy (block[c].begin(), block[c].end(), render.channels[c].begin() + first);

                if (transport && (transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0)
                {
                    // 512 frames at 48000 Hz are about 0.01067 seconds, or 0.0213 beats at 120
                    // bpm. A stopped transport keeps its position.
                    const double seconds = settings.blockSize / settings.sampleRate;
                    transport->song_pos_beats += (clap_beattime) std::llround (seconds * transport->tempo / 60.0 *
                                                                               (double) CLAP_BEATTIME_FACTOR);
                    transport->song_pos_seconds += (clap_sectime) std::llround (seconds * (double) CLAP_SECTIME_FACTOR);
                }
            }

            plugin->stop_processing (plugin);
        });
    audio.join();
    // No running thread has a default id, so isAudioThread answers false from here on.
    instance.host.audioThread = {};

    plugin->deactivate (plugin);
    return render;
}

} // namespace duskmoor::clap_host
