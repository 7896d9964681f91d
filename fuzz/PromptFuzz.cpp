// Descriptions are typed by the user, pasted from anywhere, or dropped in as whole texts. The
// parser must take any text and only ever answer with a category and targets in range.

#include "FuzzSupport.h"

#include "presets/PromptParser.h"
#include "processor/XmlTextChecks.h"

#include <cstring>
#include <string>

#include <cmath>

namespace
{
void writeSeeds (ag::fuzz::Seeds& seeds)
{
    // Every word the parser knows, alone and in company, so the fuzzer starts from the tables.
    juce::StringArray all;
    for (const auto& w : ag::promptCategoryWords)
        all.add (w.word);
    for (const auto& w : ag::promptTraitWords)
        all.add (w.word);
    for (const auto* w : ag::promptBoostWords)
        all.add (w);
    for (const auto* w : ag::promptSoftenWords)
        all.add (w);

    seeds.add ("all-words", all.joinIntoString (" "));
    for (int i = 0; i + 2 < all.size(); i += 11)
        seeds.add ("words-" + juce::String (i), all[i] + " " + all[i + 1].toUpperCase() + ", " + all[i + 2] + "!");
    seeds.add ("empty", juce::String());
    seeds.add ("punctuation", juce::String ("very-dark;;; super   bright/pad... (not) soft\tbass\n"));
    seeds.add ("unicode", juce::String (juce::CharPointer_UTF8 ("d\xc3\xa4rk b\xc3\x84ss \xe2\x80\x94 \xf0\x9f\x94\x8a")));
}

void fuzzOne (const uint8_t* data, size_t size)
{
    // A description arrives as the text editor's string, which is always well-formed; bytes that
    // are not UTF-8, or over-long forms the framework lets through as a zero character, cannot
    // reach the parser.
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size) || std::memchr (bytes, 0, size) != nullptr)
        return;
    const std::string copy (bytes, size);
    if (ag::hasOverlongUtf8 (copy.c_str()))
        return;
    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    const auto result = ag::parsePrompt (text);

    if (result.category < -1 || result.category > 7)
        ag::fuzz::fail ("category out of range");
    for (float t : result.traits)
        if (! std::isfinite (t) || (t != -1.0f && (t < 0.0f || t > 1.0f)))
            ag::fuzz::fail ("trait target out of range");
    for (int i = 0; i < result.words.size(); ++i)
        if (result.words.indexOf (result.words[i]) != i)
            ag::fuzz::fail ("a recognised word listed twice");

    // The whole road from the description box now and then: it applies a preset, so it is slow.
    static int calls = 0;
    if (++calls % 32 == 0)
    {
        auto& p = ag::fuzz::processor();
        if (p.makePromptPreset (text).isEmpty())
            ag::fuzz::fail ("a description got no reply");
        if (p.presetName.length() > 40)
            ag::fuzz::fail ("a described preset's name is longer than 40 characters");
        ag::fuzz::renderAndCheck (p);
    }
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
