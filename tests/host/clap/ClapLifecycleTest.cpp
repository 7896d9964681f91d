// The instance's life as a host drives it (init, activate, processing, destroy), the small
// extensions (ports, note names, latency, tail, render, track info, timers), and the refusals a
// careless host gets instead of a crash.

#include "ClapFixture.h"
#include "ClapRender.h"

#include <cmath>
#include <string>

using namespace duskmoor::clap_host;

using ClapLifecycle = ClapInstanceTest;

// The fixture hands over an instance that is already initialised but not active, which is why
// another init must fail. The checks then follow the life cycle: calls that need activation,
// activations with bad values, and finally calls made while active.
TEST_F (ClapLifecycle, RefusesCallsOutOfOrderOrWithBadArguments)
{
    EXPECT_FALSE (plugin->init (plugin)) << "a second init";

    clap_process_t process{};
    EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_ERROR) << "process before activate";
    EXPECT_FALSE (plugin->start_processing (plugin)) << "start_processing before activate";

    struct BadActivation
    {
        double rate;
        uint32_t minFrames, maxFrames;
    };
    // Rates must be positive and finite, and the frame range must make sense: 1..0 has no room for
    // a frame, and 600..512 has its minimum above its maximum.
    for (const auto& bad :
         { BadActivation{ 0.0, 1, 512 }, BadActivation{ -48000.0, 1, 512 }, BadActivation{ NAN, 1, 512 },
           BadActivation{ INFINITY, 1, 512 }, BadActivation{ 48000.0, 1, 0 }, BadActivation{ 48000.0, 600, 512 } })
        EXPECT_FALSE (plugin->activate (plugin, bad.rate, bad.minFrames, bad.maxFrames))
            << bad.rate << " " << bad.minFrames << ".." << bad.maxFrames;

    // This also shows that none of the six refused attempts left the instance active, because
    // activating an active instance is refused, as the next line checks.
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 32, 512));
    EXPECT_FALSE (plugin->activate (plugin, 44100.0, 32, 512)) << "activate while active";
    EXPECT_EQ (plugin->process (plugin, nullptr), CLAP_PROCESS_ERROR);
    plugin->deactivate (plugin);
    plugin->deactivate (plugin); // a second deactivate is harmless
}

// Refusals here come as ordinary return values: a null pointer, false, a count of 0 or
// CLAP_PROCESS_ERROR, depending on what the function returns.
TEST_F (ClapLifecycle, UnknownExtensionsAndNullPluginsAreRefused)
{
    // Ids are matched exactly, including case: "CLAP.PARAMS" differs from the real id only in its
    // capitals and still gets nothing.
    for (const char* id : { "", "clap.params.draft/0", "clap.preset-load", "clap.voice-info", "CLAP.PARAMS" })
        EXPECT_EQ (plugin->get_extension (plugin, id), nullptr) << id;
    EXPECT_EQ (plugin->get_extension (plugin, nullptr), nullptr);

    // Every extension function takes the plug-in pointer first; a host passing null gets nothing.
    const auto* params = instance->params;
    EXPECT_EQ (params->count (nullptr), 0u);
    clap_param_info_t info{};
    EXPECT_FALSE (params->get_info (nullptr, 0, &info));
    EXPECT_FALSE (params->get_info (plugin, 0, nullptr));
    double value = 0;
    EXPECT_FALSE (params->get_value (nullptr, 0, &value));
    // flush returns nothing, so the check is simply that both calls come back. The second has a
    // valid plug-in but neither an input nor an output list.
    params->flush (nullptr, nullptr, nullptr);
    params->flush (plugin, nullptr, nullptr);
    EXPECT_FALSE (instance->state->save (nullptr, nullptr));
    EXPECT_FALSE (instance->state->save (plugin, nullptr));
    EXPECT_FALSE (instance->state->load (plugin, nullptr));
    // The function pointer is taken from the valid plug-in while the argument is null, so the call
    // does reach the plug-in's code and the null has to be caught there.
    EXPECT_EQ (plugin->process (nullptr, nullptr), CLAP_PROCESS_ERROR);
    EXPECT_FALSE (plugin->activate (nullptr, 48000.0, 1, 512));
    EXPECT_EQ (plugin->get_extension (nullptr, CLAP_EXT_PARAMS), nullptr);

    const auto* ports = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    EXPECT_EQ (ports->count (nullptr, false), 0u);
    EXPECT_FALSE (ports->get (plugin, 0, false, nullptr));
}

