/*
 * Runs a juce::AudioProcessor as a CLAP instance: init creates it, process renders it, and the
 * remaining methods answer the host's queries. process cuts the block at parameter and transport
 * events, collects notes into midi and lets renderSegment run the processor on each piece and copy
 * the sound out. Parameter changes meet in changes, which records what the host set and sends back
 * what the plug-in changed itself. The host has to call init, then activate, before process does
 * any work. News that belongs on the main thread waits in changes until onMainThread takes it.
 */
#include "ClapPlugin.h"

#include "ClapCallbacks.h"
#include "ClapMessageLoop.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ag::clap
{
namespace
{
// Automation splits a block no finer than this, so a dense automation lane cannot shrink the
// engine's blocks to a few samples each.
constexpr uint32_t minimumSubBlock = 32;

// Blocks longer than this are rendered in pieces, whatever the host announced in activate.
constexpr uint32_t largestBlock = 8192;

// About 60 calls a second, each dispatching the framework's pending messages through onTimer.
constexpr uint32_t timerPeriodMs = 16;

// These ids are reported by audioPortsConfig and come back from the host in
// selectAudioPortsConfig.
constexpr clap_id stereoConfig = 0;
constexpr clap_id monoConfig = 1;

// strncpy leaves no terminator when the text fills the space, so the last byte is set by hand.
// Capacity must be at least 1.
void copyName (const char* text, char* buffer, size_t capacity)
{
    std::strncpy (buffer, text, capacity - 1);
    buffer[capacity - 1] = 0;
}

// Has to pass before an event is cast to its full type: the size test shows that the host supplied
// the whole struct. A larger event is accepted too.
bool isCoreEvent (const clap_event_header_t& e, uint16_t type, size_t size) noexcept
{
    return e.space_id == CLAP_CORE_EVENT_SPACE_ID && e.type == type && e.size >= size;
}
} // namespace

// Fills in just the C struct. CLAP does not let a plug-in use the host's callbacks while it is
// being created, so the extensions are fetched in init.
Plugin::Plugin (const clap_host_t* h) : host (h)
{
    plugin.desc = &descriptor();
    plugin.plugin_data = this;
    callbacks::fillPlugin (plugin);
}

Plugin::~Plugin()
{
    // The editor refers to the processor and goes first. The listener is removed before changes is
    // destroyed, so no callback reaches a dead object, and the message loop is released after
    // both.
    editor.reset();

    if (processor != nullptr)
    {
        if (active)
            deactivate();
        processor->removeListener (changes.get());
        processor->setPlayHead (nullptr);
        processor.reset();
    }
    changes.reset();

    // A valid timerId means that registration succeeded in init.
    if (timerId != CLAP_INVALID_ID && hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, timerId);

    if (loopAcquired)
        MessageLoop::release();

    magic = 0;
}

// Gives null for a missing plug-in, missing data or an object whose magic does not match.
Plugin* Plugin::from (const clap_plugin_t* p) noexcept
{
    if (p == nullptr || p->plugin_data == nullptr)
        return nullptr;
    auto* self = static_cast<Plugin*> (p->plugin_data);
    return self->magic == magicValue ? self : nullptr;
}

template <typename Extension>
const Extension* Plugin::hostExtension (const char* id) const
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*> (host->get_extension (host, id));
}

