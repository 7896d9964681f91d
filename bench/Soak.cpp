// The soak run: one processor played, edited and saved from three threads at once for a given
// number of minutes, the way a busy session treats an instance.
//
//   audio thread:    random MIDI (notes, bends, pressure, MPE channels, CC 74, CC 120 and 123)
//                    through processBlock in blocks of random size, every block checked for
//                    non-finite or out-of-range samples, every allocation counted;
//   message thread:  factory, random and described presets, macro shuffles, knob turns with
//                    gestures, undo and redo, A/B compares, sample, SFZ, built-in sample and
//                    impulse loads (good files, broken files and missing files), preset files
//                    saved and loaded;
//   host thread:     host state saved and restored at random moments.
//
// At the end the patch that was there after warm-up is restored, and the heap in use must be back
// where it was then. Usage: duskmoor_soak [minutes] [seed]. Exit status 0 when every check held.

#include "processor/AmbergroveProcessor.h"
#include "processor/StateTree.h"

#include "engine/SoftClip.h"
#include "engine/WavetableBank.h"
#include "support/AllocationCounter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// Prepared block size, length of the audio thread's buffer and upper bound for the drawn block
// sizes, all in one constant. The largest entry in the table of usual sizes is 1024 as well, so
// lowering this means trimming that table too.
constexpr int maxBlock = 1024;

// Tallies shared by the audio, host and message threads, atomic so that the progress report can
// read them while the others run. The two maxima, worstBlockMs and peak, are updated by a plain
// load and store; that holds because a single audio thread writes to a given instance at a time.
struct Counters
{
    std::atomic<long long> blocks { 0 };
    std::atomic<long long> samples { 0 };
    std::atomic<long long> audioAllocations { 0 };
    std::atomic<long long> blocksThatAllocated { 0 };
    std::atomic<long long> badSamples { 0 };
    std::atomic<long long> midiEvents { 0 };
    std::atomic<long long> messageActions { 0 };
    std::atomic<long long> stateSaves { 0 };
    std::atomic<long long> stateRestores { 0 };
    std::atomic<long long> brokenSaves { 0 };
    std::atomic<double> worstBlockMs { 0.0 };
    std::atomic<float> peak { 0.0f };
};

std::size_t heapInUse()
{
    // Large blocks are mapped separately and show up in hblkhd, not in uordblks, so long audio
    // buffers would be missed without the sum.
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Writes a sine that starts at amplitude 0.5 and fades by a factor of exp(-3), to about 0.025,
// whatever its length. Failure ends the program with status 2, which keeps a broken setup apart
// from a failed check (status 1).
juce::File writeTone (const juce::File& file, int frames, int channels, double hz)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate)
                                       * (float) std::exp (-3.0 * i / frames));

    // A file output stream continues at the end of an existing file, so an old one has to go
    // first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the stream. Its destructor completes the file on return, so the caller
    // can read the file back at once.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) channels, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, frames))
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (2);
    }
    return file;
}

// The files the message thread loads: playable ones, broken ones and ones that are not there.
struct Fixtures
{
    // The order matters: the broken file is cut from the finished tone, so the tone has to be on
    // disk first.
    explicit Fixtures (const juce::File& folder)
    {
        folder.createDirectory();
        tone = writeTone (folder.getChildFile ("Tone.wav"), 48000, 1, 220.0);
        stereo = writeTone (folder.getChildFile ("Stereo.wav"), 96000, 2, 110.0);
        impulse = writeTone (folder.getChildFile ("Room.wav"), 24000, 2, 3000.0);
        sfz = folder.getChildFile ("Keys.sfz");
        // The sample names are relative and the tones lie in the same folder. The key centres fit
        // their pitches: 220 Hz is note 57 and 110 Hz is note 45. The third region names a file
        // that is never written, so an otherwise playable instrument has a hole in it.
        sfz.replaceWithText ("<group> loop_mode=loop_continuous\n<region> sample=Tone.wav lokey=0 hikey=63 pitch_keycenter=57\n"
                             "<region> sample=Stereo.wav lokey=64 hikey=127 pitch_keycenter=45 volume=-6\n"
                             "<region> sample=Missing.wav key=c4\n");
        broken = folder.getChildFile ("Broken.wav");
        juce::MemoryBlock header;
        tone.loadFileAsData (header);
        broken.replaceWithData (header.getData(), 60); // a header that promises more than is there
        garbage = folder.getChildFile ("Garbage.flac");
        garbage.replaceWithText (juce::String::repeatedString ("not audio ", 500));
        missing = folder.getChildFile ("Nowhere.wav");
        // Just a path at this point; the save-and-load action creates the file.
        preset = folder.getChildFile ("Soak Patch.agpreset");
    }

