// What the engine says about its lane width: the name of the form its kernels really run.

#include "engine/SimdLanes.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdlib>
#include <cstring>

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

// With every wide target turned off, as the narrow setting does, the name is that of the baseline
// form the build compiled, not of one the processor could run but no kernel was built for.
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
