/*
 * Shared harness for the fuzz targets: it gives the process a throwaway home folder, starts JUCE,
 * and supplies scratch files, one long-lived processor and a render check. Initialisation has to
 * come first, because the scratch folder is derived from the temporary home and cached on first
 * use. Every failed check ends in an abort. With the seed variable set, start-up writes the seed
 * corpus and exits instead of going on to fuzz.
 */
#include "FuzzSupport.h"

#include "engine/SoftClip.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ag::fuzz
{

namespace
{
std::string& homePath()
{
    static std::string path;
    return path;
}
} // namespace

void initialise()
{
    // A non-empty path doubles as the "already initialised" flag, so repeated calls do nothing.
    if (! homePath().empty())
        return;

    std::string pattern = (std::filesystem::temp_directory_path() / "duskmoor-fuzz-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        fail ("no temporary folder");
    homePath() = pattern;

    // Set before JUCE starts, so user folders looked up through these variables resolve inside the
    // temporary home and not in the real one.
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (pattern + "/Documents").c_str(), 1);
    setenv ("XDG_MUSIC_DIR", (pattern + "/Music").c_str(), 1);

    // Never destroyed: libFuzzer leaves through exit(), and the framework's shutdown order is no
    // part of what is fuzzed. The temporary HOME is removed at exit.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    // The path string was constructed before this handler is registered, so it is destroyed after
    // the handler has run and is still valid here.
    std::atexit ([] {
        std::error_code ignored;
        std::filesystem::remove_all (homePath(), ignored);
    });
}

juce::File scratch()
{
    static const juce::File folder = [] {
        auto f = juce::File (juce::String (homePath())).getChildFile ("scratch");
        f.createDirectory();
        return f;
    }();
    return folder;
}

juce::File writeInput (const uint8_t* data, size_t size, const juce::String& fileName)
{
    auto file = scratch().getChildFile (fileName);
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        fail ("cannot write the input file");
    // JUCE opens an existing file positioned at its end. Rewinding and truncating drops the
    // previous input of the same name, so a short input never keeps the tail of a longer one.
    out.setPosition (0);
    out.truncate();
    out.write (data, size);
    out.flush();
    return file;
}

AmbergroveProcessor& processor()
{
    // Leaked on purpose, like the framework above: it lives until the process ends.
    static AmbergroveProcessor* instance = [] {
        auto* p = new AmbergroveProcessor();
        // No inputs and two outputs; the block size of 512 matches the buffer that renderAndCheck
        // passes in.
        p->setPlayConfigDetails (0, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        return p;
    }();
    return *instance;
}

void renderAndCheck (AmbergroveProcessor& p)
{
    static juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int note : { 48, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    // One of the four notes is released at sample 300 of 512, so a single block covers both held
    // and released voices.
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 300);

    // The limiter's own ceiling: its knee saturates a little above 1.
    static const float ceiling = ag::limitOutputSample (1.0e9f) + 1.0e-6f;

    buffer.clear();
    p.processBlock (buffer, midi);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample (c, i);
            // The finite test is needed as well: a NaN compares false against the ceiling and
            // would pass.
            if (! std::isfinite (s) || std::abs (s) > ceiling)
                fail ("output sample not finite or beyond the limiter's ceiling");
        }

    // Silence every voice, so the next input starts from a quiet engine.
    juce::MidiBuffer allOff;
    allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    allOff.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    p.processBlock (buffer, allOff);
}

juce::AudioFormatManager& audioFormats()
{
    // Never deleted: the fuzzer ends the process without unwinding.
    static juce::AudioFormatManager* manager = [] {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

void pumpMessagesNow()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void pumpMessagesSometimes()
{
    static int calls = 0;
    // Pumps on calls 64, 128 and so on, which spares most inputs the cost of the dispatch loop.
    if (++calls % 64 == 0)
        pumpMessagesNow();
}

void fail (const char* why)
{
    // Never returns, so callers need no recovery path after a failed check.
    std::fprintf (stderr, "FUZZ FINDING: %s\n", why);
    std::fflush (stderr);
    std::abort();
}

//==============================================================================
Seeds::Seeds (const juce::File& f) : folder (f)
{
    folder.createDirectory();
}

void Seeds::add (const juce::String& name, const void* data, size_t size)
{
    if (! folder.getChildFile (name).replaceWithData (data, size))
        fail ("cannot write a seed");
    ++written;
}

void Seeds::add (const juce::String& name, const juce::MemoryBlock& block)
{
    add (name, block.getData(), block.getSize());
}

void Seeds::add (const juce::String& name, const juce::String& utf8Text)
{
    add (name, utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8());
}

void Seeds::addTruncations (const juce::String& name, const juce::MemoryBlock& block)
{
    // Multiplies before dividing: a 1000-byte block gives cuts of 125, 500 and 875 bytes.
    for (int eighths : { 1, 4, 7 })
        add (name + "-cut" + juce::String (eighths), block.getData(), block.getSize() * (size_t) eighths / 8);
}

int runInitialise (void (*writeSeeds) (Seeds&))
{
    initialise();

    if (const char* folder = std::getenv ("DUSKMOOR_FUZZ_SEEDS"))
    {
        Seeds seeds { juce::File (juce::String::fromUTF8 (folder)) };
        writeSeeds (seeds);
        std::printf ("%d seeds written to %s\n", seeds.count(), folder);
        std::fflush (stdout);
        // Straight out: the seeds are on disk and nothing else of this run matters.
        std::error_code ignored;
        // _Exit skips the atexit handlers, so the temporary home must be removed by hand here.
        std::filesystem::remove_all (homePath(), ignored);
        std::_Exit (seeds.count() > 0 ? 0 : 1);
    }
    return 0;
}

} // namespace ag::fuzz
