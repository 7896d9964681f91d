/*
 * Checks one voice's filter, its comb and the soft clipper against known gains, coefficients and
 * delays, then checks different ways of driving the filter against each other. Most tests fill a
 * parameter array, pass it to setup with a pitch, an envelope level and the sample rate, and run
 * samples through process or processBlock, which overwrite their input. setup has to come before
 * the samples and is repeated for each sub-block, since it is also where a type change or a
 * non-finite state is cleared. The filter carries its states from call to call, so the order of
 * setups and samples within a test is part of what it checks. Random inputs come from fixed seeds,
 * so a failing run can be repeated.
 */
#include "engine/VoiceFilter.h"
#include "engine/ChoiceTypes.h"
#include "engine/ParameterSnapshot.h"
#include "engine/Pi.h"
#include "engine/SoftClip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Expected values further down depend on this rate: a 100 Hz comb, for instance, has a delay of
// 48000 / 100 = 480 samples.
constexpr float rate = 48000.0f;

// The parameter array that setup reads, with defaults that leave the filter's own response
// exposed: switched on, fully wet, level 1.
struct FilterParams
{
    // Zeroed first, so slots the constructor leaves alone mean no drive, no key follow, no
    // envelope and centre pan.
    std::array<float, ag::slot::filterCount> values {};

    FilterParams (int type, float cutoff, float res = 0.0f)
    {
        using namespace ag::slot;
        values[filterOn] = 1.0f;
        values[filterType] = (float) type;
        values[filterCutoff] = cutoff;
        values[filterRes] = res;
        values[filterMix] = 1.0f;
        values[filterLevel] = 1.0f;
    }
    // Returns the object itself so that calls can be chained, on a temporary as well as on a named
    // set. Nothing is clamped or checked: the key must be a valid slot index.
    FilterParams& with (int key, float value)
    {
        values[(size_t) key] = value;
        return *this;
    }
    // The pointer is into this object. Taken from a temporary it lasts until the end of the full
    // expression, which is why tests call setup in the same statement that builds the parameters.
    const float* data() const { return values.data(); }
};

// Steady-state gain of the filter for a sine at `frequency`, measured on the left channel.
float sineGain (ag::VoiceFilter& filter, float frequency)
{
    // Clears what earlier samples left behind but relies on the settings staying, so the caller
    // must have run setup already.
    filter.reset();
    float peak = 0.0f;
    // Half a second (24000 samples) lets the start-up transient die away before the peak is taken
    // over the next 4800 samples. That window holds 10 cycles at 100 Hz. At 10 kHz the samples
    // fall on 24 phases 15 degrees apart, so the peak found is within about 1 % of the true one.
    const int settle = (int) rate / 2;
    for (int i = 0; i < settle + 4800; ++i)
    {
        float l = std::sin (ag::twoPiF * frequency * (float) i / rate), r = l;
        filter.process (l, r);
        if (i >= settle)
            peak = std::max (peak, std::abs (l));
    }
    return peak;
}

// Index of the first clearly non-zero output after an impulse through a comb.
int firstEcho (float delay)
{
    // A fresh comb gets the impulse as call 0, so the n of the loop is the delay in samples. The
    // 0.1 threshold passes over small residue, and 5000 calls outlast the 4096-sample line.
    ag::Comb comb;
    ag::Comb::process (comb, 1.0f, delay, 0.9f, 0);
    for (int n = 1; n < 5000; ++n)
        if (std::abs (ag::Comb::process (comb, 0.0f, delay, 0.9f, 0)) > 0.1f)
            return n;
    // No echo gives -1, which cannot match an expected delay.
    return -1;
}
} // namespace

TEST (SoftClip, IsOddMonotonicAndBounded)
{
    // Exact equality at 10 and 4.5 pins the curve as flat from 4.5 upwards, slightly above 1 at
    // 1.0161.
    EXPECT_EQ (ag::softClip (0.0f), 0.0f);
    EXPECT_NEAR (ag::softClip (4.5f), 1.0161f, 1e-3f);
    EXPECT_EQ (ag::softClip (10.0f), ag::softClip (4.5f));
    // For an input this small, output over input is practically the slope at the origin, so quiet
    // signals pass at their own level.
    EXPECT_NEAR (ag::softClip (0.001f) / 0.001f, 1.0f, 1e-4f) << "slope 1 at 0";

    // The sweep from -6 to 6 crosses the points at 4.5 on both sides where the curve goes flat.
    // The 1e-7 allowance absorbs float rounding between neighbouring steps.
    float previous = ag::softClip (-6.0f);
    for (float x = -6.0f; x <= 6.0f; x += 0.01f)
    {
        EXPECT_FLOAT_EQ (ag::softClip (-x), -ag::softClip (x));
        EXPECT_GE (ag::softClip (x), previous - 1e-7f);
        previous = ag::softClip (x);
    }
}

