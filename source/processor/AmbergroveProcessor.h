#pragma once

// The audio processor every wrapper (standalone, VST3, CLAP) creates and drives through
// juce::AudioProcessor. It owns every piece of per-instance state: parameters, history, link,
// pattern data, macro labels, sample slots, the engine and the recorder.
//
// Threads: processBlock runs on the audio thread and never waits (it only tries pendingLock and
// writerLock). The editor, timers and every file, preset and recording operation run on the
// message thread. Host program changes and state restores may arrive on any thread; work that
// the message thread owns is posted there with a weak reference.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "../engine/Engine.h"
#include "../engine/ParameterSnapshot.h"
#include "../engine/PatternData.h"
#include "../engine/SampleSlot.h"
#include "../engine/WavetableBank.h"
#include "BounceJob.h"
#include "FactorySampleWarmUp.h"
#include "GroveHistory.h"
#include "GroveLink.h"
#include "HostPrograms.h"
#include "ParameterTable.h"
#include "WavetableRequests.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ag
{
struct ExtraState;
struct PatchDraft;
}

class AmbergroveProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    AmbergroveProcessor();
    ~AmbergroveProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Duskmoor"; }
    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // The factory presets under their own numbers, then Init and Custom (see HostPrograms).
    int getNumPrograms() override;
    // The program whose patch is loaded, unedited; Init for the init patch, Custom for any other
    // patch. A host's wrapper may skip a change to the program it is told is current, so a
    // program is reported only while the patch is exactly its own. Stepping through the factory
    // presets in the editor uses currentProgram instead.
    int getCurrentProgram() override { return hostPrograms.reported(); }
    // A host's choice: applied at once on the message thread, else posted there. Either way it
    // moves the history's baseline instead of becoming an undo step. Custom keeps the patch.
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void timerCallback() override;

    //==============================================================================
    // Sets one parameter in plain units, snapped to its range, without a change gesture.
    // Unknown ids are ignored.
    void setParameterValue (const juce::String& id, float plainValue);

    // Whole-patch writes. resetPatch returns every parameter except the key_ ones, the pattern
    // data and the macro labels to their defaults. Each is built completely first (samples
    // included) and then handed over in one step: the audio thread and a host's state save see
    // the old patch until the new one is whole, then the new one.
    void resetPatch();
    void applyFactoryPreset (int index);
    void initPatch();

    // Quick ways to a new sound, from the editor on the message thread. A category outside 0..7
    // means any category. makePromptPreset returns the reply for the status line.
    juce::String makePromptPreset (const juce::String& description);
    void makeSurprisePreset (int category);
    void randomiseMacros();

    // The same, drawing from the given generator instead of a clock-seeded one, so that a seeded
    // generator gives the same patch every time.
    void makeSurprisePreset (int category, juce::Random& random);
    void randomiseMacros (juce::Random& random);

    //==============================================================================
    // Loading files into oscillators, sample slots and reverbs (AmbergroveProcessorLoading.cpp).
    // Message thread only. Slots and racks are 0, 1, 2. Texts are empty on success, else the
    // message to show; a failed load leaves the slot, the rack and every parameter as they were.

    // An audio file, or an SFZ instrument (extension "sfz" in any case), into a slot.
    juce::String loadSampleIntoSlot (int slot, const juce::File& file);
    // Built-in sample `index` into a slot; the oscillator's mode is the caller's business.
    void loadFactorySample (int slot, int index);
    // Installs a slot (null empties it); the replaced one is retired, never freed on the audio thread.
    void setSampleSlot (int slot, std::shared_ptr<ag::SampleSlot> newSlot);
    void clearSampleSlot (int slot);
    // Loads into oscillator C, switches it on and picks the mode that suits the file; returns an
    // error or a description of what happened.
    juce::String importIntoOscC (const juce::File& file);
    // Checks and decodes the file here, then hands it to the rack's convolution reverb.
    juce::String loadImpulseResponse (int rack, const juce::File& file);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    ag::GroveHistory history;
    ag::GroveLink link;
    ag::PatternData patternData;
    juce::StringArray macroNames;
    bool macroLocks[8] {};
    juce::String presetName;
    int presetCategory = -1;
    juce::MidiKeyboardState keyboardState;
    juce::AudioFormatManager formatManager;
    static constexpr int scopeSize = 1024;
    std::atomic<float> scopeBuffer[scopeSize]{};
    std::atomic<int> scopeWritePos { 0 };
    std::function<void()> onPresetChanged;

    // Guards the patch's identity (preset name, category, macro labels and locks, sample and
    // impulse paths): a host may save state on its own thread while the message thread changes
    // them. Held only around plain member writes and the state's copy of them, never across a
    // host call.
    juce::CriticalSection patchInfoLock;

private:
    ag::BankRef bankRef;
    ag::WavetableRequests wavetableRequests { parameters };

public:
    std::unique_ptr<ag::Engine> engine;

private:
    ag::ParameterBinding binding;
    ag::ParameterSnapshot snapshot;

public:
    // The factory preset last applied, where previous/next stepping continues from.
    std::atomic<int> currentProgram { 0 };
    std::shared_ptr<ag::SampleSlot> sampleSlots[3];

private:
    std::shared_ptr<ag::SampleSlot> pendingSlots[3];
    bool pendingFlags[3] {};
    juce::SpinLock pendingLock;
    std::vector<std::shared_ptr<ag::SampleSlot>> retiredSlots;

public:
    juce::String impulsePaths[3];
    std::atomic<double> currentBpm { 128.0 };

