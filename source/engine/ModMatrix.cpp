// Control-rate modulation: the global and per-voice contexts and the sixteen-slot matrix.

#include "Engine.h"

#include "ParameterDefinitions.h"
#include "Xorshift.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace ag
{

namespace
{
// Gives the share of an LFO cycle covered by numSamples when the rate is tempo-synced: beats
// elapsed over beats per cycle. With 480 samples at 1/24000 beat each and a division of 4 beats,
// that is 0.02 / 4 = 0.005 of a cycle. The menu index is clamped, so an out-of-range value picks
// the nearest end of the division table.
double syncedPhaseStep (const float* lfoParams, int numSamples, double beatsPerSample) noexcept
{
    const double division = lfoDivisions[(size_t) std::clamp ((int) lfoParams[slot::lfoDiv], 0, 13)];
    return numSamples * beatsPerSample / division;
}

// Cache keys are compared as bit patterns, so a NaN input matches itself and is not recomputed on
// each pass.
uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}
} // namespace

// Plans and runs in one go, without a cache. Only targeted slots are written, so out must already
// hold the unmodulated values.
void Engine::applyModMatrix (const float* rawValues, float* out, const float* sourceValues, int* touchedSlots,
                             int* numTouched) const noexcept
{
    ModPlan plan;
    planModMatrix (rawValues, plan);
    runModPlan (plan, out, sourceValues, touchedSlots, numTouched);
}

// Resolves the sixteen slots into routes and distinct targets, so that runModPlan needs no table
// lookups. The plan keeps bases taken from rawValues and pointers into the parameter table, so it
// must be rebuilt when either changes.
void Engine::planModMatrix (const float* rawValues, ModPlan& plan) const noexcept
{
    plan.numRoutes = 0;
    plan.numTargets = 0;
    plan.sourcesRead = 0;
    const int numDestinations = (int) table->destinations.size();

    for (int s = 0; s < 16; ++s)
    {
        const float* slotValues = rawValues + slot::modBase (s);
        const int src = (int) slotValues[slot::modSrc];
        const int dst = (int) slotValues[slot::modDst];
        const float amount = slotValues[slot::modAmt];
        // Destinations count from 1, with 0 meaning none. The amount test is written as a negated
        // >= so that a NaN amount is skipped too.
        if (src <= 0 || src >= ModSources::count || dst <= 0 || dst > numDestinations ||
            !(std::abs (amount) >= 0.0001f))
            continue;

        auto& route = plan.routes[plan.numRoutes++];
        route.source = src;
        route.amount = amount;

        // Exponent 4^-curve: +1 gives 0.25 (a fast start), -1 gives 4 (a gentle start).
        const float curve = slotValues[slot::modCurve];
        // A nearly straight curve is marked as such, which spares the pow call for each run of the
        // plan.
        route.curved = std::abs (curve) > 0.01f;
        route.exponent = route.curved ? std::pow (4.0f, -curve) : 1.0f;

        const int aux = (int) slotValues[slot::modAux];
        // An invalid aux source does not drop the route; it becomes 0, which leaves the route
        // unscaled.
        route.aux = aux > 0 && aux < ModSources::count ? aux : 0;
        route.auxBipolar = route.aux > 0 && ModSources::isBipolar (aux);
        // One bit per source, all 37 fitting in 64 bits. updateGlobalModulation reads this mask to
        // decide which LFOs must be evaluated at once.
        plan.sourcesRead |= uint64_t{ 1 } << src;
        if (route.aux > 0)
            plan.sourcesRead |= uint64_t{ 1 } << route.aux;

        // Routes to one destination add up before the sum is applied once.
        const int tableIndex = table->destinations[(size_t) (dst - 1)];
        const auto& def = table->entries[(size_t) tableIndex];
        const int target = def.slot();
        // Finds the target that an earlier route opened for this parameter slot, or adds one. Each
        // route opens at most one target, so there are never more than sixteen.
        int t = 0;
        while (t < plan.numTargets && plan.targets[t].slot != target)
            ++t;
        if (t == plan.numTargets)
        {
            // Amounts are shares of the whole range on the knob's own (skewed) scale.
            plan.targets[plan.numTargets++] = { target, &def.range, def.kind != ParameterKind::Float,
                                                def.range.convertTo0to1 (rawValues[target]) };
        }
        route.target = t;
    }
}

