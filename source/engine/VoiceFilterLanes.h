#pragma once

// One filter slot of many voices over one sub-block: the filters whose stages run the same code
// go side by side in lanes (FilterStageKernels.h), the others through their own processBlock.
// Each voice's samples, states and `output` come out bit for bit as its own processBlock leaves
// them. Rendering thread only; nothing is allocated.

#include "VoiceFilter.h"

namespace ag
{

// filters[i] runs in place on lefts[i] and rights[i] (numSamples samples, two separate buffers per
// filter, no two filters sharing one). Up to 16 filters at a time.
void processFiltersAcrossVoices (VoiceFilter* const* filters, float* const* lefts, float* const* rights, int count,
                                 int numSamples) noexcept;

} // namespace ag
