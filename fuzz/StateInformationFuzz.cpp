// Host state blocks from anywhere: a project saved by another version, a corrupted project file,
// a host that hands over garbage. setStateInformation must either restore a playable patch or
// leave the current one, and whatever it restores must survive its own save and restore intact.

#include "FuzzSupport.h"

#include "processor/StateTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
juce::MemoryBlock saveState (AmbergroveProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Two saves hold the same patch. A parameter's value may move by a rounding step: the framework
// keeps each value normalised to 0..1 as a float, and the trip through a skewed range and back is
// not exact. Everything else must be identical.
bool sameState (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a == b)
        return true;
    const auto ta = ag::StateTree::readBlock (a.getData(), (int) a.getSize());
    const auto tb = ag::StateTree::readBlock (b.getData(), (int) b.getSize());
    if (! ta.isValid() || ! tb.isValid() || ta.getNumChildren() != tb.getNumChildren())
        return false;
    for (int i = 0; i < ta.getNumChildren(); ++i)
    {
        const auto ca = ta.getChild (i), cb = tb.getChild (i);
        if (ca.isEquivalentTo (cb))
            continue;
        if (! ca.hasType ("PARAM") || ca.getProperty ("id") != cb.getProperty ("id"))
            return false;
        const double va = ca.getProperty ("value"), vb = cb.getProperty ("value");
        if (std::abs (va - vb) > 1.0e-5 * std::max (1.0, std::abs (va)))
            return false;
    }
    return true;
}

// Names what changed between two saves, for the finding's log.
void printDifferences (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto ta = ag::StateTree::readBlock (a.getData(), (int) a.getSize());
    const auto tb = ag::StateTree::readBlock (b.getData(), (int) b.getSize());
    int shown = 0;
    for (int i = 0; i < juce::jmax (ta.getNumChildren(), tb.getNumChildren()) && shown < 10; ++i)
    {
        const auto ca = ta.getChild (i), cb = tb.getChild (i);
        if (ca.isEquivalentTo (cb))
            continue;
        for (int k = 0; k < juce::jmax (ca.getNumProperties(), cb.getNumProperties()) && shown < 10; ++k)
        {
            const auto name = k < ca.getNumProperties() ? ca.getPropertyName (k) : cb.getPropertyName (k);
            const auto va = ca.getProperty (name).toString(), vb = cb.getProperty (name).toString();
            if (va != vb)
            {
                std::fprintf (stderr, "  child %d (%s %s) %s: %s -> %s\n", i, ca.getType().toString().toRawUTF8(),
                              ca.getProperty ("id").toString().toRawUTF8(), name.toString().toRawUTF8(),
                              va.substring (0, 80).toRawUTF8(), vb.substring (0, 80).toRawUTF8());
                ++shown;
            }
        }
    }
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
    if (! sameState (first, second))
    {
        printDifferences (first, second);
        ag::fuzz::fail ("a restored state does not survive its own save and restore");
    }

    ag::fuzz::pumpMessagesSometimes();
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
