#pragma once

// The one way a recipe or the init patch writes a patch. Concrete builders live next to the
// processor operations that make them; a builder lives for one call and must not outlive it.
// Values are plain units: seconds, hertz, semitones, 0..1; a choice takes its index, a bool 0/1.

#include <juce_core/juce_core.h>

namespace ag
{

struct PatternData;

struct PresetBuilder
{
    int modCount = 0; // modulation slots filled by this builder so far

    virtual ~PresetBuilder() = default;
    virtual void set (const juce::String& id, float plainValue) = 0;
    virtual void setMacroName (int macro, const juce::String& label) = 0;
    virtual void loadFactorySample (int oscillator, int sampleIndex) = 0;
    virtual PatternData& patternData() = 0;

    // The start every factory patch shares: macro labels, master effects, noise, LFO 1 and the
    // ten macro routes in modulation slots 1 to 10.
    void begin();
    void ampEnvelope (float attack, float release);
    void masterDelay (float mix, float feedback);

    // Fills the next modulation slot; a destination that cannot be modulated, or a 17th route,
    // is dropped and uses no slot.
    void addMod (int source, const juce::String& destinationId, float amount, int auxSource, float curve);

    // The common routes and settings, shared with the init patch that writes them inline.
    void addMacroRoutes();
    void setCommonMasterAndNoise();
};

// The eight macro labels every factory patch and the init patch show.
const juce::StringArray& macroVocabulary();

} // namespace ag