TEST (VoiceFilter, StateVariableResonanceAndStages)
{
    // Both expected values fit k = 2 - 1.98 x resonance: full resonance gives 0.02, and half gives
    // 2 - 0.99 = 1.01. A smaller k means a sharper peak, so halving it in the second stage keeps
    // two cascaded stages from both peaking fully.
    ag::VoiceFilter filter;
    filter.setup (FilterParams (ag::filterLow24, 1000.0f, 1.0f).data(), 60.0f, 0.0f, rate);
    EXPECT_NEAR (filter.svf[0].k, 0.02f, 1e-6f) << "Low 24, first stage";
    EXPECT_NEAR (filter.svf[1].k, 1.01f, 1e-6f) << "Low 24, second stage at half resonance";

    filter.setup (FilterParams (ag::filterLow12, 1000.0f, 1.0f).data(), 60.0f, 0.0f, rate);
    EXPECT_NEAR (filter.svf[1].k, 0.02f, 1e-6f) << "other types keep full resonance in stage 2";
}

TEST (VoiceFilter, ResponsesAtTheCutoff)
{
    // Resonance is 0 here, so k = 2 and a single stage has a gain of 1 / k = 0.5 at its cutoff.
    // Two in a row give 0.5 x 0.5 = 0.25. The peak type adds twice the band output to the dry
    // signal, 1 + 2 x 0.5 = 2.
    const struct
    {
        int type;
        float frequency;
        float expectedGain;
        float tolerance;
        const char* what;
    } cases[] = {
        { ag::filterLow12, 1000.0f, 0.5f, 0.02f, "Low 12 is -6 dB at its cutoff" },
        { ag::filterLow12, 100.0f, 1.0f, 0.02f, "Low 12 passes the lows" },
        { ag::filterLow12, 10000.0f, 0.01f, 0.02f, "Low 12 rejects two decades up" },
        { ag::filterHigh12, 1000.0f, 0.5f, 0.02f, "High 12 is -6 dB at its cutoff" },
        { ag::filterHigh12, 10000.0f, 1.0f, 0.02f, "High 12 passes the highs" },
        { ag::filterLow24, 1000.0f, 0.25f, 0.02f, "Low 24: two stages at the cutoff" },
        { ag::filterNotch, 1000.0f, 0.0f, 0.02f, "Notch removes its centre" },
        { ag::filterPeak, 1000.0f, 2.0f, 0.05f, "Peak doubles its centre (d + 2 band at k = 2)" },
    };

    for (const auto& c : cases)
    {
        ag::VoiceFilter filter;
        // Key follow and envelope amount are 0, so the pitch of 60 leaves the cutoff at 1000 Hz;
        // with level 1 and centre pan the measured gain is the filter's alone.
        filter.setup (FilterParams (c.type, 1000.0f).data(), 60.0f, 0.0f, rate);
        EXPECT_NEAR (sineGain (filter, c.frequency), c.expectedGain, c.tolerance) << c.what;
    }
}

TEST (VoiceFilter, KeyFollowAndEnvelopeMoveTheCutoff)
{
    // Both routes should double 500 Hz. Pitch 72 is 12 semitones above the reference of 60, and
    // full key follow makes that one octave. The envelope case stays at pitch 60, so its octave
    // comes from the envelope alone.
    ag::VoiceFilter tracked, envelope, plain;
    plain.setup (FilterParams (ag::filterLow12, 500.0f).data(), 72.0f, 0.0f, rate);
    tracked.setup (FilterParams (ag::filterLow12, 500.0f).with (ag::slot::filterKey, 1.0f).data(), 72.0f, 0.0f, rate);
    envelope.setup (FilterParams (ag::filterLow12, 500.0f).with (ag::slot::filterEnv, 1.0f / 7.0f).data(), 60.0f, 1.0f,
                    rate);

    // Built directly at 1000 Hz with resonance 0, the same resonance the three filters have, so
    // that a1 differs with cutoff alone.
    ag::SvfCoefficients at1000;
    at1000.set (1000.0f, 0.0f, rate);
    EXPECT_NEAR (tracked.svf[0].a1, at1000.a1, 1e-5f) << "an octave up the keyboard doubles the cutoff";
    EXPECT_NEAR (envelope.svf[0].a1, at1000.a1, 1e-5f) << "env amount 1/7 at full level is one octave";
    // The control: with key follow off, pitch 72 leaves the cutoff at 500 Hz. It also shows that
    // a1 tells 500 from 1000 Hz, without which the two checks above would prove little.
    EXPECT_GT (std::abs (plain.svf[0].a1 - at1000.a1), 1e-3f);
}

