/*
 * Turns a fixed table of names, categories and recipe functions into the shared preset list. The
 * first call to factoryPresets() runs buildFactoryPresets(), which passes the rows in order to
 * addFactoryPreset(); later calls return the same list. Recipes are stored here, not run, so
 * building the list touches no patch.
 */
#include "FactoryPresets.h"

#include "FactoryRecipes.h"

namespace ag
{

// Appends at the end, so the preset's index is the list size before the call. The name must be
// plain ASCII, which is what juce::String expects from a char pointer.
void addFactoryPreset (std::vector<FactoryPreset>& list, const char* name, int category,
                       std::function<void (PresetBuilder&)> recipe)
{
    list.push_back ({ juce::String (name), category, std::move (recipe) });
}

// Appends without clearing, so the list must come in empty for indexes to equal program numbers.
void buildFactoryPresets (std::vector<FactoryPreset>& list)
{
    // A plain function pointer lets the table be constexpr; it becomes a std::function when passed
    // to addFactoryPreset().
    struct Entry
    {
        const char* name;
        // The prompt and surprise searches filter on this number, not on the row's position, so a
        // row with the wrong category is offered under the wrong heading.
        int category;
        void (*recipe) (PresetBuilder&);
    };

    // Program order: hosts store program numbers, so entries are never reordered.
    static constexpr Entry entries[] = {
        { "Warehouse Fog", 0, recipeWarehouseFog },
        { "Dawn Over Berlin", 0, recipeDawnOverBerlin },
        { "Cathedral Void", 0, recipeCathedralVoid },
        { "Submerged", 0, recipeSubmerged },
        { "Neon Haze", 0, recipeNeonHaze },
        { "Rain On Concrete", 0, recipeRainOnConcrete },

        { "Granular Dust", 1, recipeGranularDust },
        { "Choir Cloud", 1, recipeChoirCloud },
        { "Rusted Machinery", 1, recipeRustedMachinery },
        { "Spectral Ghost", 1, recipeSpectralGhost },
        { "Bit Rain", 1, recipeBitRain },
        { "Tape Memory", 1, recipeTapeMemory },

        { "Detroit Strings", 2, recipeDetroitStrings },
        { "Supersaw Wall", 2, recipeSupersawWall },
        { "Glass Keys", 2, recipeGlassKeys },
        { "Warm Poly", 2, recipeWarmPoly },
        { "FM Crystal", 2, recipeFMCrystal },
        { "Vowel Pad", 2, recipeVowelPad },

        { "Infinite Hum", 3, recipeInfiniteHum },
        { "Lorenz Engine", 3, recipeLorenzEngine },
        { "Power Station", 3, recipePowerStation },
        { "Comb Resonance", 3, recipeCombResonance },
        { "Spectral Choir Drone", 3, recipeSpectralChoirDrone },
        { "Dark Matter", 3, recipeDarkMatter },

        { "Chord Gate 128", 4, recipeChordGate128 },
        { "Dub Stab Machine", 4, recipeDubStabMachine },
        { "Rolling Sequence", 4, recipeRollingSequence },
        { "Hypnotic Loop", 4, recipeHypnoticLoop },
        { "Pumping Pad", 4, recipePumpingPad },
        { "Broken Grid", 4, recipeBrokenGrid },

        { "Rumble Sub", 5, recipeRumbleSub },
        { "Acid Line", 5, recipeAcidLine },
        { "Reese Pressure", 5, recipeReesePressure },
        { "Rolling Kick Bass", 5, recipeRollingKickBass },
        { "Wobble Warehouse", 5, recipeWobbleWarehouse },
        { "Industrial Growl", 5, recipeIndustrialGrowl },

        { "Rave Stab", 6, recipeRaveStab },
        { "Hoover Scream", 6, recipeHooverScream },
        { "Sync Lead", 6, recipeSyncLead },
        { "Metallic Pluck", 6, recipeMetallicPluck },
        { "Minimal Blip", 6, recipeMinimalBlip },
        { "Chord Memory", 6, recipeChordMemory },

        { "Riser 8 Bars", 7, recipeRiser8Bars },
        { "Downlifter", 7, recipeDownlifter },
        { "Tape Stop Hit", 7, recipeTapeStopHit },
        { "Laser Zap", 7, recipeLaserZap },
        { "Drum Slicer", 7, recipeDrumSlicer },
        { "Bode Swirl", 7, recipeBodeSwirl },
    };

    // Row order becomes index order: "Warehouse Fog" is 0, "Granular Dust" 6 and "Rumble Sub" 30.
    for (const auto& entry : entries)
        addFactoryPreset (list, entry.name, entry.category, entry.recipe);
}

const std::vector<FactoryPreset>& factoryPresets()
{
    // The language makes other threads wait while the first caller runs this initialiser, so none
    // sees a half-built list.
    static const std::vector<FactoryPreset> list = [] {
        std::vector<FactoryPreset> built;
        built.reserve (48);
        buildFactoryPresets (built);
        return built;
    }();
    return list;
}

} // namespace ag
