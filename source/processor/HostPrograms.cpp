#include "HostPrograms.h"

namespace ag
{

HostPrograms::HostPrograms (juce::AudioProcessor& processor, int numFactoryPrograms)
    : numFactory (juce::jmax (0, numFactoryPrograms)), inPatch (custom())
{
    for (auto* parameter : processor.getParameters())
    {
        // The key and scale are the instance's, not the patch's: the link moves them, and no
        // program changes them, so they never make a program Custom.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID().startsWith ("key_"))
                continue;

        watched.push_back (parameter);
        parameter->addListener (this);
    }
}

HostPrograms::~HostPrograms()
{
    for (auto* parameter : watched)
        parameter->removeListener (this);
}

int HostPrograms::reported() const noexcept
{
    // Read in this order: applyWaiting sets the patch's program before it clears the waiting
    // choice, so no moment in between shows the program before the choice.
    if (const int chosen = waiting.load(); chosen >= 0)
        return chosen;
    return inPatch.load();
}

bool HostPrograms::wait (int program) noexcept
{
    return waiting.exchange (program) < 0;
}

void HostPrograms::applyWaiting (const std::function<void (int)>& apply)
{
    int program = waiting.load();
    while (program >= 0)
    {
        apply (program);

        // A choice that arrived during the apply was not posted (this one was still waiting):
        // it is applied here, next.
        if (waiting.compare_exchange_strong (program, -1))
            break;
    }
}

void HostPrograms::parameterValueChanged (int, float)
{
    if (writer.load() == juce::Thread::getCurrentThreadId())
        return;

    // Counted before the patch is marked, so a write that ends meanwhile sees the count move.
    edits.fetch_add (1);
    inPatch.store (custom());
}

//==============================================================================
HostPrograms::ScopedWrite::ScopedWrite (HostPrograms& p, int program)
    : owner (p), editsBefore (p.edits.load()), previousWriter (p.writer.exchange (juce::Thread::getCurrentThreadId()))
{
    // Set before the write, so a host asking meanwhile already sees the program it is getting.
    owner.inPatch.store (program);
}

HostPrograms::ScopedWrite::~ScopedWrite()
{
    owner.writer.store (previousWriter);
    if (owner.edits.load() != editsBefore)
        owner.inPatch.store (owner.custom());
}

} // namespace ag
