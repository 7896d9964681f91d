// Letter case of typed descriptions, independent of the process's locale: non-ASCII words fold
// the same way in every process, and ASCII text comes out exactly as the framework makes it (a
// described preset's seed is the hash of the lower-cased text, so ASCII descriptions keep the
// patches they have always given).

#include "presets/TextCase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using ag::test::plainValue;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

const struct
{
    const char* upper;
    const char* lower;
} wordCases[] = {
    { "ÜBER", "über" },               // German
    { "ÉTÉ À NÎMES", "été à nîmes" }, // French
    { "ÆØÅ ÞÐ", "æøå þð" },           // Nordic, Icelandic
    { "ŁÓDŹ ŻÓŁW", "łódź żółw" },     // Polish
    { "ČEŠTINA ŘEŘICHA", "čeština řeřicha" },
    { "ŐSZ ŰR", "ősz űr" }, // Hungarian
    { "ŸSER", "ÿser" },
    { "ȘI ȚARĂ", "și țară" }, // Romanian
    { "ΑΘΗΝΑ ΆΈΉΊΌΎΏ", "αθηνα άέήίόύώ" },
    { "МОСКВА ЁЖ ЇЄ", "москва ёж їє" },
    { "ՀԱՅԵՐԵՆ", "հայերեն" },
    { "ẠẶẼ ỲỸ", "ạặẽ ỳỹ" },     // Vietnamese
    { "ＤＵＳＫ", "ｄｕｓｋ" }, // full-width
};
} // namespace

TEST (TextCase, NonAsciiWordsFoldBothWays)
{
    for (const auto& c : wordCases)
    {
        const auto upper = utf8 (c.upper), lower = utf8 (c.lower);
        EXPECT_EQ (ag::lowerCaseText (upper), lower) << c.upper;
        EXPECT_EQ (ag::lowerCaseText (lower), lower) << c.lower;
        EXPECT_EQ (ag::upperCaseText (lower), upper) << c.lower;
        EXPECT_EQ (ag::upperCaseText (upper), upper) << c.upper;
    }

    // Letters without a one-character partner keep their form where there is none.
    EXPECT_EQ (ag::lowerCaseText (utf8 ("İ ẞ")), utf8 ("i ß"));
    EXPECT_EQ (ag::upperCaseText (utf8 ("ß ς")), utf8 ("ß Σ"));
    EXPECT_EQ (ag::upperCaseText (utf8 ("日本 ♪ 7")), utf8 ("日本 ♪ 7"));
}

TEST (TextCase, AsciiMapsAsTheFrameworkMapsIt)
{
    for (juce::juce_wchar c = 1; c < 128; ++c)
    {
        const auto one = juce::String::charToString (c);
        EXPECT_EQ (ag::lowerCaseText (one), one.toLowerCase()) << (int) c;
        EXPECT_EQ (ag::upperCaseText (one), one.toUpperCase()) << (int) c;
    }
    const juce::String text = "  Dark Rolling BASS, 808 & more!  ";
    EXPECT_EQ (ag::lowerCaseText (text).hashCode64(), text.toLowerCase().hashCode64());
}

// A description picks the same patch in any letter case, non-ASCII letters included, and its name
// takes a capital first letter whatever the script.
TEST (PromptPresets, NonAsciiDescriptionsPickTheSamePatchInEitherCase)
{
    const struct
    {
        const char* typed[3];
        const char* name;
    } cases[] = {
        { { "Über pad", "über pad", "ÜBER PAD" }, "Über pad" },
        { { "Été sombre bass", "été sombre bass", "ÉTÉ SOMBRE BASS" }, "Été sombre bass" },
        { { "Тёмный drone", "тёмный drone", "ТЁМНЫЙ DRONE" }, "Тёмный drone" },
    };

    for (const auto& c : cases)
    {
        AmbergroveProcessor first;
        first.makePromptPreset (utf8 (c.typed[0]));

        for (const char* typed : c.typed)
        {
            AmbergroveProcessor processor;
            processor.makePromptPreset (utf8 (typed));
            EXPECT_EQ (processor.getCurrentProgram(), first.getCurrentProgram()) << typed;
            for (int m = 1; m <= 8; ++m)
                EXPECT_EQ (plainValue (processor, "m" + juce::String (m)), plainValue (first, "m" + juce::String (m)))
                    << typed << " m" << m;
        }

        AmbergroveProcessor lowerTyped;
        lowerTyped.makePromptPreset (utf8 (c.typed[1]));
        EXPECT_EQ (lowerTyped.presetName, utf8 (c.name)) << "the first letter is capitalised";
    }
}
