// Loads the built Duskmoor.vst3 with the framework's own VST3 host and checks what a DAW sees.
// Loading the real bundle is what proves it links every library it needs.

#include "host/Vst3Session.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace ag::test::vst3;

const juce::String bundlePath{ DUSKMOOR_VST3_BUNDLE };

std::unique_ptr<juce::AudioPluginInstance> loadInstance()
{
    auto instance = loadBundle (48000.0, 512);
    EXPECT_NE (instance, nullptr) << bundlePath;
    return instance;
}
} // namespace

TEST (Vst3Host, FactoryDescribesTheInstrument)
{
    ASSERT_TRUE (juce::File (bundlePath).isDirectory()) << bundlePath;
    const auto description = describeBundle();

    EXPECT_EQ (description.name, "Duskmoor");
    EXPECT_EQ (description.manufacturerName, "Orvanix");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
}

TEST (Vst3Host, ExposesTheParametersInTableOrder)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), 520);

    struct Expected
    {
        int index;
        const char* name;
    };
    const Expected expected[] = {
        { 0, "Osc A On" },          { 3, "Osc A Position" },        { 36, "Osc B On" },
        { 248, "Macro 1" },         { 263, "Master Volume" },       { 266, "Arp On" },
        { 286, "Key Orvane Link" }, { 287, "Bus A Distortion On" }, { 439, "Master Mid/Side Mode" },
        { 440, "Mod 1 Source" },    { 519, "Mod 16 Curve" },
    };
    for (const auto& e : expected)
        EXPECT_EQ (parameters[e.index]->getName (128), e.name) << "host index " << e.index;

    // Every host index sits in its group: table order, the modulation slots last.
    struct Group
    {
        int first, count;
        juce::String prefix;
    };
    std::vector<Group> groups{ { 0, 36, "Osc A " },      { 36, 36, "Osc B " },  { 72, 36, "Osc C " },
                               { 108, 7, "Sub " },       { 115, 7, "Noise " },  { 122, 11, "Filter 1 " },
                               { 133, 11, "Filter 2 " }, { 248, 8, "Macro " },  { 266, 7, "Arp " },
                               { 273, 5, "Seq " },       { 278, 5, "Gate " },   { 283, 4, "Key " },
                               { 287, 51, "Bus A " },    { 338, 51, "Bus B " }, { 389, 51, "Master " } };
    for (int n = 1; n <= 4; ++n)
        groups.push_back ({ 144 + 6 * (n - 1), 6, "Env " + juce::String (n) + " " });
    for (int n = 1; n <= 10; ++n)
        groups.push_back ({ 168 + 8 * (n - 1), 8, "LFO " + juce::String (n) + " " });
    for (int n = 1; n <= 16; ++n)
        groups.push_back ({ 440 + 5 * (n - 1), 5, "Mod " + juce::String (n) + " " });

    for (const auto& g : groups)
        for (int i = g.first; i < g.first + g.count; ++i)
            EXPECT_TRUE (parameters[i]->getName (128).startsWith (g.prefix))
                << "host index " << i << ": " << parameters[i]->getName (128);

    // Anything past the table is the wrapper's own: bypass, program change, and the hidden
    // parameters that carry MIDI controllers, which VST3 has no events for.
    int bypass = 0;
    for (int i = 520; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (128);
        bypass += name == "Bypass" ? 1 : 0;
        EXPECT_TRUE (name == "Bypass" || name.containsIgnoreCase ("program") || name.startsWith ("MIDI CC")) << name;
    }
    EXPECT_EQ (bypass, 1);
}

TEST (Vst3Host, ListsAndChangesTheFactoryPrograms)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getNumPrograms(), 50);
    EXPECT_EQ (instance->getProgramName (0), "Warehouse Fog");
    EXPECT_EQ (instance->getProgramName (24), "Chord Gate 128");
    EXPECT_EQ (instance->getProgramName (47), "Bode Swirl");
    EXPECT_EQ (instance->getProgramName (48), "Init");
    EXPECT_EQ (instance->getProgramName (49), "Custom");

    instance->setCurrentProgram (24);
    pumpMessages (200);
    EXPECT_EQ (instance->getCurrentProgram(), 24);
}

TEST (Vst3Host, TakesMidiAndRendersStereo)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
        midi.clear();
        EXPECT_TRUE (ag::test::allFinite (buffer));
        EXPECT_LE (ag::test::peak (buffer), 1.01f);
    }
    instance->releaseResources();
}

TEST (Vst3Host, StateRoundTripsParameterValues)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    auto* cutoff = instance->getParameters()[124]; // Filter 1 Cutoff
    ASSERT_EQ (cutoff->getName (128), "Filter 1 Cutoff");

    cutoff->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    cutoff->setValueNotifyingHost (0.9f);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (100);
    EXPECT_NEAR (cutoff->getValue(), 0.25f, 1e-4f);
}

