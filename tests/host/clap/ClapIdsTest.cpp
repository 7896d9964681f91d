// The id strings hosts and plug-ins find each other by. The expected texts are the published
// CLAP 1.2.10 values, written out here on purpose: our plug-in and our test host share one
// header, so an id that is wrong in it would pass every test that goes through both sides.

#include "ClapFixture.h"

#include <cstring>
#include <string>

using namespace duskmoor::clap_host;

// EXPECT_STREQ compares the characters rather than the pointers, and being an EXPECT it lets the
// loop go on, so one run lists every id that differs.
TEST (ClapIds, HeaderStringsAreThePublishedOnes)
{
    struct Id
    {
        const char* declared;
        const char* published;
    };
    const Id ids[] = {
        { CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory" },
        { CLAP_EXT_AUDIO_PORTS, "clap.audio-ports" },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, "clap.audio-ports-config" },
        { CLAP_EXT_NOTE_PORTS, "clap.note-ports" },
        { CLAP_EXT_NOTE_NAME, "clap.note-name" },
        { CLAP_EXT_PARAMS, "clap.params" },
        { CLAP_EXT_STATE, "clap.state" },
        { CLAP_EXT_LATENCY, "clap.latency" },
        { CLAP_EXT_TAIL, "clap.tail" },
        { CLAP_EXT_RENDER, "clap.render" },
        { CLAP_EXT_TRACK_INFO, "clap.track-info/1" },
        { CLAP_EXT_TRACK_INFO_COMPAT, "clap.track-info.draft/1" },
        { CLAP_EXT_TIMER_SUPPORT, "clap.timer-support" },
        { CLAP_EXT_GUI, "clap.gui" },
        { CLAP_EXT_THREAD_CHECK, "clap.thread-check" },
        { CLAP_EXT_LOG, "clap.log" },
        { CLAP_WINDOW_API_X11, "x11" },
        { CLAP_PORT_MONO, "mono" },
        { CLAP_PORT_STEREO, "stereo" },
        { CLAP_PLUGIN_FEATURE_INSTRUMENT, "instrument" },
        { CLAP_PLUGIN_FEATURE_SYNTHESIZER, "synthesizer" },
        { CLAP_PLUGIN_FEATURE_STEREO, "stereo" },
    };
    for (const auto& id : ids)
        EXPECT_STREQ (id.declared, id.published);
}

// Asks with literal strings instead of the header's macros, so the plug-in's own answers are
// checked and not just the shared header. The factory is looked up on the library's entry, before
// there is an instance; the extensions are asked for only after init has succeeded.
TEST (ClapIds, ThePluginAnswersUnderThePublishedIds)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    EXPECT_NE (library.entry->get_factory ("clap.plugin-factory"), nullptr);

    Host host;
    Instance instance (library, host);
    ASSERT_TRUE (instance.init());

    // Only the presence of each extension matters here, so the pointer is fetched as void and no
    // function is called through it.
    for (const char* id : { "clap.audio-ports", "clap.audio-ports-config", "clap.note-ports", "clap.note-name",
                            "clap.params", "clap.state", "clap.latency", "clap.tail", "clap.render",
                            "clap.track-info/1", "clap.track-info.draft/1", "clap.timer-support", "clap.gui" })
        EXPECT_NE (instance.extension<void> (id), nullptr) << id;

    // Near misses are other extensions, or none.
    for (const char* id : { "clap.track-info", "clap.track-info/2", "clap.params/1", "clap.gui.draft/1" })
        EXPECT_EQ (instance.extension<void> (id), nullptr) << id;
}

TEST (ClapIds, ThePluginAsksForTrackInfoUnderEitherId)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;

    // Each pass builds its own host and instance, so the read counter starts afresh and a read
    // under one id cannot be mistaken for a read under the other.
    for (const char* offered : { "clap.track-info/1", "clap.track-info.draft/1" })
    {
        HostOptions options;
        options.trackInfoId = offered;
        Host host (options);
        Instance instance (library, host);
        ASSERT_TRUE (instance.init()) << offered;
        // The count must be exactly 1 after init and exactly 2 after changed(): the plug-in reads
        // once by itself, then once per notification, whichever id the host offered.
        EXPECT_EQ (host.trackInfoReads.load(), 1) << offered;

        const auto* trackInfo = instance.extension<clap_plugin_track_info_t> (offered);
        ASSERT_NE (trackInfo, nullptr) << offered;
        trackInfo->changed (instance.plugin);
        EXPECT_EQ (host.trackInfoReads.load(), 2) << offered;
    }
}
