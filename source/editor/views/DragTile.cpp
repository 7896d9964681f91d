#include "DragTile.h"

#include "../ui/ChromeDrawing.h"
#include "../ui/Palette.h"

namespace palette = ag::ui::palette;

DragTile::DragTile()
{
    startDrag = [] (const juce::StringArray& files, std::function<void()> onFinished) {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr,
                                                                           std::move (onFinished));
    };
}

juce::MouseCursor DragTile::dragHandCursor()
{
    // 16 x 16: a palm with four raised fingers and a thumb, white with a black rim.
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (image);
        juce::Path hand;
        hand.addRoundedRectangle (3.5f, 7.0f, 10.0f, 7.5f, 3.0f);
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRectangle (4.0f + 2.4f * (float) finger, 2.5f + (finger == 0 || finger == 3 ? 1.0f : 0.0f), 2.2f, 7.0f, 1.1f);
        hand.addRoundedRectangle (1.0f, 8.0f, 4.0f, 2.2f, 1.1f);
        // The rim first and the fill over it, so only the outer edge of the overlapping parts shows.
        g.setColour (juce::Colours::black);
        g.strokePath (hand, juce::PathStrokeType (2.0f));
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
    }
    return juce::MouseCursor (image, 8, 8);
}

bool DragTile::canDrag() const
{
    return file.isNotEmpty() && juce::File (file).existsAsFile();
}

void DragTile::mouseDrag (const juce::MouseEvent&)
{
    if (dragging || !canDrag() || startDrag == nullptr)
        return;

    // Only the drag's completion ends it (not the mouse-up, which the system's drag may deliver
    // while it is still running), and it reaches the tile only while the tile exists.
    dragging = true;
    juce::Component::SafePointer<DragTile> safe (this);
    const bool started = startDrag (juce::StringArray (file),
                                    [safe]
                                    {
                                        if (auto* tile = safe.getComponent())
                                            tile->onDragFinished();
                                    });
    // A drag the system refused never completes.
    if (!started)
        dragging = false;
}

void DragTile::onDragFinished()
{
    dragging = false;
}

void DragTile::paint (juce::Graphics& g)
{
    const auto w = (float) juce::jmax (0, getWidth() - 2);
    const auto h = (float) juce::jmax (0, getHeight() - 2);
    const juce::Rectangle<float> area (1.0f, 1.0f, w, h);

    if (!canDrag())
    {
        g.setColour (palette::midSteel);
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
        g.setColour (palette::dimText);
        g.setFont (juce::Font (11.0f, juce::Font::plain));
        g.drawFittedText ("Your exported audio will appear here",
                          { 6, 6, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 12) },
                          juce::Justification::centred, 2);
        return;
    }

    g.setGradientFill (ag::ui::chromeGradient (area));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (palette::accent);
    g.fillRoundedRectangle ({ 1.0f, 1.0f, juce::jmin (w, 8.0f), h }, 3.0f);
    g.setColour (palette::ink);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawFittedText ("DRAG INTO ABLETON:\n" + juce::File (file).getFileName(),
                      { 14, 4, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 8) },
                      juce::Justification::centredLeft, 2);
}
