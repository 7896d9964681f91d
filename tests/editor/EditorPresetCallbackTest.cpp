// The processor's preset-change callback reaches the window only on the message thread and only
// while the window exists, however host threads change programs while windows open and close.

#include "EditorTestSupport.h"
#include "support/TestSupport.h"

#include "presets/FactoryPresets.h"
#include "processor/ChoiceNames.h"

#include <thread>

namespace
{

TEST (EditorPresetCallback, ThePresetNameFollowsEveryAnnouncedChange)
{
    AmbergroveProcessor processor;
    std::unique_ptr<AmbergroveEditor> editor (static_cast<AmbergroveEditor*> (processor.createEditor()));
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Init");

    processor.applyFactoryPreset (0);
    const auto& first = ag::factoryPresets()[0];
    EXPECT_EQ (editor->presetNameButton.getButtonText(), ag::presetCategoryNames[first.category].toUpperCase() + "  /  " + first.name);

    processor.initPatch();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Init");

    editor.reset();
    EXPECT_FALSE ((bool) processor.onPresetChanged) << "a closed window leaves no callback behind";
}

TEST (EditorPresetCallback, HostThreadProgramChangesWhileWindowsOpenAndClose)
{
    AmbergroveProcessor processor;
    // A host stepping through its programs every few milliseconds for a while, as a sweep of its
    // program parameter does, while windows open and close on the message thread.
    std::thread host ([&] {
        for (int i = 0; i < 150; ++i)
        {
            processor.setCurrentProgram (i % 48);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<AmbergroveEditor> editor (static_cast<AmbergroveEditor*> (processor.createEditor()));
        ag::test::pumpMessages (40);
        EXPECT_TRUE (editor->presetNameButton.getButtonText().endsWith (processor.presetName));
        editor.reset();
        ag::test::pumpMessages (10);
    }

    host.join();
    // The last choice is the one that ends up applied.
    const auto lastName = processor.getProgramName (149 % 48);
    for (int i = 0; i < 250 && processor.presetName != lastName; ++i)
        ag::test::pumpMessages (20);
    EXPECT_EQ (processor.presetName, lastName);
    EXPECT_FALSE ((bool) processor.onPresetChanged);
}
} // namespace
