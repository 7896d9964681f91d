#pragma once

// One of the engine's three effect racks (0 Bus A, 1 Bus B, 2 Master): a fixed chain of nine
// modules, each switched on and set by the rack's 51-value parameter block, plus the impulse
// response of its convolution reverb.
//
// Threads:
// - prepare: the thread that prepares the engine, while no audio runs.
// - process, processModule, reset: the audio thread. They never allocate, lock, wait or touch a
//   file; every buffer is sized in prepare.
// - loadImpulseResponse, loadImpulse, loadBuiltInHall and impulseName: the message thread (or the
//   thread that builds a private engine). A decoded impulse is handed to the audio thread through
//   a one-slot mailbox; the audio thread passes it to the framework's convolution, whose own
//   loader thread builds it and cross-fades it in. The framework's queue takes commands from one
//   thread only, and the audio thread already posts to it, so every load goes that way.

#include "HilbertPair.h"
#include "RackModules.h"
#include "StateVariable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace ag
{

class EffectsRack
{
public:
    // The value of a nibble of slotOrder; a nibble above utility runs nothing.
    enum ModuleType : int
    {
        distortion,
        frequencyShifter,
        chorus,
        phaser,
        delay,
        reverb,
        eq,
        compressor,
        utility,
        numModuleTypes
    };

    static constexpr int numSlots = 9;
    static constexpr double maxImpulseSeconds = 10.0; // longer files are cut, so a huge file cannot overload the audio thread

    EffectsRack();
    ~EffectsRack();

    // Sizes every module for 2 channels at this rate and block size, installs an impulse that is
    // waiting (so it is active from the first sample), then resets.
    void prepare (double sampleRate, int maxBlockSize);

    // Clears every module's state (the rack then sounds like a fresh one) and keeps the settings
    // and the impulse. Only what has been used since the last reset is cleared, so controllers
    // 120/123 stay cheap at high rates.
    void reset() noexcept;

    // Runs the nine slots in slotOrder, in place. busParams points at the rack's 51 values (index
    // = ag::slot::RackKey); bpm is the block's tempo.
    void process (float* left, float* right, int numSamples, const float* busParams, double bpm) noexcept;

    // True when processing a silent block would come out silent and leave the rack as it stands
    // (apart from what passSilence does): every module in the order is off, no impulse waits to
    // be taken in and the spare convolution has nothing left to run. Audio thread.
    bool restsOnSilence (const float* busParams) const noexcept;
    // Stands in for process on a silent block of a resting rack: the switched-off modules'
    // marks for their next start, and the note that the rack has processed.
    void passSilence (int numSamples) noexcept;

    // Runs one module (an EffectsRack::ModuleType) over the samples; other types do nothing.
    void processModule (int type, float* left, float* right, int numSamples, const float* busParams,
                        double bpm) noexcept;

    // Generates the "Built-in Hall" at the rack's current rate and makes it the impulse. On a rack
    // that has been prepared but has not processed since (a bounce's private engine) the impulse
    // is installed at once, so an offline render has it from its first sample; such a rack must
    // not start processing while this runs.
    void loadBuiltInHall();

    // Decodes and checks the file here, on the calling thread, then hands the impulse over.
    // Returns an empty text on success; otherwise the message to show, and the rack keeps its
    // impulse and name.
    juce::String loadImpulseResponse (const juce::File& file);

    // Hands over an impulse that the caller has already decoded and checked (any rate, one or two
    // channels; trimmed and normalised by the convolution) and names it. An empty buffer changes
    // nothing.
    void loadImpulse (juce::AudioBuffer<float>&& impulse, double impulseSampleRate, const juce::String& name);

    // Reads an impulse file with the framework's readers and checks it: readable, 1 or more
    // channels, a plausible rate, a length that the file can hold, finite samples. Keeps at most
    // two channels and maxImpulseSeconds. Returns an empty text on success, else the message.
    static juce::String decodeImpulseFile (const juce::File& file, juce::AudioBuffer<float>& impulse,
                                           double& impulseSampleRate);

    juce::String impulseName;
    juce::uint64 slotOrder = 0x876543210ull; // module type of slot k = (slotOrder >> 4k) & 15

    juce::String getImpulseName() const { return impulseName; }

private:
    using ModuleFunction = void (EffectsRack::*) (float*, float*, int, const float*, double) noexcept;
    static const ModuleFunction moduleFunctions[numModuleTypes];

    void processDistortion (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processShifter (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processChorus (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processPhaser (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processDelay (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processReverb (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processEq (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processCompressor (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;
    void processUtility (float* left, float* right, int numSamples, const float* p, double bpm) noexcept;

    void restoreChorusAndPhaserDefaults() noexcept;
    void prepareConvolutions();
    void updateEqCoefficients (const float* p) noexcept;

    // Impulse mailbox: written by the loading thread, emptied by the audio thread (or by prepare).
    void postImpulse (juce::AudioBuffer<float>&& impulse, double impulseSampleRate, bool trim);
    void adoptPendingImpulse() noexcept;
    juce::dsp::ProcessSpec currentSpec() const noexcept;

    double sampleRate = 48000.0;
    int maxBlockSize = 512;

    // Distortion
    std::array<float, 2> distortionTone {};
    std::array<float, 2> crushHeld {};
    int crushCounter = 0;
    // Rectify's running mean per channel, which its output loses (a DC blocker). It rests at the
    // mode's output for silence, so silence comes out as exact zeros from the first sample.
    static constexpr float rectifySilence = -0.5f;
    std::array<float, 2> rectifyMean{ rectifySilence, rectifySilence };

    // Frequency shifter
    HilbertPair hilbertLeft, hilbertRight;
    double shifterPhase = 0.0;

    juce::dsp::Chorus<float> chorusUnit;
    juce::dsp::Phaser<float> phaserUnit;

    // Set by reset: the module's next block jumps to its settings instead of gliding there from
    // whatever the framework module held, so a chorus at mix 0 never runs wet after a reset.
    bool chorusStartsAtSettings = true, phaserStartsAtSettings = true, reverbStartsAtSettings = true;

    // Delay. Only the last delayFilled samples behind the write index hold signal; older cells are
    // read as silence, so reset empties the lines without touching their memory.
    std::vector<float> delayLineLeft, delayLineRight;
    int delayWrite = 0;
    float delayLength = -1.0f; // current (gliding) length in samples; negative = jump to the target
    std::array<float, 2> delayTone {};
    double tapeWowPhase = 0.0;
    int delayFilled = 0;

    // Reverb
    juce::Reverb algorithmicReverb;

    // Two convolutions with the same impulse, sharing one loader thread. One plays; the other is
    // kept clean for the next reset, which then only swaps them instead of clearing tens of
    // megabytes on the audio thread (at 192 kHz). After a swap the dirty one is fed silence until
    // its state is zero again; a second reset before that clears the playing one the slow way.
    // Both are zero latency, partitioned in two sizes: the first 8192 samples of the impulse in
    // blocks of the prepared size, the rest in blocks of 8192 (a uniform partition of a 3.5 s
    // impulse costs about four times as much per block).
    static constexpr int convolutionHeadSize = 8192;
    juce::dsp::ConvolutionMessageQueue convolutionLoader;
    juce::dsp::Convolution convolutionA { juce::dsp::Convolution::NonUniform { convolutionHeadSize }, convolutionLoader };
    juce::dsp::Convolution convolutionB { juce::dsp::Convolution::NonUniform { convolutionHeadSize }, convolutionLoader };
    juce::dsp::Convolution* liveConvolution = &convolutionA;
    juce::dsp::Convolution* spareConvolution = &convolutionB;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> flushBuffer;
    bool convolutionUsed = true;    // the live convolution ran since it was last cleared
    juce::int64 liveProcessed = 0;  // samples the live convolution has run since it was clean
    juce::int64 spareFlushRemaining = 0;
    double longestImpulseSeconds = 0.0;
    // Whether the live convolution has taken a sample other than zero since it was clean (one
    // that has heard only silence still holds none), and how long it has run since its last
    // impulse came (settledRun once that is long enough for the framework to take it in).
    bool liveHeard = true;
    juce::int64 liveRunSinceLoad = 0;
    static constexpr juce::int64 settledRun = juce::int64 (1) << 62;

    void flushSpareConvolution (int numSamples) noexcept;
    juce::int64 samplesToClean (juce::int64 processedSinceClean) const noexcept;
    // What a convolution that has heard only silence must still run: to a block boundary of both
    // partitions, and on until a newly loaded impulse has had as long as samplesToClean gives it.
    juce::int64 samplesToSettle (juce::int64 processedSinceClean, juce::int64 runSinceLoad) const noexcept;

    // EQ: low shelf L/R, peak L/R, high shelf L/R; caches of low, mid, mid frequency, high.
    std::array<juce::dsp::IIR::Filter<float>, 6> eqFilters;
    std::array<float, 4> eqCache { -99.0f, -99.0f, -99.0f, -99.0f };

    // Compressor: LP 120, HP 120, LP 2500, HP 2500; envelopes of low, mid, high (0 = single band).
    std::array<juce::dsp::LinkwitzRileyFilter<float>, 4> crossovers;
    std::array<float, 3> bandEnvelopes {};

    // Utility
    juce::dsp::LinkwitzRileyFilter<float> monoBassLow, monoBassHigh;
    std::array<SvfCoefficients, 4> utilityFilters; // high-pass L/R, low-pass L/R
    float monoBassCache = -1.0f;

    // Impulse hand-over
    enum MailState : int { mailEmpty, mailWriting, mailFull, mailTaking };
    struct PendingImpulse
    {
        juce::AudioBuffer<float> buffer, copyForSpare;
        double sampleRate = 48000.0;
        bool trim = false;
    };
    PendingImpulse mail;
    std::atomic<int> mailState { mailEmpty };
    std::atomic<bool> prepared { false };
    std::atomic<bool> processedSincePrepare { false };

    JUCE_DECLARE_NON_COPYABLE (EffectsRack)
};

} // namespace ag
