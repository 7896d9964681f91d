/*
 * Decodes UTF-8 one step at a time and turns the bytes of a text file into UTF-8. readUtf8 sorts
 * the lead byte, checks the second byte against the range its lead allows, then gathers six bits
 * from each continuation byte; isValidUtf8 repeats that step until a fault or the end.
 * utf8FromTextFile looks only at the byte-order mark to pick its path and reports no faults.
 */
#include "Utf8Text.h"

namespace ag
{

namespace
{
bool isContinuation (unsigned char b)
{
    return (b & 0xc0) == 0x80;
}

// The defaults are the full continuation range, so a lead missing from the table below passes the
// range check and its fault of none is never returned.
struct SecondByte
{
    unsigned char lead = 0, lowest = 0x80, highest = 0xbf;
    Utf8Fault outside = Utf8Fault::none;
};

// The lead bytes whose second byte must lie in a narrower range than 80..BF.
constexpr SecondByte narrowedSecondBytes[] = {
    { 0xe0, 0xa0, 0xbf, Utf8Fault::overlong },      // below U+0800
    { 0xed, 0x80, 0x9f, Utf8Fault::surrogate },     // U+D800..U+DFFF
    { 0xf0, 0x90, 0xbf, Utf8Fault::overlong },      // below U+10000
    { 0xf4, 0x80, 0x8f, Utf8Fault::beyondUnicode }, // above U+10FFFF
};

// Does not refuse surrogates: a lone D800 takes the three-byte branch and comes out as ED A0 80.
void appendUtf8 (std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}
} // namespace

Utf8Step readUtf8 (const char* text, size_t available) noexcept
{
    const auto* b = reinterpret_cast<const unsigned char*> (text);
    // Read before available is looked at, so a caller must never pass zero bytes.
    const unsigned char lead = b[0];

    if (lead < 0x80)
        return { lead, 1, Utf8Fault::none };
    if (lead < 0xc0)
        return { 0, 1, Utf8Fault::strayContinuation };
    if (lead < 0xc2)
        return { 0, 1, Utf8Fault::overlong };
    if (lead >= 0xf8)
        return { 0, 1, Utf8Fault::invalidLead };
    if (lead >= 0xf5)
        return { 0, 1, Utf8Fault::beyondUnicode };

    // Only C2..F4 gets this far, so two comparisons settle the length.
    const int length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;

    // Only the second byte's range depends on the lead: the lead alone cannot tell an over-long
    // form, a surrogate or a code point past U+10FFFF from a real character.
    SecondByte second;
    for (const auto& narrow : narrowedSecondBytes)
        if (narrow.lead == lead)
            second = narrow;

    // Tested before the narrowed range, so ED 41 is reported as truncated and ED A0 as a
    // surrogate.
    if (available < 2 || ! isContinuation (b[1]))
        return { 0, 1, Utf8Fault::truncated };
    if (b[1] < second.lowest || b[1] > second.highest)
        return { 0, 1, second.outside };

    // The shift leaves just the lead's payload bits: 1F, 0F or 07 for lengths 2, 3 and 4. E2 82 AC
    // starts as 2, becomes 82 and ends as 20AC.
    char32_t c = lead & (0x7f >> length);
    for (int i = 1; i < length; ++i)
    {
        // The bound comes first, so a sequence cut off by the end of the buffer is not read past
        // it.
        if ((size_t) i >= available || ! isContinuation (b[i]))
            return { 0, 1, Utf8Fault::truncated };
        c = (c << 6) | (char32_t) (b[i] & 0x3f);
    }
    return { c, length, Utf8Fault::none };
}

bool isValidUtf8 (const char* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto step = readUtf8 (bytes + i, size - i);
        if (step.fault != Utf8Fault::none)
            return false;
        i += (size_t) step.length;
    }
    return true;
}

std::string utf8FromTextFile (const char* bytes, size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*> (bytes);
    if (size >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf)
        return std::string (bytes + 3, size - 3);

    const bool little = size >= 2 && b[0] == 0xff && b[1] == 0xfe;
    const bool big = size >= 2 && b[0] == 0xfe && b[1] == 0xff;
    if (! little && ! big)
        return std::string (bytes, size);

    const auto unit = [b, little] (size_t i)
    { return little ? (char32_t) (b[i] | (b[i + 1] << 8)) : (char32_t) ((b[i] << 8) | b[i + 1]); };

    std::string out;
    // Enough for the worst case: a two-byte unit grows to three bytes at most, and a four-byte
    // pair stays at four.
    out.reserve (size + size / 2);
    // Starts after the mark; an odd last byte is dropped, as it makes no whole unit.
    for (size_t i = 2; i + 1 < size; i += 2)
    {
        char32_t c = unit (i);
        if (c >= 0xd800 && c <= 0xdbff && i + 3 < size)
        {
            const char32_t low = unit (i + 2);
            if (low >= 0xdc00 && low <= 0xdfff)
            {
                // D83D DE00 gives 10000 + F400 + 200 = 1F600. The extra step skips the low half
                // just used.
                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                i += 2;
            }
        }
        appendUtf8 (out, c);
    }
    return out;
}

} // namespace ag
