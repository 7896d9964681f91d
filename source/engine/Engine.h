#pragma once

// Stand-in: the synthesizer engine with its real outer interface. It renders silence until the
// engine core, voices and racks are built.

#include "EffectsRack.h"
#include "PatternData.h"
#include "SampleSlot.h"
#include "Transport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace ag
{

class Engine
{
public:
    Engine();

    void prepare (double sampleRate, int maxBlockSize);
    void reset();
    void render (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, const float* snapshot,
                 const Transport& transport);

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlock() const noexcept { return maxBlock; }

    const PatternData* patternData = nullptr;
    EffectsRack racks[3];
    std::atomic<float> lfoDisplay[10] {};
    std::atomic<int> sequencerStep { -1 };
    std::shared_ptr<SampleSlot> sampleSlots[3];

private:
    double sampleRate = 48000.0;
    int maxBlock = 512;
};

} // namespace ag
