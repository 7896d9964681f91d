/*
 * Turns parameter definitions into ready-bound controls: makeControl looks an id up in the table
 * and builds the widget for its kind. A widget's constructor fills or styles its inner control,
 * attaches it to the tree's parameter and sets the help text; from then on values pass through the
 * attachment alone. Sliders share prepareSlider, whose pop-up text comes from popupText, while
 * choices get their items from fillChoiceItems. Layout is separate: resized places the parts, and
 * the two functions for showing every item read a choice's measured width so that a page can give
 * it more room.
 */
#include "Widgets.h"

#include "../../processor/ChoiceNames.h"
#include "Help.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace ag::ui
{

namespace
{
bool spansZero (const ParameterDef& def)
{
    // Both comparisons are strict, so a range that only touches zero, such as 0 to 1 or -1 to 0,
    // does not count.
    return def.range.start < 0.0f && def.range.end > 0.0f;
}

int popupDecimals (const ParameterDef& def, double value)
{
    if (def.kind == ParameterKind::Int)
        return 0;
    const double span = (double) (def.range.end - def.range.start);
    const int byRange = span > 50.0 ? 0 : span > 5.0 ? 1 : 2;
    // The logarithm below needs a finite, non-zero value, so those cases leave here together with
    // unskewed ranges and ranges starting below zero.
    if (def.range.skew >= 1.0f || def.range.start < 0.0f || value == 0.0 || !std::isfinite (value))
        return byRange;
    // Decimals needed for two significant digits. On a skewed range of 0 to 10 (byRange 1), 0.034
    // has a floored logarithm of -2, giving 3 decimals; 3.4 gives 1; 440 on a wide range gives -1,
    // which the clamp lifts to 0.
    const int twoSignificant = 1 - (int) std::floor (std::log10 (std::abs (value)));
    return std::clamp (twoSignificant, byRange, 4);
}

// Steps shared by the knob and the bar: value pop-up, bipolar mark, binding and reset.
void prepareSlider (juce::Slider& slider, juce::AudioProcessorValueTreeState& tree, const ParameterDef& def,
                    std::unique_ptr<juce::SliderParameterAttachment>& attachment)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    if (spansZero (def))
        slider.getProperties().set ("bipolar", true);
    // The attachment must come first: its constructor sets the slider's range, text functions and
    // double-click value, and would overwrite the ones set below.
    attachment = makeSliderAttachment (tree, def, slider);
    // Replaces what the attachment installs: the parameter's own text, seven decimals for a float.
    ParameterDef shape;
    // Only the fields popupText reads are copied, and the lambda owns the copy, so def need not
    // outlive the slider. If popupText comes to read another field, copy it here too.
    shape.kind = def.kind;
    shape.range = def.range;
    slider.textFromValueFunction = [shape] (double value) { return popupText (shape, value); };
    slider.setDoubleClickReturnValue (true, (double) def.defaultValue);
}

void styleCaption (juce::Label& caption, const juce::String& text, juce::Justification justification)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (justification);
    caption.setFont (captionFont());
    caption.setColour (juce::Label::textColourId, palette::dimText);
    // Clicks on the caption fall through to the widget behind it.
    caption.setInterceptsMouseClicks (false, false);
}

// Adds one sub-menu per run of equal group names, in order.
class GroupedMenu
{
public:
    explicit GroupedMenu (juce::PopupMenu& rootMenu) : root (rootMenu) {}

    void add (const juce::String& groupName, int itemId, const juce::String& text)
    {
        // Only neighbours are compared: a group name that returns after another group opens a
        // second sub-menu of the same name.
        if (open && groupName != group)
            flush();
        group = groupName;
        open = true;
        current.addItem (itemId, text);
    }

    // Must also be called after the last add, or the final group never reaches the root menu. With
    // nothing open it adds nothing.
    void flush()
    {
        if (open)
            root.addSubMenu (group, current);
        current = {};
        open = false;
    }

private:
    juce::PopupMenu& root;
    juce::PopupMenu current;
    juce::String group;
    bool open = false;
};

