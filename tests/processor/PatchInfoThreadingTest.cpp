// A host that saves state on its own thread while the user changes presets must always get a
// whole, consistent name: the patch's identity is copied under the processor's lock.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (PatchInfoThreading, HostSavesWhileTheMessageThreadChangesPresets)
{
    AmbergroveProcessor processor;
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };
    std::atomic<bool> badName { false };
    std::atomic<int> named { 0 };

    juce::StringArray known;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        known.add (processor.getProgramName (i));
    known.add ("Init");

    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                if (auto* extra = xml->getChildByName ("Extra"))
                {
                    named.fetch_add (1);
                    if (! known.contains (extra->getStringAttribute ("preset")))
                        badName.store (true);
                }
            saves.fetch_add (1);
        }
    });

    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < processor.getNumPrograms(); i += 5)
            processor.applyFactoryPreset (i);
    processor.initPatch();

    done.store (true);
    host.join();
    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (named.load(), saves.load());
    EXPECT_FALSE (badName.load());
}
