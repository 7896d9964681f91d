#pragma once

// Reviewed reference files: text that pins something users or hosts rely on (the factory sounds,
// the parameter table), written once, reviewed by a person, and then only compared against. A
// change shows as the lines that differ, so changing what they pin is always deliberate.
//
// To regenerate after a deliberate change, run the test with DUSKMOOR_WRITE_REFERENCES=1 in the
// environment: it then writes the file into the source tree instead of comparing, and fails so
// that the run is never mistaken for a pass. Review the diff before committing it.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>

namespace ag::test
{

// The shortest text that reads back as exactly this float.
inline juce::String exactText (float value)
{
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value);
    return juce::String (text, (size_t) (result.ptr - text));
}

inline juce::File referenceFile (const char* pathInTests)
{
    return juce::File (DUSKMOOR_TESTS_DIR).getChildFile (pathInTests);
}

// Compares `actual` (lines joined by "\n") with the reference file, naming the first lines that
// differ; or writes the file when DUSKMOOR_WRITE_REFERENCES=1.
inline void expectMatchesReference (const juce::String& actual, const char* pathInTests)
{
    const auto file = referenceFile (pathInTests);
    if (const char* write = std::getenv ("DUSKMOOR_WRITE_REFERENCES"); write != nullptr && juce::String (write) == "1")
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (actual, false, false, "\n"));
        FAIL() << "wrote " << file.getFullPathName() << ": review it, then run again without DUSKMOOR_WRITE_REFERENCES";
    }

    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    juce::StringArray expected, got;
    expected.addLines (file.loadFileAsString());
    got.addLines (actual);

    int reported = 0;
    for (int i = 0; i < juce::jmax (expected.size(), got.size()) && reported < 20; ++i)
        if (i >= expected.size() || i >= got.size() || expected[i] != got[i])
        {
            ADD_FAILURE() << pathInTests << " line " << (i + 1) << "\n  reference: " << expected[i]
                          << "\n  now:       " << got[i];
            ++reported;
        }
    EXPECT_EQ (got.size(), expected.size()) << "lines in " << pathInTests;
}

} // namespace ag::test
