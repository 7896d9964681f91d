// The top bar's preset actions: the preset-name text, stepping with wrap-around, the preset menu
// built from the factory list and the user's presets folder, and what the menu, SAVE and LOAD do
// with their results. No menu or chooser is shown: their result handlers are driven directly.

#include "EditorTestSupport.h"
#include "support/TestSupport.h"

#include "editor/ui/Palette.h"
#include "presets/FactoryPresets.h"
#include "processor/ChoiceNames.h"

namespace
{

// The presets folder is the test run's, shared by every test: each test here starts and ends
// with no preset files in it.
struct EditorPresets : ag::test::EditorFixture
{
    void SetUp() override
    {
        // Cleared before the base fixture runs as well as in TearDown, so files left by a run that
        // stopped half-way cannot add entries to the menus counted below.
        clearPresetsFolder();
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        clearPresetsFolder();
        // Most tests leave scratch uncreated. Deleting a path that does not exist does nothing, so
        // this needs no check.
        scratch.deleteRecursively();
    }

    static void clearPresetsFolder()
    {
        // The whole list is collected before the loop starts, so deleting while looping does not
        // disturb it. Folders are included because some tests make them here, such as "Old" and
        // "Dir.agpreset".
        for (const auto& f :
             AmbergroveProcessor::getPresetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            f.deleteRecursively();
    }

    juce::File presetFile (const juce::String& name) const
    {
        // Builds a path and touches nothing on disk. The extension belongs in the name, since some
        // tests need another one or none.
        return AmbergroveProcessor::getPresetsFolder().getChildFile (name);
    }

    // The line rests on defaultHelp, so any other text counts as a message. Hover help would count
    // too, but no test here moves the mouse.
    bool statusShowing() const { return editor->statusLabel.getText() != editor->defaultHelp; }

    // createTempFile picks an unused name without creating anything. A test that needs the folder
    // calls createDirectory itself, and TearDown removes it.
    juce::File scratch =
        juce::File::createTempFile ("editor-presets-scratch");
};

int factoryIndexOf (const juce::String& name)
{
    const auto& presets = ag::factoryPresets();
    for (size_t k = 0; k < presets.size(); ++k)
        if (presets[k].name == name)
            return (int) k;
    // With the caller's + 1 a missing name becomes 0, which is no selectable item's id, so the
    // comparison fails instead of matching a wrong preset.
    return -1;
}

// The text the name button should show for a factory preset. The index is not checked, so it must
// lie within the list.
juce::String factoryText (int index)
{
    const auto& preset = ag::factoryPresets()[(size_t) index];
    return ag::presetCategoryNames[preset.category].toUpperCase() + "  /  " + preset.name;
}

//==============================================================================
TEST_F (EditorPresets, TheNameButtonShowsCategoryAndName)
{
    const auto& presets = ag::factoryPresets();
    // The indices written out below, and in the stepping cases, rest on this size: 47 is the last
    // preset. A longer or shorter list has to be met there too.
    ASSERT_EQ (presets.size(), 48u);
    for (int index : { 0, 17, 47 })
    {
        // Applied on the processor, not through the editor, and no messages are pumped before the
        // check. The button must therefore follow the processor's change at once.
        processor->applyFactoryPreset (index);
        EXPECT_EQ (editor->presetNameButton.getButtonText(), factoryText (index));
    }

    processor->initPatch();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Init");

    // A file saved from the init patch carries no category: its name alone.
    ASSERT_TRUE (processor->savePreset (presetFile ("My Pad.agpreset")));
    // A factory preset in between gives the button a category and another name, so the check after
    // loading shows that the load replaced both.
    processor->applyFactoryPreset (3);
    ASSERT_TRUE (processor->loadPreset (presetFile ("My Pad.agpreset")));
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "My Pad");

