// Factory presets applied to a real processor: what every preset leaves behind, what each recipe
// sets, that applying is repeatable, and that every preset plays safely.

#include "engine/PatternData.h"
#include "presets/FactoryPresets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using ag::test::plainValue;

namespace
{

// Linear search by exact name; with duplicate names the first one wins. An unknown name gives -1,
// which applyFactoryPreset ignores, so a caller that needs the preset to exist has to check the
// result before it trusts the values in the processor.
int presetIndex (const juce::String& name)
{
    // The reference points at the shared preset list, so the index returned here is the same one
    // applyFactoryPreset and getCurrentProgram work with.
    const auto& presets = ag::factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return (int) i;
    // Zero is a valid index, the first preset, so a failed search needs a negative value.
    return -1;
}

// Turns a parameter id into the number a matrix slot's dst parameter holds. Those numbers start at
// 1: the parameter at destinations[0] gives 1, the one at destinations[4] gives 5.
int destinationNumber (const char* id)
{
    // The destinations list holds positions in the parameter table, not ids, so the id is first
    // turned into its table index and that index is then searched for.
    const auto& table = ag::getParameterTable();
    const int index = table.indexOf (id);
    for (size_t d = 0; d < table.destinations.size(); ++d)
        if (table.destinations[d] == index)
            return (int) d + 1;
    // Zero means the parameter is not in the destination list. The + 1 above keeps the first
    // destination from being confused with it.
    return 0;
}

// Close enough for a value that went through the parameter's normalised form.
void expectPlain (AmbergroveProcessor& processor, const char* id, float expected)
{
    // The tolerance is relative above 1 and absolute below it. A cutoff of 2800 may be off by
    // 0.28, while a mix of 0.05 may be off by 0.0001; without the floor of 1, an expected 0 would
    // demand an exact match.
    EXPECT_NEAR (plainValue (processor, id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << id;
}

// Which oscillators a recipe loads a factory sample into.
struct LoadRecorder : ag::PresetBuilder
{
    // Indexed by oscillator number, 0 to 2, and all false at the start. Flags are only ever set,
    // so use a fresh recorder for each recipe.
    bool loaded[3] {};
    // Recipes may draw into the pattern while they run, so they need a real object to write to.
    // Its contents are thrown away and no processor is touched.
    ag::PatternData pattern;
    void set (const juce::String&, float) override {}
    void setMacroName (int, const juce::String&) override {}
    // Only the oscillator matters here; which sample is asked for is ignored, and nothing is
    // loaded.
    void loadFactorySample (int oscillator, int) override { loaded[oscillator] = true; }
    ag::PatternData& patternData() override { return pattern; }
};

// A copy of a patch as plain values, taken so that two moments can be compared with ==. Nothing in
// it refers back to the processor, so later presets and edits cannot change a snapshot already
// taken.
struct PatchState
{
    std::vector<float> values;
    // One flat list: all grid cells first, then six values for each clip step. The order carries
    // no labels, so it only makes sense against another snapshot filled by the same loops.
    std::vector<float> pattern;
    juce::StringArray labels;
    // One entry for each sample slot, in slot order.
    std::vector<std::vector<float>> sampleAudio;

    // Reads parameters, pattern, macro labels and sample audio in turn. It does not record the
    // preset name, program number, macro locks or key settings as separate fields; a test that
    // cares about the name or program checks it directly.
    static PatchState of (AmbergroveProcessor& processor)
    {
        PatchState state;
        // getValue returns the normalised 0 to 1 value, not the plain one. The processor's
        // parameter order is the same for both snapshots, so equal positions mean equal
        // parameters.
        for (auto* parameter : processor.getParameters())
            state.values.push_back (parameter->getValue());

        auto& p = processor.patternData;
        for (auto& grid : p.grids)
            for (auto& cell : grid)
                state.pattern.push_back (cell.load());
        // Each clip step is several separate atomics, so they are listed by address and loaded one
        // by one. A new field in a step has to be added to this list to be compared.
        for (auto& clip : p.clips)
            for (auto& step : clip)
                for (auto* cell : { &step.on, &step.pitch, &step.velocity, &step.length, &step.modA, &step.modB })
                    state.pattern.push_back (cell->load());

        state.labels = processor.macroNames;

        for (auto& slot : processor.sampleSlots)
        {
            // Channels are laid end to end: a stereo sample of 1000 frames gives 2000 floats, left
            // first. The audio is copied instead of the slot pointer, so a newly loaded slot with
            // the same contents counts as equal.
            std::vector<float> audio;
            if (slot != nullptr)
                for (int c = 0; c < slot->audio.getNumChannels(); ++c)
                    audio.insert (audio.end(), slot->audio.getReadPointer (c),
                                  slot->audio.getReadPointer (c) + slot->audio.getNumSamples());
            // An empty slot still adds an empty entry, which keeps the position in sampleAudio
            // equal to the oscillator number.
            state.sampleAudio.push_back (std::move (audio));
        }
        return state;
    }
};

} // namespace

// One processor goes through every preset in turn, so each preset is applied on top of what the
// last one left, plus the dirt added at the top of the loop. That is what shows whether the reset
// really clears a patch and whether the protected settings survive.
TEST (FactoryPresetApply, EveryPresetKeepsTheMacroWiringAndWhatItMustNotTouch)
{
    AmbergroveProcessor processor;
    // Row order matters: row 0 describes matrix slot 1 and row 9 slot 10. For example, the second
    // row says that slot 2 sends source 5 to oA_pos with amount 0.35 and aux source 16.
    const struct
    {
        int source;
        // Kept as an id and turned into a number when checked, so the table still holds if the
        // destination list is reordered.
        const char* destination;
        float amount;
        int aux;
    } common[] = {
        { 15, "f1_cutoff", 0.35f, 0 },   { 5, "oA_pos", 0.35f, 16 },    { 17, "fxM_rev_mix", 0.5f, 0 },
        { 17, "fxM_dly_mix", 0.35f, 0 }, { 18, "fxM_dist_mix", 1.0f, 0 }, { 18, "f1_drive", 0.4f, 0 },
        { 19, "oA_det", 0.5f, 0 },       { 20, "e1_a", 0.45f, 0 },      { 21, "e1_r", 0.4f, 0 },
        { 22, "noise_level", 0.5f, 0 },
    };

    // Key settings and macro locks are set once, before the loop. No preset may touch them, so the
    // same values are still expected after the last one.
    processor.setParameterValue ("key_on", 1.0f);
    processor.setParameterValue ("key_root", 4.0f);
    processor.setParameterValue ("key_scale", 2.0f);
    processor.setParameterValue ("key_link", 0.0f);
    processor.macroLocks[1] = true;
    processor.macroLocks[6] = true;

    const auto& presets = ag::factoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        SCOPED_TRACE (presets[(size_t) i].name.toStdString());

        // Leftovers of an earlier patch that the reset must clear.
        processor.setParameterValue ("mx16_src", 9.0f);
        // Set again on each pass, because the previous preset has already cleared them. The checks
        // further down expect mx16_src and m8 to be back at 0.
        processor.setParameterValue ("m8", 0.9f);

        // A sample in every oscillator; the ones the recipe does not load must keep theirs.
        std::shared_ptr<ag::SampleSlot> held[3];
        // The held array keeps its own reference to each slot. That keeps a replaced slot alive
        // until the checks are done, so its address cannot be reused by a new slot and pass as the
        // old one.
        for (int osc = 0; osc < 3; ++osc)
        {
            held[osc] = std::make_shared<ag::SampleSlot>();
            held[osc]->name = "held " + juce::String (osc);
            processor.sampleSlots[osc] = held[osc];
        }
        LoadRecorder loads;
        // Runs the recipe against the recorder alone, to learn which oscillators it loads before
        // the processor applies the same recipe.
        presets[(size_t) i].recipe (loads);

        int calls = 0;
        // The callback refers to a counter that lives only for this pass of the loop, so it is
        // removed right after the call.
        processor.onPresetChanged = [&calls] { ++calls; };
        processor.applyFactoryPreset (i);
        processor.onPresetChanged = nullptr;

        // Listeners are told once for the whole preset, not once for each value written.
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (processor.presetName, presets[(size_t) i].name);
        EXPECT_EQ (processor.presetCategory, presets[(size_t) i].category);
        EXPECT_EQ (processor.getCurrentProgram(), i);
        // Every preset ends up with the shared macro labels, whatever the patch before it used.
        EXPECT_EQ (processor.macroNames, ag::macroVocabulary());

        // Slots 11 and 12 are left out here and in the next loop because recipes put their own
        // routes there, such as mx11 in Dawn Over Berlin and mx12 in Lorenz Engine.
        for (int slot = 1; slot <= 10; ++slot)
        {
            const auto& r = common[slot - 1];
            const auto prefix = "mx" + juce::String (slot) + "_";
            EXPECT_EQ (plainValue (processor, prefix + "src"), (float) r.source) << slot;
            EXPECT_EQ (plainValue (processor, prefix + "dst"), (float) destinationNumber (r.destination)) << slot;
            // Source, destination, aux and curve are whole numbers and are compared exactly. The
            // amount is continuous and picks up rounding in the normalised form, so it gets a
            // small tolerance.
            EXPECT_NEAR (plainValue (processor, prefix + "amt"), r.amount, 1.0e-6f) << slot;
            EXPECT_EQ (plainValue (processor, prefix + "aux"), (float) r.aux) << slot;
            EXPECT_EQ (plainValue (processor, prefix + "curve"), 0.0f) << slot;
        }
        // Slots past the recipe's own routes hold their defaults.
        for (int slot = 13; slot <= 16; ++slot)
            EXPECT_EQ (plainValue (processor, "mx" + juce::String (slot) + "_src"), 0.0f) << slot;

        // What the common start fixes and no recipe changes.
        expectPlain (processor, "m1", 0.5f);
        for (const char* id : { "m5", "m6", "m7", "m8" })
            expectPlain (processor, id, 0.0f);
        for (const char* id : { "fxM_rev_on", "fxM_dly_on", "fxM_dist_on", "noise_on" })
            expectPlain (processor, id, 1.0f);
        // The effect is switched on with its mix at zero. The route in slot 5, amount 1, is aimed
        // at this mix, so a recipe that raised the base value would leave that route less room.
        expectPlain (processor, "fxM_dist_mix", 0.0f);
        expectPlain (processor, "l1_shape", 0.0f);
        expectPlain (processor, "l1_div", 3.0f);

        expectPlain (processor, "key_on", 1.0f);
        expectPlain (processor, "key_root", 4.0f);
        expectPlain (processor, "key_scale", 2.0f);
        expectPlain (processor, "key_link", 0.0f);
        // Both locks set before the loop must still be on, and a sample of the others must still
        // be off: applying a preset neither clears nor adds locks.
        EXPECT_TRUE (processor.macroLocks[1] && processor.macroLocks[6]);
        EXPECT_FALSE (processor.macroLocks[0] || processor.macroLocks[2] || processor.macroLocks[7]);

        for (int osc = 0; osc < 3; ++osc)
        {
            // Oscillators the recipe loads are skipped, since their slot is meant to be replaced.
            if (! loads.loaded[osc])
            {
                // Compares pointers, not audio: the very same slot object must still be there, so
                // even an identical copy would fail.
                EXPECT_EQ (processor.sampleSlots[osc], held[osc]) << "oscillator " << osc;
            }
        }
    }
}

// Each preset is applied, disturbed and applied again, and the two snapshots must match. A value
// that a preset neither resets nor writes would keep the disturbance and show up as a difference.
TEST (FactoryPresetApply, ApplyingAPresetAgainGivesTheSamePatch)
{
    AmbergroveProcessor processor;
    // Also used to wrap the choice of the preset in between. With 48 presets, preset 40 is
    // followed by (40 + 19) % 48 = 11, so the one in between is always a different preset.
    const auto count = (int) ag::factoryPresets().size();

    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (ag::factoryPresets()[(size_t) i].name.toStdString());
        processor.applyFactoryPreset (i);
        const auto first = PatchState::of (processor);

        // Another preset and a few hand edits in between.
        processor.applyFactoryPreset ((i + 19) % count);
        // The edits cover a parameter, an LFO grid cell and a clip step. Step 40 lies past the
        // sixteen steps that Rolling Sequence writes, so there only the reset can bring it back.
        processor.setParameterValue ("oC_gsize", 7.0f);
        processor.patternData.grids[1][3].store (0.25f);
        processor.patternData.clips[0][40].pitch.store (-5.0f);
        processor.applyFactoryPreset (i);
        const auto second = PatchState::of (processor);

        // Exact equality is right here, unlike in expectPlain: both snapshots come from the same
        // writes through the same conversion, so they round the same way.
        EXPECT_EQ (first.values, second.values);
        EXPECT_EQ (first.pattern, second.pattern);
        EXPECT_EQ (first.labels, second.labels);

        // Oscillators the recipe does not load keep whatever the preset in between left there.
        LoadRecorder loads;
        ag::factoryPresets()[(size_t) i].recipe (loads);
        for (int osc = 0; osc < 3; ++osc)
        {
            if (loads.loaded[osc])
            {
                // Compares the audio itself, because loading a sample twice may well produce two
                // separate slot objects.
                EXPECT_EQ (first.sampleAudio[(size_t) osc], second.sampleAudio[(size_t) osc]) << "oscillator " << osc;
            }
        }
    }
}

