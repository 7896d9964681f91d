/*
 * Lets a host and a plug-in drive each other through tables of C function pointers, with no shared
 * base class. The host starts at the entry struct, gets the factory from it and has the factory
 * build a clap_plugin, handing over its own clap_host. From then on each side asks the other for
 * optional tables by id string, through get_extension. Audio, events and transport reach the
 * plug-in in one clap_process per block. The lifecycle runs init, activate, start_processing,
 * process, and is undone through stop_processing, deactivate and destroy.
 */
#pragma once

// Our own declarations of the part of the CLAP 1.2 C ABI that Duskmoor uses, written from the
// published CLAP ABI. Names, member order, types and constants follow that ABI exactly, because
// hosts compiled against the official headers read these structs by offset: a member in
// the wrong place or an id string with a typo means a host silently refuses the plug-in.
// The static_asserts at the end pin the x86-64 layout of the structs that cross the boundary.
//
// Usable from C and C++; the test host includes it too, being a host of the same ABI.
// Not formatted by clang-format, which would indent the whole extern "C" block.

// clang-format off

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// On Windows the ABI is __cdecl; elsewhere the platform's default C calling convention.
#if defined(_WIN32) && ! defined(_WIN64)
    #define CLAP_ABI __cdecl
#else
    #define CLAP_ABI
#endif

// Both sizes are part of the struct layouts below, because names and paths are stored inline as
// arrays. A name has room for 255 bytes and its closing zero, so whoever fills one must cut longer
// text.
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

typedef uint32_t clap_id;
// Means "no id", for instance in in_place_pair for a port without a partner, so no real port or
// parameter may use it. Like the other static constants here it has internal linkage: every source
// file that includes the header gets its own copy, and the linker sees no duplicates.
static const clap_id CLAP_INVALID_ID = UINT32_MAX;

//==================================================================================================
// Version
typedef struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// The compatibility test below reads the major number alone: a host reporting 1.0.0 passes against
// 1.2.10, while 0.26.0 fails.
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 10
#define CLAP_VERSION_INIT { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION }

// Every 1.x version is binary compatible; 0.x versions were drafts.
static inline int clap_version_is_compatible (clap_version_t v) { return v.major >= 1; }

