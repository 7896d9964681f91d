#pragma once

// The one shape every playable wavetable has, factory or made from a sample, and the builder that
// turns any source of single-cycle frames into it.
//
// A table holds 32 frames; each frame is stored at 8 band-limit levels of 2048 samples plus one
// wrap sample. Level L keeps harmonics 1 to 1024 >> L and nothing else (no DC), so an oscillator
// picks the level whose highest harmonic stays below Nyquist and never aliases. All levels of one
// frame share the gain that makes level 0 peak at exactly 1.0. A table never changes once built,
// so any thread may read it through a plain const pointer.

#include <functional>
#include <memory>
#include <vector>

namespace ag
{

struct Wavetable
{
    static constexpr int numFrames = 32;
    static constexpr int numLevels = 8;
    static constexpr int frameSize = 2048;
    static constexpr int levelStride = frameSize + 1; // the wrap sample copies sample 0
    static constexpr int numFloats = numFrames * numLevels * levelStride;

    // Frame-major: the 8 levels of one frame lie next to each other.
    static constexpr int offsetOf (int frame, int level) noexcept
    {
        return (frame * numLevels + level) * levelStride;
    }

    // Level `level` of frame `frame`: 2049 samples, the last equal to the first.
    const float* level (int frame, int levelIndex) const noexcept { return samples.data() + offsetOf (frame, levelIndex); }

    // Harmonics kept by a level: 1024 at level 0 down to 8 at level 7.
    static constexpr int highestHarmonic (int level) noexcept { return (frameSize / 2) >> level; }

    std::vector<float> samples;
};

// Writes (or adds) one cycle of frame `frame` into `out`, 2048 floats that are all 0.0 on entry.
using FrameSource = std::function<void (int frame, float* out)>;

// Builds a complete table on the calling thread: calls `frameSource` for frames 0 to 31 in order,
// then removes DC, band-limits each frame into its 8 levels and normalises it. A non-finite sample
// from the source counts as 0.0. Allocates; never fails.
std::unique_ptr<Wavetable> buildWavetable (const FrameSource& frameSource);

// As above, but asks `shouldStop` before every frame and gives up (returning null) once it says
// yes, so a thread that is asked to exit never has to finish a whole table first.
std::unique_ptr<Wavetable> buildWavetable (const FrameSource& frameSource, const std::function<bool()>& shouldStop);

} // namespace ag
