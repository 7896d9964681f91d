// The MIX and FX pages: their geometry at the design size, every widget bound to the parameter
// its place names, showing one effects rack at a time, and loading impulse responses.

#include "EditorTestSupport.h"
#include "editor/ui/Palette.h"
#include "engine/SampleFixtures.h"
#include "support/TestSupport.h"

#include "editor/pages/FxPage.h"
#include "editor/pages/MixPage.h"
#include "editor/ui/Panel.h"
#include "editor/ui/Widgets.h"

#include <cmath>

namespace juce
{
// Readable failures for bounds.
template <typename T>
void PrintTo (const Rectangle<T>& r, std::ostream* out)
{
    *out << r.toString();
}
} // namespace juce

namespace
{
using ag::test::EditorFixture;

// One expected position. The bounds are in the coordinates of the component's parent, as getBounds
// gives them, and the text names the widget in a failure.
struct Placement
{
    juce::String what;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

// A null component ends this helper at once, because ASSERT returns from the function it stands
// in, but the calling test goes on. Wrong bounds are only recorded, so one run reports every
// misplaced widget.
void expectPlacements (const std::vector<Placement>& placements)
{
    for (const auto& p : placements)
    {
        ASSERT_NE (p.component, nullptr) << p.what;
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.what;
    }
}

// Checks that widget is the kind of widget the parameter table gives id, and that it moves with
// the parameter and no other: the parameter is set to a value away from its default and the
// widget must show it.
void expectBoundTo (AmbergroveProcessor& processor, juce::Component* widget, const juce::String& id)
{
    SCOPED_TRACE (id.toStdString());
    const auto& table = ag::getParameterTable();
    const auto found = table.idMap.find (id);
    ASSERT_NE (found, table.idMap.end()) << "not in the parameter table";
    // The map gives an id's index into the entries, and the entry supplies the kind, range,
    // choices and default used below.
    const auto& def = table.entries[(size_t) found->second];
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr);

