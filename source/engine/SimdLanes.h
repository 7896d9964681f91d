#pragma once

// Which lane width the engine's wide kernels run at. Each kernel is compiled once per x86-64 target
// (the SSE2 baseline, SSSE3, SSE4, AVX2, AVX-512) with Highway and dispatched at run time to the
// widest one this processor has; every form gives the scalar form's bits, so the choice changes
// only the speed.
//
// The environment variable DUSKMOOR_SIMD=narrow keeps every kernel on the baseline form, so the
// narrow path can be measured and compared on a machine that has wider ones.

namespace ag::simd
{

// Reads the setting and settles the choice. Called on the first engine's construction (never on the
// audio thread); later calls do nothing.
void chooseLanes();

// The name of the target the kernels run at, such as "AVX2" or "SCALAR" (the baseline).
const char* activeLanes();

// Whether the dispatched form is AVX2 or wider. Code outside Highway that keeps a second copy
// compiled with an AVX2 target attribute asks this before each block, so it follows the kernels'
// choice (the narrow setting included). Safe on the audio thread once chooseLanes has run: a
// table read and a call.
bool runsAvx2();

} // namespace ag::simd
