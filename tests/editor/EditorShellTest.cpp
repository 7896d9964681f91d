// The window shell: its design-space layout at every size, the status line, hover help, the
// undo/redo shortcuts, page switching and dropping files onto the window.

#include "EditorTestSupport.h"
#include "engine/SampleFixtures.h"
#include "support/TestSupport.h"

#include "editor/GroveHistoryBar.h"
#include "editor/pages/EasyPage.h"
#include "editor/pages/Page.h"
#include "editor/ui/Palette.h"
#include "editor/ui/Widgets.h"
#include "editor/views/Backdrop.h"
#include "editor/views/Scope.h"

namespace
{
using ag::test::EditorFixture;

// A component and where it belongs in design units. The component is looked up through a function
// because each test has an editor of its own, made after this table's code was written.
struct Placement
{
    const char* name;
    std::function<juce::Component&(AmbergroveEditor&)> component;
    juce::Rectangle<int> bounds;
};

std::vector<Placement> topLevelPlacements()
{
    // Tabs are 168 units apart starting at 12, so tab 4 is at 12 + 4 * 168 = 684 and tab 6 at
    // 1020. Pages[0] stands for the page area.
    return {
        { "previous", [] (AmbergroveEditor& e) -> juce::Component& { return e.previousButton; }, { 260, 12, 30, 40 } },
        { "preset name", [] (AmbergroveEditor& e) -> juce::Component& { return e.presetNameButton; }, { 294, 12, 300, 40 } },
        { "next", [] (AmbergroveEditor& e) -> juce::Component& { return e.nextButton; }, { 598, 12, 30, 40 } },
        { "surprise", [] (AmbergroveEditor& e) -> juce::Component& { return e.surpriseButton; }, { 638, 12, 120, 40 } },
        { "save", [] (AmbergroveEditor& e) -> juce::Component& { return e.saveButton; }, { 764, 12, 60, 40 } },
        { "load", [] (AmbergroveEditor& e) -> juce::Component& { return e.loadButton; }, { 828, 12, 60, 40 } },
        { "init", [] (AmbergroveEditor& e) -> juce::Component& { return e.initButton; }, { 892, 12, 50, 40 } },
        { "master", [] (AmbergroveEditor& e) -> juce::Component& { return *e.masterControl; }, { 952, 2, 56, 60 } },
        { "scope", [] (AmbergroveEditor& e) -> juce::Component& { return *e.scope; }, { 1016, 12, 174, 40 } },
        { "page", [] (AmbergroveEditor& e) -> juce::Component& { return *e.pages[0]; }, { 0, 100, 1200, 620 } },
        { "keyboard", [] (AmbergroveEditor& e) -> juce::Component& { return e.keyboard; }, { 10, 722, 1180, 62 } },
        { "status", [] (AmbergroveEditor& e) -> juce::Component& { return e.statusLabel; }, { 12, 788, 940, 28 } },
        { "history", [] (AmbergroveEditor& e) -> juce::Component& { return *e.historyBar; }, { 960, 789, 214, 26 } },
        { "tab EASY", [] (AmbergroveEditor& e) -> juce::Component& { return *e.tabs[0]; }, { 12, 68, 164, 30 } },
        { "tab MOD", [] (AmbergroveEditor& e) -> juce::Component& { return *e.tabs[4]; }, { 684, 68, 164, 30 } },
        { "tab SAMPLES", [] (AmbergroveEditor& e) -> juce::Component& { return *e.tabs[6]; }, { 1020, 68, 164, 30 } },
    };
}

using EditorLayout = EditorFixture;

TEST_F (EditorLayout, EveryComponentSitsAtItsDesignBoundsAtEverySize)
{
    // The design size, the smallest size (0.6), a size between (1.2) and the largest (2.0). All
    // four keep 1200 : 820, which is why the width alone gives the scale.
    for (const auto size : { juce::Point<int> (1200, 820), juce::Point<int> (720, 492), juce::Point<int> (1440, 984), juce::Point<int> (2400, 1640) })
    {
        editor->setSize (size.x, size.y);
        const float s = (float) size.x / 1200.0f;
        SCOPED_TRACE (size.toString());

        // The content keeps its design size in every window. A child's own bounds therefore do not
        // change with the window, and the scaling is seen only from the editor.
        EXPECT_EQ (editor->content->getBounds(), juce::Rectangle<int> (0, 0, 1200, 820));
        for (const auto& placement : topLevelPlacements())
        {
            SCOPED_TRACE (placement.name);
            auto& c = placement.component (*editor);
            EXPECT_EQ (c.getBounds(), placement.bounds);
            // One transform scales the whole design space to the window.
            const auto onScreen = editor->getLocalArea (&c, c.getLocalBounds().toFloat());
            // At 720 wide the scale is 0.6, so the preset name at x = 294 shows at 176.4. The area
            // is taken as floats because whole pixels would lose the 0.4.
            EXPECT_NEAR (onScreen.getX(), (float) placement.bounds.getX() * s, 0.01f);
            EXPECT_NEAR (onScreen.getY(), (float) placement.bounds.getY() * s, 0.01f);
            EXPECT_NEAR (onScreen.getWidth(), (float) placement.bounds.getWidth() * s, 0.01f);
        }
    }
}

TEST_F (EditorLayout, TabsAreSevenEvenStepsAndKeysFillTheKeyboard)
{
    ASSERT_EQ (editor->tabs.size(), 7);
    const char* texts[] = { "EASY", "OSC", "MIX", "FX", "MOD", "SEQ", "SAMPLES" };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (editor->tabs[i]->getButtonText(), texts[i]);
        // Each step is a 164-unit tab and a 4-unit gap. The last tab ends at 1020 + 164 = 1184.
        EXPECT_EQ (editor->tabs[i]->getBounds(), juce::Rectangle<int> (12 + 168 * i, 68, 164, 30));
    }
    // JUCE's key width is that of a white key, so 52 of them fill the 1180-unit keyboard exactly,
    // at about 22.7 units each.
    EXPECT_FLOAT_EQ (editor->keyboard.getKeyWidth(), 1180.0f / 52.0f);
    EXPECT_EQ (editor->keyboard.getLowestVisibleKey(), 24);
}

