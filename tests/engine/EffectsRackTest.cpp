// The rack as a whole: slot order, switched-off modules, every module under extreme and random
// settings, reset against a fresh rack, and the audio thread's no-allocation rule.

#include "RackModuleTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
constexpr double rate = 48000.0;

void prepareWithHall (EffectsRack& rack, double sampleRate = rate, int block = 512)
{
    rack.loadBuiltInHall();
    rack.prepare (sampleRate, block);
}

// Every module on with settings that make each of them audible.
RackParams everythingOn()
{
    auto p = defaultRackParams();
    for (int type = 0; type < EffectsRack::numModuleTypes; ++type)
        p[onKeyOf (type)] = 1.0f;
    p[slot::dlyMix] = 0.5f;
    p[slot::revType] = 4.0f; // Convolution, with the hall
    p[slot::revMix] = 0.5f;
    p[slot::eqLow] = 6.0f;
    p[slot::eqHigh] = -4.0f;
    p[slot::compMode] = 1.0f;
    p[slot::utilMono] = 120.0f;
    p[slot::utilHp] = 40.0f;
    p[slot::utilLp] = 12000.0f;
    p[slot::shiftAmt] = 0.3f;
    return p;
}
} // namespace

TEST (EffectsRack, FreshRackHoldsTheHallAndRunsModulesInTypeOrder)
{
    EffectsRack rack;
    EXPECT_EQ (rack.impulseName, "Built-in Hall");
    EXPECT_EQ (rack.getImpulseName(), "Built-in Hall");
    for (int k = 0; k < EffectsRack::numSlots; ++k)
        EXPECT_EQ ((rack.slotOrder >> (4 * k)) & 15, (juce::uint64) k);
}

TEST (EffectsRack, EverythingOffPassesAudioThroughBitForBit)
{
    for (int block : { 1, 64, 512 })
    {
        EffectsRack rack;
        prepareWithHall (rack);
        const auto input = noise (4096, 0.9f, 3);
        auto output = input;
        runRack (rack, output, defaultRackParams(), block);
        EXPECT_TRUE (output == input) << "block " << block;
    }
}

// A module that is off does nothing whatever its other settings are.
class RackModuleOff : public ::testing::TestWithParam<int>
{
};

