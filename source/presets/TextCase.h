#pragma once

// Letter case of typed text, the same in every process. The framework's case functions follow
// the C library's locale, which in most processes changes only A-Z, so "Über pad" and "über pad"
// were different descriptions and gave different patches. These map each character through a
// fixed table of one-to-one case pairs (Latin, Greek, Cyrillic, Armenian, Glagolitic, Deseret,
// full-width forms and a few symbol sets); every other character stays as it is, and A-Z maps as
// the framework maps it, so ASCII text comes out exactly as the framework makes it.
// Pure text work: safe on any thread.

#include <juce_core/juce_core.h>

namespace ag
{

juce::juce_wchar lowerCaseOf (juce::juce_wchar c) noexcept;
juce::juce_wchar upperCaseOf (juce::juce_wchar c) noexcept;

juce::String lowerCaseText (const juce::String& text);
juce::String upperCaseText (const juce::String& text);

} // namespace ag