TEST (Comb, DelaysFollowTheCutoffAndClamp)
{
    // The delay is one period of the cutoff: 48000 / 100 = 480 samples, and 48000 / 20 = 2400 at
    // the lowest setting. Resonance sets the feedback, scaled by 0.97 so that it stays below 1
    // even when fully up.
    ag::VoiceFilter filter;
    filter.setup (FilterParams (ag::filterCombPlus, 100.0f, 0.5f).data(), 60.0f, 0.0f, rate);
    EXPECT_FLOAT_EQ (filter.combDelay, 480.0f);
    EXPECT_FLOAT_EQ (filter.combAmount, 0.5f * 0.97f);
    filter.setup (FilterParams (ag::filterCombPlus, 20.0f, 0.5f).data(), 60.0f, 0.0f, rate);
    EXPECT_FLOAT_EQ (filter.combDelay, 2400.0f);

    EXPECT_EQ (firstEcho (480.0f), 480);
    EXPECT_EQ (firstEcho (0.5f), 1) << "read as one sample";
    // A delay beyond the line is held at 4094, two samples short of its 4096.
    EXPECT_EQ (firstEcho (5000.0f), 4094);
}

TEST (Comb, FeedbackCannotRunAway)
{
    // The impulses come every 50 samples into a delay of 50, so each one lands on the echo of the
    // last. A purely linear loop with 0.97 feedback would build towards 1 / 0.03, about 33;
    // staying under 3 shows that the loop limits itself.
    for (int kind = 0; kind < 3; ++kind)
    {
        ag::Comb comb;
        float peak = 0.0f;
        for (int n = 0; n < 48000; ++n)
            peak = std::max (peak, std::abs (ag::Comb::process (comb, n % 50 == 0 ? 1.0f : 0.0f, 50.0f, 0.97f, kind)));
        EXPECT_LT (peak, 3.0f) << "kind " << kind;
    }
}

// A NaN reaching a comb must not stay in its line and come round again with every pass.
TEST (Comb, NaNInputDoesNotCirculate)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        // Over 12000 samples the short delay goes round 240 times and the long one 5 times, so a
        // NaN left in the line would come back several times in either case.
        for (const float delay : { 50.0f, 2400.0f })
        {
            ag::Comb comb;
            int nonFinite = 0;
            for (int n = 0; n < 12000; ++n)
            {
                const float x = n == 0 ? std::numeric_limits<float>::quiet_NaN() : std::sin ((float) n * 0.05f);
                const float y = ag::Comb::process (comb, x, delay, 0.9f, kind);
                // Sample 0 is left out because its own output may be NaN; what counts is that
                // later outputs are finite.
                if (n > 0 && ! std::isfinite (y))
                    ++nonFinite;
            }
            EXPECT_EQ (nonFinite, 0) << "kind " << kind << ", delay " << delay;
        }
    }
}

// A delay a hair above a whole number puts the read just before the wrap, where adding the line's
// length rounds to the length itself: that is the line's first value, not whatever lies past it.
TEST (Comb, AReadRoundedUpToTheWrapReadsTheFirstValue)
{
    // For 1500 the next float is 1/8192 higher, so the read falls at 4096 - 1/8192, halfway
    // between two floats, and rounds to 4096. From 2048 upwards the step is 1/4096, which 4096 -
    // 1/4096 holds exactly, so higher indices would not reach this case.
    for (const int at : { 3, 200, 1500 })
    {
        auto comb = std::make_unique<ag::Comb>();
        // The two values have different signs and sizes, so a read that took or mixed in the
        // neighbour would change the result. The expected 0.25 is (0 + 0.5) / 2.
        comb->line[0] = 0.5f;
        comb->line[1] = -0.25f;
        comb->writeIndex = at;
        const float delay = std::nextafter ((float) at, 4096.0f);
        // The flange passes (x + y) / 2, so the read shows as it is.
        EXPECT_EQ (ag::Comb::process (*comb, 0.0f, delay, 0.5f, 2), 0.25f) << "write index " << at;
    }
}

