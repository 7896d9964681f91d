#include "FactoryPresets.h"

namespace ag
{

namespace
{
// Stand-in recipe until the factory recipes are written: the common start only.
void commonStartOnly (PresetBuilder& builder)
{
    builder.begin();
}
} // namespace

void addFactoryPreset (std::vector<FactoryPreset>& list, const char* name, int category,
                       std::function<void (PresetBuilder&)> recipe)
{
    list.push_back ({ juce::String (name), category, std::move (recipe) });
}

void buildFactoryPresets (std::vector<FactoryPreset>& list)
{
    static const char* const names[8][6] = {
        { "Warehouse Fog", "Dawn Over Berlin", "Cathedral Void", "Submerged", "Neon Haze", "Rain On Concrete" },
        { "Granular Dust", "Choir Cloud", "Rusted Machinery", "Spectral Ghost", "Bit Rain", "Tape Memory" },
        { "Detroit Strings", "Supersaw Wall", "Glass Keys", "Warm Poly", "FM Crystal", "Vowel Pad" },
        { "Infinite Hum", "Lorenz Engine", "Power Station", "Comb Resonance", "Spectral Choir Drone", "Dark Matter" },
        { "Chord Gate 128", "Dub Stab Machine", "Rolling Sequence", "Hypnotic Loop", "Pumping Pad", "Broken Grid" },
        { "Rumble Sub", "Acid Line", "Reese Pressure", "Rolling Kick Bass", "Wobble Warehouse", "Industrial Growl" },
        { "Rave Stab", "Hoover Scream", "Sync Lead", "Metallic Pluck", "Minimal Blip", "Chord Memory" },
        { "Riser 8 Bars", "Downlifter", "Tape Stop Hit", "Laser Zap", "Drum Slicer", "Bode Swirl" },
    };

    for (int category = 0; category < 8; ++category)
        for (const char* name : names[category])
            addFactoryPreset (list, name, category, commonStartOnly);
}

const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> list = [] {
        std::vector<FactoryPreset> built;
        built.reserve (48);
        buildFactoryPresets (built);
        return built;
    }();
    return list;
}

} // namespace ag
