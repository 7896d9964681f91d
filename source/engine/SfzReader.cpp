#include "SfzReader.h"

#include "AudioFileReader.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <new>
#include <string>

namespace ag
{

namespace
{
// The C conversion of a text's leading digits with an optional sign, saturating instead of
// overflowing: a hostile "lokey=99999999999999999999" must not be undefined behaviour.
long long parseInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    constexpr long long limit = 1000000000000LL;
    long long value = 0;
    while (p.isDigit())
    {
        value = std::min (limit, value * 10 + (long long) (*p - '0'));
        ++p;
    }
    return negative ? -value : value;
}

int clampedInteger (const juce::String& text, int lo, int hi)
{
    return (int) juce::jlimit ((long long) lo, (long long) hi, parseInteger (text));
}

float clampedDecimal (const juce::String& text, double fallback, double lo, double hi)
{
    const double value = text.getDoubleValue();
    return (float) juce::jlimit (lo, hi, std::isfinite (value) ? value : fallback);
}

bool isNameCharacter (juce::juce_wchar c)
{
    return std::iswalnum ((wint_t) c) != 0 || c == '_';
}

juce::String slice (const std::u32string& text, size_t start, size_t end)
{
    if (end <= start)
        return {};
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text.data() + start)),
                         end - start);
}

// Stands in the decoded text for every byte that is not part of a character (malformed UTF-8)
// and for zero characters. It lies past Unicode, so no real text holds it and no character test
// takes it for a letter, a digit or a blank.
constexpr char32_t notText = 0x110000;

bool isText (const std::u32string& text, size_t start, size_t end)
{
    const auto last = text.begin() + (std::ptrdiff_t) end;
    return std::find (text.begin() + (std::ptrdiff_t) start, last, notText) == last;
}

// The UTF-8 text decoded, with every line cut at its first "//" and lines (ended by CR, LF or
// CR LF) joined again with "\n". Each malformed sequence becomes notText, so what it touches can
// be left out while the rest of the file still reads; a broken byte inside a comment does no harm.
std::u32string withoutLineComments (const std::string& utf8)
{
    std::u32string out;
    out.reserve (utf8.size() + 1);

    bool inComment = false;
    char32_t previous = 0;
    for (size_t i = 0; i < utf8.size();)
    {
        const auto step = readUtf8 (utf8.data() + i, utf8.size() - i);
        const char32_t c = step.fault == Utf8Fault::none && step.codePoint != 0 ? step.codePoint : notText;
        if (c == U'\r' || c == U'\n')
        {
            if (! (c == U'\n' && previous == U'\r'))
                out.push_back (U'\n');
            inComment = false;
        }
        else if (! inComment)
        {
            if (c == U'/' && i + 1 < utf8.size() && utf8[i + 1] == '/')
                inComment = true;
            else
                out.push_back (c);
        }
        previous = c;
        i += (size_t) step.length;
    }
    out.push_back (U'\n');
    return out;
}

struct CachedSample
{
    std::shared_ptr<juce::AudioBuffer<float>> audio; // null when the file failed
    double sampleRate = 44100.0;
    juce::String error;
};

class SfzLoader
{
public:
    SfzLoader (const juce::File& file, juce::AudioFormatManager& f, juce::String& e, juce::int64 budget)
        : sfzFile (file), folder (file.getParentDirectory()), formats (f), error (e), audioBudget (budget)
    {
        slot = std::make_shared<SampleSlot>();
        slot->multisample = true;
        slot->name = file.getFileNameWithoutExtension();
        slot->path = file.getFullPathName();
    }

