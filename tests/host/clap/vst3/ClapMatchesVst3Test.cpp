// The CLAP plug-in must sound like the VST3 plug-in: both wrap the same processor, so the same
// notes, blocks and transport must give the same samples. This program loads the built
// Duskmoor.vst3 with the framework's VST3 host and the built Duskmoor.clap with our CLAP host,
// renders one phrase through each and compares them.

#include "ClapRender.h"
#include "host/Vst3Session.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

using namespace duskmoor::clap_host;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr uint32_t blocks = 120;

struct PhraseNote
{
    uint32_t sample;
    int key;
    int velocity; // MIDI velocity, 0 for a note-off
};

// Chords, a release into the tail, and a note starting mid-block.
const PhraseNote phrase[] = {
    { 0, 48, 100 },   { 0, 55, 90 },     { 0, 60, 110 },   { 9000, 64, 127 }, { 15000, 48, 0 },  { 15000, 55, 0 },
    { 20000, 60, 0 }, { 24001, 67, 64 }, { 30000, 64, 0 }, { 36000, 67, 0 },  { 40000, 72, 80 }, { 48000, 72, 0 },
};

// Parameter changes made by the host, before the first block (block 0) or at the start of a later
// one: the arpeggiator and the groove gate follow the host's tempo and beat position, so the
// transport has to arrive the same way through both wrappers.
struct HostChange
{
    uint32_t block;
    int index;        // host index in table order
    const char* text; // the value as the host would type it
};

const HostChange changes[] = {
    { 0, 266, "1" },    // Arp On
    { 0, 278, "1" },    // Gate On
    { 40, 124, "800" }, // Filter 1 Cutoff
    { 80, 124, "6000" },
};

clap_event_transport_t startTransport()
{
    return playingTransport (124.0, 2.0);
}

// The framework's play head holding what a CLAP transport event says.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    clap_event_transport_t transport = startTransport();

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (transport.tempo);
        info.setIsPlaying ((transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setPpqPosition ((double) transport.song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
        const double seconds = (double) transport.song_pos_seconds / (double) CLAP_SECTIME_FACTOR;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{ transport.tsig_num, transport.tsig_denom });
        return info;
    }
};

std::vector<std::vector<float>> renderVst3()
{
    auto instance = ag::test::vst3::loadBundle (sampleRate, (int) blockSize);
    if (instance == nullptr)
        return {};

    const auto& parameters = instance->getParameters();
    const auto apply = [&] (uint32_t block)
    {
        for (const auto& c : changes)
            if (c.block == block)
            {
                auto* p = parameters[c.index];
                p->setValueNotifyingHost (p->getValueForText (c.text));
            }
    };
    apply (0);

    TransportPlayHead head;
    instance->setPlayHead (&head);
    instance->setRateAndBufferSizeDetails (sampleRate, (int) blockSize);
    instance->prepareToPlay (sampleRate, (int) blockSize);

    std::vector<std::vector<float>> out (2, std::vector<float> (blockSize * blocks));
    juce::AudioBuffer<float> buffer (2, (int) blockSize);
    juce::MidiBuffer midi;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        const uint32_t first = b * blockSize;
        if (b > 0)
            apply (b);
        midi.clear();
        for (const auto& n : phrase)
            if (n.sample >= first && n.sample < first + blockSize)
                midi.addEvent (n.velocity > 0 ? juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity)
                                              : juce::MidiMessage::noteOff (1, n.key, (juce::uint8) 0),
                               (int) (n.sample - first));
        buffer.clear();
        instance->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize,
                       out[(size_t) c].begin() + first);

        // Advanced exactly as the CLAP render advances its transport.
        const double seconds = blockSize / sampleRate;
        head.transport.song_pos_beats +=
            (clap_beattime) std::llround (seconds * head.transport.tempo / 60.0 * (double) CLAP_BEATTIME_FACTOR);
        head.transport.song_pos_seconds += (clap_sectime) std::llround (seconds * (double) CLAP_SECTIME_FACTOR);
    }
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    return out;
}

Render renderClap (Instance& instance)
{
    std::vector<NoteEvent> notes;
    for (const auto& n : phrase)
        notes.push_back ({ n.sample, (int16_t) n.key, n.velocity / 127.0 });

    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    settings.blocks = blocks;
    settings.transport = startTransport();

    InputEvents before;
    for (const auto& c : changes)
    {
        clap_param_info_t info{};
        double value = 0.0;
        EXPECT_TRUE (instance.params->get_info (instance.plugin, (uint32_t) c.index, &info));
        EXPECT_TRUE (instance.params->text_to_value (instance.plugin, info.id, c.text, &value)) << c.text;
        if (c.block == 0)
        {
            before.paramValue (0, info.id, value);
            continue;
        }
        clap_event_param_value_t e{};
        e.header = { sizeof (e), c.block * blockSize, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = info.id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        settings.automation.push_back (e);
    }
    instance.params->flush (instance.plugin, before.list(), nullptr);
    return renderNotes (instance, notes, settings);
}
} // namespace

TEST (ClapMatchesVst3, TheSameNotesRenderTheSameSamples)
{
    Library library (DUSKMOOR_CLAP_PATH);
    ASSERT_TRUE (library.isLoaded()) << library.error;
    Host host;
    Instance clap (library, host);
    ASSERT_TRUE (clap.init());
    const auto fromClap = renderClap (clap);
    ASSERT_TRUE (fromClap.activated);

    const auto fromVst3 = renderVst3();
    ASSERT_EQ (fromVst3.size(), 2u) << "the VST3 bundle did not load: " << DUSKMOOR_VST3_BUNDLE;
    ASSERT_EQ (fromClap.channels.size(), 2u);

    double energy = 0.0, largestDifference = 0.0;
    size_t firstDifference = SIZE_MAX;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < fromVst3[c].size(); ++i)
        {
            const double a = fromClap.channels[c][i], b = fromVst3[c][i];
            energy += b * b;
            const double d = std::abs (a - b);
            if (d > largestDifference)
                largestDifference = d;
            if (d > 1.0e-6 && i < firstDifference)
                firstDifference = i;
        }

    EXPECT_GT (energy, 1.0e-3) << "the phrase should be heard";

    // The check itself: a CLAP render at another tempo must differ, or the transport is not
    // reaching the sound and the comparison proves nothing about it.
    {
        Instance other (library, host);
        ASSERT_TRUE (other.init());
        RenderSettings settings;
        settings.blocks = blocks;
        settings.transport = playingTransport (90.0, 2.0);
        std::vector<NoteEvent> notes;
        for (const auto& n : phrase)
            notes.push_back ({ n.sample, (int16_t) n.key, n.velocity / 127.0 });
        InputEvents arpOn;
        clap_param_info_t arp{};
        other.params->get_info (other.plugin, 266, &arp);
        arpOn.paramValue (0, arp.id, 1.0);
        other.params->flush (other.plugin, arpOn.list(), nullptr);
        const auto slower = renderNotes (other, notes, settings);
        EXPECT_NE (slower.channels, fromClap.channels) << "tempo has no effect on the phrase";
    }
    EXPECT_LE (largestDifference, 1.0e-6) << "first differing sample " << firstDifference;
    std::printf ("phrase energy %.4f, largest difference %.3g\n", energy, largestDifference);
}
