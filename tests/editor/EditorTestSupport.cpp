/*
 * Renders components to images and builds mouse events by hand, so a test can check painting and
 * input without moving a real pointer. Only putOnDesktop needs a display, and it tells the caller
 * whether a window came up.
 */
#include "EditorTestSupport.h"

#include <X11/Xlib.h>

namespace ag::test
{

juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

void keepShot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("DUSKMOOR_EDITOR_SHOTS", {});
    if (folder.isEmpty())
        return;
    const juce::File file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so without this delete a repeated run
    // would append the new PNG after the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

void moveMouseOver (AmbergroveEditor& editor, juce::Component& target)
{
    // The centre is in the target's own coordinates: a 200 by 60 target gives (100, 30).
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &target, &target, juce::Time::getCurrentTime(), centre,
                                  juce::Time::getCurrentTime(), 0, false);
    editor.mouseMove (event);
}

namespace
{
// Outside an application the framework installs no X error handler, and Xlib's default one ends
// the process on the harmless errors a window on a virtual display can raise.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

bool putOnDesktop (juce::Component& window)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
    // The handler is process-wide and stays installed; it must be set before addToDesktop creates
    // the window.
    XSetErrorHandler (ignoreXErrors);
    window.addToDesktop (0);
    window.setVisible (true);
    return window.getPeer() != nullptr;
}

juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons)
{
    const auto now = juce::Time::getCurrentTime();
    // The press position equals the current one, so the event reports a drag distance of zero.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, buttons, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, &target, now, position, now, 1, false);
}

} // namespace ag::test