TEST_P (RackModuleOff, LeavesTheSignalUntouchedWithAnySettings)
{
    const int type = GetParam();
    EffectsRack rack;
    prepareWithHall (rack);
    juce::Random random (100 + type);

    for (int trial = 0; trial < 8; ++trial)
    {
        auto params = defaultRackParams();
        for (int key : keysOf (type))
        {
            const auto range = rackParamRange (key);
            params[key] = range.low + random.nextFloat() * (range.high - range.low);
        }
        params[onKeyOf (type)] = 0.5f * random.nextFloat(); // not above 0.5: off

        const auto input = noise (2048, 1.0f, trial);
        auto output = input;
        runModule (rack, type, output, params, 256);
        EXPECT_TRUE (output == input) << "module " << type << " trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P (AllModules, RackModuleOff, ::testing::Range (0, (int) EffectsRack::numModuleTypes));

// Every module and mode at the corners of its ranges and at random settings, on loud noise plus a
// low sine, at two rates: every output sample stays finite and bounded.
class RackModuleStress : public ::testing::TestWithParam<int>
{
};

TEST_P (RackModuleStress, StaysFiniteAndBoundedAtExtremeAndRandomSettings)
{
    const int type = GetParam();
    const auto keys = keysOf (type);
    juce::Random random (7 + type);

    for (double sampleRate : { 44100.0, 96000.0 })
    {
        EffectsRack rack;
        prepareWithHall (rack, sampleRate, 256);

        for (int trial = 0; trial < 24; ++trial)
        {
            auto params = defaultRackParams();
            for (int key : keys)
            {
                const auto range = rackParamRange (key);
                float value;
                if (trial < 8)
                    value = ((trial >> (key % 3)) & 1) ? range.high : range.low; // corners
                else
                    value = range.low + random.nextFloat() * (range.high - range.low);
                params[key] = range.whole ? std::round (value) : value;
            }
            params[onKeyOf (type)] = 1.0f;

            const double bpm = trial % 3 == 0 ? 20.0 : (trial % 3 == 1 ? 300.0 : 128.0);
            auto signal = noise (6000, 1.0f, trial);
            const auto low = sine (55.0, sampleRate, 6000, 1.0f);
            for (int i = 0; i < signal.size(); ++i)
            {
                signal.left[(size_t) i] = 0.5f * signal.left[(size_t) i] + 0.5f * low.left[(size_t) i];
                signal.right[(size_t) i] = 0.5f * signal.right[(size_t) i] - 0.5f * low.right[(size_t) i];
            }
            runModule (rack, type, signal, params, 256, bpm);

            for (int i = 0; i < signal.size(); ++i)
            {
                const float l = signal.left[(size_t) i], r = signal.right[(size_t) i];
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "module " << type << " trial " << trial << " sample " << i;
                ASSERT_LT (std::max (std::abs (l), std::abs (r)), 200.0f) << "module " << type << " trial " << trial;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AllModules, RackModuleStress, ::testing::Range (0, (int) EffectsRack::numModuleTypes));

// Reset after different histories: the first reset swaps in the clean spare convolution, a
// second one soon after clears the playing one, a later one swaps in the spare once silence has
// cleaned it. Each time the rack must sound exactly like a fresh one. A history of silence
// leaves the convolutions holding nothing, so the spare only runs to a partition boundary.
struct ResetHistory
{
    const char* name;
    std::vector<int> samplesBeforeEachReset;
    const char* silences = ""; // 's' at an index: that stretch is silence, not noise
};

class RackReset : public ::testing::TestWithParam<ResetHistory>
{
};

TEST_P (RackReset, SoundsLikeAFreshRack)
{
    auto params = everythingOn();
    params[slot::distMode] = 3.0f; // Bitcrush: its hold counter and held samples must restart too
    params[slot::dlyMode] = 2.0f;  // Tape: the wow phase too

    EffectsRack used;
    prepareWithHall (used);
    int seed = 10;
    const std::string silences = GetParam().silences;
    for (size_t k = 0; k < GetParam().samplesBeforeEachReset.size(); ++k)
    {
        const int samples = GetParam().samplesBeforeEachReset[k];
        auto history = noise (samples, k < silences.size() && silences[k] == 's' ? 0.0f : 0.8f, seed++);
        runRack (used, history, params);
        used.reset();
    }

    EffectsRack fresh;
    prepareWithHall (fresh);

    auto a = noise (20000, 0.8f, 2);
    auto b = a;
    runRack (used, a, params);
    runRack (fresh, b, params);
    EXPECT_TRUE (a == b);
}

INSTANTIATE_TEST_SUITE_P (
    Histories, RackReset,
    ::testing::Values (ResetHistory{ "Once", { 30000 } }, ResetHistory{ "TwiceInQuickSuccession", { 30000, 5000 } },
                       ResetHistory{ "BurstWithoutProcessing", { 30000, 0, 0, 0 } },
                       ResetHistory{ "AgainOnceTheSpareIsClean", { 30000, 5 * 48000 } },
                       ResetHistory{ "ManyTimes", { 30000, 5 * 48000, 700, 5 * 48000, 100 } },
                       ResetHistory{ "SilenceOnce", { 30003 }, "s" },
                       ResetHistory{ "SilenceTwiceApart", { 30003, 9000 }, "ss" },
                       ResetHistory{ "SilenceBeforeTheSpareIsClean", { 30003, 9000, 1000 }, "sss" },
                       ResetHistory{ "SilenceThenSound", { 30003, 9000, 20000 }, "ss" },
                       ResetHistory{ "SoundThenSilence", { 30000, 5 * 48000, 9001, 3000 }, "nsss" }),
    [] (const auto& info) { return std::string (info.param.name); });

// A reset clears what the modules hold, never what they are set to: right after it a chorus or
// phaser at mix 0 stays dry and a reverb at mix 0.25 keeps its balance, exactly as in a rack whose
// smoothed settings had long settled on silence.
TEST (EffectsRack, ResetKeepsTheSettings)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> settings;
    };
    const Case cases[] = {
        { "chorus at mix 0", { { slot::chorOn, 1.0f }, { slot::chorMix, 0.0f } } },
        { "phaser at mix 0", { { slot::phasOn, 1.0f }, { slot::phasMix, 0.0f } } },
        { "room reverb at mix 0.25", { { slot::revOn, 1.0f }, { slot::revType, 0.0f }, { slot::revMix, 0.25f } } },
        { "plate reverb at mix 1", { { slot::revOn, 1.0f }, { slot::revType, 2.0f }, { slot::revMix, 1.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto params = defaultRackParams();
        for (const auto& [key, value] : c.settings)
            params[key] = value;

        EffectsRack reset, settled;
        prepareWithHall (reset);
        prepareWithHall (settled);
        auto loud = noise (30000, 0.8f, 5);
        runRack (reset, loud, params);
        reset.reset();
        Stereo silence (30000);
        runRack (settled, silence, params);

        auto a = noise (12000, 0.5f, 6);
        auto b = a;
        runRack (reset, a, params);
        runRack (settled, b, params);
        float worst = 0.0f;
        for (int i = 0; i < a.size(); ++i)
            worst = std::max ({ worst, std::abs (a.left[(size_t) i] - b.left[(size_t) i]),
                                std::abs (a.right[(size_t) i] - b.right[(size_t) i]) });
        EXPECT_LT (worst, 1e-5f);
    }
}

TEST (EffectsRack, SlotOrderDecidesWhichModuleRunsWhere)
{
    auto params = defaultRackParams();
    params[slot::distOn] = 1.0f;
    params[slot::distDrive] = 0.8f;
    params[slot::dlyOn] = 1.0f;
    params[slot::dlyMode] = 0.0f;
    params[slot::dlyFb] = 0.6f;
    params[slot::dlyMix] = 0.8f;
    const auto input = sine (220.0, rate, 30000, 0.7f);

    // Delay in slot 0 and distortion in slot 4: the echoes get distorted.
    EffectsRack swapped;
    swapped.prepare (rate, 512);
    swapped.slotOrder = 0x876503214ull;
    auto viaRack = input;
    runRack (swapped, viaRack, params);

    EffectsRack byHand;
    byHand.prepare (rate, 512);
    auto expected = input;
    for (int start = 0; start < expected.size(); start += 512)
    {
        const int n = juce::jmin (512, expected.size() - start);
        byHand.processModule (EffectsRack::delay, expected.left.data() + start, expected.right.data() + start, n, params.data(), 128.0);
        byHand.processModule (EffectsRack::distortion, expected.left.data() + start, expected.right.data() + start, n, params.data(), 128.0);
    }
    EXPECT_TRUE (viaRack == expected);

    EffectsRack normal;
    normal.prepare (rate, 512);
    auto inTypeOrder = input;
    runRack (normal, inTypeOrder, params);
    EXPECT_FALSE (inTypeOrder == viaRack);

    // A nibble above 8 runs nothing: only slot 0 (distortion) is left.
    EffectsRack sparse;
    sparse.prepare (rate, 512);
    sparse.slotOrder = 0xFFFFFFFF0ull;
    auto onlyDistortion = input;
    runRack (sparse, onlyDistortion, params);
    EffectsRack reference;
    reference.prepare (rate, 512);
    auto distorted = input;
    runModule (reference, EffectsRack::distortion, distorted, params);
    EXPECT_TRUE (onlyDistortion == distorted);
}

TEST (EffectsRack, DoesNothingBeforePrepare)
{
    EffectsRack rack;
    const auto input = noise (1024, 0.5f, 2);
    auto output = input;
    runRack (rack, output, everythingOn());
    EXPECT_TRUE (output == input);
}

TEST (EffectsRack, AcceptsBlocksLongerThanPrepared)
{
    // The engine never passes more than the prepared block, but the modules with framework
    // buffers must not overrun them if a caller does.
    auto params = everythingOn();
    params[slot::revType] = 2.0f;
    EffectsRack chunked;
    prepareWithHall (chunked, rate, 128);
    EffectsRack whole;
    prepareWithHall (whole, rate, 128);

    auto a = noise (2048, 0.5f, 9);
    auto b = a;
    runRack (chunked, a, params, 1024);
    runRack (whole, b, params, 128);
    for (int i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a.left[(size_t) i]));
        EXPECT_NEAR (a.left[(size_t) i], b.left[(size_t) i], 1.0e-4f) << i;
    }
}

//==============================================================================
TEST (EffectsRack, ProcessAndResetNeverAllocate)
{
    EffectsRack rack;
    prepareWithHall (rack, rate, 512);
    auto params = everythingOn();
    const auto source = noise (512, 0.7f, 4);
    auto block = source;

    const auto runBlocks = [&] (int count, int variant) {
        for (int i = 0; i < count; ++i)
        {
            // Settings move every block: EQ and mono-bass coefficients, delay time, reverb type.
            params[slot::eqLow] = (float) ((i + variant) % 13) - 6.0f;
            params[slot::eqMidF] = 300.0f + 50.0f * (float) (i % 7);
            params[slot::eqHigh] = (float) (i % 5);
            params[slot::utilMono] = 60.0f + 10.0f * (float) (i % 9);
            params[slot::dlyTime] = (float) (i % 7);
            params[slot::dlyMode] = (float) (i % 3);
            params[slot::revType] = (float) ((i / 4) % 5);
            params[slot::distMode] = (float) (i % 5);
            params[slot::compMode] = (float) (i % 2);
            std::copy (source.left.begin(), source.left.end(), block.left.begin());
            std::copy (source.right.begin(), source.right.end(), block.right.begin());
            rack.process (block.left.data(), block.right.data(), (i % 3 == 0) ? 64 : 512, params.data(), 100.0 + i);
        }
    };

    // First calls may set up lazily initialised statics. The EQ stays off until counting starts:
    // its first coefficient update is the one that would reallocate a filter's state.
    params[slot::eqOn] = 0.0f;
    runBlocks (8, 0);
    params[slot::eqOn] = 1.0f;

    {
        test::AllocationScope scope;
        runBlocks (100, 1);
        rack.reset();
        runBlocks (20, 2);
        EXPECT_EQ (scope.count(), 0) << "while processing and resetting";
    }

    // A new impulse is handed over from another thread; taking it over and cross-fading to it
    // on the audio side must not allocate either.
    juce::AudioBuffer<float> impulse (2, 2400);
    impulse.clear();
    impulse.setSample (0, 10, 1.0f);
    impulse.setSample (1, 20, 1.0f);
    rack.loadImpulse (std::move (impulse), rate, "Test");

    params[slot::revType] = 4.0f;
    {
        test::AllocationScope scope;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (600);
        while (std::chrono::steady_clock::now() < until)
        {
            std::copy (source.left.begin(), source.left.end(), block.left.begin());
            std::copy (source.right.begin(), source.right.end(), block.right.begin());
            rack.process (block.left.data(), block.right.data(), 512, params.data(), 128.0);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        EXPECT_EQ (scope.count(), 0) << "while taking over a new impulse";
    }
}
