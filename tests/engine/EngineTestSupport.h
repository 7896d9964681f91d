#pragma once

// Helpers for the engine tests: a snapshot of the table's defaults, parameter slots by id, and a
// headless render of a list of MIDI events in blocks.

#include "engine/Engine.h"
#include "support/TestSupport.h"
#include "processor/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ag::test
{

inline int slotOf (const juce::String& id)
{
    const auto& table = getParameterTable();
    const int index = table.indexOf (id);
    EXPECT_GE (index, 0) << id;
    return index >= 0 ? table.entries[(size_t) index].slot() : 0;
}

// The modulation destination number (1-based) of a parameter id.
inline int destinationOf (const juce::String& id)
{
    const auto& table = getParameterTable();
    const int index = table.indexOf (id);
    for (size_t d = 0; d < table.destinations.size(); ++d)
        if (table.destinations[d] == index)
            return (int) d + 1;
    ADD_FAILURE() << id << " is not a destination";
    return 0;
}

struct Snapshot
{
    std::vector<float> values = std::vector<float> ((size_t) kNumParameters, 0.0f);

    Snapshot()
    {
        for (const auto& def : getParameterTable().entries)
            values[(size_t) def.slot()] = def.defaultValue;
        // Drift would wobble the pitch the tests measure.
        set ("drift", 0.0f);
    }

    Snapshot& set (const juce::String& id, float value)
    {
        values[(size_t) slotOf (id)] = value;
        return *this;
    }

    float& operator[] (int slot) { return values[(size_t) slot]; }
    const float* data() const { return values.data(); }
};

struct Event
{
    int sample;
    juce::MidiMessage message;
};

inline juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

inline juce::MidiMessage off (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

// Renders `total` samples in blocks of `block`, with each event in the block that holds it.
inline juce::AudioBuffer<float> renderEvents (Engine& engine, const Snapshot& snapshot, int total,
                                             const std::vector<Event>& events, int block = 512,
                                             Transport transport = {}, int channels = 2)
{
    juce::AudioBuffer<float> result (channels, total);
    juce::AudioBuffer<float> buffer (channels, block);
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        buffer.setSize (channels, n, false, false, true);
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);
        engine.render (buffer, midi, snapshot.data(), transport);
        for (int c = 0; c < channels; ++c)
            result.copyFrom (c, start, buffer, c, 0, n);
        if (transport.isPlaying)
            transport.ppqPosition += n * transport.bpm / 60.0 / engine.getSampleRate();
    }
    return result;
}

// Frequency from rising zero crossings over a stretch of a buffer.
inline double zeroCrossingFrequency (const juce::AudioBuffer<float>& b, int start, int count, double rate)
{
    const float* x = b.getReadPointer (0);
    int first = -1, last = -1, crossings = 0;
    for (int i = start + 1; i < start + count; ++i)
    {
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
        {
            if (first < 0)
                first = i;
            else
                ++crossings;
            last = i;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

} // namespace ag::test