// Sums every route into its target, then clamps and converts each target once. Summing first makes
// the slot order irrelevant to clipping: base 0.5 with +0.8 and -0.4 gives 0.9, where clamping
// after each step would give 0.6.
void Engine::runModPlan (const ModPlan& plan, float* out, const float* sourceValues, int* touchedSlots, int* numTouched,
                         ModCache* cache) noexcept
{
    float sums[16]{};
    for (int r = 0; r < plan.numRoutes; ++r)
    {
        const auto& route = plan.routes[r];
        float v = sourceValues[route.source];
        if (route.curved)
        {
            // The curve bends the magnitude and the sign is put back afterwards, since pow of a
            // negative number with a fractional exponent is NaN. With exponent 0.5, -0.25 becomes
            // -0.5.
            const float magnitude = std::abs (v);
            float powered;
            if (cache == nullptr)
            {
                powered = std::pow (magnitude, route.exponent);
            }
            else
            {
                const auto input = bitsOf (magnitude);
                const auto exponent = bitsOf (route.exponent);
                // Entries are held by route position, so the exponent is part of the key: after a
                // new plan, position r may belong to another route.
                if (!cache->curveKnown[r] || cache->curveInput[r] != input || cache->curveExponent[r] != exponent)
                {
                    cache->curved[r] = std::pow (magnitude, route.exponent);
                    cache->curveInput[r] = input;
                    cache->curveExponent[r] = exponent;
                    cache->curveKnown[r] = true;
                }
                powered = cache->curved[r];
            }
            v = std::copysign (powered, v);
        }

        if (route.aux > 0)
        {
            float a = sourceValues[route.aux];
            // Maps -1..1 onto 0..1, so a bipolar aux scales the route without flipping its sign:
            // -1 mutes it and 0 halves it.
            if (route.auxBipolar)
                a = (a + 1.0f) * 0.5f;
            v *= a;
        }
        sums[route.target] += route.amount * v;
    }

    int written = 0;
    for (int t = 0; t < plan.numTargets; ++t)
    {
        const auto& target = plan.targets[t];
        const float sum = sums[t];
        // A NaN or infinite sum leaves the slot at the value already in out, and the slot is not
        // reported as touched.
        if (!std::isfinite (sum))
            continue;

        const float p = std::clamp (target.base + sum, 0.0f, 1.0f);
        float value;
        // The range pointer is the address of one table entry's own range, so it identifies the
        // parameter and with it the rounding choice.
        if (cache != nullptr && cache->range[t] == target.range && cache->position[t] == bitsOf (p))
        {
            value = cache->value[t];
        }
        else
        {
            value = target.range->convertFrom0to1 (p);
            if (target.rounds)
                value = std::round (value);
            if (cache != nullptr)
            {
                cache->range[t] = target.range;
                cache->position[t] = bitsOf (p);
                cache->value[t] = value;
            }
        }
        out[target.slot] = value;
        // Only recorded slots are counted, so numTouched receives 0 when no touchedSlots array is
        // given.
        if (touchedSlots != nullptr)
            touchedSlots[written++] = target.slot;
    }
    if (numTouched != nullptr)
        *numTouched = written;
}

