/*
 * Turns mouse positions into values of one LFO's step grid and draws that grid as bars. Press and
 * drag both go through setCell, which stores one atomic float in the processor's patternData and
 * then calls touch(). paint reads the same cells back, so the picture follows the shared data and
 * not a private copy. Drawing and editing both ask stepCount afresh, so they agree on the cell
 * borders after the step setting changes.
 */
#include "GridEditor.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"

#include <cmath>

GridEditor::GridEditor (AmbergroveProcessor& p) : processor (p)
{
    ag::ui::setHelp (*this,
                     "LFO GRID: click and drag to draw your own LFO shape (set the LFO's SHAPE to 'Grid (Draw)'). "
                     "Right-click to clear.");
}

GridEditor::~GridEditor()
{
    stopTimer();
}

int GridEditor::stepCount() const
{
    // Parameter names count from 1, so lfoIndex 0 reads "l1_steps". A missing parameter gives one
    // step, which keeps the divisions by the count valid.
    const auto* raw = processor.parameters.getRawParameterValue ("l" + juce::String (lfoIndex + 1) + "_steps");
    const float value = raw != nullptr ? raw->load() : 1.0f;
    // Clamp before truncating: a float outside int's range has no integer part to take.
    return (int) juce::jlimit (1.0f, (float) ag::kGridSteps, std::isfinite (value) ? value : 1.0f);
}

void GridEditor::mouseDown (const juce::MouseEvent& event)
{
    setCell (event);
}

void GridEditor::mouseDrag (const juce::MouseEvent& event)
{
    setCell (event);
}

void GridEditor::setCell (const juce::MouseEvent& event)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // With no width or height there is no cell under the pointer, and dividing by the size would
    // put a non-finite value into the grid the audio thread plays.
    if (w <= 0.0f || h <= 0.0f || lfoIndex < 0 || lfoIndex >= ag::kNumLfos)
        return;

    const int steps = stepCount();
    // With 16 steps on a width of 320, x = 50 gives 2.5 and so cell 2. A drag past either side
    // keeps writing the first or last cell.
    const float position = juce::jlimit (0.0f, (float) (steps - 1), event.position.x / w * (float) steps);
    const int cell = juce::jlimit (0, steps - 1, (int) position);
    const float value = event.mods.isRightButtonDown() ? 0.0f : juce::jlimit (0.0f, 1.0f, 1.0f - event.position.y / h);
    // The clamp lets NaN through, because its comparisons with NaN are all false.
    if (!std::isfinite (value))
        return;

    processor.patternData.grids[lfoIndex][cell].store (value);
    processor.patternData.touch();
}

void GridEditor::paint (juce::Graphics& g)
{
    namespace palette = ag::ui::palette;
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (palette::ink);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    if (lfoIndex < 0 || lfoIndex >= ag::kNumLfos)
        return;

    const int steps = stepCount();
    const float c = w / (float) steps;
    for (int i = 0; i < steps; ++i)
    {
        const float v = processor.patternData.grids[lfoIndex][i].load (std::memory_order_relaxed);
        g.setColour (i % 4 == 0 ? palette::accent : palette::accent.withAlpha ((juce::uint8) 0xb2));
        g.fillRect ((float) i * c + 1.0f, (1.0f - v) * h, c - 2.0f, v * h);
    }

    const float live =
        processor.engine != nullptr ? processor.engine->lfoDisplay[lfoIndex].load (std::memory_order_relaxed) : 0.0f;
    g.setColour (juce::Colour (0xfff4f6f9));
    // A live value of 0 sits at mid-height; at height 100, +1 puts the dot's centre at 5 and -1 at
    // 95. The 4 is half the dot's size.
    g.fillEllipse (w - 14.0f, 0.5f * h - 0.45f * h * live - 4.0f, 8.0f, 8.0f);
}
