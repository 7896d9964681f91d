#include "VoiceFilterLanes.h"

#include "FilterStageKernels.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace ag
{

namespace
{
using filterlanes::maxChains;
using filterlanes::maxSamples;
constexpr int maxFilters = maxChains / 2;

// The stage state of each channel of a filter: which SvfCoefficients hold stage 1 and stage 2
// of the left channel (the right one's are two further on).
int firstSvf (int kind) noexcept
{
    return kind == filterlanes::formant ? 4 : 0;
}

bool usesLadder (int kind) noexcept
{
    return kind == filterlanes::vintageLadder || kind == filterlanes::acidDiode;
}

bool usesSecondSvf (int kind) noexcept
{
    return kind == filterlanes::low24 || kind == filterlanes::high24 || kind == filterlanes::formant;
}

void loadSvf (filterlanes::SvfLanes& to, int chain, const SvfCoefficients& from) noexcept
{
    to.ic1[chain] = from.ic1eq;
    to.ic2[chain] = from.ic2eq;
    to.a1[chain] = from.a1;
    to.a2[chain] = from.a2;
    to.a3[chain] = from.a3;
    to.k[chain] = from.k;
}

void zeroSvf (filterlanes::SvfLanes& to, int chain) noexcept
{
    to.ic1[chain] = to.ic2[chain] = to.a1[chain] = to.a2[chain] = to.a3[chain] = to.k[chain] = 0.0f;
}

void storeSvf (SvfCoefficients& to, const filterlanes::SvfLanes& from, int chain) noexcept
{
    to.ic1eq = from.ic1[chain];
    to.ic2eq = from.ic2[chain];
}

void loadLadder (filterlanes::LadderLanes& to, int chain, const Ladder& from) noexcept
{
    to.s1[chain] = from.s1;
    to.s2[chain] = from.s2;
    to.s3[chain] = from.s3;
    to.s4[chain] = from.s4;
    to.hp[chain] = from.hp;
    to.g[chain] = from.g;
    to.k[chain] = from.k;
}

void zeroLadder (filterlanes::LadderLanes& to, int chain) noexcept
{
    to.s1[chain] = to.s2[chain] = to.s3[chain] = to.s4[chain] = to.hp[chain] = to.g[chain] = to.k[chain] = 0.0f;
}

void storeLadder (Ladder& to, const filterlanes::LadderLanes& from, int chain) noexcept
{
    to.s1 = from.s1[chain];
    to.s2 = from.s2[chain];
    to.s3 = from.s3[chain];
    to.s4 = from.s4[chain];
    to.hp = from.hp[chain];
}

// Four runs of n samples into four neighbouring lanes from chain c on: lanes[i][c + k] =
// runs[k][i]. Four samples of the four runs at a time, turned round in registers (a 4 x 4
// transpose); the values are only moved, never computed.
void runsToLanes (const float* const* runs, float (*lanes)[maxChains], int c, int n) noexcept
{
    int i = 0;
#if defined(__SSE__)
    for (; i + 4 <= n; i += 4)
    {
        __m128 a = _mm_loadu_ps (runs[0] + i), b = _mm_loadu_ps (runs[1] + i);
        __m128 x = _mm_loadu_ps (runs[2] + i), y = _mm_loadu_ps (runs[3] + i);
        _MM_TRANSPOSE4_PS (a, b, x, y);
        _mm_storeu_ps (lanes[i] + c, a);
        _mm_storeu_ps (lanes[i + 1] + c, b);
        _mm_storeu_ps (lanes[i + 2] + c, x);
        _mm_storeu_ps (lanes[i + 3] + c, y);
    }
#endif
    for (; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            lanes[i][c + k] = runs[k][i];
}

// The way back: runs[k][i] = lanes[i][c + k].
void lanesToRuns (const float (*lanes)[maxChains], float* const* runs, int c, int n) noexcept
{
    int i = 0;
#if defined(__SSE__)
    for (; i + 4 <= n; i += 4)
    {
        __m128 a = _mm_loadu_ps (lanes[i] + c), b = _mm_loadu_ps (lanes[i + 1] + c);
        __m128 x = _mm_loadu_ps (lanes[i + 2] + c), y = _mm_loadu_ps (lanes[i + 3] + c);
        _MM_TRANSPOSE4_PS (a, b, x, y);
        _mm_storeu_ps (runs[0] + i, a);
        _mm_storeu_ps (runs[1] + i, b);
        _mm_storeu_ps (runs[2] + i, x);
        _mm_storeu_ps (runs[3] + i, y);
    }
#endif
    for (; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            runs[k][i] = lanes[i][c + k];
}

// Zeroes lanes from..to - 1 (multiples of four) of n rows.
void zeroLanes (float (*lanes)[maxChains], int from, int to, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
#if defined(__SSE__)
        for (int c = from; c < to; c += 4)
            _mm_storeu_ps (lanes[i] + c, _mm_setzero_ps());
#else
        std::fill (lanes[i] + from, lanes[i] + to, 0.0f);
#endif
    }
}

// The filters of one kind, side by side: filter j's left channel is chain 2 j, its right 2 j + 1.
void runGroup (int kind, VoiceFilter* const* filters, float* const* lefts, float* const* rights, const int* members,
               int count, int n) noexcept
{
    filterlanes::StageLanes stages;

    const int chains = 2 * count;
    const int lanes = std::max (4, filterlanes::lanesPerVector());
    const int padded = std::min (maxChains, (chains + lanes - 1) / lanes * lanes);
    const int first = firstSvf (kind);
    const bool ladder = usesLadder (kind);
    const bool second = usesSecondSvf (kind);

    // Two filters' channels (or one's and silence) at a time into four lanes.
    static constexpr float silence[maxSamples]{};
    for (int j = 0; j < count; j += 2)
    {
        const bool pair = j + 1 < count;
        const float* runs[4] = { lefts[members[j]], rights[members[j]], pair ? lefts[members[j + 1]] : silence,
                                 pair ? rights[members[j + 1]] : silence };
        runsToLanes (runs, stages.in, 2 * j, n);
    }
    const int filled = (chains + 3) / 4 * 4;

    auto& around = stages.filter;
    for (int j = 0; j < count; ++j)
    {
        const VoiceFilter& f = *filters[members[j]];
        for (const int c : { 2 * j, 2 * j + 1 })
        {
            around.pre[c] = f.drivePre;
            around.post[c] = f.drivePost;
            around.driven[c] = f.driven ? 1.0f : 0.0f;
            around.mix[c] = f.mix;
        }
        around.gain[2 * j] = f.gainL;
        around.gain[2 * j + 1] = f.gainR;

        if (ladder)
        {
            loadLadder (stages.ladder, 2 * j, f.ladders[0]);
            loadLadder (stages.ladder, 2 * j + 1, f.ladders[1]);
            continue;
        }
        loadSvf (stages.svf[0], 2 * j, f.svf[first]);
        loadSvf (stages.svf[0], 2 * j + 1, f.svf[first + 2]);
        if (second)
        {
            loadSvf (stages.svf[1], 2 * j, f.svf[first + 1]);
            loadSvf (stages.svf[1], 2 * j + 1, f.svf[first + 3]);
        }
    }

    zeroLanes (stages.in, filled, padded, n);
    for (int c = chains; c < padded; ++c)
    {
        around.pre[c] = around.post[c] = 1.0f;
        around.driven[c] = around.mix[c] = around.gain[c] = 0.0f;
        if (ladder)
        {
            zeroLadder (stages.ladder, c);
            continue;
        }
        zeroSvf (stages.svf[0], c);
        if (second)
            zeroSvf (stages.svf[1], c);
    }

    filterlanes::runStageLanes (kind, stages, chains, n);

    for (int j = 0; j < count; ++j)
    {
        VoiceFilter& f = *filters[members[j]];
        if (ladder)
        {
            storeLadder (f.ladders[0], stages.ladder, 2 * j);
            storeLadder (f.ladders[1], stages.ladder, 2 * j + 1);
        }
        else
        {
            storeSvf (f.svf[first], stages.svf[0], 2 * j);
            storeSvf (f.svf[first + 2], stages.svf[0], 2 * j + 1);
            if (second)
            {
                storeSvf (f.svf[first + 1], stages.svf[1], 2 * j);
                storeSvf (f.svf[first + 3], stages.svf[1], 2 * j + 1);
            }
        }
        f.output = (around.last[2 * j] + around.last[2 * j + 1]) * 0.5f;
    }

    float unused[2][maxSamples];
    for (int j = 0; j < count; j += 2)
    {
        const bool pair = j + 1 < count;
        float* const runs[4] = { lefts[members[j]], rights[members[j]], pair ? lefts[members[j + 1]] : unused[0],
                                 pair ? rights[members[j + 1]] : unused[1] };
        lanesToRuns (stages.out, runs, 2 * j, n);
    }
}
} // namespace

void processFiltersAcrossVoices (VoiceFilter* const* filters, float* const* lefts, float* const* rights, int count,
                                 int numSamples) noexcept
{
    const int n = numSamples;
    if (n <= 0)
        return;

    for (int i = maxFilters; i < count; ++i)
        filters[i]->processBlock (lefts[i], rights[i], n);
    count = std::min (count, maxFilters);

    int kinds[maxFilters];
    bool done[maxFilters]{};
    for (int i = 0; i < count; ++i)
    {
        kinds[i] = n <= maxSamples ? filters[i]->laneKind() : -1;
        if (kinds[i] < 0)
        {
            filters[i]->processBlock (lefts[i], rights[i], n);
            done[i] = true;
        }
    }

    // One group per kind, in the order each first appears. A kind with one filter alone gains
    // nothing from lanes: not even a ladder, whose two channels would take one vector operation
    // for the per-voice path's two, since its chain of latencies sets the pace and the copies in
    // and out cost more than the operations saved.
    int members[maxFilters];
    for (int i = 0; i < count; ++i)
    {
        if (done[i])
            continue;
        int m = 0;
        for (int j = i; j < count; ++j)
        {
            if (!done[j] && kinds[j] == kinds[i])
            {
                members[m++] = j;
                done[j] = true;
            }
        }
        if (m == 1)
            filters[i]->processBlock (lefts[i], rights[i], n);
        else
            runGroup (kinds[i], filters, lefts, rights, members, m, n);
    }
}

} // namespace ag
