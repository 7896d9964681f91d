#pragma once

// One CLAP plug-in instance: owns one processor, created through the framework's plug-in
// factory function, and drives it only through juce::AudioProcessor. The C callbacks in
// ClapCallbacks.cpp turn every CLAP call into a member call here after checking the pointers.
//
// Threads, as CLAP defines them: init, destroy, activate, deactivate, params (when inactive),
// state, gui, timers and on_main_thread on the host's main thread; start_processing,
// stop_processing, reset, process and flush (when active) on the audio thread. process
// allocates nothing: buffers are reserved in activate.

#include "ClapAbi.h"
#include "ClapEditorHost.h"
#include "ClapNoteInput.h"
#include "ClapParameterChanges.h"
#include "ClapParameters.h"
#include "ClapPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ag::clap
{

const clap_plugin_descriptor_t& descriptor();

class Plugin
{
public:
    explicit Plugin (const clap_host_t* host);
    ~Plugin();

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }

    // The instance behind a plug-in pointer we handed out; null for null or a destroyed instance.
    static Plugin* from (const clap_plugin_t* plugin) noexcept;

    // A plug-in whose init failed or never ran refuses every call but destroy.
    bool isReady() const noexcept { return processor != nullptr; }

    //==============================================================================================
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process) noexcept;
    const void* extension (const char* id) const;
    void onMainThread();

    //==============================================================================================
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    uint32_t audioPortsConfigCount() const;
    bool audioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectAudioPortsConfig (clap_id id);

    uint32_t notePortCount (bool isInput) const;
    bool notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const;

    uint32_t paramCount() const;
    bool paramInfo (uint32_t index, clap_param_info_t& info) const;
    bool paramValue (clap_id id, double& value) const;
    bool paramValueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool paramTextToValue (clap_id id, const char* text, double& value) const;
    void paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    uint32_t latency() const;
    uint32_t tail() const;
    bool setRenderMode (clap_plugin_render_mode mode);
    void trackInfoChanged();
    void onTimer (clap_id timerId);

    EditorHost* editorHost() const noexcept { return editor.get(); }

private:
    template <typename Extension>
    const Extension* hostExtension (const char* id) const;

    void applyParameterEvent (const clap_event_param_value_t& event) noexcept;
    void handleEvent (const clap_event_header_t& event, uint32_t time, uint32_t segmentStart) noexcept;
    void renderSegment (const clap_process_t& process, uint32_t start, uint32_t end) noexcept;
    void readTrackInfo();

    // The root element of the processor's own state block, learnt once from a block it writes.
    juce::String stateRootTag();
    juce::String rootTag;

    static constexpr uint32_t magicValue = 0x44534b4d; // "DSKM"
    uint32_t magic = magicValue;

    clap_plugin_t plugin;
    const clap_host_t* host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_track_info_t* hostTrackInfo = nullptr;
    const clap_host_audio_ports_t* hostAudioPorts = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    std::unique_ptr<juce::AudioProcessor> processor;
    Parameters parameters;
    std::unique_ptr<ParameterChanges> changes;
    std::unique_ptr<EditorHost> editor;
    NoteInput notes;
    PlayHead playHead;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> view;
    juce::MidiBuffer midi;

    double sampleRate = 48000.0;
    uint32_t capacity = 0;
    bool active = false;
    bool processing = false;
    bool loopAcquired = false;
    clap_id timerId = CLAP_INVALID_ID;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};

} // namespace ag::clap