    processor->makePromptPreset ("dark wobbly bass");
    // Stops the test on a negative category, because the value indexes presetCategoryNames in the
    // next check.
    ASSERT_GE (processor->presetCategory, 0);
    EXPECT_EQ (editor->presetNameButton.getButtonText(),
               ag::presetCategoryNames[processor->presetCategory].toUpperCase() + "  /  " + processor->presetName);

    // A category beyond the list (an old or foreign file) has an empty name, never a crash.
    processor->presetCategory = 40;
    // The category was written straight into the processor, so the test asks for the new text
    // itself.
    editor->updatePresetName();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "  /  " + processor->presetName);
}

TEST_F (EditorPresets, SteppingWrapsAndContinuesFromTheLastFactoryPreset)
{
    // One walk through the list: apply start, run between, step by delta, then compare the program
    // index with expected.
    struct Case
    {
        const char* name;
        int start;
        std::function<void (AmbergroveProcessor&, const juce::File&)> between;
        int delta;
        int expected;
    };
    const auto nothing = [] (AmbergroveProcessor&, const juce::File&) {};
    // The wrap cases are 47 + 1 = 48, which becomes 0, and 0 - 1, which becomes 47. The last two
    // put a sound that is not from the factory list in between: 10, then init, then + 1 gives 11,
    // so the step counts from the remembered 10.
    const Case cases[] = {
        { "next from the last", 47, nothing, 1, 0 },
        { "previous from the first", 0, nothing, -1, 47 },
        { "next", 5, nothing, 1, 6 },
        { "previous", 5, nothing, -1, 4 },
        { "next after init", 10, [] (AmbergroveProcessor& p, const juce::File&) { p.initPatch(); }, 1, 11 },
        { "previous after a file", 20,
          [] (AmbergroveProcessor& p, const juce::File& f)
          {
              // Init first, so the file holds a sound that is no factory preset, and the step back
              // to 19 can come from nothing but the remembered 20. A failed ASSERT leaves this
              // lambda only; the case itself goes on.
              p.initPatch();
              ASSERT_TRUE (p.savePreset (f));
              ASSERT_TRUE (p.loadPreset (f));
          },
          -1, 19 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->applyFactoryPreset (c.start);
        c.between (*processor, presetFile ("Between.agpreset"));
        editor->stepPreset (c.delta);
        EXPECT_EQ (processor->getCurrentProgram(), c.expected);
        // The index and the button are checked separately, since after init or a file load the
        // button showed a name that belongs to no factory index.
        EXPECT_EQ (editor->presetNameButton.getButtonText(), factoryText (c.expected));
    }
}

TEST_F (EditorPresets, TheButtonsStepAndInit)
{
    processor->applyFactoryPreset (47);
    // Calling the handler directly runs the step at once, with no message loop. Starting at 47
    // takes both buttons across the wrap: 47 to 0, then back to 47.
    editor->nextButton.onClick();
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    editor->previousButton.onClick();
    EXPECT_EQ (processor->getCurrentProgram(), 47);
    editor->initButton.onClick();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Init");
}

//==============================================================================
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Copies one level of a menu, in order and without entering sub-menus. The copies stay valid after
// the menu is gone.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
    return items;
}

// The top level of the menu: the sub-menus by name, and whether a separator came before each.
struct TopLevel
{
    juce::StringArray names;
    // The sub-menus belong to the menu that was walked, so these pointers are good only while it
    // lives. Callers keep the menu in a local of its own and do not pass a temporary.
    std::vector<const juce::PopupMenu*> subMenus;
    std::vector<bool> separatedBefore;
};

TopLevel topLevelOf (const juce::PopupMenu& menu)
{
    TopLevel top;
    bool separator = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A separator is remembered and credited to the next real item. Two in a row count as one,
        // and one at the very end is dropped.
        if (item.isSeparator)
        {
            separator = true;
            continue;
        }
        top.names.add (item.text);
        top.subMenus.push_back (item.subMenu.get());
        top.separatedBefore.push_back (separator);
        separator = false;
    }
    return top;
}

