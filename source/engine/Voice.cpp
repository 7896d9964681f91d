/*
 * Works out which frames of a sound a note plays: from a start position to the end, or one slice
 * cut at the onsets or into equal parts.
 */
#include "Voice.h"

#include <algorithm>

namespace ag
{

Voice::Voice() noexcept = default;

void chooseSampleRange (int sliceChoice, const int* onsets, int numOnsets, int frames, int note, float pos,
                        int& start, int& end) noexcept
{
    if (sliceChoice <= 0)
    {
        start = std::clamp ((int) ((float) (frames - 1) * pos), 0, std::max (frames - 1, 0));
        end = frames;
        return;
    }

    constexpr int maxEqualParts = 32;
    int equal[maxEqualParts];
    const int* list = onsets;
    int count = numOnsets;
    if (sliceChoice >= 2)
    {
        count = 1 << (std::min (sliceChoice, 6) - 1);
        // The product is 64-bit, as j times a long sound's frames can overflow an int.
        for (int j = 0; j < count; ++j)
            equal[j] = (int) ((int64_t) j * frames / count);
        list = equal;
    }

    static constexpr int whole[] = { 0 };
    if (list == nullptr || count <= 0)
    {
        list = whole;
        count = 1;
    }

    // The second modulo lifts negative remainders: with 8 slices, note 35 gives -1, then 7.
    const int i = ((note - 36) % count + count) % count;
    start = list[i];
    end = i + 1 < count ? list[i + 1] : frames;
}

} // namespace ag
