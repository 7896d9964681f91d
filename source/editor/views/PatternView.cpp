/*
 * Each paint looks up the `gate_pat` parameter afresh, picks that pattern's string and fills one
 * cell per character, so the view keeps no copy that could go stale.
 */
#include "PatternView.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../ui/Palette.h"

#include <cmath>

PatternView::PatternView (AmbergroveProcessor& p) : processor (p)
{
    setInterceptsMouseClicks (false, false);
}

PatternView::~PatternView()
{
    stopTimer();
}

int PatternView::patternIndex() const
{
    const auto* raw = processor.parameters.getRawParameterValue ("gate_pat");
    // A missing or non-finite value selects pattern 0, and clamping before the cast keeps the
    // index inside the table paint reads.
    const float value = raw != nullptr ? raw->load() : 0.0f;
    const float last = (float) ag::groovePatterns.size() - 1.0f;
    return (int) juce::jlimit (0.0f, last, std::isfinite (value) ? value : 0.0f);
}

void PatternView::paint (juce::Graphics& g)
{
    namespace palette = ag::ui::palette;
    const float W = (float) getWidth(), H = (float) getHeight();
    const char* pattern = ag::groovePatterns[(size_t) patternIndex()];
    const float c = W / 16.0f;

    for (int i = 0; i < 16; ++i)
    {
        g.setColour (pattern[i] == 'x' ? palette::accent : palette::lightFill);
        g.fillRoundedRectangle ((float) i * c + 1.5f, 2.0f, c - 3.0f, H - 4.0f, 3.0f);
    }
}
