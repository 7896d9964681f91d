#pragma once

// The tile of an export box that holds the box's latest file (a bounce, a recording, or the page's
// own export) and lets the user drag it straight into a track of the host. It checks the file on
// the disk at every paint and every drag, so a file deleted or moved elsewhere turns the tile back
// to its empty look and can no longer be dragged.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DragTile : public juce::Component
{
public:
    // Starts the system's drag of the files and returns whether it began; the completion runs
    // when the drag ends. The system's external drag by default; tests replace it.
    using DragStarter = std::function<bool (const juce::StringArray& files, std::function<void()> onFinished)>;

    DragTile();

    // Whether file names an existing file (not a folder) that may be dragged now.
    bool canDrag() const;

    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // An open hand, the cursor over the tile. The framework's own dragging-hand cursor is decoded on
    // Linux from a picture its reader reads out of bounds, so the tile draws its own.
    static juce::MouseCursor dragHandCursor();

    // The end of an external drag: another one may start.
    void onDragFinished();

    // Full path of the file offered for dragging; empty when there is none.
    juce::String file;
    // An external drag of this tile is under way, from its start until its completion arrives.
    bool dragging = false;

    DragStarter startDrag;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragTile)
};