// Starts from a known preset with one hand edit, then asks for programs outside the list. The
// request must be ignored completely, not clamped to the first or last preset.
TEST (FactoryPresetApply, OutOfRangeProgramsChangeNothing)
{
    AmbergroveProcessor processor;
    processor.applyFactoryPreset (31);
    // The edit makes the patch differ from a plain Acid Line. If a bad index led to preset 31
    // being applied again, the cutoff would change and the comparison would fail.
    processor.setParameterValue ("f1_cutoff", 1234.0f);
    const auto before = PatchState::of (processor);

    int calls = 0;
    // Installed after the valid preset was applied, so the counter sees only the out-of-range
    // calls.
    processor.onPresetChanged = [&calls] { ++calls; };
    // One below the first index, the first one past the end (the list runs from 0 to 47), and one
    // far beyond it.
    for (int index : { -1, 48, 1000 })
        processor.applyFactoryPreset (index);

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (PatchState::of (processor).values, before.values);
    EXPECT_EQ (processor.presetName, "Acid Line");
    EXPECT_EQ (processor.currentProgram.load(), 31);
}

// Values each recipe writes, as the processor holds them afterwards. Choices and wavetables carry
// the name they stand for, so an index that means another entry shows.
TEST (FactoryPresetApply, RecipesWriteTheirValues)
{
    const struct Spot
    {
        const char* preset;
        const char* id;
        // Plain units, or the index for a choice. The explicit float casts on the
        // destinationNumber rows are needed: that result is known only at run time, and braces do
        // not allow an implicit int to float conversion for it.
        float value;
        // Left null for numbers and switches, in which case only the value is compared.
        const char* choice = nullptr;
    } spots[] = {
        // Atmos
        { "Warehouse Fog", "oA_table", 50, "Air Noise 3" }, { "Warehouse Fog", "oB_table", 17, "Vocal 2" },
        { "Warehouse Fog", "oB_oct", -1 }, { "Warehouse Fog", "f1_type", 1, "Low 24" },
        { "Warehouse Fog", "fxM_rev_mix", 0.45f }, { "Warehouse Fog", "fxM_rev_type", 3, "Vast" },
        { "Warehouse Fog", "m2", 0.6f }, { "Warehouse Fog", "m3", 0.4f }, { "Warehouse Fog", "e1_d", 2 },
        { "Warehouse Fog", "mx11_src", 0 },
        { "Dawn Over Berlin", "oA_table", 34, "Organ 3" }, { "Dawn Over Berlin", "oB_semi", 7 },
        { "Dawn Over Berlin", "oB_uni", 3 }, { "Dawn Over Berlin", "l2_sync", 0 },
        { "Dawn Over Berlin", "l2_rate", 0.08f }, { "Dawn Over Berlin", "l2_shape", 6, "Smooth Random" },
        { "Dawn Over Berlin", "mx11_src", 6, "LFO 2" }, { "Dawn Over Berlin", "mx11_amt", 0.15f },
        { "Dawn Over Berlin", "fxM_dly_mix", 0.2f }, { "Dawn Over Berlin", "fxM_dly_mode", 1, "Ping-Pong" },
        { "Dawn Over Berlin", "fxM_dly_time", 2, "3/16" },
        { "Cathedral Void", "oA_table", 99, "Odd Even 4" }, { "Cathedral Void", "oC_mode", 3, "Granular" },
        { "Cathedral Void", "oC_gsize", 400 }, { "Cathedral Void", "oC_gdens", 25 }, { "Cathedral Void", "fxM_rev_size", 1 },
        { "Submerged", "oA_table", 44, "Reso Sweep 5" }, { "Submerged", "l2_div", 2, "2 bars" },
        { "Submerged", "fxM_phas_on", 1 }, { "Submerged", "fxM_phas_rate", 0.1f }, { "Submerged", "fxM_dly_fb", 0.55f },
        { "Neon Haze", "oA_table", 12, "PWM 5" }, { "Neon Haze", "oB_table", 90, "Bell 3" }, { "Neon Haze", "oA_uni", 7 },
        { "Neon Haze", "fxM_chor_mix", 0.7f },
        { "Rain On Concrete", "oA_level", 0.4f }, { "Rain On Concrete", "oA_pos", 0.1f },
        { "Rain On Concrete", "oC_skey", 0 }, { "Rain On Concrete", "oC_gspray", 0.6f },
        { "Rain On Concrete", "fxM_rev_type", 2, "Hall" },
        // Textures
        { "Granular Dust", "oA_on", 0 }, { "Granular Dust", "oC_on", 1 }, { "Granular Dust", "oC_gsize", 60 },
        { "Granular Dust", "oC_gpitch", 0.3f }, { "Granular Dust", "l2_shape", 8, "Lorenz Chaos" },
        { "Granular Dust", "mx11_dst", (float) destinationNumber ("oC_pos") },
        { "Choir Cloud", "oA_on", 0 }, { "Choir Cloud", "oC_gsize", 300 }, { "Choir Cloud", "l2_rate", 0.15f },
        { "Choir Cloud", "mx11_amt", 0.5f },
        { "Rusted Machinery", "oA_table", 29, "Metal FM 6" }, { "Rusted Machinery", "oA_w1type", 8, "Quantize" },
        { "Rusted Machinery", "oC_grev", 0.5f }, { "Rusted Machinery", "f1_type", 8, "Comb -" },
        { "Rusted Machinery", "f1_cutoff", 220 }, { "Rusted Machinery", "fxM_shift_amt", 0.08f },
        { "Rusted Machinery", "m4", 0.3f },
        { "Spectral Ghost", "oA_mode", 4, "Spectral" }, { "Spectral Ghost", "oA_partials", 0.7f },
        { "Spectral Ghost", "oA_transient", 0 }, { "Spectral Ghost", "l2_div", 1, "4 bars" },
        { "Bit Rain", "e1_d", 0.3f }, { "Bit Rain", "e1_s", 0.2f }, { "Bit Rain", "oA_table", 75, "Crush 4" },
        { "Bit Rain", "oA_w1type", 18, "Bitcrush" }, { "Bit Rain", "arp_mode", 3, "Random" },
        { "Bit Rain", "arp_rate", 3, "1/32" }, { "Bit Rain", "arp_oct", 3 }, { "Bit Rain", "arp_gate", 0.3f },
        { "Tape Memory", "oA_mode", 1, "Sample" }, { "Tape Memory", "oA_slstart", 0.2f }, { "Tape Memory", "oA_slend", 0.8f },
        { "Tape Memory", "mx11_dst", (float) destinationNumber ("oA_srate") }, { "Tape Memory", "mx11_amt", 0.03f },
        { "Tape Memory", "fxM_dly_mode", 2, "Tape" },
        // Synths
        { "Detroit Strings", "oA_pos", 0.66f }, { "Detroit Strings", "oA_uni", 6 }, { "Detroit Strings", "f1_cutoff", 2800 },
        { "Detroit Strings", "fxM_chor_on", 1 }, { "Detroit Strings", "mx11_src", 0 },
        { "Supersaw Wall", "oA_table", 2, "Analog 3" }, { "Supersaw Wall", "oA_uni", 8 }, { "Supersaw Wall", "oB_oct", -1 },
        { "Supersaw Wall", "e1_a", 0.05f }, { "Supersaw Wall", "e1_r", 0.8f },
        { "Glass Keys", "e1_a", 0.002f }, { "Glass Keys", "e1_d", 1.2f }, { "Glass Keys", "oA_table", 89, "Bell 2" },
        { "Glass Keys", "fxM_rev_type", 1, "Plate" },
        { "Warm Poly", "oB_table", 8, "PWM 1" }, { "Warm Poly", "oB_fine", 8 }, { "Warm Poly", "f1_type", 11, "Vintage Ladder" },
        { "Warm Poly", "f1_env", 0.35f }, { "Warm Poly", "e2_d", 0.6f }, { "Warm Poly", "mx11_src", 0 },
        { "FM Crystal", "oA_w1type", 10, "FM from B" }, { "FM Crystal", "oB_on", 1 }, { "FM Crystal", "oB_level", 0 },
        { "FM Crystal", "e3_d", 1 }, { "FM Crystal", "mx11_src", 3, "Env 3" },
        { "FM Crystal", "mx11_dst", (float) destinationNumber ("oA_w1amt") },
        { "Vowel Pad", "oA_table", 19, "Vocal 4" }, { "Vowel Pad", "f1_type", 15, "Formant Vowel" },
        { "Vowel Pad", "l2_shape", 1, "Triangle" }, { "Vowel Pad", "f1_cutoff", 400 },
        // Drones
        { "Infinite Hum", "oB_table", 41, "Reso Sweep 2" }, { "Infinite Hum", "drift", 0.6f },
        { "Infinite Hum", "l2_shape", 9, "Rossler Chaos" }, { "Infinite Hum", "mx11_dst", (float) destinationNumber ("oB_pos") },
        { "Lorenz Engine", "oA_table", 113, "Random Harm 2" }, { "Lorenz Engine", "l3_rate", 0.3f },
        { "Lorenz Engine", "mx12_src", 7, "LFO 3" }, { "Lorenz Engine", "mx12_amt", 0.25f },
        { "Lorenz Engine", "f1_cutoff", 900 },
        { "Power Station", "oA_table", 66, "Fold 3" }, { "Power Station", "oA_oct", -2 },
        { "Power Station", "oA_w1type", 16, "Tube Drive" }, { "Power Station", "sub_oct", 0, "0 Oct" },
        { "Power Station", "m4", 0.4f },
        { "Comb Resonance", "oA_on", 0 }, { "Comb Resonance", "noise_type", 0, "White" },
        { "Comb Resonance", "f1_type", 7, "Comb +" }, { "Comb Resonance", "f1_cutoff", 110 }, { "Comb Resonance", "f1_res", 0.95f },
        { "Comb Resonance", "f2_on", 1 }, { "Comb Resonance", "f2_type", 0, "Low 12" },
        { "Comb Resonance", "f_routing", 1, "Series (1 > 2)" },
        { "Spectral Choir Drone", "oA_mode", 4, "Spectral" }, { "Spectral Choir Drone", "oB_mode", 4, "Spectral" },
        { "Spectral Choir Drone", "oB_oct", -1 }, { "Spectral Choir Drone", "oB_transient", 0 },
        { "Spectral Choir Drone", "drift", 0.4f },
        { "Dark Matter", "oA_table", 48, "Air Noise 1" }, { "Dark Matter", "e1_a", 5 }, { "Dark Matter", "e1_r", 9 },
        { "Dark Matter", "l2_rate", 0.05f }, { "Dark Matter", "fxM_rev_mix", 0.6f },
        // Grooves
        { "Chord Gate 128", "gate_on", 1 }, { "Chord Gate 128", "gate_pat", 2, "Rolling" },
        { "Chord Gate 128", "gate_smooth", 0.15f }, { "Chord Gate 128", "mx11_src", 0 },
        { "Dub Stab Machine", "arp_mode", 5, "Chord" }, { "Dub Stab Machine", "arp_rate", 1, "1/8" },
        { "Dub Stab Machine", "arp_swing", 0.3f }, { "Dub Stab Machine", "fxM_dly_fb", 0.7f },
        { "Rolling Sequence", "oA_table", 10, "PWM 3" }, { "Rolling Sequence", "mono", 1 },
        { "Rolling Sequence", "f1_type", 12, "Acid Diode" }, { "Rolling Sequence", "seq_on", 1 },
        { "Rolling Sequence", "seq_length", 16 }, { "Rolling Sequence", "mx11_src", 34, "Seq Mod A" },
        { "Hypnotic Loop", "oA_table", 25, "Metal FM 2" }, { "Hypnotic Loop", "arp_mode", 0, "Up" },
        { "Hypnotic Loop", "arp_rate", 2, "1/16" }, { "Hypnotic Loop", "arp_oct", 2 }, { "Hypnotic Loop", "f1_env", 0.3f },
        { "Pumping Pad", "oA_table", 35, "Organ 4" }, { "Pumping Pad", "gate_pat", 1, "Offbeat" },
        { "Pumping Pad", "gate_rate", 0, "1/8" }, { "Pumping Pad", "gate_depth", 0.85f }, { "Pumping Pad", "mx11_src", 0 },
        { "Broken Grid", "oA_table", 58, "Sync 3" }, { "Broken Grid", "l2_shape", 7, "Grid (Draw)" },
        { "Broken Grid", "l2_steps", 16 }, { "Broken Grid", "l2_mode", 0, "Free" }, { "Broken Grid", "f1_cutoff", 800 },
        // Bass
        { "Rumble Sub", "mono", 1 }, { "Rumble Sub", "oA_on", 0 }, { "Rumble Sub", "sub_level", 0.9f },
        { "Rumble Sub", "sub_route", 0, "Filter 1" }, { "Rumble Sub", "fxM_util_mono", 150 }, { "Rumble Sub", "oA_rand", 0 },
        { "Rumble Sub", "fxM_rev_mix", 0 },
        { "Acid Line", "mono", 1 }, { "Acid Line", "glide", 0.06f }, { "Acid Line", "f1_res", 0.75f },
        { "Acid Line", "f1_env", 0.55f }, { "Acid Line", "f1_drive", 0.3f }, { "Acid Line", "e1_r", 0.08f },
        { "Reese Pressure", "mono", 1 }, { "Reese Pressure", "e1_d", 1 }, { "Reese Pressure", "e1_s", 1 },
        { "Reese Pressure", "oB_fine", 18 }, { "Reese Pressure", "l2_div", 4, "1/2" },
        { "Reese Pressure", "fxM_util_mono", 120 },
        { "Rolling Kick Bass", "mono", 1 }, { "Rolling Kick Bass", "sub_oct", 1, "-1 Oct" },
        { "Rolling Kick Bass", "sub_shape", 1, "Triangle" }, { "Rolling Kick Bass", "arp_on", 1 },
        { "Rolling Kick Bass", "arp_rate", 2, "1/16" }, { "Rolling Kick Bass", "e2_d", 0.08f },
        { "Wobble Warehouse", "mono", 1 }, { "Wobble Warehouse", "oA_table", 65, "Fold 2" },
        { "Wobble Warehouse", "l2_div", 6, "1/8" }, { "Wobble Warehouse", "mx12_dst", (float) destinationNumber ("oA_pos") },
        { "Wobble Warehouse", "mx12_amt", 0.3f }, { "Wobble Warehouse", "m4", 0.2f },
        { "Industrial Growl", "mono", 1 }, { "Industrial Growl", "oA_table", 83, "Phase Dist 4" },
        { "Industrial Growl", "oA_w1type", 17, "Wavefold" }, { "Industrial Growl", "oA_w2type", 14, "Ring from B" },
        { "Industrial Growl", "f1_type", 13, "Screamer" }, { "Industrial Growl", "m4", 0.5f },
        // Leads & Stabs
        { "Rave Stab", "oA_table", 3, "Analog 4" }, { "Rave Stab", "oB_table", 35, "Organ 4" }, { "Rave Stab", "oB_semi", 12 },
        { "Rave Stab", "e1_s", 0 },
        { "Hoover Scream", "oA_table", 11, "PWM 4" }, { "Hoover Scream", "oA_w1type", 4, "PWM" },
        { "Hoover Scream", "glide", 0.15f }, { "Hoover Scream", "mx11_dst", (float) destinationNumber ("oA_semi") },
        { "Hoover Scream", "mx11_amt", -0.03f }, { "Hoover Scream", "e3_a", 0.3f },
        { "Sync Lead", "oA_w1type", 1, "Sync" }, { "Sync Lead", "e3_d", 0.5f }, { "Sync Lead", "mx11_amt", 0.5f },
        { "Sync Lead", "fxM_dly_mix", 0.2f },
        { "Metallic Pluck", "oA_table", 27, "Metal FM 4" }, { "Metallic Pluck", "f1_type", 9, "Comb Flange" },
        { "Metallic Pluck", "f1_key", 1 }, { "Metallic Pluck", "f1_mix", 0.5f },
        { "Metallic Pluck", "mx11_dst", (float) destinationNumber ("oA_pos") },
        { "Minimal Blip", "oA_pos", 0 }, { "Minimal Blip", "oA_oct", 1 }, { "Minimal Blip", "f1_on", 0 },
        { "Minimal Blip", "fxM_rev_mix", 0.25f },
        { "Chord Memory", "oB_semi", 3 }, { "Chord Memory", "oC_on", 1 }, { "Chord Memory", "oC_mode", 0, "Wavetable" },
        { "Chord Memory", "oC_table", 0, "Analog 1" }, { "Chord Memory", "oC_semi", 7 }, { "Chord Memory", "oC_level", 0.7f },
        // FX
        { "Riser 8 Bars", "oA_on", 0 }, { "Riser 8 Bars", "noise_level", 0.8f }, { "Riser 8 Bars", "f1_type", 4, "Band" },
        { "Riser 8 Bars", "l2_shape", 2, "Saw Up" }, { "Riser 8 Bars", "l2_sync", 1 }, { "Riser 8 Bars", "l2_div", 0, "8 bars" },
        { "Riser 8 Bars", "l2_mode", 2, "One-Shot" }, { "Riser 8 Bars", "mx11_amt", 0.6f },
        { "Downlifter", "oA_table", 52, "Air Noise 5" }, { "Downlifter", "e3_d", 3 }, { "Downlifter", "e3_s", 0 },
        { "Downlifter", "mx11_dst", (float) destinationNumber ("oA_semi") },
        { "Downlifter", "mx12_dst", (float) destinationNumber ("f1_cutoff") }, { "Downlifter", "mx12_amt", 0.5f },
        { "Tape Stop Hit", "oA_mode", 1, "Sample" }, { "Tape Stop Hit", "oA_sloop", 0 }, { "Tape Stop Hit", "e3_a", 1.2f },
        { "Tape Stop Hit", "e3_curve", 0.5f }, { "Tape Stop Hit", "mx11_amt", -0.5f }, { "Tape Stop Hit", "oA_srate", 1 },
        { "Tape Stop Hit", "f1_on", 0 },
        { "Laser Zap", "oA_oct", 2 }, { "Laser Zap", "e3_d", 0.25f }, { "Laser Zap", "mx11_amt", 0.5f },
        { "Laser Zap", "fxM_dly_fb", 0.6f },
        { "Drum Slicer", "oA_mode", 1, "Sample" }, { "Drum Slicer", "oA_sslices", 1, "Auto (transients)" },
        { "Drum Slicer", "e1_r", 0.05f }, { "Drum Slicer", "fxM_rev_mix", 0.1f },
        { "Bode Swirl", "fxM_shift_on", 1 }, { "Bode Swirl", "fxM_shift_mode", 2, "Bode Stereo" },
        { "Bode Swirl", "fxM_shift_amt", 0.05f }, { "Bode Swirl", "fxM_shift_mix", 0.6f }, { "Bode Swirl", "fxM_dly_fb", 0.7f },
    };

    AmbergroveProcessor processor;
    const auto& table = ag::getParameterTable();
    // Name of the preset now in the processor. Rows of one preset stand together, so it is applied
    // once for the group: the ten Warehouse Fog rows cost one call. A row placed elsewhere would
    // still work, at the price of another apply.
    juce::String applied;

    for (const auto& spot : spots)
    {
        if (applied != spot.preset)
        {
            const int index = presetIndex (spot.preset);
            // Stops the test on a misspelled or renamed preset. Going on with -1 would change
            // nothing, and the rows would be compared with the previous preset's values.
            ASSERT_GE (index, 0) << spot.preset;
            processor.applyFactoryPreset (index);
            applied = spot.preset;
        }

        SCOPED_TRACE (spot.preset);
        expectPlain (processor, spot.id, spot.value);

        if (spot.choice != nullptr)
        {
            const auto& def = table.entries[(size_t) table.indexOf (spot.id)];
            // Must hold before the choices are indexed, since only a choice parameter has names to
            // look up.
            ASSERT_EQ (def.kind, ag::ParameterKind::Choice) << spot.id;
            // Ties the number to its meaning: f1_type 12 in Rolling Sequence has to read Acid
            // Diode. If an entry were inserted earlier in the list, the value check would still
            // pass and this one would fail.
            EXPECT_EQ (def.choices[juce::roundToInt (spot.value)], spot.choice) << spot.id;
        }
    }
}

