// The EASY page: searching and filtering the preset list, describing a sound, favourites through
// the star area, the macro captions and locks, and the import entry point.

#include "EditorTestSupport.h"
#include "processor/PresetTestHome.h"
#include "support/TestSupport.h"

#include "editor/pages/EasyPage.h"
#include "editor/ui/Help.h"
#include "editor/ui/Palette.h"
#include "editor/ui/Panel.h"
#include "editor/ui/Widgets.h"
#include "presets/FactoryPresets.h"

#include <atomic>
#include <thread>

namespace juce
{
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to live in
// namespace juce, beside the types they print.
template <typename T>
void PrintTo (const Rectangle<T>& r, std::ostream* out)
{
    *out << r.toString();
}

// Readable failures for lists of names.
inline void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ " << names.joinIntoString (", ") << " }";
}
} // namespace juce

namespace
{
using ag::test::EditorFixture;
namespace palette = ag::ui::palette;

// Every suite below is an alias of this fixture. The helpers act on the page through its controls
// or its callbacks, then read the result from the page or from the processor, so a test can
// compare the two sides.
struct EasyPageFixture : EditorFixture
{
    // The page is taken by position: the tests rely on EASY being the first entry of the editor's
    // pages.
    EasyPage& page() { return *dynamic_cast<EasyPage*> (editor->pages[0]); }

    // visiblePresets holds indices into the factory table, so this gives the names in the order
    // the list shows them, favourites first.
    juce::StringArray shownNames()
    {
        juce::StringArray names;
        for (int k : page().visiblePresets)
            names.add (ag::factoryPresets()[(size_t) k].name);
        return names;
    }

    // Types into the search box as a user would: the change arrives through the message loop.
    void type (const juce::String& text)
    {
        page().searchBox.setText (text, true);
        ag::test::pumpMessages (20);
    }

    // triggerClick posts the click instead of running it, so without the pump a test would look at
    // the page before the button had acted.
    void click (juce::Button& button)
    {
        button.triggerClick();
        ag::test::pumpMessages (20);
    }

    // A click on a row of the list at x units from the row's left edge.
    void clickRow (int row, int x)
    {
        // The handler is called directly with a hand-made single click. The y of 13 is the middle
        // of a 26-unit row; the row comes from the argument, and x decides between the star and
        // the name.
        auto& list = page().presetList;
        const juce::Point<float> at ((float) x, 13.0f);
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &list, &list, juce::Time::getCurrentTime(), at,
                                      juce::Time::getCurrentTime(), 1, false);
        page().listBoxItemClicked (row, event);
    }

    // Star positions are measured back from this right-hand edge, which leaves out a vertical
    // scroll bar when the list shows one.
    int listWidth() { return page().presetList.getVisibleContentWidth(); }

    // The image starts fully transparent, so any alpha in it was put there by the row itself. This
    // is what lets the tests tell an unpainted background from a filled one.
    juce::Image paintRow (int row, bool selected = false)
    {
        juce::Image image (juce::Image::ARGB, listWidth(), 26, true);
        juce::Graphics g (image);
        page().paintListBoxItem (row, g, listWidth(), 26, selected);
        return image;
    }

