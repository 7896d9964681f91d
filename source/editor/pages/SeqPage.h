#pragma once

// The SEQ page: the arpeggiator, the groove gate with a strip of its chosen pattern, the key
// section (snap to key, and the key/scale link whose help text carries the link's live status),
// and the four-clip step sequencer with its clip and lane selectors, its clip tools (CLEAR,
// RANDOMISE, COPY > NEXT) and the step editor.
//
// The selected clip and lane live in the step editor and start at clip A and the pitch lane with
// every new window. Message thread only; the clip tools write the shared pattern data cell by
// cell, so the audio thread may play one pass of partly old and partly new steps.

#include "Page.h"

#include "../ui/TimerWhileShowing.h"
#include "../views/PatternView.h"
#include "../views/SeqEditor.h"

#include <functional>

class SeqPage : public Page
{
public:
    // A timer that runs one function.
    class TimedCallback : public juce::Timer
    {
    public:
        explicit TimedCallback (std::function<void()> f) : callback (std::move (f)) {}
        ~TimedCallback() override { stopTimer(); }

        void timerCallback() override
        {
            if (callback)
                callback();
        }

    private:
        std::function<void()> callback;
    };

    static constexpr int linkHelpIntervalMs = 500;

    explicit SeqPage (AmbergroveEditor& editor);
    ~SeqPage() override;

    void resized() override;

    void onClipClicked (int clip);
    void onLaneClicked (int lane);
    void clearClip();
    void randomiseClip();
    void copyClipToNext();
    void updateLinkHelp();

    TimedCallback linkHelpTimer;
    // The status shows only in the switch's hover help, so it is polled while the page shows.
    ag::ui::TimerWhileShowing linkHelpWhileShowing { *this, linkHelpTimer, linkHelpIntervalMs,
                                                     ag::ui::TimerWhileShowing::OnShow::tick };
    juce::String linkBaseHelp;
    ag::ui::Panel* arpPanel = nullptr;
    ag::ui::Panel* gatePanel = nullptr;
    ag::ui::Panel* seqPanel = nullptr;
    ag::ui::Panel* keyPanel = nullptr;
    std::vector<juce::Component*> arpControls;
    std::vector<juce::Component*> gateControls;
    std::vector<juce::Component*> seqControls;
    std::vector<juce::Component*> keyControls;
    SeqEditor seqEditor;
    PatternView patternView;
    juce::Array<juce::Button*> clipButtons;
    juce::Array<juce::Button*> laneButtons;
    juce::TextButton* clearButton = nullptr;
    juce::TextButton* randomiseButton = nullptr;
    juce::TextButton* copyButton = nullptr;

private:
    std::vector<juce::Component*> controlsFor (std::initializer_list<const char*> ids);
};
