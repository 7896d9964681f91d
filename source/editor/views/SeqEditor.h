#pragma once

// The step editor of the clip sequencer. The top row shows which steps of the selected clip play
// and toggles them: one gesture sets every step it passes to the opposite of the first step's
// state. Below it one lane (pitch, velocity, length, mod A or mod B) is drawn as bars and edited
// by dragging; pitch runs from -24 to +24 whole semitones around a centre line. The step the
// sequencer is playing is outlined while it plays the clip shown. The 40 ms timer only repaints.
//
// Message thread only. Every field is one atomic float that the audio thread reads, so an edit
// is heard step by step; the play position is read without a lock and only for display.

#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/TimerWhileShowing.h"

#include <atomic>

class AmbergroveProcessor;

namespace ag
{
struct ClipStep;
}

class SeqEditor : public juce::Component, private juce::Timer
{
public:
    static constexpr int frameIntervalMs = 40;
    // The height of the row of on/off cells, and where the lane begins below it.
    static constexpr float onRowHeight = 28.0f;
    static constexpr float laneTop = 34.0f;
    static constexpr int maxPitch = 24;

    explicit SeqEditor (AmbergroveProcessor& processor);
    ~SeqEditor() override;

    void mouseDown (const juce::MouseEvent& event) override { editStep (event, true); }
    void mouseDrag (const juce::MouseEvent& event) override { editStep (event, false); }
    void paint (juce::Graphics& g) override;

    // Toggles or writes the step under the event; down marks the start of a gesture.
    void editStep (const juce::MouseEvent& event, bool down);
    // The sequencer's length, truncated and clamped to 1..64.
    int clipLength() const;

    // Field `lane` of a step: 0 on, 1 pitch, 2 velocity, 3 length, 4 mod A, 5 mod B.
    static std::atomic<float>& field (ag::ClipStep& step, int lane) noexcept;

    AmbergroveProcessor& processor;
    int clipIndex = 0;
    int laneIndex = 1;
    bool editingOnRow = false;
    float toggleValue = 1.0f;

private:
    void timerCallback() override { repaint(); }

    ag::ui::TimerWhileShowing frameTimer { *this, *this, frameIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqEditor)
};