TEST_F (EditorLayout, ResizeLimitsKeepTheDesignAspectRatio)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMinimumHeight(), 492);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1640);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 820.0);
    EXPECT_TRUE (editor->isResizable());

    struct Request
    {
        juce::Rectangle<int> asked;
    };
    // One request too small, one too large, and one with an allowed width but the wrong shape.
    for (const auto& request : { Request { { 0, 0, 300, 200 } }, Request { { 0, 0, 5000, 3000 } }, Request { { 0, 0, 1440, 2000 } } })
    {
        auto bounds = request.asked;
        // checkBounds changes the rectangle in place. The four flags are top, left, bottom and
        // right, so this stands for dragging the bottom right corner.
        constrainer->checkBounds (bounds, editor->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 720);
        EXPECT_LE (bounds.getWidth(), 2400);
        // Sizes are whole pixels, so the ratio can miss 1.4634 slightly; the tolerance covers the
        // rounding.
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1200.0 / 820.0, 0.01);
    }
}

TEST_F (EditorLayout, TabsSwitchToExactlyOnePage)
{
    EXPECT_EQ (editor->getCurrentPage(), 0);
    EXPECT_TRUE (editor->pages[0]->isVisible());
    // Starts away from page 0 and ends on it, so the first page is also seen to be hidden and
    // shown again.
    for (int i : { 3, 6, 1, 0 })
    {
        // triggerClick posts the click instead of running it, so messages must be pumped before
        // the result is read.
        editor->tabs[i]->triggerClick();
        ag::test::pumpMessages (20);
        EXPECT_EQ (editor->getCurrentPage(), i);
        // Every page and tab is checked after each click. A page left visible under the new one
        // would otherwise go unnoticed.
        for (int j = 0; j < 7; ++j)
        {
            EXPECT_EQ (editor->pages[j]->isVisible(), j == i) << "page " << j;
            EXPECT_EQ (editor->tabs[j]->getToggleState(), j == i) << "tab " << j;
        }
    }
}

//==============================================================================
using EditorStatusLine = EditorFixture;

TEST_F (EditorStatusLine, MessageShowsForSixSecondsAcrossTheCounterWrap)
{
    const juce::Colour darkText (0xff1c1e22);
    // Three starting points on the 32-bit millisecond counter: a plain one, one that passes
    // 0x7fffffff, where signed numbers turn negative, and one that passes the end. From 0xffffffff
    // - 2000, six seconds later reads 3999, so comparing times directly would fail where an
    // unsigned difference still gives 6000.
    for (const juce::uint32 start : { 1000u, 0x7fffffffu - 3000u, 0xffffffffu - 2000u })
    {
        juce::uint32 now = start;
        // The clock reads the local by reference, so assigning to now moves time on without
        // waiting.
        editor->clock = [&now] { return now; };
        SCOPED_TRACE (juce::String (start));

        editor->setStatus ("Saved.");
        EXPECT_EQ (editor->statusLabel.getText(), "Saved.");
        EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), ag::ui::palette::amber);

        now = start + 5999u;
        editor->checkStatusExpiry();
        EXPECT_EQ (editor->statusLabel.getText(), "Saved.");
        // The limit is exclusive: at exactly 6000 ms the message still shows, and at 6001 it goes.
        now = start + 6000u;
        editor->checkStatusExpiry();
        EXPECT_EQ (editor->statusLabel.getText(), "Saved.");

        now = start + 6001u;
        editor->checkStatusExpiry();
        EXPECT_EQ (editor->statusLabel.getText(), editor->defaultHelp);
        EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), darkText);
    }
}