    // Pixels painted at all in columns x0 to x1 of a row painted on a clear image.
    static int inkIn (const juce::Image& image, int x0, int x1)
    {
        // Both end columns are included and are cut to the image, so a range wholly outside it
        // counts 0. The alpha threshold leaves out the faint fringes of antialiased text.
        int count = 0;
        for (int x = std::max (x0, 0); x <= std::min (x1, image.getWidth() - 1); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                count += image.getPixelAt (x, y).getAlpha() > 0x40 ? 1 : 0;
        return count;
    }

    // The locks as the user sees them. The processor keeps its own flags, read by
    // processorLocks(), and the tests check that the two agree.
    std::array<bool, 8> buttonLocks()
    {
        std::array<bool, 8> locks{};
        for (size_t i = 0; i < 8; ++i)
            locks[i] = page().lockButtons[i]->getToggleState();
        return locks;
    }

    // The flags are shared with threads that save or restore state, so the copy is made while
    // patchInfoLock is held.
    std::array<bool, 8> processorLocks()
    {
        std::array<bool, 8> locks{};
        const juce::ScopedLock lock (processor->patchInfoLock);
        std::copy (std::begin (processor->macroLocks), std::end (processor->macroLocks), locks.begin());
        return locks;
    }

    // Parameter ids count from 1 while the array counts from 0: values[0] is "m1" and values[7] is
    // "m8".
    std::array<float, 8> macroValues()
    {
        std::array<float, 8> values{};
        for (int i = 0; i < 8; ++i)
            values[(size_t) i] = ag::test::plainValue (*processor, "m" + juce::String (i + 1));
        return values;
    }
};

// The expected lists are in table order, because the comparisons check order as well as content.
// These are the rows of category 0, and bass below holds those of category 5.
const juce::StringArray atmos{ "Warehouse Fog", "Dawn Over Berlin", "Cathedral Void",
                               "Submerged",     "Neon Haze",        "Rain On Concrete" };
const juce::StringArray bass{ "Rumble Sub",        "Acid Line",        "Reese Pressure",
                              "Rolling Kick Bass", "Wobble Warehouse", "Industrial Growl" };

using EasyPageLayout = EasyPageFixture;
using EasyPageSearch = EasyPageFixture;
using EasyPageFavourites = EasyPageFixture;
using EasyPageMacros = EasyPageFixture;
using EasyPageLocks = EasyPageFixture;
using EasyPageImport = EasyPageFixture;
} // namespace