// Checks every step of every clip, not just the written ones, so a recipe that wrote too far or
// into the wrong clip is noticed.
TEST (FactoryPresetApply, RollingSequenceWritesClipAsFirstSixteenSteps)
{
    AmbergroveProcessor processor;
    processor.patternData.clips[0][20].pitch.store (3.0f); // must go back to its default
    processor.applyFactoryPreset (presetIndex ("Rolling Sequence"));

    // A separate pattern filled by setDefaults serves as the reference for everything the recipe
    // should leave alone.
    ag::PatternData defaults;
    defaults.setDefaults();
    const float pitches[16] = { 0, 0, 12, 0, 0, 7, 0, 12, 0, 0, 10, 0, 0, 7, 12, 0 };

    for (int c = 0; c < ag::kNumClips; ++c)
        for (int s = 0; s < ag::kClipSteps; ++s)
        {
            const auto& step = processor.patternData.clips[c][s];
            const auto& reset = defaults.clips[c][s];
            // Only steps 0 to 15 of the first clip belong to the recipe. Step 5 must hold pitch 7,
            // while step 20, changed above, must be back at its default.
            const bool written = c == 0 && s < 16;
            SCOPED_TRACE ("clip " + std::to_string (c) + " step " + std::to_string (s));
            EXPECT_EQ (step.on.load(), written ? 1.0f : reset.on.load());
            EXPECT_EQ (step.pitch.load(), written ? pitches[s] : reset.pitch.load());
            EXPECT_EQ (step.length.load(), written ? 0.4f : reset.length.load());
            // The recipe sets on, pitch and length only; velocity and both mod values must stay at
            // their defaults even on the steps it writes.
            EXPECT_EQ (step.velocity.load(), reset.velocity.load());
            EXPECT_EQ (step.modA.load(), reset.modA.load());
            EXPECT_EQ (step.modB.load(), reset.modB.load());
        }

    // A literal, because the loop above compares velocity only with setDefaults and would follow
    // any change made there.
    EXPECT_EQ (processor.patternData.clips[0][2].velocity.load(), 0.7f);
    EXPECT_EQ (processor.patternData.clips[0][3].on.load(), 1.0f) << "a rest of the default clip is now a note";
    // Writing the clip must leave every LFO grid at its defaults.
    for (int g = 0; g < ag::kNumLfos; ++g)
        for (int s = 0; s < ag::kGridSteps; ++s)
            EXPECT_EQ (processor.patternData.grids[g][s].load(), defaults.grids[g][s].load());
}

