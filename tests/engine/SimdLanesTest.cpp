// What the engine says about its lane width: the name of the form its kernels really run, and the
// narrow setting reaching the kernels rather than only the name.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/SimdLanesTest.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

// A dispatched function of the test's own, built for every form as the engine's kernels are: it
// tells which form a kernel dispatched now would run.
HWY_BEFORE_NAMESPACE();
namespace ag_test::HWY_NAMESPACE
{
int64_t formDispatched()
{
    return HWY_TARGET;
}
} // namespace ag_test::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "engine/SimdLanes.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdlib>
#include <cstring>

namespace ag_test
{
HWY_EXPORT (formDispatched);
}

namespace
{
bool namesAGeneratedTarget (const char* name)
{
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
        if (std::strcmp (hwy::TargetName (target), name) == 0)
            return true;
    return false;
}
} // namespace

// With every wide target turned off, the name is that of the baseline form the build compiled,
// not of one the processor could run but no kernel was built for.
TEST (SimdLanes, NamesTheFormTheKernelsRun)
{
    ag::simd::chooseLanes();
    EXPECT_TRUE (namesAGeneratedTarget (ag::simd::activeLanes())) << ag::simd::activeLanes();

    const int64_t narrow = ~(int64_t) (HWY_EMU128 | HWY_SCALAR);
    hwy::DisableTargets (narrow);
    EXPECT_TRUE (namesAGeneratedTarget (ag::simd::activeLanes())) << ag::simd::activeLanes();

    // Back to what the run was started with.
    const char* setting = std::getenv ("DUSKMOOR_SIMD");
    hwy::DisableTargets (setting != nullptr && std::strcmp (setting, "narrow") == 0 ? narrow : 0);
    hwy::GetChosenTarget().Update (hwy::SupportedTargets());
}

// A fresh process started with the narrow setting runs the baseline form, and asking which form
// runs (as the benchmark and the render program do first) leaves it there. Highway settles its
// dispatch afresh on the widest form whenever its list of supported targets is read, so a report
// that read the list once switched every later kernel back to the wide form while still saying
// "narrow".
TEST (SimdLanes, TheNarrowSettingReachesTheKernels)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe"); // a new process, where no lanes are chosen yet
    EXPECT_EXIT (
        {
            setenv ("DUSKMOOR_SIMD", "narrow", 1);
            ag::simd::chooseLanes();
            const char* baseline = hwy::TargetName (HWY_STATIC_TARGET);
            const bool named = std::strcmp (ag::simd::activeLanes(), baseline) == 0;
            const bool runs = HWY_DYNAMIC_DISPATCH (ag_test::formDispatched)() == HWY_STATIC_TARGET;
            std::exit (named && runs ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

#endif // HWY_ONCE
