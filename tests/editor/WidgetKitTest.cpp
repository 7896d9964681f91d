// The editor's widget kit: which widget each parameter gets, that it moves the real parameter,
// how choice menus are grouped, the help texts, the flow layout, and the fixed colours of the look
// (geometry and colours only: glyph pixels depend on the installed fonts).

#include "EditorTestSupport.h"
#include "editor/ui/ChromeDrawing.h"
#include "editor/ui/FlowLayout.h"
#include "editor/ui/Help.h"
#include "editor/ui/OrangeChromeLook.h"
#include "editor/ui/Palette.h"
#include "editor/ui/Panel.h"
#include "editor/ui/TimerWhileShowing.h"
#include "editor/ui/Widgets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using ag::test::plainValue;

namespace
{
// Hands out a reference into the shared table, and at() throws for an id the table lacks. A test
// that wants to alter a definition takes a copy first.
const ag::ParameterDef& definition (const juce::String& id)
{
    const auto& table = ag::getParameterTable();
    return table.entries[(size_t) table.idMap.at (id)];
}

// Paints the component through the look as the editor would and returns its pixels.
juce::Image snapshot (juce::Component& component, ag::ui::OrangeChromeLook& look)
{
    // The look is attached just for the painting and taken off again, so the component holds no
    // pointer to it afterwards.
    component.setLookAndFeel (&look);
    component.setVisible (true);
    // At scale 1.0 a pixel of the image is a pixel of the component, which the coordinates in the
    // painting tests count on.
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    component.setLookAndFeel (nullptr);
    return image;
}

// The image starts fully transparent, so whatever the drawing leaves alone reads back with alpha
// 0.
juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// A box in RGB, not one exact colour, so antialiasing and blending with the track do not matter.
// Alpha just has to be above 0, because a disabled knob's arc is orange at about half alpha.
bool isOrange (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 70 && c.getGreen() < 140 && c.getBlue() < 60 && c.getAlpha() > 0;
}

// Looks at alpha alone: a pixel painted in any colour, black included, makes the image not blank.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

struct MenuEntry
{
    juce::String text;
    int itemId = 0;
    // Not owned: it points into the menu that was read, so an entry must not be used after that
    // menu is gone or rebuilt.
    const juce::PopupMenu* subMenu = nullptr;
};

// Reads one level. A submenu comes back as a single entry with its pointer set, and the caller
// goes deeper by calling this again on that pointer.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        result.push_back ({ it.getItem().text, it.getItem().itemID, it.getItem().subMenu.get() });
    return result;
}
} // namespace

//==============================================================================
struct FlowCase
{
    const char* name;
    int areaWidth;
    // Two more letters ask for three cells: 3 sets `cells` alone, T sets both `cells` and `wide`.
    const char* widgets; // n: normal, w: wide, f: `wide` set to false, 0: null
    // One rectangle per letter, in the same order; a null widget has an empty one that is never
    // compared.
    std::vector<juce::Rectangle<int>> expected;
};

TEST (WidgetKitFlowLayout, PlacesWidgetsInRows)
{
    // Area at (10, 20), cells 30 x 20 with gap 5: a wide widget is 65 wide.
    const FlowCase cases[] = {
        { "three fit, the fourth wraps",
          100,
          "nnnn",
          { { 10, 20, 30, 20 }, { 45, 20, 30, 20 }, { 80, 20, 30, 20 }, { 10, 45, 30, 20 } } },
        { "one pixel of overrun still fits",
          99,
          "nnn",
          { { 10, 20, 30, 20 }, { 45, 20, 30, 20 }, { 80, 20, 30, 20 } } },
        { "two pixels of overrun wrap", 98, "nnn", { { 10, 20, 30, 20 }, { 45, 20, 30, 20 }, { 10, 45, 30, 20 } } },
        { "wide takes two cells and the gap",
          100,
          "wnn",
          { { 10, 20, 65, 20 }, { 80, 20, 30, 20 }, { 10, 45, 30, 20 } } },
        { "wide set to false is still wide", 100, "fn", { { 10, 20, 65, 20 }, { 80, 20, 30, 20 } } },
        { "three cells take three cells and two gaps", 100, "3n", { { 10, 20, 100, 20 }, { 10, 45, 30, 20 } } },
        { "cells beyond two outrank wide", 100, "Tn", { { 10, 20, 100, 20 }, { 10, 45, 30, 20 } } },
        { "a first widget wider than the area starts row two", 60, "wn", { { 10, 45, 65, 20 }, { 10, 70, 30, 20 } } },
        { "null entries are skipped", 100, "n0n", { { 10, 20, 30, 20 }, {}, { 45, 20, 30, 20 } } },
        { "rows run below the area",
          30,
          "nnnnnnnnnnnn",
          { { 10, 20, 30, 20 },
            { 10, 45, 30, 20 },
            { 10, 70, 30, 20 },
            { 10, 95, 30, 20 },
            { 10, 120, 30, 20 },
            { 10, 145, 30, 20 },
            { 10, 170, 30, 20 },
            { 10, 195, 30, 20 },
            { 10, 220, 30, 20 },
            { 10, 245, 30, 20 },
            { 10, 270, 30, 20 },
            { 10, 295, 30, 20 } } },
    };

    // The cases fix the wrap rule. Widgets advance by their width plus 5, and one moves to the
    // next row when it would end more than a pixel past the area's right edge. The third of three
    // normal widgets ends at 80 + 30 = 110: an area 99 wide ends at 109 and still takes it, one 98
    // wide ends at 108 and does not.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::unique_ptr<juce::Component>> owned;
        std::vector<juce::Component*> widgets;
        // `owned` keeps the components alive while `widgets` is the list of raw pointers the
        // layout takes. Both get an entry for every letter, nulls too, so index i means the same
        // widget in both and in `expected`.
        for (const char* k = c.widgets; *k != 0; ++k)
        {
            if (*k == '0')
            {
                owned.push_back (nullptr);
                widgets.push_back (nullptr);
                continue;
            }
            owned.push_back (std::make_unique<juce::Component>());
            if (*k == 'w')
                owned.back()->getProperties().set ("wide", true);
            // The property is there but false, and the widget is still laid out wide: having the
            // property is what counts, not its value.
            if (*k == 'f')
                owned.back()->getProperties().set ("wide", false);
            if (*k == '3' || *k == 'T')
                owned.back()->getProperties().set ("cells", 3);
            // T has both properties and has to come out 3 * 30 + 2 * 5 = 100 wide, not the 65 of a
            // wide widget.
            if (*k == 'T')
                owned.back()->getProperties().set ("wide", true);
            widgets.push_back (owned.back().get());
        }

        // The area is 200 high and ends at y = 220, yet the case with twelve rows expects them
        // down to y = 295: the height does not limit the rows.
        ag::ui::flowLayout (widgets, { 10, 20, c.areaWidth, 200 }, 30, 20, 5);

        ASSERT_EQ (owned.size(), c.expected.size());
        for (size_t i = 0; i < owned.size(); ++i)
        {
            if (owned[i] != nullptr)
            {
                EXPECT_EQ (owned[i]->getBounds(), c.expected[i]) << "widget " << i;
            }
        }
    }
}