    juce::File tone, stereo, impulse, sfz, broken, garbage, missing, preset;
};

//==============================================================================
class AudioThread
{
public:
    // Takes its storage up front. The note list still grows by itself, but that happens outside
    // the counted region in playOneBlock, so it cannot be mistaken for an allocation by the
    // processor.
    AudioThread (AmbergroveProcessor& p, Counters& c, unsigned seed) : processor (p), counters (c), rng (seed)
    {
        buffer.setSize (2, maxBlock);
        midi.ensureSize (4096);
    }

    // Renders blocks back to back without waiting for real time, so the amount of audio played
    // depends on the machine. The flag is read between blocks, so a block that has begun is
    // finished.
    void run (const std::atomic<bool>& stop)
    {
        while (! stop.load())
            playOneBlock();
    }

private:
    // Both ends are included, and lo must not exceed hi, so a pick over a list's indices needs a
    // list that is not empty.
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }

    // Adds up to six events at random positions. The buffer sorts them by time, not by the order
    // drawn, so a note-off drawn after its note-on can land before it in the same block and leave
    // that key sounding.
    void addRandomEvents (int numSamples)
    {
        const int count = pick (0, 6);
        for (int e = 0; e < count; ++e)
        {
            const int at = pick (0, numSamples - 1);
            // Channel 1 gets a quarter of the draws outright plus a sixteenth of the rest, about
            // 30 %; the other fifteen channels share the remaining 70 %.
            const int channel = pick (0, 3) == 0 ? 1 : pick (1, 16); // MPE channels 2..16 more often
            // A percentage: 35 % note-ons, 30 % note-offs, 10 % bends, and so on down to 3 % for
            // the two reset controllers. With no note held, a note-off draw falls through to the
            // next test: 50 then gives a pitch bend.
            const int what = pick (0, 99);

            juce::MidiMessage m;
            if (what < 35)
            {
                const int note = pick (24, 100);
                // Velocity starts at 1 because a note-on with velocity 0 means note-off in MIDI.
                m = juce::MidiMessage::noteOn (channel, note, (juce::uint8) pick (1, 127));
                // The channel is kept with the note, since the note-off has to go out on the same
                // channel to match.
                held.push_back ({ channel, note });
            }
            else if (what < 65 && ! held.empty())
            {
                const auto index = (size_t) pick (0, (int) held.size() - 1);
                m = juce::MidiMessage::noteOff (held[index].first, held[index].second, (juce::uint8) pick (0, 127));
                held.erase (held.begin() + (long) index);
            }
            else if (what < 75)
                m = juce::MidiMessage::pitchWheel (channel, pick (0, 16383));
            else if (what < 82)
                m = juce::MidiMessage::channelPressureChange (channel, pick (0, 127));
            else if (what < 87)
                m = juce::MidiMessage::aftertouchChange (channel, pick (24, 100), pick (0, 127));
            else if (what < 92)
                m = juce::MidiMessage::controllerEvent (channel, 74, pick (0, 127));
            else if (what < 97)
                m = juce::MidiMessage::controllerEvent (channel, 1, pick (0, 127));
            else
            {
                m = juce::MidiMessage::controllerEvent (channel, pick (0, 1) == 0 ? 120 : 123, 0);
                // The notes listed so far get no note-off of their own after this.
                held.clear();
            }

            midi.addEvent (m, at);
            counters.midiEvents.fetch_add (1, std::memory_order_relaxed);
        }

        // A stuck key now and then is part of the test, but the list itself must not grow.
        if (held.size() > 64)
            held.erase (held.begin(), held.begin() + 32);
    }

    // Draws a size, fills in the MIDI, renders, then inspects the result. Only the rendering is
    // timed and watched for allocations; the preparation before it and the sample checks after it
    // are not.
    void playOneBlock()
    {
        // Mostly host-like sizes, sometimes anything from 1 to the prepared maximum.
        static constexpr int usual[] = { 32, 64, 128, 256, 441, 512, 1024 };
        // One block in five has an arbitrary length; the others take one of the seven usual sizes.
        const int numSamples = pick (0, 4) == 0 ? pick (1, maxBlock) : usual[pick (0, 6)];

        midi.clear();
        addRandomEvents (numSamples);

        // A view of the first numSamples of the large buffer, so the processor sees a block of
        // exactly the drawn length while no sample memory is allocated.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
        block.clear();

        const auto start = std::chrono::steady_clock::now();
        long allocations = 0;
        {
            // The inner braces end the scope right after the render call, so the bookkeeping below
            // is not counted.
            ag::test::AllocationScope scope;
            processor.processBlock (block, midi);
            allocations = scope.count();
        }
        // Wall-clock time, so a block during which the thread was scheduled out looks slow too.
        // The worst figure is reported but does not decide whether the run passes.
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        if (allocations > 0)
        {
            counters.audioAllocations.fetch_add (allocations);
            counters.blocksThatAllocated.fetch_add (1);
        }
        if (ms > counters.worstBlockMs.load())
            counters.worstBlockMs.store (ms);

        // Carries on from the stored peak, so the figure covers all blocks so far.
        float peak = counters.peak.load();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const float s = block.getSample (c, i);
                // The finite test is needed by itself: a NaN compares false with everything and
                // would slip past the ceiling test. Bad samples stay out of the peak, where one
                // infinity would hide all later values.
                if (! std::isfinite (s) || std::abs (s) > ceiling)
                    counters.badSamples.fetch_add (1);
                else
                    peak = std::max (peak, std::abs (s));
            }
        counters.peak.store (peak);
        counters.blocks.fetch_add (1, std::memory_order_relaxed);
        counters.samples.fetch_add (numSamples, std::memory_order_relaxed);
    }

    AmbergroveProcessor& processor;
    Counters& counters;
    // Each worker owns a generator, because sharing one between threads would be a data race. A
    // seed repeats the draws of each worker, but not how the threads interleave.
    std::mt19937 rng;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<std::pair<int, int>> held;
    // The bound comes from the limiter itself, fed with a huge input, so it follows any change to
    // the limiter's curve. The small addition leaves room for rounding.
    const float ceiling = ag::limitOutputSample (1.0e9f) + 1.0e-6f;
};

