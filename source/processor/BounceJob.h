#pragma once

// A bounce: one held note of a frozen patch, rendered offline by a private engine and written as a
// stereo 24-bit WAV file, so the sound can be dragged into a host.
//
// The request is captured on the message thread (BounceRequest); the render and the file write run
// on the job's own thread (BounceJob); the completion is handed to a plain function that posts it
// to the message thread, so a finished job keeps nothing of the processor that started it.
//
// Threads: BounceJobs is used by its owner (the processor) from the message thread, or from the
// thread that destroys the owner; its destructor cancels every running job and waits for it, so a
// job never outlives the pattern data it reads. renderBounce and writeBounceFile run on any thread
// that is not the audio thread.

#include "../engine/ParameterSnapshot.h"
#include "../engine/PatternData.h"
#include "../engine/SampleSlot.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ag
{

// Called once per bounce on the message thread: the written file and an empty text, or an empty
// file and the message to show.
using BounceCompletion = std::function<void (const juce::File& file, const juce::String& error)>;

// Everything a bounce reads, frozen at the request. Only the pattern data stays live: the job
// reads it through this pointer while it renders, and its owner outlives the job.
struct BounceRequest
{
    const PatternData* patternData = nullptr;
    double sampleRate = 48000.0;
    std::shared_ptr<SampleSlot> slots[3];
    int bars = 1;
    double bpm = 128.0;
    bool withTail = false;
    int note = 60;
    ParameterSnapshot snapshot;
    juce::File target; // the name wanted; a numbered one is taken when a file already has it
};

namespace bounce
{
inline constexpr int blockSize = 512;
inline constexpr int velocity = 110;
inline constexpr double tailSeconds = 12.0;
inline constexpr float quietPeak = 0.0001f;   // a tail block below this counts as quiet
inline constexpr double quietSeconds = 0.75;  // this much quiet tail ends the render
inline constexpr float silentPeak = 0.00001f; // a whole bounce below this is silent

// The whole bounce is held in memory before it is written; past this many frames (two float
// channels, 256 MiB) a request is refused instead of risking the host's memory.
inline constexpr juce::int64 maxFrames = juce::int64 (32) * 1024 * 1024;

// Longest time a bounce waits for the wavetables its patch plays before it renders anyway.
inline constexpr int wavetableWaitMs = 10000;

inline const char* const silentMessage =
    "The bounce came out silent. Check that an oscillator is on and the volume is up.";
inline const char* const tooLongMessage = "That bounce is too long to render. Choose fewer bars.";
inline const char* const cancelledMessage = "The bounce was cancelled.";
inline const char* const couldNotStartMessage = "Couldn't start the bounce.";
} // namespace bounce

// Frames of the held note (bars of four beats at bpm, truncated) and of the longest ring-out.
struct BounceLength
{
    juce::int64 noteFrames = 0;
    juce::int64 tailFrames = 0;
};
BounceLength bounceLength (int bars, double bpm, double sampleRate, bool withTail) noexcept;

// "C3" for note 60, "C#3" for 61; empty outside 0..127.
juce::String bounceNoteName (int note);

// legal(preset) + "_" + note name + "_" + bars + "bar_" + HHMMSS + ".wav"
juce::String bounceFileName (const juce::String& presetName, int note, int bars, juce::Time when);

// The rendered frames (both channels) or the reason there are none.
struct BounceAudio
{
    std::vector<float> left, right;
    int numFrames = 0;
    juce::String error;
};

// Plays the request through a private engine. shouldStop is asked once per block (and while the
// wavetables are awaited); when it says so the result is the cancelled message.
BounceAudio renderBounce (const BounceRequest& request, const std::function<bool()>& shouldStop);

// Where a bounce wanted at `wanted` goes: that name while it is free, else the first free one of
// its stem + "_2", "_3", ... (as recordings are named), so an earlier bounce is never replaced.
juce::File freeBounceFile (const juce::File& wanted);

// What writeBounceFile did: the file written, or an empty file and the reason.
struct BounceWrite
{
    juce::File file;
    juce::String error;
};

// Writes numFrames of both channels as a stereo 24-bit WAV at sampleRate, under the target's name
// or, when a file already has it, the next free numbered name. The audio is written beside the
// target and moved into place only when complete, so a failed write never leaves a broken file;
// the free name is taken and filled under one lock shared by every bounce of the process, so two
// bounces finishing together never take the same name. The error is "Couldn't write to " + the
// target's full path.
BounceWrite writeBounceFile (const float* left, const float* right, int numFrames, double sampleRate,
                             const juce::File& target);

// Posts (onDone, file, error) to the message thread. A plain function, so what the job keeps after
// it has finished is only the caller's completion and two values.
using BounceDonePoster = void (*) (BounceCompletion onDone, const juce::File& target, const juce::String& error);

// One running bounce on its own thread.
class BounceJob : public juce::Thread
{
public:
    BounceJob (std::unique_ptr<BounceRequest> request, BounceCompletion onDone, BounceDonePoster post);
    ~BounceJob() override;

    void run() override;

    // For a job whose thread never started: hands the completion back to be posted.
    BounceCompletion takeCompletion() { return std::move (onDone); }

    // True once the job has done its work and handed its completion over.
    bool hasFinished() const noexcept { return finished.load(); }

private:
    std::unique_ptr<BounceRequest> request;
    BounceCompletion onDone;
    BounceDonePoster post;
    std::atomic<bool> finished{ false };

    JUCE_DECLARE_NON_COPYABLE (BounceJob)
};

// The bounces an owner has started. Finished jobs are dropped when the next one starts.
class BounceJobs
{
public:
    BounceJobs() = default;
    ~BounceJobs();

    // Starts a job; when its thread cannot start, the completion is posted with a message.
    void start (std::unique_ptr<BounceRequest> request, BounceCompletion onDone, BounceDonePoster post);

    // Asks every running job to stop; each still posts its completion (with the cancelled message).
    void cancelAll();

    // Blocks until every job has ended.
    void waitForAll();

    // Jobs whose completion has not been handed over yet.
    int numRunning() const;

private:
    void dropFinished();

    mutable juce::CriticalSection lock;
    std::vector<std::unique_ptr<BounceJob>> jobs;

    JUCE_DECLARE_NON_COPYABLE (BounceJobs)
};

} // namespace ag
