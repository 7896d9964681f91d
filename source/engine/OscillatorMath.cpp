/*
 * Fills the shared sine table during static initialisation, repeating its first two points at the
 * end so interpolation can read past a full turn.
 */
#include "OscillatorMath.h"

namespace ag::oscmath
{

float sineTable[sineTableSize + 2];

namespace
{
struct SineTableFiller
{
    SineTableFiller() noexcept
    {
        for (int i = 0; i < sineTableSize; ++i)
            sineTable[i] = (float) std::sin (twoPi * i / sineTableSize);
        sineTable[sineTableSize] = sineTable[0];
        sineTable[sineTableSize + 1] = sineTable[1];
    }
};

const SineTableFiller filler;
} // namespace

} // namespace ag::oscmath
