#pragma once

// The voice filters' per-sample stages with one chain per lane: a voice's left and right channel
// are two neighbouring chains, so a sub-block of eight voices is sixteen independent recurrences
// that the widest lanes this processor has run side by side. Every lane gives the bits of the
// filter's own per-voice stage (VoiceFilter::processBlock), which stays the reference.

namespace ag::filterlanes
{

// Sixteen voices of two channels. A multiple of every lane count, so the last group of lanes
// never reaches past the arrays.
constexpr int maxChains = 32;

// The stages that have a form in lanes; the combs (a line each) and the DJ sweep's dead zone
// stay on the per-voice path.
enum Kind
{
    low12,
    low24,
    high12,
    high24,
    band,
    notch,
    peak,
    djLow,
    djHigh,
    screamer,
    warmSvf,
    formant,
    vintageLadder,
    acidDiode,
    kindCount
};

// One state-variable stage per chain: the two states and the coefficients of SvfCoefficients.
struct alignas (64) SvfLanes
{
    float ic1[maxChains], ic2[maxChains], a1[maxChains], a2[maxChains], a3[maxChains], k[maxChains];
};

// One ladder per chain, as Ladder.
struct alignas (64) LadderLanes
{
    float s1[maxChains], s2[maxChains], s3[maxChains], s4[maxChains], hp[maxChains], g[maxChains], k[maxChains];
};

constexpr int maxSamples = 32;

// The filter around the stage, per chain: the drive stage d = S (pre v) / post where `driven` is
// not 0 (else d = v), and after the stage (v + (y - v) mix) gain, with `last` the last sample's
// value before the gain (what the filter's `output` is made of).
struct alignas (64) FilterLanes
{
    float pre[maxChains], post[maxChains], driven[maxChains], mix[maxChains], gain[maxChains], last[maxChains];
};

// What a filter reads and leaves: the 24 dB types run svf[0] then svf[1], the formant both on the
// same input, the ladders `ladder`. `in` and `out` hold a row of maxChains values per sample,
// row i being sample i of every chain.
struct StageLanes
{
    SvfLanes svf[2];
    LadderLanes ladder;
    FilterLanes filter;
    alignas (64) float in[maxSamples][maxChains];
    alignas (64) float out[maxSamples][maxChains];
};

// The lanes in one vector of the width runStageLanes runs at: it reads chains up to the next
// multiple of this. At most 16.
int lanesPerVector() noexcept;

// n samples (1..32) of chains 0 .. chains - 1 through the drive, the stage of `kind` and the mix,
// from `in` to `out`. Lanes from `chains` up to the next multiple of lanesPerVector() must hold
// finite values in `in`, `filter` and the states and coefficients the kind reads (post not 0);
// what comes out of them is not used. Chooses the lane width once per call. Each step is the
// per-voice filter's in its order (VoiceFilter::processBlock), so every lane has its bits.
void runStageLanes (int kind, StageLanes& stages, int chains, int n) noexcept;

// One comb's line (4096 values) read and written over n samples of `in` into `out`, as
// Comb::process does sample by sample (kind 0 plus, 1 minus, 2 flange), a vector of samples at a
// time: only while the clamped delay is at least one more than the lane count, so that no sample
// reads what an earlier sample of its vector writes. Does whole vectors only and returns how many
// samples it did (0 for a shorter delay), moving writeIndex on by as many; the caller does the rest.
int runCombLanes (int kind, float* line, int& writeIndex, const float* in, float* out, int n, float delay,
                  float amount) noexcept;

} // namespace ag::filterlanes