//==============================================================================
class HostThread
{
public:
    HostThread (AmbergroveProcessor& p, Counters& c, unsigned seed) : processor (p), counters (c), rng (seed) {}

    // Saves after each random pause and restores after about one save in three. With pauses
    // averaging some 78 ms, that is at most about 13 saves and 4 restores a second, landing at any
    // point of the other threads' work.
    void run (const std::atomic<bool>& stop)
    {
        std::vector<juce::MemoryBlock> saved;
        while (! stop.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (pick (5, 150)));

            juce::MemoryBlock block;
            processor.getStateInformation (block);
            counters.stateSaves.fetch_add (1);
            // Parses the block without applying it, so a save torn by a concurrent edit shows up
            // here even if it is never restored.
            if (! ag::StateTree::readBlock (block.getData(), (int) block.getSize()).isValid())
                counters.brokenSaves.fetch_add (1);

            saved.push_back (std::move (block));
            // Keeps the last eight saves, so a restore may bring back the newest state or one up
            // to seven saves older.
            if (saved.size() > 8)
                saved.erase (saved.begin());

            if (pick (0, 2) == 0)
            {
                const auto& old = saved[(size_t) pick (0, (int) saved.size() - 1)];
                processor.setStateInformation (old.getData(), (int) old.getSize());
                counters.stateRestores.fetch_add (1);
            }
        }
    }

