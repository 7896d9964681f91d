#pragma once

// The help-text convention: widgets, their inner controls and page buttons carry a `help` property,
// and the editor's status line shows the text of the hovered component or its nearest ancestor.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag::ui
{

inline void setHelp (juce::Component& component, const juce::String& text)
{
    component.getProperties().set ("help", text);
}

// The component's own help text; empty when it has none.
inline juce::String getHelp (const juce::Component& component)
{
    return component.getProperties()["help"].toString();
}

} // namespace ag::ui