//==================================================================================================
bool Plugin::init()
{
    // An existing processor means init has already run, and a second run would replace objects
    // still in use.
    if (processor != nullptr || host == nullptr)
        return false;

    hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t> (CLAP_EXT_STATE);
    hostLatency = hostExtension<clap_host_latency_t> (CLAP_EXT_LATENCY);
    hostTimers = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
    hostAudioPorts = hostExtension<clap_host_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    hostThreadCheck = hostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
    // With the pointer dropped here, the flush callback below has one pointer to test.
    if (hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread == nullptr)
        hostThreadCheck = nullptr;
    hostTrackInfo = hostExtension<clap_host_track_info_t> (CLAP_EXT_TRACK_INFO);
    // Some hosts offer this extension just under its compatibility id.
    if (hostTrackInfo == nullptr)
        hostTrackInfo = hostExtension<clap_host_track_info_t> (CLAP_EXT_TRACK_INFO_COMPAT);

    // Both functions are needed, because the destructor has to be able to unregister what is
    // registered here.
    if (hostTimers != nullptr && (hostTimers->register_timer == nullptr || hostTimers->unregister_timer == nullptr))
        hostTimers = nullptr;
    if (hostTimers != nullptr && !hostTimers->register_timer (host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;

    // The loop exists before the processor is created, and is told whether a host timer will drive
    // it. loopAcquired is noted at once so the destructor releases the loop even if creation fails
    // below.
    MessageLoop::acquire (timerId != CLAP_INVALID_ID);
    loopAcquired = true;

    processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined);
    if (processor == nullptr)
        return false;

    processor->setPlayHead (&playHead);
    // changes sizes its arrays from the parameter count, so the table has to be built first.
    parameters.build (*processor);
    changes = std::make_unique<ParameterChanges> (parameters);
    changes->onFlushWanted = [this]
    {
        // A host with several audio threads names them all; the next process sends the change.
        if (hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread (host))
            return;
        if (hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (host);
    };
    // The host answers request_callback by calling onMainThread, which collects the queued work.
    changes->onMainThreadWork = [this]
    {
        if (host->request_callback != nullptr)
            host->request_callback (host);
    };
    // The listener is added once both callbacks are in place, so no early notification finds them
    // empty.
    processor->addListener (changes.get());

    editor = std::make_unique<EditorHost> (*processor, host, hostGui);
    readTrackInfo();
    return true;
}

bool Plugin::activate (double rate, uint32_t minFrames, uint32_t maxFrames)
{
    // A second activate without deactivate is refused, as are rates outside 1000 Hz to 1 MHz and a
    // block range that is empty or reversed.
    if (processor == nullptr || active || !std::isfinite (rate) || rate < 1000.0 || rate > 1.0e6 || maxFrames == 0 ||
        minFrames > maxFrames)
        return false;

    sampleRate = rate;
    // A host announcing 65536 frames gets 8192 here. The scratch buffer and the processor are
    // prepared for this size, and process keeps its pieces within it.
    capacity = juce::jmin (maxFrames, largestBlock);

    const int channels = juce::jmax (1, processor->getTotalNumOutputChannels());
    scratch.setSize (channels, (int) capacity);
    // Holds more than the limit at which NoteInput drops events, so the buffer need not grow on
    // the audio thread.
    midi.ensureSize ((size_t) NoteInput::reservedBytes + 1024);
    midi.clear();
    notes.prepare();
    playHead.setSampleRate (rate);
    // Drops a transport left over from an earlier activation.
    playHead.setTransport (nullptr, 0);

    // Set before prepareToPlay so the processor already reports the new rate and block size while
    // it prepares.
    processor->setRateAndBufferSizeDetails (rate, (int) capacity);
    processor->prepareToPlay (rate, (int) capacity);
    active = true;
    return true;
}

void Plugin::deactivate()
{
    if (processor == nullptr || !active)
        return;
    processor->releaseResources();
    active = false;
    processing = false;
}

bool Plugin::startProcessing()
{
    if (!active)
        return false;
    processing = true;
    return true;
}

void Plugin::stopProcessing()
{
    processing = false;
}

void Plugin::reset()
{
    if (processor == nullptr)
        return;
    // Notes and processor are reset together: an entry left in the table would let a later
    // wildcard note-off release a note from before the reset.
    notes.reset();
    processor->reset();
}

//==================================================================================================
void Plugin::applyParameterEvent (const clap_event_param_value_t& event) noexcept
{
    // Unknown ids and values that are not finite are ignored. Others are clamped: 12 on a linear
    // range of 0 to 10 becomes 10, normalised 1.0.
    const int index = parameters.indexOf (event.param_id);
    float normalised = 0.0f;
    if (index < 0 || !parameters.toNormalised (index, event.value, true, normalised))
        return;

    auto& parameter = parameters.parameterAt (index);
    // Must come before the value is set: the listener runs inside
    // sendValueChangedMessageToListeners and compares with what is stored here. In the other order
    // the host would get its own change back.
    changes->hostSet (index, normalised);
    if (parameter.getValue() != normalised)
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }
}

// time counts from the start of the block, which is what the play head expects, while midi counts
// from the start of the piece: time 100 in a piece starting at 64 gives offset 36. An event
// earlier than the piece lands at offset 0, as the unsigned difference would wrap.
void Plugin::handleEvent (const clap_event_header_t& event, uint32_t time, uint32_t segmentStart) noexcept
{
    if (isCoreEvent (event, CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value_t)))
        applyParameterEvent (reinterpret_cast<const clap_event_param_value_t&> (event));
    else if (isCoreEvent (event, CLAP_EVENT_TRANSPORT, sizeof (clap_event_transport_t)))
        playHead.setTransport (reinterpret_cast<const clap_event_transport_t*> (&event), time);
    else
        notes.add (event, (int) (time > segmentStart ? time - segmentStart : 0), midi);
}

