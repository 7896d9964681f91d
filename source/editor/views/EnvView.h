#pragma once

// A drawing of the selected envelope's shape: attack, hold, decay, a sustain plateau of half a
// second and the release, on a square-root time axis so short attacks stay visible beside long
// releases. The curve setting is not drawn; every segment is straight. It takes no clicks, so
// the page beneath gets them. The 100 ms timer only repaints.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/TimerWhileShowing.h"

class AmbergroveProcessor;

class EnvView : public juce::Component, private juce::Timer
{
public:
    static constexpr int frameIntervalMs = 100;

    explicit EnvView (AmbergroveProcessor& processor);
    ~EnvView() override;

    void paint (juce::Graphics& g) override;

    // The raw value of "e<envelopeIndex + 1>_<suffix>", or 0 when there is no such parameter.
    float paramValue (const juce::String& suffix) const;

    // The outline the paint strokes, for a view of the given size.
    juce::Path shape (float width, float height) const;

    AmbergroveProcessor& processor;
    int envelopeIndex = 0;

private:
    void timerCallback() override { repaint(); }

    ag::ui::TimerWhileShowing frameTimer { *this, *this, frameIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvView)
};