TEST (VoiceFilter, DjSweepCentreAndEnds)
{
    ag::VoiceFilter filter;
    // pos 0.5 on the 20 Hz .. 20 kHz log scale: the dead zone passes the sound, drive included.
    filter.setup (
        FilterParams (ag::filterDjSweep, 20.0f * std::pow (1000.0f, 0.5f)).with (ag::slot::filterDrive, 1.0f).data(),
        60.0f, 0.0f, rate);
    // Drive is fully up, yet the samples below must come out undistorted: the bypass has to skip
    // the drive stage too.
    EXPECT_TRUE (filter.bypass);
    float l = 0.3f, r = -0.7f;
    filter.process (l, r);
    // 1.4142 x cos (pi / 4) is unity to 1e-5 at the centre pan.
    EXPECT_NEAR (l, 0.3f, 1e-5f);
    EXPECT_NEAR (r, -0.7f, 1e-5f);

    filter.setup (FilterParams (ag::filterDjSweep, 20.0f).data(), 60.0f, 0.0f, rate);
    EXPECT_FALSE (filter.bypass);
    // For this type combAmount is no feedback but tells which half of the sweep is active: 0 for
    // the low-pass, 1 for the high-pass.
    EXPECT_EQ (filter.combAmount, 0.0f) << "low-pass half";
    EXPECT_LT (sineGain (filter, 1000.0f), 0.01f) << "closed at 20 Hz";

    filter.setup (FilterParams (ag::filterDjSweep, 20000.0f).data(), 60.0f, 0.0f, rate);
    EXPECT_EQ (filter.combAmount, 1.0f) << "high-pass half";
    EXPECT_LT (sineGain (filter, 1000.0f), 0.01f) << "high-pass at 20 kHz";
}

TEST (VoiceFilter, MixZeroGivesTheUndrivenInput)
{
    // Strong drive and a resonant 300 Hz ladder would plainly change these samples, so getting
    // them back shows that the dry path is taken before the drive. The tolerance covers the pan
    // gain, which is not exactly 1.
    ag::VoiceFilter filter;
    filter.setup (FilterParams (ag::filterVintageLadder, 300.0f, 0.8f)
                      .with (ag::slot::filterDrive, 1.0f)
                      .with (ag::slot::filterMix, 0.0f)
                      .data(),
                  60.0f, 0.0f, rate);
    for (float v : { 0.9f, -0.4f, 0.05f })
    {
        float l = v, r = v;
        filter.process (l, r);
        EXPECT_NEAR (l, v, 1e-5f);
        EXPECT_NEAR (r, v, 1e-5f);
    }
}

TEST (VoiceFilter, FormantRowsFollowTheCutoff)
{
    ag::VoiceFilter filter;
    // 20 Hz is position 0 on the log scale, hence the first vowel row (800, 1150). Stages 4 and 6
    // share the first frequency and stage 5 takes the second. With the resonance parameter at 0
    // the stages still run at 0.75.
    filter.setup (FilterParams (ag::filterFormantVowel, 20.0f, 0.0f).data(), 60.0f, 0.0f, rate);
    ag::SvfCoefficients row0a, row0b;
    row0a.set (800.0f, 0.75f, rate);
    row0b.set (1150.0f, 0.75f, rate);
    EXPECT_FLOAT_EQ (filter.svf[4].a1, row0a.a1);
    EXPECT_FLOAT_EQ (filter.svf[6].a1, row0a.a1);
    EXPECT_FLOAT_EQ (filter.svf[5].a1, row0b.a1);

    // pos 0.815 sits 26 % of the way from row 3 (450, 800) to row 4 (325, 700).
    const float cutoff = 20.0f * std::pow (1000.0f, 0.815f);
    filter.setup (FilterParams (ag::filterFormantVowel, cutoff, 0.0f).data(), 60.0f, 0.0f, rate);
    ag::SvfCoefficients between;
    // The position times 4 gives 0.815 x 4 = 3.26, that is row 3 and a fraction of 0.26, so the
    // frequency is 450 - 125 x 0.26 = 417.5 Hz.
    between.set (450.0f + (325.0f - 450.0f) * 0.26f, 0.75f, rate);
    EXPECT_NEAR (filter.svf[4].a1, between.a1, 1e-4f);
}