namespace
{
// Waits for the program's patch, then lets the change's own follow-up messages run.
void waitForProgram (juce::AudioPluginInstance& instance, const juce::String& name)
{
    waitForPreset (instance, name);
    pumpMessages (50);
}
} // namespace

TEST (Vst3Host, StateCarriesThePatchBesideTheParameters)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    instance->setCurrentProgram (24);
    waitForProgram (*instance, "Chord Gate 128");
    EXPECT_EQ (extraInState (*instance)["preset"].toString(), "Chord Gate 128");

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    juce::MemoryBlock trailing;
    auto tree = instrumentTree (componentState (state), &trailing);
    ASSERT_TRUE (tree.hasType ("PARAMS"));
    auto extra = tree.getChildWithName ("Extra");
    ASSERT_TRUE (extra.isValid());
    EXPECT_EQ (tree.indexOf (extra), tree.getNumChildren() - 1);
    extra.setProperty ("preset", "Restored By Host", nullptr);
    extra.setProperty ("category", 6, nullptr);

    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), component);
    component.append (trailing.getData(), trailing.getSize());
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* componentElement = xml->getChildByName ("IComponent");
    ASSERT_NE (componentElement, nullptr);
    componentElement->deleteAllTextElements();
    componentElement->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);

    // The plug-in restores on the host's thread, not its own message thread: whether or not the
    // patch has reached its members yet, the state it reports is the restored one.
    instance->setStateInformation (edited.getData(), (int) edited.getSize());
    EXPECT_EQ (extraInState (*instance)["preset"].toString(), "Restored By Host");
    pumpMessages (200);
    const auto restored = extraInState (*instance);
    EXPECT_EQ (restored["preset"].toString(), "Restored By Host");
    EXPECT_EQ (restored["category"].toString(), "6");
}

// The plug-in's editor is made, sized and destroyed through the host's editor window. The window
// is not put on a desktop: the framework's 7.0.5 host embeds it with a component whose own posted
// callbacks outlive it, which would end a test process on a busy machine; the CLAP host tests embed
// the real window.
TEST (Vst3Host, OpensResizesAndClosesTheEditorRepeatedly)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 820);

        for (const auto size : { juce::Point<int> (1440, 984), juce::Point<int> (720, 492),
                                 juce::Point<int> (2400, 1640), juce::Point<int> (1200, 820) })
        {
            editor->setSize (size.x, size.y);
            pumpMessages (30);
            EXPECT_EQ (editor->getWidth(), size.x);
            EXPECT_EQ (editor->getHeight(), size.y);
        }
        editor.reset();
        pumpMessages (30);
    }
}

namespace
{
juce::String instrumentXml (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return instrumentTree (componentState (state)).toXmlString();
}

float savedValue (const juce::ValueTree& instrument, const juce::String& id)
{
    const auto parameter = instrument.getChildWithProperty ("id", id);
    return parameter.isValid() ? (float) parameter["value"] : NAN;
}

// A program change as a DAW makes it: the host selects a program on its message thread and at
// once plays a chord from its audio thread, while its message loop runs and it saves the state
// now and then. Times are milliseconds from the change.
struct ProgramChange
{
    double completeMs = -1.0; // the first save that holds the new program's name
    double soundMs = -1.0;    // the first block after that with the chord audible
    int mixedSaves = 0;       // saves that are neither the old patch nor the final new one
    int saves = 0;
    juce::String finalName;
};

ProgramChange changeProgramWhilePlaying (juce::AudioPluginInstance& instance, int program, double boundMs)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const double blockMs = 1000.0 * blockSize / rate;

    instance.prepareToPlay (rate, blockSize);
    const auto before = instrumentXml (instance);
    const auto oldName = juce::ValueTree::fromXml (before).getChildWithName ("Extra")["preset"].toString();
    const auto newName = instance.getProgramName (program);