// A toggle whose text does not fit beside its LED puts it under the LED when the cell is as tall
// as a knob's, and stays a one-line toggle otherwise.
TEST (WidgetKitControls, ToggleTextGoesUnderTheLedOnlyWhereItCannotSitBeside)
{
    AmbergroveProcessor processor;
    struct Case
    {
        const char* id;
        int w, h;
        bool stacked;
    };
    // The room beside the LED is the width less 2 of inset, 18 for the LED's box and 4 of gap: 58
    // leaves 34, and 120 leaves 96, enough for the 61 the text needs.
    const Case cases[] = {
        { "oA_skey", 58, 72, true },   // "KEYTRACK": 61 wide at bold 12, 34 of room beside the LED
        { "oA_skey", 120, 72, false }, // two cells hold it beside the LED
        { "oA_skey", 58, 30, false },  // too low for a caption line under the LED
        { "oA_on", 58, 72, false },    // "ON" fits beside
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.w) + " x " + juce::String (c.h));
        ag::ui::Toggle toggle (processor.parameters, definition (c.id));
        // The size is what decides the placement, so it has to be set before the property is read.
        toggle.setSize (c.w, c.h);
        EXPECT_EQ ((bool) toggle.button.getProperties()["stacked"], c.stacked);
        // Stacked, the button takes the whole cell to hold LED and caption; otherwise it is at
        // most 24 high, however tall the cell is.
        EXPECT_EQ (toggle.button.getHeight(), c.stacked ? c.h : std::min (c.h, 24));
    }
}