    // A Bool flips, and a Choice takes the next item, wrapping from the last to the first. A
    // number goes to 0.8 of its normalised range if its default lies below 0.5, else to 0.2, so
    // before snapping it moves by at least 0.3. On a linear range of 0 to 1, a default of 0.7
    // gives 0.2.
    const float target = def.kind == ag::ParameterKind::Bool ? (def.defaultValue > 0.5f ? 0.0f : 1.0f)
                         : def.kind == ag::ParameterKind::Choice
                             ? (float) (((int) def.defaultValue + 1) % def.choices.size())
                             : def.range.snapToLegalValue (def.range.convertFrom0to1 (
                                   def.range.convertTo0to1 (def.defaultValue) < 0.5f ? 0.8f : 0.2f));
    // Away from the default and back, so a widget on another, unmoving parameter cannot pass.
    for (const float value : { target, def.defaultValue })
    {
        // The host call takes a normalised value, hence the conversion. The widget is read
        // straight afterwards with no messages pumped, so it has to follow the parameter
        // synchronously on this thread. The second pass leaves the parameter at its default for
        // the next check.
        parameter->setValueNotifyingHost (def.range.convertTo0to1 (value));
        // The widget is compared with the value the processor now holds, in plain units, so
        // rounding on the way through the normalised range does not count against it.
        const float plain = processor.parameters.getRawParameterValue (id)->load();
        switch (def.kind)
        {
            case ag::ParameterKind::Bool:
            {
                auto* toggle = dynamic_cast<ag::ui::Toggle*> (widget);
                ASSERT_NE (toggle, nullptr);
                EXPECT_EQ (toggle->button.getToggleState(), plain > 0.5f);
                break;
            }
            case ag::ParameterKind::Choice:
            {
                auto* choice = dynamic_cast<ag::ui::Choice*> (widget);
                ASSERT_NE (choice, nullptr);
                // The box's item index counts from zero, like the parameter's value, whereas
                // ComboBox item ids cannot be zero.
                EXPECT_EQ (choice->box.getSelectedItemIndex(), juce::roundToInt (plain));
                break;
            }
            case ag::ParameterKind::Float:
            case ag::ParameterKind::Int:
            {
                // A number may be shown by either widget. At most one cast needs to succeed, and
                // the reading below comes from the slider of the one that did.
                auto* knob = dynamic_cast<ag::ui::Knob*> (widget);
                auto* bar = dynamic_cast<ag::ui::Bar*> (widget);
                ASSERT_TRUE (knob != nullptr || bar != nullptr);
                // The tolerance is a thousandth of the parameter's range, so wide and narrow
                // ranges are judged alike: a range of 200 units allows 0.2.
                EXPECT_NEAR ((knob != nullptr ? knob->slider : bar->slider).getValue(), plain,
                             1.0e-3 * (def.range.end - def.range.start));
                break;
            }
        }
    }
    // If snapping or a list with a single choice had brought the target back to the default, both
    // passes would have set the same value and proved nothing.
    EXPECT_NE (target, def.defaultValue);
}

// Relies on the editor keeping this page at index 2. The page is not brought to the front, since
// bounds and bindings can be read without that.
struct MixPageFixture : EditorFixture
{
    MixPage& page() { return *dynamic_cast<MixPage*> (editor->pages[2]); }
};

struct FxPageFixture : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->showPage (3);
    }

    FxPage& page() { return *dynamic_cast<FxPage*> (editor->pages[3]); }

    // triggerClick only posts a message, so the button's handler has not run when it returns.
    // Pumping the queue lets it run before the caller looks at the result.
    void click (juce::Button& button)
    {
        button.triggerClick();
        ag::test::pumpMessages (20);
    }

    // Which racks' widgets are showing, and how many of them.
    std::array<int, 3> visibleWidgets()
    {
        // The counts start at zero and use each widget's own visibility flag, which isVisible
        // reports without regard to its parents. They therefore tell the racks apart, not whether
        // the page itself is on screen.
        std::array<int, 3> counts{};
        for (size_t r = 0; r < 3; ++r)
            for (const auto& unit : page().rackControls[r])
                for (auto* widget : unit)
                    counts[r] += widget->isVisible() ? 1 : 0;
        return counts;
    }
};

using MixPageLayout = MixPageFixture;
using MixPageBindings = MixPageFixture;
using FxPageLayout = FxPageFixture;
using FxPageRacks = FxPageFixture;
using FxPageImpulse = FxPageFixture;

// Each row lists one unit's keys in the order of its widgets in rackControls, without the rack's
// prefix. Shorter rows are filled up with null pointers, which is where the loop over them stops;
// the last two rows use all eight places and have no null.
const char* const fxUnitKeys[9][8] = {
    { "dist_on", "dist_mode", "dist_drive", "dist_tone", "dist_mix" },
    { "shift_on", "shift_mode", "shift_amt", "shift_mix" },
    { "chor_on", "chor_rate", "chor_depth", "chor_mix" },
    { "phas_on", "phas_rate", "phas_depth", "phas_fb", "phas_mix" },
    { "dly_on", "dly_mode", "dly_time", "dly_fb", "dly_tone", "dly_mix" },
    { "rev_on", "rev_type", "rev_size", "rev_damp", "rev_width", "rev_mix" },
    { "eq_on", "eq_low", "eq_mid", "eq_midf", "eq_high" },
    { "comp_on", "comp_mode", "comp_thresh", "comp_ratio", "comp_amt", "comp_atk", "comp_rel", "comp_gain" },
    { "util_on", "util_ms", "util_gain", "util_pan", "util_width", "util_mono", "util_hp", "util_lp" },
};
} // namespace

