// Proof that render never allocates: the program's allocation counter (malloc and its relatives
// as well as operator new), switched on only around the render calls.

#include "EngineTestSupport.h"

#include "engine/ChoiceTypes.h"
#include "support/AllocationCounter.h"

using namespace ag;
using namespace ag::test;

namespace
{
// Stored through, so the compiler keeps every allocation below.
void* volatile sink = nullptr;

template <typename Allocate>
long countedBy (Allocate&& allocate)
{
    AllocationScope scope;
    allocate();
    return scope.count();
}
} // namespace

// The framework's buffers take their memory through malloc and realloc, never through new: the
// counter has to see them, or a buffer grown on the audio thread would pass the proof below.
TEST (EngineAllocation, CounterSeesTheFrameworksBuffers)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    const auto heapBlock = [] {
        juce::HeapBlock<float> block (256);
        sink = block.get();
    };
    const auto heapBlockGrowth = [] {
        juce::HeapBlock<float> block (16);
        sink = block.get();
        block.realloc (1 << 16);
        sink = block.get();
    };
    const auto audioBuffer = [] {
        juce::AudioBuffer<float> buffer (2, 512);
        sink = buffer.getWritePointer (0);
    };
    juce::AudioBuffer<float> growing (2, 64);
    const auto audioBufferGrowth = [&] {
        growing.setSize (2, 8192, true);
        sink = growing.getWritePointer (0);
    };

    EXPECT_GE (countedBy (heapBlock), 1) << "HeapBlock allocation";
    EXPECT_GE (countedBy (heapBlockGrowth), 2) << "HeapBlock growth";
    EXPECT_GE (countedBy (audioBuffer), 1) << "AudioBuffer allocation";
    EXPECT_GE (countedBy (audioBufferGrowth), 1) << "AudioBuffer growth";
}

TEST (EngineAllocation, RenderNeverAllocates)
{
    Snapshot s;
    s.set ("gate_on", 1.0f).set ("mpe", 1.0f).set ("key_on", 1.0f).set ("drift", 1.0f);
    for (int k = 0; k < 10; ++k)
    {
        const juce::String l = "l" + juce::String (k + 1) + "_";
        s.set (l + "shape", (float) k).set (l + "mode", (float) (k % 3)).set (l + "rise", 0.5f).set (l + "smooth", 0.3f);
    }
    for (int n = 0; n < 16; ++n)
    {
        const juce::String m = "mx" + juce::String (n + 1) + "_";
        s.set (m + "src", (float) (1 + n * 2)).set (m + "dst", (float) (1 + n * 13)).set (m + "amt", 0.3f);
        s.set (m + "aux", (float) (n % 5)).set (m + "curve", 0.5f);
    }

    // Every source busy: a sample, a granular cloud and a multisample, sub and noise.
    s.set ("oA_mode", (float) ag::oscSample)
        .set ("oA_sslices", 3.0f)
        .set ("oB_on", 1.0f)
        .set ("oB_mode", (float) ag::oscGranular)
        .set ("oB_uni", 8.0f);
    s.set ("oC_on", 1.0f)
        .set ("oC_mode", (float) ag::oscMultisample)
        .set ("oC_w1type", 9.0f)
        .set ("oC_w1amt", 0.5f)
        .set ("oB_w2type", 17.0f);
    s.set ("sub_on", 1.0f)
        .set ("noise_on", 1.0f)
        .set ("noise_type", (float) ag::noiseWind)
        .set ("f2_on", 1.0f)
        .set ("f_routing", 1.0f);

    PatternData pattern;
    pattern.setDefaults();

    Engine engine;
    engine.patternData = &pattern;
    engine.prepare (48000.0, 512);
    for (int k = 0; k < 3; ++k)
    {
        auto slot = std::make_shared<SampleSlot>();
        slot->audio.setSize (2, 20000);
        for (int i = 0; i < 20000; ++i)
            slot->audio.setSample (i % 2, i, std::sin (0.01f * (float) i));
        slot->zeroCrossings = { 100, 5000 };
        SampleRegion region;
        region.audio = std::make_shared<juce::AudioBuffer<float>> (slot->audio);
        region.loopMode = 1;
        region.loopEnd = 19999;
        slot->regions = { region };
        engine.sampleSlots[k] = slot;
    }

    const juce::uint8 sysex[] = { 0xf0, 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xf7 };
    std::vector<juce::MidiBuffer> blocks (12);
    for (int b = 0; b < (int) blocks.size(); ++b)
    {
        auto& midi = blocks[(size_t) b];
        for (int k = 0; k < 20; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1 + (k + b) % 16, 40 + (k * 7 + b) % 60, (juce::uint8) 90), k * 97);
        midi.addEvent (juce::MidiMessage::pitchWheel (3, 12000), 50);
        midi.addEvent (juce::MidiMessage::channelPressureChange (4, 80), 60);
        midi.addEvent (juce::MidiMessage::controllerEvent (5, 74, 100), 70);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 80);
        midi.addEvent (juce::MidiMessage (sysex, (int) sizeof (sysex)), 90);
        for (int k = 0; k < 20; k += 2)
            midi.addEvent (juce::MidiMessage::noteOff (1 + (k + b) % 16, 40 + (k * 7 + b) % 60), 1000 + k * 31);
        if (b == 7)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 1500);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 5000); // beyond the block
    }

    juce::AudioBuffer<float> stereo (2, 2048), mono (1, 2048);
    Snapshot monoPatch = s;
    monoPatch.set ("mono", 1.0f).set ("arp_on", 1.0f);
    Transport playing;
    playing.isPlaying = true;
    playing.ppqPosition = 3.3;

    {
        // The counter itself must see an allocation, or the check below proves nothing.
        AllocationScope probe;
        static int* volatile one = nullptr;
        one = new int (1); // through a volatile, so the compiler cannot elide the pair
        delete one;
        ASSERT_EQ (probe.count(), 1);
    }

    long allocations = 0;
    {
        AllocationScope scope;
        for (int b = 0; b < (int) blocks.size(); ++b)
        {
            auto& out = b % 3 == 2 ? mono : stereo;
            engine.render (out, blocks[(size_t) b], (b % 4 == 3 ? monoPatch : s).data(), b % 2 == 0 ? playing : Transport {});
        }
        allocations = scope.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (peak (stereo), 0.0f) << "the blocks should have made sound";
}
