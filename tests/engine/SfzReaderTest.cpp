/*
 * Drives the SFZ loader with small instrument texts and checks the regions, slot fields and
 * messages that come back. The Sfz fixture keeps sample files of known, different lengths in a
 * scratch folder, so a frame count tells which file a region really opened. Tests write an
 * instrument with load or loadBytes, which clear the shared error text before calling ag::loadSfz,
 * and then inspect the slot; only narrows that to a single region. Cases that need a special file
 * on disk or a smaller audio cap call ag::loadSfz directly and clear error themselves. The later
 * tests feed in broken, oversized, random and wrongly encoded input, where a region must either
 * keep its values in range or be left out.
 */
#include "engine/SampleFixtures.h"
#include "engine/SfzReader.h"
#include "support/MalformedUtf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using ag::test::ScratchFolder;

namespace
{
// Holds what one test needs: its own folder, the format readers and the last load's message. gtest
// builds a new fixture for each test, so files written by one test are not seen by another.
class Sfz : public ::testing::Test
{
protected:
    Sfz()
    {
        formats.registerBasicFormats();
        // The lengths 1000 and 2000 are relied on throughout: a default loop end of 999 means
        // a.wav, and 2000 frames means b.wav.
        writeSample ("a.wav", 1000);
        writeSample ("b.wav", 2000);
    }

    // Returns the file so a caller can use its absolute path. The content is the same quiet sine
    // in each channel; what the tests look at is the number of frames.
    juce::File writeSample (const juce::String& relativePath, int frames, int channels = 1)
    {
        const auto file = scratch.file (relativePath);
        EXPECT_TRUE (ag::test::writeAudioFile (file, ag::test::makeAudio (channels, frames, [] (int, int i) {
                                                   return 0.5f * std::sin ((float) i * 0.1f);
                                               }),
                                               44100.0));
        return file;
    }

    std::shared_ptr<ag::SampleSlot> load (const juce::String& text, const juce::String& name = "inst.sfz")
    {
        const auto file = scratch.file (name);
        // A name such as "sub/inst.sfz" needs its folder first. The same instrument file is
        // overwritten by the next load with the same name.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        // Cleared here so that a message found afterwards comes from this load and not from an
        // earlier one in the same test.
        error.clear();
        return ag::loadSfz (file, formats, error);
    }

    // The instrument made from exactly these bytes.
    std::shared_ptr<ag::SampleSlot> loadBytes (const std::string& bytes)
    {
        // Goes around juce::String, so malformed UTF-8, byte order marks and zero bytes reach the
        // disk unchanged; the explicit size keeps the bytes after a zero.
        const auto file = scratch.file ("inst.sfz");
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        error.clear();
        return ag::loadSfz (file, formats, error);
    }

    // The single region an instrument text makes.
    ag::SampleRegion only (const juce::String& text)
    {
        const auto slot = load (text);
        EXPECT_NE (slot, nullptr) << error;
        // This function returns a value, so gtest's ASSERT macros cannot be used. A wrong count is
        // recorded as a failure and a default region returned, which lets the calling test go on.
        if (slot == nullptr || slot->regions.size() != 1)
        {
            ADD_FAILURE() << "expected one region";
            return {};
        }
        // The region is copied out and the slot is released on return, yet callers still read its
        // audio, so a region must keep its buffer alive by itself.
        return slot->regions.front();
    }

    ScratchFolder scratch;
    juce::AudioFormatManager formats;
    juce::String error;
};
} // namespace

// Octaves count from c-1 = 0, so a name gives (octave + 1) * 12 plus its semitone: a#3 is 48 + 9 +
// 1 = 58 and db-1 is 0 + 2 - 1 = 1.
TEST (SfzNote, ParsesNumbersAndNoteNames)
{
    // The parser does not clamp to the MIDI range: g#9 gives 128 and -5 stays -5. Unknown text
    // falls back to 60 while empty text gives 0. A name without an octave counts as octave 0,
    // hence 12 for "c", and a number too large for an int saturates.
    const struct
    {
        const char* text;
        int note;
    } cases[] = {
        { "60", 60 },  { "c4", 60 },   { " C4 ", 60 }, { "a#3", 58 }, { "eb3", 51 }, { "db-1", 1 },
        { "c-1", 0 },  { "b3", 59 },   { "Bb2", 46 }, { "g#9", 128 }, { "", 0 },    { "-5", -5 },
        { "x", 60 },   { "c", 12 },    { "99999999999999999999", INT_MAX },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ag::parseSfzNote (c.text), c.note) << "'" << c.text << "'";
}

