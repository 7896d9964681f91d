/*
 * Drives one processor as a host would and measures what its rendering costs. The calls that play,
 * release or silence notes queue MIDI and then go through processOneBlock, which renders, adds to
 * the heap counts and advances the transport. That transport is shared with the processor through
 * a play head pointer, so tempo and position stay in step with the rendered blocks. runHeldNotes
 * builds on this: it warms the session up, times held notes, then turns the differences in the
 * running counts into benchmark counters.
 */
#include "HostSession.h"

#include "support/AllocationCounter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace ag::bench
{

juce::Optional<juce::AudioPlayHead::PositionInfo> BenchPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (true);
    info.setPpqPosition (ppq);
    info.setTimeInSamples (samples);
    info.setTimeInSeconds ((double) samples / sampleRate);
    return info;
}

long voluntaryContextSwitches() noexcept
{
    long switches = -1;
    if (FILE* status = std::fopen ("/proc/thread-self/status", "r"))
    {
        char line[256];
        // The literal must match from the start of the line, so the nonvoluntary_ctxt_switches
        // line is passed over. If no line matches, switches keeps its -1.
        while (std::fgets (line, sizeof (line), status) != nullptr)
            if (std::sscanf (line, "voluntary_ctxt_switches: %ld", &switches) == 1)
                break;
        std::fclose (status);
    }
    return switches;
}

HostSession::HostSession() : instance (std::make_unique<AmbergroveProcessor>())
{
    instance->setPlayHead (&playHead);
    prepare (48000.0, 512);
}

HostSession::~HostSession()
{
    // playHead is declared after instance and so is destroyed first; clearing the pointer keeps
    // the processor from holding a dangling one during its own destruction.
    instance->setPlayHead (nullptr);
}

// The transport position is not rewound here: ppq and samples carry on from earlier blocks.
void HostSession::prepare (double sampleRate, int blockSize)
{
    rate = sampleRate;
    block = blockSize;
    playHead.sampleRate = sampleRate;
    instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    buffer.setSize (2, blockSize);
    // A host's MIDI buffer has room for a block's events before the first callback.
    midi.ensureSize (4096);
}

void HostSession::waitForWavetables()
{
    // The qualified name is needed, as the member function hides the free one of the same name.
    ag::bench::waitForWavetables (*instance);
}

void HostSession::processOneBlock()
{
    {
        // The scope closes before the MIDI buffer is cleared, so the session's own bookkeeping
        // stays out of the counts.
        test::AllocationScope scope;
        instance->processBlock (buffer, midi);
        heap.allocations += scope.count();
        heap.releases += scope.releases();
    }

    midi.clear();
    ++blocksRendered;
    playHead.samples += block;
    // Quarter notes per block: 512 samples at 128 BPM and 48 kHz give 512 * 128 / (60 * 48000),
    // about 0.0228.
    playHead.ppq += (double) block * playHead.bpm / (60.0 * rate);
}

void HostSession::playHeld (const std::vector<int>& notes, int numBlocks)
{
    for (int b = 0; b < numBlocks; ++b)
    {
        if (b == 0)
            for (int note : notes)
                if (note >= 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        processOneBlock();
    }
    lastPeak = buffer.getMagnitude (0, buffer.getNumSamples());
}

void HostSession::release (const std::vector<int>& notes)
{
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    processOneBlock();
}

void HostSession::silence()
{
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    processOneBlock();
}

void runHeldNotes (benchmark::State& state, HostSession& session, const std::vector<int>& notes, double seconds)
{
    // 10 s at 48 kHz in blocks of 512 is 937.5, rounded to 938 blocks; audioSeconds is then worked
    // out from the whole blocks, about 10.005 s, so the rate matches what was rendered.
    const int numBlocks = std::max (1, (int) std::lround (seconds * session.sampleRate() / session.blockSize()));
    const double audioSeconds = numBlocks * (double) session.blockSize() / session.sampleRate();

    // Settle as a host's instance has by the time anyone listens: the tables built, the racks'
    // impulses handed over by the framework's loader thread, half a second played. The warm-up
    // blocks count towards heap_calls like every other processBlock call.
    const auto heapBefore = session.heap;
    session.waitForWavetables();
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    session.playHeld (notes, std::max (1, numBlocks / 20));
    session.silence();
    // Read around the whole loop, not per block: reading the kernel's count costs more than a
    // stand-in block renders. Between blocks the loop itself never blocks.
    const long waitsBefore = voluntaryContextSwitches();

    float peak = 0.0f;
    for (auto _ : state)
    {
        session.playHeld (notes, numBlocks);
        peak = std::max (peak, session.lastPeak);
        // Only the clock pauses: heap calls and waits in the silencing block still count. lastPeak
        // is read before it, and silence leaves that value alone.
        state.PauseTiming();
        session.silence();
        state.ResumeTiming();
    }

    const long heapCalls = session.heap.total() - heapBefore.total();
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * audioSeconds,
                                                       benchmark::Counter::kIsRate);
    state.counters["heap_calls"] = (double) heapCalls;
    const long waitsAfter = voluntaryContextSwitches();
    state.counters["waits"] = waitsBefore >= 0 ? (double) (waitsAfter - waitsBefore) : -1.0;
    state.counters["peak"] = peak;
    state.counters["block"] = session.blockSize();
    state.counters["rate_Hz"] = session.sampleRate();
    state.counters["notes"] = (double) notes.size();

    if (heapCalls != 0)
    {
        const auto message = juce::String ("processBlock used the heap: ")
                             + juce::String (session.heap.allocations - heapBefore.allocations) + " allocations, "
                             + juce::String (session.heap.releases - heapBefore.releases) + " frees";
        state.SkipWithError (message.toRawUTF8());
    }
}

} // namespace ag::bench