// The bool passed to count and get selects the direction: true asks for inputs, false for outputs.
// An instrument takes notes in and gives audio out, so the two port extensions have opposite
// answers.
TEST_F (ClapLifecycle, OffersStereoOutputAndOneNoteInput)
{
    const auto* audio = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->count (plugin, true), 0u);
    ASSERT_EQ (audio->count (plugin, false), 1u);

    clap_audio_port_info_t port{};
    ASSERT_TRUE (audio->get (plugin, 0, false, &port));
    EXPECT_EQ (port.channel_count, 2u);
    EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO);
    EXPECT_TRUE ((port.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0);
    // Without the 64-bit flag a host has to supply float buffers through data32, as the process
    // tests do. There is no audio input to share a buffer with, so in_place_pair stays invalid.
    EXPECT_EQ (port.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0u);
    EXPECT_EQ (port.in_place_pair, CLAP_INVALID_ID);
    // With one output, index 1 is the first one past the end. Index 0 is refused for inputs
    // because the input count is 0.
    EXPECT_FALSE (audio->get (plugin, 1, false, &port));
    EXPECT_FALSE (audio->get (plugin, 0, true, &port));

    const auto* notes = instance->extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->count (plugin, false), 0u);
    ASSERT_EQ (notes->count (plugin, true), 1u);
    clap_note_port_info_t notePort{};
    ASSERT_TRUE (notes->get (plugin, 0, true, &notePort));
    // The comparison is for equality, not for single bits, so adding another dialect to the port
    // would fail here. CLAP notes are preferred although MIDI is accepted too.
    EXPECT_EQ (notePort.supported_dialects, (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (notePort.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_CLAP);
    EXPECT_FALSE (notes->get (plugin, 1, true, &notePort));
    EXPECT_FALSE (notes->get (plugin, 0, false, &notePort));

    const auto* names = instance->extension<clap_plugin_note_name_t> (CLAP_EXT_NOTE_NAME);
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (names->count (plugin), 0u);
    clap_note_name_t name{};
    EXPECT_FALSE (names->get (plugin, 0, &name));
}

// Selecting a layout must change what the audio ports extension reports as well as what process
// renders, so both are checked after the selection.
TEST_F (ClapLifecycle, MonoOutputIsAcceptedWhenTheHostPicksIt)
{
    const auto* configs = instance->extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* audio = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (plugin), 2u);

    clap_audio_ports_config_t mono{};
    // get takes a position in the list, while select takes the id stored in the entry. That is why
    // mono.id is passed on rather than the 1 used here.
    ASSERT_TRUE (configs->get (plugin, 1, &mono));
    EXPECT_EQ (mono.main_output_channel_count, 1u);
    // An id that is not in the list is refused before the real selection is made.
    EXPECT_FALSE (configs->select (plugin, 99));
    ASSERT_TRUE (configs->select (plugin, mono.id));

    clap_audio_port_info_t port{};
    ASSERT_TRUE (audio->get (plugin, 0, false, &port));
    EXPECT_EQ (port.channel_count, 1u);
    EXPECT_STREQ (port.port_type, CLAP_PORT_MONO);

    RenderSettings settings;
    settings.channels = 1;
    settings.blocks = 8;
    const auto render = renderNotes (*instance, { { 10, 60, 0.8 } }, settings);
    ASSERT_TRUE (render.activated);
    // The sum of squares tells sound from silence whatever the sign of the samples: a single
    // sample of 0.02 adds 0.0004, which is already above the 0.0001 asked for below.
    double energy = 0.0;
    for (float s : render.channels[0])
    {
        ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= 1.0f) << s;
        energy += (double) s * s;
    }
    EXPECT_GT (energy, 1.0e-4) << "the mono output carries the note";

    // The layout only changes while inactive.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    // Refused while active, and the same call succeeds right after deactivate, so the refusal
    // comes from the state and not from the id.
    EXPECT_FALSE (configs->select (plugin, 0));
    plugin->deactivate (plugin);
    EXPECT_TRUE (configs->select (plugin, 0));
}

