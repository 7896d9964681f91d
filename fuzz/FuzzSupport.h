#pragma once

// What every fuzz program shares: a private HOME (presets, favourites and the link file never
// touch a real user's folders), the framework initialised with this thread as the message thread,
// one processor reused across inputs, and the seed-writing mode that scripts/make-fuzz-corpora
// uses.
//
// A fuzz program is a file that defines two functions and names them with DUSKMOOR_FUZZ_TARGET:
//   void writeSeeds (ag::fuzz::Seeds&)       -- the starting corpus, made with the real writers
//   void fuzzOne (const uint8_t*, size_t)    -- one input; a crash, hang or trap is a finding
// Run with DUSKMOOR_FUZZ_SEEDS=<folder> in the environment, the program writes its seeds there
// and exits instead of fuzzing.

#include "processor/AmbergroveProcessor.h"

#include <cstddef>
#include <cstdint>

namespace ag::fuzz
{

// Once per process, before anything else: the temporary HOME and the framework.
void initialise();

// An empty folder of this process inside the temporary HOME, for inputs written to disk.
juce::File scratch();

// Writes the input to scratch()/fileName, replacing what was there.
juce::File writeInput (const uint8_t* data, size_t size, const juce::String& fileName);

// The framework's basic audio formats, registered once and kept for the process.
juce::AudioFormatManager& audioFormats();

// The process's one processor, prepared for 48 kHz stereo blocks of 512, created on first use.
AmbergroveProcessor& processor();

// Renders one block with a held chord through the processor and stops the program (a finding)
// when a sample is not finite or beyond the limiter's ceiling.
void renderAndCheck (AmbergroveProcessor& p);

// Runs the message loop briefly every few inputs, so work posted to the message thread (state
// restores, preset-change notices, the link's and history's timers) runs and does not pile up.
void pumpMessagesNow();
void pumpMessagesSometimes();

// Stops the program as a finding, with a line saying why.
[[noreturn]] void fail (const char* why);

class Seeds
{
public:
    explicit Seeds (const juce::File& folder);

    void add (const juce::String& name, const void* data, size_t size);
    void add (const juce::String& name, const juce::MemoryBlock& block);
    void add (const juce::String& name, const juce::String& utf8Text);

    // The same seed cut to each of the given fractions of its length, named name-cutN.
    void addTruncations (const juce::String& name, const juce::MemoryBlock& block);

    int count() const noexcept { return written; }

private:
    juce::File folder;
    int written = 0;
};

// Used by DUSKMOOR_FUZZ_TARGET; not called directly.
int runInitialise (void (*writeSeeds) (Seeds&));

} // namespace ag::fuzz

#define DUSKMOOR_FUZZ_TARGET(writeSeedsFunction, fuzzOneFunction)                                     \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                                 \
    {                                                                                                  \
        return ag::fuzz::runInitialise (writeSeedsFunction);                                           \
    }                                                                                                  \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)                           \
    {                                                                                                  \
        fuzzOneFunction (data, size);                                                                  \
        return 0;                                                                                      \
    }
