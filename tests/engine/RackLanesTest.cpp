// The racks' modules in the copy compiled for AVX2 against the baseline copy: every sample the same
// bits, through noise, chords and silence, with the settings changed mid-run and blocks of uneven
// sizes (one longer than the prepared block). And the narrow setting reaching the racks.

#include "RackModuleTestSupport.h"

#include "engine/SimdLanes.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace ag;
using namespace ag::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;

// Points the engine's dispatch (and with it the racks' copy) at the baseline or the widest form.
void runNarrow (bool narrow)
{
    hwy::DisableTargets (narrow ? ~(int64_t) (HWY_EMU128 | HWY_SCALAR) : 0);
    hwy::GetChosenTarget().Update (hwy::SupportedTargets());
}

// Back to what the run was started with.
void restoreLanes()
{
    const char* setting = std::getenv ("DUSKMOOR_SIMD");
    runNarrow (setting != nullptr && std::strcmp (setting, "narrow") == 0);
}

// A second of noise, a second of a three-note chord (left and right apart), then a second of
// silence, in which the tails ring out.
Stereo testSignal()
{
    const int second = (int) rate;
    Stereo s (3 * second);
    const auto n = noise (second, 0.7f, 31);
    for (int i = 0; i < second; ++i)
    {
        s.left[(size_t) i] = n.left[(size_t) i];
        s.right[(size_t) i] = n.right[(size_t) i];
        const double t = (double) i / rate;
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;
        s.left[(size_t) (second + i)] = (float) (0.3 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) +
                                                        std::sin (twoPi * 329.6 * t)));
        s.right[(size_t) (second + i)] = (float) (0.3 * (std::sin (twoPi * 110.0 * t) + std::sin (twoPi * 164.8 * t) +
                                                         std::sin (twoPi * 440.0 * t)));
    }
    return s;
}

using Setting = std::vector<std::pair<int, float>>;

struct LanesCase
{
    const char* name;
    int moduleType;
    std::vector<Setting> settings; // taken in turn, a new one every quarter second
};

void PrintTo (const LanesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the module over the signal in blocks of uneven sizes, changing the settings as it goes.
Stereo render (const LanesCase& c, bool narrow)
{
    EffectsRack rack;
    rack.prepare (rate, preparedBlock);
    auto signal = testSignal();
    auto params = defaultRackParams();
    params[onKeyOf (c.moduleType)] = 1.0f;

    constexpr int blockSizes[] = { 512, 1, 77, 1100, 300, 64, 511 };
    const int settingLength = (int) rate / 4;
    int start = 0, block = 0, settingShown = -1;
    while (start < signal.size())
    {
        const int setting = (start / settingLength) % (int) c.settings.size();
        if (setting != settingShown)
        {
            for (const auto& [key, value] : c.settings[(size_t) setting])
                params[key] = value;
            settingShown = setting;
        }
        const int n = juce::jmin (blockSizes[block++ % std::size (blockSizes)], signal.size() - start);
        runNarrow (narrow); // the rack asks the dispatch on every block
        rack.processModule (c.moduleType, signal.left.data() + start, signal.right.data() + start, n, params.data(),
                            128.0);
        start += n;
    }
    return signal;
}

// The first sample whose bits differ, or -1.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (int) i;
    return -1;
}

const float nan = std::numeric_limits<float>::quiet_NaN();