TEST (VoiceFilter, DisabledPassesInputWithoutPan)
{
    ag::VoiceFilter filter;
    // Full right pan would silence the left channel if it were applied, so the exact comparison
    // shows that a disabled filter skips the output gains as well.
    filter.setup (
        FilterParams (ag::filterLow12, 200.0f).with (ag::slot::filterOn, 0.0f).with (ag::slot::filterPan, 1.0f).data(),
        60.0f, 0.0f, rate);
    float l = 0.5f, r = 0.25f;
    filter.process (l, r);
    EXPECT_EQ (l, 0.5f);
    EXPECT_EQ (r, 0.25f);
}

TEST (VoiceFilter, PanLawIsUnityAtTheCentre)
{
    // The gains follow a constant-power law scaled by 1.4142: at the centre 1.4142 x cos (pi / 4)
    // = 1 on both sides, and at full left 1.4142 against 0.
    ag::VoiceFilter filter;
    filter.setup (FilterParams (ag::filterLow12, 20000.0f).with (ag::slot::filterLevel, 1.0f).data(), 60.0f, 0.0f,
                  rate);
    EXPECT_NEAR (filter.gainL, 1.0f, 1e-4f);
    EXPECT_NEAR (filter.gainR, 1.0f, 1e-4f);
    filter.setup (FilterParams (ag::filterLow12, 20000.0f).with (ag::slot::filterPan, -1.0f).data(), 60.0f, 0.0f, rate);
    EXPECT_NEAR (filter.gainL, 1.4142f, 1e-4f);
    EXPECT_NEAR (filter.gainR, 0.0f, 1e-4f);
}

TEST (VoiceFilter, TypeChangeAndNonFiniteStatesStartFromSilence)
{
    ag::VoiceFilter filter;
    filter.setup (FilterParams (ag::filterLow12, 500.0f, 0.9f).data(), 60.0f, 0.0f, rate);
    float l = 1.0f, r = 1.0f;
    filter.process (l, r);
    // Makes sure there is a state to clear; otherwise the zeros checked after the type change
    // would prove nothing.
    ASSERT_NE (filter.svf[0].ic2eq, 0.0f);

    filter.setup (FilterParams (ag::filterBand, 500.0f, 0.9f).data(), 60.0f, 0.0f, rate);
    EXPECT_EQ (filter.svf[0].ic1eq, 0.0f);
    EXPECT_EQ (filter.svf[0].ic2eq, 0.0f);

    // The type stays the same from here on, so the next setup has to clear the states because they
    // are not finite, not because of a type change.
    l = NAN;
    r = NAN;
    filter.process (l, r);
    ASSERT_TRUE (filter.hasNonFiniteState());
    filter.setup (FilterParams (ag::filterBand, 500.0f, 0.9f).data(), 60.0f, 0.0f, rate);
    EXPECT_FALSE (filter.hasNonFiniteState()) << "the next sub-block starts clean";
    l = 0.5f;
    r = 0.5f;
    filter.process (l, r);
    EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
}