TEST_F (EditorPresets, TheMenuHoldsEveryCategoryWithTheCurrentPresetTicked)
{
    const int current = 9;
    processor->applyFactoryPreset (current);

    const auto menu = editor->buildPresetMenu ({});
    const auto top = topLevelOf (menu);
    // Eight categories and "My Presets". It is an ASSERT because the lines below index all nine.
    ASSERT_EQ (top.names.size(), 9);

    const auto& presets = ag::factoryPresets();
    for (int category = 0; category < 8; ++category)
    {
        SCOPED_TRACE (category);
        EXPECT_EQ (top.names[category], ag::presetCategoryNames[category]);
        EXPECT_FALSE (top.separatedBefore[(size_t) category]);
        ASSERT_NE (top.subMenus[(size_t) category], nullptr);

        // Expected items keep the order of the factory list. Ids are index + 1, which leaves 0
        // free for a dismissed menu: the current preset, index 9, has id 10. The tick is expected
        // by name, as the menu gives it.
        std::vector<MenuItem> expected;
        for (size_t k = 0; k < presets.size(); ++k)
            if (presets[k].category == category)
                expected.push_back ({ (int) k + 1, presets[k].name, true, presets[k].name == presets[current].name });

        const auto items = itemsOf (*top.subMenus[(size_t) category]);
        // The loop below indexes both lists by the same i, so a difference in length has to end
        // the test here.
        ASSERT_EQ (items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, expected[i].id);
            EXPECT_EQ (items[i].text, expected[i].text);
            EXPECT_TRUE (items[i].enabled);
            EXPECT_EQ (items[i].ticked, expected[i].ticked) << items[i].text;
        }
    }

    // No user presets: "My Presets", after a separator, holds only the disabled hint.
    EXPECT_EQ (top.names[8], "My Presets");
    EXPECT_TRUE (top.separatedBefore[8]);
    const auto mine = itemsOf (*top.subMenus[8]);
    ASSERT_EQ (mine.size(), 1u);
    // The hint's id is one that onPresetMenuResult ignores; FactoryIdsApplyAndDismissalDoesNothing
    // passes it -1 to show that.
    EXPECT_EQ (mine[0].id, -1);
    EXPECT_EQ (mine[0].text, "(Use SAVE to store your own sounds)");
    EXPECT_FALSE (mine[0].enabled);
}

TEST_F (EditorPresets, AUserFileNamedLikeAFactoryPresetTicksThatPreset)
{
    // The file is made from the init patch and shares nothing with preset 12 but its name. That
    // the factory item is still ticked shows that the tick goes by name.
    const auto name = ag::factoryPresets()[12].name;
    processor->initPatch();
    ASSERT_TRUE (processor->savePreset (presetFile (name + ".agpreset")));
    ASSERT_TRUE (processor->loadPreset (presetFile (name + ".agpreset")));

    int ticked = 0;
    const auto menu = editor->buildPresetMenu (editor->findUserPresets());
    // The second argument makes the iterator enter sub-menus, so it meets both the factory item
    // and the user's file of the same name. The count proves that one of the two is ticked, and
    // the id tells which.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
        {
            ++ticked;
            EXPECT_EQ (it.getItem().itemID, factoryIndexOf (name) + 1);
        }
    EXPECT_EQ (ticked, 1) << "user files are never ticked";
}

