// The export box and its drag tile: choices and layout, a bounce from start to completion (also
// one that finishes after the box is gone), recording shared by two boxes, a recording that cannot
// start, and the tile's drag guard. No real external drag is started: the tile's starter is
// replaced by a recorder.

#include "EditorTestSupport.h"
#include "support/TestSupport.h"

#include "editor/ExportBox.h"
#include "editor/ui/Help.h"
#include "editor/ui/Palette.h"

namespace
{

struct ExportBoxTest : ag::test::EditorFixture
{
    void TearDown() override
    {
        boxes.clear();
        if (processor != nullptr && processor->isRecording())
            processor->stopRecording();
        EditorFixture::TearDown();
    }

    ExportBox& makeBox()
    {
        boxes.push_back (std::make_unique<ExportBox> (*editor));
        boxes.back()->setSize (360, 220);
        return *boxes.back();
    }

    // A user's click on the record button: the state flips, then the handler runs.
    static void clickRec (ExportBox& box)
    {
        box.recButton.setToggleState (!box.recButton.getToggleState(), juce::sendNotificationSync);
    }

    juce::String status() const { return editor->statusLabel.getText(); }

    // Runs the message loop until done() or about 30 seconds have passed.
    static bool waitFor (const std::function<bool()>& done)
    {
        for (int i = 0; i < 600 && !done(); ++i)
            ag::test::pumpMessages (50);
        return done();
    }