// The width a choice needs for its longest item follows the look it is drawn with, also when
// the look arrives after the first measure (the editor installs its look above the pages).
TEST (WidgetKitControls, AChoiceMeasuresItsLongestItemWithItsLook)
{
    AmbergroveProcessor processor;
    const auto& def = definition ("fxM_rev_type");
    ag::ui::Choice choice (processor.parameters, def, true);
    choice.setSize (70, 76);
    // Measured before any look is installed. Without this first call the test could not notice a
    // width that was kept from an earlier look.
    const int withDefaultLook = choice.widthForEveryItem();

    ag::ui::OrangeChromeLook look;
    juce::Component parent;
    // The look is set on the parent alone, so the choice gets it by inheritance, as it does in the
    // editor.
    parent.setLookAndFeel (&look);
    parent.addAndMakeVisible (choice);

    // The look's text room: the label starts at 4 and ends 16 before the box's right edge, with
    // 3 of inset at each side.
    float widest = 0.0f;
    for (const auto& item : def.choices)
        widest = std::max (widest, juce::Font (12.5f, juce::Font::bold).getStringWidthFloat (item));
    // The 26 is 4 + 16 for the label's place in the box and 3 + 3 for its insets. Rounding up
    // keeps a fraction of a pixel from squeezing the text.
    EXPECT_EQ (choice.widthForEveryItem(), (int) std::ceil (widest) + 26);
    EXPECT_NE (choice.widthForEveryItem(), withDefaultLook);

    // `choice` is declared before the look and the parent and so is destroyed after them. It
    // leaves the parent, and with it the look, while all three still exist.
    parent.removeChildComponent (&choice);
    parent.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (WidgetKitControls, EachKindGetsItsWidget)
{
    AmbergroveProcessor processor;
    const auto& table = ag::getParameterTable();

    struct Case
    {
        const char* id;
        bool compact;
        const char* widget;
        bool captionShown;
    };
    // Compact turns a knob into a bar and hides a choice's caption; a toggle is the same either
    // way.
    const Case cases[] = {
        { "oA_on", false, "Toggle", false },    { "oA_on", true, "Toggle", false },
        { "oA_mode", false, "Choice", true },   { "oA_mode", true, "Choice", false },
        { "oA_pos", false, "Knob", true },      { "oA_pos", true, "Bar", false },
        { "oA_oct", false, "Knob", true },      { "oA_oct", true, "Bar", false },
        { "no_such_id", false, "none", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.compact ? " compact" : ""));
        auto control = ag::ui::makeControl (processor.parameters, c.id, c.compact, table);
        // An unknown id must still give a component, an empty one, so a page can add and place the
        // result without a null check.
        ASSERT_NE (control, nullptr);

        const juce::String kind = dynamic_cast<ag::ui::Toggle*> (control.get()) != nullptr   ? "Toggle"
                                  : dynamic_cast<ag::ui::Choice*> (control.get()) != nullptr ? "Choice"
                                  : dynamic_cast<ag::ui::Knob*> (control.get()) != nullptr   ? "Knob"
                                  : dynamic_cast<ag::ui::Bar*> (control.get()) != nullptr    ? "Bar"
                                                                                             : "none";
        EXPECT_EQ (kind, c.widget);

        if (auto* choice = dynamic_cast<ag::ui::Choice*> (control.get()))
        {
            EXPECT_EQ (choice->caption.isVisible(), c.captionShown);
        }
        if (auto* knob = dynamic_cast<ag::ui::Knob*> (control.get()))
        {
            EXPECT_EQ (knob->caption.getText(), definition (c.id).label);
        }
        if (kind == "none")
        {
            EXPECT_EQ (control->getNumChildComponents(), 0);
        }
    }
}

