#pragma once

// The four parameter widgets, each binding one parameter of the processor's tree, and the factory
// that picks the widget for a parameter's kind. Pages own the widgets; message thread only.
//
// Each widget declares its attachment last, so it is destroyed first and never calls into a
// destroyed control. A definition whose id is not in the tree gets no attachment: the widget is
// still shown and works, but moves nothing.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../../processor/ParameterTable.h"

#include <memory>

namespace ag::ui
{

// An attachment between the tree's parameter with def's id and the slider (no undo manager), or
// null when the tree has no such parameter.
std::unique_ptr<juce::SliderParameterAttachment> makeSliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                                       const ParameterDef& def, juce::Slider& slider);

// What a knob's or bar's value pop-up reads for a plain value of def's parameter: the value rounded
// to a precision its range can tell apart (whole numbers over a range wider than 50, one decimal
// over one wider than 5, else two), and no decimals for an integer parameter. A range skewed
// towards a start at or above zero (times, frequencies, rates) keeps two significant digits near
// that start, up to four decimals, where the knob moves in fine steps. Hosts read the parameter's
// own text instead, which stays the framework's.
juce::String popupText (const ParameterDef& def, double value);

// Caption text of knobs and choices, and of toggles whose text goes under the LED.
juce::Font captionFont();
// A toggle's text beside its LED.
juce::Font toggleFont();

// A rotary chrome knob with its short label underneath. Double-click (or Alt-click) resets it.
// The caption uses the knob's whole width: the narrowest knob cells are only just as wide as the
// longest captions.
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def);

    // Changes the caption without notifying listeners (pages relabel knobs whose role changes).
    void setCaption (const juce::String& text);

    void resized() override;

    juce::Slider slider;
    juce::Label caption;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// A horizontal bar for dense rows; bipolar parameters fill from the middle of the trough.
class Bar : public juce::Component
{
public:
    Bar (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def);

    void resized() override;

    juce::Slider slider;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bar)
};

// A combo box over a choice parameter, with an optional caption above. Wavetable choices (ids
// ending in "table") are grouped by family and destination choices (ids ending in "_dst") by
// parameter group; the grouping never changes which value an item selects.
class Choice : public juce::Component
{
public:
    Choice (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def, bool withCaption);

    // The width at which the box shows every one of its items in full, with the look's font and
    // the room the look leaves its text. Measured once per look: pages ask on every layout.
    int widthForEveryItem();

    void resized() override;

    juce::ComboBox box;
    juce::Label caption;

private:
    // The last measure and the look it was taken with (a look installed on an ancestor later
    // sends no change to the widgets already inside it).
    const juce::LookAndFeel* measuredWith = nullptr;
    int widthForItems = 0;

    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Choice)
};

// An LED toggle labelled with the parameter's short label. Beside the LED when the text fits
// there; in a cell too narrow for that but as tall as a knob's, under the LED in the knobs'
// caption font, so it lines up with the captions of the knobs around it.
class Toggle : public juce::Component
{
public:
    Toggle (juce::AudioProcessorValueTreeState& tree, const ParameterDef& def);

    // The lowest cell that takes the text under the LED: the LED, a gap and a caption line.
    static constexpr int minStackedHeight = 44;

    void resized() override;

    juce::ToggleButton button;

private:
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};

// When widget is a Choice whose items need more than one cell of cellWidth (cells joined by
// gap), gives it the `cells` property with the number of cells that shows every item; other
// widgets are left as they are.
void spanToShowEveryItem (juce::Component& widget, int cellWidth, int gap);

// When widget is a Choice narrower than its longest item needs, widens it to that, but never past
// maxRight (in its parent's coordinates): for a choice at the end of a row with room after it.
void widenToShowEveryItem (juce::Component& widget, int maxRight);

// The widget for parameter id: a Toggle for bools, a Choice for choices (captioned unless compact),
// and a Bar (compact) or Knob for floats and ints. An id the table does not hold gives an empty,
// plain juce::Component, so a page with a stale id still lays out instead of failing.
std::unique_ptr<juce::Component> makeControl (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                              bool compact, const ParameterTable& table);

} // namespace ag::ui
