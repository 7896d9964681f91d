#pragma once

// The named colours every page and view of the editor shares, so one orange and one set of steels
// run through the whole window.

#include <juce_graphics/juce_graphics.h>

namespace ag::ui::palette
{

inline const juce::Colour accent{ 0xffff6a13 };
inline const juce::Colour accentFill{ 0xffff6a13 };
inline const juce::Colour amber{ 0xffffa04d };
inline const juce::Colour paper{ 0xfff9fafb };
inline const juce::Colour lightFill{ 0xffe3e6ea };
inline const juce::Colour lightSteel{ 0xffbfc5cc };
inline const juce::Colour midSteel{ 0xff5c636b };
inline const juce::Colour dimText{ 0xff5f656d };
inline const juce::Colour ink{ 0xff0c0d0f };
inline const juce::Colour white{ 0xffffffff };
inline const juce::Colour black{ 0xff000000 };

// Fixed colours of the look that are not part of the shared palette.
inline const juce::Colour darkText{ 0xff1c1e22 };
inline const juce::Colour windowBackground{ 0xffe8eaed };
inline const juce::Colour buttonEdge{ 0xffd5520a };
inline const juce::Colour buttonTop{ 0xff26282c };
inline const juce::Colour buttonBottom{ 0xff17181b };
inline const juce::Colour buttonGrip{ 0xff55595f };
inline const juce::Colour comboArrowId{ 0xffb8460a };
inline const juce::Colour panelBody{ 0xffdee1e4 };
inline const juce::Colour panelOutline{ 0xffadb2b8 };
inline const juce::Colour panelTitleStrip{ 0xff141518 };

} // namespace ag::ui::palette
