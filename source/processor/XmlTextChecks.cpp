#include "XmlTextChecks.h"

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

    const char* q = last + 3;
    while ((*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F'))
        ++q;
    return *q == 0;
}

bool hasOverlongUtf8 (const char* p)
{
    if (p == nullptr)
        return false;

    for (auto* b = reinterpret_cast<const unsigned char*> (p); *b != 0; ++b)
    {
        if (*b == 0xc0 || *b == 0xc1)
            return true;
        if (*b == 0xe0 && b[1] >= 0x80 && b[1] <= 0x9f)
            return true;
        if (*b == 0xf0 && b[1] >= 0x80 && b[1] <= 0x8f)
            return true;
    }
    return false;
}

bool isSafeForXmlParser (const char* utf8Text)
{
    return ! hasStrayProcessingInstruction (utf8Text) && ! endsInsideCharacterReference (utf8Text)
           && ! hasOverlongUtf8 (utf8Text);
}

} // namespace ag