void fillChoiceItems (juce::ComboBox& box, const ParameterDef& def, const ParameterTable& table)
{
    // The attachment maps a value to an item by position and item count, sub-menus included. Items
    // must therefore follow the order of the choices with none left out. Ids start at 1 because a
    // combo box reserves 0 for no selection.
    auto& root = *box.getRootMenu();

    if (def.id.endsWith ("table"))
    {
        GroupedMenu menu (root);
        for (int i = 0; i < def.choices.size(); ++i)
        {
            const auto& text = def.choices[i];
            menu.add (i >= kNumFactoryWavetables ? juce::String ("User")
                                                 : text.upToFirstOccurrenceOf (" ", false, false),
                      i + 1, text);
        }
        menu.flush();
    }
    else if (def.id.endsWith ("_dst"))
    {
        // "None" takes position 0, so destination k sits at position k + 1 with id k + 2: the
        // first destination has id 2.
        root.addItem (1, "None");
        GroupedMenu menu (root);
        for (size_t k = 0; k < table.destinations.size(); ++k)
        {
            const auto& target = table.entries[(size_t) table.destinations[k]];
            menu.add (target.group.isEmpty() ? juce::String ("Global") : target.group, (int) k + 2,
                      table.destinationNames[(int) k]);
        }
        menu.flush();
    }
    else
    {
        box.addItemList (def.choices, 1);
    }
}
} // namespace

juce::String popupText (const ParameterDef& def, double value)
{
    const int decimals = popupDecimals (def, value);
    const double scale = std::pow (10.0, decimals);
    // The decimals were chosen from the unrounded value, so 0.0996 with 3 decimals reads 0.100.
    double rounded = std::round (value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.00" for a value just below zero
    return decimals == 0 ? juce::String (juce::roundToInt (rounded)) : juce::String (rounded, decimals);
}

juce::Font captionFont()
{
    return juce::Font (10.5f, juce::Font::bold);
}

juce::Font toggleFont()
{
    return juce::Font (12.0f, juce::Font::bold);
}

std::unique_ptr<juce::SliderParameterAttachment> makeSliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                                       const ParameterDef& def, juce::Slider& slider)
{
    if (auto* parameter = tree.getParameter (def.id))
        return std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);
    return {};
}

//==============================================================================
Knob::Knob (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    prepareSlider (slider, tree, def, attachment);
    styleCaption (caption, def.label, juce::Justification::centred);
    caption.setBorderSize ({ 1, 0, 1, 0 });

    addAndMakeVisible (slider);
    addAndMakeVisible (caption);

    const auto help = def.name + ": " + def.help + "  (Double-click to reset.)";
    setHelp (*this, help);
    setHelp (slider, help);
}

void Knob::setCaption (const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
}

void Knob::resized()
{
    // The caption has first claim on the height: at 60 the slider gets 46, and at 14 or less it
    // gets nothing.
    const int lh = std::min (getHeight(), 14);
    caption.setBounds (0, getHeight() - lh, getWidth(), lh);
    slider.setBounds (0, 0, getWidth(), getHeight() - lh);
}

//==============================================================================
Bar::Bar (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    prepareSlider (slider, tree, def, attachment);
    addAndMakeVisible (slider);

    setHelp (*this, def.help);
    setHelp (slider, def.help);
}

void Bar::resized()
{
    slider.setBounds (getLocalBounds());
}

//==============================================================================
Choice::Choice (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def, bool withCaption)
{
    // The items must exist before the attachment is made, since its constructor selects the
    // current value at once.
    fillChoiceItems (box, def, getParameterTable());

    if (auto* parameter = tree.getParameter (def.id))
        attachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, box, nullptr);

    styleCaption (caption, def.label, juce::Justification::centredLeft);

    addAndMakeVisible (box);
    if (withCaption)
        addAndMakeVisible (caption);

    const auto help = def.name + ": " + def.help;
    setHelp (*this, help);
    setHelp (box, help);
}