private:
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }

    AmbergroveProcessor& processor;
    Counters& counters;
    std::mt19937 rng;
};

//==============================================================================
class MessageThreadActions
{
public:
    // Holds references to the processor and the files, which must outlive it. The counters are a
    // pointer instead, so that one object, with its random sequence running on, can serve both the
    // warm-up and the soak.
    MessageThreadActions (AmbergroveProcessor& p, const Fixtures& f, Counters& c, unsigned seed)
        : processor (p), files (f), counters (&c), rng (seed)
    {
    }

    // Performs one of sixteen equally likely actions on the calling thread, which has to be the
    // message thread. Results of the loads are not checked: the failing ones are here to show that
    // the processor carries on afterwards.
    void runOne()
    {
        const int action = pick (0, 15);
        switch (action)
        {
            case 0: processor.applyFactoryPreset (pick (0, processor.getNumPrograms() - 1)); break;
            case 1: processor.makeSurprisePreset (pick (-1, 8)); break;
            case 2: processor.makePromptPreset (describe()); break;
            case 3: processor.randomiseMacros(); break;
            case 4: processor.history.undo(); break;
            case 5: processor.history.redo(); break;
            case 6: turnAKnob(); break;
            case 7: processor.history.selectSlot (pick (0, 1)); break;
            case 8: processor.history.copyToOtherSlot(); break;
            case 9: processor.loadSampleIntoSlot (pick (0, 2), pick (0, 1) == 0 ? files.tone : files.stereo); break;
            case 10: processor.loadSampleIntoSlot (pick (0, 2), files.sfz); break;
            case 11:
            {
                const juce::File* bad[] = { &files.broken, &files.garbage, &files.missing };
                processor.loadSampleIntoSlot (pick (0, 2), *bad[pick (0, 2)]);
                break;
            }
            case 12: processor.loadFactorySample (pick (0, 2), pick (0, 4)); break;
            case 13:
            {
                // Two readable files and two that fail, so about half of the impulse loads replace
                // something.
                const juce::File* impulses[] = { &files.impulse, &files.stereo, &files.broken, &files.missing };
                processor.loadImpulseResponse (pick (0, 2), *impulses[pick (0, 3)]);
                break;
            }
            case 14:
                // Loads only after a successful save, so a failed write is not followed by reading
                // a leftover file.
                if (processor.savePreset (files.preset))
                    processor.loadPreset (files.preset);
                break;
            default: processor.setCurrentProgram (pick (0, processor.getNumPrograms() - 1)); break;
        }
        counters->messageActions.fetch_add (1);
    }

    // Call it from the thread that runs the actions; the pointer itself is not atomic.
    void countInto (Counters& c) { counters = &c; }

    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }

private:
    juce::String describe()
    {
        static const char* words[] = { "dark", "bright", "bass", "pad", "lead", "rolling", "gritty", "wide",
                                       "very", "soft", "airy", "pluck", "drone", "fx", "warm", "slow" };
        juce::StringArray chosen;
        // Counts down to zero, so a pick of 3 adds three words. Words may repeat.
        for (int i = pick (1, 6); --i >= 0;)
            chosen.add (words[pick (0, 15)]);
        return chosen.joinIntoString (" ");
    }

    // Imitates a drag: one to five normalised values between a begin and an end, on any parameter
    // the processor exposes. The two gesture calls must stay paired, as listeners rely on them to
    // tell where an edit starts and stops.
    void turnAKnob()
    {
        auto& all = processor.getParameters();
        auto* parameter = all[pick (0, all.size() - 1)];
        parameter->beginChangeGesture();
        for (int i = pick (1, 5); --i >= 0;)
            parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        parameter->endChangeGesture();
    }

    AmbergroveProcessor& processor;
    const Fixtures& files;
    Counters* counters;
    std::mt19937 rng;
};

