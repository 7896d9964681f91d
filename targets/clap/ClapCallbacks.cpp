/*
 * Receives the host's C calls and turns them into method calls on the C++ object behind the
 * clap_plugin_t. A call first goes through Plugin::from, usually by way of ready, which also
 * requires the instance to be initialised; gui calls mostly take a further step through editorOf
 * to the EditorHost. If a check fails, the host gets a neutral answer such as false, 0 or null,
 * and the object is not touched. The functions have internal linkage, so the host reaches them
 * through the pointers that fillPlugin writes and through the extension tables at the end. No
 * state is kept here.
 */
#include "ClapCallbacks.h"

#include "ClapPlugin.h"

namespace ag::clap::callbacks
{
namespace
{
// The instance behind p when it is initialised; null otherwise.
Plugin* ready (const clap_plugin_t* p) noexcept
{
    auto* self = Plugin::from (p);
    // The null test comes first, so isReady is never called through a null pointer.
    return self != nullptr && self->isReady() ? self : nullptr;
}

// Null has two causes that callers treat alike: the instance is not ready, or it has no EditorHost
// to give. The gui functions built on this therefore need only one test before they forward.
EditorHost* editorOf (const clap_plugin_t* p) noexcept
{
    auto* self = ready (p);
    return self != nullptr ? self->editorHost() : nullptr;
}

//==================================================================================================
bool CLAP_ABI pluginInit (const clap_plugin_t* p)
{
    // Uses from and not ready, because an instance cannot be ready before its init has run; with
    // ready here no instance could ever be initialised.
    auto* self = Plugin::from (p);
    return self != nullptr && self->init();
}

void CLAP_ABI pluginDestroy (const clap_plugin_t* p)
{
    // Ends the ownership that the factory gave the host when it created the object with new. Going
    // through ready would leak an instance whose init failed or was never called. Deleting null
    // does nothing, so a pointer that from does not accept is ignored.
    delete Plugin::from (p);
}

bool CLAP_ABI pluginActivate (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
{
    auto* self = ready (p);
    // The short circuit makes false cover both cases: the instance was not ready, or activate
    // itself refused the rate or the block range.
    return self != nullptr && self->activate (rate, minFrames, maxFrames);
}

void CLAP_ABI pluginDeactivate (const clap_plugin_t* p)
{
    // A void callback has no way to report failure, so a call on an instance that is not ready is
    // dropped silently. The other void functions that use ready do the same.
    if (auto* self = ready (p))
        self->deactivate();
}

bool CLAP_ABI pluginStartProcessing (const clap_plugin_t* p)
{
    auto* self = ready (p);
    return self != nullptr && self->startProcessing();
}

void CLAP_ABI pluginStopProcessing (const clap_plugin_t* p)
{
    if (auto* self = ready (p))
        self->stopProcessing();
}

void CLAP_ABI pluginReset (const clap_plugin_t* p)
{
    if (auto* self = ready (p))
        self->reset();
}

clap_process_status CLAP_ABI pluginProcess (const clap_plugin_t* p, const clap_process_t* process)
{
    auto* self = ready (p);
    // The whole && expression is the condition of the ?:, so process is dereferenced only after
    // both tests have passed. CLAP_PROCESS_ERROR is the one status that tells the host the output
    // must not be used.
    return self != nullptr && process != nullptr ? self->process (*process) : CLAP_PROCESS_ERROR;
}

const void* CLAP_ABI pluginGetExtension (const clap_plugin_t* p, const char* id)
{
    // Not gated by ready, so a host may ask for extensions on an instance that is not initialised
    // yet. A table handed out that early does no harm to the order of calls, since the functions
    // in it that reach the instance check ready themselves.
    auto* self = Plugin::from (p);
    return self != nullptr ? self->extension (id) : nullptr;
}

void CLAP_ABI pluginOnMainThread (const clap_plugin_t* p)
{
    if (auto* self = ready (p))
        self->onMainThread();
}

//==================================================================================================
uint32_t CLAP_ABI audioPortsCount (const clap_plugin_t* p, bool isInput)
{
    auto* self = ready (p);
    // A count of 0 tells the host there is nothing to enumerate, so it has no valid index to pass
    // to the matching get function. The other count functions fall back to 0 for the same reason.
    return self != nullptr ? self->audioPortCount (isInput) : 0;
}

bool CLAP_ABI audioPortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    auto* self = ready (p);
    // info must be tested before *info is formed, because the method takes a reference and cannot
    // see a null any more. The order of the && operands is therefore part of the check, here and
    // in the other functions that fill a struct.
    return self != nullptr && info != nullptr && self->audioPortInfo (index, isInput, *info);
}

uint32_t CLAP_ABI audioPortsConfigCount (const clap_plugin_t* p)
{
    auto* self = ready (p);
    return self != nullptr ? self->audioPortsConfigCount() : 0;
}

bool CLAP_ABI audioPortsConfigGet (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
{
    auto* self = ready (p);
    return self != nullptr && config != nullptr && self->audioPortsConfig (index, *config);
}

bool CLAP_ABI audioPortsConfigSelect (const clap_plugin_t* p, clap_id id)
{
    auto* self = ready (p);
    // The id is the config's own identifier, not an index into the list that audioPortsConfigGet
    // walks, so no range check is possible here.
    return self != nullptr && self->selectAudioPortsConfig (id);
}

uint32_t CLAP_ABI notePortsCount (const clap_plugin_t* p, bool isInput)
{
    auto* self = ready (p);
    return self != nullptr ? self->notePortCount (isInput) : 0;
}

bool CLAP_ABI notePortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
{
    auto* self = ready (p);
    return self != nullptr && info != nullptr && self->notePortInfo (index, isInput, *info);
}

// The instrument has no named notes (no drum map).
uint32_t CLAP_ABI noteNameCount (const clap_plugin_t*)
{
    return 0;
}

bool CLAP_ABI noteNameGet (const clap_plugin_t*, uint32_t, clap_note_name_t*)
{
    // With a count of 0 every index is out of range, so the arguments are not looked at.
    return false;
}

//==================================================================================================
uint32_t CLAP_ABI paramsCount (const clap_plugin_t* p)
{
    auto* self = ready (p);
    return self != nullptr ? self->paramCount() : 0;
}

bool CLAP_ABI paramsGetInfo (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
{
    auto* self = ready (p);
    return self != nullptr && info != nullptr && self->paramInfo (index, *info);
}

bool CLAP_ABI paramsGetValue (const clap_plugin_t* p, clap_id id, double* value)
{
    auto* self = ready (p);
    // False leaves the decision on the id to paramValue; this layer only makes sure there is
    // somewhere to write the value.
    return self != nullptr && value != nullptr && self->paramValue (id, *value);
}

bool CLAP_ABI paramsValueToText (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity)
{
    auto* self = ready (p);
    // A capacity of 0 is refused because even an empty text needs one byte for its terminator.
    return self != nullptr && buffer != nullptr && capacity > 0 && self->paramValueToText (id, value, buffer, capacity);
}

bool CLAP_ABI paramsTextToValue (const clap_plugin_t* p, clap_id id, const char* text, double* value)
{
    auto* self = ready (p);
    // Both pointers are tested before the call: text is read and value is written through a
    // reference.
    return self != nullptr && text != nullptr && value != nullptr && self->paramTextToValue (id, text, *value);
}

void CLAP_ABI paramsFlush (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (auto* self = ready (p))
        self->paramsFlush (in, out);
}

//==================================================================================================
bool CLAP_ABI stateSave (const clap_plugin_t* p, const clap_ostream_t* stream)
{
    auto* self = ready (p);
    // The stream is passed on by reference, so a null one has to be caught here. False tells the
    // host that nothing usable was saved, and loading follows the same pattern.
    return self != nullptr && stream != nullptr && self->saveState (*stream);
}

bool CLAP_ABI stateLoad (const clap_plugin_t* p, const clap_istream_t* stream)
{
    auto* self = ready (p);
    return self != nullptr && stream != nullptr && self->loadState (*stream);
}

uint32_t CLAP_ABI latencyGet (const clap_plugin_t* p)
{
    auto* self = ready (p);
    // 0 means no delay to compensate, which is the neutral answer for an instance that is not
    // ready.
    return self != nullptr ? self->latency() : 0;
}

uint32_t CLAP_ABI tailGet (const clap_plugin_t* p)
{
    auto* self = ready (p);
    return self != nullptr ? self->tail() : 0;
}

// The engine renders faster than real time, so an offline render may run at any speed.
bool CLAP_ABI renderHasHardRealtimeRequirement (const clap_plugin_t*)
{
    return false;
}

bool CLAP_ABI renderSet (const clap_plugin_t* p, clap_plugin_render_mode mode)
{
    auto* self = ready (p);
    return self != nullptr && self->setRenderMode (mode);
}

void CLAP_ABI trackInfoChanged (const clap_plugin_t* p)
{
    // The call carries no data; it only signals that the track's details changed, so the instance
    // has to fetch them from the host itself.
    if (auto* self = ready (p))
        self->trackInfoChanged();
}

void CLAP_ABI timerOnTimer (const clap_plugin_t* p, clap_id id)
{
    // The id is passed through because a host can run several timers for one instance, and the id
    // is what tells them apart.
    if (auto* self = ready (p))
        self->onTimer (id);
}

//==================================================================================================
bool CLAP_ABI guiIsApiSupported (const clap_plugin_t* p, const char* api, bool isFloating)
{
    // The test on the api is static and needs no editor, so this asks only for a ready instance. A
    // true answer says the window type fits; guiCreate can still return false, for example when
    // editorOf gives null.
    return ready (p) != nullptr && EditorHost::isApiSupported (api, isFloating);
}

bool CLAP_ABI guiGetPreferredApi (const clap_plugin_t* p, const char** api, bool* isFloating)
{
    // All pointers are checked before either output is written, so a refused call leaves both
    // untouched. The pair written below, X11 and not floating, is the one that
    // EditorHost::isApiSupported accepts; the two must change together.
    if (ready (p) == nullptr || api == nullptr || isFloating == nullptr)
        return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool CLAP_ABI guiCreate (const clap_plugin_t* p, const char* api, bool isFloating)
{
    auto* editor = editorOf (p);
    // api may be null here, as EditorHost::create rejects that through isApiSupported. The size,
    // hints and window pointers of the functions below are likewise tested inside EditorHost.
    return editor != nullptr && editor->create (api, isFloating);
}

void CLAP_ABI guiDestroy (const clap_plugin_t* p)
{
    // Harmless without an open editor, since EditorHost::destroy returns at once in that case.
    if (auto* editor = editorOf (p))
        editor->destroy();
}

// X11 has no per-window scale; the framework follows the desktop's own scale.
bool CLAP_ABI guiSetScale (const clap_plugin_t*, double)
{
    return false;
}

bool CLAP_ABI guiGetSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->getSize (width, height);
}

bool CLAP_ABI guiCanResize (const clap_plugin_t* p)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->canResize();
}

bool CLAP_ABI guiGetResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->getResizeHints (hints);
}

bool CLAP_ABI guiAdjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->adjustSize (width, height);
}

bool CLAP_ABI guiSetSize (const clap_plugin_t* p, uint32_t width, uint32_t height)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->setSize (width, height);
}

