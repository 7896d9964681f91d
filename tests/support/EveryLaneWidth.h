#pragma once

// Runs a check once for each lane width (Highway target) that this processor runs and the build
// compiled, with only that one allowed, so that a wide kernel is tested in every form a user's
// machine may pick, not only in the widest one here.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <functional>

namespace ag::test
{

inline void onEveryLaneWidth (const std::function<void()>& check)
{
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        SCOPED_TRACE (hwy::TargetName (target));
        hwy::SetSupportedTargetsForTest (target);
        check();
    }
    hwy::SetSupportedTargetsForTest (0);
}

} // namespace ag::test
