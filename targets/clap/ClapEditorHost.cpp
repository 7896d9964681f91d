/*
 * Embeds the processor's editor in an X11 window of the host and translates sizes between the two.
 * The usual path is create, setParent, show, and finally destroy, with size calls in between;
 * without an editor these calls return false or do nothing. Host sizes pass through fromHost and
 * toHost, which share scale, while limits supplies the bounds for resizing. The object listens to
 * its editor, and settingSize separates the host's resizes from the editor's own.
 */
#include "ClapEditorHost.h"

#include <cmath>
#include <cstring>

namespace ag::clap
{

EditorHost::EditorHost (juce::AudioProcessor& p, const clap_host_t* h, const clap_host_gui_t* g)
    : processor (p), host (h), hostGui (g)
{
}

EditorHost::~EditorHost()
{
    // The editor holds a pointer to this object as its listener, so it must be detached and
    // deleted before the object goes.
    destroy();
}

bool EditorHost::isApiSupported (const char* api, bool isFloating) noexcept
{
    // Embedded only: a floating window would need a top-level window of our own.
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}

bool EditorHost::create (const char* api, bool isFloating)
{
    // An editor that already exists makes this fail, so a second create needs a destroy first.
    if (!isApiSupported (api, isFloating) || editor != nullptr || !processor.hasEditor())
        return false;

    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    // Registered after construction, so the size the editor gives itself in its constructor sends
    // no resize request.
    editor->addComponentListener (this);
    return true;
}

void EditorHost::destroy()
{
    if (editor == nullptr)
        return;

    // Detached first, so nothing that happens to the editor during the teardown can call back into
    // the host.
    editor->removeComponentListener (this);
    editor->setVisible (false);
    if (editor->isOnDesktop())
        editor->removeFromDesktop();
    // The editor's destructor tells the processor it is gone.
    editor.reset();
}

double EditorHost::scale() const
{
    // There is no peer until setParent has put the editor on the desktop, so the scale is 1.0 up
    // to then. Zero, negative and non-finite factors are refused because fromHost divides by the
    // result.
    if (editor != nullptr)
        if (auto* peer = editor->getPeer())
            if (const double s = peer->getPlatformScaleFactor(); s > 0.0 && std::isfinite (s))
                return s;
    return 1.0;
}

uint32_t EditorHost::toHost (int logical) const
{
    // At scale 1.25 a logical 401 gives 501.25 and so 501 pixels; a size of 0 becomes 1.
    return (uint32_t) juce::jmax (1L, std::lround (logical * scale()));
}

int EditorHost::fromHost (uint32_t physical) const
{
    // The cap of 65536 applies before the division, so a huge host value stays manageable. At
    // scale 1.25, 501 pixels give 400.8 and so 401, the size toHost started from.
    return (int) std::lround (juce::jmin (physical, (uint32_t) (1 << 16)) / scale());
}

bool EditorHost::getSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    *width = toHost (editor->getWidth());
    *height = toHost (editor->getHeight());
    return true;
}

bool EditorHost::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

EditorHost::Limits EditorHost::limits() const
{
    Limits l;
    if (editor == nullptr)
        return l;
    if (auto* c = editor->getConstrainer())
    {
        l.minWidth = juce::jmax (1, c->getMinimumWidth());
        l.minHeight = juce::jmax (1, c->getMinimumHeight());
        // The maximum is never below the minimum, which jlimit needs for a valid range.
        l.maxWidth = juce::jmax (l.minWidth, c->getMaximumWidth());
        l.maxHeight = juce::jmax (l.minHeight, c->getMaximumHeight());
        l.aspect = c->getFixedAspectRatio();
    }
    return l;
}

bool EditorHost::getResizeHints (clap_gui_resize_hints_t* hints) const
{
    if (editor == nullptr || hints == nullptr)
        return false;

    const bool resizable = canResize();
    const auto l = limits();
    hints->can_resize_horizontally = resizable;
    hints->can_resize_vertically = resizable;
    hints->preserve_aspect_ratio = resizable && l.aspect > 0.0;
    // The ratio is sent in thousandths: an aspect of 1.7778 becomes 1778 to 1000. Without a fixed
    // ratio both numbers are 0.
    hints->aspect_ratio_width = hints->preserve_aspect_ratio ? (uint32_t) std::lround (l.aspect * 1000.0) : 0;
    hints->aspect_ratio_height = hints->preserve_aspect_ratio ? 1000 : 0;
    return true;
}

bool EditorHost::adjustSize (uint32_t* width, uint32_t* height) const
{
    if (!canResize() || width == nullptr || height == nullptr)
        return false;

    const auto l = limits();
    int w = juce::jlimit (l.minWidth, l.maxWidth, fromHost (*width));
    int h = juce::jlimit (l.minHeight, l.maxHeight, fromHost (*height));

    if (l.aspect > 0.0)
    {
        // Keep the width the host asked for where the limits allow, and derive the height.
        h = juce::jlimit (l.minHeight, l.maxHeight, (int) std::lround (w / l.aspect));
        // The width is derived again because the height may have been clamped. With aspect 2.0, a
        // width of 1000 and a maximum height of 400, h goes from 500 to 400 and w becomes 800.
        w = juce::jlimit (l.minWidth, l.maxWidth, (int) std::lround (h * l.aspect));
    }

    *width = toHost (w);
    *height = toHost (h);
    return true;
}

bool EditorHost::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    const int w = fromHost (width), h = fromHost (height);
    // Tested before canResize, so a fixed-size editor still accepts the size it already has.
    if (w == editor->getWidth() && h == editor->getHeight())
        return true;

    if (!canResize())
        return false;

    const auto l = limits();
    // Sizes outside the limits are refused, not clamped; adjustSize is the call that finds a
    // fitting one.
    if (w < l.minWidth || w > l.maxWidth || h < l.minHeight || h > l.maxHeight)
        return false;

    // Resizing the editor calls componentMovedOrResized before setSize returns. The flag keeps
    // that from sending the host's own resize back as a request, and it is restored on leaving the
    // scope.
    const juce::ScopedValueSetter<bool> setting (settingSize, true);
    editor->setSize (w, h);
    return true;
}

bool EditorHost::setParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || window->api == nullptr ||
        std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;

    // Must precede addToDesktop, which reads the opacity when it creates the native window.
    editor->setOpaque (true);
    editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) window->x11);
    editor->setVisible (true);
    return editor->isOnDesktop();
}

bool EditorHost::show()
{
    if (editor == nullptr)
        return false;
    editor->setVisible (true);
    return true;
}

bool EditorHost::hide()
{
    if (editor == nullptr)
        return false;
    editor->setVisible (false);
    return true;
}

void EditorHost::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Pure moves do not matter to the host, and the request function is optional.
    if (!wasResized || settingSize || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;
    hostGui->request_resize (host, toHost (component.getWidth()), toHost (component.getHeight()));
}

} // namespace ag::clap