TEST (WidgetKitControls, WidgetsMoveTheirParameter)
{
    AmbergroveProcessor processor;
    auto& tree = processor.parameters;

    ag::ui::Knob knob (tree, definition ("oA_pos"));
    // The synchronous notification reaches the parameter before setValue returns, so it can be
    // read on the next line with no message loop running.
    knob.slider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_pos"), 0.25f);

    ag::ui::Bar bar (tree, definition ("oA_pan"));
    bar.slider.setValue (-0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_pan"), -0.5f);

    ag::ui::Knob octave (tree, definition ("oA_oct"));
    octave.slider.setValue (-2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_oct"), -2.0f);

    ag::ui::Toggle toggle (tree, definition ("oA_on"));
    // The new state is the opposite of the present one, because setting a button to the state it
    // already has sends no notification and would prove nothing.
    const float wasOn = plainValue (processor, "oA_on");
    toggle.button.setToggleState (wasOn < 0.5f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_on"), wasOn < 0.5f ? 1.0f : 0.0f);

    ag::ui::Choice mode (tree, definition ("oA_mode"), true);
    // Item ids start at 1, as a combo box keeps 0 for no selection, while the parameter counts
    // from 0: id 3 is value 2.
    mode.box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_mode"), 2.0f);

    // The other way round: the widgets follow the tree.
    tree.getParameter ("oA_pos")->setValueNotifyingHost (1.0f);
    // The parameter was set to the normalised 1.0, which is the top of this knob's range of 0 to
    // 1.
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 1.0);

    // A double-click returns to the parameter's default in plain units.
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (knob.slider.getDoubleClickReturnValue(), (double) definition ("oA_pos").defaultValue);
    EXPECT_DOUBLE_EQ (octave.slider.getDoubleClickReturnValue(), (double) definition ("oA_oct").defaultValue);
}

TEST (WidgetKitControls, ValuePopupsRoundToWhatTheRangeTellsApartWhileHostsKeepTheParameterText)
{
    AmbergroveProcessor processor;
    auto& tree = processor.parameters;

    struct Case
    {
        const char* id;
        // In the parameter's plain units, not normalised.
        double value;
        const char* popup;
    };
    const Case cases[] = {
        // -36..6 dB: one decimal.
        { "master", -6.0, "-6.0" },
        { "master", -12.34, "-12.3" },
        { "master", 0.0, "0.0" },
        // 5..1000 ms, skewed towards its start: whole numbers, a decimal only near 5.
        { "oA_gsize", 119.9999924, "120" },
        { "oA_gsize", 5.0, "5.0" },
        // 20..20000 Hz.
        { "f1_cutoff", 1000.0, "1000" },
        { "f1_cutoff", 25.3, "25" },
        { "f1_cutoff", 20.0, "20" },
        // 0..1 and -1..1 amounts: two decimals, never a minus zero.
        { "oA_pos", 0.3333333, "0.33" },
        { "oA_pos", 1.0, "1.00" },
        { "oA_pan", -0.25, "-0.25" },
        { "oA_pan", -0.001, "0.00" },
        { "fxA_dly_fb", 0.98, "0.98" },
        // -100..100 cents: whole cents, as the range does not start at zero.
        { "oA_fine", 12.345, "12" },
        // 0.0005..20 s, skewed: two significant digits near the start, up to four decimals.
        { "e1_a", 0.0005, "0.0005" },
        { "e1_a", 0.0123, "0.012" },
        { "e1_a", 2.5, "2.5" },
        { "e1_a", 15.04, "15.0" },
        { "l1_rate", 0.01, "0.010" },
        { "fxA_comp_ratio", 4.0, "4.0" },
        // Integers.
        { "oA_semi", -12.0, "-12" },
        { "poly", 8.0, "8" },
        { "oA_oct", 2.0, "2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        // The pop-up reads the slider's text for its value, on a knob and on a bar alike.
        ag::ui::Knob knob (tree, definition (c.id));
        ag::ui::Bar bar (tree, definition (c.id));
        // The text is asked for directly and the slider is not moved, so it is the given value
        // that gets formatted, free of any snapping to the range.
        EXPECT_EQ (knob.slider.getTextFromValue (c.value), juce::String (c.popup));
        EXPECT_EQ (bar.slider.getTextFromValue (c.value), juce::String (c.popup));
    }

    // The hosts' text for the same parameter is the framework's own, seven decimals and all.
    auto* master = tree.getParameter ("master");
    // getText takes a normalised value, hence the conversion first; the 0 asks for no limit on the
    // length. Hosts must keep getting this text although the pop-up shows "-6.0".
    EXPECT_EQ (master->getText (master->convertTo0to1 (-6.0f), 0), "-6.0000000");
    auto* semi = tree.getParameter ("oA_semi");
    EXPECT_EQ (semi->getText (semi->convertTo0to1 (-12.0f), 0), "-12");

    // Choices and switches show their names, not numbers.
    ag::ui::Choice mode (tree, definition ("oA_mode"), true);
    const auto& modes = definition ("oA_mode").choices;
    for (int i = 0; i < modes.size(); ++i)
    {
        // The parameter is moved and the box read, so this also shows that the box follows a
        // change it did not make itself.
        tree.getParameter ("oA_mode")->setValueNotifyingHost (tree.getParameter ("oA_mode")->convertTo0to1 ((float) i));
        EXPECT_EQ (mode.box.getText(), modes[i]);
    }
    ag::ui::Toggle on (tree, definition ("oA_on"));
    EXPECT_EQ (on.button.getButtonText(), definition ("oA_on").label);
}

TEST (WidgetKitControls, AWidgetWithoutItsParameterStillWorksButMovesNothing)
{
    AmbergroveProcessor processor;
    // A copy, so the changed id stays out of the shared table while range, default and texts
    // remain those of a real parameter.
    auto def = definition ("oA_pos");
    def.id = "oA_pos_missing";

    ag::ui::Knob knob (processor.parameters, def);
    const float before = plainValue (processor, "oA_pos");
    knob.slider.setValue (knob.slider.getMaximum(), juce::sendNotificationSync);
    // The slider still has the range from the definition and moves within it; there is just no
    // parameter attached to receive the value.
    EXPECT_EQ (knob.slider.getValue(), knob.slider.getMaximum());
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_pos"), before);
    // No parameter means a null attachment, not one that does nothing, so whoever stores the
    // result must allow for null.
    EXPECT_EQ (ag::ui::makeSliderAttachment (processor.parameters, def, knob.slider), nullptr);
}

TEST (WidgetKitControls, SlidersOfRangesSpanningZeroAreBipolar)
{
    AmbergroveProcessor processor;
    // A range that goes below and above zero is bipolar. What that means on screen is tested
    // further down: pan fills from the middle, while the position fills from its start.
    const struct
    {
        const char* id;
        bool bipolar;
    } cases[] = {
        { "oA_pan", true }, { "oA_fine", true }, { "oA_oct", true }, { "oA_pos", false }, { "oA_uni", false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ag::ui::Knob knob (processor.parameters, definition (c.id));
        ag::ui::Bar bar (processor.parameters, definition (c.id));
        EXPECT_EQ ((bool) knob.slider.getProperties()["bipolar"], c.bipolar);
        EXPECT_EQ ((bool) bar.slider.getProperties()["bipolar"], c.bipolar);
    }
}

//==============================================================================
TEST (WidgetKitChoices, WavetablesComeInSeventeenFamilyMenus)
{
    AmbergroveProcessor processor;
    ag::ui::Choice choice (processor.parameters, definition ("oA_table"), true);

    const auto families = entriesOf (*choice.box.getRootMenu());
    const juce::StringArray expectedNames{ "Analog", "PWM",  "Vocal",  "Metal", "Organ", "Reso",
                                           "Air",    "Sync", "Fold",   "Crush", "Phase", "Bell",
                                           "Odd",    "Comb", "Random", "Pulse", "User" };
    ASSERT_EQ ((int) families.size(), 17);

    // Runs on across the menus and is not reset for each one: ids 1 to 8 are the first family, 9
    // to 16 the second. That keeps id - 1 equal to the parameter's value whatever the grouping.
    int nextId = 1;
    for (int f = 0; f < 17; ++f)
    {
        SCOPED_TRACE (expectedNames[f]);
        EXPECT_EQ (families[(size_t) f].text, expectedNames[f]);
        ASSERT_NE (families[(size_t) f].subMenu, nullptr);

        const auto items = entriesOf (*families[(size_t) f].subMenu);
        EXPECT_EQ ((int) items.size(), f < 16 ? 8 : 1);
        for (const auto& item : items)
            EXPECT_EQ (item.itemId, nextId++);
    }

    const auto user = entriesOf (*families.back().subMenu);
    EXPECT_EQ (user.front().text, "User (this osc's sample)");
    // Sixteen families of 8 and the single user entry: 16 * 8 + 1 = 129. The box counts the items
    // inside the submenus, not the 17 at the top.
    EXPECT_EQ (choice.box.getNumItems(), 129);

    // The last item has id 129, so the parameter becomes 128.
    choice.box.setSelectedId (user.front().itemId, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_table"), 128.0f);

    choice.box.setSelectedId (9, juce::sendNotificationSync); // PWM 1
    EXPECT_FLOAT_EQ (plainValue (processor, "oA_table"), 8.0f);
}

TEST (WidgetKitChoices, DestinationsOfferNoneThenOneMenuPerGroup)
{
    AmbergroveProcessor processor;
    const auto& table = ag::getParameterTable();
    ag::ui::Choice choice (processor.parameters, definition ("mx1_dst"), false);

    const auto top = entriesOf (*choice.box.getRootMenu());
    // Fatal, because front() and top[1] are read straight after it.
    ASSERT_GE (top.size(), 2u);
    EXPECT_EQ (top.front().text, "None");
    EXPECT_EQ (top.front().itemId, 1);
    EXPECT_EQ (top.front().subMenu, nullptr);
    EXPECT_EQ (top[1].text, "Osc A");

    // Id 1 is None, so the first destination has id 2 and an id maps to destinations[id - 2].
    int nextId = 2;
    bool sawGlobal = false;
    for (size_t g = 1; g < top.size(); ++g)
    {
        SCOPED_TRACE (top[g].text);
        ASSERT_NE (top[g].subMenu, nullptr);
        EXPECT_NE (top[g].text, top[g - 1].text); // a run of one group is one menu
        sawGlobal = sawGlobal || top[g].text == "Global";

        for (const auto& item : entriesOf (*top[g].subMenu))
        {
            // Two lookups: destinations holds indices into entries, and the entry found there
            // gives the item's text and its group.
            const auto& target = table.entries[(size_t) table.destinations[(size_t) (nextId - 2)]];
            EXPECT_EQ (item.itemId, nextId);
            EXPECT_EQ (item.text, target.name);
            // An entry without a group is filed under Global instead of getting a menu with no
            // name.
            EXPECT_EQ (top[g].text, target.group.isEmpty() ? juce::String ("Global") : target.group);
            ++nextId;
        }
    }
    EXPECT_TRUE (sawGlobal);
    // nextId went up once per item, so this equality says that no destination is missing at the
    // end and none is listed twice.
    EXPECT_EQ (nextId - 2, (int) table.destinations.size());

    // The last id is the number of destinations plus 1, so the value is that number itself: value
    // 0 is None and value n is destination n - 1.
    choice.box.setSelectedId (nextId - 1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "mx1_dst"), (float) table.destinations.size());
    choice.box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "mx1_dst"), 0.0f);
}

TEST (WidgetKitChoices, OtherChoicesAreFlat)
{
    AmbergroveProcessor processor;
    const auto& def = definition ("oA_mode");
    ag::ui::Choice choice (processor.parameters, def, true);

    const auto items = entriesOf (*choice.box.getRootMenu());
    // Fatal, so the loop below cannot index past the items.
    ASSERT_EQ ((int) items.size(), def.choices.size());
    for (int i = 0; i < def.choices.size(); ++i)
    {
        EXPECT_EQ (items[(size_t) i].text, def.choices[i]);
        EXPECT_EQ (items[(size_t) i].itemId, i + 1);
        EXPECT_EQ (items[(size_t) i].subMenu, nullptr);
    }
}

//==============================================================================
TEST (WidgetKitHelp, EachWidgetExplainsItselfAndItsControl)
{
    AmbergroveProcessor processor;
    auto& tree = processor.parameters;
    const auto& pos = definition ("oA_pos");
    const auto& mode = definition ("oA_mode");
    const auto& on = definition ("oA_on");

    ag::ui::Knob knob (tree, pos);
    ag::ui::Bar bar (tree, pos);
    ag::ui::Choice choice (tree, mode, true);
    ag::ui::Toggle toggle (tree, on);

    // Holds references to the widgets above, so a row reads the help a widget has now. A knob adds
    // the hint on resetting, and a bar gives the help without the parameter's name.
    const struct
    {
        const char* name;
        const juce::Component& widget;
        const juce::Component& inner;
        juce::String expected;
    } cases[] = {
        { "knob", knob, knob.slider, pos.name + ": " + pos.help + "  (Double-click to reset.)" },
        { "bar", bar, bar.slider, pos.help },
        { "choice", choice, choice.box, mode.name + ": " + mode.help },
        { "toggle", toggle, toggle.button, on.name + ": " + on.help },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two empty strings would compare equal, so the expected text must have content first.
        EXPECT_FALSE (c.expected.isEmpty());
        EXPECT_EQ (ag::ui::getHelp (c.widget), c.expected);
        // The mouse is over the inner slider, box or button when the widget is pointed at, so that
        // part needs the same text as the widget around it.
        EXPECT_EQ (ag::ui::getHelp (c.inner), c.expected);
    }
    EXPECT_EQ (toggle.button.getButtonText(), on.label);
}

TEST (WidgetKitControls, ResizedLaysOutTheParts)
{
    AmbergroveProcessor processor;
    auto& tree = processor.parameters;

    ag::ui::Knob knob (tree, definition ("oA_pos"));
    knob.setSize (60, 70);
    // The caption takes the bottom 14 pixels and the slider the 56 left of 70.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 60, 56));
    EXPECT_EQ (knob.caption.getBounds(), juce::Rectangle<int> (0, 56, 60, 14));

    ag::ui::Choice captioned (tree, definition ("oA_mode"), true);
    captioned.setSize (100, 50);
    EXPECT_EQ (captioned.caption.getBounds(), juce::Rectangle<int> (0, 0, 100, 14));
    // The box is 24 high and centred in what the caption leaves: 14 + (50 - 14 - 24) / 2 = 20.
    // Without a caption, in a height of 30, it sits at (30 - 24) / 2 = 3.
    EXPECT_EQ (captioned.box.getBounds(), juce::Rectangle<int> (0, 20, 100, 24));

    ag::ui::Choice bare (tree, definition ("oA_mode"), false);
    bare.setSize (100, 30);
    EXPECT_EQ (bare.box.getBounds(), juce::Rectangle<int> (0, 3, 100, 24));

    ag::ui::Toggle toggle (tree, definition ("oA_on"));
    toggle.setSize (80, 40);
    // Centred at its height of 24: (40 - 24) / 2 = 8.
    EXPECT_EQ (toggle.button.getBounds(), juce::Rectangle<int> (0, 8, 80, 24));

    ag::ui::Bar bar (tree, definition ("oA_pos"));
    bar.setSize (90, 16);
    EXPECT_EQ (bar.slider.getBounds(), bar.getLocalBounds());
}

//==============================================================================
TEST (WidgetKitPainting, PanelPaintsItsBodyAndTitleStrip)
{
    ag::ui::OrangeChromeLook look;
    ag::ui::Panel panel ("Filter");
    panel.setSize (200, 100);
    // Both start out true, so a call that left them alone would fail the test. The panel has to
    // let clicks through, for itself and for any children.
    bool self = true, children = true;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    const auto image = snapshot (panel, look);
    EXPECT_EQ (image.getPixelAt (100, 60).getARGB(), 0xffdee1e4u);
    EXPECT_EQ (image.getPixelAt (12, 15).getARGB(), 0xff141518u); // padding left of the title text
    EXPECT_EQ (image.getPixelAt (0, 50).getAlpha(), 0);           // outside the rounded plate
}

TEST (WidgetKitPainting, KnobArcFollowsValueAndPolarity)
{
    AmbergroveProcessor processor;
    ag::ui::OrangeChromeLook look;

    // Knob 80 x 94: slider 80 x 80, knob bounds (2, 2, 76, 76), arc radius about 27 around (40, 40),
    // so (12, 40) lies on the arc at nine o'clock, between the start angle and twelve o'clock.
    const struct
    {
        const char* id;
        float value;
        bool enabled;
        bool orangeAtNine;
    } cases[] = {
        { "oA_pos", 1.0f, true, true },  { "oA_pos", 0.0f, true, false }, { "oA_pan", 0.0f, true, false },
        { "oA_pan", -1.0f, true, true }, { "oA_pan", 1.0f, true, false }, { "oA_pos", 1.0f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value) + (c.enabled ? "" : " disabled"));
        ag::ui::Knob knob (processor.parameters, definition (c.id));
        knob.setSize (80, 94);
        // The cases share one processor, so a new knob starts at whatever the case before left in
        // the parameter; this sets it for the case at hand.
        knob.slider.setValue (c.value, juce::sendNotificationSync);
        knob.setEnabled (c.enabled);

        const auto pixel = snapshot (knob, look).getPixelAt (12, 40);
        // A disabled arc keeps its hue and loses alpha, so it still has to count as orange; the
        // alpha is checked apart from the colour.
        EXPECT_EQ (isOrange (pixel), c.orangeAtNine) << pixel.toDisplayString (true);
        if (c.orangeAtNine)
        {
            // Accent at 0.45 alone would be about 115 of 255; the track showing through below
            // brings it to about 137. The tolerance of 6 leaves room for blending and rounding.
            EXPECT_NEAR (pixel.getAlpha(), c.enabled ? 255 : 137, 6); // 0.45 of accent over the faint track
        }
    }
}

TEST (WidgetKitPainting, KnobsTooSmallToReadPaintNothing)
{
    ag::ui::OrangeChromeLook look;
    // After the 2-pixel inset, 8 / 0.74 (about 10.8) pixels is the smallest knob drawn.
    const struct
    {
        int width, height;
        // The smaller side decides: 14 less 2 at each side is 10, and 10 * 0.74 = 7.4 is under 8.
        // With 15 it is 11 * 0.74 = 8.14, just enough to draw.
        bool blank;
    } cases[] = { { 14, 14, true }, { 40, 14, true }, { 15, 15, false }, { 15, 40, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        // A plain slider, not a Knob: the limit belongs to the look's drawing and so holds for any
        // rotary slider.
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (isBlank (snapshot (slider, look)), c.blank);
    }
}

TEST (WidgetKitPainting, BarFillsFromTheMiddleWhenBipolar)
{
    AmbergroveProcessor processor;
    ag::ui::OrangeChromeLook look;

    // Bar 200 x 20: the trough spans about x 1..199, y 5..15.
    const struct
    {
        const char* id;
        float value;
        // Read at x = 60 and x = 140, on either side of the middle at 100. Pan at 1 fills the
        // right half alone and at 0 neither, while position at 1 fills from the left end across
        // both.
        bool leftFilled, rightFilled;
    } cases[] = {
        { "oA_pan", 1.0f, false, true }, { "oA_pan", -1.0f, true, false }, { "oA_pan", 0.0f, false, false },
        { "oA_pos", 1.0f, true, true },  { "oA_pos", 0.0f, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        ag::ui::Bar bar (processor.parameters, definition (c.id));
        bar.setSize (200, 20);
        bar.slider.setValue (c.value, juce::sendNotificationSync);

        const auto image = snapshot (bar, look);
        // A filled trough shows the accent and an empty one the ink colour, so a half that should
        // be empty is checked for its own colour and not just for lacking orange.
        const auto expected = [] (bool filled)
        { return (filled ? ag::ui::palette::accent : ag::ui::palette::ink).getARGB(); };
        EXPECT_EQ (image.getPixelAt (60, 10).getARGB(), expected (c.leftFilled));
        EXPECT_EQ (image.getPixelAt (140, 10).getARGB(), expected (c.rightFilled));
        EXPECT_EQ (image.getPixelAt (100, 2).getAlpha(), 0); // above the trough
    }
}

TEST (WidgetKitPainting, ButtonsAreOrangeWhenOnOrAccented)
{
    const auto accentFill = ag::ui::palette::accentFill.getARGB();

    const struct
    {
        bool on, highlighted;
        // With the mouse over it, the lit button is the same fill made 0.12 brighter, so hover
        // stays visible on a button that is on.
        juce::uint32 centre;
    } drawn[] = { { true, false, accentFill }, { true, true, ag::ui::palette::accentFill.brighter (0.12f).getARGB() } };
    for (const auto& c : drawn)
    {
        const auto image = paint (60, 30,
                                  [&] (juce::Graphics& g) {
                                      ag::ui::drawChromeButton (g, { 0, 0, 60, 28 }, c.on, c.highlighted, false, 4.0f);
                                  });
        EXPECT_EQ (image.getPixelAt (30, 14).getARGB(), c.centre);
    }

    const auto off = paint (60, 30,
                            [] (juce::Graphics& g) {
                                ag::ui::drawChromeButton (g, { 0, 0, 60, 28 }, false, false, false, 4.0f);
                            });
    const auto centre = off.getPixelAt (30, 14);
    EXPECT_EQ (centre.getAlpha(), 255);
    // A range, not one value: the face of an unlit button must be dark and opaque, but its exact
    // shade at the middle is left open.
    EXPECT_GE (centre.getRed(), 0x17);
    EXPECT_LE (centre.getRed(), 0x26);
    EXPECT_EQ (off.getPixelAt (30, 4).getARGB(), 0xff55595fu); // the grip of a tall, wide button

    // The same width, three pixels lower: at 25 high the grip must be gone, where at 28 it was
    // drawn.
    const auto small = paint (60, 30,
                              [] (juce::Graphics& g) {
                                  ag::ui::drawChromeButton (g, { 0, 0, 60, 25 }, false, false, false, 4.0f);
                              });
    EXPECT_NE (small.getPixelAt (30, 4).getARGB(), 0xff55595fu);

    // Through the look: toggle state or the `accent` property turns a button on; false does not.
    ag::ui::OrangeChromeLook look;
    const struct
    {
        const char* name;
        juce::var accent;
        bool toggled, orange;
    } buttons[] = {
        { "plain", juce::var(), false, false },
        { "accent true", true, false, true },
        { "accent false", false, false, false },
        { "toggled", juce::var(), true, true },
    };
    for (const auto& c : buttons)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button;
        button.setSize (80, 30);
        // A void value leaves the property unset, so "plain" tests a button without it and "accent
        // false" one that has it set to false. Here the value counts, unlike `wide` in the flow
        // layout.
        if (!c.accent.isVoid())
            button.getProperties().set ("accent", c.accent);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // The button has no text, so this pixel shows the bare fill and can be compared exactly.
        EXPECT_EQ (snapshot (button, look).getPixelAt (20, 16).getARGB() == accentFill, c.orange);
    }
}

TEST (WidgetKitPainting, GrainIsFaintHorizontalStreaks)
{
    const auto& grain = ag::ui::grainTexture();
    ASSERT_EQ (grain.getWidth(), 256);
    ASSERT_EQ (grain.getHeight(), 256);
    // The same address twice: the texture is made once and shared, not built again for each call.
    EXPECT_EQ (&grain, &ag::ui::grainTexture());

    double alongRows = 0.0, acrossRows = 0.0;
    int maxAlpha = 0;
    // Light grain counts as plus its alpha and dark grain as minus, so a light pixel at 0.05
    // beside a dark one at 0.05 differs by 0.10 and not by nothing.
    auto signedValue = [&] (int x, int y)
    {
        const auto c = grain.getPixelAt (x, y);
        return (c.getBrightness() > 0.5f ? 1.0 : -1.0) * c.getFloatAlpha();
    };
    // Stops one short of the 256 rows and columns because the neighbours at x + 1 and y + 1 are
    // read too.
    for (int y = 0; y < 255; ++y)
        for (int x = 0; x < 255; ++x)
        {
            maxAlpha = std::max (maxAlpha, (int) grain.getPixelAt (x, y).getAlpha());
            alongRows += std::abs (signedValue (x + 1, y) - signedValue (x, y));
            acrossRows += std::abs (signedValue (x, y + 1) - signedValue (x, y));
        }

    EXPECT_LE (maxAlpha, 18); // at most 0.07 of black
    EXPECT_GT (maxAlpha, 0);
    // Streaks change little along a row and a lot from one row to the next. Plain noise would give
    // two sums of about the same size, so a factor of more than two is asked for.
    EXPECT_LT (alongRows * 2.0, acrossRows);
}

TEST (WidgetKitPainting, ToggleLedLightsWhenOn)
{
    AmbergroveProcessor processor;
    ag::ui::OrangeChromeLook look;

    // Toggle 100 x 24: the LED is a 12-pixel circle around (10, 12).
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        ag::ui::Toggle toggle (processor.parameters, definition ("oA_on"));
        toggle.setSize (100, 24);
        // No notification, so the parameter stays as it is and the LED is shown to follow the
        // button's own state.
        toggle.button.setToggleState (on, juce::dontSendNotification);
        const auto expected = on ? ag::ui::palette::accent : ag::ui::palette::ink;
        EXPECT_EQ (snapshot (toggle, look).getPixelAt (10, 12).getARGB(), expected.getARGB());
    }
}

//==============================================================================
namespace
{
// Component and timer in one object, which is why it is passed twice to TimerWhileShowing: once as
// what is watched and once as what is started and stopped.
struct CountingView : juce::Component, juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST (WidgetKitTimerWhileShowing, RunsOnlyWhileTheComponentIsOnScreen)
{
    juce::Component window, page;
    CountingView view;
    window.setSize (200, 100);
    page.setBounds (0, 0, 200, 100);
    view.setBounds (10, 10, 50, 50);
    page.addAndMakeVisible (view);
    window.addAndMakeVisible (page);
    // Declared after the view and so destroyed before it, which keeps the view it refers to alive
    // for its whole life. The view is visible in a visible page, but the window is not on the
    // desktop, so it does not count as showing.
    ag::ui::TimerWhileShowing poll (view, view, 40, ag::ui::TimerWhileShowing::OnShow::tick);
    EXPECT_FALSE (view.isTimerRunning()) << "a window that is not on screen polls nothing";

    // From here on the checks need a window that really shows, so without a display the test is
    // skipped, not failed.
    if (!ag::test::putOnDesktop (window))
        GTEST_SKIP() << "needs a display";
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 40);
    EXPECT_EQ (view.ticks, 1) << "coming into view catches up at once";

    page.setVisible (false);
    EXPECT_FALSE (view.isTimerRunning()) << "a hidden parent stops it";
    page.setVisible (true);
    EXPECT_TRUE (view.isTimerRunning());
    // Coming back into view ticks once more: one tick for the first showing and one for this.
    EXPECT_EQ (view.ticks, 2);

    view.setVisible (false);
    EXPECT_FALSE (view.isTimerRunning());
    view.setVisible (true);

    // Moved to a page that is hidden, then that page shown.
    juce::Component otherPage;
    otherPage.setBounds (0, 0, 200, 100);
    // addChildComponent leaves the page hidden. The next line moves the view over from the old
    // page, and the timer has to stop although the view itself stays visible.
    window.addChildComponent (otherPage);
    otherPage.addAndMakeVisible (view);
    EXPECT_FALSE (view.isTimerRunning());
    otherPage.setVisible (true);
    EXPECT_TRUE (view.isTimerRunning());

    // A frame view waits its first period: showing repaints it anyway.
    CountingView frame;
    frame.setBounds (60, 10, 50, 50);
    // Without the last argument showing starts the timer but makes no immediate tick, which the
    // count of 0 below confirms.
    ag::ui::TimerWhileShowing framePoll (frame, frame, 25);
    page.addAndMakeVisible (frame);
    EXPECT_TRUE (frame.isTimerRunning());
    EXPECT_EQ (frame.ticks, 0);

    // The two views sit on different pages, so one change at the top has to reach the timers
    // through both branches.
    window.setVisible (false);
    EXPECT_FALSE (view.isTimerRunning()) << "a hidden window stops them all";
    EXPECT_FALSE (frame.isTimerRunning());
    window.removeFromDesktop();
}
