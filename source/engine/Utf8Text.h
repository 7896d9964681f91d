#pragma once

// The one strict reader of UTF-8 in the code base, for text from outside (files, host blocks,
// typed text) before it becomes a juce::String.
//
// The framework's own check (juce::CharPointer_UTF8::isValidString) lets over-long forms and
// encoded surrogates through: "C0 80" then decodes as a zero character, and a string holding one
// miscounts its own length, so copying a part of it writes past the end of the copy. This reader
// takes only the well-formed sequences of RFC 3629 (the Unicode standard's table of well-formed
// byte sequences): no over-long form, no surrogate D800..DFFF, nothing above U+10FFFF, no lead
// byte without all its continuation bytes, no continuation byte on its own.
//
// Pure functions on bytes; any thread. readUtf8 and isValidUtf8 do not allocate.

#include <cstddef>
#include <string>

namespace ag
{

// Why a byte sequence is not a character.
enum class Utf8Fault
{
    none,
    overlong,          // C0, C1; E0 followed by 80..9F; F0 followed by 80..8F
    surrogate,         // ED followed by A0..BF: U+D800..U+DFFF
    beyondUnicode,     // F4 followed by 90..BF; F5..F7: above U+10FFFF
    truncated,         // a lead byte whose continuation bytes are missing or cut short
    strayContinuation, // 80..BF where a character should start
    invalidLead,       // F8..FF, which no UTF-8 sequence starts with
};

// One step through the bytes: a character, or a fault and the one byte to skip past it (so a
// reader that goes on resumes at the next byte).
struct Utf8Step
{
    char32_t codePoint = 0;
    int length = 1;
    Utf8Fault fault = Utf8Fault::none;
};

// The character that starts at bytes, reading at most `available` bytes (at least one). A zero
// byte is the character U+0000.
Utf8Step readUtf8 (const char* bytes, size_t available) noexcept;

// True when all `size` bytes are well-formed UTF-8 (zero bytes included, as U+0000).
bool isValidUtf8 (const char* bytes, size_t size) noexcept;

// The bytes of a text file as UTF-8 bytes, still to be checked: a UTF-8 byte-order mark is
// dropped, and UTF-16 with a byte-order mark (either byte order) is re-encoded with its
// surrogate pairs joined. An unpaired surrogate keeps its three-byte form, which readUtf8 then
// reports: it is no character. Anything else is returned unchanged.
std::string utf8FromTextFile (const char* bytes, size_t size);

} // namespace ag