TEST_F (EasyPageLayout, FourSectionsAtTheirDesignBounds)
{
    // The page's own bounds are in its parent's units; all the bounds below are in the page's. The
    // columns fill the width with margins of 8: 8 + 300 + 8 + 578 + 8 + 290 + 8 = 1200.
    auto& p = page();
    ASSERT_EQ (p.getBounds(), juce::Rectangle<int> (0, 100, 1200, 620));

    // The name travels with the bounds so that a failure inside the shared loop says which control
    // is out of place.
    struct Placement
    {
        juce::String what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    std::vector<Placement> placements{
        { "pick", p.pickPanel, { 8, 8, 300, 604 } },
        { "shape", p.shapePanel, { 316, 8, 578, 350 } },
        { "groove", p.groovePanel, { 316, 366, 578, 246 } },
        { "import", p.importPanel, { 902, 8, 290, 604 } },
        { "search", &p.searchBox, { 16, 36, 284, 30 } },
        { "list", &p.presetList, { 16, 210, 284, 354 } },
        { "surprise", p.surpriseButton, { 16, 570, 284, 34 } },
        { "hint", p.hintCaption, { 324, 36, 432, 22 } },
        { "shuffle", p.shuffleButton, { 756, 36, 130, 22 } },
        { "drop zone", p.dropZone, { 910, 36, 274, 110 } },
        { "import button", p.importButton, { 910, 150, 274, 30 } },
    };
    // Categories run in two columns, left to right and then down: button 5 is at x 158, y 72 + 34
    // * 2 = 140. The last row ends at 174 + 30 = 204, six units above the list.
    for (int i = 0; i < 8; ++i)
    {
        placements.push_back ({ "category " + juce::String (i),
                                p.categoryButtons[i],
                                { i % 2 == 0 ? 16 : 158, 72 + 34 * (i / 2), 138, 30 } });
        // Four knobs to a row. Macro 6 (i = 5) is at 466, 208 and ends at x 602, which puts its
        // padlock at 580, 210, inside the knob's top right corner.
        const juce::Rectangle<int> knob (324 + 142 * (i % 4), i < 4 ? 62 : 208, 136, 140);
        placements.push_back ({ "macro " + juce::String (i + 1), p.macroKnobs[(size_t) i], knob });
        placements.push_back ({ "lock " + juce::String (i + 1),
                                p.lockButtons[(size_t) i],
                                { knob.getRight() - 22, knob.getY() + 2, 18, 18 } });
    }
    // Six controls to a row at a pitch of 93, so a width of 89 leaves 4 between neighbours.
    // Control 7 starts the second column of the second row, at 324 + 93 = 417, 499.
    for (int i = 0; i < 12; ++i)
        placements.push_back ({ "groove " + juce::String (i),
                                p.grooveControls[(size_t) i],
                                // The arpeggiator's order choice ends its row and takes a few
                                // units of the room after it, for "Up & Down".
                                { 324 + 93 * (i % 6), i < 6 ? 394 : 499, i == 5 ? 94 : 89, 101 } });

    // A null control ends the test before it is dereferenced, while wrong bounds are merely
    // recorded, so one run reports every misplaced control.
    for (const auto& placement : placements)
    {
        ASSERT_NE (placement.component, nullptr) << placement.what;
        EXPECT_EQ (placement.component->getBounds(), placement.bounds) << placement.what;
    }
    EXPECT_EQ (p.exportArea, juce::Rectangle<int> (910, 194, 274, 410)) << "the export box's place";
    EXPECT_EQ (p.exportBox.getBounds(), p.exportArea);

    const char* const titles[] = { "1. Pick a sound", "2. Shape it", "3. Make it groove", "4. Import & export" };
    const ag::ui::Panel* panels[] = { p.pickPanel, p.shapePanel, p.groovePanel, p.importPanel };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panels[i]->title, titles[i]);
    EXPECT_EQ (p.categoryButtons[6]->getButtonText(), "LEADS & STABS");
    EXPECT_EQ (ag::ui::getHelp (*p.categoryButtons[6]), "Show Leads & Stabs presets.");
    // Padlocks lie over their knobs, so a click reaches the lock.
    EXPECT_GT (p.getIndexOfChildComponent (p.lockButtons[0]), p.getIndexOfChildComponent (p.macroKnobs[0]));

    // The drop zone's dashed outline is painted over the children in the accent colour: orange
    // dashes with gaps down its left edge.
    const auto shot = ag::test::snapshotOf (p);
    // The column lies two units inside the drop zone's left edge at 910, and the loop reads 80
    // pixels of it. A solid line would count close to 80 and a missing one 0, so the limits accept
    // 31 to 74.
    int orange = 0;
    for (int y = 50; y < 130; ++y)
    {
        const auto c = shot.getPixelAt (912, y);
        orange += c.getRed() > 200 && c.getGreen() < 190 && c.getBlue() < 140 ? 1 : 0;
    }
    EXPECT_GT (orange, 30);
    EXPECT_LT (orange, 75) << "dashed, not solid";
}