TEST (FactoryPresetApply, BrokenGridDrawsTheFirstSixteenCellsOfLfo2)
{
    AmbergroveProcessor processor;
    // Cell 30 is past the sixteen the recipe draws, so only the reset can remove this value.
    processor.patternData.grids[1][30].store (0.9f);
    processor.applyFactoryPreset (presetIndex ("Broken Grid"));

    ag::PatternData defaults;
    defaults.setDefaults();
    // Grid index 1 is LFO 2, counting from 0. Cell 2 must hold 0.6 and cell 15 must hold 0.2; from
    // cell 16 on the defaults apply.
    const float cells[16] = { 1, 0, 0.6f, 0, 1, 0.3f, 0, 0.8f, 0, 1, 0, 0.5f, 1, 0, 0.7f, 0.2f };

    for (int g = 0; g < ag::kNumLfos; ++g)
        for (int s = 0; s < ag::kGridSteps; ++s)
            EXPECT_EQ (processor.patternData.grids[g][s].load(),
                       g == 1 && s < 16 ? cells[s] : defaults.grids[g][s].load())
                << "grid " << g << " step " << s;

    for (int c = 0; c < ag::kNumClips; ++c)
        for (int s = 0; s < ag::kClipSteps; ++s)
            EXPECT_EQ (processor.patternData.clips[c][s].on.load(), defaults.clips[c][s].on.load());

    // The step count must match the number of cells drawn, or the LFO would run on into default
    // cells or stop short of the pattern.
    EXPECT_EQ (plainValue (processor, "l2_steps"), 16.0f);
}

