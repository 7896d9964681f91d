#include "SimdLanes.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ag::simd
{

namespace
{
int64_t chosen()
{
    // Of the targets the processor runs, only those the build compiled can be dispatched to (on
    // plain x86-64 the processor also runs EMU128, but the baseline compiled is SCALAR); the
    // lowest set bit is the widest of them.
    const int64_t supported = hwy::SupportedTargets() & HWY_TARGETS;
    return supported & -supported;
}
} // namespace

void chooseLanes()
{
    static std::once_flag once;
    std::call_once (once, [] {
        const char* setting = std::getenv ("DUSKMOOR_SIMD");
        if (setting != nullptr && std::strcmp (setting, "narrow") == 0)
            hwy::DisableTargets (~(int64_t) (HWY_EMU128 | HWY_SCALAR));
        // Settling it here keeps the first dispatch on the audio thread a plain table read.
        hwy::GetChosenTarget().Update (hwy::SupportedTargets());
    });
}

const char* activeLanes()
{
    return hwy::TargetName (chosen());
}

} // namespace ag::simd
