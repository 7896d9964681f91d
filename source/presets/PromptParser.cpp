/*
 * Turns free text into a category and macro targets by looking up whole words in fixed tables.
 * parsePrompt() lower-cases and splits the text, then walks the words from left to right. Boost
 * and soften words set flags that change the next ordinary word's target. The tables at the end of
 * the list serve the surprise patches instead.
 */
#include "PromptParser.h"

#include "TextCase.h"
#include "../engine/ChoiceTypes.h"

#include <algorithm>
#include <iterator>

namespace ag
{

// Words must be lower case, since the text is lower-cased before an exact comparison. The array
// size is repeated in the header, so both change together when a word is added.
const PromptCategoryWord promptCategoryWords[61] = {
    { "pad", 0 },        { "pads", 0 },      { "atmos", 0 },     { "atmosphere", 0 }, { "ambient", 0 },
    { "ambience", 0 },   { "dub", 0 },       { "chord", 0 },     { "chords", 0 },
    { "texture", 1 },    { "textures", 1 },  { "granular", 1 },  { "noise", 1 },      { "grain", 1 },
    { "grains", 1 },     { "field", 1 },
    { "synth", 2 },      { "synths", 2 },    { "poly", 2 },      { "keys", 2 },       { "analog", 2 },
    { "analogue", 2 },
    { "drone", 3 },      { "drones", 3 },    { "hum", 3 },       { "sustained", 3 },  { "endless", 3 },
    { "groove", 4 },     { "grooves", 4 },   { "rhythm", 4 },    { "rhythmic", 4 },   { "pulse", 4 },
    { "pulsing", 4 },    { "sequence", 4 },  { "arp", 4 },       { "loop", 4 },
    { "bass", 5 },       { "bassline", 5 },  { "sub", 5 },       { "low", 5 },        { "rumble", 5 },
    { "reese", 5 },      { "acid", 5 },
    { "lead", 6 },       { "leads", 6 },     { "stab", 6 },      { "stabs", 6 },      { "pluck", 6 },
    { "plucks", 6 },     { "hook", 6 },      { "melody", 6 },    { "bleep", 6 },
    { "fx", 7 },         { "effect", 7 },    { "riser", 7 },     { "rise", 7 },       { "sweep", 7 },
    { "impact", 7 },     { "whoosh", 7 },    { "transition", 7 }, { "siren", 7 },
};

// The second value is the macro number less one, the third its target from 0 to 1. For example,
// "dark" sends m1 to 0.15.
const PromptTraitWord promptTraitWords[83] = {
    { "dark", 0, 0.15f },       { "deep", 0, 0.25f },      { "muffled", 0, 0.1f },    { "warm", 0, 0.35f },
    { "murky", 0, 0.15f },      { "underwater", 0, 0.1f }, { "bright", 0, 0.85f },    { "shiny", 0, 0.85f },
    { "crisp", 0, 0.8f },       { "sharp", 0, 0.8f },      { "glassy", 0, 0.85f },    { "metallic", 0, 0.75f },
    { "moving", 1, 0.75f },     { "evolving", 1, 0.85f },  { "rolling", 1, 0.7f },    { "wobbly", 1, 0.85f },
    { "wobble", 1, 0.85f },     { "swirling", 1, 0.8f },   { "morphing", 1, 0.85f },  { "alive", 1, 0.7f },
    { "static", 1, 0.05f },     { "still", 1, 0.05f },     { "steady", 1, 0.15f },
    { "huge", 2, 0.9f },        { "big", 2, 0.75f },       { "spacious", 2, 0.85f },  { "cathedral", 2, 0.95f },
    { "cavernous", 2, 0.95f },  { "reverb", 2, 0.8f },     { "echo", 2, 0.75f },      { "echoes", 2, 0.75f },
    { "distant", 2, 0.85f },    { "dry", 2, 0.05f },       { "tight", 2, 0.15f },     { "close", 2, 0.1f },
    { "small", 2, 0.2f },
    { "dirty", 3, 0.75f },      { "distorted", 3, 0.85f }, { "gritty", 3, 0.75f },    { "grit", 3, 0.75f },
    { "industrial", 3, 0.85f }, { "raw", 3, 0.6f },        { "crunchy", 3, 0.8f },    { "harsh", 3, 0.9f },
    { "warehouse", 3, 0.6f },   { "saturated", 3, 0.6f },  { "clean", 3, 0.0f },      { "pure", 3, 0.0f },
    { "smooth", 3, 0.1f },      { "soft", 3, 0.1f },       { "gentle", 3, 0.05f },
    { "wide", 4, 0.85f },       { "stereo", 4, 0.8f },     { "lush", 4, 0.8f },       { "mono", 4, 0.0f },
    { "narrow", 4, 0.1f },      { "centred", 4, 0.1f },    { "centered", 4, 0.1f },
    { "slow", 5, 0.75f },       { "swell", 5, 0.85f },     { "swelling", 5, 0.85f },  { "fading", 5, 0.7f },
    { "blooming", 5, 0.8f },    { "punchy", 5, 0.0f },     { "snappy", 5, 0.0f },     { "plucky", 5, 0.0f },
    { "percussive", 5, 0.0f },  { "instant", 5, 0.0f },
    { "long", 6, 0.8f },        { "tail", 6, 0.75f },      { "lingering", 6, 0.85f }, { "infinite", 6, 0.95f },
    { "short", 6, 0.05f },      { "staccato", 6, 0.0f },   { "choppy", 6, 0.1f },     { "clipped", 6, 0.05f },
    { "airy", 7, 0.8f },        { "breathy", 7, 0.85f },   { "hiss", 7, 0.7f },       { "dusty", 7, 0.6f },
    { "vinyl", 7, 0.55f },      { "foggy", 7, 0.6f },      { "fog", 7, 0.6f },
};

// These and the soften words are tested before the other tables, so a word listed here would have
// no effect as a category or trait.
const char* const promptBoostWords[6] = { "very", "super", "really", "extra", "ultra", "massive" };
const char* const promptSoftenWords[5] = { "slightly", "bit", "little", "subtle", "somewhat" };
// Repeated entries weight the draw: 0 and 7 each come up two times in eight, the others once.
const int surpriseOscBSemitones[8] = { 0, 0, 7, 12, -12, 5, 3, 7 };
// filterLow24 is listed twice, so it is twice as likely as each other type.
const int surpriseFilterTypes[8] = { filterLow12,     filterLow24,   filterLow24, filterVintageLadder,
                                     filterAcidDiode, filterWarmSvf, filterBand,  filterFormantVowel };

namespace
{
template <size_t N>
bool isOneOf (const juce::String& token, const char* const (&words)[N])
{
    return std::any_of (std::begin (words), std::end (words), [&token] (const char* w) { return token == w; });
}

// Moves a target away from the middle: "very dark" goes from 0.15 to 0.03, and "very huge" from
// 0.9 to the limit of 1.
float boost (float target)
{
    return target >= 0.5f ? std::min (target + 0.12f, 1.0f) : std::max (target - 0.12f, 0.0f);
}

// Halves the distance to 0.5, so "slightly dark" goes from 0.15 to 0.325. Targets from 0 to 1 land
// between 0.25 and 0.75 and need no limit.
float soften (float target)
{
    return (target - 0.5f) * 0.5f + 0.5f;
}
} // namespace

PromptResult parsePrompt (const juce::String& description)
{
    PromptResult result;
    // The struct starts its traits at 0, which is a valid target, so they must be marked as
    // unmentioned here.
    std::fill (std::begin (result.traits), std::end (result.traits), -1.0f);

    // The two strings must have equal length, as characters are swapped by position.
    const auto text = lowerCaseText (description).replaceCharacters (",.;:!?-/", "        ");
    juce::StringArray tokens;
    tokens.addTokens (text, " ", "\"'");
    // An empty token would count as an ordinary word and clear the flags, so "very, dark" would
    // lose its boost.
    tokens.removeEmptyStrings (true);

    bool boosted = false;
    bool softened = false;

    for (const auto& token : tokens)
    {
        if (isOneOf (token, promptBoostWords))
        {
            boosted = true;
            continue;
        }
        if (isOneOf (token, promptSoftenWords))
        {
            softened = true;
            continue;
        }

        bool recognised = false;
        for (const auto& entry : promptCategoryWords)
        {
            // The first category word wins. In "bass pad" the category is 5, and "pad" is not
            // listed as recognised.
            if (token == entry.word && result.category == -1)
            {
                result.category = entry.category;
                recognised = true;
            }
        }

        for (const auto& entry : promptTraitWords)
        {
            if (token == entry.word)
            {
                float x = entry.target;
                // Order matters when both flags are set: "very slightly dark" is boosted to 0.03,
                // then softened to 0.265.
                if (boosted)
                    x = boost (x);
                if (softened)
                    x = soften (x);
                // A later word for the same trait replaces the earlier one, so "dark bright" ends
                // at 0.85 though both words are reported.
                result.traits[entry.trait] = x;
                recognised = true;
            }
        }

        if (recognised)
            result.words.addIfNotAlreadyThere (token);

        // Unknown words clear the flags too: in "very nice dark", "dark" keeps its plain 0.15.
        boosted = false;
        softened = false;
    }

    return result;
}

} // namespace ag