// A held chord through every preset. The output must stay finite and inside the limiter's
// ceiling, 0.8 + 0.2 x softClip (4.5). Every preset must also be heard whenever the init patch
// is: with a silent engine neither is, so the check waits for the engine that sounds.
TEST (FactoryPresetApply, EveryPresetPlaysAHeldChordSafely)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // The cast applies before the division, so this is 96000 / 512 = 187 whole blocks, or 95744
    // samples, just under two seconds.
    constexpr int blocks = (int) (2.0 * rate) / block;
    // Works out the ceiling once. For x = 4.5 the fraction is 212.625 / 209.25, about 1.016, which
    // gives a limit of about 1.003, slightly above full scale.
    const float limit = [] {
        const float x = 4.5f;
        return 0.8f + 0.2f * (x * (x * x + 27.0f) / (9.0f * x * x + 27.0f));
    }();

    AmbergroveProcessor processor;
    processor.prepareToPlay (rate, block);

    // Plays the chord for the full time, then releases it, and returns whether every sample was
    // finite. The peak comes back through the argument and is reset on each call, so the same
    // processor can be used for one patch after another.
    auto playChord = [&] (float& peakOut) {
        juce::AudioBuffer<float> buffer (2, block);
        peakOut = 0.0f;
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
            {
                // Sent at sample 0, with the notes at sample 1, so the new chord starts after the
                // silencing and cannot be cut off by it.
                midi.addEvent (juce::MidiMessage::allSoundOff (1), 0); // nothing of the last patch rings on
                for (int note : { 48, 60, 63, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 1);
            }
            // processBlock works in place, so without this the previous output would be handed
            // back in as input.
            buffer.clear();
            processor.processBlock (buffer, midi);
            // Once false it stays false. It is tracked apart from the peak because std::max keeps
            // its first argument when the second is NaN, so a bad block might not show in the
            // peak.
            finite = finite && ag::test::allFinite (buffer);
            peakOut = std::max (peakOut, ag::test::peak (buffer));
        }
        // One extra block releases the notes. It counts towards the finite check but not towards
        // the peak.
        juce::MidiBuffer off;
        for (int note : { 48, 60, 63, 67 })
            off.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        buffer.clear();
        processor.processBlock (buffer, off);
        return finite && ag::test::allFinite (buffer);
    };

    processor.initPatch();
    float initPeak = 0.0f;
    ASSERT_TRUE (playChord (initPeak));
    // Measured with the same chord and threshold as the presets, 0.001 or -60 dB. If the init
    // patch stays below it, the loop still checks finiteness and the ceiling but not audibility.
    const bool engineSounds = initPeak > 1.0e-3f;

    const auto& presets = ag::factoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        SCOPED_TRACE (presets[(size_t) i].name.toStdString());
        // Applied to the running processor without another prepareToPlay, as when a user changes
        // presets while the host is playing.
        processor.applyFactoryPreset (i);
        float peak = 0.0f;
        EXPECT_TRUE (playChord (peak));
        EXPECT_LE (peak, limit);
        if (engineSounds)
        {
            EXPECT_GT (peak, 1.0e-3f) << "silent while the init patch sounds";
        }
    }
}