    std::vector<std::unique_ptr<ExportBox>> boxes;
};

TEST_F (ExportBoxTest, ChoicesTextsAndLayout)
{
    auto& box = makeBox();

    const std::pair<int, const char*> notes[] = { { 25, "C0" }, { 37, "C1" }, { 49, "C2" },
                                                  { 61, "C3" }, { 73, "C4" }, { 85, "C5" } };
    ASSERT_EQ (box.noteBox.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (box.noteBox.getItemId (i), notes[i].first);
        EXPECT_EQ (box.noteBox.getItemText (i), notes[i].second);
    }
    EXPECT_EQ (box.noteBox.getSelectedId(), 49);

    const std::pair<int, const char*> bars[] = {
        { 1, "1 bar" }, { 2, "2 bars" }, { 4, "4 bars" }, { 8, "8 bars" }, { 16, "16 bars" }
    };
    ASSERT_EQ (box.barsBox.getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (box.barsBox.getItemId (i), bars[i].first);
        EXPECT_EQ (box.barsBox.getItemText (i), bars[i].second);
    }
    EXPECT_EQ (box.barsBox.getSelectedId(), 4);

    EXPECT_EQ (box.tailToggle.getButtonText(), "+ TAIL");
    EXPECT_TRUE (box.tailToggle.getToggleState());
    EXPECT_EQ (box.bounceButton.getButtonText(), "BOUNCE TO AUDIO");
    EXPECT_TRUE ((bool) box.bounceButton.getProperties()["accent"]);
    EXPECT_EQ (box.recButton.getButtonText(), "REC");
    EXPECT_FALSE (box.recButton.getToggleState());
    EXPECT_EQ (box.openFolderButton.getButtonText(), "OPEN EXPORTS FOLDER");
    EXPECT_TRUE (box.tile.file.isEmpty());
    EXPECT_EQ (ag::ui::getHelp (box.tile), "Drag this file straight into an Ableton track or Simpler/Sampler.");

    struct Case
    {
        int w, h;
        juce::Rectangle<int> note, bars, tail, bounce, rec, folder, tile;
    };
    const Case cases[] = {
        { 360,
          220,
          { 0, 0, 70, 26 },
          { 74, 0, 84, 26 },
          { 162, 0, 198, 26 },
          { 0, 32, 178, 34 },
          { 182, 32, 178, 34 },
          { 0, 196, 360, 24 },
          { 0, 72, 360, 118 } },
        { 300,
          150,
          { 0, 0, 70, 26 },
          { 74, 0, 84, 26 },
          { 162, 0, 138, 26 },
          // Wider than half: the framework's default look draws "BOUNCE TO AUDIO" at 16.
          { 0, 32, 152, 34 },
          { 156, 32, 144, 34 },
          { 0, 126, 300, 24 },
          { 0, 72, 300, 48 } },
        // Too small: every part clipped to what is left, none negative.
        { 100,
          40,
          { 0, 0, 70, 26 },
          { 74, 0, 26, 26 },
          { 100, 0, 0, 26 },
          { 0, 32, 48, 8 },
          { 52, 32, 48, 8 },
          { 0, 40, 100, 0 },
          { 0, 40, 100, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        box.setSize (c.w, c.h);
        EXPECT_EQ (box.noteBox.getBounds(), c.note);
        EXPECT_EQ (box.barsBox.getBounds(), c.bars);
        EXPECT_EQ (box.tailToggle.getBounds(), c.tail);
        EXPECT_EQ (box.bounceButton.getBounds(), c.bounce);
        EXPECT_EQ (box.recButton.getBounds(), c.rec);
        EXPECT_EQ (box.openFolderButton.getBounds(), c.folder);
        EXPECT_EQ (box.tile.getBounds(), c.tile);
    }
}

//==============================================================================
TEST_F (ExportBoxTest, ABounceFillsTheTileAndNamesOnlyTheFile)
{
    auto& box = makeBox();
    const juce::File previous =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("previous.wav");
    box.tile.file = previous.getFullPathName();

    box.barsBox.setSelectedId (1, juce::dontSendNotification);
    box.tailToggle.setToggleState (false, juce::dontSendNotification);
    box.startBounce();
    EXPECT_FALSE (box.bounceButton.isEnabled()) << "one bounce per box at a time";
    EXPECT_EQ (status(), "Bouncing...");

    ASSERT_TRUE (waitFor ([&] { return box.bounceButton.isEnabled(); }));
    const juce::File file (box.tile.file);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), AmbergroveProcessor::getExportsFolder());
    EXPECT_TRUE (file.getFileName().contains ("_C2_1bar_")) << file.getFileName();
    EXPECT_EQ (status(), "Bounced to " + file.getFileName() + ". Drag the tile into Ableton!");
    EXPECT_TRUE (box.tile.canDrag());

    // A failed bounce shows its message unchanged and keeps the tile's file.
    box.bounceButton.setEnabled (false);
    box.onBounceFinished (juce::File(),
                          "The bounce came out silent. Check that an oscillator is on and the volume is up.");
    EXPECT_TRUE (box.bounceButton.isEnabled());
    EXPECT_EQ (status(), "The bounce came out silent. Check that an oscillator is on and the volume is up.");
    EXPECT_EQ (box.tile.file, file.getFullPathName());
    file.deleteFile();
}

TEST_F (ExportBoxTest, ABounceThatEndsAfterTheBoxIsGoneChangesNothing)
{
    auto& box = makeBox();
    box.barsBox.setSelectedId (1, juce::dontSendNotification);
    box.startBounce();
    boxes.clear();

    ASSERT_TRUE (waitFor ([&] { return processor->getNumRunningBounces() == 0; }));
    ag::test::pumpMessages (100);
    EXPECT_FALSE (status().startsWith ("Bounced to"));
}

//==============================================================================
TEST_F (ExportBoxTest, TwoBoxesShareOneRecording)
{
    auto& first = makeBox();
    auto& second = makeBox();

    clickRec (first);
    ASSERT_TRUE (processor->isRecording());
    const auto take = processor->getRecordingFile();
    EXPECT_EQ (first.recButton.getButtonText(), "STOP");
    EXPECT_EQ (status(), "Recording... play something, then click STOP.");

    // The other box, not yet caught up, is clicked to start: the running take goes on.
    clickRec (second);
    EXPECT_TRUE (processor->isRecording());
    EXPECT_EQ (processor->getRecordingFile(), take) << "a second start never ends the first take";
    EXPECT_TRUE (second.recButton.getToggleState());
    EXPECT_EQ (second.recButton.getButtonText(), "STOP");

    // Stopped in the second box: that box saves and offers the take.
    editor->setStatus ("other");
    clickRec (second);
    EXPECT_FALSE (processor->isRecording());
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_EQ (second.recButton.getButtonText(), "REC");
    EXPECT_EQ (second.tile.file, take.getFullPathName());
    EXPECT_EQ (status(), "Recording saved: " + take.getFileName());

    // The first box, still showing STOP, is clicked: the take is already saved, nothing more.
    editor->setStatus ("other");
    clickRec (first);
    EXPECT_EQ (first.recButton.getButtonText(), "REC");
    EXPECT_FALSE (first.recButton.getToggleState());
    EXPECT_TRUE (first.tile.file.isEmpty());
    EXPECT_EQ (status(), "other");

    // Both boxes read the processor: a take started elsewhere shows as STOP, also in a new box.
    ASSERT_TRUE (processor->startRecording());
    first.showRecordingState();
    EXPECT_TRUE (first.recButton.getToggleState());
    EXPECT_EQ (first.recButton.getButtonText(), "STOP");
    auto& third = makeBox();
    EXPECT_EQ (third.recButton.getButtonText(), "STOP");
    processor->stopRecording();
    first.showRecordingState();
    EXPECT_EQ (first.recButton.getButtonText(), "REC");
    EXPECT_FALSE (first.recButton.getToggleState());

    take.deleteFile();
    processor->getRecordingFile().deleteFile();
}

TEST_F (ExportBoxTest, ARecordingThatCannotStartReturnsTheButtonToOff)
{
    auto& box = makeBox();

    // The exports folder's place is taken by a plain file, so no recording file can open.
    const auto folder = AmbergroveProcessor::getExportsFolder();
    const auto away = folder.getSiblingFile (folder.getFileName() + " away");
    ASSERT_TRUE (folder.moveFileTo (away));
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    clickRec (box);
    const bool recording = processor->isRecording();

    folder.deleteFile();
    ASSERT_TRUE (away.moveFileTo (folder));

    EXPECT_FALSE (recording);
    EXPECT_FALSE (box.recButton.getToggleState());
    EXPECT_EQ (box.recButton.getButtonText(), "REC");
    EXPECT_EQ (status(), "Couldn't start recording.");
    EXPECT_TRUE (box.tile.file.isEmpty());
}

//==============================================================================
struct DragTileTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (exported.replaceWithText ("RIFF"));
        tile->setSize (200, 60);
        tile->startDrag = [this] (const juce::StringArray& files, std::function<void()> onFinished)
        {
            started.add (files.joinIntoString ("|"));
            completion = std::move (onFinished);
            return accept;
        };
    }

    void TearDown() override { folder.deleteRecursively(); }

    void drag()
    {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, tile.get(), tile.get(), juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false);
        tile->mouseDrag (event);
        tile->mouseUp (event);
    }

    // Each test process has a folder of its own: ctest runs the tests side by side.
    juce::File folder = juce::File::createTempFile ("drag-tile-test");
    juce::File exported = folder.getChildFile ("Pad_C2_4bar_120000.wav");
    std::unique_ptr<DragTile> tile = std::make_unique<DragTile>();
    juce::StringArray started;
    std::function<void()> completion;
    bool accept = true;
};

