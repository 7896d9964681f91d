/*
 * Writes the shared parts of a patch through the virtual set() and setMacroName() calls that a
 * concrete builder supplies. begin() lays down the common start and its macro routes, then a
 * recipe adds its envelope, delay and further routes. modCount links these steps: addMod()
 * advances it, so call order decides which slot a route gets.
 */
#include "PresetBuilder.h"

#include "../engine/ChoiceTypes.h"
#include "../processor/ParameterTable.h"

namespace ag
{

// Position is the macro number less one, and the prompt parser's trait numbers follow the same
// order.
const juce::StringArray& macroVocabulary()
{
    static const juce::StringArray names { "Bright", "Movement", "Space", "Grit", "Width", "Attack", "Release", "Air" };
    return names;
}

// Delay, distortion and noise are switched on at zero level so that the macro routes have
// something to raise.
void PresetBuilder::setCommonMasterAndNoise()
{
    set ("fxM_rev_on", 1.0f);
    set ("fxM_rev_mix", 0.15f);
    set ("fxM_dly_on", 1.0f);
    set ("fxM_dly_mix", 0.0f);
    set ("fxM_dist_on", 1.0f);
    set ("fxM_dist_mix", 0.0f);
    set ("noise_on", 1.0f);
    set ("noise_level", 0.0f);
    set ("noise_type", (float) noisePink);
}

void PresetBuilder::addMacroRoutes()
{
    struct Route
    {
        int source;
        const char* destination;
        float amount;
        int aux;
    };
    static const Route routes[] = {
        { 15, "f1_cutoff", 0.35f, 0 },   { 5, "oA_pos", 0.35f, 16 },    { 17, "fxM_rev_mix", 0.5f, 0 },
        { 17, "fxM_dly_mix", 0.35f, 0 }, { 18, "fxM_dist_mix", 1.0f, 0 }, { 18, "f1_drive", 0.4f, 0 },
        { 19, "oA_det", 0.5f, 0 },       { 20, "e1_a", 0.45f, 0 },      { 21, "e1_r", 0.4f, 0 },
        { 22, "noise_level", 0.5f, 0 },
    };
    for (const auto& route : routes)
        addMod (route.source, route.destination, route.amount, route.aux, 0.0f);
}

// Call once per builder: a second call would add the shared routes again and fill the remaining
// six slots.
void PresetBuilder::begin()
{
    const auto& labels = macroVocabulary();
    for (int i = 0; i < labels.size(); ++i)
        setMacroName (i, labels[i]);

    set ("m1", 0.5f);
    setCommonMasterAndNoise();
    set ("l1_shape", 0.0f);
    set ("l1_div", 3.0f);
    addMacroRoutes();
}

void PresetBuilder::ampEnvelope (float attack, float release)
{
    set ("e1_a", attack);
    set ("e1_d", 2.0f);
    set ("e1_s", 0.85f);
    set ("e1_r", release);
}

// Leaves fxM_dly_on alone, relying on begin() having switched the delay on.
void PresetBuilder::masterDelay (float mix, float feedback)
{
    set ("fxM_dly_mix", mix);
    set ("fxM_dly_fb", feedback);
    set ("fxM_dly_time", 2.0f);
    set ("fxM_dly_mode", 1.0f);
    set ("fxM_dly_tone", 0.4f);
}

void PresetBuilder::addMod (int source, const juce::String& destinationId, float amount, int auxSource, float curve)
{
    if (modCount >= 16)
        return;

    const auto& table = getParameterTable();
    const int index = table.indexOf (destinationId);
    if (index < 0)
        return;

    // Destinations are numbered from 1 by their place in table.destinations, so the entry at
    // position 4 is stored as 5 and 0 means not found.
    int destination = 0;
    for (size_t d = 0; d < table.destinations.size(); ++d)
        if (table.destinations[d] == index)
            destination = (int) d + 1;

    if (destination == 0)
        return;

    // Counting up first makes slot names start at mx1_; a recipe's first own route after begin()
    // writes mx11_src and its siblings.
    ++modCount;
    const juce::String prefix = "mx" + juce::String (modCount) + "_";
    set (prefix + "src", (float) source);
    set (prefix + "dst", (float) destination);
    set (prefix + "amt", amount);
    set (prefix + "aux", (float) auxSource);
    set (prefix + "curve", curve);
}

} // namespace ag
