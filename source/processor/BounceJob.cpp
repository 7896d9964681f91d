/*
 * Renders one held note into memory and writes it to disk on a background thread. BounceJob::run
 * passes its request to renderBounce, hands the samples to writeBounceFile unless there was an
 * error, and posts the outcome either way. The render feeds the engine blocks of at most 512
 * frames and polls for cancellation before each one. BounceJobs owns the jobs behind a lock, and
 * its destructor signals them all before it waits, so they wind down side by side.
 */
#include "BounceJob.h"

#include "../engine/Engine.h"
#include "../engine/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ag
{

// One bar at 128 bpm and 48000 Hz is 4 beats x 60 / 128 x 48000 = 90000 note frames, and a tail
// adds 12 x 48000 = 576000. A bar count below 1 is treated as 1.
BounceLength bounceLength (int bars, double bpm, double sampleRate, bool withTail) noexcept
{
    BounceLength length;
    const double beats = 4.0 * (double) std::max (bars, 1);
    length.noteFrames = (juce::int64) (beats * 60.0 / bpm * sampleRate);
    length.tailFrames = withTail ? (juce::int64) (sampleRate * bounce::tailSeconds) : 0;
    return length;
}

juce::String bounceNoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // This also keeps a negative note from indexing in front of the array. Note 0 gives C-2 and
    // note 127 gives G8 (127 % 12 = 7, 127 / 12 - 2 = 8).
    if (note < 0 || note > 127)
        return {};
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

juce::String bounceFileName (const juce::String& presetName, int note, int bars, juce::Time when)
{
    return juce::File::createLegalFileName (presetName) + "_" + bounceNoteName (note) + "_" + juce::String (bars) +
           "bar_" + when.formatted ("%H%M%S") + ".wav";
}

namespace
{
// A table that is not built yet would play as table 0 for the first blocks, and differently in
// every bounce; so every table the patch's oscillators use is asked for and awaited first.
void waitForWavetables (const ParameterSnapshot& snapshot, const std::function<bool()>& shouldStop)
{
    int tables[3];
    int numTables = 0;
    for (int osc = 0; osc < 3; ++osc)
    {
        if (snapshot[slot::oscBase (osc) + slot::oscOn] < 0.5f)
            continue;
        const int table = (int) std::lround (snapshot[slot::oscBase (osc) + slot::oscTable]);
        if (table >= 0 && table < kFactoryWavetableCount)
        {
            getWavetable (table); // raises the request
            tables[numTables++] = table;
        }
    }

    // One deadline covers all the tables together, so three slow ones hold the render back no
    // longer than one would. A stop request just ends the wait; the render loop's first check
    // turns it into the cancelled result.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) bounce::wavetableWaitMs;
    for (int i = 0; i < numTables; ++i)
    {
        while (!isWavetableReady (tables[i]) && !shouldStop() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);
    }
}

float blockPeak (const juce::AudioBuffer<float>& block, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        peak = std::max (peak, block.getMagnitude (ch, 0, numSamples));
    return peak;
}
} // namespace

BounceAudio renderBounce (const BounceRequest& request, const std::function<bool()>& shouldStop)
{
    BounceAudio result;

    const double sampleRate = request.sampleRate > 0.0 ? request.sampleRate : 48000.0;
    const auto length = bounceLength (request.bars, request.bpm, sampleRate, request.withTail);
    const juce::int64 capacity = length.noteFrames + length.tailFrames;

    if (capacity <= 0 || capacity > bounce::maxFrames)
    {
        result.error = bounce::tooLongMessage;
        return result;
    }

    // Both channels get their full length up front, so a shortage of memory becomes an error
    // message here instead of an exception escaping the job's thread.
    try
    {
        result.left.assign ((size_t) capacity, 0.0f);
        result.right.assign ((size_t) capacity, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        result = {};
        result.error = bounce::tooLongMessage;
        return result;
    }

    // The bounce's own reference, so the bank outlives the render even when the instance that
    // asked for it goes away meanwhile.
    BankRef bank;

    auto engine = std::make_unique<Engine>();
    engine->patternData = request.patternData;
    engine->prepare (sampleRate, bounce::blockSize);
    for (int i = 0; i < 3; ++i)
        engine->sampleSlots[i] = request.slots[i];
    // The live instance's loaded impulses are not used: every bounce reverberates in the hall.
    for (auto& rack : engine->racks)
        rack.loadBuiltInHall();

    waitForWavetables (request.snapshot, shouldStop);

    const int noteFrames = (int) length.noteFrames;
    const int total = (int) capacity;
    const auto note = (juce::uint8) (request.note & 0x7f);
    const int quietLimit = (int) (bounce::quietSeconds * sampleRate);

    juce::AudioBuffer<float> block (2, bounce::blockSize);
    juce::MidiBuffer midi;
    bool noteOffSent = false;
    int quietFrames = 0;
    int rendered = 0;

    while (rendered < total)
    {
        if (shouldStop())
        {
            result = {};
            result.error = bounce::cancelledMessage;
            return result;
        }

        const int v = rendered;
        const int n = std::min (bounce::blockSize, total - v);

        midi.clear();
        if (v == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) bounce::velocity), 0);
        // For a 90000-frame note, the block starting at 89600 carries the note-off at offset 400.
        // A note that ends exactly on a block edge gets it at offset 0 of the next block. Without
        // a tail the render stops where the note ends, so no note-off is sent.
        if (!noteOffSent && v + n > noteFrames)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), std::max (0, noteFrames - v));
            noteOffSent = true;
        }

        Transport transport;
        transport.bpm = request.bpm;
        transport.isPlaying = true;
        // The position in quarter notes is worked out afresh from the frame count, so rounding
        // errors don't add up: frame 90000 at 48000 Hz and 128 bpm is 4.0.
        transport.ppqPosition = (double) v / sampleRate * request.bpm / 60.0;

        block.clear();
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        engine->render (view, midi, request.snapshot.values.data(), transport);

        std::copy_n (view.getReadPointer (0), n, result.left.data() + v);
        std::copy_n (view.getReadPointer (1), n, result.right.data() + v);
        rendered += n;

        if (noteOffSent && request.withTail)
        {
            // One louder block starts the count again, so a short gap between echoes doesn't cut
            // the tail. At 48000 Hz the limit is 36000 frames, first passed by the 71st full quiet
            // block in a row (71 x 512 = 36352).
            quietFrames = blockPeak (view, n) < bounce::quietPeak ? quietFrames + n : 0;
            if (quietFrames > quietLimit)
                break;
        }
    }

    engine.reset();

    // After an early stop the vectors are still capacity long, so numFrames, not their size, tells
    // how much was rendered.
    result.numFrames = rendered;

    float peak = 0.0f;
    for (int i = 0; i < rendered; ++i)
        peak = std::max ({ peak, std::abs (result.left[(size_t) i]), std::abs (result.right[(size_t) i]) });

    if (!(peak >= bounce::silentPeak))
    {
        result = {};
        result.error = bounce::silentMessage;
    }

    return result;
}

