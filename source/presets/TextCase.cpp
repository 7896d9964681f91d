#include "TextCase.h"

#include <vector>

namespace ag
{
namespace
{
// Capitals first..last (every `step`-th one) whose small letters sit `delta` code points away.
struct CaseRange
{
    juce::juce_wchar first, last;
    int delta;
    int step;
};

constexpr CaseRange caseRanges[] = {
    { 0x0041, 0x005A, 32, 1 }, { 0x00C0, 0x00D6, 32, 1 },   { 0x00D8, 0x00DE, 32, 1 }, { 0x0100, 0x012E, 1, 2 },
    { 0x0132, 0x0136, 1, 2 },  { 0x0139, 0x0147, 1, 2 },    { 0x014A, 0x0176, 1, 2 },  { 0x0179, 0x017D, 1, 2 },
    { 0x01CD, 0x01DB, 1, 2 },  { 0x01DE, 0x01EE, 1, 2 },    { 0x01F8, 0x021E, 1, 2 },  { 0x0222, 0x0232, 1, 2 },
    { 0x0388, 0x038A, 37, 1 }, { 0x038E, 0x038F, 63, 1 },   { 0x0391, 0x03A1, 32, 1 }, { 0x03A3, 0x03AB, 32, 1 },
    { 0x03D8, 0x03EE, 1, 2 },  { 0x0400, 0x040F, 80, 1 },   { 0x0410, 0x042F, 32, 1 }, { 0x0460, 0x0480, 1, 2 },
    { 0x048A, 0x04BE, 1, 2 },  { 0x04C1, 0x04CD, 1, 2 },    { 0x04D0, 0x052E, 1, 2 },  { 0x0531, 0x0556, 48, 1 },
    { 0x1E00, 0x1E94, 1, 2 },  { 0x1EA0, 0x1EFE, 1, 2 },    { 0x1F08, 0x1F0F, -8, 1 }, { 0x1F18, 0x1F1D, -8, 1 },
    { 0x1F28, 0x1F2F, -8, 1 }, { 0x1F38, 0x1F3F, -8, 1 },   { 0x1F48, 0x1F4D, -8, 1 }, { 0x1F59, 0x1F5F, -8, 2 },
    { 0x1F68, 0x1F6F, -8, 1 }, { 0x2160, 0x216F, 16, 1 },   { 0x24B6, 0x24CF, 26, 1 }, { 0x2C00, 0x2C2F, 48, 1 },
    { 0xA640, 0xA66C, 1, 2 },  { 0xA680, 0xA69A, 1, 2 },    { 0xA722, 0xA72E, 1, 2 },  { 0xA732, 0xA76E, 1, 2 },
    { 0xFF21, 0xFF3A, 32, 1 }, { 0x10400, 0x10427, 40, 1 },
};

// Single pairs outside the ranges: capital, small letter.
struct CasePair
{
    juce::juce_wchar upper, lower;
};

constexpr CasePair casePairs[] = {
    { 0x0178, 0x00FF },
    { 0x0386, 0x03AC },
    { 0x038C, 0x03CC },
    { 0x04C0, 0x04CF },
};

// One-way mappings with no single-character partner the other way: dotted capital I lowers to
// i (which raises to I), capital sharp s lowers to ß (which has no one-character capital), and
// final sigma raises to the capital of σ.
constexpr CasePair lowerOnly[] = { { 0x0130, 0x0069 }, { 0x1E9E, 0x00DF } };
constexpr CasePair upperOnly[] = { { 0x03A3, 0x03C2 } };

bool isCapitalOf (const CaseRange& r, juce::juce_wchar c) noexcept
{
    return c >= r.first && c <= r.last && (c - r.first) % r.step == 0;
}

juce::String mapped (const juce::String& text, juce::juce_wchar (*map) (juce::juce_wchar) noexcept)
{
    std::vector<juce::juce_wchar> out;
    out.reserve ((size_t) text.length() + 1);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        out.push_back (map (p.getAndAdvance()));
    out.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (out.data()));
}
} // namespace

juce::juce_wchar lowerCaseOf (juce::juce_wchar c) noexcept
{
    for (const auto& r : caseRanges)
        if (isCapitalOf (r, c))
            return c + r.delta;
    for (const auto& p : casePairs)
        if (p.upper == c)
            return p.lower;
    for (const auto& p : lowerOnly)
        if (p.upper == c)
            return p.lower;
    return c;
}

juce::juce_wchar upperCaseOf (juce::juce_wchar c) noexcept
{
    for (const auto& r : caseRanges)
        if (isCapitalOf (r, c - r.delta))
            return c - r.delta;
    for (const auto& p : casePairs)
        if (p.lower == c)
            return p.upper;
    for (const auto& p : upperOnly)
        if (p.lower == c)
            return p.upper;
    return c;
}

juce::String lowerCaseText (const juce::String& text)
{
    return mapped (text, lowerCaseOf);
}

juce::String upperCaseText (const juce::String& text)
{
    return mapped (text, upperCaseOf);
}

} // namespace ag