TEST_F (Sfz, KeySetsAllThreeUnlessTheRangeIsGiven)
{
    auto r = only ("<region> sample=a.wav key=62");
    EXPECT_EQ (r.loKey, 62);
    EXPECT_EQ (r.hiKey, 62);
    EXPECT_EQ (r.keyCenter, 62);

    // An explicit lokey replaces only the low end that key set; the high end and the centre keep
    // 62.
    r = only ("<region> sample=a.wav key=62 lokey=60");
    EXPECT_EQ (r.loKey, 60);
    EXPECT_EQ (r.hiKey, 62);
    EXPECT_EQ (r.keyCenter, 62);

    r = only ("<region> sample=a.wav");
    EXPECT_EQ (r.loKey, 0);
    EXPECT_EQ (r.hiKey, 127);
    EXPECT_EQ (r.keyCenter, 60);
    // Without loop opcodes the loop end is the last frame's index, 1000 - 1.
    EXPECT_EQ (r.loopEnd, 999);
    EXPECT_FLOAT_EQ (r.gain, 1.0f);
}

TEST_F (Sfz, ValuesKeepBlanksUntilTheNextOpcode)
{
    writeSample ("Piano C4.wav", 500);
    // The blank inside the file name belongs to the value, which runs on until the word before the
    // next equals sign. The tab ends the lokey value, and eb5 is 72 + 4 - 1 = 75.
    const auto r = only ("<region>sample=Piano C4.wav lokey=60\thikey=eb5 // a comment\n");
    EXPECT_EQ (r.audio->getNumSamples(), 500);
    EXPECT_EQ (r.loKey, 60);
    EXPECT_EQ (r.hiKey, 75);
}

// A region starts from the global opcodes, then its group's, then its own, with the later level
// winning: the second region takes lokey 15 from itself and hikey 20 from its group.
TEST_F (Sfz, GroupAndGlobalOpcodesReachTheirRegions)
{
    const auto slot = load ("<global> volume=-6\n"
                            "<group> lokey=10 hikey=20\n"
                            "<region> sample=a.wav\n"
                            "<region> sample=a.wav lokey=15\n"
                            "<group> hivel=50\n"
                            "<region> sample=a.wav\n");
    ASSERT_NE (slot, nullptr) << error;
    ASSERT_EQ (slot->regions.size(), 3u);
    EXPECT_EQ (slot->regions[0].loKey, 10);
    EXPECT_EQ (slot->regions[0].hiKey, 20);
    EXPECT_EQ (slot->regions[1].loKey, 15);
    EXPECT_EQ (slot->regions[1].hiKey, 20);
    EXPECT_EQ (slot->regions[2].loKey, 0) << "a new group clears the old group's opcodes";
    EXPECT_EQ (slot->regions[2].hiVel, 50);
    // The global volume reaches the region in the second group too, so a new group does not clear
    // it. -6 dB is 10^(-6/20), about 0.501.
    for (const auto& region : slot->regions)
        EXPECT_NEAR (region.gain, 0.501f, 0.001f);
}

