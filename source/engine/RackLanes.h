#pragma once

// The racks' per-sample loops, and the framework's per-sample code inlined into them (the
// algorithmic reverb, the EQ's biquads), run in a second copy compiled for AVX2 when the engine's
// kernels run at AVX2 or wider. The build's baseline is SSE2; the AVX2 copy does the same
// operations in the same order, only in VEX three-operand forms that need fewer register copies,
// so both give the same bits.
//
// How the copy stays sound:
// - The loop is a lambda defined in ordinary (baseline) code; runAvx2 carries the target
//   attribute and flattens it, so every inline function the loop reaches is inlined into the
//   AVX2 body. Functions defined without the attribute keep their out-of-line copies baseline:
//   no inline function's shared (COMDAT) copy is ever emitted with AVX2 code, which a machine
//   without AVX2 could then run.
// - AVX2 alone, without FMA (GCC's AVX-512 options imply FMA, so there is no AVX-512 copy), and
//   -ffp-contract=off for every file: the compiler can neither fuse a multiply and an add nor
//   reorder a float sum.
// - DUSKMOOR_SIMD=narrow reaches here through the kernels' own dispatch: the baseline loop runs.
//
// A loop that is not a lambda local to a function would make runAvx2<Loop> a shared
// instantiation; it still holds AVX2 code only under its own name, which only runOnLanes calls
// after asking the dispatch.

#include "SimdLanes.h"

namespace ag::racklanes
{

// Both copies are functions of their own that take the loop by value: a loop inlined into the
// caller beside a call that takes its address came out slower in the baseline form.
template <typename Loop>
[[gnu::flatten, gnu::noinline]] void runBaseline (Loop loop) noexcept
{
    loop();
}

#if defined(__x86_64__)
template <typename Loop>
[[gnu::flatten, gnu::target ("avx2")]] void runAvx2 (Loop loop) noexcept
{
    loop();
}
#endif

// Runs `loop` in the form the engine's kernels run at. Audio thread; allocates nothing.
//
// The loop takes what it reads by value ([=, this]) and each copy gets a copy of it: then no
// local's address leaves the caller, so neither copy has to reload a setting after every store
// through a sample pointer, as it would if the setting might lie where the samples are written.
template <typename Loop>
void runOnLanes (const Loop& loop) noexcept
{
#if defined(__x86_64__)
    if (simd::runsAvx2())
    {
        runAvx2 (loop);
        return;
    }
#endif
    runBaseline (loop);
}

} // namespace ag::racklanes