TEST_F (EasyPageSearch, QueriesAndCategoriesChooseTheRowsShown)
{
    ag::test::ScopedHome home; // no favourites, so the list keeps its own order
    // Favourites are reached through static functions and are not tied to this fixture's
    // processor, so marks from another test could otherwise lead the list here. Unmarking a name
    // that is no preset adds nothing.
    AmbergroveProcessor::markFavourite ("none", false);

    EXPECT_EQ (page().searchBox.getTextToShowWhenEmpty(), "Search, or describe a sound + Enter");
    EXPECT_EQ (shownNames(), atmos) << "the window opens on the first category";
    EXPECT_TRUE (page().categoryButtons[0]->getToggleState());

    // One step of the table: click the category, type the query, then expect exactly these rows in
    // this order.
    struct Case
    {
        const char* query;
        int category; // the button clicked before typing
        juce::StringArray rows;
    };
    // Words split at spaces and commas and are alternatives: "dark,pad" lists both Dark Matter and
    // Vowel Pad, whose names hold one word each. In "x rolling" the single letter adds nothing and
    // "rolling" still matches. "drones" finds presets through their category, since none of the
    // six names contains it.
    const Case cases[] = {
        { "", 0, atmos },
        { "b", 0, {} }, // a one-letter word matches nothing, yet starts the search
        { "   ", 0, {} },
        { ",", 0, {} },
        { "bass", 3, bass }, // the category does not apply while searching
        { "BASS", 0, bass },
        { "dark,pad", 0, { "Vowel Pad", "Dark Matter", "Pumping Pad" } },
        { "x rolling", 0, { "Rolling Sequence", "Rolling Kick Bass" } },
        { "dust", 6, { "Granular Dust", "Industrial Growl" } }, // words match inside words
        { "drones",
          0,
          { "Infinite Hum", "Lorenz Engine", "Power Station", "Comb Resonance", "Spectral Choir Drone",
            "Dark Matter" } },
        { "", 5, bass },
        { "", 7, { "Riser 8 Bars", "Downlifter", "Tape Stop Hit", "Laser Zap", "Drum Slicer", "Bode Swirl" } },
    };

    // The cases run on one page without a reset, so they also cover moving from a search back to a
    // category. The clicked category button has to stay the one lit, even while a search ignores
    // it.
    for (const auto& c : cases)
    {
        click (*page().categoryButtons[c.category]);
        type (c.query);
        EXPECT_EQ (shownNames(), c.rows) << "query '" << c.query << "', category " << c.category;
        // The list box draws as many rows as its model reports, so that count must agree with
        // visiblePresets.
        EXPECT_EQ (page().presetList.getModel()->getNumRows(), c.rows.size());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (page().categoryButtons[i]->getToggleState(), i == c.category);
    }

    // While searching, each row names its category after the preset; otherwise the name stands alone.
    const int nameEnd = 12 + (int) std::ceil (juce::Font (14.0f).getStringWidthFloat ("Acid Line"));
    type ("acid");
    ASSERT_EQ (shownNames(), juce::StringArray ({ "Acid Line" }));
    const auto searching = paintRow (0);
    ag::test::keepShot (searching, "easy-search-row");
    EXPECT_GT (inkIn (searching, 12, nameEnd), 0);
    // The range starts just past the name's measured end and stops 40 units short of the right
    // edge, clear of the star, so ink in it can only come from the category text.
    EXPECT_GT (inkIn (searching, nameEnd + 4, listWidth() - 40), 0) << "the category follows the name";

    // Back in category mode the same preset is row 1 of the bass list, so the same columns can be
    // measured again and must now be empty.
    type ("");
    click (*page().categoryButtons[5]);
    ASSERT_EQ (shownNames()[1], "Acid Line");
    EXPECT_EQ (inkIn (paintRow (1), nameEnd + 4, listWidth() - 40), 0);
}

TEST_F (EasyPageSearch, EnterMakesTheDescribedSoundAndKeepsTheWords)
{
    // A marker text: if the status still reads "before", no action has reported anything.
    editor->setStatus ("before");
    const auto nameBefore = processor->presetName;
    type ("   ");
    page().onSearchReturn();
    EXPECT_EQ (editor->statusLabel.getText(), "before") << "a blank box describes nothing";
    EXPECT_EQ (processor->presetName, nameBefore);

    type ("dark rolling bass");
    // This goes through the text box's own key handling, unlike the direct call above. The box
    // posts its return notification, so the messages have to be pumped before the result can be
    // seen.
    page().searchBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ag::test::pumpMessages (20);

    EXPECT_EQ (processor->presetName, "Dark rolling bass");
    EXPECT_NE (editor->statusLabel.getText(), "before");
    EXPECT_TRUE (editor->statusLabel.getText().isNotEmpty());
    // Making the sound must not clear the query. The rows still match any of its words: Rolling
    // Kick Bass through two of them, Dark Matter through "dark".
    EXPECT_EQ (page().searchBox.getText(), "dark rolling bass");
    EXPECT_TRUE (shownNames().contains ("Rolling Kick Bass")) << "the list stays in search mode";
    EXPECT_TRUE (shownNames().contains ("Dark Matter"));
}