juce::File freeBounceFile (const juce::File& wanted)
{
    return wanted.getParentDirectory().getNonexistentChildFile (wanted.getFileNameWithoutExtension(),
                                                                wanted.getFileExtension(), false);
}

BounceWrite writeBounceFile (const float* left, const float* right, int numFrames, double sampleRate,
                             const juce::File& target)
{
    BounceWrite failure{ {}, "Couldn't write to " + target.getFullPathName() };

    // Its destructor deletes the temporary file if it is still there, which cleans up after the
    // failure returns below.
    juce::TemporaryFile temporary (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
        if (!stream->openedOk())
            return failure;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, 2, 24, juce::StringPairArray(), 0));
        if (writer == nullptr)
            return failure;

        // Released only once a writer exists: until then the unique_ptr has to free the stream on
        // a failure return. The raw pointer is valid only while the writer lives.
        auto* file = stream.release(); // the writer owns it now
        const float* channels[] = { left, right };
        const bool written = writer->writeFromFloatArrays (channels, 2, numFrames) && writer->flush();
        if (!written || file->getStatus().failed())
            return failure;
    }

    // The bounce's name holds the time only to the second and not the tail switch, so two bounces
    // may want one name; the later one takes a numbered name, never the earlier one's file.
    static juce::CriticalSection namingLock;
    const juce::ScopedLock scoped (namingLock);
    const auto file = freeBounceFile (target);
    if (!temporary.getFile().moveFileTo (file))
        return failure;
    return { file, {} };
}

//==============================================================================
BounceJob::BounceJob (std::unique_ptr<BounceRequest> r, BounceCompletion done, BounceDonePoster poster)
    : juce::Thread ("AG Bounce"), request (std::move (r)), onDone (std::move (done)), post (poster)
{
}

BounceJob::~BounceJob()
{
    // The thread works on this object's members, so it must have ended before they are destroyed;
    // -1 waits without a time limit.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void BounceJob::run()
{
    juce::ScopedNoDenormals noDenormals;

    BounceWrite result;
    {
        auto audio = renderBounce (*request, [this] { return threadShouldExit(); });
        if (audio.error.isEmpty())
            result = writeBounceFile (audio.left.data(), audio.right.data(), audio.numFrames, request->sampleRate,
                                      request->target);
        else
            result.error = audio.error;
    }

    request.reset(); // the slots go now, not when the owner drops the finished job

    // Set before the post, so a completion that asks numRunning no longer finds its own job
    // counted.
    finished.store (true);
    post (std::move (onDone), result.file, result.error);
}

//==============================================================================
BounceJobs::~BounceJobs()
{
    cancelAll();
    waitForAll();
}

void BounceJobs::start (std::unique_ptr<BounceRequest> request, BounceCompletion onDone, BounceDonePoster post)
{
    const juce::ScopedLock scoped (lock);
    dropFinished();

    auto job = std::make_unique<BounceJob> (std::move (request), std::move (onDone), post);
    if (!job->startThread (juce::Thread::Priority::normal))
    {
        // run() never began, so the completion is still here to be posted.
        post (job->takeCompletion(), {}, bounce::couldNotStartMessage);
        return;
    }
    jobs.push_back (std::move (job));
}

void BounceJobs::cancelAll()
{
    const juce::ScopedLock scoped (lock);
    for (auto& job : jobs)
        job->signalThreadShouldExit();
}

void BounceJobs::waitForAll()
{
    // The lock is held for the whole wait, so start or numRunning called from another thread
    // blocks until the jobs have ended.
    const juce::ScopedLock scoped (lock);
    for (auto& job : jobs)
        job->waitForThreadToExit (-1);
    jobs.clear();
}

int BounceJobs::numRunning() const
{
    const juce::ScopedLock scoped (lock);
    return (int) std::count_if (jobs.begin(), jobs.end(), [] (const auto& job) { return !job->hasFinished(); });
}

void BounceJobs::dropFinished()
{
    // Goes by the thread and not by hasFinished: a job that has set its flag may still be inside
    // post, and destroying it then would make the caller wait.
    jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [] (const auto& job) { return !job->isThreadRunning(); }),
                jobs.end());
}

} // namespace ag