TEST_F (EditorStatusLine, ASecondMessageRestartsTheSixSeconds)
{
    // First message at 50000, second at 54000. The check at 59000 is 9000 after the first but 5000
    // after the second, so the text stays; at 60001 it is 6001 after the second and goes.
    juce::uint32 now = 50000;
    editor->clock = [&now] { return now; };
    editor->setStatus ("first");
    now += 4000;
    editor->setStatus ("second");
    now += 5000;
    editor->checkStatusExpiry();
    EXPECT_EQ (editor->statusLabel.getText(), "second");
    now += 1001;
    editor->checkStatusExpiry();
    EXPECT_EQ (editor->statusLabel.getText(), editor->defaultHelp);
}

TEST_F (EditorStatusLine, HoverShowsTheNearestHelpBelowTheContent)
{
    using ag::test::moveMouseOver;
    moveMouseOver (*editor, editor->presetNameButton);
    EXPECT_EQ (editor->statusLabel.getText(), "Click to browse all presets by category, plus your saved presets.");

    // A child without help of its own shows its widget's.
    auto* knobCaption = [&]() -> juce::Component* {
        // The caption is found by its type among the knob's children, as the first Label.
        for (auto* child : editor->masterControl->getChildren())
            if (dynamic_cast<juce::Label*> (child) != nullptr)
                return child;
        return nullptr;
    }();
    ASSERT_NE (knobCaption, nullptr);
    moveMouseOver (*editor, *knobCaption);
    // The caption has no "help" property, so the search climbs to the control that holds it.
    EXPECT_EQ (editor->statusLabel.getText(), editor->masterControl->getProperties()["help"].toString());
    EXPECT_TRUE (editor->statusLabel.getText().endsWith ("(Double-click to reset.)"));

    // None of these three gives a help text of its own on the way up to the content, so the line
    // falls back to the default help.
    moveMouseOver (*editor, *editor->backdrop);
    EXPECT_EQ (editor->statusLabel.getText(), editor->defaultHelp);
    moveMouseOver (*editor, *editor->pages[0]);
    EXPECT_EQ (editor->statusLabel.getText(), editor->defaultHelp);
    moveMouseOver (*editor, *editor->content);
    EXPECT_EQ (editor->statusLabel.getText(), editor->defaultHelp);

    // A message holds the line; hovering changes nothing until it expires, and then the line rests.
    juce::uint32 now = 10;
    editor->clock = [&now] { return now; };
    editor->setStatus ("Loaded kick.wav into Osc A.");
    moveMouseOver (*editor, *editor->tabs[2]);
    EXPECT_EQ (editor->statusLabel.getText(), "Loaded kick.wav into Osc A.");
    now += 7000;
    editor->checkStatusExpiry();
    // The pointer is still over the MIX tab, yet expiry restores the default help. The tab's text
    // comes back with the next mouse move over it.
    EXPECT_EQ (editor->statusLabel.getText(), editor->defaultHelp);
    moveMouseOver (*editor, *editor->tabs[2]);
    EXPECT_EQ (editor->statusLabel.getText(), "MIX: levels, pans, filter routing and FX buses for every source, plus the two filters.");
}

//==============================================================================
using EditorShortcuts = EditorFixture;

TEST_F (EditorShortcuts, UndoAndRedoGoThroughTheHistoryCommittingAPendingEditFirst)
{
    auto* master = processor->parameters.getParameter ("master");
    ASSERT_NE (master, nullptr);
    // Parameter values here are normalised, from 0 to 1.
    const float before = master->getValue();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        float expected; // 0 = the old value, 1 = the edited one
    };
    // The cases run in order on one history, each starting from what the last one left: undo,
    // redo, undo, redo. A capital Z without shift among the modifiers still means undo.
    const Case cases[] = {
        { "Ctrl+Z undoes", juce::KeyPress ('z', ctrl, 0), 0.0f },
        { "Ctrl+Shift+Z redoes", juce::KeyPress ('z', ctrl | shift, 0), 1.0f },
        { "Ctrl+Z again", juce::KeyPress ('Z', ctrl, 0), 0.0f },
        { "Ctrl+Y redoes", juce::KeyPress ('y', ctrl, 0), 1.0f },
    };

    // An edit that has not been committed yet: the shortcut must cover it.
    const float edited = before > 0.5f ? 0.2f : 0.8f;
    master->beginChangeGesture();
    master->setValueNotifyingHost (edited);
    master->endChangeGesture();
    // Makes sure the edit is still uncommitted; if it were already in the history, the first undo
    // would not test the commit.
    ASSERT_TRUE (processor->history.pending);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (editor->keyPressed (c.key));
        // The edited value lies at least 0.3 from the old one, so the small tolerance cannot
        // confuse the two.
        EXPECT_NEAR (master->getValue(), c.expected > 0.5f ? edited : before, 1.0e-4f);
    }

    const float now = master->getValue();
    // After the last redo an undo is possible, so a shortcut matched too loosely would move the
    // value, not just return true.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', ctrl | juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', 0, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x', ctrl, 0)));
    EXPECT_FLOAT_EQ (master->getValue(), now);
}