std::string makeTemporaryHome()
{
    // mkdtemp replaces the six X characters in place, so the string that is returned names the
    // folder actually created.
    std::string pattern = (std::filesystem::temp_directory_path() / "duskmoor-soak-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

// The program has no message loop of its own, so timers and posted callbacks run only while this
// does. Call it on the message thread.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// With the audio thread stopped: plays silent blocks here so the engine adopts the slots and
// impulses still waiting for it, then lets the timers release what was replaced. Heap figures
// are only comparable after this.
void settle (AmbergroveProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    // Each round plays 100 blocks of 512 samples, about 1.07 s of audio, and then gives the timers
    // 0.7 s. Repeating it lets work that one half hands to the other finish in a later round.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 100; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 0)
                midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
        pump (700);
    }
}

// Reads the counters one by one, so a line printed during the run may mix slightly different
// moments; the last one, after the threads have joined, is exact.
void report (const Counters& c, double seconds)
{
    std::printf ("  %.0f s: %lld blocks (%.1f s of audio), %lld MIDI events, %lld edits, %lld saves, %lld restores;"
                 " audio allocations %lld, bad samples %lld, broken saves %lld, worst block %.2f ms, peak %.4f\n",
                 seconds, c.blocks.load(), (double) c.samples.load() / sampleRate, c.midiEvents.load(),
                 c.messageActions.load(), c.stateSaves.load(), c.stateRestores.load(), c.audioAllocations.load(),
                 c.badSamples.load(), c.brokenSaves.load(), c.worstBlockMs.load(), (double) c.peak.load());
    std::fflush (stdout);
}
} // namespace

