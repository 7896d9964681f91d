#pragma once

// One processor driven the way a host drives it: the play configuration and prepareToPlay, a
// running transport from the host's play head, fixed-size blocks with the block's MIDI in the
// buffer, all on one thread. Every processBlock call runs inside an allocation scope and the
// thread's blocking waits are read around a run, so a benchmark can prove the audio path
// allocation-free and see whether it ever blocked.
//
// Threads: construct, configure and render on the benchmark thread, which is the message thread.

#include "RenderCases.h"
#include "processor/AmbergroveProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace ag::bench
{

struct HeapCounts
{
    long allocations = 0; // malloc, calloc, realloc, aligned forms, operator new
    long releases = 0;    // free and operator delete of a non-null pointer

    long total() const noexcept { return allocations + releases; }
};

// The host's transport: a fixed tempo, playing, advanced by every rendered block.
class BenchPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    double sampleRate = 48000.0;
    double bpm = 128.0;
    double ppq = 0.0;
    juce::int64 samples = 0;
};

class HostSession
{
public:
    HostSession();
    ~HostSession();

    AmbergroveProcessor& processor() noexcept { return *instance; }

    // setPlayConfigDetails and prepareToPlay, as a host does before its first block.
    void prepare (double sampleRate, int blockSize);

    // Waits (bounded) until the wavetables the three oscillators name are built, so the bank
    // thread's work is not mixed into a render figure. Message thread.
    void waitForWavetables();

    // Renders numBlocks blocks with the notes pressed at the first block's start and held to the
    // end (notes < 0 are skipped). lastPeak is then the peak of the final block.
    void playHeld (const std::vector<int>& notes, int numBlocks);

    // Note-offs for the notes, then one block: the voices release and the tails play on.
    void release (const std::vector<int>& notes);

    // Releases everything: all-notes-off and all-sound-off, then one block.
    void silence();

    // One host block with whatever MIDI is in `midi`; counts heap calls.
    void processOneBlock();

    int blockSize() const noexcept { return block; }
    double sampleRate() const noexcept { return rate; }

    HeapCounts heap;            // inside processBlock, since construction
    long blocksRendered = 0;
    float lastPeak = 0.0f;

private:
    std::unique_ptr<AmbergroveProcessor> instance;
    BenchPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int block = 512;
};

// The voluntary context switches of the calling thread so far (it blocked: a lock, a wait, a
// sleep or I/O); -1 when the kernel does not say.
long voluntaryContextSwitches() noexcept;

// Renders `seconds` of audio per iteration through processBlock with the notes held from the
// first block, silences the instance between iterations (untimed), and reports:
//   x_realtime   audio seconds per CPU-second of this thread,
//   heap_calls   allocations and frees inside processBlock (the run fails when non-zero),
//   peak         the output peak at the end of the held notes (0 means the run measured silence),
//   waits        times the rendering thread blocked during the run (voluntary context switches).
void runHeldNotes (benchmark::State& state, HostSession& session, const std::vector<int>& notes,
                   double seconds = 10.0);

} // namespace ag::bench