//==================================================================================================
// Events
typedef struct clap_event_header
{
    // The header is the first member of each event struct, so a pointer to it can be cast to the
    // full event once space_id and type are known. The size lets a receiver copy or skip an event
    // whose type it does not know.
    uint32_t size;     // event size including this header, in bytes
    uint32_t time;     // sample offset within the buffer
    uint16_t space_id; // event space (CLAP_CORE_EVENT_SPACE_ID for the ones below)
    // Has a meaning only together with space_id: another space may use the same number for a
    // different struct, so the space is tested before the cast.
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

static const uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum clap_event_flags
{
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

// These are consecutive numbers, not bits, and are compared with ==. Used as a mask, NOTE_END (3)
// would also match NOTE_OFF (1) and NOTE_CHOKE (2).
enum
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    // Goes from the plug-in to the host, to say that a voice has finished sounding. It differs
    // from NOTE_OFF, after which the release may still be heard.
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Note events; -1 in note_id, port_index, channel or key is a wildcard.
typedef struct clap_event_note
{
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel; // 0..15
    int16_t key;     // 0..127
    double velocity; // 0..1
} clap_event_note_t;

// The id decides the unit of the event's value. Tuning counts semitones from the key, so 0.5 is a
// quarter tone up, whereas pan runs from 0 to 1 with 0.5 in the centre.
enum
{
    CLAP_NOTE_EXPRESSION_VOLUME = 0,
    CLAP_NOTE_EXPRESSION_PAN = 1,
    CLAP_NOTE_EXPRESSION_TUNING = 2,
    CLAP_NOTE_EXPRESSION_VIBRATO = 3,
    CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
    CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
    CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};
// A C compiler may choose the width of an enum, so struct members and return values use a fixed
// 32-bit type instead. The same pattern recurs for the other status, mode and flag types below.
typedef int32_t clap_note_expression;

typedef struct clap_event_note_expression
{
    clap_event_header_t header;
    clap_note_expression expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_note_expression_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    // Hands back the pointer that the plug-in gave in clap_param_info, to save it a lookup by
    // param_id. A host may leave it null, so the lookup must remain as the fallback.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // An offset on top of the parameter's value, not a replacement: a value of 0.5 with an amount
    // of 0.2 sounds as 0.7, and the value to be saved is still 0.5. Apart from this member's name
    // the struct matches clap_event_param_value.
    double amount;
} clap_event_param_mod_t;

// Serves both the begin and the end event; header.type tells them apart. The pair brackets the
// value events of one user movement, so a begin without its end leaves the host believing the
// control is still held.
typedef struct clap_event_param_gesture
{
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

// Fixed-point musical and real time: value / factor gives beats or seconds.
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
// The binary point lies 31 bits up: 2.5 beats are stored as 2.5 * 2147483648 = 5368709120. Convert
// to double before dividing, since integer division would drop the half beat. The LL suffix is
// needed because 1 << 31 does not fit a 32-bit signed int.
static const int64_t CLAP_BEATTIME_FACTOR = 1LL << 31;
static const int64_t CLAP_SECTIME_FACTOR = 1LL << 31;

// The HAS_ bits tell which members of the transport event carry data. Tempo, for example, means
// nothing unless CLAP_TRANSPORT_HAS_TEMPO is set, so a reader needs a default of its own for that
// case.
enum clap_transport_flags
{
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

typedef struct clap_event_transport
{
    clap_event_header_t header;
    // Takes clap_transport_flags; header.flags above is a separate word and takes
    // clap_event_flags.
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;     // beats per minute
    double tempo_inc; // tempo increment per sample
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number; // bar at song position 0 has the number 0
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi
{
    clap_event_header_t header;
    uint16_t port_index;
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex
{
    clap_event_header_t header;
    uint16_t port_index;
    // The bytes lie outside the struct, so header.size does not cover them: copying the event
    // copies this address, not the message. The size below is the message length, unrelated to
    // header.size.
    const uint8_t* buffer;
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_input_events
{
    // Private to the side that built the list. Each call passes the list itself as its first
    // argument, which is how the implementation gets back to ctx.
    void* ctx;
    // The parameter is spelled with the struct tag because the typedef name does not exist until
    // the closing brace.
    uint32_t (CLAP_ABI* size) (const struct clap_input_events* list);
    // The returned pointer is valid until the list is destroyed; null for an index out of range.
    const clap_event_header_t* (CLAP_ABI* get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    // Copies the event; false when the host's queue is full.
    bool (CLAP_ABI* try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

//==================================================================================================
// Audio buffers and process
typedef struct clap_audio_buffer
{
    // Arrays of channel pointers, indexed as data32[channel][frame]. One of the two holds the
    // audio of a block; data64 comes into play only for a port that declared 64-bit support.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // A hint that readers may ignore, so a channel marked constant must still have all its samples
    // written. With channels 0 and 1 constant the mask is 3; a mask of 0 claims nothing.
    uint64_t constant_mask; // bit n set: channel n holds one value over the whole buffer
} clap_audio_buffer_t;

// Zero is the failure here, unlike the usual C convention, so a forgotten or zeroed result reads
// as an error. SLEEP allows the host to stop calling process until there is new input or an event.
enum
{
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};
typedef int32_t clap_process_status;

typedef struct clap_process
{
    int64_t steady_time; // sample counter, -1 when unavailable
    // The length of every channel array in this call, within the limits given to activate. Event
    // times count from the block's start, so a block of 64 frames has times from 0 to 63.
    uint32_t frames_count;
    const clap_event_transport_t* transport; // null when free-running
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

//==================================================================================================
// Host
typedef struct clap_host
{
    clap_version_t clap_version;
    // The host's counterpart of plugin_data: the plug-in passes the clap_host pointer back in each
    // call and leaves this member alone.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns an untyped table that the caller casts to the struct belonging to the id, or null
    // when the extension is not supported. A wrong pairing of id and struct compiles without
    // complaint and calls through the wrong slots.
    const void* (CLAP_ABI* get_extension) (const struct clap_host* host, const char* extension_id);
    // The three requests only ask: the host acts later, by deactivating and reactivating, by
    // starting to process, or by calling on_main_thread. Code after the call cannot assume that
    // anything has happened yet.
    void (CLAP_ABI* request_restart) (const struct clap_host* host);
    void (CLAP_ABI* request_process) (const struct clap_host* host);
    void (CLAP_ABI* request_callback) (const struct clap_host* host);
} clap_host_t;

//==================================================================================================
// Plug-in
typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // An array of string pointers whose last element is null, such as { "instrument",
    // "synthesizer", "stereo", null }. There is no count, so without the null a reader runs past
    // its end.
    const char* const* features; // null-terminated
} clap_plugin_descriptor_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    // Holds the implementation's own object. The callbacks are plain C functions, so this is how
    // they find the instance they were called for.
    void* plugin_data;
    // The host pointer arrives earlier, in create_plugin, but the host's callbacks may not be used
    // before init. A false result is still followed by destroy.
    bool (CLAP_ABI* init) (const struct clap_plugin* plugin);
    void (CLAP_ABI* destroy) (const struct clap_plugin* plugin);
    // The sample rate and the block limits hold until deactivate, which makes this the place to
    // allocate for max_frames_count. It runs on the main thread, whereas start_processing,
    // stop_processing, reset and process belong to the audio thread.
    bool (CLAP_ABI* activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                               uint32_t max_frames_count);
    void (CLAP_ABI* deactivate) (const struct clap_plugin* plugin);
    bool (CLAP_ABI* start_processing) (const struct clap_plugin* plugin);
    void (CLAP_ABI* stop_processing) (const struct clap_plugin* plugin);
    void (CLAP_ABI* reset) (const struct clap_plugin* plugin);
    clap_process_status (CLAP_ABI* process) (const struct clap_plugin* plugin, const clap_process_t* process);
    const void* (CLAP_ABI* get_extension) (const struct clap_plugin* plugin, const char* id);
    // The answer to the host's request_callback, and so the way for work begun on another thread
    // to continue on the main thread.
    void (CLAP_ABI* on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

#define CLAP_PLUGIN_FEATURE_INSTRUMENT "instrument"
#define CLAP_PLUGIN_FEATURE_SYNTHESIZER "synthesizer"
#define CLAP_PLUGIN_FEATURE_STEREO "stereo"

//==================================================================================================
// Entry and factory
typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    // Comes before any get_factory call, and deinit is its counterpart. Both concern the loaded
    // library as a whole, not a single plug-in instance.
    bool (CLAP_ABI* init) (const char* plugin_path);
    void (CLAP_ABI* deinit) (void);
    const void* (CLAP_ABI* get_factory) (const char* factory_id);
} clap_plugin_entry_t;

// Compare ids by content, with strcmp. The host has its own copy of the string at another address,
// so comparing pointers would fail even for equal ids.
static const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

typedef struct clap_plugin_factory
{
    uint32_t (CLAP_ABI* get_plugin_count) (const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (CLAP_ABI* get_plugin_descriptor) (const struct clap_plugin_factory* factory,
                                                                        uint32_t index);
    // plugin_id is the id from one of the descriptors, not an index. The result is null on
    // failure; otherwise the host owns the instance and ends it through its destroy.
    const clap_plugin_t* (CLAP_ABI* create_plugin) (const struct clap_plugin_factory* factory,
                                                     const clap_host_t* host, const char* plugin_id);
} clap_plugin_factory_t;

//==================================================================================================
// Streams
typedef struct clap_istream
{
    // A short read is not the end of the data: a reader goes on until it gets 0 or has all it
    // needs, and treats a negative result as failure.
    void* ctx;
    // Bytes read; 0 at the end of the stream, -1 on error.
    int64_t (CLAP_ABI* read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    // Writing everything takes a loop. If 1000 bytes are offered and 400 are taken, the next call
    // passes buffer + 400 and the remaining 600.
    void* ctx;
    // Bytes written, possibly fewer than asked; -1 on error.
    int64_t (CLAP_ABI* write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

//==================================================================================================
// Extension: audio-ports
static const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static const char CLAP_PORT_MONO[] = "mono";
static const char CLAP_PORT_STEREO[] = "stereo";

enum
{
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // Names the port in the opposite direction that may share this port's buffers. When it is set,
    // input and output samples can be the same memory, so an input must be read before its output
    // is overwritten.
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    // Inputs and outputs are counted and indexed separately, each from 0, so index 0 refers to two
    // different ports depending on is_input.
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

enum
{
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
    // Adding, removing or reordering ports changes the buffers that process receives, so this
    // needs a deactivated plug-in, unlike a mere change of names.
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5,
};

typedef struct clap_host_audio_ports
{
    bool (CLAP_ABI* is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    void (CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_audio_ports_t;

//==================================================================================================
// Extension: audio-ports-config (how a host picks the mono output)
static const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

typedef struct clap_audio_ports_config
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // Takes the id from clap_audio_ports_config, not the index used by get. The plug-in must be
    // deactivated, and the host reads the port list again after a successful call.
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

//==================================================================================================
// Extension: note-ports
static const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

// supported_dialects combines these bits, while preferred_dialect holds exactly one of them: a
// port taking CLAP and plain MIDI and preferring the former reports 3 and 1.
enum clap_note_dialect
{
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

typedef struct clap_note_port_info
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

//==================================================================================================
// Extension: note-name
static const char CLAP_EXT_NOTE_NAME[] = "clap.note-name";

typedef struct clap_note_name
{
    char name[CLAP_NAME_SIZE];
    // The order is port, key, channel, whereas the note events use port, channel, key. All are
    // int16_t, so an initialiser written in the wrong order still compiles. A value of -1 matches
    // every port, key or channel.
    int16_t port;
    int16_t key;
    int16_t channel;
} clap_note_name_t;

typedef struct clap_plugin_note_name
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_note_name_t* note_name);
} clap_plugin_note_name_t;

//==================================================================================================
// Extension: params
static const char CLAP_EXT_PARAMS[] = "clap.params";

// The PER_ bits refine the plain AUTOMATABLE and MODULATABLE bits: they say that single notes,
// keys, channels or ports can be addressed through the wildcard members of the parameter events.
enum
{
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};
typedef uint32_t clap_param_info_flags;

typedef struct clap_param_info
{
    // Hosts store automation under this id, so it must stay the same between releases, while the
    // index given to get_info is just a position in the list.
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE]; // "/"-separated path for the host's tree, e.g. "Osc A"
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (CLAP_ABI* get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // The capacity includes the closing zero: a capacity of 8 leaves room for 7 bytes of text.
    bool (CLAP_ABI* value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                                    uint32_t out_buffer_capacity);
    bool (CLAP_ABI* text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                                    double* out_value);
    // Carries parameter events while process is not running, so that edits still get through. It
    // never overlaps with process, and a plug-in can handle the events of both with the same code.
    void (CLAP_ABI* flush) (const clap_plugin_t* plugin, const clap_input_events_t* in,
                            const clap_output_events_t* out);
} clap_plugin_params_t;

enum
{
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    // The widest of the rescans, for changes such as parameters added or removed. It requires a
    // deactivated plug-in, because the host may drop all it knew about them.
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

enum
{
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params
{
    void (CLAP_ABI* rescan) (const clap_host_t* host, clap_param_rescan_flags flags);
    void (CLAP_ABI* clear) (const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    // Asks for a later flush or process call, which then picks up the plug-in's pending output
    // events. It is meant for threads other than the audio thread.
    void (CLAP_ABI* request_flush) (const clap_host_t* host);
} clap_host_params_t;

//==================================================================================================
// Extension: state
static const char CLAP_EXT_STATE[] = "clap.state";

typedef struct clap_plugin_state
{
    bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    // Tells the host that the state differs from what it last saved. Parameter changes already
    // announced through events need no such call.
    void (CLAP_ABI* mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

//==================================================================================================
// Extensions: latency and tail
static const char CLAP_EXT_LATENCY[] = "clap.latency";

typedef struct clap_plugin_latency
{
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_latency_t;

static const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail
{
    // In samples; INT32_MAX or more means an endless tail.
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_tail_t;

//==================================================================================================
// Extension: render
static const char CLAP_EXT_RENDER[] = "clap.render";

enum
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render
{
    bool (CLAP_ABI* has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

//==================================================================================================
// Extension: track-info (stable since 1.2.0, with its version in the id; older hosts know the
// draft id)
static const char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
// A plug-in that wants both generations of hosts asks for the stable id first and for this one
// when the answer is null. The same structs serve both ids.
static const char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

enum
{
    CLAP_TRACK_INFO_HAS_TRACK_NAME = 1 << 0,
    CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1 << 1,
    CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1 << 2,
    CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1 << 3,
    CLAP_TRACK_INFO_IS_FOR_BUS = 1 << 4,
    CLAP_TRACK_INFO_IS_FOR_MASTER = 1 << 5,
};

typedef struct clap_color
{
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
} clap_color_t;

typedef struct clap_track_info
{
    // Says which of the members below are filled in: without HAS_TRACK_COLOR, for example, color
    // holds nothing usable. The type is 64 bits wide, unlike most flag members here.
    uint64_t flags;
    char name[CLAP_NAME_SIZE];
    clap_color_t color;
    int32_t audio_channel_count;
    const char* audio_port_type;
} clap_track_info_t;

typedef struct clap_plugin_track_info
{
    void (CLAP_ABI* changed) (const clap_plugin_t* plugin);
} clap_plugin_track_info_t;

typedef struct clap_host_track_info
{
    bool (CLAP_ABI* get) (const clap_host_t* host, clap_track_info_t* info);
} clap_host_track_info_t;

//==================================================================================================
// Extension: timer-support
static const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

typedef struct clap_plugin_timer_support
{
    void (CLAP_ABI* on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    // The host writes the new timer's id to timer_id. A plug-in may hold several timers, and
    // on_timer receives that id to tell them apart; unregister_timer needs it too.
    bool (CLAP_ABI* register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (CLAP_ABI* unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

//==================================================================================================
// Extension: gui
static const char CLAP_EXT_GUI[] = "clap.gui";
static const char CLAP_WINDOW_API_X11[] = "x11";

// Matches the X11 window type, an unsigned long: 8 bytes on 64-bit Linux. The pointers beside it
// in the union keep the struct the same size where long has 4.
typedef unsigned long clap_xwnd;

typedef struct clap_window
{
    const char* api;
    // The api string selects the member to read, so it must be compared first: for "x11" that is
    // x11. All members share the same bytes.
    union
    {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // The ratio counts only if preserve_aspect_ratio is set. With 16 and 9, a width of 1600 goes
    // with a height of 900.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    bool (CLAP_ABI* is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (CLAP_ABI* get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    // Comes before the sizing and parenting calls, since it makes the window they act on. An
    // embedded window then gets set_parent and a floating one set_transient, followed by show; the
    // table's destroy frees the GUI, not the plug-in.
    bool (CLAP_ABI* create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (CLAP_ABI* destroy) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* set_scale) (const clap_plugin_t* plugin, double scale);
    bool (CLAP_ABI* get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* can_resize) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // width and height are read and written: the host passes the size it would like and gets back
    // the nearest usable one, which it then gives to set_size. Nothing is resized here.
    bool (CLAP_ABI* adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (CLAP_ABI* set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (CLAP_ABI* set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (CLAP_ABI* set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (CLAP_ABI* suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (CLAP_ABI* show) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (CLAP_ABI* resize_hints_changed) (const clap_host_t* host);
    // True means that the host accepted the request, not that the window already has the new size.
    bool (CLAP_ABI* request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (CLAP_ABI* request_show) (const clap_host_t* host);
    bool (CLAP_ABI* request_hide) (const clap_host_t* host);
    // When was_destroyed is true the window is already gone, and the host answers with the GUI
    // table's destroy so that the plug-in can release the rest.
    void (CLAP_ABI* closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

//==================================================================================================
// Host-only extensions we query
static const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

// Answers for the calling thread, which makes it useful in assertions. The table is optional, so
// the host may have returned null for it.
typedef struct clap_host_thread_check
{
    bool (CLAP_ABI* is_main_thread) (const clap_host_t* host);
    bool (CLAP_ABI* is_audio_thread) (const clap_host_t* host);
} clap_host_thread_check_t;

static const char CLAP_EXT_LOG[] = "clap.log";

enum
{
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
typedef int32_t clap_log_severity;

typedef struct clap_host_log
{
    void (CLAP_ABI* log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

//==================================================================================================
// The one symbol a CLAP plug-in exports.
#if defined(_WIN32)
    #define CLAP_EXPORT __declspec (dllexport)
#else
    // Keeps the symbol visible when the library is built with hidden visibility as its default;
    // otherwise a host could not find it by name.
    #define CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

#ifdef __cplusplus
}
#endif

//==================================================================================================
// x86-64 / AArch64 (LP64) layout of everything that crosses the boundary.
#if defined(__cplusplus) && (defined(__x86_64__) || defined(__aarch64__))
static_assert (sizeof (clap_version_t) == 12);
// 4 + 4 + 2 + 2 + 4 = 16 bytes without padding, so the members of every event struct start at
// offset 16.
static_assert (sizeof (clap_event_header_t) == 16);
// key ends at byte 26 and a double needs a multiple of 8, so six bytes of padding put velocity at
// 32.
static_assert (sizeof (clap_event_note_t) == 40 && offsetof (clap_event_note_t, velocity) == 32);
static_assert (sizeof (clap_event_note_expression_t) == 40 && offsetof (clap_event_note_expression_t, value) == 32);
// param_id ends at 20 and the pointer moves up to 24; key ends at 42 and value moves up to 48.
static_assert (sizeof (clap_event_param_value_t) == 56 && offsetof (clap_event_param_value_t, cookie) == 24
               && offsetof (clap_event_param_value_t, note_id) == 32 && offsetof (clap_event_param_value_t, value) == 48);
static_assert (sizeof (clap_event_param_gesture_t) == 20);
static_assert (sizeof (clap_event_transport_t) == 104 && offsetof (clap_event_transport_t, song_pos_beats) == 24
               && offsetof (clap_event_transport_t, tempo) == 40 && offsetof (clap_event_transport_t, bar_start) == 88
               && offsetof (clap_event_transport_t, tsig_denom) == 102);
// The three data bytes end at 21, and the size is rounded up to 24 because the header's 32-bit
// members need 4-byte alignment.
static_assert (sizeof (clap_event_midi_t) == 24 && offsetof (clap_event_midi_t, data) == 18);
static_assert (sizeof (clap_audio_buffer_t) == 32);
static_assert (sizeof (clap_process_t) == 64 && offsetof (clap_process_t, transport) == 16
               && offsetof (clap_process_t, audio_inputs_count) == 40 && offsetof (clap_process_t, out_events) == 56);
// The version's 12 bytes are followed by 4 of padding, hence host_data at 16. The descriptor and
// the entry struct begin the same way.
static_assert (sizeof (clap_host_t) == 88 && offsetof (clap_host_t, host_data) == 16
               && offsetof (clap_host_t, get_extension) == 56);
static_assert (sizeof (clap_plugin_descriptor_t) == 88 && offsetof (clap_plugin_descriptor_t, id) == 16
               && offsetof (clap_plugin_descriptor_t, features) == 80);
static_assert (sizeof (clap_plugin_t) == 96 && offsetof (clap_plugin_t, process) == 72
               && offsetof (clap_plugin_t, on_main_thread) == 88);
static_assert (sizeof (clap_plugin_entry_t) == 40 && offsetof (clap_plugin_entry_t, init) == 16);
// The name fills bytes 4 to 259. port_type needs 8-byte alignment, which moves it from 268 to 272,
// and the end is padded from 284 to 288.
static_assert (sizeof (clap_audio_port_info_t) == 288 && offsetof (clap_audio_port_info_t, flags) == 260
               && offsetof (clap_audio_port_info_t, port_type) == 272 && offsetof (clap_audio_port_info_t, in_place_pair) == 280);
static_assert (sizeof (clap_note_port_info_t) == 268);
static_assert (sizeof (clap_note_name_t) == 262);
// 16 + 256 = 272 for module, then 272 + 1024 = 1296 for min_value. Changing either size macro
// therefore fails here.
static_assert (sizeof (clap_param_info_t) == 1320 && offsetof (clap_param_info_t, name) == 16
               && offsetof (clap_param_info_t, module) == 272 && offsetof (clap_param_info_t, min_value) == 1296);
static_assert (sizeof (clap_track_info_t) == 280 && offsetof (clap_track_info_t, color) == 264
               && offsetof (clap_track_info_t, audio_port_type) == 272);
static_assert (sizeof (clap_window_t) == 16 && sizeof (clap_gui_resize_hints_t) == 12);
// Counts the slots, so a function left out or added shows up. Two swapped functions would not,
// because all pointers have the same size.
static_assert (sizeof (clap_plugin_gui_t) == 15 * sizeof (void*));
static_assert (sizeof (clap_plugin_params_t) == 6 * sizeof (void*));
#endif
// clang-format on
