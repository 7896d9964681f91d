#pragma once

// The live picture of one oscillator: the wavetable it plays as a stack of frames with the
// current one lit, or the waveform of its sample with the loop region, slice markers and play
// position. The SAMPLES page uses its sample view, which always shows the sample and leaves out
// what only playing shows.
//
// Message thread only. Each paint holds its own copy of the slot's shared pointer, so a slot
// replaced meanwhile lives until the paint ends. The sample's overview (one peak per pixel column)
// is computed once per slot; the cache remembers the slot through a weak reference, which a later
// slot can never match, even one allocated at the same address.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../ui/TimerWhileShowing.h"

#include <memory>
#include <vector>

class AmbergroveProcessor;

namespace ag
{
struct SampleSlot;
struct Wavetable;
} // namespace ag

class OscDisplay : public juce::Component, private juce::Timer
{
public:
    static constexpr int repaintIntervalMs = 50;

    OscDisplay (AmbergroveProcessor& processor, int oscillatorIndex, bool sampleView);
    ~OscDisplay() override;

    void paint (juce::Graphics& g) override;

    // The current plain value of this oscillator's parameter prefix + suffix; 0 when unknown.
    float paramValue (const juce::String& suffix) const;

    // The largest absolute sample of channel 0 in each of `columns` equal stretches of the audio.
    // Positions are computed in 64 bits, so any length the loader accepts works.
    static std::vector<float> computeOverview (const juce::AudioBuffer<float>& audio, int columns);

    // One frame of table at position 0..1 (blending neighbouring frames), as a line across box.
    static void drawWavetable (juce::Graphics& g, const ag::Wavetable& table, float position,
                               juce::Rectangle<float> box, juce::Colour colour, float stroke);

    // The label of a sample picture: name, length and, for an instrument, its zone count.
    static juce::String sampleLabel (const ag::SampleSlot& slot);

    // The text the last paint showed in place of a picture; empty when it drew one.
    const juce::String& messageShown() const noexcept { return message; }

    // How many times the overview has been computed; lets tests see the cache at work.
    int overviewBuilds() const noexcept { return builds; }

private:
    void timerCallback() override { repaint(); }
    void paintWavetable (juce::Graphics& g, int mode, const std::shared_ptr<ag::SampleSlot>& slot);
    void paintSample (juce::Graphics& g, int mode, const std::shared_ptr<ag::SampleSlot>& slot);
    void drawMessage (juce::Graphics& g, const juce::String& text);
    bool isCachedSlot (const std::shared_ptr<ag::SampleSlot>& slot) const;

    AmbergroveProcessor& processor;
    const int oscillator;
    const bool sampleView;
    const juce::String prefix;

    std::weak_ptr<ag::SampleSlot> cachedSlot;
    bool hasCache = false;
    std::vector<float> peaks;
    int builds = 0;
    juce::String message;

    ag::ui::TimerWhileShowing frameTimer { *this, *this, repaintIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDisplay)
};