TEST_F (EasyPageFavourites, TheStarAreaMarksWithoutLoadingAndFavouritesLeadTheList)
{
    ag::test::ScopedHome home;
    const auto file = AmbergroveProcessor::favouritesFile();
    AmbergroveProcessor::markFavourite ("none", false); // starts the list from this home's empty file
    // The page was built before this temporary home was in place, so its rows are rebuilt before
    // their order is relied on.
    page().rebuildPresetList();
    ASSERT_EQ (shownNames(), atmos);
    const auto nameBefore = processor->presetName;

    // The star area is the last 31 units of a row: a click at width - 31 marks, one at width - 32
    // loads. This position is well inside it.
    const int star = listWidth() - 10;
    clickRow (3, star); // Submerged
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Submerged", "Warehouse Fog", "Dawn Over Berlin", "Cathedral Void",
                                                  "Neon Haze", "Rain On Concrete" }));
    // Submerged moved from row 3 to row 0, which shifted rows 0 to 2 down by one and left Neon
    // Haze at row 4.
    clickRow (4, listWidth() - 31); // Neon Haze, just inside the star area
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Submerged", "Neon Haze", "Warehouse Fog", "Dawn Over Berlin",
                                                  "Cathedral Void", "Rain On Concrete" }))
        << "favourites keep the list order among themselves";
    EXPECT_EQ (processor->presetName, nameBefore) << "a star click loads nothing";
    // The file holds one name per line with no line break after the last. It is written at the
    // click, not when the window closes.
    EXPECT_EQ (file.loadFileAsString(), "Submerged\r\nNeon Haze");

    // A favourite's star is filled; another row's star is only outlined.
    EXPECT_EQ (paintRow (1).getPixelAt (listWidth() - 16, 13), palette::accent);
    // The same pixel, at the middle of the star: a filled star covers it fully, an outline does
    // not.
    EXPECT_NE (paintRow (2).getPixelAt (listWidth() - 16, 13).getAlpha(), 0xff);

    // Row 1 is Neon Haze by now. It must load and also stay a favourite, which shows that the
    // click was not taken for a star click as well.
    clickRow (1, listWidth() - 32); // 32 units from the edge: outside the star area
    EXPECT_EQ (processor->presetName, "Neon Haze");
    EXPECT_TRUE (AmbergroveProcessor::isFavourite ("Neon Haze"));
    // The current preset's row is drawn in the accent colour, selected or not; a selected other
    // row in the light fill.
    EXPECT_EQ (paintRow (1).getPixelAt (6, 4), palette::accent);
    // The pixel at 6, 4 lies left of where the name starts, at 12, so it shows the row's
    // background and no text. An alpha of 0 means that a plain row paints no background at all.
    EXPECT_EQ (paintRow (2, true).getPixelAt (6, 4), palette::lightFill);
    EXPECT_EQ (paintRow (2).getPixelAt (6, 4).getAlpha(), 0);
    ag::test::keepShot (ag::test::snapshotOf (page().presetList), "easy-favourites-list");

    // Row 0 is Submerged. Once unmarked it returns to its own place, between Cathedral Void and
    // Rain On Concrete, because Neon Haze still leads the list.
    clickRow (0, star);
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Neon Haze", "Warehouse Fog", "Dawn Over Berlin", "Cathedral Void",
                                                  "Submerged", "Rain On Concrete" }));
    EXPECT_EQ (file.loadFileAsString(), "Neon Haze");

    // Rows beyond the list are ignored.
    clickRow (6, star);
    // The six rows are 0 to 5, so 6 is the first one past the end and tries the star path; -1 at x
    // 10 tries the loading path.
    clickRow (-1, 10);
    EXPECT_EQ (file.loadFileAsString(), "Neon Haze");

    // A favourites file that cannot be written (or read): the mark still moves the row, in memory.
    ASSERT_TRUE (file.deleteFile());
    // A directory under the file's name makes opening it as a file fail without any change to
    // permissions.
    ASSERT_TRUE (file.createDirectory());
    clickRow (5, star); // Rain On Concrete
    // Both favourites are still in list order, Neon Haze before Rain On Concrete, although the
    // file that held the first one is gone.
    EXPECT_EQ (shownNames()[0], "Neon Haze");
    EXPECT_EQ (shownNames()[1], "Rain On Concrete");
    EXPECT_TRUE (file.isDirectory());

    // The marks now exist in memory alone and would outlive this fixture, so they are taken back
    // by hand.
    AmbergroveProcessor::markFavourite ("Neon Haze", false);
    AmbergroveProcessor::markFavourite ("Rain On Concrete", false);
}

