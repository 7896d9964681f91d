#pragma once

// One synthesizer instance: sixteen voices, three effect racks, ten global LFOs, the modulation
// matrix, the groove gate, the master level and the output limiter.
//
// Threads: the owner constructs and prepares the engine, sets patternData once, and then calls
// render on one thread at a time (the audio thread, or a bounce's worker). sampleSlots are swapped
// by the owner between renders on that same thread. The editor only reads lfoDisplay and
// sequencerStep, which are relaxed atomics. render never allocates, locks or waits: every buffer
// and list it touches is sized in the constructor or in prepare.
//
// Slot lifetime: a voice keeps the slot its note started with until its next note starts or the
// engine is reset (both can happen inside render), so a replaced slot is never read after it is
// freed. An owner that replaces a slot keeps the old one alive until use_count shows that nobody
// else holds it (the processor's retired list, a bounce's request): then the engine never drops
// the last reference, and never frees a slot on the rendering thread.

#include "EffectsRack.h"
#include "EngineKeyList.h"
#include "Lfo.h"
#include "ModSources.h"
#include "ParameterSnapshot.h"
#include "PatternData.h"
#include "PlayerClock.h"
#include "RepeatedCalls.h"
#include "SampleSlot.h"
#include "Transport.h"
#include "Voice.h"
#include "VoiceBlock.h"
#include "WavetableBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ag
{

struct ParameterTable;
struct PreparedWarp;
struct WarpSources;

constexpr int kNumVoices = 16;
// The longest stretch the engine renders without looking at modulation, events or the players.
constexpr int maxVoiceBlock = 32;
static_assert (VoiceBlock::maxSamples == maxVoiceBlock);

// The groove gate's sixteen-step patterns ('x' open, '.' closed), indexed by `gate_pat`.
inline constexpr std::array<const char*, 8> groovePatterns {
    "xxxxxxxxxxxxxxxx", ".x.x.x.x.x.x.x.x", "x.xx.xx.x.xx.xx.", "x.xxx.xxx.xxx.xx",
    "x..x..x...x.x..x", "xxx.xxx.x.x.xxxx", "x.x..x.x.xx..x.x", "xxxxxxxx........"
};

// Length of one gate step in beats, indexed by `gate_rate`: 1/8, 1/16, 1/32.
inline constexpr std::array<double, 3> gateRates { 0.5, 0.25, 0.125 };

// Step length in beats of the arpeggiator and sequencer, indexed by `arp_rate` / `seq_rate`.
inline constexpr std::array<double, 6> stepRates { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };

class Engine
{
public:
    Engine();
    ~Engine();

    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // Allocates; call before the first render and whenever the rate or block size changes.
    void prepare (double sampleRate, int maxBlockSize);
    // Silences every voice and rack at once and forgets the held keys. The voices let go of the
    // sample slots they held (never the last reference, see above).
    void reset();
    // Renders out.getNumSamples() samples from the block's MIDI, the 520 parameter values at
    // snapshot and the block's timing.
    void render (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, const float* snapshot,
                 const Transport& transport);

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlock() const noexcept { return maxBlock; }

    // For inspection by the owner's tests and displays; not for use while a render runs.
    const Voice& getVoice (int index) const noexcept { return voices[index]; }
    // The last chunk of bus index (0..5: Main L/R, Bus A L/R, Bus B L/R) after its rack.
    const float* getBus (int index) const noexcept { return buses[index].data(); }
    int countActiveVoices() const noexcept;

    // The matrix: out must already hold a copy of raw; only modulated slots change. When
    // touchedSlots is given it receives the slots written (at most sixteen).
    void applyModMatrix (const float* rawValues, float* out, const float* sourceValues,
                         int* touchedSlots = nullptr, int* numTouched = nullptr) const noexcept;

    // The voices' filters side by side in lanes (the default), or each voice whole before the
    // next: the reference the lanes are held to. Not to be changed while a render runs.
    bool filtersAcrossVoices = true;

    // A chunk in which no voice sounds and no gate runs has silent buses; when every rack would
    // pass silence through unchanged it is not run at all. Tests switch this off to render the
    // same score the long way round; getSilentChunks counts the chunks skipped.
    bool skipsSilence = true;
    uint64_t getSilentChunks() const noexcept { return silentChunks; }

    const PatternData* patternData = nullptr;
    EffectsRack racks[3];
    std::atomic<float> lfoDisplay[10] {};
    std::atomic<int> sequencerStep { -1 };
    std::shared_ptr<SampleSlot> sampleSlots[3];
    // Renders the oscillators sample by sample, each reading the others' last values, as the
    // reference for their rendering a sub-block at a time (the same samples, for the tests).
    bool sampleBySampleSources = false;

private:
    // The matrix's routes as the raw values set them up: which source, aux and curve each slot
    // uses and which target it adds to, and each target's range and unmodulated position on it.
    // It changes only when raw does, so it is worked out then and not for every voice and
    // sub-block (ModMatrix.cpp).
    struct ModRoute
    {
        int source;
        int aux;         // 0 when none
        bool auxBipolar;
        bool curved;
        float exponent;  // 4^-curve, used when curved
        float amount;
        int target;      // index into ModPlan::targets
    };
    struct ModTarget
    {
        int slot;
        const juce::NormalisableRange<float>* range;
        bool rounds;     // Int, Bool and Choice destinations take whole values
        float base;      // the raw value on the knob's own 0..1 scale
    };
    struct ModPlan
    {
        ModRoute routes[16];
        ModTarget targets[16];
        int numRoutes = 0;
        int numTargets = 0;
        uint64_t sourcesRead = 0; // bit s: a route reads source s, as its source or its aux
    };
    // The last input and result of the two library calls of each target and curved route, for
    // one context (the global one or a voice). From one sub-block to the next most inputs are
    // exactly what they were, and the same input gives the same bits, so the call is skipped.
    struct ModCache
    {
        const juce::NormalisableRange<float>* range[16]{}; // null: nothing cached for the target
        uint32_t position[16]{};                           // the bits of the clamped 0..1 input
        float value[16]{};                                 // its value, rounded where it rounds
        bool curveKnown[16]{};
        uint32_t curveInput[16]{}; // the bits of |v| and of the exponent
        uint32_t curveExponent[16]{};
        float curved[16]{}; // pow (|v|, exponent)
    };
    void planModMatrix (const float* rawValues, ModPlan& plan) const noexcept;
    static void runModPlan (const ModPlan& plan, float* out, const float* sourceValues, int* touchedSlots,
                            int* numTouched, ModCache* cache = nullptr) noexcept;

    // MIDI intake (EngineMidi.cpp), read from the raw bytes.
    void handleMidiMessage (const juce::uint8* data, int numBytes) noexcept;

    // Notes and voices (VoiceAllocation.cpp).
    void handleNoteOn (int note, float velocity) noexcept;
    void handleNoteOff (int note) noexcept;
    void noteOn (int note, float velocity, bool allowLegato) noexcept;
    int snapToScale (int note) const noexcept;
    void startVoice (Voice& voice, int note, float velocity, bool retrigger) noexcept;
    void releaseNote (int key) noexcept;
    void releasePlayerNotes() noexcept;
    void releaseArpNotes() noexcept;
    void releaseSequencerNote() noexcept;

    // Modulation (ModMatrix.cpp).
    void updateGlobalModulation (int offset, int numSamples) noexcept;
    void updateVoiceModulation (Voice& voice, int numSamples) noexcept;
    void collectVoiceSources (const Voice& voice, float* vs) const noexcept;
    void applyVoiceMatrix (Voice& voice, const float* vs) noexcept;
    bool mpeAppliesTo (const Voice& voice) const noexcept;
    // Glide, bend and drift of the voice's pitches (VoicePitch.cpp).
    void updateVoicePitch (Voice& voice, float dt) noexcept;

    // The voice's per-sub-block source setup after its modulation (oscillator increments and
    // gains, sub and noise gains; OscillatorSetup.cpp), then one voice's share of the buses
    // (VoiceRender.cpp).
    void setupVoiceSources (Voice& voice, int numSamples) noexcept;
    // The Wind noise's band-pass and the two filters' coefficients (VoiceFilterSetup.cpp).
    void setupVoiceFilters (Voice& voice, float bend) noexcept;
    void renderVoice (Voice& voice, int startSample, int numSamples) noexcept;
    // Samples offset .. offset + n of a sub-block rampLength long (n at most maxVoiceBlock).
    void renderVoiceBlock (Voice& voice, int startSample, int rampLength, int offset, int n) noexcept;
    // Every active voice's modulation and sources for one sub-block (n at most maxVoiceBlock),
    // then filter 1 of all of them side by side, then filter 2, then each voice onto the buses in
    // voice order: the samples renderVoice gives voice by voice.
    void renderVoicesAcross (int startSample, int n) noexcept;
    // The pieces of renderVoiceBlock: everything before the filters into `block`, and after
    // them the voice's share of the buses from sample start on.
    void renderVoiceSources (Voice& voice, VoiceBlock& block, int rampLength, int offset, int n) noexcept;
    void addVoiceToBuses (VoiceBlock& block, int start, int n) noexcept;
    // Bit k: LFO k runs per voice (any mode but free running) by raw's settings, worked out again
    // only when rawVersion moves: every voice reads it twice a sub-block, for its ticks and for
    // its sources.
    unsigned voiceLfoBits() const noexcept;
    mutable unsigned voiceLfoMask = 0;
    mutable uint64_t voiceLfoMaskVersion = 0;
    void finishVoiceIfIdle (Voice& voice) noexcept;
    // Note start of the three oscillators: phases, the slot held, range, region, grains and the
    // attack window (OscillatorSetup.cpp). With onlyOscillator 0..2, that oscillator alone starts
    // again: a held note whose oscillator had no slot takes one that arrives later.
    void startVoiceSources (Voice& voice, bool wasActive, int onlyOscillator = -1) noexcept;
    // One output sample of oscillator osc, with its warps prepared for the sub-block.
    // outs are the values of oscillators A, B and C its warps read, noise the noise's.
    void renderOscillatorSample (Voice& voice, int osc, const PreparedWarp& w1, const PreparedWarp& w2,
                                 const float* outs, float noise, float& left, float& right) noexcept;
    // A wavetable or spectral oscillator for numSamples samples (at most maxVoiceBlock), its warps
    // reading in's values sample by sample.
    static void renderWavetableBlock (OscillatorState& osc, const PreparedWarp& w1, const PreparedWarp& w2,
                                      const WarpSources& in, float* left, float* right, int numSamples) noexcept;
    void renderGranularBlock (Voice& voice, int osc, const PreparedWarp& w1, const PreparedWarp& w2,
                              const WarpSources& in, float* left, float* right, int numSamples) noexcept;
    // Each voice's oscillators' loop start and end snapped to zero crossings, kept while the slot
    // and the points stay; forgotten when the oscillator takes its slot (OscillatorSetup.cpp).
    RepeatedZeroCrossing loopSnaps[kNumVoices][3][2];

    // Arpeggiator and sequencer (ArpSequencer.cpp).
    void advanceArpAndSequencer (int offset) noexcept;
    int samplesToNextStep (int offset) const noexcept;
    void startArpClock() noexcept;
    void startSequencerClock() noexcept;
    void anchorPlayerClock (PlayerClock& clock, double rate) noexcept;
    void advanceArpeggiator (double beat) noexcept;
    void advanceSequencer (double beat) noexcept;
    bool arpeggiatorRuns() const noexcept;
    bool sequencerRuns() const noexcept;

    void runGrooveGate (int index, int numSamples) noexcept;
    void runRacks (int start, int end) noexcept;
    bool racksRestOnSilence() const noexcept;
    void resetFromController() noexcept;
    void writeOutput (juce::AudioBuffer<float>& out, int start, int count) noexcept;

    // Keeps the factory wavetables alive for as long as the engine plays them.
    BankRef bankRef;
    const ParameterTable* table = nullptr;
    double sampleRate = 48000.0;
    int maxBlock = 512;
    std::unique_ptr<Voice[]> voices;
    std::unique_ptr<VoiceBlock[]> voiceBlocks; // one per voice that can play in a sub-block
    uint64_t voiceCounter = 0;

    float raw[kNumParameters] {};
    float global[kNumParameters] {};
    uint64_t rawVersion = 1; // bumped whenever a block's snapshot differs from the last
    uint64_t globalRawVersion = 0;
    ModPlan modPlan; // of raw, rebuilt whenever rawVersion moves
    int globalModulated[16] {};
    int numGlobalModulated = 0;
    ModCache globalModCache;
    unsigned unreadLfos = 0; // bit i: global LFO i has a tick whose value is not worked out yet
    void settleGlobalLfos() noexcept;
    ModCache voiceModCaches[kNumVoices];
    // Each voice's pan gains, pitches and glide of its last sub-block (OscillatorSetup.cpp,
    // VoicePitch.cpp).
    struct VoiceSetupCalls
    {
        RepeatedPanGains oscillatorPan[3], subPan, noisePan;
        RepeatedExp2 oscillatorPitch[3], subPitch;
        RepeatedExp glide;
    };
    VoiceSetupCalls voiceSetupCalls[kNumVoices];

    Lfo lfos[10];
    float sources[ModSources::count] {};

    float modWheel = 0.0f;
    float aftertouch = 0.0f;
    float pitchBend = 0.0f;
    float lastVelocity = 0.8f;
    float lastNote = 60.0f;
    int lastVoice = -1;
    int lastChannel = 1;
    float mpeBend[17] {};
    float mpePressure[17] {};
    float mpeSlide[17] {};

    KeyList<128> heldNotes;
    KeyList<128> playedOrder;
    KeyList<128> monoStack;

    double chunkStartBeat = 0.0;
    double beatsPerSample = 0.0;
    double freeRunBeat = 0.0;
    bool playing = false;

    PlayerClock arpClock, seqClock;
    int arpIndex = 0;
    KeyList<512> arpNotes;
    int seqNote = -1;
    int seqRoot = -1;
    float seqModA = 0.0f, seqModB = 0.0f, seqVelocity = 0.0f;

    // The players' shared bookkeeping: the sub-block being rendered (so a clock starts at the
    // key's sample) and the last beat seen (so a backward host jump is noticed).
    int subBlockOffset = 0;
    double lastPlayerBeat = 0.0;
    KeyList<512> arpList; // scratch: held keys over up to four octaves, Up & Down included

    float gateLevel = 1.0f;
    std::vector<float> buses[6];
    // The chunk being rendered: its tempo, and how many of its samples the racks have processed
    // (a controller 120/123 runs them up to its sample before it clears their tails).
    double chunkBpm = 128.0;
    int rackedSamples = 0;
    bool inChunk = false;
    uint32_t arpRandom = 4242;
    uint64_t silentChunks = 0;
};

} // namespace ag
