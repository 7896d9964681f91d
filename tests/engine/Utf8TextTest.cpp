// The strict UTF-8 reader that every reader of outside text relies on: it takes what the
// framework decodes correctly and refuses what the framework lets through and then mishandles.

#include "engine/Utf8Text.h"
#include "support/MalformedUtf8.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ag::Utf8Fault;

// Each row is read alone and then embedded, so a fault cannot depend on whether the input ends
// after the bad bytes.
TEST (Utf8Text, EveryMalformedSequenceIsItsOwnFault)
{
    for (const auto& row : ag::test::malformedUtf8)
    {
        SCOPED_TRACE (row.what);
        const std::string alone (row.bytes);
        const auto step = ag::readUtf8 (alone.data(), alone.size());
        EXPECT_EQ (step.fault, row.fault);
        // The step is one byte even when the bad sequence is longer, so valid text that follows a
        // cut-short sequence is not swallowed with it.
        EXPECT_EQ (step.length, 1) << "a reader resumes at the next byte";
        EXPECT_FALSE (ag::isValidUtf8 (alone.data(), alone.size()));

        // Inside text, and with text after it, it is the same fault.
        const std::string inside = "Pad " + alone + "tail";
        EXPECT_FALSE (ag::isValidUtf8 (inside.data(), inside.size()));
        // "Pad " is four bytes, so the read starts exactly on the bad sequence. The 't' after it
        // is no continuation byte, so a cut sequence must report the same fault here as at the end
        // of the input.
        EXPECT_EQ (ag::readUtf8 (inside.data() + 4, inside.size() - 4).fault, row.fault);
    }
}

TEST (Utf8Text, WellFormedEdgesDecodeAsTheFrameworkDecodesThem)
{
    std::string all;
    for (const auto& row : ag::test::wellFormedUtf8Edges)
    {
        // The length is found from the terminating zero, so U+0000 cannot be a row here; it is
        // checked below with an explicit length.
        const std::string bytes (row.bytes);
        SCOPED_TRACE (juce::String::toHexString ((int) row.codePoint).toStdString());
        const auto step = ag::readUtf8 (bytes.data(), bytes.size());
        EXPECT_EQ (step.fault, Utf8Fault::none);
        EXPECT_EQ (step.codePoint, row.codePoint);
        EXPECT_EQ (step.length, (int) bytes.size());
        EXPECT_EQ ((char32_t) juce::String::fromUTF8 (row.bytes)[0], row.codePoint);
        all += bytes + "x";
    }
    EXPECT_TRUE (ag::isValidUtf8 (all.data(), all.size()));
    // The length 3 is passed by hand, because measuring the literal would stop at its zero byte
    // and give 1.
    EXPECT_TRUE (ag::isValidUtf8 ("a\0b", 3)) << "a zero byte is the character U+0000";
    EXPECT_TRUE (ag::isValidUtf8 ("", 0));
}

// A sequence that runs past the bytes it was given is cut short, never read beyond them (the
// bytes sit at the very end of their own allocation, for AddressSanitizer).
TEST (Utf8Text, NeverReadsPastTheBytesItIsGiven)
{
    const std::string euro = "\xe2\x82\xac";
    // Runs for one and two of the three bytes: E2, then E2 82. Both are correct beginnings, so the
    // fault must be truncation and not a bad continuation byte.
    for (size_t available = 1; available < euro.size(); ++available)
    {
        const std::vector<char> bytes (euro.begin(), euro.begin() + (std::ptrdiff_t) available);
        EXPECT_EQ (ag::readUtf8 (bytes.data(), bytes.size()).fault, Utf8Fault::truncated) << available;
        EXPECT_FALSE (ag::isValidUtf8 (bytes.data(), bytes.size()));
    }
    const std::vector<char> whole (euro.begin(), euro.end());
    EXPECT_EQ (ag::readUtf8 (whole.data(), whole.size()).codePoint, 0x20acu);
}

TEST (Utf8Text, TextFilesBecomeUtf8Bytes)
{
    // The UTF-16 cases hold zero bytes, and a std::string made from a plain literal would end at
    // the first one, so these are built byte by byte.
    const auto bytes = [] (std::initializer_list<int> list) {
        std::string s;
        for (int b : list)
            s += (char) b;
        return s;
    };
    // A worked pair: 3C D8 B9 DF is D83C DFB9 in little-endian order, which joins to 0x10000 +
    // (0x3C << 10) + 0x3B9 = U+1F3B9, or F0 9F 8E B9 in UTF-8.
    const struct
    {
        const char* what;
        std::string file;
        std::string utf8;
        bool valid;
    } cases[] = {
        { "plain UTF-8", "M\xc3\xb6r", "M\xc3\xb6r", true },
        { "UTF-8 byte-order mark", "\xef\xbb\xbf" "A\r\nB", "A\r\nB", true },
        { "Latin-1, left for the check", "caf\xe9", "caf\xe9", false },
        { "a UTF-16 byte-order mark alone", "\xff\xfe", "", true },
        { "UTF-16LE, a pair joined", bytes ({ 0xff, 0xfe, 'A', 0, 0x3c, 0xd8, 0xb9, 0xdf, 0xf6, 0 }),
          "A\xf0\x9f\x8e\xb9\xc3\xb6", true },
        { "UTF-16BE, a pair joined", bytes ({ 0xfe, 0xff, 0, 'A', 0xd8, 0x3c, 0xdf, 0xb9 }), "A\xf0\x9f\x8e\xb9", true },
        { "UTF-16LE, an unpaired high surrogate", bytes ({ 0xff, 0xfe, 0x00, 0xd8, 'B', 0 }), "\xed\xa0\x80" "B", false },
        { "UTF-16LE, an unpaired low surrogate at the end", bytes ({ 0xff, 0xfe, 'B', 0, 0x00, 0xdc }), "B\xed\xb0\x80",
          false },
        { "UTF-16LE, an odd last byte", bytes ({ 0xff, 0xfe, 'B', 0, 'C' }), "B", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto utf8 = ag::utf8FromTextFile (c.file.data(), c.file.size());
        EXPECT_EQ (utf8, c.utf8);
        // Conversion itself reports no error. An unpaired surrogate comes out as its three-byte
        // form (D800 as ED A0 80), and it is this second step, the validity check, that refuses
        // it.
        EXPECT_EQ (ag::isValidUtf8 (utf8.data(), utf8.size()), c.valid);
    }
}