TEST_F (EasyPageMacros, CaptionsFollowThePresetWithinOnePoll)
{
    ASSERT_TRUE (page().isVisible());
    ASSERT_EQ (page().macroKnobs.size(), 8u);

    const auto& presets = ag::factoryPresets();
    for (int index : { 0, 33, 45 })
    {
        // The page is not told to refresh: the pump has to be long enough for its own poll to come
        // round and pick up the new names.
        processor->applyFactoryPreset (index);
        ag::test::pumpMessages (160);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (page().macroKnobs[(size_t) i]->caption.getText(), processor->macroNames[i].toUpperCase())
                << presets[(size_t) index].name << ", macro " << i + 1;
    }

    // Writing the name straight into the array sends no notification, so the caption can change
    // only through the poll.
    processor->macroNames.set (2, "Wobble depth");
    ag::test::pumpMessages (160);
    EXPECT_EQ (page().macroKnobs[2]->caption.getText(), "WOBBLE DEPTH");
    // This leaves no entries at all, not eight empty ones. StringArray returns an empty string for
    // an index past its end.
    processor->macroNames.clear();
    ag::test::pumpMessages (160);
    EXPECT_EQ (page().macroKnobs[7]->caption.getText(), "") << "a macro without a label has no caption";
}

TEST_F (EasyPageLocks, LocksHoldThroughShuffleAndSurpriseAndFollowARestore)
{
    // Macros 1, 4 and 8 are locked, which leaves five that a shuffle may move.
    const bool wanted[8] = { true, false, false, true, false, false, false, true };
    for (int i = 0; i < 8; ++i)
        if (wanted[i])
            click (*page().lockButtons[(size_t) i]);
    EXPECT_EQ (processorLocks(), buttonLocks());
    EXPECT_TRUE (processorLocks()[0] && processorLocks()[3] && processorLocks()[7]);

    // A surprise between two shuffles shows that the locks survive a whole new sound and still
    // hold afterwards. Values are compared for the shuffles alone; for the surprise the test asks
    // just that the lock flags stay.
    for (auto* button : { page().shuffleButton, page().surpriseButton, page().shuffleButton })
    {
        const auto before = macroValues();
        click (*button);
        const auto after = macroValues();
        if (button == page().shuffleButton)
        {
            // One changed value among the unlocked macros is enough, since a shuffle may happen to
            // leave some of them where they were.
            int moved = 0;
            for (int i = 0; i < 8; ++i)
                if (wanted[i])
                    EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << "locked macro " << i + 1;
                else
                    moved += after[(size_t) i] != before[(size_t) i] ? 1 : 0;
            EXPECT_GT (moved, 0);
        }
        // The poll copies the processor's flags to the buttons, so waiting for it would reveal
        // flags that had been lost in the processor.
        ag::test::pumpMessages (160);
        EXPECT_EQ (buttonLocks(), processorLocks());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (buttonLocks()[(size_t) i], wanted[i]);
    }

    // With every lock closed, SHUFFLE KNOBS changes nothing.
    for (auto* lock : page().lockButtons)
        if (!lock->getToggleState())
            click (*lock);
    const auto before = macroValues();
    click (*page().shuffleButton);
    EXPECT_EQ (macroValues(), before);

    // A host restore (or a preset file) with other locks: the padlocks follow at the next poll.
    juce::MemoryBlock saved;
    // The block is saved with all eight locks closed. Opening 1, 2 and 4 afterwards makes the
    // current state differ from it, so the restore has something to change.
    processor->getStateInformation (saved);
    for (int i : { 1, 2, 4 })
        click (*page().lockButtons[(size_t) i]);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ag::test::pumpMessages (160);
    EXPECT_EQ (processorLocks(), (std::array<bool, 8>{ true, true, true, true, true, true, true, true }));
    EXPECT_EQ (buttonLocks(), processorLocks());

    click (*page().lockButtons[6]);
    EXPECT_FALSE (processorLocks()[6]) << "a click writes the button's new state";
    ag::test::keepShot (ag::test::snapshotOf (page()), "easy-page");
}

