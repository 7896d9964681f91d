#include "AmbergroveProcessor.h"

// Until the analysing sample slot is part of the build, slots carry no hits, and a score cannot
// be written. This check goes when the slot lands.
#if __has_include("../engine/SliceScore.h")
#include "../engine/SliceScore.h"
#define AG_SLICE_SCORE_AVAILABLE 1
#else
#define AG_SLICE_SCORE_AVAILABLE 0
#endif

juce::File AmbergroveProcessor::exportSampleHitsAsMidi (int slot, juce::String& error)
{
    error.clear();

    const std::shared_ptr<ag::SampleSlot> sample = slot >= 0 && slot < 3 ? sampleSlots[slot] : nullptr;
    if (sample == nullptr)
    {
        error = "Load a sample into that oscillator first.";
        return {};
    }

    const auto target = getExportsFolder().getChildFile (juce::File::createLegalFileName (sample->name) + "_score.mid");

#if AG_SLICE_SCORE_AVAILABLE
    // A file that cannot be written is told apart from a sample without hits.
    const auto result = ag::writeSliceScore (*sample, target, currentBpm.load());
    if (result == ag::SliceScoreResult::written)
        return target;
    error = ag::describeSliceScoreResult (result, target);
    return {};
#else
    juce::ignoreUnused (target);
    error = "No hits found in that sample.";
    return {};
#endif
}
