#pragma once

// One envelope: attack, hold, decay, sustain, release, with a curve that bends all slopes.
// A plain value type; the voice owns four (Env 1 is the amplitude envelope, ticked every sample,
// Env 2 to 4 once per sub-block). Audio thread only.

namespace ag
{

// The exponents one curve setting gives, computed once per sub-block rather than per sample.
// power = 2^(1.5 x curve + 1): curve -1 gives 2^-0.5, 0 gives 2, +1 gives 2^2.5. Attack rises with
// time^(1 / sqrt power); decay and release fall with (1 - time)^power.
struct EnvelopeCurve
{
    float power = 2.0f;
    float attackExponent = 0.70710678f;

    static EnvelopeCurve fromCurve (float curve) noexcept;
};

// The pows of one curved stretch of tickBlock and what picks them out: the time it starts from,
// its step, its exponent, how many samples it may take and its base (0 the time itself, as in an
// attack; 1 one minus it, as in a decay or release). Those five alone give the times and their
// pows, so an envelope about to run the very stretch another has run (voices struck on one
// sample run the same attacks, voices released on one sample the same releases) can take its
// pows as they stand. base -1: nothing run yet.
struct CurvedRun
{
    static constexpr int maxSamples = 32;

    unsigned start = 0, step = 0, exponent = 0;
    int limit = 0;
    int base = -1;
    int count = 0; // samples before the stretch ended or ran out
    bool ended = false;
    float end = 0.0f; // the time after the stretch
    float curved[maxSamples]{};
};

struct Envelope
{
    enum Stage : int
    {
        idle = 0,
        attack,
        hold,
        decay,
        sustain,
        release
    };

    int stage = idle;
    float level = 0.0f;
    float time = 0.0f; // 0..1 through attack, decay and release; seconds through hold
    float startLevel = 0.0f;

    // params: a, h, d, s, r (seconds, sustain 0..1) and curve (-1..+1), the snapshot's order.
    // Returns the new level.
    float tick (const float* params, float dt) noexcept;
    float tick (const float* params, float dt, const EnvelopeCurve& curve) noexcept;
    // numSamples ticks in a row, each level written to out.
    void tickBlock (const float* params, float dt, const EnvelopeCurve& curve, float* out, int numSamples) noexcept;
    // The same, taking the pows of a stretch from any of `others` (other envelopes' `run`) that
    // ran that very stretch; the levels are the ones the call above gives.
    void tickBlock (const float* params, float dt, const EnvelopeCurve& curve, float* out, int numSamples,
                    const CurvedRun* const* others, int numOthers) noexcept;

    // EnvelopeCurve::fromCurve (curve), worked out again only when the curve's bits change: the
    // curve seldom moves, and its exp2 and square root cost more than a tick.
    const EnvelopeCurve& curveFor (float curve) noexcept;

    // Attack from wherever the level stands, so a sounding voice does not click back to zero.
    void start() noexcept;
    // Release from the current level; an idle envelope stays idle.
    void startRelease() noexcept;
    void silence() noexcept;

    bool isIdle() const noexcept { return stage == idle; }

    // The last curved stretch tickBlock worked out the pows of (or took from another envelope).
    CurvedRun run;
    // Whether tickBlock offers this stage's next stretch to the other envelopes' runs: from the
    // start of each stage until a stretch finds no match.
    bool lookForRuns = true;

private:
    EnvelopeCurve knownCurve;
    unsigned knownCurveBits = 0;
    bool curveKnown = false;
};

} // namespace ag
