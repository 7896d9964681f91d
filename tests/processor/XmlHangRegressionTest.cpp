// A processing instruction ("<?...?>") followed by text inside an element sends the framework's
// XML parser into an endless loop. The fuzz program for the link file found it; the same few
// bytes hung a host restoring a project (setStateInformation), the message thread loading a
// preset file, and every instance on the machine at its next link sync. All three readers now
// refuse such text before the parser sees it.

#include "processor/AmbergroveProcessor.h"
#include "processor/PresetFiles.h"
#include "processor/StateTree.h"
#include "processor/XmlTextChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// The link file the fuzzer wrote, as it was.
const char* const fuzzFoundLinkFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<GroveLink key=\"-4\" scale=\"NaN\" stamp=\"abc\" from=\"\"><MAmber id= name=\"\" linked=\"1\" s<?xml "
    "version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "/<GroveLink keeen=\"1767225600000\"/><Member id=\"z\" name=\"Twice\" linked=\"y=\"-4\" sdgrevme=\"\" "
    "linked=\"1\" s1\" ee";

// The smallest texts that hang the parser, under each reader's own root.
const char* const hangingTexts[] = {
    "<PARAMS><?x?>a</PARAMS>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PARAMS>\r\n  <?pi data?>text\r\n</PARAMS>\r\n",
    "<GroveLink><?x?>a</GroveLink>",
    fuzzFoundLinkFile,
};

// Stops the test program with a message if the scope is not left within 20 s: a hang must fail
// the run, not stall it until the test runner's own time-out.
class Watchdog
{
public:
    explicit Watchdog (const char* what)
        : thread ([this, what] {
              for (int i = 0; i < 200 && ! done.load(); ++i)
                  std::this_thread::sleep_for (std::chrono::milliseconds (100));
              if (! done.load())
              {
                  std::fprintf (stderr, "%s did not return: the XML parser hangs\n", what);
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done { false };
    std::thread thread;
};

juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("xml-hang").getChildFile (name);
}
} // namespace

TEST (XmlHangRegression, ReadersRefuseTextThatHangsTheParser)
{
    for (const char* text : hangingTexts)
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (ag::hasStrayProcessingInstruction (text));

        {
            Watchdog watchdog ("StateTree::readBlock");
            const auto block = ag::test::frameworkStateBlock (text);
            EXPECT_FALSE (ag::StateTree::readBlock (block.getData(), (int) block.getSize()).isValid());
        }
        {
            Watchdog watchdog ("readPresetFile");
            const auto file = scratchFile ("Hang.agpreset");
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text));
            EXPECT_FALSE (ag::readPresetFile (file).isValid());
        }
    }
}

TEST (XmlHangRegression, ProcessorKeepsItsPatchAndItsLinkFileWorks)
{
    AmbergroveProcessor processor;
    processor.setParameterValue ("f1_cutoff", 700.0f);
    processor.presetName = "Before";

    {
        Watchdog watchdog ("setStateInformation");
        const auto block = ag::test::frameworkStateBlock (hangingTexts[0]);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    {
        Watchdog watchdog ("loadPreset");
        const auto file = scratchFile ("Hang.agpreset");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (hangingTexts[1]));
        EXPECT_FALSE (processor.loadPreset (file));
    }
    EXPECT_EQ (processor.presetName, "Before");
    EXPECT_NEAR (ag::test::plainValue (processor, "f1_cutoff"), 700.0f, 0.5f);

    // A link file like the one found is replaced by a fresh one that holds this instance.
    const auto linkFile = scratchFile ("Link.xml");
    ASSERT_TRUE (linkFile.replaceWithText (fuzzFoundLinkFile));
    ag::GroveLink::getLinkFileOverride() = linkFile;
    {
        Watchdog watchdog ("GroveLink::sync");
        EXPECT_TRUE (processor.link.sync (false));
    }
    const auto back = juce::parseXML (linkFile);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (ag::GroveLink::isMemberAlive (*back, processor.link.getId(), juce::Time::currentTimeMillis()));
    processor.link.sync (true);
    ag::GroveLink::getLinkFileOverride() = juce::File();
}

TEST (XmlHangRegression, EverythingTheInstrumentWritesStillReads)
{
    AmbergroveProcessor processor;
    processor.applyFactoryPreset (5);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    EXPECT_TRUE (ag::StateTree::readBlock (block.getData(), (int) block.getSize()).isValid());

    const auto preset = scratchFile ("Kept.agpreset");
    preset.getParentDirectory().createDirectory();
    ASSERT_TRUE (processor.savePreset (preset));
    EXPECT_FALSE (ag::hasStrayProcessingInstruction (preset.loadFileAsString().toRawUTF8()));
    EXPECT_TRUE (processor.loadPreset (preset));

    const auto linkFile = scratchFile ("Written.xml");
    ag::GroveLink::getLinkFileOverride() = linkFile;
    ASSERT_TRUE (processor.link.sync (false));
    EXPECT_FALSE (ag::hasStrayProcessingInstruction (linkFile.loadFileAsString().toRawUTF8()));
    processor.link.sync (true);
    ag::GroveLink::getLinkFileOverride() = juce::File();

    // A byte-order mark or blank lines before the declaration are still just the declaration.
    EXPECT_FALSE (ag::hasStrayProcessingInstruction ("\xef\xbb\xbf\r\n<?xml version=\"1.0\"?><PARAMS/>"));
    EXPECT_FALSE (ag::hasStrayProcessingInstruction ("<PARAMS a=\"&lt;?\"/>"));
}
