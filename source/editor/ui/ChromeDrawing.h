#pragma once

// Drawing routines shared by the look, the editor window, the backdrop and the drag tile: the chrome
// knob, the chrome button, the chrome gradient and the brushed-metal grain. Message thread only,
// except the grain image, which any thread may read once made.

#include <juce_gui_basics/juce_gui_basics.h>

#include "Palette.h"

namespace ag::ui
{

// What drawRotarySlider hands to drawChromeKnob.
struct KnobStyle
{
    juce::Colour accent = palette::accent;
    float scale = 0.74f;  // share of the smaller side the knob and its arc use
    bool bipolar = false; // the value arc starts at `centre` instead of the start angle
    float centre = 0.5f;  // proportion of the arc where a bipolar value arc starts
    bool enabled = true;
};

// A vertical steel gradient from a bright top to midSteel at the foot of r.
juce::ColourGradient chromeGradient (juce::Rectangle<float> r);

// A rotary knob seen from above with its value arc. Angles are radians clockwise from twelve
// o'clock. Knobs too small to read (smaller side x scale under 8 px) draw nothing.
void drawChromeKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, float startAngle,
                     float endAngle, const KnobStyle& style);

// A dark chrome button, or an orange one when on.
void drawChromeButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool highlighted, bool down,
                       float cornerSize);

// Builds the 256 x 256 brushed-metal streak image from a fixed seed; every call gives the same pixels.
juce::Image makeGrainTexture();

// The process-wide grain image, made on the first call and kept until the process ends.
const juce::Image& grainTexture();

// Tiles the grain over area (anchored at the context origin, so neighbouring fills line up).
void fillWithGrain (juce::Graphics& g, juce::Rectangle<float> area, float opacity);

} // namespace ag::ui
