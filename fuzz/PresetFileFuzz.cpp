// Preset files from anywhere: downloaded, hand-edited, cut short by a full disk, or not a preset
// at all. loadPreset either loads a playable patch (and the file's name) or changes nothing.

#include "FuzzSupport.h"

namespace
{
void writeSeeds (ag::fuzz::Seeds& seeds)
{
    auto& p = ag::fuzz::processor();
    auto file = ag::fuzz::scratch().getChildFile ("Seed.agpreset");

    // Saves whatever patch the processor holds at that moment, so the caller sets the patch first.
    // Each call reuses Seed.agpreset and reads its bytes out before the next save replaces them.
    auto addPreset = [&] (const juce::String& name) {
        if (! p.savePreset (file))
            ag::fuzz::fail ("cannot save a seed preset");
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        seeds.add (name, block);
        return block;
    };

    p.initPatch();
    seeds.addTruncations ("init", addPreset ("init"));
    // Samples the factory bank at programs 3, 10, 17 and so on; with three programs or fewer the
    // loop adds nothing.
    for (int index = 3; index < p.getNumPrograms(); index += 7)
    {
        p.applyFactoryPreset (index);
        addPreset ("factory-" + juce::String (index));
    }

    seeds.add ("other-root", juce::String ("<?xml version=\"1.0\"?>\n<NOTPARAMS><PARAM id=\"master\" value=\"0\"/></NOTPARAMS>\n"));
    // Well-formed XML with awkward values: nan is not a number, and 1e39 fits a double but
    // overflows a float.
    seeds.add ("few-params", juce::String ("<PARAMS><PARAM id=\"master\" value=\"nan\"/><PARAM id=\"f1_cut\" value=\"1e39\"/>"
                                           "<Extra preset=\"x\" category=\"99\" grid=\"1,2\"/></PARAMS>"));
}

void fuzzOne (const uint8_t* data, size_t size)
{
    auto& p = ag::fuzz::processor();
    // The processor is shared between inputs, so this name may come from an earlier one; it is
    // copied before loadPreset can change it.
    const auto before = p.presetName;
    const auto file = ag::fuzz::writeInput (data, size, "Fuzzed Preset.agpreset");

    if (p.loadPreset (file))
    {
        if (p.presetName != "Fuzzed Preset")
            ag::fuzz::fail ("a loaded preset does not take its file's name");
    }
    else if (p.presetName != before)
    {
        ag::fuzz::fail ("a refused preset file changed the preset name");
    }

    // Runs after a refusal too, since the patch that was kept must still play.
    ag::fuzz::renderAndCheck (p);
    ag::fuzz::pumpMessagesSometimes();
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