bool CLAP_ABI guiSetParent (const clap_plugin_t* p, const clap_window_t* window)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->setParent (window);
}

// Only floating windows have a transient parent, and the editor is always embedded.
bool CLAP_ABI guiSetTransient (const clap_plugin_t*, const clap_window_t*)
{
    return false;
}

// A title only concerns floating windows, but the table still needs a function the host can call.
void CLAP_ABI guiSuggestTitle (const clap_plugin_t*, const char*) {}

bool CLAP_ABI guiShow (const clap_plugin_t* p)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->show();
}

bool CLAP_ABI guiHide (const clap_plugin_t* p)
{
    auto* editor = editorOf (p);
    return editor != nullptr && editor->hide();
}
} // namespace

// Sets the function pointers only; the descriptor and the instance data in the struct remain the
// caller's to fill.
void fillPlugin (clap_plugin_t& plugin)
{
    plugin.init = pluginInit;
    plugin.destroy = pluginDestroy;
    plugin.activate = pluginActivate;
    plugin.deactivate = pluginDeactivate;
    plugin.start_processing = pluginStartProcessing;
    plugin.stop_processing = pluginStopProcessing;
    plugin.reset = pluginReset;
    plugin.process = pluginProcess;
    plugin.get_extension = pluginGetExtension;
    plugin.on_main_thread = pluginOnMainThread;
}