// A filter that is off works nothing out; switched on again it must play what a filter plays that
// worked everything out all along. Each row plays one type, is switched off (changing to another
// type or staying), then comes back on at other settings.
TEST (VoiceFilter, SwitchedBackOnItPlaysAsIfItHadBeenSetUpThroughout)
{
    using namespace ag::slot;
    // Types for the three phases: playing, switched off, and playing again.
    struct Row
    {
        int before, whileOff, after;
    };
    std::vector<Row> rows;
    // For type 0 the rows are 0-0-0, 0-5-5 and 0-3-0: no change, a change made while off, and a
    // change while off that is undone before the filter returns. The last is easy to miss, since
    // the types before and after are equal. The modulo keeps the other types in range.
    for (int t = 0; t < ag::filterTypeCount; ++t)
    {
        rows.push_back ({ t, t, t });
        rows.push_back ({ t, (t + 5) % ag::filterTypeCount, (t + 5) % ag::filterTypeCount });
        rows.push_back ({ t, (t + 3) % ag::filterTypeCount, t });
    }
    std::mt19937 random (77);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    for (const auto& row : rows)
    {
        auto skipping = std::make_unique<ag::VoiceFilter>();
        auto throughout = std::make_unique<ag::VoiceFilter>();
        // Runs one 32-sample sub-block through both filters and tells whether they agree.
        // `skipping` sees just the final setting, while for an off block `throughout` is first set
        // up as if on, so it has worked out everything the other may skip.
        const auto play = [&] (const FilterParams& p, float pitch, bool on)
        {
            const auto setting = FilterParams (p).with (filterOn, on ? 1.0f : 0.0f);
            skipping->setup (setting.data(), pitch, 0.3f, rate);
            // What the filter was given before it skipped the work of an off filter.
            if (!on)
                throughout->setup (FilterParams (p).data(), pitch, 0.3f, rate);
            throughout->setup (setting.data(), pitch, 0.3f, rate);
            std::array<float, 32> l{}, r{}, l2{}, r2{};
            // One draw feeds both filters, so a difference can come from their setups alone.
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = l2[i] = unit (random), r[i] = r2[i] = unit (random);
            skipping->processBlock (l.data(), r.data(), 32);
            throughout->processBlock (l2.data(), r2.data(), 32);
            // Compares bytes, not values, so even 0 against -0 counts as a difference. The noise
            // is finite, so NaN needs no exception here.
            return std::memcmp (l.data(), l2.data(), sizeof (l)) == 0 &&
                   std::memcmp (r.data(), r2.data(), sizeof (r)) == 0 && skipping->output == throughout->output;
        };
        const std::string where =
            std::to_string (row.before) + " -> " + std::to_string (row.whileOff) + " -> " + std::to_string (row.after);
        ASSERT_TRUE (play (FilterParams (row.before, 800.0f, 0.8f).with (filterDrive, 0.4f), 60.0f, true)) << where;
        // The cutoff moves through 200, 3200 and 6200 Hz while the filter is off, so a value kept
        // from any of these blocks would differ from the one needed afterwards.
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE (play (FilterParams (row.whileOff, 200.0f + 3000.0f * (float) b, 0.3f).with (filterPan, -0.5f),
                               48.0f, false))
                << where;
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE (play (FilterParams (row.after, 5000.0f, 0.6f).with (filterMix, 0.7f), 72.0f, true))
                << where << ", block " << b << " after";
    }
}

TEST (VoiceFilter, EveryTypeStaysFiniteAndBoundedUnderExtremeSettings)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int type = 0; type < ag::filterTypeCount; ++type)
    {
        for (int trial = 0; trial < 20; ++trial)
        {
            ag::VoiceFilter filter;
            // The first two trials pin the cutoff to the ends of its range, 20 Hz and 20 kHz,
            // which random draws would hardly hit; the rest are spread evenly on a log scale.
            // Every third trial has full resonance.
            const float cutoff = trial < 2 ? (trial == 0 ? 20.0f : 20000.0f) : 20.0f * std::pow (1000.0f, unit (random));
            FilterParams params (type, cutoff, trial % 3 == 0 ? 1.0f : unit (random));
            params.with (ag::slot::filterDrive, unit (random))
                .with (ag::slot::filterKey, unit (random))
                .with (ag::slot::filterEnv, unit (random) * 2.0f - 1.0f)
                .with (ag::slot::filterMix, unit (random))
                .with (ag::slot::filterLevel, 1.5f)
                .with (ag::slot::filterPan, unit (random) * 2.0f - 1.0f);

            float peak = 0.0f;
            for (int block = 0; block < 300; ++block)
            {
                // Pitch and envelope jump at random every 32 samples, so coefficients change
                // abruptly under states built up with the old ones, which is harsher than smooth
                // modulation.
                filter.setup (params.data(), 24.0f + 96.0f * unit (random), unit (random), rate);
                for (int i = 0; i < 32; ++i)
                {
                    float l = (unit (random) * 2.0f - 1.0f) * 2.0f;
                    // Every seventh block holds the right channel at a constant 2, which tests the
                    // build-up of an offset; in the others it is the left channel inverted.
                    float r = (block % 7 == 0) ? 2.0f : -l;
                    filter.process (l, r);
                    ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "type " << type;
                    peak = std::max ({ peak, std::abs (l), std::abs (r) });
                }
            }
            // Full-scale input through level and pan alone reaches at most 2 x 1.5 x 1.4142, about
            // 4.2. The rest of the bound is room for resonance; it is there to catch growth, not
            // to measure gain.
            EXPECT_LT (peak, 200.0f) << "type " << type;
        }
    }
}