TEST_F (ClapLifecycle, ReportsNoLatencyAnEightSecondTailAndBothRenderModes)
{
    const auto* latency = instance->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    const auto* tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    const auto* render = instance->extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    ASSERT_NE (render, nullptr);

    // The tail is counted in frames, so it must follow the rate given to activate: 8 seconds are
    // 352800 frames at 44100 and 768000 at 96000. Each pass deactivates again, since a second
    // activate would be refused.
    for (double rate : { 44100.0, 96000.0 })
    {
        ASSERT_TRUE (plugin->activate (plugin, rate, 1, 256));
        EXPECT_EQ (latency->get (plugin), 0u);
        EXPECT_EQ (tail->get (plugin), (uint32_t) (8.0 * rate)) << rate;
        plugin->deactivate (plugin);
    }

    EXPECT_FALSE (render->has_hard_realtime_requirement (plugin));
    EXPECT_TRUE (render->set (plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (plugin, CLAP_RENDER_REALTIME));
    // The two valid modes are 0 and 1, so 2 and -1 are the nearest values outside them.
    EXPECT_FALSE (render->set (plugin, 2));
    EXPECT_FALSE (render->set (plugin, -1));
}

TEST_F (ClapLifecycle, ReadsTrackInfoWhenOfferedAndWhenItChanges)
{
    EXPECT_GE (host.trackInfoReads.load(), 1) << "read in init";
    const auto* trackInfo = instance->extension<clap_plugin_track_info_t> (CLAP_EXT_TRACK_INFO);
    ASSERT_NE (trackInfo, nullptr);
    // Both ids must lead to the same table, so a host that knows only the compatibility id reaches
    // the same changed function.
    EXPECT_EQ (instance->extension<clap_plugin_track_info_t> (CLAP_EXT_TRACK_INFO_COMPAT), trackInfo);

    // Init may read more than once as far as this test cares, so the count is taken first and only
    // the increase caused by changed() is checked.
    const int before = host.trackInfoReads.load();
    trackInfo->changed (plugin);
    EXPECT_EQ (host.trackInfoReads.load(), before + 1);
    EXPECT_EQ (host.mainThreadViolations.load(), 0);
}

TEST_F (ClapLifecycle, RegistersOneTimerAndReleasesItOnDestroy)
{
    // An ASSERT, because the next lines index timers[0] and would read an empty list if nothing
    // had been registered.
    ASSERT_EQ (host.timers.size(), 1u);
    EXPECT_GT (host.timers[0].periodMs, 0u);
    EXPECT_LE (host.timers[0].periodMs, 50u) << "the editor repaints from this timer";

    const auto* timer = instance->extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    ASSERT_NE (timer, nullptr);
    timer->on_timer (plugin, 0xdead); // not ours: ignored
    host.pump (plugin, 300);          // the processor's own timers run meanwhile

    // From here on plugin and timer belong to an instance that is gone, so the remaining checks
    // look only at the host.
    instance.reset();
    EXPECT_TRUE (host.timers.empty());
    EXPECT_EQ (host.mainThreadViolations.load(), 0);
}

TEST (ClapLifecycleHosts, InstancesOverlapAndGoInAnyOrder)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    Host host;

    // Held by unique_ptr so the test decides when each instance goes. The first made is destroyed
    // first, the reverse of what plain local variables would give.
    auto first = std::make_unique<Instance> (library, host);
    auto second = std::make_unique<Instance> (library, host);
    ASSERT_TRUE (first->init());
    ASSERT_TRUE (second->init());
    host.pump (first->plugin, 100);

    // The first instance set the message loop up; the second must keep it alive alone.
    first.reset();
    host.pump (second->plugin, 100);
    // The survivor has to answer calls and also render after the other instance has been
    // destroyed.
    EXPECT_EQ (second->params->count (second->plugin), 520u);
    const auto render = renderNotes (*second, { { 0, 64, 1.0 } }, RenderSettings{});
    EXPECT_TRUE (render.activated);
    // No instance is left after this, so the third has to start from nothing within a library that
    // stays loaded.
    second.reset();

    auto third = std::make_unique<Instance> (library, host);
    EXPECT_TRUE (third->init()) << "after the last instance went, a new one starts the loop again";
}

TEST (ClapLifecycleHosts, WorksWithoutTimerSupportButOffersNoEditor)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    // With this host the plug-in registers no timer and reads no track info. Saving and rendering
    // must work all the same; only the editor is withheld.
    Host host ({ false, false, CLAP_VERSION_INIT });
    Instance instance (library, host);
    ASSERT_TRUE (instance.init());

    EXPECT_EQ (instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI), nullptr);
    EXPECT_TRUE (host.timers.empty());
    EXPECT_EQ (host.trackInfoReads.load(), 0);

    const auto state = instance.save();
    EXPECT_FALSE (state.empty());
    const auto render = renderNotes (instance, { { 0, 60, 1.0 } }, RenderSettings{});
    EXPECT_TRUE (render.activated);
}