TEST_F (MixPageLayout, TheDeskAndTheLowerBandSitWhereTheDesignPutsThem)
{
    // Every number below is in page units at this size, so a page of another size would make each
    // of them fail for the same reason.
    ASSERT_EQ (editor->pages[2]->getBounds(), juce::Rectangle<int> (0, 100, 1200, 620));
    auto& p = page();
    // Rows are the mixer's columns from left to right, so 0 is OSC A and 3 is SUB. Within a source
    // column the widgets run on, level, pan, route, bus, and then the extras.
    const auto& oscA = p.rows[0].controls;
    const auto& sub = p.rows[3].controls;
    const auto& filter1 = p.filterControls[0];

    // The lower band is built from cells with gaps of 4. A filter's type takes two cells, 100 + 4
    // + 100 = 204, so the cutoff starts at 18 + 204 + 4 = 226. Filter 2 repeats filter 1 shifted
    // by 440, which is a panel's 432 plus a gap of 8.
    std::vector<Placement> placements{
        { "mixer panel", p.mixerPanel, { 8, 8, 1184, 300 } },
        { "OSC A caption", p.rows[0].caption, { 16, 36, 161, 18 } },
        { "OSC A on", oscA[0], { 36, 54, 121, 24 } },
        { "OSC A level", oscA[1], { 16, 78, 80, 78 } },
        { "OSC A pan", oscA[2], { 96, 78, 81, 78 } },
        { "OSC A route", oscA[3], { 18, 157, 157, 38 } },
        { "OSC A bus", oscA[4], { 18, 197, 157, 38 } },
        { "SUB shape", sub[5], { 519, 237, 157, 38 } },
        { "SUB octave", sub[6], { 519, 277, 157, 22 } },
        { "filter 1", p.filterPanels[0], { 8, 316, 432, 296 } },
        { "filter 2", p.filterPanels[1], { 448, 316, 432, 296 } },
        { "voice panel", p.voicePanel, { 888, 316, 304, 296 } },
        { "filter 1 type", filter1[0], { 18, 346, 204, 120 } },
        { "filter 1 cutoff", filter1[1], { 226, 346, 100, 120 } },
        { "filter 1 res", filter1[2], { 330, 346, 100, 120 } },
        { "filter 1 drive", filter1[3], { 18, 470, 100, 120 } },
        { "filter 1 mix", filter1[6], { 330, 470, 100, 120 } },
        { "filter 2 type", p.filterControls[1][0], { 458, 346, 204, 120 } },
        { "routing", p.voiceControls[0], { 898, 346, 188, 61 } },
        { "mono", p.voiceControls[1], { 1090, 346, 92, 61 } },
        { "legato", p.voiceControls[2], { 898, 411, 92, 61 } },
    };

    // Columns are 161 wide and 167 apart, which leaves 6 between them. The last starts at 16 + 6 x
    // 167 = 1018 and ends at 1179, inside the panel's right edge at 1192.
    const int columnX[] = { 16, 183, 350, 517, 684, 851, 1018 };
    const char* const captions[] = { "OSC A", "OSC B", "OSC C", "SUB", "NOISE", "FILTER 1", "FILTER 2" };
    for (int c = 0; c < 7; ++c)
    {
        placements.push_back (
            { juce::String (captions[c]) + " caption", p.rows[(size_t) c].caption, { columnX[c], 36, 161, 18 } });
        placements.push_back (
            { juce::String (captions[c]) + " level", p.rows[(size_t) c].controls[1], { columnX[c], 78, 80, 78 } });
        EXPECT_EQ (p.rows[(size_t) c].caption->getText(), captions[c]);
        EXPECT_EQ (p.rows[(size_t) c].caption->getJustificationType(), juce::Justification::centred);
    }
    expectPlacements (placements);
    EXPECT_EQ (p.rows[5].controls.size(), 4u) << "a filter output has no route";
    EXPECT_EQ (p.mixerPanel->title, "Mixer  -  route each source to a filter and an FX bus");
    EXPECT_EQ (p.filterPanels[1]->title, "Filter 2");
    EXPECT_EQ (p.voicePanel->title, "Voice & routing");

    editor->showPage (2);
    ag::test::keepShot (ag::test::snapshotOf (p), "mix-page");
}