namespace
{
// Same bits, or both NaN: which NaN comes out of an operation with two NaN operands depends on
// the order the compiler put them in, and nothing downstream reads a NaN's sign or payload.
bool sameBits (float a, float b)
{
    // Copying the bits into integers lets the comparison separate 0 from -0, which == on floats
    // would not.
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y || (std::isnan (a) && std::isnan (b));
}

// The first difference between two filters' states (and `output`), or an empty string.
std::string stateDifference (const ag::VoiceFilter& a, const ag::VoiceFilter& b, bool withLines)
{
    for (int s = 0; s < 8; ++s)
        if (! sameBits (a.svf[s].ic1eq, b.svf[s].ic1eq) || ! sameBits (a.svf[s].ic2eq, b.svf[s].ic2eq))
            return "svf " + std::to_string (s);
    for (int c = 0; c < 2; ++c)
    {
        const auto &x = a.ladders[c], &y = b.ladders[c];
        if (! sameBits (x.s1, y.s1) || ! sameBits (x.s2, y.s2) || ! sameBits (x.s3, y.s3) || ! sameBits (x.s4, y.s4)
            || ! sameBits (x.hp, y.hp))
            return "ladder " + std::to_string (c);
        if (a.combs[c].writeIndex != b.combs[c].writeIndex)
            return "comb index " + std::to_string (c);
        // The caller asks for the full comb lines once, after the last sub-block, because
        // comparing 2 x 4096 values each time would be slow. The write positions are compared
        // every time.
        if (withLines)
            for (int i = 0; i < 4096; ++i)
                if (! sameBits (a.combs[c].line[i], b.combs[c].line[i]))
                    return "comb line " + std::to_string (c) + " at " + std::to_string (i);
    }
    if (! sameBits (a.output, b.output))
        return "output";
    return {};
}
} // namespace