TEST_F (EditorPresets, UserPresetsAreListedIgnoringCaseAndPickedFromTheMenusOwnList)
{
    processor->initPatch();
    // Written as b, A, c, so the order checked below cannot come from the order of writing.
    for (const char* name : { "b", "A", "c" })
        ASSERT_TRUE (processor->savePreset (presetFile (juce::String (name) + ".agpreset")));
    // Neither another extension nor a preset in a sub-folder is listed.
    ASSERT_TRUE (presetFile ("notes.txt").replaceWithText ("x"));
    // create() also makes the missing parent folder, so this puts a preset one level down.
    ASSERT_TRUE (presetFile ("Old").getChildFile ("d.agpreset").create().wasOk());
    // One that does not parse is still listed: only loading tells.
    ASSERT_TRUE (presetFile ("broken.agpreset").replaceWithText ("<PARAMS unterminated"));

    // Read once and handed to both the menu and the result handler. User ids are positions in this
    // list, so both must work from the same one.
    const auto files = editor->findUserPresets();
    const auto menu = editor->buildPresetMenu (files);
    const auto top = topLevelOf (menu);
    ASSERT_EQ (top.names[8], "My Presets");
    const auto mine = itemsOf (*top.subMenus[8]);
    const char* expected[] = { "A", "b", "broken", "c" };
    ASSERT_EQ (mine.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        // User ids start at 10000, far above the factory ids, which end at 48. Id 10001 thus means
        // files[1], which is "b".
        EXPECT_EQ (mine[(size_t) i].id, 10000 + i);
        EXPECT_EQ (mine[(size_t) i].text, expected[i]);
        EXPECT_TRUE (mine[(size_t) i].enabled);
        EXPECT_FALSE (mine[(size_t) i].ticked);
    }

    // Picking b loads b, silently.
    editor->onPresetMenuResult (10001, files);
    EXPECT_EQ (processor->presetName, "b");
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "b");
    // A load from the menu leaves the status line alone when it succeeds, unlike LOAD, which
    // reports the file name.
    EXPECT_FALSE (statusShowing());

    // c is deleted while the menu is open: its id still means c, which can no longer be read.
    ASSERT_TRUE (presetFile ("c.agpreset").deleteFile());
    // 10003 means files[3], still c. A fresh search of the folder would find three files and have
    // nothing at that position.
    editor->onPresetMenuResult (10003, files);
    EXPECT_EQ (editor->statusLabel.getText(), "Couldn't read that preset.");
    EXPECT_EQ (processor->presetName, "b") << "the current sound stays";

    // The failure text is already showing, so it is overwritten first; otherwise the next check
    // would pass on the old message. Id 10002 is the file that does not parse.
    editor->setStatus ("other");
    editor->onPresetMenuResult (10002, files);
    EXPECT_EQ (editor->statusLabel.getText(), "Couldn't read that preset.");
    EXPECT_EQ (processor->presetName, "b");
}

TEST_F (EditorPresets, FactoryIdsApplyAndDismissalDoesNothing)
{
    processor->initPatch();
    editor->onPresetMenuResult (0, {});
    editor->onPresetMenuResult (-1, {});
    EXPECT_EQ (processor->presetName, "Init");

    // Id 6 is index 5, as ids are one above the index.
    editor->onPresetMenuResult (6, {});
    EXPECT_EQ (processor->getCurrentProgram(), 5);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), factoryText (5));

    // An id past the factory list changes nothing.
    editor->onPresetMenuResult (500, {});
    // 500 would be index 499 in a list that ends at 47, and it is still below the user ids, so
    // neither range claims it.
    EXPECT_EQ (processor->getCurrentProgram(), 5);
    EXPECT_FALSE (statusShowing());
}

//==============================================================================
TEST_F (EditorPresets, TheSuggestedSaveNameIsALegalFileName)
{
    struct Case
    {
        const char* presetName;
        const char* fileName;
    };
    // Illegal characters are dropped, not replaced: "Acid: Line?" loses the colon and the question
    // mark. A name with nothing left, such as "///", falls back to "Preset".
    const Case cases[] = {
        { "Warehouse Fog", "Warehouse Fog.agpreset" },
        { "Acid: Line?", "Acid Line.agpreset" },
        { "Bass/Sub", "BassSub.agpreset" },
        { "///", "Preset.agpreset" },
    };
    for (const auto& c : cases)
    {
        processor->presetName = c.presetName;
        const auto file = editor->suggestedPresetFile();
        EXPECT_EQ (file.getFileName(), c.fileName) << c.presetName;
        // Shows that the slash in "Bass/Sub" did not turn into a sub-folder.
        EXPECT_EQ (file.getParentDirectory(), AmbergroveProcessor::getPresetsFolder());
    }
}

