/*
 * Turns one slot's sample into a score file in the exports folder; writeSliceScore's result
 * decides between returning that file and setting a message.
 */
#include "AmbergroveProcessor.h"

#include "../engine/SliceScore.h"

juce::File AmbergroveProcessor::exportSampleHitsAsMidi (int slot, juce::String& error)
{
    error.clear();

    // An index outside 0..2 becomes null, so it gets the empty slot's message.
    const std::shared_ptr<ag::SampleSlot> sample = slot >= 0 && slot < 3 ? sampleSlots[slot] : nullptr;
    if (sample == nullptr)
    {
        error = "Load a sample into that oscillator first.";
        return {};
    }

    // The name carries no time or number, so equally named samples share one target.
    const auto target = getExportsFolder().getChildFile (juce::File::createLegalFileName (sample->name) + "_score.mid");

    // A file that cannot be written is told apart from a sample without hits.
    const auto result = ag::writeSliceScore (*sample, target, currentBpm.load());
    if (result == ag::SliceScoreResult::written)
        return target;
    error = ag::describeSliceScoreResult (result, target);
    return {};
}
