#include "AmbergroveProcessor.h"

void AmbergroveProcessor::bounceToWav (int note, int bars, bool withTail, ag::BounceCompletion onDone)
{
    jassert (onDone != nullptr);
    bars = juce::jmax (1, bars);

    auto request = std::make_unique<ag::BounceRequest>();
    request->patternData = &patternData;
    request->sampleRate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    for (int i = 0; i < 3; ++i)
        request->slots[i] = sampleSlots[i];
    request->bars = bars;
    request->bpm = currentBpm.load();
    request->withTail = withTail;
    request->note = note;
    // Frozen here: knob turns while the bounce renders do not reach it.
    binding.fillSnapshot (request->snapshot);
    juce::String name;
    {
        const juce::ScopedLock lock (patchInfoLock);
        name = presetName;
    }
    request->target =
        getExportsFolder().getChildFile (ag::bounceFileName (name, note, bars, juce::Time::getCurrentTime()));

    bounces.start (std::move (request), std::move (onDone), &AmbergroveProcessor::bounceDone);
}

void AmbergroveProcessor::cancelBounces()
{
    bounces.cancelAll();
}

int AmbergroveProcessor::getNumRunningBounces() const
{
    return bounces.numRunning();
}

void AmbergroveProcessor::bounceDone (ag::BounceCompletion onDone, const juce::File& target, const juce::String& error)
{
    // Runs on the bounce's thread and holds nothing of the processor, which may be gone by the
    // time the message thread gets to it.
    juce::MessageManager::callAsync (
        [onDone = std::move (onDone), target, error]
        {
            if (onDone == nullptr)
                return;
            if (error.isEmpty())
                onDone (target, {});
            else
                onDone (juce::File(), error);
        });
}