// The host saves state on its own thread while the user opens and closes padlocks: the flags
// are written and copied under the processor's lock, so every save is race-free.
TEST_F (EasyPageLocks, PadlockWritesNeverRaceAHostSave)
{
    std::atomic<bool> done{ false };
    std::atomic<int> saves{ 0 };
    std::thread host (
        [&]
        {
            // The loop ends only when the clicks are done and at least one save has finished, so a
            // host thread that starts late still saves once.
            while (!done.load() || saves.load() == 0)
            {
                juce::MemoryBlock block;
                processor->getStateInformation (block);
                saves.fetch_add (1);
            }
        });

    // Clicks keep coming until the host has saved many times in between them.
    for (int round = 0; round < 200 || saves.load() < 20; ++round)
    {
        // The rounds walk through the padlocks in turn: round 9 acts on lock 1. After 200 rounds
        // each has flipped 25 times and so ends opposite to its start; slow saves add more rounds.
        const auto i = (size_t) (round % 8);
        auto& lock = *page().lockButtons[i];
        // The toggle is set silently and the handler called directly. This keeps the writes close
        // together, with no message loop between them, and runs the handler once per flip.
        lock.setToggleState (!lock.getToggleState(), juce::dontSendNotification);
        page().onLockClicked ((int) i);
        // At rounds 0, 64, 128 and so on, the page also reads the flags back while the host is
        // saving.
        if (round % 64 == 0)
            page().refresh();
    }
    done.store (true);
    // The host thread uses this function's locals by reference, and destroying a joinable
    // std::thread terminates the program, so the join must come before any check that can leave
    // the test.
    host.join();

    EXPECT_GT (saves.load(), 0);
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* extra = xml->getChildByName ("Extra");
    ASSERT_NE (extra, nullptr);
    // The attributes count from 0, "lock0" to "lock7", unlike the macro ids. getBoolAttribute
    // gives false for a missing attribute, so a closed padlock that was not saved fails here.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (extra->getBoolAttribute ("lock" + juce::String (i)), buttonLocks()[(size_t) i]);
}

TEST_F (EasyPageImport, ImportResultsGoToOscCAndCancelsDoNothing)
{
    editor->setStatus ("before");
    // An empty File stands for a cancelled chooser, and the next line passes an existing folder.
    // Neither may touch the status text.
    page().onImportChosen (juce::File());
    page().onImportChosen (juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (editor->statusLabel.getText(), "before") << "a cancel or a folder does nothing";

    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no such.wav");
    page().onImportChosen (missing);
    EXPECT_EQ (editor->statusLabel.getText(), "before");

    // The name is chosen so that no existing file in the temporary folder is overwritten.
    const auto broken =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("broken", ".wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    page().onImportChosen (broken);
    // The expected text comes from importing the same file into a fresh processor, so the test
    // does not fix its wording. The file must therefore still exist here and is deleted last.
    EXPECT_EQ (editor->statusLabel.getText(), AmbergroveProcessor().importIntoOscC (broken));
    EXPECT_NE (editor->statusLabel.getText(), "before");
    broken.deleteFile();
}