// With so little height the octave's caption is hidden and its box takes all 22 units. Checking
// only the outer bounds would miss a caption that squeezed the control down to nothing.
TEST_F (MixPageLayout, TheWidgetsAtTheMixersFootStayVisibleAndUsable)
{
    auto& p = page();
    // SUB's octave and NOISE's tone get the 24 units left at the panel's foot.
    const auto* octave = dynamic_cast<ag::ui::Choice*> (p.rows[3].controls[6]);
    const auto* tone = dynamic_cast<ag::ui::Bar*> (p.rows[4].controls[6]);
    ASSERT_NE (octave, nullptr);
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (p.rows[3].controls[6]->getHeight(), 22);
    EXPECT_FALSE (octave->caption.isVisible());
    EXPECT_EQ (octave->box.getHeight(), 22) << "a box a person can read and click";
    EXPECT_EQ (tone->slider.getHeight(), 22);
    const auto image = ag::test::snapshotOf (p);
    // The slider sits inside the bar, so its own coordinates must be converted to the page's
    // before they can address a pixel in the page's picture.
    const auto toneCentre = p.getLocalArea (&tone->slider, tone->slider.getLocalBounds()).getCentre();
    const auto pixel = image.getPixelAt (toneCentre.x - 20, toneCentre.y);
    EXPECT_TRUE (pixel == ag::ui::palette::ink || pixel == ag::ui::palette::accent)
        << "the bar shows: " << pixel.toDisplayString (false);
}

TEST_F (MixPageBindings, EveryWidgetDrivesTheParameterOfItsPlace)
{
    auto& p = page();
    // An id is the column's prefix plus the key at the widget's index, for example "oA_" and
    // "level". The filter columns have no route, so their bus is at index 3 instead of 4.
    const std::vector<std::pair<const char*, std::vector<const char*>>> columns{
        { "oA_", { "on", "level", "pan", "route", "bus" } },
        { "oB_", { "on", "level", "pan", "route", "bus" } },
        { "oC_", { "on", "level", "pan", "route", "bus" } },
        { "sub_", { "on", "level", "pan", "route", "bus", "shape", "oct" } },
        { "noise_", { "on", "level", "pan", "route", "bus", "type", "tone" } },
        { "f1_", { "on", "level", "pan", "bus" } },
        { "f2_", { "on", "level", "pan", "bus" } },
    };
    for (size_t c = 0; c < columns.size(); ++c)
    {
        // Equal sizes keep the indexing below in range and also reveal an extra widget that no key
        // accounts for.
        ASSERT_EQ (p.rows[c].controls.size(), columns[c].second.size());
        for (size_t k = 0; k < columns[c].second.size(); ++k)
            expectBoundTo (*processor, p.rows[c].controls[k], juce::String (columns[c].first) + columns[c].second[k]);
    }

    // The panels number their filters from 1, so n = 0 and k = 1 give "f1_cutoff". These ids share
    // the prefix of the mixer's filter columns, but no key appears in both lists.
    const char* const filterKeys[] = { "type", "cutoff", "res", "drive", "key", "env", "mix" };
    for (size_t n = 0; n < 2; ++n)
    {
        ASSERT_EQ (p.filterControls[n].size(), 7u);
        for (size_t k = 0; k < 7; ++k)
            expectBoundTo (*processor, p.filterControls[n][k], "f" + juce::String (n + 1) + "_" + filterKeys[k]);
    }

    const char* const voiceIds[] = { "f_routing", "mono", "legato", "mpe", "poly", "glide", "drift", "velo", "bend" };
    ASSERT_EQ (p.voiceControls.size(), 9u);
    for (size_t k = 0; k < 9; ++k)
        expectBoundTo (*processor, p.voiceControls[k], voiceIds[k]);
}

