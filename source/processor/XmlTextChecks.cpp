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

} // namespace ag