TEST_F (EditorPresets, SaveResults)
{
    processor->initPatch();
    juce::Array<juce::File> asked;
    // Puts a recorder in place of the real question, so no window opens. It holds asked by
    // reference and must not run after the test body has ended.
    editor->askToOverwrite = [&] (const juce::File& target) { asked.add (target); };

    // Cancelled: nothing at all.
    editor->onSaveFileChosen (juce::File());
    // An empty File is what a chooser gives when it is cancelled.
    EXPECT_FALSE (statusShowing());
    EXPECT_TRUE (editor->findUserPresets().isEmpty());

    // Another extension is replaced, and the sound is named after the file.
    editor->onSaveFileChosen (presetFile ("Deep Pad.wav"));
    EXPECT_TRUE (presetFile ("Deep Pad.agpreset").existsAsFile());
    EXPECT_FALSE (presetFile ("Deep Pad.wav").exists());
    EXPECT_EQ (editor->statusLabel.getText(), "Saved preset Deep Pad.agpreset");
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Deep Pad");
    EXPECT_TRUE (asked.isEmpty());

    // The exact name the chooser already warned about is replaced without a second question.
    editor->setStatus ("other");
    editor->onSaveFileChosen (presetFile ("Deep Pad.agpreset"));
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (editor->statusLabel.getText(), "Saved preset Deep Pad.agpreset");

    // An unwritable place: the failure is told, the sound still takes the chosen name.
    ASSERT_TRUE (scratch.createDirectory().wasOk());
    // A plain file stands where the parent folder should be, so writing below it fails whatever
    // rights the user has.
    const auto blocker = scratch.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    editor->onSaveFileChosen (blocker.getChildFile ("Lost.agpreset"));
    EXPECT_EQ (editor->statusLabel.getText(), "Couldn't save the preset.");
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Lost");
}

TEST_F (EditorPresets, TheReplaceQuestionIsDrawnInTheWindowsLook)
{
    // The real question is a modal window and needs a desktop. This test leaves askToOverwrite as
    // the editor set it.
    if (!ag::test::putOnDesktop (*editor))
        GTEST_SKIP() << "needs a display";
    const auto target = presetFile ("Deep Pad.agpreset");
    editor->askToOverwrite (target);

    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace preset?");
    EXPECT_EQ (&question->getLookAndFeel(), &editor->getLookAndFeel());

    // Paper behind the message, as the window's menus, where the framework would paint slate.
    const auto shot = ag::test::snapshotOf (*question);
    ag::test::keepShot (shot, "replace-preset");
    const auto paper = ag::ui::palette::paper;
    // Both points lie near the edges, away from the text and buttons. Alpha is forced to full so
    // that only the colour is compared.
    EXPECT_EQ (shot.getPixelAt (shot.getWidth() - 12, shot.getHeight() / 2).withAlpha ((juce::uint8) 0xff), paper);
    EXPECT_EQ (shot.getPixelAt (shot.getWidth() / 2, 8).withAlpha ((juce::uint8) 0xff), paper);

    // 0 is the cancelling result. The answer arrives through the message loop, so messages are
    // pumped before the file is checked.
    question->exitModalState (0);
    ag::test::pumpMessages (50);
    EXPECT_FALSE (target.exists()) << "Cancel replaces nothing";
    editor->removeFromDesktop();
}

