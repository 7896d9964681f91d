#pragma once

// The C function tables a host calls: the plug-in's own functions and one table per extension.
// Each function checks the pointers the host passed and forwards to ag::clap::Plugin; a null or
// foreign plug-in pointer and null out-parameters get false, 0 or nothing.

#include "ClapAbi.h"

namespace ag::clap::callbacks
{

void fillPlugin (clap_plugin_t& plugin);

extern const clap_plugin_audio_ports_t audioPorts;
extern const clap_plugin_audio_ports_config_t audioPortsConfig;
extern const clap_plugin_note_ports_t notePorts;
extern const clap_plugin_note_name_t noteName;
extern const clap_plugin_params_t params;
extern const clap_plugin_state_t state;
extern const clap_plugin_latency_t latency;
extern const clap_plugin_tail_t tail;
extern const clap_plugin_render_t render;
extern const clap_plugin_track_info_t trackInfo;
extern const clap_plugin_timer_support_t timerSupport;
extern const clap_plugin_gui_t gui;

} // namespace ag::clap::callbacks
