// A host that saves its project on a thread of its own while the user changes presets: the save
// read the preset name, macro labels, sample slots and impulse paths while the message thread
// replaced them, a race on reference-counted strings and slot pointers that can free what the
// save is still copying. Found by the soak run under ThreadSanitizer; scripts/test runs this
// suite under it.

#include "processor/AmbergroveProcessor.h"
#include "processor/StateTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST (StateSaveRegression, HostThreadSavesWhileTheMessageThreadEdits)
{
    AmbergroveProcessor processor;

    const auto impulse = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Room.wav");
    ASSERT_TRUE (impulse.replaceWithText ("RIFF"));

    std::atomic<bool> done { false };
    std::vector<juce::MemoryBlock> saves;
    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            saves.push_back (std::move (block));
        }
    });

    std::set<juce::String> namesUsed { "Init" };
    for (int i = 0; i < 150; ++i)
    {
        processor.applyFactoryPreset (i % processor.getNumPrograms());
        namesUsed.insert (processor.presetName);
        processor.loadFactorySample (i % 3, i % 5);
        processor.loadImpulseResponse (i % 3, impulse);
        processor.makeSurprisePreset (i % 8);
        namesUsed.insert (processor.presetName);
        processor.initPatch();
    }
    done = true;
    host.join();

    ASSERT_FALSE (saves.empty());
    for (const auto& block : saves)
    {
        const auto tree = ag::StateTree::readBlock (block.getData(), (int) block.getSize());
        ASSERT_TRUE (tree.isValid());
        const auto name = tree.getChildWithName (ag::StateTree::extraType).getProperty ("preset").toString();
        EXPECT_EQ (namesUsed.count (name), 1u) << "a save holds a name that was never the preset's: " << name;
    }
}