// The initialisers of these tables are positional, so their order must follow the fields of the
// CLAP structs. Two functions of the same signature, such as guiShow and guiHide, could be swapped
// without a compile error. The header's extern declarations give these const objects external
// linkage, which they would not have by default.
const clap_plugin_audio_ports_t audioPorts{ audioPortsCount, audioPortsGet };
const clap_plugin_audio_ports_config_t audioPortsConfig{ audioPortsConfigCount, audioPortsConfigGet,
                                                         audioPortsConfigSelect };
const clap_plugin_note_ports_t notePorts{ notePortsCount, notePortsGet };
const clap_plugin_note_name_t noteName{ noteNameCount, noteNameGet };
const clap_plugin_params_t params{ paramsCount,       paramsGetInfo,     paramsGetValue,
                                   paramsValueToText, paramsTextToValue, paramsFlush };
const clap_plugin_state_t state{ stateSave, stateLoad };
const clap_plugin_latency_t latency{ latencyGet };
const clap_plugin_tail_t tail{ tailGet };
const clap_plugin_render_t render{ renderHasHardRealtimeRequirement, renderSet };
const clap_plugin_track_info_t trackInfo{ trackInfoChanged };
const clap_plugin_timer_support_t timerSupport{ timerOnTimer };
// The largest table, with fifteen entries in the CLAP order; guiSetScale, guiSetTransient and
// guiSuggestTitle are constant answers and ignore the instance.
const clap_plugin_gui_t gui{ guiIsApiSupported, guiGetPreferredApi, guiCreate,         guiDestroy,    guiSetScale,
                             guiGetSize,        guiCanResize,       guiGetResizeHints, guiAdjustSize, guiSetSize,
                             guiSetParent,      guiSetTransient,    guiSuggestTitle,   guiShow,       guiHide };

} // namespace ag::clap::callbacks