    std::shared_ptr<SampleSlot> load()
    {
        std::string text;
        if (! readText (text))
            return nullptr;

        scan (withoutLineComments (text));
        flushRegion();

        if (slot->regions.empty())
        {
            if (error.isEmpty())
                error = "No playable regions found in " + sfzFile.getFileName();
            return nullptr;
        }

        // The slot's own sound is the region for middle C at velocity 100; an instrument with no
        // such region still loads, showing its first region.
        const SampleRegion* shown = slot->findRegion (60, 100);
        if (shown == nullptr)
            shown = &slot->regions.front();
        slot->audio = *shown->audio;
        slot->sampleRate = shown->sampleRate;
        slot->analyse();
        return slot;
    }

private:
    // The file's text as UTF-8 bytes, still to be checked. Reads at most one byte more than the
    // limit, so a giant (or growing) file is refused without being loaded whole. A missing file,
    // a folder or a FIFO reads as empty.
    bool readText (std::string& text)
    {
        if (! isRegularFile (sfzFile))
            return true;

        juce::FileInputStream in (sfzFile);
        if (! in.openedOk())
            return true;

        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) (sfz::maxTextBytes + 1));
        if ((juce::int64) bytes.getSize() > sfz::maxTextBytes)
        {
            error = "Can't read " + sfzFile.getFileName() + " (it is larger than 16 MB).";
            return false;
        }
        text = utf8FromTextFile (static_cast<const char*> (bytes.getData()), bytes.getSize());
        return true;
    }

    SfzOpcodes& mapFor (const juce::String& header)
    {
        if (header == "region")
            return regionMap;
        if (header == "group")
            return groupMap;
        if (header == "control")
            return controlMap;
        return globalMap;
    }

    void scan (const std::u32string& s)
    {
        const size_t n = s.size();
        size_t pos = 0;
        while (pos < n)
        {
            const char32_t c = s[pos];
            if (c == U'<')
            {
                const size_t close = s.find (U'>', pos);
                if (close == std::u32string::npos)
                    return;
                flushRegion();
                // A header that is not text is no header the reader knows.
                header = isText (s, pos + 1, close) ? slice (s, pos + 1, close).trim() : juce::String();
                if (header == "region")
                    regionMap.clear();
                else if (header == "group")
                    groupMap.clear();
                else if (header == "global")
                    globalMap.clear();
                pos = close + 1;
            }
            else if (std::iswalpha ((wint_t) c) != 0)
            {
                // An opcode is a name, blanks at most, then "=". Any other word (a #define line, a
                // stray word) is skipped on its own, so the header after it is still read.
                size_t nameEnd = pos;
                while (nameEnd < n && isNameCharacter ((juce::juce_wchar) s[nameEnd]))
                    ++nameEnd;
                size_t equals = nameEnd;
                while (equals < n && (s[equals] == U' ' || s[equals] == U'\t'))
                    ++equals;
                if (equals >= n || s[equals] != U'=')
                {
                    // A word run into other characters is skipped whole, as one unknown token.
                    pos = nameEnd;
                    while (pos < n && s[pos] != U' ' && s[pos] != U'\t' && s[pos] != U'\n' && s[pos] != U'<')
                        ++pos;
                    continue;
                }
                const size_t end = valueEnd (s, equals + 1);
                // An opcode whose name or value is not text is left out, as an opcode the reader
                // does not know would be: a sample path that is not text never opens a file.
                if (isText (s, pos, end))
                    mapFor (header)[slice (s, pos, equals).trim()] = slice (s, equals + 1, end).trim();
                pos = end;
            }
            else
            {
                ++pos;
            }
        }
    }

    // A value runs to the line's end or the next header, or up to a run of blanks followed by
    // the next opcode's name and "=", so "sample=Piano C4.wav lokey=60" keeps its blank.
    static size_t valueEnd (const std::u32string& s, size_t pos)
    {
        const size_t n = s.size();
        while (pos < n)
        {
            const char32_t c = s[pos];
            if (c == U'\n' || c == U'<')
                return pos;
            if (c == U' ' || c == U'\t')
            {
                size_t word = pos;
                while (word < n && (s[word] == U' ' || s[word] == U'\t'))
                    ++word;
                size_t after = word;
                while (after < n && isNameCharacter ((juce::juce_wchar) s[after]))
                    ++after;
                if (after > word && after < n && s[after] == U'=')
                    return pos;
                pos = word;
                continue;
            }
            ++pos;
        }
        return pos;
    }

    // A region's opcodes are its own, else its group's, else the global ones. Looking them up in
    // that order gives what a merged copy would, without copying every map for every region.
    const juce::String* find (const juce::String& name) const
    {
        for (const auto* map : { &regionMap, &groupMap, &globalMap })
            if (const auto it = map->find (name); it != map->end())
                return &it->second;
        return nullptr;
    }

    juce::String get (const juce::String& name, const juce::String& fallback) const
    {
        const auto* value = find (name);
        return value != nullptr ? *value : fallback;
    }

    void flushRegion()
    {
        if (header != "region")
            return;

        const auto* sampleText = find ("sample");
        if (sampleText == nullptr)
            return;

        const auto pathText = (getSfzOpcode (controlMap, "default_path", {}) + *sampleText).replaceCharacter ('\\', '/');
        const CachedSample& sample = sampleFor (pathText);
        if (sample.audio == nullptr)
        {
            error = sample.error;
            return;
        }

        const int frames = sample.audio->getNumSamples();
        if (frames < 2)
            return;

        SampleRegion region;
        region.audio = sample.audio;
        region.sampleRate = sample.sampleRate;

        const auto note = [] (const juce::String& text) { return juce::jlimit (0, 127, parseSfzNote (text)); };
        // "key" sets all three at once; an explicit lokey, hikey or pitch_keycenter overrides it.
        const auto* key = find ("key");
        region.loKey = note (get ("lokey", key != nullptr ? *key : "0"));
        region.hiKey = note (get ("hikey", key != nullptr ? *key : "127"));
        region.keyCenter = note (get ("pitch_keycenter", key != nullptr ? *key : "60"));
        region.loVel = clampedInteger (get ("lovel", "0"), 0, 127);
        region.hiVel = clampedInteger (get ("hivel", "127"), 0, 127);

        const float transpose = clampedDecimal (get ("transpose", "0"), 0.0, -127.0, 127.0);
        const float tune = clampedDecimal (get ("tune", "0"), 0.0, -9600.0, 9600.0);
        region.tuneCents = tune + 100.0f * transpose;

        const float volume = clampedDecimal (get ("volume", "0"), 0.0, -144.0, 24.0);
        region.gain = volume > -100.0f ? std::pow (10.0f, volume / 20.0f) : 0.0f;

        const auto loopMode = get ("loop_mode", "no_loop");
        region.loopMode = loopMode == "loop_continuous" ? 1 : loopMode == "loop_sustain" ? 2 : loopMode == "one_shot" ? 3 : 0;

        // Positions stay inside the sample and the loop ends after it starts, whatever the file
        // says, so the voices never read outside the buffer.
        region.offset = clampedInteger (get ("offset", "0"), 0, frames - 1);
        const auto* loopStart = find ("loop_start");
        if (loopStart == nullptr)
            loopStart = find ("loopstart");
        region.loopStart = loopStart != nullptr ? clampedInteger (*loopStart, 0, frames - 2) : 0;
        const auto* loopEnd = find ("loop_end");
        if (loopEnd == nullptr)
            loopEnd = find ("loopend");
        region.loopEnd = loopEnd != nullptr ? clampedInteger (*loopEnd, region.loopStart + 1, frames - 1) : frames - 1;

        slot->regions.push_back (std::move (region));
    }

    const CachedSample& sampleFor (const juce::String& pathText)
    {
        auto resolved = resolvedPaths.find (pathText);
        if (resolved == resolvedPaths.end())
            resolved = resolvedPaths.emplace (pathText, resolve (pathText).getFullPathName()).first;

        auto cached = samples.find (resolved->second);
        if (cached != samples.end())
            return cached->second;

        const juce::File file (resolved->second);
        CachedSample entry;
        juce::AudioBuffer<float> buffer;
        juce::String readError;
        const auto result = readAudioFile (file, formats, buffer, entry.sampleRate, readError,
                                           audioBudget - samplesHeld);
        if (result == AudioReadResult::ok)
        {
            try
            {
                entry.audio = std::make_shared<juce::AudioBuffer<float>> (std::move (buffer));
                samplesHeld += (juce::int64) entry.audio->getNumChannels() * entry.audio->getNumSamples();
            }
            catch (const std::bad_alloc&)
            {
                entry.error = cantReadAudioMessage (file);
            }
        }
        else if (result == AudioReadResult::overBudget)
        {
            entry.error = "Not every sample of " + sfzFile.getFileName()
                          + " was loaded: its audio would pass the 512 MB an instrument may hold.";
        }
        else
        {
            entry.error = readError;
        }
        return samples.emplace (resolved->second, std::move (entry)).first->second;
    }

    // The sample file of a path text: resolved against the SFZ file's folder (an absolute path
    // stays as it is, "../" climbs). Sample libraries made on case-insensitive systems often name
    // "Piano_C4.WAV" for "piano_c4.wav"; when the exact path does not exist, each part of it is
    // matched against the folder's entries without regard to case (trying every folder that
    // matches, since "Samples" and "samples" may both exist).
    juce::File resolve (const juce::String& pathText)
    {
        const auto exact = folder.getChildFile (pathText);
        if (exact.exists())
            return exact;

        juce::StringArray parts;
        for (const auto& part : juce::StringArray::fromTokens (pathText, "/", {}))
            if (part.isNotEmpty() && part != ".")
                parts.add (part);

        // Real paths are a few parts deep; a forged one of thousands must not exhaust the stack.
        if (parts.size() > 64)
            return exact;

        const juce::File start = juce::File::isAbsolutePath (pathText) ? juce::File ("/") : folder;
        juce::File found;
        return findIgnoringCase (start, parts, 0, found) ? found : exact;
    }

    bool findIgnoringCase (const juce::File& current, const juce::StringArray& parts, int index, juce::File& found)
    {
        if (index == parts.size())
        {
            found = current;
            return current.exists();
        }

        const auto& part = parts[index];
        if (part == "..")
            return findIgnoringCase (current.getParentDirectory(), parts, index + 1, found);

        const auto exactChild = current.getChildFile (part);
        if (exactChild.exists() && findIgnoringCase (exactChild, parts, index + 1, found))
            return true;

        for (const auto& entry : entriesOf (current))
            if (entry != exactChild && entry.getFileName().equalsIgnoreCase (part)
                && findIgnoringCase (entry, parts, index + 1, found))
                return true;
        return false;
    }

    const juce::Array<juce::File>& entriesOf (const juce::File& directory)
    {
        auto it = listings.find (directory.getFullPathName());
        if (it == listings.end())
            it = listings.emplace (directory.getFullPathName(),
                                   directory.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                     .first;
        return it->second;
    }

    const juce::File sfzFile;
    const juce::File folder;
    juce::AudioFormatManager& formats;
    juce::String& error;
    std::shared_ptr<SampleSlot> slot;

    juce::String header;
    SfzOpcodes controlMap, globalMap, groupMap, regionMap;
    std::map<juce::String, juce::String> resolvedPaths;       // path text -> resolved full path
    std::map<juce::String, CachedSample> samples;             // resolved full path -> sample
    std::map<juce::String, juce::Array<juce::File>> listings; // folder -> its entries
    const juce::int64 audioBudget;
    juce::int64 samplesHeld = 0;
};
} // namespace

