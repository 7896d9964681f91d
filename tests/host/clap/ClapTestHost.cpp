/*
 * Plays the host's side of CLAP inside a test: it loads a plug-in library, gives the plug-in a
 * host table to call and records those calls in counters and logs. The C callbacks find their C++
 * object through host_data or ctx, so a Host, event list or stream must stay at one address while
 * a plug-in can reach it. A Library comes first, an Instance creates its plug-in from the
 * library's factory, and init must succeed before the parameter and state helpers are used.
 * Host::pump stands in for the event loop that serves callback requests and timers.
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <chrono>
#include <dlfcn.h>

namespace duskmoor::clap_host
{
namespace
{
// Relies on host_data, which Host's constructor points at the Host itself.
Host& hostOf (const clap_host_t* h)
{
    return *static_cast<Host*> (h->host_data);
}

// Counts a call from the wrong thread instead of failing on the spot, so the plug-in runs on and
// the test judges the total afterwards.
void checkMain (const clap_host_t* h)
{
    auto& host = hostOf (h);
    if (std::this_thread::get_id() != host.mainThread)
        ++host.mainThreadViolations;
}

//==================================================================================================
void CLAP_ABI paramsRescan (const clap_host_t* h, clap_param_rescan_flags flags)
{
    // The flags are kept in call order, so a test can look at the latest rescan or count those
    // since a given moment.
    checkMain (h);
    hostOf (h).rescans.push_back (flags);
}

void CLAP_ABI paramsClear (const clap_host_t* h, clap_id, clap_param_clear_flags)
{
    checkMain (h);
}

// Has no main-thread check because CLAP lets a plug-in request a flush from other threads too.
void CLAP_ABI paramsRequestFlush (const clap_host_t* h)
{
    ++hostOf (h).flushRequests;
}

// Filled by position, so the functions must stand in the order of the CLAP struct's fields. The
// table has static lifetime because a plug-in may keep the pointer getExtension returns; the
// tables below work the same way.
const clap_host_params_t hostParams{ paramsRescan, paramsClear, paramsRequestFlush };

void CLAP_ABI stateMarkDirty (const clap_host_t* h)
{
    checkMain (h);
    ++hostOf (h).dirtyMarks;
}

const clap_host_state_t hostState{ stateMarkDirty };

void CLAP_ABI latencyChanged (const clap_host_t* h)
{
    checkMain (h);
}

const clap_host_latency_t hostLatency{ latencyChanged };

// Ids count upwards and are not handed out again after unregisterTimer, so a stale id cannot hit a
// newer timer. A null id pointer is refused before anything is stored.
bool CLAP_ABI registerTimer (const clap_host_t* h, uint32_t periodMs, clap_id* id)
{
    checkMain (h);
    if (id == nullptr)
        return false;
    auto& host = hostOf (h);
    *id = host.nextTimerId++;
    host.timers.push_back ({ *id, periodMs });
    return true;
}

// An unknown id, or one already removed, gives false and leaves the list as it was.
bool CLAP_ABI unregisterTimer (const clap_host_t* h, clap_id id)
{
    checkMain (h);
    auto& timers = hostOf (h).timers;
    const auto found = std::find_if (timers.begin(), timers.end(), [id] (const auto& t) { return t.id == id; });
    if (found == timers.end())
        return false;
    timers.erase (found);
    return true;
}

const clap_host_timer_support_t hostTimers{ registerTimer, unregisterTimer };

void CLAP_ABI guiResizeHintsChanged (const clap_host_t*) {}

// Agrees to whatever size is asked and only counts the request; no window is resized.
bool CLAP_ABI guiRequestResize (const clap_host_t* h, uint32_t, uint32_t)
{
    ++hostOf (h).resizeRequests;
    return true;
}

bool CLAP_ABI guiRequestShow (const clap_host_t*)
{
    return true;
}

bool CLAP_ABI guiRequestHide (const clap_host_t*)
{
    return true;
}

void CLAP_ABI guiClosed (const clap_host_t*, bool) {}

const clap_host_gui_t hostGui{ guiResizeHintsChanged, guiRequestResize, guiRequestShow, guiRequestHide, guiClosed };

bool CLAP_ABI trackInfoGet (const clap_host_t* h, clap_track_info_t* info)
{
    checkMain (h);
    // Counted before the null test, so a refused read shows up in the total as well.
    ++hostOf (h).trackInfoReads;
    if (info == nullptr)
        return false;
    *info = {};
    info->flags = CLAP_TRACK_INFO_HAS_TRACK_NAME | CLAP_TRACK_INFO_HAS_TRACK_COLOR;
    std::strcpy (info->name, "Night Lead");
    // The fields run alpha, red, green, blue: opaque, with red 200, green 120 and blue 40.
    info->color = { 255, 200, 120, 40 };
    return true;
}

const clap_host_track_info_t hostTrackInfo{ trackInfoGet };

bool CLAP_ABI isMainThread (const clap_host_t* h)
{
    return std::this_thread::get_id() == hostOf (h).mainThread;
}

// Compares with the id in force during a render; renderNotes clears it after the join.
bool CLAP_ABI isAudioThread (const clap_host_t* h)
{
    return std::this_thread::get_id() == hostOf (h).audioThread;
}

const clap_host_thread_check_t hostThreadCheck{ isMainThread, isAudioThread };

bool CLAP_ABI audioPortsRescanFlagSupported (const clap_host_t*, uint32_t)
{
    return true;
}

void CLAP_ABI audioPortsRescan (const clap_host_t* h, uint32_t)
{
    checkMain (h);
}

const clap_host_audio_ports_t hostAudioPorts{ audioPortsRescanFlagSupported, audioPortsRescan };

// Ids are compared by their characters, since the plug-in passes strings from its own binary whose
// addresses differ from the host's. The options can withhold timers and track info, which lets a
// test see how the plug-in copes without them, and trackInfoId chooses the id under which track
// info is offered. A null result means the extension is not supported.
const void* CLAP_ABI getExtension (const clap_host_t* h, const char* id)
{
    if (id == nullptr)
        return nullptr;
    const auto& options = hostOf (h).options;
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };
    if (is (CLAP_EXT_PARAMS))
        return &hostParams;
    if (is (CLAP_EXT_STATE))
        return &hostState;
    if (is (CLAP_EXT_LATENCY))
        return &hostLatency;
    if (is (CLAP_EXT_TIMER_SUPPORT) && options.timerSupport)
        return &hostTimers;
    if (is (CLAP_EXT_GUI))
        return &hostGui;
    if (options.trackInfo && options.trackInfoId != nullptr && is (options.trackInfoId))
        return &hostTrackInfo;
    if (is (CLAP_EXT_THREAD_CHECK))
        return &hostThreadCheck;
    if (is (CLAP_EXT_AUDIO_PORTS))
        return &hostAudioPorts;
    return nullptr;
}

void CLAP_ABI requestRestart (const clap_host_t* h)
{
    ++hostOf (h).restartRequests;
}

void CLAP_ABI requestProcess (const clap_host_t* h)
{
    ++hostOf (h).processRequests;
}

// Only notes the request, since CLAP allows this call from any thread; Host::pump later turns it
// into on_main_thread. Restart and process requests are counted but not acted on here.
void CLAP_ABI requestCallback (const clap_host_t* h)
{
    ++hostOf (h).callbackRequests;
}

} // namespace

//==================================================================================================
Library::Library (const std::string& path)
{
    // RTLD_NOW resolves undefined functions here, so a missing one makes the load fail with a
    // message instead of stopping a later test. RTLD_LOCAL keeps the plug-in's symbols from
    // serving other libraries.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }
    // clap_entry is an exported struct, not a function, so the address found is used directly as
    // the entry table.
    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr || entry->init == nullptr)
    {
        error = "no clap_entry";
        return;
    }
    // The factory may be asked for only once init has succeeded.
    initialised = entry->init (path.c_str());
    if (initialised)
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

Library::~Library()
{
    // deinit balances a successful init only, and it must precede dlclose because its code lives
    // in the library. For the same reason, instances have to be destroyed before their Library.
    if (initialised)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

//==================================================================================================
Host::Host (HostOptions o) : options (o)
{
    // Comes from the options, so a test can present a host of another CLAP version.
    host.clap_version = options.version;
    host.host_data = this;
    host.name = "Duskmoor Test Host";
    host.vendor = "Orvanix";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = getExtension;
    host.request_restart = requestRestart;
    host.request_process = requestProcess;
    host.request_callback = requestCallback;
}

// Serves the plug-in on the calling thread for at least the given time. The body runs once even
// for 0 milliseconds, and 100 milliseconds allow at most 20 passes because each sleeps 5 or more.
// Registered periods are ignored: a timer is called on each pass. With a null plug-in this only
// waits.
void Host::pump (const clap_plugin_t* plugin, int milliseconds)
{
    const auto* timerExt =
        plugin != nullptr
            ? static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT))
            : nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    do
    {
        // Taking the count and zeroing it in one step merges several requests into one call, and a
        // request made during that call is kept for the next pass.
        if (plugin != nullptr && callbackRequests.exchange (0) > 0)
            plugin->on_main_thread (plugin);
        // Walks a copy, because on_timer may register or unregister timers and so change the
        // vector under the loop.
        if (timerExt != nullptr)
            for (const auto t : std::vector<Timer> (timers))
                timerExt->on_timer (plugin, t.id);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < until);
}

//==================================================================================================
InputEvents::InputEvents()
{
    // Lambdas without captures convert to the C function pointers CLAP expects, so ctx is their
    // only way back to this object.
    events.ctx = this;
    events.size = [] (const clap_input_events_t* list) -> uint32_t
    { return (uint32_t) static_cast<const InputEvents*> (list->ctx)->storage.size(); };
    // The pointer refers into storage and holds only until the list is cleared or grows. An index
    // past the end gives null.
    events.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t*
    {
        const auto& storage = static_cast<const InputEvents*> (list->ctx)->storage;
        return index < storage.size() ? &storage[index].header : nullptr;
    };
}

// event must be the first member of a complete event struct: event.size bytes are copied, which
// takes the fields behind the header along. The slot's own size caps the copy so that it cannot
// overrun.
void InputEvents::add (const clap_event_header_t& event)
{
    Slot slot{};
    std::memcpy (slot.bytes, &event, std::min<size_t> (event.size, sizeof (slot.bytes)));
    storage.push_back (slot);
}

namespace
{
// size is that of the whole event, not of the header, because add copies by it.
clap_event_header_t header (uint32_t size, uint32_t time, uint16_t type)
{
    clap_event_header_t h{};
    h.size = size;
    h.time = time;
    h.space_id = CLAP_CORE_EVENT_SPACE_ID;
    h.type = type;
    h.flags = 0;
    return h;
}
} // namespace

void InputEvents::noteOn (uint32_t time, int16_t key, double velocity, int32_t noteId, int16_t channel)
{
    clap_event_note_t e{};
    e.header = header (sizeof (e), time, CLAP_EVENT_NOTE_ON);
    e.note_id = noteId;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    add (e.header);
}

void InputEvents::noteOff (uint32_t time, int16_t key, int32_t noteId, int16_t channel)
{
    clap_event_note_t e{};
    e.header = header (sizeof (e), time, CLAP_EVENT_NOTE_OFF);
    e.note_id = noteId;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = 0.0;
    add (e.header);
}

// The bytes are passed on unchecked: status 0x90 with data 60 and 100 is a note-on for key 60 on
// the first MIDI channel.
void InputEvents::midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi_t e{};
    e.header = header (sizeof (e), time, CLAP_EVENT_MIDI);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add (e.header);
}

void InputEvents::paramValue (uint32_t time, clap_id id, double value)
{
    clap_event_param_value_t e{};
    e.header = header (sizeof (e), time, CLAP_EVENT_PARAM_VALUE);
    e.param_id = id;
    e.cookie = nullptr;
    // In CLAP, -1 matches anything, so the four fields together address the parameter as a whole
    // and not a single voice. The null cookie makes the plug-in find it by id.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    add (e.header);
}

OutputEvents::OutputEvents()
{
    events.ctx = this;
    // Copies out what tests need, since the event need not outlive the call. Setting refuse
    // imitates a full queue.
    events.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event) -> bool
    {
        auto& self = *static_cast<OutputEvents*> (list->ctx);
        if (self.refuse || event == nullptr)
            return false;
        // Events that carry no parameter keep the invalid id and 0.0.
        Event e{ event->type, CLAP_INVALID_ID, 0.0 };
        // The size is tested before the cast, so a short event is not read past its end; it is
        // still recorded by type.
        if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof (clap_event_param_value_t))
        {
            const auto& p = *reinterpret_cast<const clap_event_param_value_t*> (event);
            e.paramId = p.param_id;
            e.value = p.value;
        }
        else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
                 event->size >= sizeof (clap_event_param_gesture_t))
        {
            e.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id;
        }
        self.received.push_back (e);
        return true;
    };
}

//==================================================================================================
OutputStream::OutputStream (size_t c, bool f) : chunk (c), failing (f)
{
    s.ctx = this;
    s.write = [] (const clap_ostream_t* stream, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<OutputStream*> (stream->ctx);
        if (self.failing)
            return -1;
        // Takes at most chunk bytes and reports the short count, so the plug-in has to offer the
        // rest again: 20 bytes at a chunk of 7 arrive as 7, 7 and 6.
        const size_t n = std::min<size_t> (size, self.chunk);
        const auto* bytes = static_cast<const uint8_t*> (buffer);
        self.data.insert (self.data.end(), bytes, bytes + n);
        return (int64_t) n;
    };
}

InputStream::InputStream (std::vector<uint8_t> bytes, size_t c, bool f)
    : data (std::move (bytes)), chunk (c), failing (f)
{
    s.ctx = this;
    s.read = [] (const clap_istream_t* stream, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<InputStream*> (stream->ctx);
        if (self.failing)
            return -1;
        // Ten bytes at a chunk of 4 are delivered as 4, 4 and 2, then 0, which tells the reader
        // that the stream has ended. position cannot pass the end, so the subtraction does not
        // wrap.
        const size_t n = std::min<size_t> ({ (size_t) size, self.chunk, self.data.size() - self.position });
        if (n > 0)
            std::memcpy (buffer, self.data.data() + self.position, n);
        self.position += n;
        return (int64_t) n;
    };
}

//==================================================================================================
Instance::Instance (const Library& library, Host& h, const char* pluginId) : host (h)
{
    // create_plugin can return null, for instance for an unknown id; init then reports failure.
    if (library.factory != nullptr)
        plugin = library.factory->create_plugin (library.factory, host.clap(), pluginId);
}

Instance::~Instance()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

bool Instance::init()
{
    if (plugin == nullptr || !plugin->init (plugin))
        return false;
    // Extensions are queried after the plug-in's init because CLAP forbids asking earlier. Both
    // are required, as the helpers below use them without a null test.
    params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    return params != nullptr && state != nullptr;
}

// The name must match exactly. The first match wins, entries whose get_info fails are skipped, and
// -1 means none was found.
int Instance::paramIndex (const std::string& name) const
{
    const uint32_t count = params->count (plugin);
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info{};
        if (params->get_info (plugin, i, &info) && name == info.name)
            return (int) i;
    }
    return -1;
}

// Events and get_value take this id, which need not equal the parameter's index.
clap_id Instance::paramId (const std::string& name) const
{
    const int index = paramIndex (name);
    clap_param_info_t info{};
    if (index < 0 || !params->get_info (plugin, (uint32_t) index, &info))
        return CLAP_INVALID_ID;
    return info.id;
}

double Instance::value (clap_id id) const
{
    // If get_value leaves v alone, this odd number shows up in the failing comparison instead of a
    // plausible 0.
    double v = -12345.0;
    params->get_value (plugin, id, &v);
    return v;
}

// A failed save gives an empty vector, and bytes written before the failure are dropped.
std::vector<uint8_t> Instance::save() const
{
    OutputStream out;
    if (!state->save (plugin, out.stream()))
        return {};
    return out.data;
}

} // namespace duskmoor::clap_host