// Advances the global LFOs, refreshes the shared sources, then rebuilds global and runs the matrix
// over it. offset is the sub-block's start within the chunk. The voices copy sources in
// collectVoiceSources, so this has to run before them for them to see current values.
void Engine::updateGlobalModulation (int offset, int numSamples) noexcept
{
    const float dt = (float) (numSamples / sampleRate);
    const double beatAtEnd = chunkStartBeat + (offset + numSamples) * beatsPerSample;

    for (int i = 0; i < 10; ++i)
    {
        const int base = slot::lfoBase (i);
        float p[slot::lfoCount];
        // A local copy lets the modulated fields be replaced without disturbing raw.
        std::copy (raw + base, raw + base + slot::lfoCount, p);
        // Rate, rise and smooth are destinations: they take the value the matrix gave them in
        // the previous sub-block.
        p[slot::lfoRate] = global[base + slot::lfoRate];
        p[slot::lfoRise] = global[base + slot::lfoRise];
        p[slot::lfoSmooth] = global[base + slot::lfoSmooth];

        double phaseStep;
        if (p[slot::lfoSync] > 0.5f)
        {
            phaseStep = syncedPhaseStep (p, numSamples, beatsPerSample);
            // While the host plays, the periodic shapes lock to its beat and land exactly on the
            // beat-derived phase at the end of the sub-block.
            if (playing && (int) p[slot::lfoShape] < Lfo::lorenz)
            {
                const double division = lfoDivisions[(size_t) std::clamp ((int) p[slot::lfoDiv], 0, 13)];
                const double beat = beatAtEnd / division;
                const double target = beat - std::floor (beat);
                // The step is the distance forward to the target phase, wrapped when the cycle
                // turns over: from 0.95 to 0.05 the difference is -0.9, so the step becomes 0.1.
                phaseStep = target - lfos[i].phase;
                if (phaseStep < 0.0)
                    phaseStep += 1.0;
            }
        }
        else
        {
            phaseStep = dt * (double) p[slot::lfoRate];
        }

        const std::atomic<float>* grid = patternData != nullptr ? patternData->grids[i] : nullptr;
        // An LFO no route reads is looked at only by the display, which shows the block's last
        // value: its shape can wait until the block ends (settleGlobalLfos).
        if ((modPlan.sourcesRead & (uint64_t{ 1 } << (ModSources::lfo1 + i))) != 0)
        {
            lfos[i].tick (p, phaseStep, dt, grid);
        }
        else if (!lfos[i].tickUnread (p, phaseStep, dt, grid))
        {
            // The evaluation was put off, so output is not current. The bit marks it for
            // settleGlobalLfos, and the source and display keep their earlier values until then.
            unreadLfos |= 1u << i;
            continue;
        }
        unreadLfos &= ~(1u << i);
        const float out = lfos[i].output;
        sources[ModSources::lfo1 + i] = out;
        lfoDisplay[i].store (out, std::memory_order_relaxed);
    }

    for (int m = 0; m < 8; ++m)
        sources[ModSources::macro1 + m] = raw[slot::macro (m)];

    // The index is checked before voices is read. Without an active last voice, the global
    // envelope sources are 0.
    const bool haveLast = lastVoice >= 0 && lastVoice < kNumVoices && voices[lastVoice].active;
    for (int e = 0; e < 4; ++e)
        sources[ModSources::env1 + e] = haveLast ? voices[lastVoice].envelopes[e].level : 0.0f;

    sources[ModSources::velocity] = lastVelocity;
    // Note 60 is the zero point: note 72 gives 0.2 and note 0 gives -1.
    sources[ModSources::note] = (lastNote - 60.0f) / 60.0f;
    sources[ModSources::modWheel] = modWheel;
    sources[ModSources::aftertouch] = aftertouch;
    sources[ModSources::pitchBend] = pitchBend;
    // A fixed middle value stands in here; collectVoiceSources replaces it with each voice's own.
    sources[ModSources::random] = 0.5f;
    sources[ModSources::seqModA] = seqModA;
    sources[ModSources::seqModB] = seqModB;
    sources[ModSources::seqVelocity] = seqVelocity;

    // Rebuild global from raw: a full copy only when raw changed, otherwise just the slots the
    // matrix wrote last time.
    if (globalRawVersion != rawVersion)
    {
        std::memcpy (global, raw, sizeof (global));
        globalRawVersion = rawVersion;
    }
    else
    {
        // This must come before runModPlan, which overwrites the list. Otherwise a slot that is no
        // longer written would keep its old modulation.
        for (int t = 0; t < numGlobalModulated; ++t)
            global[globalModulated[t]] = raw[globalModulated[t]];
    }
    runModPlan (modPlan, global, sources, globalModulated, &numGlobalModulated, &globalModCache);
}

// Completes the LFOs whose evaluation was put off and publishes their outputs, then clears the
// pending bits.
void Engine::settleGlobalLfos() noexcept
{
    for (int i = 0; i < 10; ++i)
    {
        if ((unreadLfos & (1u << i)) == 0)
            continue;
        lfos[i].settle();
        sources[ModSources::lfo1 + i] = lfos[i].output;
        lfoDisplay[i].store (lfos[i].output, std::memory_order_relaxed);
    }
    unreadLfos = 0;
}

// The channel limits also bound the index that collectVoiceSources uses for mpePressure and
// mpeSlide.
bool Engine::mpeAppliesTo (const Voice& voice) const noexcept
{
    return raw[slot::mpe] > 0.5f && voice.channel >= 2 && voice.channel <= 16;
}

