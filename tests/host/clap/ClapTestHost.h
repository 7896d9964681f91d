#pragma once

// A small CLAP host for the tests: loads a .clap with dlopen, offers the host extensions a DAW
// offers (params, state, latency, timer-support, gui, track-info, thread-check, audio-ports),
// records what the plug-in asks of it, and gives event lists and streams to call it with.
// It links neither the framework nor the Duskmoor library: it sees the plug-in only through the
// CLAP ABI, as a DAW does.

#include "ClapAbi.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace duskmoor::clap_host
{

// The loaded library and its entry; deinit and dlclose on destruction.
class Library
{
public:
    explicit Library (const std::string& path);
    ~Library();

    Library (const Library&) = delete;
    Library& operator= (const Library&) = delete;

    bool isLoaded() const { return entry != nullptr && initialised; }
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    void* handle = nullptr;
    std::string error;

private:
    bool initialised = false;
};

struct HostOptions
{
    bool timerSupport = true;
    bool trackInfo = true;
    clap_version_t version = CLAP_VERSION_INIT;
    const char* trackInfoId = CLAP_EXT_TRACK_INFO; // the one id track-info is offered under
};

class Host
{
public:
    explicit Host (HostOptions options = {});

    const clap_host_t* clap() const { return &host; }

    // Runs what a host's main loop runs: due timers and requested main-thread callbacks.
    void pump (const clap_plugin_t* plugin, int milliseconds);

    // Marks the calling thread as the audio thread for thread-check.
    void becomeAudioThread() { audioThread = std::this_thread::get_id(); }

    HostOptions options;
    std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id audioThread{};

    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };
    std::vector<Timer> timers;
    clap_id nextTimerId = 7;

    std::atomic<int> flushRequests{ 0 };
    std::atomic<int> callbackRequests{ 0 };
    std::atomic<int> restartRequests{ 0 };
    std::atomic<int> processRequests{ 0 };
    std::atomic<int> dirtyMarks{ 0 };
    std::atomic<int> resizeRequests{ 0 };
    std::atomic<int> trackInfoReads{ 0 };
    std::atomic<int> mainThreadViolations{ 0 };
    std::vector<uint32_t> rescans;

private:
    clap_host_t host{};
    bool callbackPending = false;
};

//==================================================================================================
// An input event list the test fills; events are copied and kept in time order as given.
class InputEvents
{
public:
    InputEvents();

    void add (const clap_event_header_t& event);
    void noteOn (uint32_t time, int16_t key, double velocity, int32_t noteId = -1, int16_t channel = 0);
    void noteOff (uint32_t time, int16_t key, int32_t noteId = -1, int16_t channel = 0);
    void midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void paramValue (uint32_t time, clap_id id, double value);
    void clear() { storage.clear(); }

    const clap_input_events_t* list() const { return &events; }

private:
    union Slot
    {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_param_value_t param;
        clap_event_midi_t midi;
        clap_event_transport_t transport;
        unsigned char bytes[128];
    };
    std::vector<Slot> storage;
    clap_input_events_t events{};
};

// Collects what the plug-in pushes; can refuse everything to model a full queue.
class OutputEvents
{
public:
    OutputEvents();

    struct Event
    {
        uint16_t type;
        clap_id paramId;
        double value;
    };
    std::vector<Event> received;
    bool refuse = false;

    const clap_output_events_t* list() const { return &events; }

private:
    clap_output_events_t events{};
};

// Memory streams that move at most chunk bytes per call, as slow hosts' streams do.
class OutputStream
{
public:
    explicit OutputStream (size_t chunk = 1 << 20, bool failing = false);
    std::vector<uint8_t> data;
    size_t chunk;
    bool failing;
    const clap_ostream_t* stream() const { return &s; }

private:
    clap_ostream_t s{};
};

class InputStream
{
public:
    explicit InputStream (std::vector<uint8_t> bytes, size_t chunk = 1 << 20, bool failing = false);
    std::vector<uint8_t> data;
    size_t position = 0;
    size_t chunk;
    bool failing;
    const clap_istream_t* stream() const { return &s; }

private:
    clap_istream_t s{};
};

//==================================================================================================
// One created plug-in, with its extensions looked up; destroy on destruction.
class Instance
{
public:
    Instance (const Library& library, Host& host, const char* pluginId = "com.orvanix.duskmoor");
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool init();

    template <typename T>
    const T* extension (const char* id) const
    {
        return plugin != nullptr ? static_cast<const T*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    Host& host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;

    // Index of the parameter with this name, or -1.
    int paramIndex (const std::string& name) const;
    clap_id paramId (const std::string& name) const;
    double value (clap_id id) const;
    std::vector<uint8_t> save() const;
};

} // namespace duskmoor::clap_host
