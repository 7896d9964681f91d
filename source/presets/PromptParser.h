#pragma once

// Reads a typed description ("dark rolling bass") into a preset category and macro targets.
// Pure text work: no state, safe on any thread.

#include <juce_core/juce_core.h>

namespace ag
{

struct PromptResult
{
    int category = -1;      // 0..7 from the first category word, -1 when none
    float traits[8] {};     // target of macro m1 + i, or -1 when the trait was not mentioned
    juce::StringArray words; // recognised words, each once, in order of first appearance
};

struct PromptCategoryWord
{
    const char* word;
    int category;
};

struct PromptTraitWord
{
    const char* word;
    int trait;
    float target;
};

extern const PromptCategoryWord promptCategoryWords[61];
extern const PromptTraitWord promptTraitWords[83];
extern const char* const promptBoostWords[6];
extern const char* const promptSoftenWords[5];
extern const int surpriseOscBSemitones[8];
extern const int surpriseFilterTypes[8];

PromptResult parsePrompt (const juce::String& description);

} // namespace ag