TEST_F (FxPageLayout, NineUnitsInProcessingOrderWithTheirSwitchesInTheTitleRow)
{
    auto& p = page();
    ASSERT_EQ (p.getBounds(), juce::Rectangle<int> (0, 100, 1200, 620));
    // The master rack is the one showing when the page opens, which is why its widgets are the
    // ones measured.
    const auto& master = p.rackControls[2];

    // Cells are 70 wide and 74 apart, and a mode spans two: 70 + 4 + 70 = 144. Five cells fill a
    // row, so the delay's mode, time, feedback and tone use up the first one and its mix starts
    // the second, at 264 + 72 + 4 = 340.
    std::vector<Placement> placements{
        { "BUS A", p.rackButtons[0], { 8, 8, 110, 30 } },
        { "BUS B", p.rackButtons[1], { 124, 8, 110, 30 } },
        { "MASTER", p.rackButtons[2], { 240, 8, 110, 30 } },
        { "flow caption", p.flowCaption, { 356, 8, 836, 30 } },
        { "distortion on", master[0][0], { 299, 45, 86, 20 } },
        // Mode choices span two cells so that their longest items read in full; where that
        // fills the first row, the unit's last widgets move to a second.
        { "distortion mode", master[0][1], { 16, 72, 144, 76 } },
        { "distortion drive", master[0][2], { 164, 72, 70, 76 } },
        { "delay mode", master[4][1], { 413, 264, 144, 72 } },
        { "delay mix", master[4][5], { 413, 340, 70, 72 } },
        { "reverb type", master[5][1], { 810, 264, 144, 72 } },
        // Beside the impulse button, which then needs no band of its own.
        { "reverb mix", master[5][5], { 810, 340, 70, 72 } },
        { "impulse button", p.loadImpulseButton, { 997, 390, 186, 22 } },
        { "compressor on", master[7][0], { 696, 429, 86, 20 } },
        { "compressor release", master[7][6], { 487, 532, 70, 72 } },
        { "compressor attack", master[7][5], { 413, 532, 70, 72 } },
        { "compressor gain", master[7][7], { 561, 532, 70, 72 } },
        { "utility lp", master[8][7], { 958, 532, 70, 72 } },
    };
    const char* const titles[] = { "Distortion", "Frequency Shifter", "Chorus", "Phaser", "Delay", "Reverb",
                                   "EQ",         "Compressor",        "Utility" };
    // Units fill a grid of three by three, row by row, with gaps of 8. The compressor, u = 7,
    // lands in column 1 and row 2: x = 8 + 397 = 405, y = 44 + 2 x 192 = 428.
    for (int u = 0; u < 9; ++u)
    {
        placements.push_back (
            { titles[u], p.unitPanels[(size_t) u], { 8 + (u % 3) * 397, 44 + (u / 3) * 192, 389, 184 } });
        EXPECT_EQ (p.unitPanels[(size_t) u]->title, titles[u]);
    }
    expectPlacements (placements);

    EXPECT_TRUE (p.rackButtons[2]->getToggleState()) << "the page opens on the master rack";
    EXPECT_EQ (p.loadImpulseButton->getButtonText(), "IR: Built-in Hall");
    ag::test::keepShot (ag::test::snapshotOf (p), "fx-page");
}

TEST_F (FxPageRacks, ARackButtonShowsExactlyThatRacksWidgetsBoundToItsParameters)
{
    auto& p = page();
    const char* const prefixes[] = { "fxA_", "fxB_", "fxM_" };
    // This runs before any rack button is clicked, so widgets of the two hidden racks must follow
    // their parameters as well.
    for (size_t r = 0; r < 3; ++r)
        for (size_t u = 0; u < 9; ++u)
        {
            size_t k = 0;
            for (; k < 8 && fxUnitKeys[u][k] != nullptr; ++k)
            {
                ASSERT_LT (k, p.rackControls[r][u].size());
                expectBoundTo (*processor, p.rackControls[r][u][k], juce::String (prefixes[r]) + fxUnitKeys[u][k]);
            }
            // After the loop k is the number of keys the unit has, so a surplus widget fails here,
            // while a missing one has already stopped the test.
            EXPECT_EQ (p.rackControls[r][u].size(), k);
        }

    // The 51 is the number of keys in the table: 5 + 4 + 4 + 5 + 6 + 6 + 5 + 8 + 8.
    EXPECT_EQ (visibleWidgets(), (std::array<int, 3>{ 0, 0, 51 }));
    // The first click leaves the master rack, and the final 0 returns to a rack that was shown and
    // hidden before.
    for (int r : { 0, 1, 2, 0 })
    {
        // Shown at once, without waiting for the next poll.
        p.rackButtons[r]->triggerClick();
        ag::test::pumpMessages (10);
        // Comparing the whole array also requires the other two racks to show nothing.
        std::array<int, 3> expected{};
        expected[(size_t) r] = 51;
        EXPECT_EQ (visibleWidgets(), expected) << "rack " << r;
        EXPECT_EQ (p.selectedRack, r);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (p.rackButtons[i]->getToggleState(), i == r);
        // The shown rack's widgets take the unit places.
        EXPECT_EQ (p.rackControls[(size_t) r][0][1]->getBounds(), juce::Rectangle<int> (16, 72, 144, 76));
    }
}

