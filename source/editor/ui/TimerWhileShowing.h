#pragma once

// Runs a component's polling timer only while the component is on screen. A window holds views
// on pages that are hidden most of the time; left running, their timers woke the message thread
// well over a hundred times a second for repaints that went nowhere. Showing starts the timer
// (and, when asked, ticks once at once, so a poller is not a whole period behind); hiding the
// component, any of its parents or the window stops it. The framework says nothing when a window
// is taken off the screen but kept, which no wrapper of ours does: they delete the editor.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ag::ui
{

class TimerWhileShowing : private juce::ComponentMovementWatcher
{
public:
    enum class OnShow
    {
        wait,   // the first tick comes one period after showing
        tick    // tick once as soon as the component shows
    };

    TimerWhileShowing (juce::Component& component, juce::Timer& timer, int intervalMs, OnShow onShow = OnShow::wait)
        : juce::ComponentMovementWatcher (&component), watched (component), timer (timer), intervalMs (intervalMs),
          onShow (onShow)
    {
        update();
    }

    ~TimerWhileShowing() override { timer.stopTimer(); }

    void update()
    {
        if (! watched.isShowing())
        {
            timer.stopTimer();
        }
        else if (! timer.isTimerRunning())
        {
            timer.startTimer (intervalMs);
            if (onShow == OnShow::tick)
                timer.timerCallback();
        }
    }

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::Component& watched;
    juce::Timer& timer;
    const int intervalMs;
    const OnShow onShow;

    JUCE_DECLARE_NON_COPYABLE (TimerWhileShowing)
};

} // namespace ag::ui
