/*
 * Maps the pointer to a step of the selected clip, and edits or draws that step's atomic fields in
 * the processor's patternData. A press decides whether the gesture belongs to the on/off row or to
 * the lane and, on the row, which state to spread. Drags reuse both decisions, so a gesture has to
 * begin with a call where down is true. paint uses the same clipLength and field as the edits, so
 * both agree on step widths and on which value a lane shows.
 */
#include "SeqEditor.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"

#include <cmath>

SeqEditor::SeqEditor (AmbergroveProcessor& p) : processor (p)
{
    ag::ui::setHelp (*this, "CLIP SEQUENCER: top row = which steps play (click to toggle). Below = the selected lane: "
                            "drag to draw pitch, velocity, length or modulation values.");
}

SeqEditor::~SeqEditor()
{
    stopTimer();
}

std::atomic<float>& SeqEditor::field (ag::ClipStep& step, int lane) noexcept
{
    // Returns the atomic itself, so one mapping serves both loads and stores. Any number outside
    // 0..4 lands on modB, which is why callers check the lane range first.
    switch (lane)
    {
        case 0: return step.on;
        case 1: return step.pitch;
        case 2: return step.velocity;
        case 3: return step.length;
        case 4: return step.modA;
        default: return step.modB;
    }
}

int SeqEditor::clipLength() const
{
    const auto* raw = processor.parameters.getRawParameterValue ("seq_length");
    const float value = raw != nullptr ? raw->load() : 1.0f;
    // Clamp before truncating: a float outside int's range has no integer part to take.
    return (int) juce::jlimit (1.0f, (float) ag::kClipSteps, std::isfinite (value) ? value : 1.0f);
}

void SeqEditor::editStep (const juce::MouseEvent& event, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Decided on the press alone: a gesture begun at y = 10 goes on setting on/off states even
    // when dragged down into the lane. A press between the row and the lane, at y = 30 say, counts
    // as the lane and writes its top value.
    if (down)
        editingOnRow = event.position.y < onRowHeight;

    // Without width there is no step under the pointer; dividing by it would index the clip with
    // the integer part of a non-finite number.
    if (w <= 0.0f || clipIndex < 0 || clipIndex >= ag::kNumClips)
        return;

    const int len = clipLength();
    // With 16 steps on a width of 640, x = 100 gives 2.5 and so step 2. Positions beyond the sides
    // stay on the first or last step.
    const float position = juce::jlimit (0.0f, (float) (len - 1), event.position.x / w * (float) len);
    auto& step = processor.patternData.clips[clipIndex][juce::jlimit (0, len - 1, (int) position)];

    if (editingOnRow)
    {
        // Exactly 0.5 counts as off, as it does in paint.
        if (down)
            toggleValue = step.on.load() > 0.5f ? 0.0f : 1.0f;
        step.on.store (toggleValue);
        processor.patternData.touch();
        return;
    }

    // An editor no taller than its top row has no lane to draw in: the lane's height would be 0
    // or negative, and the value written infinite or not a number.
    const float laneHeight = h - laneTop;
    // Lane 0 is the on/off field, which is edited through the top row only.
    if (laneHeight <= 0.0f || laneIndex < 1 || laneIndex > 5)
        return;

    const float v = juce::jlimit (0.0f, 1.0f, 1.0f - (event.position.y - laneTop) / laneHeight);
    if (!std::isfinite (v))
        return;
    // Pitch maps 0..1 to -24..24 and rounds to whole semitones: v = 0.75 gives 12 and v = 0.5
    // gives 0. The other lanes store v as it is.
    field (step, laneIndex).store (laneIndex == 1 ? std::round ((2.0f * v - 1.0f) * (float) maxPitch) : v);
    processor.patternData.touch();
}