void Plugin::renderSegment (const clap_process_t& p, uint32_t start, uint32_t end) noexcept
{
    const uint32_t frames = end - start;
    if (frames == 0)
        return;

    // Moves the play head to the first sample of this piece before the processor can ask for it.
    playHead.seek (start);
    // The view borrows the scratch memory, so the processor sees its own channel layout whatever
    // buffers the host passed. Clearing it means a suspended processor yields silence.
    view.setDataToReferTo (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), 0, (int) frames);
    view.clear();

    if (!processor->isSuspended())
        processor->processBlock (view, midi);

    // The buffer and its byte count are cleared together; a stale count would make NoteInput drop
    // later events too early.
    midi.clear();
    notes.bufferCleared();

    // Checked after rendering, so the processor advances even when the host takes no audio.
    if (p.audio_outputs == nullptr)
        return;

    const int ours = view.getNumChannels();
    for (uint32_t port = 0; port < p.audio_outputs_count; ++port)
    {
        auto& out = p.audio_outputs[port];
        // No channel is declared constant; a leftover mask could make the host read one sample for
        // the whole channel.
        out.constant_mask = 0;
        if (out.data32 == nullptr)
            continue;

        // The first port takes the processor's channels and further ports get silence. A mono
        // processor fills all channels of the first port, while a stereo one feeding four channels
        // leaves the last two silent.
        for (uint32_t ch = 0; ch < out.channel_count; ++ch)
        {
            float* dest = out.data32[ch];
            if (dest == nullptr)
                continue;
            // The host's buffer spans the whole block, the view just this piece.
            dest += start;

            if (port != 0)
                juce::FloatVectorOperations::clear (dest, (int) frames);
            else if (out.channel_count == 1 && ours >= 2)
            {
                // A host that gives a stereo instrument one channel gets both sides, halved.
                juce::FloatVectorOperations::copyWithMultiply (dest, view.getReadPointer (0), 0.5f, (int) frames);
                // Samples of 0.8 on the left and 0.4 on the right give 0.6, so two full-scale
                // sides stay within full scale.
                juce::FloatVectorOperations::addWithMultiply (dest, view.getReadPointer (1), 0.5f, (int) frames);
            }
            else if ((int) ch < ours)
                juce::FloatVectorOperations::copy (dest, view.getReadPointer ((int) ch), (int) frames);
            else if (ours == 1)
                juce::FloatVectorOperations::copy (dest, view.getReadPointer (0), (int) frames);
            else
                juce::FloatVectorOperations::clear (dest, (int) frames);
        }
    }
}

