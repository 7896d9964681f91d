// A host that saves its project on a thread of its own while the user changes presets: the save
// read the preset name, macro labels, sample slots and impulse paths while the message thread
// replaced them, a race on reference-counted strings and slot pointers that can free what the
// save is still copying. Found by the soak run under ThreadSanitizer; scripts/test runs this
// suite under it.

#include "engine/ChoiceTypes.h"
#include "processor/AmbergroveProcessor.h"
#include "processor/PresetFiles.h"
#include "processor/StateTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

TEST (StateSaveRegression, HostThreadSavesWhileTheMessageThreadEdits)
{
    AmbergroveProcessor processor;

    const auto impulse = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Room.wav");
    ASSERT_TRUE (impulse.replaceWithText ("RIFF"));

    std::atomic<bool> done { false };
    std::vector<juce::MemoryBlock> saves;
    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            saves.push_back (std::move (block));
        }
    });

    std::set<juce::String> namesUsed { "Init" };
    for (int i = 0; i < 150; ++i)
    {
        processor.applyFactoryPreset (i % processor.getNumPrograms());
        namesUsed.insert (processor.presetName);
        processor.loadFactorySample (i % 3, i % 5);
        processor.loadImpulseResponse (i % 3, impulse);
        processor.makeSurprisePreset (i % 8);
        namesUsed.insert (processor.presetName);
        processor.initPatch();
    }
    done = true;
    host.join();

    ASSERT_FALSE (saves.empty());
    for (const auto& block : saves)
    {
        const auto tree = ag::StateTree::readBlock (block.getData(), (int) block.getSize());
        ASSERT_TRUE (tree.isValid());
        const auto name = tree.getChildWithName (ag::StateTree::extraType).getProperty ("preset").toString();
        EXPECT_EQ (namesUsed.count (name), 1u) << "a save holds a name that was never the preset's: " << name;
    }
}

// A stored value beyond its parameter's range plays clamped, but the framework kept the stored
// text when the clamped value was the one already playing, so the next save wrote a value the
// instrument never played, and the save after it another one. Found by the state fuzz program.
TEST (StateSaveRegression, OutOfRangeValuesAreSavedAsTheyPlay)
{
    AmbergroveProcessor processor;
    processor.setParameterValue ("fxM_phas_fb", 0.95f); // already at the top of its range
    processor.setParameterValue ("f1_type", (float) ag::filterLow12);

    auto tree = processor.createStateTree();
    for (auto child : tree)
    {
        if (child.getProperty ("id") == "fxM_phas_fb")
            child.setProperty ("value", 1.0, nullptr);
        if (child.getProperty ("id") == "f1_type")
            child.setProperty ("value", -7.0, nullptr);
    }
    juce::MemoryBlock block;
    ag::StateTree::writeBlock (tree, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    const auto saved = processor.createStateTree();
    for (const auto& child : saved)
    {
        if (child.getProperty ("id") == "fxM_phas_fb")
        {
            EXPECT_NEAR ((double) child.getProperty ("value"), 0.95, 1.0e-6);
        }
        if (child.getProperty ("id") == "f1_type")
        {
            EXPECT_EQ ((double) child.getProperty ("value"), 0.0);
        }
    }
}

namespace
{
juce::MemoryBlock savedState (AmbergroveProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The saved state's text, with `from` replaced once by `to`.
juce::String editedStateText (AmbergroveProcessor& processor, const juce::String& from, const juce::String& to)
{
    const auto text = processor.createStateTree().toXmlString (juce::XmlElement::TextFormat().singleLine());
    EXPECT_TRUE (text.contains (from)) << from;
    return text.replaceFirstOccurrenceOf (from, to);
}
} // namespace

// An attribute that the text repeats under one name: the framework's tree kept both, everything
// that read it saw the first and every save wrote the last. A PARAM carrying two ids therefore
// played one parameter and saved itself as another, so the saved patch restored differently. Found
// by the state fuzz program.
TEST (StateSaveRegression, RepeatedAttributesKeepTheFirst)
{
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        const char* param; // this parameter's saved value
        double value;
    };
    const Case cases[] = {
        { "a PARAM with two ids", "<PARAM id=\"oA_rand\" value=\"1.0\"/>",
          "<PARAM id=\"oA_rand\" id=\"sub_pan\" value=\"0.0\"/>", "oA_rand", 0.0 },
        { "a PARAM with two values", "<PARAM id=\"sub_pan\" value=\"0.0\"/>",
          "<PARAM id=\"sub_pan\" value=\"-0.5\" value=\"0.25\"/>", "sub_pan", -0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AmbergroveProcessor processor;
        processor.initPatch();
        const auto text = editedStateText (processor, c.from, c.to);
        const auto block = ag::test::frameworkStateBlock (text.toRawUTF8());
        processor.setStateInformation (block.getData(), (int) block.getSize());

        const auto first = savedState (processor);
        processor.setStateInformation (first.getData(), (int) first.getSize());
        const auto second = savedState (processor);
        EXPECT_TRUE (first == second) << "the restored patch does not survive its own save and restore";

        const auto tree = ag::StateTree::readBlock (first.getData(), (int) first.getSize());
        ASSERT_TRUE (tree.isValid());
        std::map<juce::String, int> idCount;
        for (const auto& child : tree)
            if (child.hasType ("PARAM"))
                ++idCount[child.getProperty ("id").toString()];
        for (const auto& [id, count] : idCount)
            EXPECT_EQ (count, 1) << id;

        const auto param = tree.getChildWithProperty ("id", c.param);
        EXPECT_DOUBLE_EQ ((double) param.getProperty ("value"), c.value);
    }
}

// A preset file goes through the same reading.
TEST (StateSaveRegression, RepeatedAttributesInAPresetFileKeepTheFirst)
{
    AmbergroveProcessor processor;
    processor.initPatch();
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Twice.agpreset");
    ASSERT_TRUE (file.replaceWithText (editedStateText (processor, "<PARAM id=\"sub_pan\" value=\"0.0\"/>",
                                                        "<PARAM id=\"sub_pan\" value=\"-0.5\" value=\"0.25\"/>")));

    const auto tree = ag::readPresetFile (file);
    ASSERT_TRUE (tree.isValid());
    const auto param = tree.getChildWithProperty ("id", "sub_pan");
    EXPECT_EQ (param.getNumProperties(), 2);
    EXPECT_DOUBLE_EQ ((double) param.getProperty ("value"), -0.5);
}
