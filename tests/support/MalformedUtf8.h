#pragma once

// Byte sequences that are not UTF-8, and the edges of the ranges that are, shared by the tests
// of the UTF-8 reader and of every reader of outside text that relies on it. Each malformed
// sequence is one fault on its own, and stays that fault when text follows it.

#include "engine/Utf8Text.h"

namespace ag::test
{

struct MalformedUtf8
{
    const char* what;
    const char* bytes;
    Utf8Fault fault;
};

inline constexpr MalformedUtf8 malformedUtf8[] = {
    { "over-long NUL", "\xc0\x80", Utf8Fault::overlong },
    { "over-long two-byte form of '~'", "\xc1\xbe", Utf8Fault::overlong },
    { "over-long three-byte form of '/'", "\xe0\x80\xaf", Utf8Fault::overlong },
    { "over-long three-byte form of U+07FF", "\xe0\x9f\xbf", Utf8Fault::overlong },
    { "over-long four-byte form of '/'", "\xf0\x80\x80\xaf", Utf8Fault::overlong },
    { "over-long four-byte form of U+FFFF", "\xf0\x8f\xbf\xbf", Utf8Fault::overlong },
    { "high surrogate U+D800", "\xed\xa0\x80", Utf8Fault::surrogate },
    { "low surrogate U+DFFF", "\xed\xbf\xbf", Utf8Fault::surrogate },
    { "surrogate pair in six bytes", "\xed\xa0\xbd\xed\xb8\x80", Utf8Fault::surrogate },
    { "U+110000", "\xf4\x90\x80\x80", Utf8Fault::beyondUnicode },
    { "lead byte F5", "\xf5\x80\x80\x80", Utf8Fault::beyondUnicode },
    { "lead byte F7", "\xf7\xbf\xbf\xbf", Utf8Fault::beyondUnicode },
    { "two-byte form cut after its lead", "\xc3", Utf8Fault::truncated },
    { "three-byte form cut after two bytes", "\xe2\x82", Utf8Fault::truncated },
    { "four-byte form cut after three bytes", "\xf0\x9f\x8e", Utf8Fault::truncated },
    { "lead byte followed by ASCII", "\xe2\x28\xa1", Utf8Fault::truncated },
    { "stray continuation byte", "\x80", Utf8Fault::strayContinuation },
    { "run of continuation bytes", "\xbf\xbf\xbf", Utf8Fault::strayContinuation },
    { "Latin-1 e acute", "\xe9t\xe9", Utf8Fault::truncated },
    { "five-byte form", "\xf8\x88\x80\x80\x80", Utf8Fault::invalidLead },
    { "byte FE", "\xfe", Utf8Fault::invalidLead },
    { "byte FF", "\xff", Utf8Fault::invalidLead },
};

struct WellFormedUtf8
{
    const char* bytes;
    char32_t codePoint;
};

// The first and last code point of every length, and those beside the surrogates.
inline constexpr WellFormedUtf8 wellFormedUtf8Edges[] = {
    { "\x7f", 0x7f },
    { "\xc2\x80", 0x80 },
    { "\xdf\xbf", 0x7ff },
    { "\xe0\xa0\x80", 0x800 },
    { "\xed\x9f\xbf", 0xd7ff },
    { "\xee\x80\x80", 0xe000 },
    { "\xef\xbf\xbf", 0xffff },
    { "\xf0\x90\x80\x80", 0x10000 },
    { "\xf4\x8f\xbf\xbf", 0x10ffff },
};

} // namespace ag::test