clap_process_status Plugin::process (const clap_process_t& p) noexcept
{
    if (processor == nullptr || !active)
        return CLAP_PROCESS_ERROR;

    // Keeps decaying tails from slowing the processor with denormal numbers; the previous mode
    // returns when process ends.
    juce::ScopedNoDenormals noDenormals;
    // Repeated per block because the host may call process from another thread each time.
    changes->setAudioThread();

    const uint32_t frames = p.frames_count;
    const auto* in = p.in_events;
    const uint32_t numEvents = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;

    playHead.setTransport (p.transport, 0);
    midi.clear();
    notes.bufferCleared();

    // next carries on across pieces, so an event is handled once. This relies on CLAP's rule that
    // the input list is sorted by time.
    uint32_t next = 0;
    uint32_t start = 0;
    while (start < frames)
    {
        // With 256 frames and a parameter event at 100, the first pass lowers end to 100 and
        // renders 0 to 100. The second starts at 100, applies the event and renders the rest, so
        // the change begins on its own sample.
        uint32_t end = juce::jmin (frames, start + capacity);

        for (; next < numEvents; ++next)
        {
            const auto* event = in->get (in, next);
            if (event == nullptr)
                continue;

            // An event stamped past the block moves to the last sample: 300 in a block of 256
            // becomes 255. frames is at least 1 inside this loop.
            const uint32_t time = juce::jmin (event->time, frames - 1);
            if (time >= end)
                break;

            // Automation and tempo changes start a new sub-block at their sample.
            const bool splits = event->space_id == CLAP_CORE_EVENT_SPACE_ID &&
                                (event->type == CLAP_EVENT_PARAM_VALUE || event->type == CLAP_EVENT_TRANSPORT);
            // An event nearer than 32 samples to the start is applied at once: with a piece
            // starting at 100, a change at 110 takes effect 10 samples early. Ending the piece
            // does not advance next, so the next pass meets the same event again.
            if (splits && time >= start + minimumSubBlock)
            {
                end = time;
                break;
            }

            handleEvent (*event, time, start);
        }

        renderSegment (p, start, end);
        start = end;
    }

    // An empty block (hosts use them to deliver parameter changes) and events stamped past the
    // block still take effect.
    for (; next < numEvents; ++next)
        if (const auto* event = in->get (in, next))
            if (isCoreEvent (*event, CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value_t)))
                applyParameterEvent (reinterpret_cast<const clap_event_param_value_t&> (*event));
    midi.clear();
    notes.bufferCleared();

    // Runs after rendering, so changes the processor made during this block leave with it.
    if (p.out_events != nullptr)
        changes->emit (*p.out_events);

    return CLAP_PROCESS_CONTINUE;
}

const void* Plugin::extension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_AUDIO_PORTS))
        return &callbacks::audioPorts;
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG))
        return &callbacks::audioPortsConfig;
    if (is (CLAP_EXT_NOTE_PORTS))
        return &callbacks::notePorts;
    if (is (CLAP_EXT_NOTE_NAME))
        return &callbacks::noteName;
    if (is (CLAP_EXT_PARAMS))
        return &callbacks::params;
    if (is (CLAP_EXT_STATE))
        return &callbacks::state;
    if (is (CLAP_EXT_LATENCY))
        return &callbacks::latency;
    if (is (CLAP_EXT_TAIL))
        return &callbacks::tail;
    if (is (CLAP_EXT_RENDER))
        return &callbacks::render;
    // Both ids lead to the same table, matching the two names tried in init.
    if (is (CLAP_EXT_TRACK_INFO) || is (CLAP_EXT_TRACK_INFO_COMPAT))
        return &callbacks::trackInfo;
    if (is (CLAP_EXT_TIMER_SUPPORT))
        return &callbacks::timerSupport;
    // The editor needs the host's main thread to be the framework's message thread.
    if (is (CLAP_EXT_GUI) && MessageLoop::isHostDriven() && (processor == nullptr || processor->hasEditor()))
        return &callbacks::gui;
    // Null tells the host that the extension is not supported. The editor also ends here when the
    // host does not drive the message loop.
    return nullptr;
}

