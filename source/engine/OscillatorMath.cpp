/*
 * Builds the shared sine table during static initialisation; its extra last entry repeats the
 * first so interpolation can read index i + 1.
 */
#include "OscillatorMath.h"

namespace ag::oscmath
{

float sineTable[sineTableSize + 1];

namespace
{
struct SineTableFiller
{
    SineTableFiller() noexcept
    {
        for (int i = 0; i < sineTableSize; ++i)
            sineTable[i] = (float) std::sin (twoPi * i / sineTableSize);
        sineTable[sineTableSize] = sineTable[0];
    }
};

const SineTableFiller filler;
} // namespace

} // namespace ag::oscmath
