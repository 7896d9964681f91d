#pragma once

// The 128 factory wavetables are computed, not stored: table N is variant N % 8 of family N / 8,
// and each of its 32 frames is one 2048-sample cycle that depends on the family, the variant and
// the frame's position along the table. The bank feeds these frames to buildWavetable, which
// removes DC, band-limits and normalises them, so the shapes here need not be clean or bounded.
//
// Everything here is pure and may run on any thread; the random families draw from generators
// with fixed seeds, so the same arguments always give the same samples.

namespace ag
{

constexpr int kFactoryFamilyCount = 16;
constexpr int kFactoryVariantCount = 8;
constexpr int kFactoryWavetableCount = kFactoryFamilyCount * kFactoryVariantCount;

// Writes frame `frame` (0..31) of variant `variant` (0..7) of family `family` (0..15) into the
// 2048 floats at `out`, which the caller has cleared: drawn families overwrite it, additive ones
// add into it. A family outside 0..15 writes nothing.
void generateFactoryFrame (int family, int variant, int frame, float* out);

// One sample of the basic shape at `phase` in [0, 1): morph 0 is a sine, 1/3 a triangle, 2/3 a
// saw and 1 a square, with straight crossfades between neighbours.
double morphBasicShape (double phase, double morph);

} // namespace ag
