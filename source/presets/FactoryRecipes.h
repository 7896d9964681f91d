#pragma once

// The 48 factory recipes, six per category. Each writes one patch through the builder it is
// given and runs right after the processor's reset, so it only writes what differs from the
// reset state. Every recipe starts with begin(); a recipe's own routes therefore land in slots 11
// and up. Recipes hold no state and may run on any thread that owns the builder.

namespace ag
{

struct PresetBuilder;

// Atmos
void recipeWarehouseFog (PresetBuilder&);
void recipeDawnOverBerlin (PresetBuilder&);
void recipeCathedralVoid (PresetBuilder&);
void recipeSubmerged (PresetBuilder&);
void recipeNeonHaze (PresetBuilder&);
void recipeRainOnConcrete (PresetBuilder&);

// Textures
void recipeGranularDust (PresetBuilder&);
void recipeChoirCloud (PresetBuilder&);
void recipeRustedMachinery (PresetBuilder&);
void recipeSpectralGhost (PresetBuilder&);
void recipeBitRain (PresetBuilder&);
void recipeTapeMemory (PresetBuilder&);

// Synths
void recipeDetroitStrings (PresetBuilder&);
void recipeSupersawWall (PresetBuilder&);
void recipeGlassKeys (PresetBuilder&);
void recipeWarmPoly (PresetBuilder&);
void recipeFMCrystal (PresetBuilder&);
void recipeVowelPad (PresetBuilder&);

// Drones
void recipeInfiniteHum (PresetBuilder&);
void recipeLorenzEngine (PresetBuilder&);
void recipePowerStation (PresetBuilder&);
void recipeCombResonance (PresetBuilder&);
void recipeSpectralChoirDrone (PresetBuilder&);
void recipeDarkMatter (PresetBuilder&);

// Grooves
void recipeChordGate128 (PresetBuilder&);
void recipeDubStabMachine (PresetBuilder&);
void recipeRollingSequence (PresetBuilder&);
void recipeHypnoticLoop (PresetBuilder&);
void recipePumpingPad (PresetBuilder&);
void recipeBrokenGrid (PresetBuilder&);

// Bass
void recipeRumbleSub (PresetBuilder&);
void recipeAcidLine (PresetBuilder&);
void recipeReesePressure (PresetBuilder&);
void recipeRollingKickBass (PresetBuilder&);
void recipeWobbleWarehouse (PresetBuilder&);
void recipeIndustrialGrowl (PresetBuilder&);

// Leads & Stabs
void recipeRaveStab (PresetBuilder&);
void recipeHooverScream (PresetBuilder&);
void recipeSyncLead (PresetBuilder&);
void recipeMetallicPluck (PresetBuilder&);
void recipeMinimalBlip (PresetBuilder&);
void recipeChordMemory (PresetBuilder&);

// FX
void recipeRiser8Bars (PresetBuilder&);
void recipeDownlifter (PresetBuilder&);
void recipeTapeStopHit (PresetBuilder&);
void recipeLaserZap (PresetBuilder&);
void recipeDrumSlicer (PresetBuilder&);
void recipeBodeSwirl (PresetBuilder&);

} // namespace ag