TEST_F (EditorShortcuts, UndoWithNothingToUndoIsStillConsumed)
{
    processor->history.reset();
    // The key counts as used even when the history is empty, so it does not travel on to the host.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (processor->history.undoStack.empty());
}

//==============================================================================
// The editor inside a plain window of its own, as a host holds it: the peer's component is not
// the editor, so a key reaches the editor only through the keyboard focus.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setSize (editor.getWidth(), editor.getHeight());
        // Adding a child does not hand over ownership: the editor still belongs to the fixture,
        // which has to take it out again before the window goes.
        addAndMakeVisible (editor);
    }
};

struct EditorKeyboardFocus : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        window = std::make_unique<HostWindow> (*editor);
        // Without a display this returns early and leaves peer and master null. Tests in this
        // fixture must therefore look at peer first and skip.
        if (!ag::test::putOnDesktop (*window))
            return;
        peer = window->getPeer();
        // Gives the new window time to appear and receive the focus before a test relies on it.
        ag::test::pumpMessages (300);
        master = processor->parameters.getParameter ("master");
    }

    void TearDown() override
    {
        // The order matters: open menus go first, then the window leaves the desktop, then the
        // editor is taken out of it while both exist, and the base fixture ends the editor last.
        juce::PopupMenu::dismissAllActiveMenus();
        if (window != nullptr)
            window->removeFromDesktop();
        if (window != nullptr)
            window->removeChildComponent (editor.get());
        window.reset();
        EditorFixture::TearDown();
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        // Peer events carry positions relative to the peer's component, which is the window and
        // not the editor.
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // A press and release through the peer, as the display delivers them; each click a second
    // after the one before, so no two make a double-click.
    void click (juce::Component& c)
    {
        const auto at = centreOf (c);
        clickTime += 1000;
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const auto pressure = juce::MouseInputSource::defaultPressure;
        const auto orientation = juce::MouseInputSource::defaultOrientation;
        peer->handleMouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, pressure, orientation, clickTime);
        peer->handleMouseEvent (mouse, at, juce::ModifierKeys(), pressure, orientation, clickTime + 50);
        // Lets whatever the click posted run, such as opening a menu. An open menu is then
        // dismissed and given time to close, so that it does not take the keys pressed next.
        ag::test::pumpMessages (50);
        juce::PopupMenu::dismissAllActiveMenus();
        ag::test::pumpMessages (20);
    }

    void wheel (juce::Component& c, float delta)
    {
        clickTime += 1000;
        // The fields are horizontal and vertical movement, then the reversed, smooth and inertial
        // flags: a plain wheel step up or down.
        juce::MouseWheelDetails details{ 0.0f, delta, false, false, false };
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, centreOf (c), clickTime, details);
    }

    // Goes the way of a real key, to the focused component and up through its parents. The result
    // tells whether one of them used it; false means the host would get it.
    bool press (const juce::KeyPress& key) { return peer->handleKeyPress (key); }

    // A committed change of the master level away from where it is; returns the level before.
    float editMaster()
    {
        const float before = master->getValue();
        master->beginChangeGesture();
        // The new value follows from the old one alone, so the tests can work out the redone value
        // with the same expression.
        master->setValueNotifyingHost (before > 0.5f ? 0.2f : 0.8f);
        master->endChangeGesture();
        // Committed at once, so the change is an undo step of its own and does not merge with a
        // later edit.
        processor->history.commit();
        return before;
    }

    std::unique_ptr<HostWindow> window;
    // Belongs to the window and is gone once the window leaves the desktop. Null means there is no
    // display.
    juce::ComponentPeer* peer = nullptr;
    juce::RangedAudioParameter* master = nullptr;
    juce::int64 clickTime = juce::Time::currentTimeMillis();
};

