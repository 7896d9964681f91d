/*
 * Looks through a zero-terminated text for byte patterns that must not reach the XML parser,
 * without copying or changing it. The three scans are independent of each other, and
 * isSafeForXmlParser stops at the first one that answers true. A null pointer counts as holding
 * none of the patterns.
 */
#include "XmlTextChecks.h"

#include "../engine/Utf8Text.h"

#include <cstring>

namespace ag
{

bool hasStrayProcessingInstruction (const char* p)
{
    if (p == nullptr)
        return false;

    if (std::strncmp (p, "\xef\xbb\xbf", 3) == 0)
        p += 3;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;

    if (std::strncmp (p, "<?xml", 5) == 0)
    {
        const char* end = std::strstr (p + 5, "?>");
        if (end == nullptr)
            return false; // an unterminated declaration does not parse anyway
        p = end + 2;
    }

    return std::strstr (p, "<?") != nullptr;
}

bool endsInsideCharacterReference (const char* p)
{
    if (p == nullptr)
        return false;

    // The last "&#x" (or "&#X") in the text, and whether only hex digits follow it.
    const char* last = nullptr;
    for (const char* found = std::strstr (p, "&#"); found != nullptr; found = std::strstr (found + 2, "&#"))
        if (found[2] == 'x' || found[2] == 'X')
            last = found;
    if (last == nullptr)
        return false;

    // Checking the last reference is enough, as an earlier one is followed by another '&'. "&#x4"
    // runs to the zero byte and gives true; "&#x41;" stops at the semicolon.
    const char* q = last + 3;
    while ((*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F'))
        ++q;
    return *q == 0;
}

bool hasOverlongUtf8 (const char* p)
{
    if (p == nullptr)
        return false;

    const size_t size = std::strlen (p);
    for (size_t i = 0; i < size;)
    {
        const auto step = readUtf8 (p + i, size - i);
        if (step.fault == Utf8Fault::overlong)
            return true;
        // Other faults are stepped over; the loop needs a length of at least 1 to end.
        i += (size_t) step.length;
    }
    return false;
}

bool isSafeForXmlParser (const char* utf8Text)
{
    return ! hasStrayProcessingInstruction (utf8Text) && ! endsInsideCharacterReference (utf8Text)
           && ! hasOverlongUtf8 (utf8Text);
}

} // namespace ag
