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