// Bit k is set when LFO k runs per voice, in any mode but free-running; LFOs 0 and 3 give binary
// 1001. The mask is recomputed only when rawVersion has moved.
unsigned Engine::voiceLfoBits() const noexcept
{
    if (voiceLfoMaskVersion != rawVersion)
    {
        unsigned mask = 0;
        for (int k = 0; k < 10; ++k)
            if ((int) raw[slot::lfoBase (k) + slot::lfoMode] != Lfo::freeRunning)
                mask |= 1u << k;
        voiceLfoMask = mask;
        voiceLfoMaskVersion = rawVersion;
    }
    return voiceLfoMask;
}

// Starts from the global sources and overwrites those the voice has its own value for. Macros,
// pitch bend and the sequencer sources stay global.
void Engine::collectVoiceSources (const Voice& voice, float* vs) const noexcept
{
    std::copy (sources, sources + ModSources::count, vs);
    for (int e = 0; e < 4; ++e)
        vs[ModSources::env1 + e] = voice.envelopes[e].level;
    const unsigned perVoice = voiceLfoBits();
    for (int k = 0; k < 10; ++k)
        vs[ModSources::lfo1 + k] = (perVoice & (1u << k)) == 0 ? lfos[k].output : voice.lfos[k].output;
    vs[ModSources::velocity] = voice.velocity;
    vs[ModSources::random] = voice.random;
    vs[ModSources::note] = (float) (voice.note - 60) / 60.0f;
    if (mpeAppliesTo (voice))
    {
        // The larger of the note's own value and the global one wins, so either controller can
        // raise the source.
        vs[ModSources::aftertouch] = std::max (mpePressure[voice.channel], aftertouch);
        vs[ModSources::modWheel] = std::max (mpeSlide[voice.channel], modWheel);
    }
    for (int k = 0; k < 3; ++k)
        vs[ModSources::oscA + k] = voice.oscillators[k].lastOutput;
    for (int k = 0; k < 2; ++k)
        vs[ModSources::filter1 + k] = voice.filters[k].output;
}

// Does for one voice what updateGlobalModulation does for global: restore the unmodulated values,
// then run the shared plan with the voice's sources.
void Engine::applyVoiceMatrix (Voice& voice, const float* vs) noexcept
{
    if (voice.rawVersion != rawVersion)
    {
        std::memcpy (voice.params, raw, sizeof (raw));
        voice.rawVersion = rawVersion;
    }
    else
    {
        for (int t = 0; t < voice.numModulated; ++t)
            voice.params[voice.modulatedSlots[t]] = raw[voice.modulatedSlots[t]];
    }
    // The cache is found by the voice's position, so voice must be an element of the voices array
    // and not a copy.
    runModPlan (modPlan, voice.params, vs, voice.modulatedSlots, &voice.numModulated,
                &voiceModCaches[&voice - voices.get()]);
}

// Envelopes and LFOs advance first, using the parameters left by the previous matrix pass. The
// matrix then sees their new levels, and pitch and source setup follow because they come after the
// parameters are updated.
void Engine::updateVoiceModulation (Voice& voice, int numSamples) noexcept
{
    const float dt = (float) (numSamples / sampleRate);

    // Starts at 1: envelope 0 is not advanced here, though collectVoiceSources reads its level.
    for (int e = 1; e < 4; ++e)
        voice.envelopes[e].tick (voice.params + slot::envBase (e), dt);

    // Visits only the set bits, clearing the lowest one each time round.
    for (unsigned perVoice = voiceLfoBits(); perVoice != 0; perVoice &= perVoice - 1)
    {
        const int k = std::countr_zero (perVoice);
        const int base = slot::lfoBase (k);
        const float* p = voice.params + base;
        // Retrigger and One-Shot LFOs restart with each note, so they are never locked to the host.
        const double phaseStep =
            p[slot::lfoSync] > 0.5f ? syncedPhaseStep (p, numSamples, beatsPerSample) : dt * (double) p[slot::lfoRate];
        const std::atomic<float>* grid = patternData != nullptr ? patternData->grids[k] : nullptr;
        voice.lfos[k].tick (p, phaseStep, dt, grid);
    }

    float vs[ModSources::count];
    collectVoiceSources (voice, vs);
    applyVoiceMatrix (voice, vs);

    updateVoicePitch (voice, dt);
    setupVoiceSources (voice, numSamples);
}

} // namespace ag