// Runs in phases: a private home folder, a warm-up, a heap baseline, the soak itself, then the
// return to the baseline patch and the checks. The checks are independent and add up, so one run
// reports all that failed.
int main (int argc, char** argv)
{
    // An argument that is not a number reads as 0; the edit loop is then skipped, but both heap
    // figures are still taken.
    const double minutes = argc > 1 ? std::atof (argv[1]) : 10.0;
    const unsigned seed = argc > 2 ? (unsigned) std::strtoul (argv[2], nullptr, 10) : 20261221u;

    // Presets, favourites, exports and the link file stay out of the real home folder.
    const auto home = makeTemporaryHome();
    // Set before the framework and the processor exist, so that paths they look up resolve here,
    // and before any thread starts, since changing the environment is not thread-safe.
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv ("XDG_MUSIC_DIR", (home + "/Music").c_str(), 1);

    int failures = 0;
    {
        // The framework is declared first in this block and so is destroyed last. The block also
        // ends before the home folder is removed, so anything written during teardown still has a
        // place to go.
        juce::ScopedJuceInitialiser_GUI framework;
        const Fixtures files (juce::File (juce::String (home)).getChildFile ("soak-files"));

        auto processor = std::make_unique<AmbergroveProcessor>();
        processor->setPlayConfigDetails (0, 2, sampleRate, maxBlock);
        processor->prepareToPlay (sampleRate, maxBlock);

        // The warm-up has its own tallies, which keeps its edits and blocks out of the soak's
        // report and checks.
        Counters warmUpCounters, counters;
        MessageThreadActions actions (*processor, files, warmUpCounters, seed);

        // Warm-up: every kind of action once, so caches that are built on first use (built-in
        // samples, the framework's own) count as the starting point.
        {
            AudioThread warmAudio (*processor, warmUpCounters, seed + 1);
            std::atomic<bool> stop { false };
            std::thread audio ([&] { warmAudio.run (stop); });
            // The actions are drawn at random, so covering every kind rests on the count: 400
            // draws over 16 kinds give about 25 of each.
            for (int i = 0; i < 400; ++i)
            {
                actions.runOne();
                pump (2);
            }
            stop = true;
            // The thread uses warmAudio and stop by reference, so it has to end before this block
            // does.
            audio.join();
        }
        // The bank keeps every factory table it has built for as long as it lives, and which
        // tables a run asks for is chance: all of them belong to the starting point.
        const auto tablesDeadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        // The deadline covers all tables together. Once it has passed, the remaining ones are
        // still requested but no longer waited for.
        for (int i = 0; i < ag::kFactoryWavetableCount; ++i)
        {
            ag::getWavetable (i);
            while (! ag::isWavetableReady (i) && std::chrono::steady_clock::now() < tablesDeadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        processor->initPatch();
        // Undo steps and compare slots hold memory too; clearing them keeps the warm-up's edits
        // out of the baseline.
        processor->history.reset();
        settle (*processor);
        juce::MemoryBlock startState;
        processor->getStateInformation (startState);
        // The end restores this state, which reloads its files: do the same here, so both
        // figures hold freshly loaded copies.
        processor->setStateInformation (startState.getData(), (int) startState.getSize());
        processor->history.reset();
        settle (*processor);
        // Taken after the same restore, history reset and settling that precede the final figure;
        // a change to one sequence has to be made in the other.
        const auto heapAtStart = heapInUse();

        std::printf ("Soak: %.1f minutes, seed %u, heap in use after warm-up %.1f MB\n", minutes, seed,
                     (double) heapAtStart / 1.0e6);
        std::fflush (stdout);

        // Switched before the workers start, so the soak's counters begin with its first edit.
        actions.countInto (counters);
        std::atomic<bool> stop { false };
        AudioThread audioWork (*processor, counters, seed + 2);
        HostThread hostWork (*processor, counters, seed + 3);
        std::thread audio ([&] { audioWork.run (stop); });
        std::thread host ([&] { hostWork.run (stop); });

        const auto begin = std::chrono::steady_clock::now();
        const auto end = begin + std::chrono::duration<double> (minutes * 60.0);
        auto nextReport = begin + std::chrono::seconds (60);
        while (std::chrono::steady_clock::now() < end)
        {
            actions.runOne();
            // Delivers what the edit has posted and leaves a random gap of up to 40 ms before the
            // next one.
            pump (actions.pick (1, 40));
            if (std::chrono::steady_clock::now() >= nextReport)
            {
                report (counters, std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count());
                // Steps from the previous due time rather than from now, so a late report does not
                // shift the later ones.
                nextReport += std::chrono::seconds (60);
            }
        }

        stop = true;
        // Both workers must be gone before settle, which calls processBlock from this thread, and
        // before the counters are judged.
        audio.join();
        host.join();
        report (counters, std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count());

        // Back to the starting patch with an empty history; what the run built must be gone.
        processor->setStateInformation (startState.getData(), (int) startState.getSize());
        processor->history.reset();
        settle (*processor);
        const auto heapAtEnd = heapInUse();
        // Converted before subtracting: the sizes are unsigned, and a heap that shrank would
        // otherwise wrap to an enormous growth.
        const double grownMB = ((double) heapAtEnd - (double) heapAtStart) / 1.0e6;
        std::printf ("Heap in use: %.2f MB at start, %.2f MB at the end (%+.3f MB)\n", (double) heapAtStart / 1.0e6,
                     (double) heapAtEnd / 1.0e6, grownMB);

        if (counters.audioAllocations.load() > 0)
        {
            std::printf ("FAIL: %lld allocations on the audio thread in %lld blocks\n", counters.audioAllocations.load(),
                         counters.blocksThatAllocated.load());
            ++failures;
        }
        if (counters.badSamples.load() > 0)
        {
            std::printf ("FAIL: %lld samples not finite or beyond the limiter's ceiling\n", counters.badSamples.load());
            ++failures;
        }
        if (counters.brokenSaves.load() > 0)
        {
            std::printf ("FAIL: %lld saved states did not read back\n", counters.brokenSaves.load());
            ++failures;
        }
        // The allocator keeps some slack of its own; more than a megabyte is something kept. Under
        // a sanitizer's allocator the heap figures read zero and prove nothing.
        if (heapAtStart == 0)
            std::printf ("(heap figures are not available under this allocator)\n");
        else if (grownMB > 1.0)
        {
            std::printf ("FAIL: the heap grew by %.2f MB over the run\n", grownMB);
            ++failures;
        }

        // Destroyed here, while the framework and the temporary files still exist.
        processor.reset();
    }

    std::error_code ignored;
    // With the error code passed in, a failed clean-up neither throws nor changes the exit status.
    std::filesystem::remove_all (home, ignored);
    std::printf (failures == 0 ? "Soak passed\n" : "Soak FAILED\n");
    return failures == 0 ? 0 : 1;
}
