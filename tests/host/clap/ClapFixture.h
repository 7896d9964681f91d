#pragma once

// A loaded Duskmoor.clap with one created and initialised instance, for the tests that need one.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace duskmoor::clap_host
{

inline const char* pluginPath()
{
    return DUSKMOOR_CLAP_PATH;
}

class ClapInstanceTest : public ::testing::Test
{
protected:
    explicit ClapInstanceTest (HostOptions options = {}) : host (options) {}

    void SetUp() override
    {
        ASSERT_TRUE (library.isLoaded()) << pluginPath() << ": " << library.error;
        instance = std::make_unique<Instance> (library, host);
        ASSERT_NE (instance->plugin, nullptr);
        ASSERT_TRUE (instance->init());
        plugin = instance->plugin;
    }

    void TearDown() override { instance.reset(); }

    Library library{ pluginPath() };
    Host host;
    std::unique_ptr<Instance> instance;
    const clap_plugin_t* plugin = nullptr;
};

} // namespace duskmoor::clap_host
