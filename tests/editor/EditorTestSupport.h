#pragma once

// What the editor tests share: a processor with its window, pixel reads from snapshots, and
// synthetic mouse moves. Components render into images without any display; nothing here opens a
// real menu, file chooser or window.

#include "editor/AmbergroveEditor.h"
#include "processor/AmbergroveProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace ag::test
{

struct EditorFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = std::make_unique<AmbergroveProcessor>();
        editor.reset (static_cast<AmbergroveEditor*> (processor->createEditor()));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // Where a component lies in the design space (the content's coordinates).
    juce::Rectangle<int> designBounds (const juce::Component& c) const
    {
        return editor->content->getLocalArea (c.getParentComponent(), c.getBounds());
    }

    std::unique_ptr<AmbergroveProcessor> processor;
    std::unique_ptr<AmbergroveEditor> editor;
};

// The component rendered into an image of its own size, at scale 1.
juce::Image snapshotOf (juce::Component& c);

// Writes the image as NAME.png into the folder that DUSKMOOR_EDITOR_SHOTS names, when it is set,
// so a person can look at what a test painted.
void keepShot (const juce::Image& image, const juce::String& name);

// A mouse move over `target`, as the window's listener on its content hears it.
void moveMouseOver (AmbergroveEditor& editor, juce::Component& target);

// Puts a top-level component on the display as a real window, so that it shows, when there is a
// display (the test command runs under a virtual one). False, and nothing done, when there is none.
bool putOnDesktop (juce::Component& window);

// A mouse event at `position` in `target`'s coordinates with the given buttons held, for calling
// a component's mouseDown and mouseDrag directly.
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position,
                               juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

} // namespace ag::test