TEST_F (EditorKeyboardFocus, UndoWorksFromTheFirstKeyPressAfterOpeningAndAfterAWheelTurn)
{
    if (peer == nullptr)
        GTEST_SKIP() << "needs a display";
    ASSERT_NE (master, nullptr);
    const auto ctrl = juce::ModifierKeys::commandModifier;

    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "a window that opens takes the keys";

    const float before = master->getValue();
    wheel (*editor->masterControl, -0.5f);
    // Without a real change the undo below would pass without having done anything.
    ASSERT_NE (master->getValue(), before);
    // The test does not commit the wheel turn, so the shortcut has to cover a pending edit here as
    // well.
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_NEAR (master->getValue(), before, 1.0e-4f);

    // Keys the window has no use for go on to the host.
    EXPECT_FALSE (press (juce::KeyPress ('z', ctrl | juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_FALSE (press (juce::KeyPress ('s', 0, 0)));
}

TEST_F (EditorKeyboardFocus, AClickOnAnyControlLeavesTheShortcutsWorkingAndTheSearchBoxKeepsItsKeys)
{
    if (peer == nullptr)
        GTEST_SKIP() << "needs a display";
    ASSERT_NE (master, nullptr);
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // Casting to a reference throws if the first page is of another type, so the test fails here
    // and does not go on with a null pointer.
    auto& easy = dynamic_cast<EasyPage&> (*editor->pages[0]);
    auto& mod = *editor->pages[4];

    // A control to click and the page it is on. The target is fetched through a function, after
    // its page has been shown.
    struct Case
    {
        const char* name;
        int page;
        std::function<juce::Component&()> target;
    };
    const Case cases[] = {
        { "a knob", 0, [&]() -> juce::Component& { return easy.macroKnobs[2]->slider; } },
        { "a button", 0, [&]() -> juce::Component& { return *easy.categoryButtons[1]; } },
        { "the preset list", 0, [&]() -> juce::Component& { return easy.presetList; } },
        { "a tab", 4, [&]() -> juce::Component& { return *editor->tabs[4]; } },
        { "a bar", 4, [&]() -> juce::Component& { return *mod.controlFor ("mx1_amt", true); } },
        { "a choice box and its menu", 4, [&]() -> juce::Component& { return *mod.controlFor ("mx1_src", true); } },
        { "the keyboard", 4, [&]() -> juce::Component& { return editor->keyboard; } },
        { "the backdrop", 4, [&]() -> juce::Component& { return *editor->backdrop; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->showPage (c.page);
        // The search box holds the focus before each click, so the click itself must move it.
        editor->showPage (0);
        click (easy.searchBox);
        // The argument counts focus held by a child as well. If the box did not have the focus, a
        // click that moves nothing could pass for one that does.
        ASSERT_TRUE (easy.searchBox.hasKeyboardFocus (true));
        editor->showPage (c.page);

        auto& target = c.target();
        click (target);
        // Not some other control of the page, which would then draw its focus ring.
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // The focus may go to the editor, to the control itself or to something inside it. If
        // nothing has the focus, all three are false and the case fails.
        EXPECT_TRUE (focused == editor.get() || focused == &target || target.isParentOf (focused));
        const float before = editMaster();
        EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
        EXPECT_NEAR (master->getValue(), before, 1.0e-4f) << "Ctrl+Z undoes";
        EXPECT_TRUE (press (juce::KeyPress ('y', ctrl, 0)));
        // The level that editMaster chose, worked out again from before: an old level of 0.7 was
        // changed to 0.2, one of 0.4 to 0.8.
        EXPECT_NEAR (master->getValue(), before > 0.5f ? 0.2f : 0.8f, 1.0e-4f) << "Ctrl+Y redoes";
        EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::F5Key)));
    }

    // Typing in the search box: its own undo, never the sound's.
    editor->showPage (0);
    click (easy.searchBox);
    // Puts a committed step in the history before the typing. If Ctrl+Z slipped past the search
    // box, this is the change it would take back.
    const float before = editMaster();
    for (const char* text : { "b", "a" })
        EXPECT_TRUE (press (juce::KeyPress (text[0], 0, text[0])));
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
    // The key was used, yet the master keeps its edited level, so the undo stayed in the box.
    EXPECT_NEAR (master->getValue(), before > 0.5f ? 0.2f : 0.8f, 1.0e-4f);
}

//==============================================================================
struct DropFiles
{
    // A name only at first; the constructor makes the folder. It is declared before the files,
    // whose paths are built from it.
    juce::File folder = juce::File::createTempFile ("drops");
    juce::File shortWav, tableWav, sfz, text;

    DropFiles()
    {
        folder.createDirectory();
        shortWav = folder.getChildFile ("hit.wav");
        tableWav = folder.getChildFile ("table.wav");
        // Upper case on purpose, so the drop also shows that the extension's case does not matter.
        sfz = folder.getChildFile ("Keys.SFZ");
        text = folder.getChildFile ("notes.txt");
        // A saw that repeats every 100 samples and runs from -0.5 to 0.49, so neither file is
        // silent.
        const auto ramp = [] (int, int i) { return (float) (i % 100) / 100.0f - 0.5f; };
        ag::test::writeAudioFile (shortWav, ag::test::makeAudio (1, 3000, ramp), 48000.0);
        // Same signal and rate as the other file; only the length differs. The drop cases show
        // that 4096 samples are taken as a wavetable, mode 0, and 3000 as a sample, mode 1.
        ag::test::writeAudioFile (tableWav, ag::test::makeAudio (1, 4096, ramp), 48000.0);
        // The region names hit.wav without a folder, so the sample is found beside the .SFZ file.
        // Both have to stay in the same folder.
        sfz.replaceWithText ("<region> sample=hit.wav lokey=0 hikey=127\n");
        text.replaceWithText ("not audio");
    }

    ~DropFiles() { folder.deleteRecursively(); }
};

using EditorFileDrop = EditorFixture;

TEST_F (EditorFileDrop, OnlyDragsHoldingAnAudioOrSfzFileAreAccepted)
{
    struct Case
    {
        juce::StringArray paths;
        bool accepted;
    };
    // None of these paths needs to exist: the answer depends on the names. One fitting file among
    // others is enough, at any position and in any case. "/x/wav" is refused because it has no
    // extension, and so is an empty drag.
    const Case cases[] = {
        { { "/x/a.wav" }, true },
        { { "/x/a.AIFF" }, true },
        { { "/x/a.aif", "/x/b.txt" }, true },
        { { "/x/readme.txt", "/x/a.flac" }, true },
        { { "/x/a.ogg" }, true },
        { { "/x/a.Mp3" }, true },
        { { "/x/kit.sfz" }, true },
        { { "/x/a.txt", "/x/b.mid" }, false },
        { { "/x/wav" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (editor->isInterestedInFileDrag (c.paths), c.accepted) << c.paths.joinIntoString (",");
}

TEST_F (EditorFileDrop, DropsGoToTheOscillatorUnderThePointOrToOscC)
{
    const DropFiles files;
    // One drop: the page shown, the point in design units, the file, and the state expected
    // afterwards. A modeAfter of -1 means the mode is not checked.
    struct Case
    {
        const char* name;
        int page;
        juce::Point<int> design;
        juce::File file;
        int osc;             // the slot that must receive it; -1: nothing changes
        float modeBefore;    // the oscillator's mode before the drop
        float modeAfter;     // and after it
        const char* status;  // the status text, or null for Osc C's import text
    };
    // The points sit on both sides of each border. On the OSC page 402 is still column A and 403
    // is B, 797 is B and 798 is C; on SAMPLES 304 is row A and 305 is B. A short file turns mode 0
    // into 1 but leaves 3 alone, while the wavetable-sized one sets 0 even from 3.
    const Case cases[] = {
        { "OSC left column", 1, { 402, 300 }, files.shortWav, 0, 0.0f, 1.0f, "Loaded hit.wav into Osc A." },
        { "OSC middle column", 1, { 403, 300 }, files.shortWav, 1, 0.0f, 1.0f, "Loaded hit.wav into Osc B." },
        { "OSC middle column end", 1, { 797, 300 }, files.shortWav, 1, 0.0f, 1.0f, "Loaded hit.wav into Osc B." },
        { "OSC right column", 1, { 798, 300 }, files.shortWav, 2, 0.0f, 1.0f, "Loaded hit.wav into Osc C." },
        { "OSC granular stays", 1, { 100, 300 }, files.shortWav, 0, 3.0f, 3.0f, "Loaded hit.wav into Osc A." },
        { "OSC wavetable-shaped", 1, { 100, 300 }, files.tableWav, 0, 3.0f, 0.0f, "Loaded table.wav into Osc A." },
        { "OSC sfz", 1, { 900, 300 }, files.sfz, 2, 0.0f, 2.0f, "Loaded Keys.SFZ into Osc C." },
        { "SAMPLES row A above the page", 6, { 400, 50 }, files.shortWav, 0, 0.0f, 1.0f, "Loaded hit.wav into Osc A." },
        { "SAMPLES row A end", 6, { 400, 304 }, files.shortWav, 0, 0.0f, 1.0f, "Loaded hit.wav into Osc A." },
        { "SAMPLES row B", 6, { 400, 305 }, files.shortWav, 1, 0.0f, 1.0f, "Loaded hit.wav into Osc B." },
        { "SAMPLES row C", 6, { 400, 502 }, files.shortWav, 2, 0.0f, 1.0f, "Loaded hit.wav into Osc C." },
        { "SAMPLES right column", 6, { 870, 200 }, files.shortWav, 2, 0.0f, -1.0f, nullptr },
        { "EASY goes to Osc C", 0, { 100, 300 }, files.shortWav, 2, 0.0f, -1.0f, nullptr },
        { "MOD goes to Osc C", 4, { 100, 300 }, files.shortWav, 2, 0.0f, -1.0f, nullptr },
        { "a text file first", 1, { 100, 300 }, files.text, -1, 0.0f, 0.0f, "Can't read notes.txt (use WAV, AIFF, FLAC, OGG or MP3)." },
    };

    // At scale 2 the point 402 arrives as 804, which unscaled would fall in the right column. The
    // case passes only if the editor turns window positions back into design units.
    for (const float scale : { 1.0f, 2.0f })
    {
        editor->setSize ((int) (1200 * scale), (int) (820 * scale));
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at scale " + juce::String (scale));
            // All three oscillators are reset, not just the target, because a slot filled by the
            // previous case would break the check that exactly one is filled.
            for (int osc = 0; osc < 3; ++osc)
            {
                processor->clearSampleSlot (osc);
                // Builds the parameter prefix from the slot number: 0 gives "oA_", 1 gives "oB_"
                // and 2 gives "oC_".
                const juce::String prefix = juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + "_";
                processor->setParameterValue (prefix + "on", 0.0f);
                processor->setParameterValue (prefix + "mode", c.modeBefore);
                processor->setParameterValue (prefix + "table", 0.0f);
            }
            editor->showPage (c.page);

            // A readable WAV always comes second. In the text-file case it must not be loaded in
            // place of the first, which shows that the first path decides.
            const juce::StringArray paths { c.file.getFullPathName(), files.shortWav.getFullPathName() };
            // A drag enters before it drops, as the framework would call it.
            editor->fileDragEnter (paths, 10, 10);
            editor->filesDropped (paths, (int) ((float) c.design.x * scale), (int) ((float) c.design.y * scale));

            // With c.osc at -1 the right side is false for every slot, so the same loop also
            // checks that nothing was loaded.
            for (int osc = 0; osc < 3; ++osc)
                EXPECT_EQ (processor->sampleSlots[osc] != nullptr, osc == c.osc) << "slot " << osc;
            if (c.status != nullptr)
            {
                EXPECT_EQ (editor->statusLabel.getText(), c.status);
            }
            else
            {
                EXPECT_TRUE (editor->statusLabel.getText().isNotEmpty());
            }
            if (c.osc < 0)
                continue;

            const juce::String prefix = juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + c.osc)) + "_";
            // Switched off before the drop, so the 1 shows that a drop also turns its oscillator
            // on.
            EXPECT_EQ (ag::test::plainValue (*processor, prefix + "on"), 1.0f);
            if (c.modeAfter >= 0.0f)
            {
                EXPECT_EQ (ag::test::plainValue (*processor, prefix + "mode"), c.modeAfter);
            }
            if (c.file == files.tableWav)
            {
                // The table was set to 0 before the drop, so this value can only come from the
                // drop.
                EXPECT_EQ (ag::test::plainValue (*processor, prefix + "table"), 128.0f);
            }
        }
    }
}

//==============================================================================
using EditorPainting = EditorFixture;

// Compares channel by channel and leaves alpha out. The channels become ints before the
// subtraction, so the differences can be negative: 0xe6 against 0xec is -6, which a tolerance of 6
// accepts.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST_F (EditorPainting, FixedColoursLandWhereTheDesignPutsThemAtEverySize)
{
    // Pixels are read at design points scaled to the window, away from edges and text.
    struct Probe
    {
        const char* what;
        juce::Point<float> design;
        juce::Colour colour;
        int tolerance;
    };
    // The tolerance follows the spot: 1 where the colour is flat, more where shading or the glass
    // changes it slightly.
    const Probe probes[] = {
        { "header band", { 700.0f, 4.0f }, juce::Colour (0xffeceef0), 6 },
        { "accent line", { 600.0f, 63.0f }, ag::ui::palette::accentFill, 1 },
        { "panel body", { 500.0f, 500.0f }, juce::Colour (0xffdee1e4), 1 },
        { "scope screen under its glass", { 1030.0f, 20.0f }, juce::Colour (0xff161819), 12 },
        { "window fill between the tabs", { 178.0f, 83.0f }, juce::Colour (0xffd9dcdf), 6 },
        { "foot band", { 1190.0f, 805.0f }, juce::Colour (0xff8d8f91), 8 },
    };
    for (const int width : { 1200, 720, 2400 })
    {
        // Multiplied before dividing, since 820 / 1200 in whole numbers would be 0. A width of 720
        // gives 492, and 2400 gives 1640.
        editor->setSize (width, width * 820 / 1200);
        const float s = (float) width / 1200.0f;
        const auto image = ag::test::snapshotOf (*editor);
        ag::test::keepShot (image, "window-" + juce::String (width));
        // The probes take one pixel per window unit; an image of another size would put all of
        // them in the wrong place.
        ASSERT_EQ (image.getWidth(), width);
        for (const auto& probe : probes)
        {
            // Compared as a std::string because what is a char pointer, and == on two pointers
            // would compare addresses, not text.
            if (std::string (probe.what) == "accent line" && s < 1.0f)
                continue; // two units high: partly covered pixels at small sizes
            const auto pixel = image.getPixelAt ((int) (probe.design.x * s), (int) (probe.design.y * s));
            EXPECT_TRUE (near (pixel, probe.colour, probe.tolerance))
                << probe.what << " at width " << width << ": " << pixel.toDisplayString (false) << " instead of "
                << probe.colour.toDisplayString (false);
        }
    }
}

TEST_F (EditorPainting, AFileDragWashesTheWindowInAccent)
{
    // Two pixels in from the left edge, where the drag's outline is drawn. It is read before the
    // drag so that leaving can be compared with it exactly.
    const auto before = ag::test::snapshotOf (*editor).getPixelAt (2, 400);
    editor->fileDragEnter ({ "/x/a.wav" }, 5, 5);
    const auto during = ag::test::snapshotOf (*editor).getPixelAt (2, 400);
    EXPECT_TRUE (near (during, ag::ui::palette::accent, 1)) << during.toDisplayString (false); // the 4-unit outline
    editor->fileDragExit ({ "/x/a.wav" });
    EXPECT_EQ (ag::test::snapshotOf (*editor).getPixelAt (2, 400), before);
}

//==============================================================================
TEST (EditorScope, TriggerFindsTheFirstRisingCrossingAfterThreeHundredSamples)
{
    // The braces set the whole ring to zero, which gives the search nothing to find; it then
    // returns 0.
    float ring[Scope::ringSize] {};
    EXPECT_EQ (Scope::findTrigger (ring, 0), 0) << "silence has no crossing";

    for (int i = 0; i < Scope::ringSize; ++i)
        ring[i] = std::sin ((float) i * juce::MathConstants<float>::twoPi / 64.0f + 0.3f);
    // Different write positions start the search at different points of the wave.
    for (const int writeIndex : { 0, 500, 1000 })
    {
        const int t = Scope::findTrigger (ring, writeIndex);
        // The result counts from 300 samples past the write position, so both are added back, and
        // the remainder keeps the index inside the ring.
        const int at = (writeIndex + 300 + t) % Scope::ringSize;
        // A crossing is a pair: a sample at or below zero followed by one above it. The index
        // names the first of the two.
        EXPECT_LE (ring[at], 0.0f);
        EXPECT_GT (ring[(at + 1) % Scope::ringSize], 0.0f);
        // The sine repeats every 64 samples, so the first rising crossing is less than one period
        // away.
        EXPECT_LT (t, 64);
    }
}

// An idle window must not repaint the scope, and the backdrop under its glass, 30 times a second
// for the same flat line.
TEST_F (EditorPainting, TheScopeAsksForAFrameOnlyWhenItsTraceChanges)
{
    Scope& scope = *editor->scope;
    for (auto& v : processor->scopeBuffer)
        v.store (0.0f);
    // Each call compares with the trace of the call before, so the order of the calls in this test
    // is part of it.
    EXPECT_TRUE (scope.pollTrace()) << "the first frame is always drawn";
    EXPECT_FALSE (scope.pollTrace());
    processor->scopeWritePos.store (517);
    EXPECT_FALSE (scope.pollTrace()) << "silence moving through the ring draws the same line";

    for (int i = 0; i < Scope::ringSize; ++i)
        processor->scopeBuffer[i].store (0.5f * std::sin ((float) i * 0.1f));
    EXPECT_TRUE (scope.pollTrace());
    EXPECT_FALSE (scope.pollTrace());
    // With the write position at 517 the search begins at 817, and this sample lies 40 further on,
    // at 857.
    processor->scopeBuffer[(517 + 300 + 40) % Scope::ringSize].store (2.0f);
    EXPECT_TRUE (scope.pollTrace()) << "one changed sample inside the trace is a new frame";
    // 2 and 4 both lie beyond the clip line, so although the stored sample differs, the drawn line
    // does not.
    processor->scopeBuffer[(517 + 300 + 40) % Scope::ringSize].store (4.0f);
    EXPECT_FALSE (scope.pollTrace()) << "a change beyond the clip line draws the same";
}

TEST_F (EditorPainting, TheScopeDrawsSilenceOnItsCentreLineAndClipsLoudSignals)
{
    Scope& scope = *editor->scope;
    // Two pixels are left free at the top and the bottom. At the design height of 40 that gives h
    // = 36 and a centre of 20, with the clip line at 20 - 0.45 * 36 = 3.8.
    const float h = (float) (scope.getHeight() - 4);
    const float centre = 0.5f * h + 2.0f;
    // The thin trace covers the two pixel rows around its line only partly: take the brighter.
    const auto redAround = [] (const juce::Image& image, int x, float y) {
        // For y = 20 this reads rows 19 and 20, and for y = 3.8 rows 3 and 4.
        return juce::jmax (image.getPixelAt (x, (int) std::floor (y - 0.5f)).getRed(), image.getPixelAt (x, (int) std::floor (y + 0.5f)).getRed());
    };

    for (auto& v : processor->scopeBuffer)
        v.store (0.0f);
    auto image = ag::test::snapshotOf (scope);
    EXPECT_GT (redAround (image, 80, centre), 0xc0) << "silence is a flat line on the centre";

    // A constant level far past the clip line draws a flat line there, so any column can be read,
    // as with silence.
    for (auto& v : processor->scopeBuffer)
        v.store (3.0f);
    image = ag::test::snapshotOf (scope);
    EXPECT_GT (redAround (image, 80, centre - 0.45f * h), 0xc0) << "a loud signal is drawn at the clip line";
    // The centre must now be dark: the line has moved, and no second one is left on the centre.
    EXPECT_LT (redAround (image, 80, centre), 0x40);
}
} // namespace