TEST_F (EditorPresets, TheExtensionRewriteNeverReplacesAnotherFileUnasked)
{
    processor->initPatch();
    const auto existing = presetFile ("Keep.agpreset");
    ASSERT_TRUE (existing.replaceWithText ("precious"));

    juce::Array<juce::File> asked;
    editor->askToOverwrite = [&] (const juce::File& target) { asked.add (target); };

    // Both names become Keep.agpreset, one by gaining the extension and one by changing it. The
    // chooser saw a name that does not exist, so the editor has to ask.
    for (const char* typed : { "Keep", "Keep.wav" })
    {
        SCOPED_TRACE (typed);
        asked.clear();
        editor->onSaveFileChosen (presetFile (typed));
        ASSERT_EQ (asked.size(), 1);
        EXPECT_EQ (asked[0], existing);
        EXPECT_EQ (existing.loadFileAsString(), "precious");
        EXPECT_FALSE (statusShowing());
        // Until the question is answered the sound keeps its old name, and the file its content.
        EXPECT_EQ (processor->presetName, "Init");
    }

    editor->onOverwriteAnswered (existing, false);
    EXPECT_EQ (existing.loadFileAsString(), "precious");
    EXPECT_FALSE (statusShowing());

    editor->onOverwriteAnswered (existing, true);
    EXPECT_NE (existing.loadFileAsString(), "precious");
    EXPECT_EQ (editor->statusLabel.getText(), "Saved preset Keep.agpreset");
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Keep");

    // A folder of the rewritten name is not a preset to protect; saving onto it fails as told.
    ASSERT_TRUE (presetFile ("Dir.agpreset").getChildFile ("inside.txt").create().wasOk());
    asked.clear();
    editor->onSaveFileChosen (presetFile ("Dir"));
    // No question is expected, because what exists under the rewritten name is a folder. The write
    // is then tried and fails.
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (editor->statusLabel.getText(), "Couldn't save the preset.");
}

TEST_F (EditorPresets, LoadResults)
{
    processor->applyFactoryPreset (2);
    ASSERT_TRUE (processor->savePreset (presetFile ("Good.agpreset")));
    ASSERT_TRUE (presetFile ("Bad.agpreset").replaceWithText ("this is not a preset"));
    // Back to init, so a load that wrongly went through would show as a changed name.
    processor->initPatch();

    // Cancelled, a folder, or a file gone: nothing.
    for (const auto& file : { juce::File(), AmbergroveProcessor::getPresetsFolder(), presetFile ("Gone.agpreset") })
    {
        editor->onLoadFileChosen (file);
        EXPECT_FALSE (statusShowing()) << file.getFullPathName();
        EXPECT_EQ (processor->presetName, "Init");
    }

    editor->onLoadFileChosen (presetFile ("Bad.agpreset"));
    EXPECT_EQ (editor->statusLabel.getText(), "Couldn't read that preset.");
    EXPECT_EQ (processor->presetName, "Init");

    editor->onLoadFileChosen (presetFile ("Good.agpreset"));
    EXPECT_EQ (editor->statusLabel.getText(), "Loaded Good.agpreset");
    // The name comes from the file and the category from the preset it was saved from, so the two
    // halves have different sources.
    EXPECT_EQ (editor->presetNameButton.getButtonText(),
               ag::presetCategoryNames[ag::factoryPresets()[2].category].toUpperCase() + "  /  Good");
}

TEST_F (EditorPresets, TheTopBarAsPainted)
{
    processor->applyFactoryPreset (0);
    auto shot = ag::test::snapshotOf (*editor).getClippedImage ({ 250, 0, 950, 66 });
    ag::test::keepShot (shot, "top-bar");
    // The orange SURPRISE ME button stands out of the dark bar.
    const auto surprise = designBounds (editor->surpriseButton).translated (-250, 0);
    const auto colour = shot.getPixelAt (surprise.getX() + 8, surprise.getCentreY());
    EXPECT_GT (colour.getRed(), 180) << colour.toDisplayString (true);
    EXPECT_LT (colour.getBlue(), 120) << colour.toDisplayString (true);
}

} // namespace
