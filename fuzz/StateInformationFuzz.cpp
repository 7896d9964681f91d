// Host state blocks from anywhere: a project saved by another version, a corrupted project file,
// a host that hands over garbage. setStateInformation must either restore a playable patch or
// leave the current one, and whatever it restores must survive its own save and restore intact.

#include "FuzzSupport.h"

#include "processor/StateTree.h"

namespace
{
juce::MemoryBlock saveState (AmbergroveProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void writeSeeds (ag::fuzz::Seeds& seeds)
{
    auto& p = ag::fuzz::processor();

    p.initPatch();
    const auto init = saveState (p);
    seeds.add ("init", init);
    seeds.addTruncations ("init", init);

    for (int index = 0; index < p.getNumPrograms(); index += 5)
    {
        p.applyFactoryPreset (index);
        seeds.add ("factory-" + juce::String (index), saveState (p));
    }

    p.makePromptPreset ("dark rolling bass with lots of grit");
    seeds.add ("prompt", saveState (p));

    // A patch naming a built-in sample, a sample file and an impulse file that exist here.
    auto wav = ag::fuzz::scratch().getChildFile ("seed.wav");
    wav.replaceWithText ("RIFF");
    auto tree = p.createStateTree();
    auto extra = tree.getChildWithName (ag::StateTree::extraType);
    extra.setProperty ("slot0", "factory:2", nullptr);
    extra.setProperty ("slot1", wav.getFullPathName(), nullptr);
    extra.setProperty ("ir0", wav.getFullPathName(), nullptr);
    juce::MemoryBlock withFiles;
    ag::StateTree::writeBlock (tree, withFiles);
    seeds.add ("with-files", withFiles);
}

void fuzzOne (const uint8_t* data, size_t size)
{
    auto& p = ag::fuzz::processor();
    p.setStateInformation (data, (int) size);
    ag::fuzz::renderAndCheck (p);

    // Whatever was restored is now the patch: saving and restoring it must give the same block.
    const auto first = saveState (p);
    p.setStateInformation (first.getData(), (int) first.getSize());
    const auto second = saveState (p);
    if (first != second)
        ag::fuzz::fail ("a restored state does not survive its own save and restore");

    ag::fuzz::pumpMessagesSometimes();
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
