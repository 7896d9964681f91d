// Described, surprise and shuffled patches. Each draw order is part of the behaviour: the same
// description must give the same patch in every version, so draws are made even where a
// parameter happens to be missing.

#include "../processor/AmbergroveProcessor.h"
#include "FactoryPresets.h"
#include "PromptParser.h"
#include "TextCase.h"

// Picks one factory preset as a base by scoring names against the typed words, applies it, then
// lays the parsed macro targets and a new name on top. The returned text tells the user what
// happened.
juce::String AmbergroveProcessor::makePromptPreset (const juce::String& description)
{
    const auto parsed = ag::parsePrompt (description);
    const auto lower = ag::lowerCaseText (description);

    juce::StringArray scoringTokens;
    scoringTokens.addTokens (lower, " ,.", "");

    // Seeding from the lower-cased text makes the draws below repeat for the same description,
    // whatever its capitals. Spaces count, since the text is hashed untrimmed.
    juce::Random random ((juce::int64) lower.hashCode64());

    const auto& presets = ag::factoryPresets();
    int best = -1;
    float bestScore = -1.0f;
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        const auto& preset = presets[(size_t) i];
        if (parsed.category != -1 && parsed.category != preset.category)
            continue;

        // The jitter stays below 0.5 and a matching word adds 1, so it only decides between
        // presets with equal matches: 0 matches with 0.49 still loses to 1 match with 0.01. A word
        // typed twice scores twice.
        float score = 0.5f * random.nextFloat();
        const auto name = ag::lowerCaseText (preset.name);
        for (const auto& token : scoringTokens)
            if (token.length() >= 3 && name.indexOf (token) >= 0)
                score += 1.0f;

        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }

    // Reached when no preset has the parsed category; the current patch is still untouched here.
    if (best < 0)
        return "Try words like: dark rolling bass, huge airy pad, short gritty stab.";

    // Has to come before the macro and name writes, because it replaces every non-key parameter
    // and the preset name.
    applyFactoryPreset (best);
    hostPrograms.patchIsCustom(); // the host can select that program again to get it unchanged

    // A negative trait was not mentioned, so that macro keeps the preset's own value.
    for (int i = 0; i < 8; ++i)
        if (parsed.traits[i] >= 0.0f)
            setParameterValue ("m" + juce::String (i + 1), parsed.traits[i]);

    auto name = description.trim().substring (0, 40);
    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = ag::upperCaseText (name.substring (0, 1)) + name.substring (1);
    }

    // applyFactoryPreset already notified once, while the factory name was showing; this call lets
    // listeners pick up the typed name and the macros.
    if (onPresetChanged)
        onPresetChanged();

    const auto& chosen = presets[(size_t) best].name;
    if (! parsed.words.isEmpty())
        return "Made from \"" + parsed.words.joinIntoString (", ") + "\", starting from " + chosen
               + ". Tweak the big knobs to taste.";

    return "Started from " + chosen
           + ". Words I know: dark, bright, rolling, huge, dry, gritty, clean, wide, slow, punchy, long, short, "
             "airy - and bass, pad, lead, drone, groove, texture, fx.";
}

void AmbergroveProcessor::makeSurprisePreset (int category)
{
    juce::Random random;
    makeSurprisePreset (category, random);
}

void AmbergroveProcessor::makeSurprisePreset (int category, juce::Random& random)
{
    // A category restored from an old file or a bad call must not leave nothing to pick from.
    if (category < 0 || category > 7)
        category = -1;

    const auto& presets = ag::factoryPresets();
    std::vector<int> candidates;
    candidates.reserve (presets.size());
    for (int i = 0; i < (int) presets.size(); ++i)
        if (category < 0 || presets[(size_t) i].category == category)
            candidates.push_back (i);

    if (candidates.empty())
        return;

    // One draw over the filtered list gives each candidate the same chance.
    applyFactoryPreset (candidates[(size_t) random.nextInt ((int) candidates.size())]);
    hostPrograms.patchIsCustom();

    setParameterValue ("oA_table", (float) random.nextInt (128));
    setParameterValue ("oA_pos", random.nextFloat());

    // When this fails, oscillator B stays as the chosen preset left it and its three draws are not
    // taken.
    if (random.nextBool())
    {
        setParameterValue ("oB_on", 1.0f);
        setParameterValue ("oB_table", (float) random.nextInt (128));
        setParameterValue ("oB_semi", (float) ag::surpriseOscBSemitones[random.nextInt (8)]);
        setParameterValue ("oB_level", 0.2f + 0.5f * random.nextFloat());
    }

    if (random.nextFloat() < 0.4f)
    {
        // Gives types 1 to 19, never 0, with an amount from 0.1 up to 0.5.
        setParameterValue ("oA_w1type", (float) (1 + random.nextInt (19)));
        setParameterValue ("oA_w1amt", 0.1f + 0.4f * random.nextFloat());
    }

    setParameterValue ("f1_type", (float) ag::surpriseFilterTypes[random.nextInt (8)]);
    setParameterValue ("f1_res", 0.6f * random.nextFloat());
    setParameterValue ("l1_div", (float) random.nextInt (8));
    setParameterValue ("m2", 0.8f * random.nextFloat());
    setParameterValue ("m3", 0.6f * random.nextFloat());
    setParameterValue ("drift", 0.4f * random.nextFloat());

    {
        const juce::ScopedLock lock (patchInfoLock);
        presetName = "Surprise " + juce::String (100 + random.nextInt (900));
    }

    if (onPresetChanged)
        onPresetChanged();
}

void AmbergroveProcessor::randomiseMacros()
{
    juce::Random random;
    randomiseMacros (random);
}

// Locked macros keep their values and take no draws.
void AmbergroveProcessor::randomiseMacros (juce::Random& random)
{
    for (int i = 0; i < 8; ++i)
    {
        const auto id = "m" + juce::String (i + 1);
        if (macroLocks[i] || parameters.getParameter (id) == nullptr)
            continue;

        const float r1 = random.nextFloat();
        const float r2 = random.nextFloat();
        // Summing two draws favours the middle: 0.25 and 0.5 give 0.5 + 0.6 x -0.25 = 0.35. The
        // raw range is -0.1 to 1.1, hence the clamp.
        setParameterValue (id, juce::jlimit (0.0f, 1.0f, 0.5f + 0.6f * (r1 + r2 - 1.0f)));
    }
}