void SeqEditor::paint (juce::Graphics& g)
{
    namespace palette = ag::ui::palette;
    const float W = (float) getWidth(), H = (float) getHeight();

    g.setColour (palette::ink);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f);

    if (clipIndex < 0 || clipIndex >= ag::kNumClips || laneIndex < 1 || laneIndex > 5)
        return;

    const int len = clipLength();
    // Without an engine this is -1, which matches no step, so nothing is outlined.
    const int current =
        processor.engine != nullptr ? processor.engine->sequencerStep.load (std::memory_order_relaxed) : -1;

    // Row and gap shrink with a low view so that the lane's height never goes negative: at H = 20
    // the row takes all 20 and the lane gets 0. From 34 pixels up the lane starts at laneTop,
    // where editStep expects it.
    const float top = juce::jmin (H, onRowHeight);
    const float gap = juce::jmin (H - top, 6.0f);
    const float laneY = top + gap;
    const float laneHeight = H - top - gap;
    const float laneBottom = laneY + laneHeight;
    const float c = W / (float) len;
    const float b = c - 3.0f;
    const float onHeight = top - 6.0f;
    const float centre = laneY + laneHeight / 2.0f;
    const bool pitchLane = laneIndex == 1;

    for (int i = 0; i < len; ++i)
    {
        auto& step = processor.patternData.clips[clipIndex][i];
        const float x = (float) i * c + 1.5f;
        const bool on = step.on.load (std::memory_order_relaxed) > 0.5f;

        g.setColour (on ? palette::accent : juce::Colour (0xff2a2d32));
        g.fillRoundedRectangle (x, 3.0f, b, onHeight, 3.0f);

        // The engine publishes clip * 1000 + step, so step 5 of clip 2 is 2005. The same step
        // number in another clip does not match.
        if (current == clipIndex * 1000 + i)
        {
            g.setColour (juce::Colour (0xfff4f6f9));
            g.drawRoundedRectangle (x - 1.0f, 2.0f, juce::jmax (0.0f, b + 2.0f), juce::jmax (0.0f, onHeight + 2.0f),
                                    3.0f, 2.0f);
        }

        g.setColour (juce::Colour (0xff1f2125));
        g.fillRect (x, laneY, b, laneHeight);

        const float value = field (step, laneIndex).load (std::memory_order_relaxed);
        g.setColour (on ? palette::lightSteel : palette::midSteel);
        if (pitchLane)
        {
            // In a lane 200 high, a pitch of 12 ends 50 pixels above the centre and -12 ends 50
            // below. The extra pixel of bar height keeps pitch 0 visible.
            const float yv = centre - (value / (float) maxPitch) * laneHeight / 2.0f;
            const juce::Rectangle<float> bar (x, juce::jmin (yv, centre), b, std::abs (yv - centre) + 1.0f);
            g.fillRect (bar);
            // Narrow columns have no room for a number. A non-finite value must not reach the
            // integer cast below, and the clamp to 1000 either way keeps that cast in range.
            if (c > 14.0f && std::isfinite (value))
            {
                // A low pitch's bar reaches down over the number. Each part of the number takes
                // the colour that reads on what lies behind it: light on the dark lane and on an
                // off step's mid-steel bar, dark on an on step's light bar.
                const auto semitones = juce::String ((int) juce::jlimit (-1000.0f, 1000.0f, value));
                const juce::Rectangle<float> box (x, laneBottom - 13.0f, b, 12.0f);
                const auto underBar = bar.getIntersection (box).toNearestInt();
                g.setFont (juce::Font (9.0f, juce::Font::bold));
                for (const bool overBar : { false, true })
                {
                    if (overBar && underBar.isEmpty())
                        continue;
                    // Restores the clip region after each pass; otherwise the area excluded in the
                    // first pass would still be missing in the second, which draws just there.
                    juce::Graphics::ScopedSaveState keep (g);
                    if (overBar)
                        g.reduceClipRegion (underBar);
                    else
                        g.excludeClipRegion (underBar);
                    g.setColour (overBar && on ? palette::ink : palette::paper);
                    g.drawText (semitones, box, juce::Justification::centred, true);
                }
            }
        }
        else
        {
            g.fillRect (x, laneBottom - laneHeight * value, b, juce::jmax (0.0f, laneHeight * value));
        }

        if (i % 4 == 0 && laneHeight > 0.0f)
        {
            g.setColour (palette::accent.withAlpha ((juce::uint8) 0x66));
            g.fillRect ((float) (int) x - 1.0f, laneY, 1.0f, laneHeight);
        }
    }

    // Drawn after the bars, so the zero line stays visible across them.
    if (pitchLane && W > 0.0f)
    {
        g.setColour (palette::midSteel);
        g.fillRect (0.0f, (float) (int) centre, W, 1.0f);
    }
}