TEST_F (DragTileTest, OnlyAnExistingFileIsDragged)
{
    for (const auto& path :
         { juce::String(), folder.getFullPathName(), folder.getChildFile ("gone.wav").getFullPathName() })
    {
        tile->file = path;
        drag();
        EXPECT_FALSE (tile->dragging) << path;
    }
    EXPECT_TRUE (started.isEmpty());

    tile->file = exported.getFullPathName();
    drag();
    EXPECT_EQ (started, juce::StringArray (exported.getFullPathName()));
}

TEST_F (DragTileTest, ASecondDragWaitsForTheFirstToFinish)
{
    tile->file = exported.getFullPathName();
    drag();
    ASSERT_EQ (started.size(), 1);
    // The mouse-up of the gesture does not end the system's drag.
    EXPECT_TRUE (tile->dragging);

    drag();
    EXPECT_EQ (started.size(), 1);

    completion();
    EXPECT_FALSE (tile->dragging);
    drag();
    EXPECT_EQ (started.size(), 2);

    // A drag the system refuses never completes, so it does not block the next one.
    completion();
    accept = false;
    drag();
    EXPECT_EQ (started.size(), 3);
    EXPECT_FALSE (tile->dragging);

    // A completion arriving after the tile has gone does nothing.
    accept = true;
    drag();
    ASSERT_TRUE (tile->dragging);
    tile.reset();
    completion();
}

TEST_F (DragTileTest, EmptyAndFilledLooks)
{
    namespace palette = ag::ui::palette;
    tile->file = exported.getFullPathName();
    const auto filled = ag::test::snapshotOf (*tile);
    ag::test::keepShot (filled, "drag-tile-filled");
    EXPECT_EQ (filled.getPixelAt (4, 30), palette::accent);

    // The file disappears: the next paint shows the empty look.
    exported.deleteFile();
    const auto empty = ag::test::snapshotOf (*tile);
    ag::test::keepShot (empty, "drag-tile-empty");
    EXPECT_EQ (empty.getPixelAt (4, 30).getAlpha(), 0);
    EXPECT_FALSE (tile->canDrag());
}

TEST_F (ExportBoxTest, TheBoxAsPaintedInTheWindow)
{
    auto& box = makeBox();
    editor->content->addAndMakeVisible (box);
    box.setBounds (20, 300, 360, 220);
    const auto shot = editor->content->createComponentSnapshot ({ 10, 290, 380, 240 }, true, 1.0f);
    ag::test::keepShot (shot, "export-box");
    editor->content->removeChildComponent (&box);
}

} // namespace
