// The one exported symbol, clap_entry, with the plug-in factory and the descriptor of the one
// plug-in in this library.

#include "ClapAbi.h"
#include "ClapPlugin.h"

#include <atomic>
#include <cstring>

namespace ag::clap
{
namespace
{
const char* const features[] = { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                 CLAP_PLUGIN_FEATURE_STEREO, nullptr };

const clap_plugin_descriptor_t theDescriptor{
    CLAP_VERSION_INIT,
    "com.orvanix.duskmoor",
    "Duskmoor",
    "Orvanix",
    "", // url
    "", // manual url
    "", // support url
    "1.0.0",
    "Duskmoor",
    features,
};

// Hosts pair init and deinit, possibly more than once; the factory is offered while initialised.
std::atomic<int> entryUsers{ 0 };

uint32_t CLAP_ABI factoryPluginCount (const clap_plugin_factory_t* factory);
const clap_plugin_descriptor_t* CLAP_ABI factoryDescriptor (const clap_plugin_factory_t* factory, uint32_t index);
const clap_plugin_t* CLAP_ABI factoryCreate (const clap_plugin_factory_t* factory, const clap_host_t* host,
                                             const char* pluginId);

const clap_plugin_factory_t theFactory{ factoryPluginCount, factoryDescriptor, factoryCreate };

uint32_t CLAP_ABI factoryPluginCount (const clap_plugin_factory_t* factory)
{
    return factory == &theFactory ? 1 : 0;
}

const clap_plugin_descriptor_t* CLAP_ABI factoryDescriptor (const clap_plugin_factory_t* factory, uint32_t index)
{
    return factory == &theFactory && index == 0 ? &theDescriptor : nullptr;
}

const clap_plugin_t* CLAP_ABI factoryCreate (const clap_plugin_factory_t* factory, const clap_host_t* host,
                                             const char* pluginId)
{
    if (factory != &theFactory || host == nullptr || pluginId == nullptr || entryUsers.load() <= 0 ||
        !clap_version_is_compatible (host->clap_version) || std::strcmp (pluginId, theDescriptor.id) != 0)
        return nullptr;

    // The host may not be called back before init, so the processor is made there.
    return (new Plugin (host))->clapPlugin();
}

bool CLAP_ABI entryInit (const char*)
{
    entryUsers.fetch_add (1);
    return true;
}

void CLAP_ABI entryDeinit()
{
    int users = entryUsers.load();
    while (users > 0 && !entryUsers.compare_exchange_weak (users, users - 1))
    {
    }
}

const void* CLAP_ABI entryGetFactory (const char* factoryId)
{
    if (factoryId == nullptr || entryUsers.load() <= 0 || std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) != 0)
        return nullptr;
    return &theFactory;
}
} // namespace

const clap_plugin_descriptor_t& descriptor()
{
    return theDescriptor;
}

} // namespace ag::clap

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry{
    CLAP_VERSION_INIT,
    ag::clap::entryInit,
    ag::clap::entryDeinit,
    ag::clap::entryGetFactory,
};
