#include "WavetableRequests.h"

#include "../engine/PatchWavetables.h"
#include "../engine/WavetableBank.h"

namespace ag
{

WavetableRequests::WavetableRequests (juce::AudioProcessorValueTreeState& parameters)
{
    const char* const prefixes[] = { "oA_", "oB_", "oC_" };
    for (int k = 0; k < 3; ++k)
    {
        auto& osc = oscillators[k];
        const juce::String prefix (prefixes[k]);
        osc.on = parameters.getParameter (prefix + "on");
        osc.mode = parameters.getParameter (prefix + "mode");
        osc.table = parameters.getParameter (prefix + "table");
        osc.modeValue = parameters.getRawParameterValue (prefix + "mode");
        osc.tableValue = parameters.getRawParameterValue (prefix + "table");
        for (auto* parameter : { osc.on, osc.mode, osc.table })
            if (parameter != nullptr)
                parameter->addListener (this);
    }
}

WavetableRequests::~WavetableRequests()
{
    for (auto& osc : oscillators)
        for (auto* parameter : { osc.on, osc.mode, osc.table })
            if (parameter != nullptr)
                parameter->removeListener (this);
}

void WavetableRequests::parameterValueChanged (int parameterIndex, float newValue)
{
    for (auto& o : oscillators)
    {
        if (o.modeValue == nullptr || o.tableValue == nullptr)
            continue;

        // Listeners hear a change before the tree's own plain value follows it, so the parameter
        // that changed is read from the value it was given, as the tree will convert it.
        const auto plain = [&] (const juce::RangedAudioParameter* parameter, const std::atomic<float>* raw)
        {
            return parameter->getParameterIndex() == parameterIndex ? parameter->convertFrom0to1 (newValue)
                                                                    : raw->load (std::memory_order_relaxed);
        };

        // Turning an oscillator on, or into Wavetable mode, is when the table it already named
        // starts to matter.
        for (const auto* parameter : { o.on, o.mode, o.table })
        {
            if (parameter != nullptr && parameter->getParameterIndex() == parameterIndex)
            {
                if (const int index =
                        factoryTablePlayed (1.0f, plain (o.mode, o.modeValue), plain (o.table, o.tableValue));
                    index >= 0)
                    requestWavetable (index);
                return;
            }
        }
    }
}

} // namespace ag
