// The lane width is settled once, and what is reported is asked of a dispatched function, so the
// name is always that of the form the kernels really run. Highway's SupportedTargets() settles the
// dispatch afresh on the widest form the processor has each time it is called, which would undo
// the narrow setting: it is called here once, before the choice is made, and never again.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/SimdLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace ag::HWY_NAMESPACE
{
int64_t formRunning()
{
    return HWY_TARGET;
}
} // namespace ag::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "SimdLanes.h"

#include <hwy/targets.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ag
{
HWY_EXPORT (formRunning);

namespace simd
{

void chooseLanes()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        const char* setting = std::getenv ("DUSKMOOR_SIMD");
                        if (setting != nullptr && std::strcmp (setting, "narrow") == 0)
                            hwy::DisableTargets (~(int64_t) (HWY_EMU128 | HWY_SCALAR));
                        // Settling it here keeps the first dispatch on the audio thread a plain table read.
                        hwy::GetChosenTarget().Update (hwy::SupportedTargets());
                    });
}

const char* activeLanes()
{
    chooseLanes();
    return hwy::TargetName (HWY_DYNAMIC_DISPATCH (formRunning)());
}

bool runsAvx2()
{
    chooseLanes();
#if HWY_ARCH_X86
    // Highway numbers its x86 targets from the widest down, so AVX2 and every AVX-512 form lie
    // at or below it; the baseline forms lie above.
    const int64_t form = HWY_DYNAMIC_DISPATCH (formRunning)();
    return form <= HWY_AVX2;
#else
    return false;
#endif
}

} // namespace simd
} // namespace ag

#endif // HWY_ONCE
