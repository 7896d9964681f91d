#pragma once

// The block of 520 plain parameter values the processor hands the engine every block, and the
// fixed slot of every parameter in it. The engine reads values only through these slot numbers,
// never by id, so nothing on the audio thread looks a string up.
//
// Slots run by group; inside a group the order is the parameter catalogue's. Table order (the
// host's order) differs: the sixteen modulation slots come last in the table, but sit at
// 256..335 here.

#include <array>
#include <cstddef>

namespace ag
{

constexpr int kNumParameters = 520;

struct ParameterSnapshot
{
    std::array<float, kNumParameters> values {};

    float operator[] (int slot) const noexcept { return values[(std::size_t) slot]; }
    float& operator[] (int slot) noexcept { return values[(std::size_t) slot]; }
};

namespace slot
{
// Oscillators A, B, C: oscBase (i) + OscKey.
enum OscKey : int
{
    oscOn, oscMode, oscTable, oscPos, oscSmooth, oscOct, oscSemi, oscFine, oscUni, oscDet,
    oscWidth, oscLevel, oscPan, oscRoute, oscBus, oscPhase, oscRand, oscW1Type, oscW1Amt,
    oscW2Type, oscW2Amt, oscSLoop, oscSLStart, oscSLEnd, oscSSnap, oscSRate, oscSSlices,
    oscSKey, oscSRev, oscGSize, oscGDens, oscGSpray, oscGPitch, oscGRev, oscPartials,
    oscTransient, oscCount
};
static_assert (oscCount == 36);
constexpr int oscBase (int osc) noexcept { return 36 * osc; }

enum SubKey : int { subOn, subShape, subOct, subLevel, subPan, subRoute, subBus, subCount };
constexpr int subBase = 108;

enum NoiseKey : int { noiseOn, noiseType, noiseTone, noiseLevel, noisePan, noiseRoute, noiseBus, noiseCount };
constexpr int noiseBase = 115;

// Filters 1 and 2: filterBase (0 or 1) + FilterKey.
enum FilterKey : int
{
    filterOn, filterType, filterCutoff, filterRes, filterDrive, filterKey, filterEnv, filterMix,
    filterLevel, filterPan, filterBus, filterCount
};
constexpr int filterBase (int filter) noexcept { return 122 + 11 * filter; }

// Envelopes 1..4 (index 0..3): envBase (e) + EnvKey.
enum EnvKey : int { envA, envH, envD, envS, envR, envCurve, envCount };
constexpr int envBase (int env) noexcept { return 144 + 6 * env; }

// LFOs 1..10 (index 0..9): lfoBase (l) + LfoKey.
enum LfoKey : int { lfoShape, lfoSync, lfoRate, lfoDiv, lfoMode, lfoRise, lfoSteps, lfoSmooth, lfoCount };
constexpr int lfoBase (int lfo) noexcept { return 168 + 8 * lfo; }

// Macros 1..8 (index 0..7).
constexpr int macro (int m) noexcept { return 248 + m; }

// Modulation slots 1..16 (index 0..15): modBase (n) + ModKey.
enum ModKey : int { modSrc, modDst, modAmt, modAux, modCurve, modCount };
constexpr int modBase (int n) noexcept { return 256 + 5 * n; }

enum Global : int
{
    mono = 336, legato, glide, poly, drift, velo, bend, master, filterRouting, mpe
};

enum Arp : int { arpOn = 346, arpMode, arpRate, arpOct, arpGate, arpSwing, arpChord };
enum Seq : int { seqOn = 353, seqRate, seqSwing, seqLength, seqChain };
enum Gate : int { gateOn = 358, gatePat, gateRate, gateDepth, gateSmooth };
enum Key : int { keyOn = 363, keyRoot, keyScale, keyLink };

// Effect racks 0 Bus A, 1 Bus B, 2 Master: rackBase (r) + RackKey.
enum RackKey : int
{
    distOn, distMode, distDrive, distTone, distMix,
    shiftOn, shiftMode, shiftAmt, shiftMix,
    chorOn, chorRate, chorDepth, chorMix,
    phasOn, phasRate, phasDepth, phasFb, phasMix,
    dlyOn, dlyMode, dlyTime, dlyFb, dlyTone, dlyMix,
    revOn, revType, revSize, revDamp, revWidth, revMix,
    eqOn, eqLow, eqMid, eqMidF, eqHigh,
    compOn, compMode, compThresh, compRatio, compAmt, compAtk, compRel, compGain,
    utilOn, utilGain, utilPan, utilWidth, utilMono, utilHp, utilLp, utilMs,
    rackCount
};
static_assert (rackCount == 51);
constexpr int rackBase (int rack) noexcept { return 367 + 51 * rack; }
static_assert (rackBase (2) + rackCount == kNumParameters);

} // namespace slot
} // namespace ag