const LanesCase lanesCases[] = {
    { "Reverb",
      EffectsRack::reverb,
      { { { slot::revType, 0.0f },
          { slot::revSize, 0.3f },
          { slot::revDamp, 0.2f },
          { slot::revWidth, 1.0f },
          { slot::revMix, 0.5f } },
        { { slot::revType, 1.0f }, { slot::revSize, 0.9f }, { slot::revDamp, 0.7f }, { slot::revWidth, 0.4f } },
        { { slot::revType, 2.0f }, { slot::revSize, 0.6f }, { slot::revMix, 1.0f } },
        { { slot::revType, 3.0f }, { slot::revSize, 1.0f }, { slot::revDamp, 0.0f }, { slot::revWidth, 0.0f } },
        { { slot::revType, 4.0f }, { slot::revMix, 0.8f } },
        { { slot::revType, 2.0f }, { slot::revSize, nan }, { slot::revDamp, nan }, { slot::revWidth, nan } },
        { { slot::revType, 0.0f },
          { slot::revSize, 0.0f },
          { slot::revDamp, 1.0f },
          { slot::revWidth, 1.0f },
          { slot::revMix, 0.3f } } } },
    { "Eq",
      EffectsRack::eq,
      { { { slot::eqLow, 6.0f }, { slot::eqMid, -9.0f }, { slot::eqMidF, 800.0f }, { slot::eqHigh, 3.0f } },
        { { slot::eqLow, -18.0f }, { slot::eqMid, 18.0f }, { slot::eqMidF, 5000.0f } },
        { { slot::eqHigh, -12.0f }, { slot::eqMidF, nan } },
        { { slot::eqLow, 0.0f }, { slot::eqMid, 0.0f }, { slot::eqHigh, 0.0f }, { slot::eqMidF, 20.0f } } } },
    { "Delay",
      EffectsRack::delay,
      { { { slot::dlyMode, 0.0f },
          { slot::dlyTime, 1.0f },
          { slot::dlyFb, 0.6f },
          { slot::dlyTone, 0.5f },
          { slot::dlyMix, 0.5f } },
        { { slot::dlyMode, 1.0f }, { slot::dlyTime, 0.0f }, { slot::dlyFb, 0.9f } },
        { { slot::dlyMode, 2.0f }, { slot::dlyTime, 6.0f }, { slot::dlyTone, 1.0f } },
        { { slot::dlyMode, 2.0f }, { slot::dlyTime, 3.0f }, { slot::dlyFb, 0.2f }, { slot::dlyMix, 1.0f } } } },
    { "Distortion",
      EffectsRack::distortion,
      { { { slot::distMode, 0.0f }, { slot::distDrive, 0.5f }, { slot::distTone, 0.7f }, { slot::distMix, 1.0f } },
        { { slot::distMode, 1.0f }, { slot::distDrive, 1.0f }, { slot::distTone, 0.2f } },
        { { slot::distMode, 2.0f }, { slot::distDrive, 0.8f }, { slot::distMix, 0.6f } },
        { { slot::distMode, 3.0f }, { slot::distDrive, 0.7f } },
        { { slot::distMode, 4.0f }, { slot::distDrive, nan } } } },
    { "Shifter",
      EffectsRack::frequencyShifter,
      { { { slot::shiftMode, 0.0f }, { slot::shiftAmt, 0.3f }, { slot::shiftMix, 1.0f } },
        { { slot::shiftMode, 1.0f }, { slot::shiftAmt, 0.8f }, { slot::shiftMix, 0.5f } },
        { { slot::shiftMode, 2.0f }, { slot::shiftAmt, 1.0f } } } },
    { "Compressor",
      EffectsRack::compressor,
      { { { slot::compMode, 0.0f },
          { slot::compThresh, -20.0f },
          { slot::compRatio, 4.0f },
          { slot::compAmt, 1.0f },
          { slot::compAtk, 5.0f },
          { slot::compRel, 80.0f },
          { slot::compGain, 3.0f } },
        { { slot::compMode, 1.0f }, { slot::compThresh, -30.0f }, { slot::compRatio, 8.0f }, { slot::compAmt, 0.7f } },
        { { slot::compMode, 1.0f }, { slot::compAtk, nan }, { slot::compRel, nan }, { slot::compRatio, nan } } } },
    { "Utility",
      EffectsRack::utility,
      { { { slot::utilGain, -3.0f },
          { slot::utilPan, 0.4f },
          { slot::utilWidth, 1.5f },
          { slot::utilMono, 150.0f },
          { slot::utilHp, 80.0f },
          { slot::utilLp, 9000.0f },
          { slot::utilMs, 0.0f } },
        { { slot::utilMs, 1.0f }, { slot::utilMono, 0.0f }, { slot::utilPan, -1.0f } },
        { { slot::utilMs, 2.0f }, { slot::utilHp, 20.0f }, { slot::utilLp, 20000.0f } },
        { { slot::utilMs, 3.0f }, { slot::utilMono, 300.0f }, { slot::utilPan, nan } } } },
    { "Chorus",
      EffectsRack::chorus,
      { { { slot::chorRate, 0.8f }, { slot::chorDepth, 0.5f }, { slot::chorMix, 1.0f } },
        { { slot::chorRate, 5.0f }, { slot::chorDepth, 1.0f }, { slot::chorMix, 0.4f } } } },
};

class RackLanes : public ::testing::TestWithParam<LanesCase>
{
protected:
    void TearDown() override { restoreLanes(); }
};
} // namespace

TEST_P (RackLanes, TheWideCopyGivesTheBaselineBits)
{
    runNarrow (false);
    if (!simd::runsAvx2())
        GTEST_SKIP() << "this processor has no AVX2 form: there is only the baseline copy to run";

    const auto& c = GetParam();
    const auto narrow = render (c, true);
    const auto wide = render (c, false);

    // A module that did nothing would pass without proving anything.
    ASSERT_NE (firstDifference (narrow.left, testSignal().left), -1);

    const int left = firstDifference (narrow.left, wide.left);
    const int right = firstDifference (narrow.right, wide.right);
    EXPECT_EQ (left, -1) << "left differs at " << left << ": " << narrow.left[(size_t) juce::jmax (0, left)] << " vs "
                         << wide.left[(size_t) juce::jmax (0, left)];
    EXPECT_EQ (right, -1) << "right differs at " << right;
}

INSTANTIATE_TEST_SUITE_P (Modules, RackLanes, ::testing::ValuesIn (lanesCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// In a fresh process the narrow setting keeps the racks on the baseline copy, as it does the
// kernels; without it they follow the kernels to AVX2 where the processor has it.
TEST (RackLanesSetting, FollowsTheKernelsInAFreshProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            setenv ("DUSKMOOR_SIMD", "narrow", 1);
            simd::chooseLanes();
            std::exit (simd::runsAvx2() ? 1 : 0);
        },
        ::testing::ExitedWithCode (0), "");

    // Never the AVX2 copy on a processor without AVX2; always on one that has all the kernels'
    // AVX2 form needs.
    const bool hasAvx2 = __builtin_cpu_supports ("avx2");
    const bool hasKernelsAvx2 = hasAvx2 && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("bmi2");
    EXPECT_EXIT (
        {
            unsetenv ("DUSKMOOR_SIMD");
            simd::chooseLanes();
            const bool wide = simd::runsAvx2();
            std::exit ((!wide || hasAvx2) && (wide || !hasKernelsAvx2) ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