int Choice::widthForEveryItem()
{
    auto& look = box.getLookAndFeel();
    if (measuredWith == &look)
        return widthForItems;

    // The look's text room measured on a box of ample width, so a box not laid out yet still
    // reports the right margin.
    juce::ComboBox sample;
    sample.setSize (400, 24);
    juce::Label probe;
    look.positionComboBoxText (sample, probe);
    // Everything the look keeps from the text: if it made the label 370 wide with borders of 5 on
    // both sides, the margin would be 400 - 360 = 40.
    const int margin = sample.getWidth() - probe.getBorderSize().subtractedFrom (probe.getBounds()).getWidth();
    const auto font = look.getComboBoxFont (box);

    float widest = 0.0f;
    // The iterator descends into sub-menus; the entries that open them are skipped because the
    // closed box never shows a group name.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        if (it.getItem().subMenu == nullptr)
            widest = juce::jmax (widest, font.getStringWidthFloat (it.getItem().text));
    widthForItems = (int) std::ceil (widest) + margin;
    measuredWith = &look;
    return widthForItems;
}

void Choice::resized()
{
    int top = 0;
    // A caption that was never added stays invisible, so this also tells whether the widget was
    // built with one.
    if (caption.isVisible())
    {
        top = std::min (getHeight(), 14);
        caption.setBounds (0, 0, getWidth(), top);
    }

    const int left = getHeight() - top;
    const int h = std::min (left, 24);
    // Centres the box in what the caption leaves: at a height of 50 with a caption, 36 remain and
    // the box starts at 14 + 6 = 20.
    box.setBounds (0, top + (left - h) / 2, getWidth(), h);
}

//==============================================================================
Toggle::Toggle (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def)
{
    button.setButtonText (def.label);

    if (auto* parameter = tree.getParameter (def.id))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, button, nullptr);

    addAndMakeVisible (button);

    const auto help = def.name + ": " + def.help;
    setHelp (*this, help);
    setHelp (button, help);
}

void Toggle::resized()
{
    // The look's LED takes 18 and a gap of 4 before the text, and leaves 2 at the right.
    const float besideRoom = (float) (getWidth() - 24);
    // At a width of 60 the text has 36 beside the LED, so a 40 wide label is stacked in a cell 50
    // high but stays beside the LED in one 24 high.
    const bool stacked =
        getHeight() >= minStackedHeight && toggleFont().getStringWidthFloat (button.getButtonText()) > besideRoom;
    button.getProperties().set ("stacked", stacked);

    const int h = stacked ? getHeight() : std::min (getHeight(), 24);
    button.setBounds (0, (getHeight() - h) / 2, getWidth(), h);
}

void spanToShowEveryItem (juce::Component& widget, int cellWidth, int gap)
{
    auto* choice = dynamic_cast<Choice*> (&widget);
    if (choice == nullptr || cellWidth <= 0)
        return;
    const int needed = choice->widthForEveryItem();
    int cells = 1;
    // With cells of 50, a gap of 6 and 150 needed, the widths tried are 50, 106 and 162, giving 3.
    // The search stops at 6 cells even if the longest item needs more.
    while (cells < 6 && cells * cellWidth + (cells - 1) * gap < needed)
        ++cells;
    if (cells > 1)
        widget.getProperties().set ("cells", cells);
    else
        widget.getProperties().remove ("cells");
}

void widenToShowEveryItem (juce::Component& widget, int maxRight)
{
    auto* choice = dynamic_cast<Choice*> (&widget);
    if (choice == nullptr)
        return;
    // Uses the widget's current position and width, so call this after its bounds are set. It only
    // widens: a limit left of the current right edge changes nothing.
    const int width = juce::jmin (choice->widthForEveryItem(), maxRight - widget.getX());
    if (width > widget.getWidth())
        widget.setSize (width, widget.getHeight());
}

//==============================================================================
std::unique_ptr<juce::Component> makeControl (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                              bool compact, const ParameterTable& table)
{
    const auto found = table.idMap.find (id);
    if (found == table.idMap.end())
        return std::make_unique<juce::Component>();

    const auto& def = table.entries[(size_t) found->second];
    // Bool and choice return from the switch; both numeric kinds leave it, and compact alone then
    // decides between bar and knob.
    switch (def.kind)
    {
        case ParameterKind::Bool: return std::make_unique<Toggle> (tree, def);
        case ParameterKind::Choice: return std::make_unique<Choice> (tree, def, !compact);
        case ParameterKind::Float:
        case ParameterKind::Int: break;
    }

    if (compact)
        return std::make_unique<Bar> (tree, def);
    return std::make_unique<Knob> (tree, def);
}

} // namespace ag::ui
