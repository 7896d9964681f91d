#include "VoiceFilterLanes.h"

#include "FilterStageKernels.h"

#include <algorithm>

namespace ag
{

namespace
{
using filterlanes::maxChains;
using filterlanes::maxSamples;
constexpr int maxFilters = maxChains / 2;
// The widest lanes hold sixteen chains; the kernel reads up to the next multiple of that.
constexpr int laneRound = 16;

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

// The filters of one kind, side by side: filter j's left channel is chain 2 j, its right 2 j + 1.
void runGroup (int kind, VoiceFilter* const* filters, float* const* lefts, float* const* rights, const int* members,
               int count, int n) noexcept
{
    filterlanes::StageLanes stages;

    const int chains = 2 * count;
    const int padded = std::min (maxChains, (chains + laneRound - 1) / laneRound * laneRound);
    const int first = firstSvf (kind);
    const bool ladder = usesLadder (kind);
    const bool second = usesSecondSvf (kind);

    auto& around = stages.filter;
    for (int j = 0; j < count; ++j)
    {
        const VoiceFilter& f = *filters[members[j]];
        const float* l = lefts[members[j]];
        const float* r = rights[members[j]];
        for (int i = 0; i < n; ++i)
        {
            stages.in[i][2 * j] = l[i];
            stages.in[i][2 * j + 1] = r[i];
        }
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

    for (int c = chains; c < padded; ++c)
    {
        for (int i = 0; i < n; ++i)
            stages.in[i][c] = 0.0f;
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

        float* l = lefts[members[j]];
        float* r = rights[members[j]];
        for (int i = 0; i < n; ++i)
        {
            l[i] = stages.out[i][2 * j];
            r[i] = stages.out[i][2 * j + 1];
        }
        f.output = (around.last[2 * j] + around.last[2 * j + 1]) * 0.5f;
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

    // One group per kind, in the order each first appears; a kind with one filter alone gains
    // nothing from lanes.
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
