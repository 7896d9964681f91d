#include "Engine.h"

namespace ag
{

Engine::Engine() = default;

void Engine::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlock = juce::jmax (maxBlockSize, 32);
    for (auto& rack : racks)
        rack.prepare (sampleRate, maxBlock);
    reset();
}

void Engine::reset()
{
    for (auto& rack : racks)
        rack.reset();
}

void Engine::render (juce::AudioBuffer<float>& out, juce::MidiBuffer&, const float*, const Transport&)
{
    out.clear();
}

} // namespace ag