// processBlock against process, sample by sample: every type under settings that take each path
// (drive off, at its threshold and on; dry, half and full mix; disabled; the DJ sweep's halves
// and its dead zone; a type change halfway), fed in blocks of 1, 7 and 32 samples within the
// 32-sample sub-blocks that setup runs on. The input carries a huge value and a NaN, so the
// non-finite path and the reset at the next setup are compared too.
TEST (VoiceFilter, BlocksMatchSamplesBitForBit)
{
    using namespace ag::slot;
    // The two settings around 0.01 fix the drive threshold as exclusive: exactly 0.01 is still
    // off, and the next one up runs the drive stage. Both code paths must agree on that side.
    const struct
    {
        const char* what;
        float cutoff, res, drive, mix;
        bool on;
        bool changeType;
    } settings[] = {
        { "plain", 1200.0f, 0.3f, 0.0f, 1.0f, true, false },
        { "resonant, driven, half wet", 400.0f, 0.95f, 0.7f, 0.5f, true, false },
        { "drive just past its threshold", 3000.0f, 0.6f, 0.0100001f, 0.9f, true, false },
        { "drive at its threshold (off)", 3000.0f, 0.6f, 0.01f, 0.9f, true, false },
        { "open, full resonance and drive", 20000.0f, 1.0f, 1.0f, 1.0f, true, false },
        { "closed, dry", 20.0f, 0.5f, 0.4f, 0.0f, true, false },
        { "centre of the DJ sweep", 632.5f, 0.5f, 0.6f, 1.0f, true, false },
        { "type change halfway", 900.0f, 0.8f, 0.3f, 0.8f, true, true },
        { "disabled", 1200.0f, 0.3f, 0.5f, 1.0f, false, false },
    };
    // 32 is not a multiple of 7, so those sub-blocks are split into 7, 7, 7, 7 and 4, which also
    // tests a short remainder.
    constexpr int blockSizes[] = { 1, 7, 32 };
    constexpr int subBlock = 32, length = 4096;

    std::mt19937 random (77);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> inputL (length), inputR (length);
    for (int i = 0; i < length; ++i)
    {
        // The right channel is related to the left but not equal, so swapped or shared channel
        // states would show up.
        inputL[(size_t) i] = 1.5f * noise (random);
        inputR[(size_t) i] = 0.5f * inputL[(size_t) i] + noise (random);
    }
    // The huge values and the NaN sit in different sub-blocks, far apart, so the filter has time
    // to recover before the next one. The NaN at 3000 comes after the type change at 2048.
    inputL[1000] = 1.0e30f;
    inputR[2100] = -3.0e38f;
    inputL[3000] = NAN;

    for (int type = 0; type < ag::filterTypeCount; ++type)
    {
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string ("type ") + std::to_string (type) + ", " + setting.what);
            FilterParams params (type, setting.cutoff, setting.res);
            params.with (filterDrive, setting.drive)
                .with (filterMix, setting.mix)
                .with (filterOn, setting.on ? 1.0f : 0.0f)
                .with (filterKey, 0.5f)
                .with (filterEnv, 0.2f)
                .with (filterLevel, 1.2f)
                .with (filterPan, -0.3f);

            auto reference = std::make_unique<ag::VoiceFilter>();
            std::unique_ptr<ag::VoiceFilter> blocked[3];
            for (auto& filter : blocked)
                filter = std::make_unique<ag::VoiceFilter>();
            std::vector<float> refL = inputL, refR = inputR;
            std::vector<float> outL[3], outR[3];
            for (int k = 0; k < 3; ++k)
            {
                outL[k] = inputL;
                outR[k] = inputR;
            }
            bool sawNonFiniteState = false;

            for (int start = 0; start < length; start += subBlock)
            {
                // Sample 2048 is the start of a sub-block, so all four filters meet the new type
                // in the same setup.
                if (setting.changeType && start == length / 2)
                    params.with (filterType, (float) ((type + 5) % ag::filterTypeCount));
                // Has to be read before setup, which clears non-finite states and would hide that
                // one had occurred.
                sawNonFiniteState = sawNonFiniteState || reference->hasNonFiniteState();
                // Pitch climbs from 40 to 78 in steps of 2 and the envelope goes through 0, 1/3
                // and 2/3, so the coefficients keep changing between sub-blocks.
                const float pitch = 40.0f + (float) (start % 640) / 16.0f, env2 = (float) (start % 96) / 96.0f;
                reference->setup (params.data(), pitch, env2, rate);
                for (auto& filter : blocked)
                    filter->setup (params.data(), pitch, env2, rate);

                for (int i = start; i < start + subBlock; ++i)
                    reference->process (refL[(size_t) i], refR[(size_t) i]);
                // Each filter works in place on its own copy of the input. The min cuts the last
                // block at the sub-block's end, so no block runs past the next setup.
                for (int k = 0; k < 3; ++k)
                    for (int i = start; i < start + subBlock; i += blockSizes[k])
                        blocked[k]->processBlock (outL[k].data() + i, outR[k].data() + i,
                                                  std::min (blockSizes[k], start + subBlock - i));

                for (int k = 0; k < 3; ++k)
                {
                    // Checked after every sub-block, so the first sample that differs is reported
                    // rather than its later consequences.
                    for (int i = start; i < start + subBlock; ++i)
                        ASSERT_TRUE (sameBits (refL[(size_t) i], outL[k][(size_t) i])
                                     && sameBits (refR[(size_t) i], outR[k][(size_t) i]))
                            << "sample " << i << " in blocks of " << blockSizes[k] << ": " << refL[(size_t) i]
                            << ", " << refR[(size_t) i] << " against " << outL[k][(size_t) i] << ", "
                            << outR[k][(size_t) i];
                    const auto difference = stateDifference (*reference, *blocked[k], start + subBlock == length);
                    ASSERT_EQ (difference, "") << "after sample " << start + subBlock << " in blocks of "
                                               << blockSizes[k];
                }
            }

            // The DJ sweep's dead zone holds no state, so the NaN is gone by the sub-block's end;
            // a comb keeps no NaN in its line (the lines are compared above all the same).
            const int typeAtTheNaN = setting.changeType ? (type + 5) % ag::filterTypeCount : type;
            const bool comb = typeAtTheNaN >= 7 && typeAtTheNaN <= 9;
            if (! comb)
            {
                // An equality rather than a plain true: a disabled or bypassed filter must not
                // have had a non-finite state at the start of any sub-block.
                EXPECT_EQ (sawNonFiniteState, setting.on && ! reference->bypass)
                    << "the NaN reaches the states of an enabled filter";
            }
        }
    }
}