void Plugin::onMainThread()
{
    if (processor == nullptr)
        return;

    // Takes all the bits and clears them in one step, so news arriving after this queues its own
    // callback.
    const auto work = changes->takeWork();
    if ((work & ParameterChanges::latencyChanged) != 0)
    {
        // The latency may only change while inactive; an active plug-in asks for a restart.
        if (active && host->request_restart != nullptr)
            host->request_restart (host);
        else if (!active && hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }
    // A program change arrives under this bit too, which is why values are reread along with
    // texts.
    if ((work & ParameterChanges::textsChanged) != 0 && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
    if ((work & ParameterChanges::stateChanged) != 0 && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}

void Plugin::onTimer (clap_id id)
{
    // Timers other than the one registered in init are ignored.
    if (id != timerId || processor == nullptr)
        return;
    MessageLoop::dispatchPending();
}

//==================================================================================================
uint32_t Plugin::audioPortCount (bool isInput) const
{
    // The instance has one output and no audio input.
    return processor != nullptr && !isInput ? 1 : 0;
}

bool Plugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (processor == nullptr || isInput || index != 0)
        return false;

    // Asks the main bus afresh, so the answer follows the configuration chosen in
    // selectAudioPortsConfig.
    const int channels = juce::jmax (1, processor->getMainBusNumOutputChannels());
    info = {};
    info.id = 0;
    copyName ("Output", info.name, sizeof (info.name));
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = (uint32_t) channels;
    info.port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    // With no input port there is nothing to process in place.
    info.in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t Plugin::audioPortsConfigCount() const
{
    return processor != nullptr ? 2 : 0;
}

bool Plugin::audioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (processor == nullptr || index > 1)
        return false;

    // Index 0 is stereo and index 1 is mono.
    const bool mono = index == 1;
    config = {};
    config.id = mono ? monoConfig : stereoConfig;
    copyName (mono ? "Mono" : "Stereo", config.name, sizeof (config.name));
    config.input_port_count = 0;
    config.output_port_count = 1;
    config.has_main_input = false;
    config.main_input_channel_count = 0;
    config.main_input_port_type = nullptr;
    config.has_main_output = true;
    config.main_output_channel_count = mono ? 1 : 2;
    config.main_output_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    return true;
}

bool Plugin::selectAudioPortsConfig (clap_id id)
{
    // Refused while active, because activate sized the scratch buffer and prepared the processor
    // for the current channels.
    if (processor == nullptr || active || (id != stereoConfig && id != monoConfig))
        return false;

    // Starts from the current layout and replaces the main output alone, leaving other buses as
    // they are. The processor may still reject the result, and its answer goes back to the host.
    auto layout = processor->getBusesLayout();
    if (layout.outputBuses.isEmpty())
        return false;
    layout.outputBuses.getReference (0) =
        id == monoConfig ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return processor->setBusesLayout (layout);
}

uint32_t Plugin::notePortCount (bool isInput) const
{
    return processor != nullptr && isInput ? 1 : 0;
}

bool Plugin::notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const
{
    if (processor == nullptr || !isInput || index != 0)
        return false;

    info = {};
    info.id = 0;
    // Raw MIDI is accepted as well, but CLAP notes are preferred; unlike MIDI they can carry a
    // note id.
    info.supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info.preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyName ("Notes", info.name, sizeof (info.name));
    return true;
}

//==================================================================================================
uint32_t Plugin::paramCount() const
{
    return processor != nullptr ? (uint32_t) parameters.count() : 0;
}

bool Plugin::paramInfo (uint32_t index, clap_param_info_t& info) const
{
    // Compared as unsigned before the cast, so a huge index is refused instead of turning
    // negative.
    return processor != nullptr && index < (uint32_t) parameters.count() && parameters.fillInfo ((int) index, info);
}

bool Plugin::paramValue (clap_id id, double& value) const
{
    // A missing processor and an unknown id both end up as -1 and fail the same way.
    const int index = processor != nullptr ? parameters.indexOf (id) : -1;
    if (index < 0)
        return false;
    value = parameters.plainValue (index);
    return true;
}

bool Plugin::paramValueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const int index = processor != nullptr ? parameters.indexOf (id) : -1;
    return index >= 0 && parameters.valueToText (index, value, buffer, capacity);
}

bool Plugin::paramTextToValue (clap_id id, const char* text, double& value) const
{
    const int index = processor != nullptr ? parameters.indexOf (id) : -1;
    return index >= 0 && parameters.textToValue (index, text, value);
}

// Carries parameter changes when no audio is processed. Event times are ignored, other event types
// are skipped, and either list may be null.
void Plugin::paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (processor == nullptr)
        return;

    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        const uint32_t count = in->size (in);
        for (uint32_t i = 0; i < count; ++i)
            if (const auto* event = in->get (in, i))
                if (isCoreEvent (*event, CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value_t)))
                    applyParameterEvent (reinterpret_cast<const clap_event_param_value_t&> (*event));
    }

    // Comes after the host's values are applied, so they are already known and are not echoed.
    if (out != nullptr)
        changes->emit (*out);
}