    const int maxBlocks = (int) (boundMs / blockMs) + 64;
    std::vector<float> peaks ((size_t) maxBlocks, 0.0f);
    std::atomic<int> rendered{ 0 };
    std::atomic<bool> stop{ false };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto since = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };

    instance.setCurrentProgram (program);

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int block = 0; block < maxBlocks && !stop.load(); ++block)
            {
                midi.clear();
                if (block == 0)
                    for (int note : { 48, 60, 64, 67 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                buffer.clear();
                instance.processBlock (buffer, midi);
                peaks[(size_t) block] = ag::test::peak (buffer);
                rendered.store (block + 1);

                // Real time, as a sound card would ask.
                const double due = (block + 1) * blockMs;
                if (const double wait = due - since(); wait > 0.0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
            }
        });

    ProgramChange result;
    std::vector<juce::String> newSaves;
    while (since() < boundMs)
    {
        pumpMessages (5);
        const auto xml = instrumentXml (instance);
        ++result.saves;
        const auto name = juce::ValueTree::fromXml (xml).getChildWithName ("Extra")["preset"].toString();
        if (name == newName && name != oldName)
        {
            if (result.completeMs < 0.0)
                result.completeMs = since();
            newSaves.push_back (xml);
        }
        else if (xml != before)
        {
            ++result.mixedSaves;
        }

        // A quarter of a second of the new patch is enough to hear it.
        if (result.completeMs >= 0.0 && since() > result.completeMs + 250.0)
            break;
    }
    stop.store (true);
    audio.join();

    pumpMessages (100);
    const auto after = instrumentXml (instance);
    result.finalName = juce::ValueTree::fromXml (after).getChildWithName ("Extra")["preset"].toString();
    for (const auto& xml : newSaves)
        result.mixedSaves += xml == after ? 0 : 1;

    if (result.completeMs >= 0.0)
    {
        // Blocks rendered wholly after the save showed the new patch play it.
        const int first = (int) std::ceil (result.completeMs / blockMs) + 1;
        for (int block = first; block < rendered.load(); ++block)
            if (peaks[(size_t) block] > 1.0e-4f)
            {
                result.soundMs = block * blockMs;
                break;
            }
    }

    instance.releaseResources();
    return result;
}
} // namespace

TEST (Vst3Host, EveryProgramChangeIsOneStepAndPlaysTheNotesHeldAcrossIt)
{
    // Generous for a loaded machine: the change itself takes a few milliseconds once the
    // built-in samples exist, and they are built in the background as the plug-in loads.
    constexpr double boundMs = 2000.0;

    auto firstInstance = loadInstance();
    ASSERT_NE (firstInstance, nullptr);
    ASSERT_EQ (firstInstance->getNumPrograms(), 50);
    const int programs = 48; // the factory ones; Init and Custom follow
    firstInstance.reset();

    for (int program = 0; program < programs; ++program)
    {
        auto instance = loadInstance();
        ASSERT_NE (instance, nullptr);
        const auto name = instance->getProgramName (program);
        const auto change = changeProgramWhilePlaying (*instance, program, boundMs);

        EXPECT_EQ (change.finalName, name) << program;
        EXPECT_GE (change.completeMs, 0.0) << name << ": not complete within " << boundMs << " ms";
        EXPECT_EQ (change.mixedSaves, 0) << name << ": " << change.mixedSaves << " of " << change.saves
                                         << " saves held a mix of the old and the new patch";
        EXPECT_GE (change.soundMs, 0.0) << name << ": the held chord stayed silent in the new patch";
        std::printf ("%-22s complete %7.1f ms, sounding %7.1f ms, %d saves\n", name.toRawUTF8(), change.completeMs,
                     change.soundMs, change.saves);
    }
}

TEST (Vst3Host, SelectingAProgramAlwaysAppliesIt)
{
    // The wrapper passes a program change on only when it differs from the program the plug-in
    // reports; the init patch, a restored state and the like must not report one.
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    const auto initState = [&]
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        return state;
    }();

    const auto expectWarehouseFog = [&instance] (const char* when)
    {
        const auto tree = instrumentTree (
            [&]
            {
                juce::MemoryBlock state;
                instance->getStateInformation (state);
                return componentState (state);
            }());
        EXPECT_EQ (tree.getChildWithName ("Extra")["preset"].toString(), "Warehouse Fog") << when;
        EXPECT_FLOAT_EQ (savedValue (tree, "e1_a"), 2.5f) << when;
        EXPECT_FLOAT_EQ (savedValue (tree, "f1_cutoff"), 900.0f) << when;
        EXPECT_FLOAT_EQ (savedValue (tree, "fxM_rev_mix"), 0.45f) << when;
        EXPECT_FLOAT_EQ (savedValue (tree, "oB_oct"), -1.0f) << when;
    };

    instance->setCurrentProgram (0);
    waitForProgram (*instance, "Warehouse Fog");
    expectWarehouseFog ("program 0 first on a fresh instance");

    // A host restore of the init patch, then program 0 once more.
    instance->setStateInformation (initState.getData(), (int) initState.getSize());
    waitForProgram (*instance, "Init");
    EXPECT_EQ (extraInState (*instance)["preset"].toString(), "Init");
    instance->setCurrentProgram (0);
    waitForProgram (*instance, "Warehouse Fog");
    expectWarehouseFog ("program 0 again after a restore");
}
