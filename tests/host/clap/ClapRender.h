#pragma once

// Renders a list of notes through a created, initialised plug-in the way a host's audio engine
// does: activate on the main thread, then start_processing, process block by block and
// stop_processing on an audio thread of its own, then deactivate.
//
// The output is kept whole so a test can compare two renders sample by sample: two instances fed
// the same blocks, or this plug-in against the VST3 build rendering the same notes.

#include "ClapTestHost.h"

#include <optional>
#include <vector>

namespace duskmoor::clap_host
{

struct NoteEvent
{
    uint32_t sample; // from the start of the render
    int16_t key;
    double velocity; // 0 for a note-off
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    uint32_t blockSize = 512;
    uint32_t blocks = 40;
    uint32_t channels = 2;
    std::optional<clap_event_transport_t> transport;  // advanced per block while playing
    std::vector<clap_event_param_value_t> automation; // header.time counts from the render's start
    uint32_t countAllocationsFromBlock = UINT32_MAX;  // process calls from this block on are watched
};

struct Render
{
    bool activated = false;
    std::vector<clap_process_status> statuses;
    std::vector<std::vector<float>> channels;
    long allocations = 0; // inside the watched process calls
};

Render renderNotes (Instance& instance, const std::vector<NoteEvent>& notes, const RenderSettings& settings);

clap_event_transport_t playingTransport (double bpm, double startBeat);

} // namespace duskmoor::clap_host