//==================================================================================================
bool Plugin::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    if (block.isEmpty())
        return false;

    // A stream may take fewer bytes than offered; keep writing until all are in.
    auto* data = static_cast<const char*> (block.getData());
    uint64_t left = block.getSize();
    while (left > 0)
    {
        const int64_t written = stream.write (&stream, data, left);
        // Zero bytes count as failure, since the loop would otherwise never end, and more than was
        // offered would make left wrap. If 65536 of 100000 bytes are taken, 34464 remain for the
        // next round.
        if (written <= 0 || (uint64_t) written > left)
            return false;
        data += written;
        left -= (uint64_t) written;
    }
    return true;
}

bool Plugin::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    // A stream may hand the block over in pieces of any size; read until it reports the end.
    constexpr uint64_t largestState = 256u << 20;
    juce::MemoryBlock block;
    char chunk[16384];
    for (;;)
    {
        const int64_t got = stream.read (&stream, chunk, sizeof (chunk));
        // A negative count is a read error, and a count above the chunk size cannot describe what
        // is in the buffer.
        if (got < 0 || (uint64_t) got > sizeof (chunk))
            return false;
        if (got == 0)
            break;
        block.append (chunk, (size_t) got);
        // The limit of 256 MiB stops a stream that keeps delivering data from filling memory.
        if (block.getSize() > largestState)
            return false;
    }

    // What does not parse as the framework's state block, or holds another root than the one this
    // processor writes, is refused and the patch stays.
    if (block.isEmpty() || block.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getTagName() != stateRootTag())
        return false;

    // Restoring may call the listener for changed parameters and mark them pending.
    // takeCurrentAsKnown clears those marks, so the rescan is not followed by the same values as
    // events.
    processor->setStateInformation (block.getData(), (int) block.getSize());

    // Every value may have moved: the host rereads them all rather than taking 520 events.
    changes->takeCurrentAsKnown();
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

// Learns the tag by saving the processor's current state once and keeps it for later loads. An
// empty result is not kept, so the next call tries again.
juce::String Plugin::stateRootTag()
{
    if (rootTag.isEmpty())
    {
        juce::MemoryBlock own;
        processor->getStateInformation (own);
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()))
            rootTag = xml->getTagName();
    }
    return rootTag;
}

//==================================================================================================
uint32_t Plugin::latency() const
{
    // A negative latency becomes 0; cast directly it would turn into a huge unsigned number.
    return processor != nullptr ? (uint32_t) juce::jmax (0, processor->getLatencySamples()) : 0;
}

uint32_t Plugin::tail() const
{
    if (processor == nullptr)
        return 0;
    const double seconds = processor->getTailLengthSeconds();
    // CLAP reads INT32_MAX as an endless tail, so infinite and oversized tails both map to it.
    if (!std::isfinite (seconds) || seconds * sampleRate >= (double) INT32_MAX)
        return (uint32_t) INT32_MAX;
    // Rounded up so the last partial sample counts: 2.5 s at 44100 Hz gives 110250.
    return seconds > 0.0 ? (uint32_t) std::ceil (seconds * sampleRate) : 0;
}

bool Plugin::setRenderMode (clap_plugin_render_mode mode)
{
    // Modes other than these two are refused and the current one stays.
    if (processor == nullptr || (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE))
        return false;
    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

void Plugin::trackInfoChanged()
{
    readTrackInfo();
}

void Plugin::readTrackInfo()
{
    if (processor == nullptr || hostTrackInfo == nullptr || hostTrackInfo->get == nullptr)
        return;

    clap_track_info_t info{};
    // If the host has nothing to tell, the processor keeps the track properties it had.
    if (!hostTrackInfo->get (host, &info))
        return;

    juce::AudioProcessor::TrackProperties properties;
    // Name and colour are filled in just when flagged, so the processor can tell a missing one
    // from an empty one. strnlen keeps the read inside the array even if the name fills it without
    // a terminator.
    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0)
        properties.name = juce::String::fromUTF8 (info.name, (int) strnlen (info.name, sizeof (info.name)));
    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_COLOR) != 0)
        properties.colour = juce::Colour (info.color.red, info.color.green, info.color.blue, info.color.alpha);
    processor->updateTrackProperties (properties);
}

} // namespace ag::clap