private:
    // Which host program the patch is, and a host's choice that waits for the message thread.
    // Choices made while one waits replace it, so a host that changes programs faster than they
    // can be built never floods the message thread: only the latest is applied.
    ag::HostPrograms hostPrograms;
    void applyHostProgram (int index);

    // Whole-patch hand-over. patchSerial is odd while a patch is being written into the
    // parameters, the pattern data, the slots and the names; the audio thread takes a block's
    // values, pattern and slots only when it read them all under one even serial, else it plays
    // the last block's again. A state save meanwhile reports committingState, the patch as it
    // was before the write.
    void commitPatch (const ag::PatchDraft& draft);
    std::unique_ptr<ag::PatchDraft> startDraft();
    std::atomic<juce::uint32> patchSerial{ 0 };
    int commitDepth = 0; // message thread only
    juce::CriticalSection committingLock;
    juce::ValueTree committingState;
    struct BlockPatch
    {
        ag::ParameterSnapshot fresh;
        ag::PatternData patterns[2];

        // What the last block that took a patch saw of the writers' counts.
        struct Taken
        {
            bool any = false;
            unsigned valueChanges = 0;
            unsigned patternEdits = 0;
            bool tableHeldBack = false; // settleWavetables kept a table that was not built yet
        } taken;
    };
    std::unique_ptr<BlockPatch> blockPatch{ std::make_unique<BlockPatch>() }; // audio thread
    int blockPattern = 0;
    bool takeBlockPatch() noexcept;

    // Audio thread: a block's values whose oscillators play a table that is not built yet. Offline
    // the block waits for it (bounded); in real time the oscillator keeps its last block's table.
    // True when it kept one.
    bool settleWavetables (ag::ParameterSnapshot& fresh) noexcept;
    int wavetableGivenUp[3] { -1, -1, -1 }; // audio thread: tables an offline wait timed out on

    juce::TimeSliceThread recorderThread { "AG Recorder" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> recorder;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    juce::CriticalSection writerLock;
    juce::File recordingFile;

    //==============================================================================
    // Hands a new slot for oscillator i to the audio thread; the replaced one is retired, so it
    // is never freed on the audio thread. Message thread only.
    void installSampleSlot (int oscillator, std::shared_ptr<ag::SampleSlot> slot);

    // Runs fn now when on the message thread, else posts it there; it is skipped when the
    // processor has gone by then.
    void runOnMessageThread (std::function<void (AmbergroveProcessor&)> fn);

    ag::Transport readTransport();
    void pushToScope (const juce::AudioBuffer<float>& buffer) noexcept;
    int scopeZeroPoints = 0; // audio thread: how many of the latest points written are +0
    void pushToRecorder (const juce::AudioBuffer<float>& buffer) noexcept;
    void stopRecorderForShutdown();

public:
    //==============================================================================
    // Patch state (AmbergroveProcessorState.cpp): the state tree, host state, preset files, the
    // preset and export folders and the favourites; and the sample and impulse loading that a
    // restore calls (AmbergroveProcessorLoading.cpp). Message thread, except createStateTree.
    juce::ValueTree createStateTree();
    void applyStateTree (const juce::ValueTree& tree);
    void applyExtraState (const juce::ValueTree& extra);
    bool loadPreset (const juce::File& file);
    bool savePreset (const juce::File& file);
    static juce::File getPresetsFolder();
    static juce::File getExportsFolder();
    static juce::File favouritesFile();
    static juce::StringArray& favouriteNames();
    static bool isFavourite (const juce::String& presetName);
    static void markFavourite (const juce::String& presetName, bool on);

    //==============================================================================
    // Exports, all on the message thread: bounce to WAV (AmbergroveProcessorBounce.cpp), recording
    // the output (AmbergroveProcessorRecording.cpp) and the slice score of an oscillator's sample
    // (AmbergroveProcessorSliceScore.cpp).

    // Renders one note of the current patch for bars (at least 1) at the current tempo on a worker
    // thread and returns at once; onDone gets the file, or an empty file and the message.
    void bounceToWav (int note, int bars, bool withTail, ag::BounceCompletion onDone);
    // Stops every running bounce; each still reports, with the cancelled message.
    void cancelBounces();
    int getNumRunningBounces() const;

    // Starts a new recording file (ending any running one); false when it could not be opened.
    bool startRecording();
    // Ends the recording and returns its file.
    juce::File stopRecording();
    bool isRecording() const noexcept;
    // The running or latest recording; empty before the first.
    juce::File getRecordingFile() const { return recordingFile; }

    // Writes the hits of oscillator slot's sample as a standard MIDI file at the current tempo;
    // the file, or an empty file with error set.
    juce::File exportSampleHitsAsMidi (int slot, juce::String& error);

private:
    static void bounceDone (ag::BounceCompletion onDone, const juce::File& target, const juce::String& error);

    juce::ValueTree buildStateTree();
    void applyExtra (const ag::ExtraState& extra);
    void applyExtraStateLater (const juce::ValueTree& extra);
    void dropPendingExtra();

    // The non-parameter part of a restore that arrived off the message thread and waits there;
    // createStateTree reports it meanwhile, so a host never saves new parameters with the old
    // name, samples or pattern. Guarded by pendingExtraLock.
    juce::CriticalSection pendingExtraLock;
    juce::ValueTree pendingExtra;
    juce::uint32 pendingExtraSerial = 0;

    juce::SharedResourcePointer<ag::FactorySampleWarmUp> sampleWarmUp;

    // The last member, so it is destroyed first: it waits for running bounces while the pattern
    // data they read still exists.
    ag::BounceJobs bounces;

    friend class AmbergroveProcessorTestAccess;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AmbergroveProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmbergroveProcessor)
};
