/*
 * Loads real files from a scratch folder into a prepared processor and checks the returned
 * message, the parameters and the slot contents. The sample tests follow a slot along its path: a
 * load changes the processor's sampleSlots at once, the next processBlock call hands it to the
 * engine, and timerCallback later frees what was replaced. Blocks and timer calls are made by hand
 * on the test's own thread, so each stage can be checked separately. The last test covers impulse
 * responses, which go to an effect rack instead and accept fewer formats.
 */
#include "engine/ChoiceTypes.h"
#include "engine/SampleFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using ag::test::plainValue;
using ag::test::ScratchFolder;

namespace
{
// Runs one block for its side effect, the hand-over of changed slots to the engine; the audio
// itself is dropped. The 512 frames equal the block size the fixture passes to prepareToPlay.
void renderBlock (AmbergroveProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Writes the same sine, peaking at 0.4, to both channels and returns the file even when the write
// fails, since EXPECT_TRUE doesn't stop the test. Frames and rate together set the length: 105840
// frames at 44100 Hz last 2.4 s.
juce::File writeTone (const ScratchFolder& scratch, const juce::String& name, int frames, double rate = 44100.0)
{
    const auto file = scratch.file (name);
    EXPECT_TRUE (ag::test::writeAudioFile (file, ag::test::makeAudio (2, frames, [] (int, int i) {
                                               return 0.4f * std::sin ((float) i * 0.05f);
                                           }),
                                           rate));
    return file;
}

class Loading : public ::testing::Test
{
protected:
    Loading() { processor.prepareToPlay (48000.0, 512); }

    // Declared before the processor, so it is destroyed after it and the folder object outlives
    // everything that loaded from it.
    ScratchFolder scratch;
    AmbergroveProcessor processor;
};
} // namespace

TEST_F (Loading, ImportIntoOscCPicksTheModeThatSuitsTheFile)
{
    // The region in keys.sfz names this file by a relative path, so it must exist before the
    // import.
    writeTone (scratch, "pad.wav", 1000);
    scratch.file ("keys.sfz").replaceWithText ("<region> sample=pad.wav");

    // Length alone doesn't pick the wavetable mode: 4096 frames (0.09 s) become a wavetable, while
    // 2049 frames, shorter still, become a sample. The two longer files sit on either side of the
    // 2.5 s limit, and 110250 / 44100 is exactly 2.5.
    const struct
    {
        juce::File file;
        int mode;
        juce::String message;
    } cases[] = {
        { writeTone (scratch, "cycle.wav", 4096), 0,
          "Loaded 'cycle' as a wavetable into Osc C. Turn POSITION to morph through it." },
        { writeTone (scratch, "blip.wav", 2049), 1, "Loaded 'blip' into Osc C as a playable sample. Play keys to pitch it." },
        { writeTone (scratch, "short.aiff", 105840), 1, // 2.4 s
          "Loaded 'short' into Osc C as a playable sample. Play keys to pitch it." },
        { writeTone (scratch, "long.flac", 110250), 3, // 2.5 s: the Sample test is strictly below
          "Loaded 'long' into Osc C as a granular texture. Hold a note and turn POSITION." },
        { scratch.file ("keys.sfz"), 2, "Loaded multisample 'keys' into Osc C (Multisample mode)." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Each round starts from values an import may have to change, so nothing left by the
        // previous case can satisfy the checks. The oscillator starts off, for instance, and must
        // be on afterwards.
        processor.setParameterValue ("oC_on", 0.0f);
        processor.setParameterValue ("oC_mode", (float) ag::oscGranular);
        processor.setParameterValue ("oC_table", 5.0f);
        processor.setParameterValue ("oC_sloop", 1.0f);

        EXPECT_EQ (processor.importIntoOscC (c.file), c.message);
        EXPECT_EQ (plainValue (processor, "oC_on"), 1.0f);
        EXPECT_EQ (plainValue (processor, "oC_mode"), (float) c.mode);
        // A wavetable import also moves the table choice from 5 to 128; the other modes leave it
        // at 5. Likewise the loop switch below is turned off for a playable sample and otherwise
        // stays on.
        EXPECT_EQ (plainValue (processor, "oC_table"), c.mode == 0 ? 128.0f : 5.0f);
        EXPECT_EQ (plainValue (processor, "oC_sloop"), c.mode == 1 ? 0.0f : 1.0f);
        ASSERT_NE (processor.sampleSlots[2], nullptr);
        EXPECT_EQ (processor.sampleSlots[2]->path, c.file.getFullPathName());
    }

    // The SFZ extension is recognised in any case.
    scratch.file ("keys.sfz").copyFileTo (scratch.file ("LOUD.SFZ"));
    // The copy lies beside pad.wav, so its relative sample path still resolves.
    EXPECT_EQ (processor.importIntoOscC (scratch.file ("LOUD.SFZ")),
               "Loaded multisample 'LOUD' into Osc C (Multisample mode).");
    EXPECT_TRUE (processor.sampleSlots[2]->multisample);
}

TEST_F (Loading, AFailedLoadChangesNoSlotAndNoParameter)
{
    const auto good = writeTone (scratch, "good.wav", 3000);
    ASSERT_EQ (processor.loadSampleIntoSlot (2, good), juce::String());
    // Holding this pointer keeps the slot alive, so a new slot can't reuse its address and pass
    // the equality check below.
    const auto before = processor.sampleSlots[2];
    processor.setParameterValue ("oC_mode", (float) ag::oscGranular);
    processor.setParameterValue ("oC_on", 0.0f);

    scratch.file ("broken.wav").replaceWithText ("RIFF but nothing else");
    scratch.file ("empty.sfz").replaceWithText ("<group> sample=good.wav");
    scratch.file ("gone.sfz").replaceWithText ("<region> sample=gone.wav");

    // The message names the file that failed: for gone.sfz that is the missing gone.wav. In
    // empty.sfz the sample is readable but stands under a group, which makes no region.
    const struct
    {
        juce::File file;
        juce::String message;
    } cases[] = {
        { scratch.file ("broken.wav"), "Can't read broken.wav (use WAV, AIFF, FLAC, OGG or MP3)." },
        { scratch.file ("missing.ogg"), "Can't read missing.ogg (use WAV, AIFF, FLAC, OGG or MP3)." },
        { scratch.file ("empty.sfz"), "No playable regions found in empty.sfz" },
        { scratch.file ("gone.sfz"), "Can't read gone.wav (use WAV, AIFF, FLAC, OGG or MP3)." },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor.importIntoOscC (c.file), c.message);
        EXPECT_EQ (processor.loadSampleIntoSlot (2, c.file), c.message);
        EXPECT_EQ (processor.sampleSlots[2], before);
        EXPECT_EQ (plainValue (processor, "oC_mode"), 3.0f);
        EXPECT_EQ (plainValue (processor, "oC_on"), 0.0f);
    }

    // The file is good, so the refusal comes from the slot number alone.
    EXPECT_EQ (processor.loadSampleIntoSlot (3, good), "Couldn't load that file.");
    EXPECT_EQ (processor.loadSampleIntoSlot (-1, good), "Couldn't load that file.");

    // An instrument that loads drops the message of a region that did not.
    scratch.file ("partly.sfz").replaceWithText ("<region> sample=gone.wav\n<region> sample=good.wav");
    EXPECT_EQ (processor.loadSampleIntoSlot (0, scratch.file ("partly.sfz")), juce::String());
    EXPECT_EQ (processor.sampleSlots[0]->regions.size(), 1u);
}

// Slots reach the audio thread only at the start of a block; a replaced slot is kept alive by
// the retired list until the 500 ms timer lets it go, so the engine never frees one.
TEST_F (Loading, OnlyTheLastLoadBetweenBlocksIsAdoptedAndTheTimerFreesTheRest)
{
    ASSERT_EQ (processor.loadSampleIntoSlot (1, writeTone (scratch, "original.wav", 1000)), juce::String());
    renderBlock (processor);
    // Weak pointers watch a slot without owning it; a shared pointer held here would keep it from
    // ever expiring.
    std::weak_ptr<ag::SampleSlot> original = processor.engine->sampleSlots[1];
    ASSERT_FALSE (original.expired());

    ASSERT_EQ (processor.loadSampleIntoSlot (1, writeTone (scratch, "first.wav", 1000)), juce::String());
    // This slot is replaced before any block runs, so the engine never holds it, yet it too must
    // wait for the timer.
    std::weak_ptr<ag::SampleSlot> first = processor.sampleSlots[1];
    ASSERT_EQ (processor.loadSampleIntoSlot (1, writeTone (scratch, "second.wav", 1000)), juce::String());
    EXPECT_EQ (processor.engine->sampleSlots[1]->name, "original") << "nothing is adopted between blocks";

    renderBlock (processor);
    ASSERT_NE (processor.engine->sampleSlots[1], nullptr);
    EXPECT_EQ (processor.engine->sampleSlots[1]->name, "second");
    EXPECT_EQ (processor.engine->sampleSlots[1], processor.sampleSlots[1]);
    EXPECT_FALSE (original.expired()) << "the audio thread let go, but must not have freed it";
    EXPECT_FALSE (first.expired());

    // Called directly instead of waiting 500 ms. The slot in use survives because the processor
    // and the engine still hold it.
    processor.timerCallback();
    EXPECT_TRUE (original.expired());
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (processor.engine->sampleSlots[1]->name, "second");
}

TEST_F (Loading, ClearingASlotEmptiesTheOscillatorAtTheNextBlock)
{
    processor.loadFactorySample (0, 4);
    renderBlock (processor);
    ASSERT_NE (processor.engine->sampleSlots[0], nullptr);
    std::weak_ptr<ag::SampleSlot> loop = processor.sampleSlots[0];

    processor.clearSampleSlot (0);
    EXPECT_EQ (processor.sampleSlots[0], nullptr);
    // Clearing empties the processor's side at once, while the engine keeps playing from its own
    // pointer until the next block.
    EXPECT_NE (processor.engine->sampleSlots[0], nullptr);
    renderBlock (processor);
    EXPECT_EQ (processor.engine->sampleSlots[0], nullptr);
    EXPECT_FALSE (loop.expired());
    processor.timerCallback();
    EXPECT_TRUE (loop.expired()) << "a shared built-in sample's handle is released like any slot";
}

TEST_F (Loading, FactorySamplesLoadByIndexAndKeepTheParameters)
{
    // Unlike an import into Osc C, a factory load must leave this mode alone.
    processor.setParameterValue ("oA_mode", (float) ag::oscGranular);
    processor.loadFactorySample (0, 2);
    ASSERT_NE (processor.sampleSlots[0], nullptr);
    EXPECT_EQ (processor.sampleSlots[0]->name, "Choir Ahh");
    EXPECT_EQ (processor.sampleSlots[0]->path, "factory:2");
    EXPECT_EQ (plainValue (processor, "oA_mode"), 3.0f);

    processor.loadFactorySample (1, 2);
    // Equal read pointers mean that both slots use the same sample memory, not two equal copies.
    EXPECT_EQ (processor.sampleSlots[1]->audio.getReadPointer (0), processor.sampleSlots[0]->audio.getReadPointer (0))
        << "one built-in sample, synthesised once, shared read-only";

    processor.loadFactorySample (5, 2); // no such oscillator: ignored
    processor.setSampleSlot (-1, nullptr);
}

TEST_F (Loading, ImpulseResponsesAreCheckedBeforeTheRackGetsThem)
{
    scratch.file ("folder.wav").createDirectory();
    scratch.file ("broken.wav").replaceWithText ("not a wave");
    const auto fifo = scratch.file ("pipe.wav");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // load has to refuse it before such an open, or the test would hang.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::File file;
        juce::String message;
    } failures[] = {
        { juce::File(), "File not found." },
        { scratch.file ("missing.wav"), "File not found." },
        { scratch.file ("folder.wav"), "File not found." },
        { scratch.file ("broken.wav"), "Can't read broken.wav (use WAV, AIFF or FLAC)." },
        { fifo, "Can't read pipe.wav (use WAV, AIFF or FLAC)." },
        // A lossy file, sound as a sample, is no impulse: its decoder's padding would delay the
        // reverb.
        { writeTone (scratch, "room.ogg", 9600, 48000.0), "Can't read room.ogg (use WAV, AIFF or FLAC)." },
    };
    for (const auto& c : failures)
    {
        EXPECT_EQ (processor.loadImpulseResponse (1, c.file), c.message);
        // A refused file leaves the rack's current impulse and the stored path as they were.
        EXPECT_EQ (processor.engine->racks[1].getImpulseName(), "Built-in Hall");
        EXPECT_TRUE (processor.impulsePaths[1].isEmpty());
    }

    const auto hall = writeTone (scratch, "Stone Hall.wav", 9600, 48000.0);
    EXPECT_EQ (processor.loadImpulseResponse (1, hall), juce::String());
    EXPECT_EQ (processor.engine->racks[1].getImpulseName(), "Stone Hall");
    EXPECT_EQ (processor.impulsePaths[1], hall.getFullPathName());
    // The load touches rack 1 alone; its neighbours keep their impulse and empty path.
    EXPECT_EQ (processor.engine->racks[0].getImpulseName(), "Built-in Hall");
    EXPECT_TRUE (processor.impulsePaths[2].isEmpty());
}
