// The framework's desktop is made with the plug-in's first instance, so the first window of the
// process forks nothing while instances play (the desktop's system probes start child processes).
// ctest runs every test in a process of its own, where the window here is the process's first;
// run together in one process after other windows, these tests cannot tell.

#include "editor/EditorTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <pthread.h>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
std::atomic<int> forks{ 0 };

void countFork()
{
    forks.fetch_add (1);
}

struct ForkCounter
{
    ForkCounter()
    {
        static const bool registered = pthread_atfork (nullptr, countFork, nullptr) == 0;
        EXPECT_TRUE (registered);
    }
};

// Opens the instance's editor in a window of its own and counts the forks it makes.
int forksOfOpeningTheWindow (juce::AudioProcessor& instance)
{
    const int before = forks.load();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
    if (!ag::test::putOnDesktop (*editor))
        return -1;
    ag::test::pumpMessages (100);
    editor->removeFromDesktop();
    return forks.load() - before;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace

TEST (DesktopWarmUp, AnInstanceMadeOnTheMessageThreadLeavesTheFirstWindowNothingToFork)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display";
    ForkCounter counter;
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    EXPECT_EQ (forksOfOpeningTheWindow (*instance), 0);
}

TEST (DesktopWarmUp, AnInstanceMadeOnAHostThreadHasTheDesktopMadeOnTheMessageThread)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display";
    ForkCounter counter;
    std::unique_ptr<juce::AudioProcessor> instance;
    std::thread host ([&instance] { instance.reset (createPluginFilter()); });
    host.join();
    // What the host thread posted runs with the message loop, before any window is asked for.
    ag::test::pumpMessages (50);
    EXPECT_EQ (forksOfOpeningTheWindow (*instance), 0);
}
