// What a host sees before it creates anything: the exported entry, the factory and the
// descriptor, and the refusals of create_plugin.

#include "ClapFixture.h"

#include <dlfcn.h>
#include <set>
#include <string>
#include <vector>

using namespace duskmoor::clap_host;

TEST (ClapEntry, ExportsOnlyTheEntryWithACompatibleVersion)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;

    const auto version = library.entry->clap_version;
    EXPECT_EQ (version.major, 1u);
    EXPECT_EQ (version.minor, 2u);
    EXPECT_EQ (version.revision, 10u);

    // The framework and our adapter stay private, so two plug-ins built on different framework
    // versions can share one host process.
    for (const char* hidden :
         { "_Z18createPluginFilterv", "_ZN2ag17getParameterTableEv", "_ZN4juce14MessageManager11getInstanceEv" })
        EXPECT_EQ (dlsym (library.handle, hidden), nullptr) << hidden;
}

TEST (ClapEntry, FactoryOffersOnePluginAndNothingElse)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    ASSERT_NE (library.factory, nullptr);

    EXPECT_EQ (library.entry->get_factory (nullptr), nullptr);
    EXPECT_EQ (library.entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ (library.entry->get_factory ("clap.plugin-factory "), nullptr);

    EXPECT_EQ (library.factory->get_plugin_count (library.factory), 1u);
    EXPECT_EQ (library.factory->get_plugin_descriptor (library.factory, 1), nullptr);
    EXPECT_EQ (library.factory->get_plugin_descriptor (library.factory, 0xffffffffu), nullptr);
}

TEST (ClapEntry, DescriptorNamesTheInstrument)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    const auto* d = library.factory->get_plugin_descriptor (library.factory, 0);
    ASSERT_NE (d, nullptr);

    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "com.orvanix.duskmoor");
    EXPECT_STREQ (d->name, "Duskmoor");
    EXPECT_STREQ (d->vendor, "Orvanix");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_STREQ (d->description, "Duskmoor");
    for (const char* optional : { d->url, d->manual_url, d->support_url })
        EXPECT_NE (optional, nullptr); // hosts print them without checking

    std::vector<std::string> features;
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string>{ "instrument", "synthesizer", "stereo" }));
}

TEST (ClapEntry, CreateRefusesWhatIsNotOurs)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    const auto* factory = library.factory;
    Host host;

    EXPECT_EQ (factory->create_plugin (factory, host.clap(), "com.orvanix.other"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, host.clap(), "com.orvanix.duskmoor2"), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, host.clap(), ""), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, host.clap(), nullptr), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, nullptr, "com.orvanix.duskmoor"), nullptr);
    EXPECT_EQ (factory->create_plugin (nullptr, host.clap(), "com.orvanix.duskmoor"), nullptr);

    Host draftHost ({ true, true, { 0, 19, 0 } });
    EXPECT_EQ (factory->create_plugin (factory, draftHost.clap(), "com.orvanix.duskmoor"), nullptr);
}

TEST (ClapEntry, LoadsAgainAfterAFullTeardown)
{
    // Hosts scan a plug-in (load, create, destroy, unload) and then load it again to use it.
    for (int round = 0; round < 2; ++round)
    {
        Library library (pluginPath());
        ASSERT_TRUE (library.isLoaded()) << library.error;
        Host host;
        Instance instance (library, host);
        ASSERT_TRUE (instance.init()) << "round " << round;
        EXPECT_EQ (instance.params->count (instance.plugin), 520u);
    }
}

TEST (ClapEntry, UninitialisedEntryOffersNoFactory)
{
    Library library (pluginPath());
    ASSERT_TRUE (library.isLoaded()) << library.error;
    // Balance our init, then check that the entry no longer hands out the factory; init again so
    // the library's destructor stays balanced.
    library.entry->deinit();
    EXPECT_EQ (library.entry->get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);
    ASSERT_TRUE (library.entry->init (pluginPath()));
    EXPECT_NE (library.entry->get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);
}