juce::String getSfzOpcode (const SfzOpcodes& opcodes, const juce::String& name, const juce::String& fallback)
{
    const auto it = opcodes.find (name);
    return it != opcodes.end() ? it->second : fallback;
}

int parseSfzNote (const juce::String& text)
{
    auto t = text.trim().toLowerCase();
    const auto saturate = [] (long long v) {
        return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                                   (long long) std::numeric_limits<int>::max(), v);
    };

    if (t.containsOnly ("0123456789-"))
        return saturate (parseInteger (t));

    t = t.replace ("db", "c#").replace ("eb", "d#").replace ("gb", "f#").replace ("ab", "g#").replace ("bb", "a#");

    static const struct
    {
        const char* name;
        int semitone;
    } names[] = { { "b", 11 }, { "a#", 10 }, { "a", 9 }, { "g#", 8 }, { "g", 7 }, { "f#", 6 },
                  { "f", 5 },  { "e", 4 },   { "d#", 3 }, { "d", 2 }, { "c#", 1 }, { "c", 0 } };
    for (const auto& n : names)
    {
        if (t.startsWith (n.name))
        {
            const long long octave = parseInteger (t.substring ((int) std::strlen (n.name)));
            return saturate (n.semitone + 12 * (octave + 1));
        }
    }
    return 60;
}

std::shared_ptr<SampleSlot> loadSfz (const juce::File& sfzFile, juce::AudioFormatManager& formats, juce::String& error)
{
    return loadSfz (sfzFile, formats, error, sfz::maxInstrumentSamples);
}

std::shared_ptr<SampleSlot> loadSfz (const juce::File& sfzFile, juce::AudioFormatManager& formats, juce::String& error,
                                     juce::int64 audioBudget)
{
    try
    {
        return SfzLoader (sfzFile, formats, error, audioBudget).load();
    }
    catch (const std::bad_alloc&)
    {
        error = "Can't read " + sfzFile.getFileName() + " (not enough memory).";
        return nullptr;
    }
}

} // namespace ag