TEST_F (FxPageImpulse, ResultsLoadIntoTheRackWhoseButtonWasClicked)
{
    auto& p = page();
    ag::test::ScratchFolder scratch;
    const auto good = scratch.file ("Stone Room.wav");
    // A tenth of a second of stereo at 48 kHz, starting at 0.5 and decaying almost to silence.
    ASSERT_TRUE (ag::test::writeAudioFile (
        good, ag::test::makeAudio (2, 4800, [] (int, int i) { return std::exp (-0.002f * (float) i) * 0.5f; }),
        48000.0));
    const auto broken = scratch.file ("Broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));

    // A marker text: if the handler writes any status for the files below, this is overwritten.
    editor->setStatus ("before");
    // An empty File is what a cancelled chooser returns. The missing file has a proper audio name,
    // so only its absence can rule it out.
    for (const auto& cancelled : { juce::File(), scratch.folder(), scratch.file ("missing.wav") })
        p.makeImpulseResultHandler() (cancelled);
    EXPECT_EQ (editor->statusLabel.getText(), "before") << "a cancel, a folder or a missing file does nothing";

    // The chooser is opened with BUS B shown; the user switches to BUS A before picking.
    click (*p.rackButtons[1]);
    // The handler has to remember the rack shown when it is made, not look it up when it is
    // called. The result must therefore reach rack 1, although rack 0 is selected by then.
    auto handler = p.makeImpulseResultHandler();
    click (*p.rackButtons[0]);
    handler (good);
    EXPECT_EQ (editor->statusLabel.getText(), "Impulse response loaded.");
    EXPECT_EQ (processor->engine->racks[1].getImpulseName(), "Stone Room");
    EXPECT_EQ (processor->engine->racks[0].getImpulseName(), "Built-in Hall");
    // Leaves time for the page to refresh itself, so a label that followed the latest load instead
    // of the shown rack would have changed by now.
    ag::test::pumpMessages (160);
    EXPECT_EQ (p.loadImpulseButton->getButtonText(), "IR: Built-in Hall") << "BUS A is shown";
    click (*p.rackButtons[1]);
    EXPECT_EQ (p.loadImpulseButton->getButtonText(), "IR: Stone Room");

    // A file that is not audio: the reader's message, and the rack keeps its impulse.
    p.makeImpulseResultHandler() (broken);
    EXPECT_NE (editor->statusLabel.getText(), "Impulse response loaded.");
    // The expected text comes from loading the same file directly into the same rack. That is a
    // second failed load, so the name check below covers both attempts.
    EXPECT_EQ (editor->statusLabel.getText(), processor->loadImpulseResponse (1, broken));
    EXPECT_EQ (processor->engine->racks[1].getImpulseName(), "Stone Room");

    // A handler that outlives the window does nothing.
    auto late = p.makeImpulseResultHandler();
    // This destroys the page too, so p must not be used from here on. The scratch folder still
    // exists, so the handler gets a file that would load if the window were open.
    editor.reset();
    late (good);
}
