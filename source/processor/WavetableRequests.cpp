#include "WavetableRequests.h"

#include "../engine/FactoryWavetables.h"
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

int WavetableRequests::namedTable (int osc) const noexcept
{
    const auto* table = oscillators[osc].table;
    if (table == nullptr)
        return -1;
    const int index = juce::roundToInt (table->convertFrom0to1 (table->getValue()));
    return index >= 0 && index < kFactoryWavetableCount ? index : -1;
}

void WavetableRequests::parameterValueChanged (int parameterIndex, float)
{
    for (int k = 0; k < 3; ++k)
    {
        const auto& osc = oscillators[k];
        for (const auto* parameter : { osc.on, osc.mode, osc.table })
        {
            if (parameter != nullptr && parameter->getParameterIndex() == parameterIndex)
            {
                // Turning an oscillator on, or into Wavetable mode, is when the table it already
                // named starts to matter.
                if (const int index = namedTable (k); index >= 0)
                    requestWavetable (index);
                return;
            }
        }
    }
}

} // namespace ag
