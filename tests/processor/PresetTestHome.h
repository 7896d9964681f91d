#pragma once

// Points HOME at a fresh folder for the life of one test, so the Documents and Music folders
// (and with them the preset, favourites and export folders) start out empty.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace ag::test
{

struct ScopedHome
{
    juce::String previous { std::getenv ("HOME") };
    juce::File home = juce::File (previous).getChildFile ("homes").getNonexistentChildFile ("home", "");

    ScopedHome()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;
};

} // namespace ag::test