// Upper-case LOOP_SUSTAIN is an unknown value and leaves mode 0, the same as an empty one. An
// upper-case header is unknown as well, so its sample never gets a region.
TEST_F (Sfz, OpcodeValuesAndHeaderNamesAreComparedExactly)
{
    const struct
    {
        const char* text;
        int loopMode;
    } cases[] = { { "loop_continuous", 1 }, { "loop_sustain", 2 }, { "one_shot", 3 },
                  { "no_loop", 0 },         { "LOOP_SUSTAIN", 0 }, { "", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (only (juce::String ("<region> sample=a.wav loop_mode=") + c.text).loopMode, c.loopMode) << c.text;

    EXPECT_EQ (load ("<Region> sample=a.wav"), nullptr);
    EXPECT_EQ (error, "No playable regions found in inst.sfz");
}

// The underscore spelling wins whatever the order: loop_start comes second in the first text,
// loop_end first in the second. Transpose counts in semitones and tune in cents, so -2 * 100 + 15
// = -185. A volume of -120 dB becomes an exact zero gain.
TEST_F (Sfz, LoopPointsVolumeAndTuning)
{
    auto r = only ("<region> sample=a.wav loopstart=10 loop_start=20 loopend=900 offset=5 volume=-120 "
                   "transpose=-2 tune=15");
    EXPECT_EQ (r.loopStart, 20) << "loop_start wins";
    EXPECT_EQ (r.loopEnd, 900);
    EXPECT_EQ (r.offset, 5);
    EXPECT_EQ (r.gain, 0.0f);
    EXPECT_FLOAT_EQ (r.tuneCents, -185.0f);

    r = only ("<region> sample=a.wav loop_end=800 loopend=700");
    EXPECT_EQ (r.loopEnd, 800);
}

// Numbers from a hostile or broken file end up inside their opcode's range, so no voice ever
// reads outside a buffer or plays at an absurd pitch or level.
TEST_F (Sfz, ClampsAbsurdNumbers)
{
    // Each value is limited by itself, so lokey 127 and hikey 0 stay crossed and are not swapped.
    // c99 works out at 1200 and is cut to 127. Transpose stops at 127 semitones, or 12700 cents,
    // and the nan tune adds nothing.
    const auto r = only ("<region> sample=a.wav lokey=99999999999999 hikey=-5 pitch_keycenter=c99 lovel=1000 "
                         "hivel=-3 transpose=1e9 tune=nan volume=1e6 offset=99999999 loop_start=-10 loop_end=5");
    EXPECT_EQ (r.loKey, 127);
    EXPECT_EQ (r.hiKey, 0);
    EXPECT_EQ (r.keyCenter, 127);
    EXPECT_EQ (r.loVel, 127);
    EXPECT_EQ (r.hiVel, 0);
    EXPECT_FLOAT_EQ (r.tuneCents, 12700.0f);
    EXPECT_NEAR (r.gain, 15.85f, 0.01f); // +24 dB
    EXPECT_EQ (r.offset, 999);
    EXPECT_EQ (r.loopStart, 0);
    EXPECT_EQ (r.loopEnd, 5);

    // The start is held to 998, the last but one frame, to leave room for an end after it. The end
    // of 10 then lies before the start and is moved up to 999.
    const auto later = only ("<region> sample=a.wav loop_start=5000 loop_end=10 volume=inf tune=-1e300");
    EXPECT_EQ (later.loopStart, 998);
    EXPECT_EQ (later.loopEnd, 999) << "the loop ends after it starts";
    EXPECT_FLOAT_EQ (later.gain, 1.0f) << "a non-finite volume falls back to 0 dB";
    EXPECT_FLOAT_EQ (later.tuneCents, -9600.0f);
}

TEST_F (Sfz, SamplePathsResolveLikeRealLibrariesUseThem)
{
    writeSample ("samples/s.wav", 300);
    writeSample ("up.wav", 400);
    const auto absolute = writeSample ("elsewhere/abs.wav", 500);
    // Where file names are case-sensitive, this folder stands beside "samples". The request for
    // samples/PIANO_c4.WAV then matches a folder that lacks the file, so the lookup has to
    // consider the other spelling too.
    writeSample ("Samples/Piano_C4.wav", 600);

    // Relative paths start from the instrument's own folder, which is why the rows under "sub"
    // need "..". Each target has its own length, so opening the wrong file cannot pass.
    const struct
    {
        juce::String text;
        const char* sfzName;
        int frames;
    } cases[] = {
        { "<region> sample=samples/s.wav", "inst.sfz", 300 },
        { "<region> sample=samples\\s.wav", "inst.sfz", 300 },
        { "<control> default_path=samples\\ <region> sample=s.wav", "inst.sfz", 300 },
        { "<region> sample=../up.wav", "sub/inst.sfz", 400 },
        { "<region> sample=./../samples/./s.wav", "sub/inst.sfz", 300 },
        { "<region> sample=" + absolute.getFullPathName(), "sub/inst.sfz", 500 },
        { "<region> sample=samples/PIANO_c4.WAV", "inst.sfz", 600 },
        { "<region> sample=../SAMPLES/piano_c4.wav", "sub/inst.sfz", 600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto slot = load (c.text, c.sfzName);
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_EQ (slot->regions.size(), 1u);
        EXPECT_EQ (slot->regions[0].audio->getNumSamples(), c.frames);
    }
}

TEST_F (Sfz, RegionsNamingOneFileShareItsBuffer)
{
    writeSample ("samples/a.wav", 100);
    const auto again = load ("<region> sample=samples\\a.wav\n<region> sample=samples/a.wav\n<region> sample=SAMPLES/A.wav");
    ASSERT_NE (again, nullptr) << error;
    ASSERT_EQ (again->regions.size(), 3u);
    // Pointers are compared, not contents: a backslash, a slash and another letter case must all
    // lead to one buffer.
    EXPECT_EQ (again->regions[0].audio, again->regions[1].audio);
    EXPECT_EQ (again->regions[0].audio, again->regions[2].audio);
}

// Key 60 at velocity 100 falls in the second region, so the slot's own audio must be the 2000
// frames of b.wav although a.wav comes first.
TEST_F (Sfz, TheSlotShowsTheRegionForMiddleCAtVelocity100)
{
    auto slot = load ("<region> sample=a.wav hikey=59\n<region> sample=b.wav lokey=60\n");
    ASSERT_NE (slot, nullptr) << error;
    EXPECT_TRUE (slot->multisample);
    EXPECT_EQ (slot->name, "inst");
    EXPECT_EQ (slot->path, scratch.file ("inst.sfz").getFullPathName());
    EXPECT_EQ (slot->audio.getNumSamples(), 2000);
    EXPECT_DOUBLE_EQ (slot->sampleRate, 44100.0);
    EXPECT_FALSE (slot->slices.empty());
    EXPECT_FALSE (slot->isWavetableShaped());

    // No region answers velocity 100: the instrument still loads, showing its first region.
    slot = load ("<region> sample=b.wav hivel=50\n<region> sample=a.wav hivel=60\n");
    ASSERT_NE (slot, nullptr) << error;
    // The limits 50 and 60 both exclude velocity 100, and b.wav is the first region this time.
    EXPECT_EQ (slot->audio.getNumSamples(), 2000);
}

TEST_F (Sfz, UnreadableSamplesAndBrokenTextKeepWhatCanPlay)
{
    // A region whose sample is missing is dropped; the others load.
    auto slot = load ("<region> sample=missing.wav\n<region> sample=a.wav\n");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->regions.size(), 1u);

    // An unclosed header ends the scan; what was gathered is still flushed.
    slot = load ("<region> sample=a.wav <region");
    ASSERT_NE (slot, nullptr) << error;
    EXPECT_EQ (slot->regions.size(), 1u);

    // Comments hide what follows them on their line only.
    slot = load ("// <region> sample=a.wav\n<region> sample=b.wav // lokey=100\n");
    ASSERT_NE (slot, nullptr) << error;
    // One region and a low key of 0 show that neither the commented-out region nor the trailing
    // lokey=100 was read.
    ASSERT_EQ (slot->regions.size(), 1u);
    EXPECT_EQ (slot->regions[0].loKey, 0);
}

// A line the reader cannot use is skipped on its own: the headers and opcodes after it still read.
TEST_F (Sfz, LinesItCannotUseAreSkippedOnTheirOwn)
{
    const struct
    {
        const char* what;
        const char* text;
        std::vector<int> loKeys; // of the regions made, in order
    } cases[] = {
        { "a define before a region", "#define $LO 40\n<region> sample=a.wav lokey=40\n", { 40 } },
        { "a define between regions",
          "<region> sample=a.wav lokey=10\n#define $KEY 20\n<region> sample=b.wav lokey=20\n",
          { 10, 20 } },
        { "a define before a group", "#define $X 1\n<group> lokey=30\n<region> sample=a.wav\n", { 30 } },
        { "a stray word before a region",
          "<region> sample=a.wav lokey=1\nstray\n<region> sample=b.wav lokey=2",
          { 1, 2 } },
        { "a stray word after a header",
          "<region> stray\nsample=a.wav lokey=3 <region> stray sample=b.wav lokey=4",
          { 3, 4 } },
        { "a stray word before an opcode", "<region> stray lokey=5 sample=a.wav", { 5 } },
        { "a stray word before a header on its line",
          "<region> sample=a.wav lokey=6\nstray<region> sample=b.wav lokey=7",
          { 6, 7 } },
        { "a word run into other characters",
          "<region> sample=a.wav lokey=8\nodd-word! #x\n<region> sample=b.wav lokey=9",
          { 8, 9 } },
        { "a stray word as the last text", "<region> sample=a.wav lokey=11\nstray", { 11 } },
        { "blanks around the equals sign", "<region> lokey =12\nsample = a.wav", { 12 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto slot = load (c.text);
        // The sizes must agree before the loop below indexes regions. Recording the failure and
        // continuing lets the remaining rows run.
        if (slot == nullptr || slot->regions.size() != c.loKeys.size())
        {
            ADD_FAILURE() << (slot == nullptr ? error : juce::String (slot->regions.size()) + " regions");
            continue;
        }
        for (size_t i = 0; i < c.loKeys.size(); ++i)
            EXPECT_EQ (slot->regions[i].loKey, c.loKeys[i]) << i;
    }
}

// Every instrument that cannot play gets its text and no slot.
TEST_F (Sfz, RefusesHostileInstrumentsWithItsMessage)
{
    // A region's loop must end after it starts and inside the buffer, which takes at least two
    // frames, so one frame is not playable.
    writeSample ("tiny.wav", 1);

    const auto giant = scratch.file ("giant.sfz");
    {
        // The valid 22-byte region comes first, so size alone can cause the refusal: with the
        // padding the file is 22 bytes over the limit. The inner block closes the stream, and so
        // flushes it, before the file is loaded.
        juce::FileOutputStream out (giant);
        out.writeText ("<region> sample=a.wav\n", false, false, nullptr);
        out.writeRepeatedByte (' ', (size_t) ag::sfz::maxTextBytes);
    }
    const auto fifo = scratch.file ("pipe.sfz");
    // Opening a FIFO for reading normally waits for a writer, and none exists here. A loader that
    // opened it like a plain file would hang the test.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    scratch.file ("folder.sfz").createDirectory();

    const auto textFile = [&] (const char* name, const juce::String& text) {
        const auto file = scratch.file (name);
        file.replaceWithText (text);
        return file;
    };

    // A missing sample keeps its own message even when no region is left. The general "No playable
    // regions" text appears when no more specific message was set.
    const struct
    {
        const char* what;
        juce::File file;
        juce::String message;
    } cases[] = {
        { "only region names a missing sample", textFile ("m.sfz", "<region> sample=gone.wav"),
          "Can't read gone.wav (use WAV, AIFF, FLAC, OGG or MP3)." },
        { "sample of one frame", textFile ("t.sfz", "<region> sample=tiny.wav"), "No playable regions found in t.sfz" },
        { "no region header", textFile ("n.sfz", "<group> sample=a.wav"), "No playable regions found in n.sfz" },
        { "empty text", textFile ("e.sfz", ""), "No playable regions found in e.sfz" },
        { "binary junk", textFile ("j.sfz", juce::String::repeatedString ("\x01<\x7f=>", 1000)),
          "No playable regions found in j.sfz" },
        { "larger than 16 MB", giant, "Can't read giant.sfz (it is larger than 16 MB)." },
        { "FIFO named .sfz", fifo, "No playable regions found in pipe.sfz" },
        { "folder named .sfz", scratch.file ("folder.sfz"), "No playable regions found in folder.sfz" },
        { "missing file", scratch.file ("absent.sfz"), "No playable regions found in absent.sfz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        error.clear();
        // Called directly because load would replace the prepared file, FIFO or folder with text.
        EXPECT_EQ (ag::loadSfz (c.file, formats, error), nullptr);
        EXPECT_EQ (error, c.message);
    }
}

// Thousands of regions naming one file (or one missing file) share what one read gave.
TEST_F (Sfz, ManyRegionsOnOneSampleShareOneBuffer)
{
    juce::MemoryOutputStream text;
    text << "<region> sample=a.wav\n";
    for (int i = 0; i < 20000; ++i)
        text << "<region> sample=gone.wav lokey=" << (i % 128) << "\n<region> sample=a.wav hikey=" << (i % 128) << "\n";

    const auto slot = load (text.toString());
    ASSERT_NE (slot, nullptr) << error;
    // 1 + 2 * 20000 regions are written and the 20000 naming gone.wav are dropped, which leaves
    // 20001. The message is still set although the instrument loads.
    EXPECT_EQ (slot->regions.size(), 20001u);
    EXPECT_EQ (slot->regions.front().audio, slot->regions.back().audio);
    EXPECT_EQ (error, "Can't read gone.wav (use WAV, AIFF, FLAC, OGG or MP3).");
}

// An instrument's decoded audio is capped; samples past the cap are dropped with a message and
// what fits still plays.
TEST_F (Sfz, CapsTheInstrumentsTotalAudio)
{
    const auto file = scratch.file ("capped.sfz");
    file.replaceWithText ("<region> sample=a.wav hikey=59\n<region> sample=b.wav lokey=60\n<region> sample=a.wav lokey=70");

    error.clear();
    // a.wav takes 1000 of the 2500, and b.wav would bring the total to 3000, so its region is
    // dropped. The third region reuses the buffer already held and is kept, so the cap does not
    // end the scan.
    const auto slot = ag::loadSfz (file, formats, error, 2500); // a.wav is 1000 samples, b.wav 2000
    ASSERT_NE (slot, nullptr);
    ASSERT_EQ (slot->regions.size(), 2u);
    EXPECT_EQ (slot->regions[0].audio, slot->regions[1].audio) << "a file already held costs nothing more";
    EXPECT_EQ (error, "Not every sample of capped.sfz was loaded: its audio would pass the 512 MB an instrument may hold.");

    error.clear();
    // With the default cap the same file keeps all three regions.
    EXPECT_EQ (ag::loadSfz (file, formats, error)->regions.size(), 3u);
}

// Random instrument texts built from the reader's own vocabulary and junk: whatever loads keeps
// every region inside its ranges and its buffer; whatever does not gets a message.
TEST_F (Sfz, RandomTextsNeverLeaveARegionOutOfRange)
{
    const char* junk[] = { "<region>", "<group>", "<global>", "<control>", "<", ">", "=", "//", "\n", "\t",
                           "sample=a.wav", "sample=b.wav", "sample=gone.wav", "default_path=../", "\x01\xff", "\\", "x" };
    const char* opcodes[] = { "key", "lokey", "hikey", "pitch_keycenter", "lovel", "hivel", "transpose", "tune",
                              "volume", "offset", "loopstart", "loop_start", "loopend", "loop_end", "loop_mode" };
    const char* values[] = { "-99999999999", "99999999999", "1e309", "nan", "-inf", "c#4", "g-3", "0", "64", "127",
                             "-1", "500", "998", "999", "1000", "loop_continuous", "", "12abc" };
    const auto pick = [] (juce::Random& r, const auto& list) {
        // The list is taken by reference so that std::size still sees an array. CharPointer_UTF8
        // is named because one junk entry holds bytes outside ASCII, which String's plain char
        // constructor does not accept.
        return juce::String (juce::CharPointer_UTF8 (list[r.nextInt ((int) std::size (list))]));
    };

    // The fixed seed gives the same 300 texts in each run, so a failing round can be repeated.
    juce::Random random (2024);
    int loaded = 0;
    for (int round = 0; round < 300; ++round)
    {
        // Even rounds open with a valid region so that enough texts reach the range checks; odd
        // rounds start from nothing and also exercise input with no usable region.
        juce::String text (round % 2 == 0 ? "<region> sample=b.wav " : "");
        const int count = 1 + random.nextInt (30);
        for (int i = 0; i < count; ++i)
        {
            // About one piece in three is junk and the rest are opcode and value pairs. Roughly a
            // quarter of the separators are line ends, which lets text after a "//" become visible
            // again.
            if (random.nextInt (3) == 0)
                text << pick (random, junk);
            else
                text << pick (random, opcodes) << "=" << pick (random, values);
            text << (random.nextInt (4) == 0 ? "\n" : " ");
        }

        SCOPED_TRACE (text.toStdString());
        const auto slot = load (text);
        if (slot == nullptr)
        {
            EXPECT_TRUE (error.isNotEmpty());
            continue;
        }
        ASSERT_FALSE (slot->regions.empty());
        ++loaded;
        for (const auto& r : slot->regions)
        {
            const int frames = r.audio->getNumSamples();
            EXPECT_GE (frames, 2);
            for (int v : { r.loKey, r.hiKey, r.keyCenter, r.loVel, r.hiVel })
            {
                EXPECT_GE (v, 0);
                EXPECT_LE (v, 127);
            }
            // The order offset < frames and loopStart < loopEnd < frames is what keeps playback
            // inside the buffer.
            EXPECT_TRUE (r.offset >= 0 && r.offset < frames);
            EXPECT_TRUE (r.loopStart >= 0 && r.loopStart < r.loopEnd && r.loopEnd < frames);
            // 16 lies just above the +24 dB limit, a gain of about 15.85. The tuning bound adds
            // the two separate limits, 9600 cents of tune and 127 semitones of transpose.
            EXPECT_TRUE (std::isfinite (r.gain) && r.gain >= 0.0f && r.gain <= 16.0f);
            EXPECT_TRUE (std::isfinite (r.tuneCents) && std::abs (r.tuneCents) <= 9600.0f + 12700.0f);
        }
    }
    EXPECT_GT (loaded, 60) << "the texts must reach the region builder often enough to mean something";
}

// Text that is not UTF-8 is left out where it stands, as the reader leaves out what it does not
// understand: an opcode whose name or value holds it is ignored (so a sample path holding it never
// opens a file), a header holding it is no known header, and the rest of the file still reads.
// Each broken path here names a real file on disk, reached if the bytes were used as they stand.
TEST_F (Sfz, OpcodesThatAreNotUtf8AreIgnored)
{
    // Paths stay in std::string and go to the POSIX calls as raw bytes, because juce::String is
    // meant for valid text.
    const std::string folder = scratch.folder().getFullPathName().toStdString() + "/";
    int n = 0;
    for (const auto& row : ag::test::malformedUtf8)
    {
        SCOPED_TRACE (row.what);
        const std::string bad = row.bytes;
        // Names of their own for each row (appended, since GCC 12 warns wrongly about "x" + string).
        const std::string id = std::to_string (n++) + bad;
        const std::string name = std::string ("x").append (id).append (".wav");
        const std::string subfolder = std::string ("sub").append (id);
        ASSERT_EQ (::link ((folder + "a.wav").c_str(), (folder + name).c_str()), 0);
        ASSERT_EQ (::mkdir ((folder + subfolder).c_str(), 0700), 0);
        // Inside the badly named folder, a.wav is really b.wav's data. The frame count therefore
        // tells which folder was used: 1000 beside the instrument, 2000 in here.
        ASSERT_EQ (::link ((folder + "b.wav").c_str(), (folder + subfolder + "/a.wav").c_str()), 0);

        auto slot = loadBytes ("<region> sample=" + name + "\n<region> sample=b.wav lokey=61\n");
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_EQ (slot->regions.size(), 1u) << "the broken path was opened";
        EXPECT_EQ (slot->regions[0].audio->getNumSamples(), 2000);

        // The ignored opcode leaves a region with no sample at all, so the general message is
        // expected and not "Can't read".
        EXPECT_EQ (loadBytes ("<region> sample=" + name), nullptr);
        EXPECT_EQ (error, "No playable regions found in inst.sfz");

        // Only the opcode holding the bytes is lost: here the region keeps its own range's
        // default and the opcodes around it.
        slot = loadBytes ("<region> sample=a.wav lokey=5 hikey=" + bad + "9 tune=12\n");
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_EQ (slot->regions.size(), 1u);
        // Had the bad bytes merely been stripped, hikey would read 9. The default 127 shows that
        // the whole opcode was dropped, and tune=12 that reading went on after it.
        EXPECT_EQ (slot->regions[0].loKey, 5);
        EXPECT_EQ (slot->regions[0].hiKey, 127);
        EXPECT_FLOAT_EQ (slot->regions[0].tuneCents, 12.0f);

        // A broken default_path is not put before the samples, which then resolve beside the
        // instrument (a.wav, 1000 frames) rather than in the folder the bytes name (2000).
        slot = loadBytes ("<control> default_path=" + subfolder + "/\n<region> sample=a.wav");
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_EQ (slot->regions.size(), 1u);
        EXPECT_EQ (slot->regions[0].audio->getNumSamples(), 1000);

        // Removing the bad bytes would join the halves into a valid region header, so this also
        // rules out such stripping.
        EXPECT_EQ (loadBytes ("<reg" + bad + "ion> sample=a.wav"), nullptr) << "no region header";
        EXPECT_EQ (error, "No playable regions found in inst.sfz");

        slot = loadBytes ("// by Ren" + bad + "e\n<region> sample=a.wav // " + bad + "\n" + bad);
        ASSERT_NE (slot, nullptr) << "broken bytes in comments and outside opcodes do no harm: " << error;
        EXPECT_EQ (slot->regions.size(), 1u);
    }
}

TEST_F (Sfz, ReadsUtf8WithAMarkAndUtf16)
{
    // The name holds a two-byte character and a four-byte one. The second needs a surrogate pair
    // in UTF-16, so both encodings are tested beyond single units.
    writeSample (juce::String::fromUTF8 ("Fl\xc3\xb6te \xf0\x9f\x8e\xb9.wav"), 700);
    const std::string utf8 = "<region> sample=Fl\xc3\xb6te \xf0\x9f\x8e\xb9.wav";

    // These two bytes are the little-endian mark, so the loop below writes the low byte of each
    // unit first.
    std::string utf16 = "\xff\xfe";
    const auto text16 = juce::String::fromUTF8 (utf8.c_str()); // owns the UTF-16 copy below
    const auto units = text16.toUTF16();
    for (auto* u = units.getAddress(); *u != 0; ++u)
        utf16 += { (char) (*u & 0xff), (char) ((*u >> 8) & 0xff) };

    // The same instrument three ways: plain UTF-8, UTF-8 behind its mark, and UTF-16. All must
    // find the 700-frame file.
    for (const auto& text : { utf8, "\xef\xbb\xbf" + utf8, utf16 })
    {
        const auto slot = loadBytes (text);
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_EQ (slot->regions.size(), 1u);
        EXPECT_EQ (slot->regions[0].audio->getNumSamples(), 700);
    }

    // A zero byte is no character either: the value holding it is left out, the text after it
    // still reads.
    const auto slot = loadBytes ("<region> sample=a" + std::string (1, '\0') + ".wav\n<region> sample=b.wav");
    ASSERT_NE (slot, nullptr) << error;
    ASSERT_EQ (slot->regions.size(), 1u);
    EXPECT_EQ (slot->regions[0].audio->getNumSamples(), 2000);
}
