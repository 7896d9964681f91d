// The render program: plays what the render benchmarks play through processBlock, as a host would
// (one thread, 48 kHz, 512-sample blocks, a playing transport at 128 BPM), and writes each case's
// output as raw interleaved stereo 32-bit floats, so that two builds can be compared sample for
// sample (scripts/render-compare). It uses only the processor's public interface, so the same
// source builds against earlier trees too.
//
//   duskmoor_render OUTDIR [REGEX]
//
// Cases: every factory preset and every benchmark worst case holds its chord for two seconds and
// then releases it into a two-second tail; the silence cases play one short note, stay silent for
// six seconds after it, then wake with another note. OUTDIR/cases.tsv lists each case's name, its
// file, its length in frames and its peak; only cases whose name the regular expression finds are
// rendered. Give the program a temporary HOME.

#include "RenderCases.h"

#include "presets/FactoryPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if __has_include("engine/SimdLanes.h")
#include "engine/SimdLanes.h"
#define DUSKMOOR_RENDER_HAS_LANES 1
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int blocksFor (double seconds)
{
    return (int) std::lround (seconds * sampleRate / blockSize);
}

class RenderPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{ 4, 4 });
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        return info;
    }

    void advance (int numSamples)
    {
        samples += numSamples;
        ppq += (double) numSamples * bpm / (60.0 * sampleRate);
    }

private:
    double bpm = 128.0;
    double ppq = 0.0;
    juce::int64 samples = 0;
};

// One step of a case's score: at the start of the step's first block the notes go on (or off),
// then the step's blocks render.
struct Step
{
    std::vector<int> notesOn;
    std::vector<int> notesOff;
    int blocks = 0;
};

struct Case
{
    std::string name;
    std::function<void (AmbergroveProcessor&)> setUp;
    std::vector<Step> score;
};

std::vector<Step> heldThenReleased (const std::vector<int>& notes)
{
    return { { notes, {}, blocksFor (2.0) }, { {}, notes, blocksFor (2.0) } };
}

std::vector<Step> shortNoteThenSilence (int note)
{
    return { { { note }, {}, blocksFor (0.1) },
             { {}, { note }, blocksFor (6.0) },
             { { note + 7 }, {}, blocksFor (0.5) },
             { {}, { note + 7 }, blocksFor (0.5) } };
}

int presetIndex (const char* name)
{
    const auto& presets = ag::factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return (int) i;
    return -1;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    const auto& presets = ag::factoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        char number[8];
        std::snprintf (number, sizeof (number), "%02d", i);
        cases.push_back ({ "FactoryPreset/" + std::string (number) + " " + presets[(size_t) i].name.toStdString(),
                           [i] (AmbergroveProcessor& p) { p.applyFactoryPreset (i); },
                           heldThenReleased (ag::bench::eightNoteChord()) });
    }

    for (const auto& worst : ag::bench::worstCases())
        cases.push_back ({ "WorstCase/" + std::string (worst.name),
                           [&worst] (AmbergroveProcessor& p) { ag::bench::applyWorstCase (p, worst); },
                           heldThenReleased (ag::bench::notesOf (worst)) });

    cases.push_back ({ "Silence/InitPatch", [] (AmbergroveProcessor&) {}, shortNoteThenSilence (60) });
    for (const auto& worst : ag::bench::worstCases())
        if (std::string (worst.name) == "InitPatch/8Voices/AllRacks")
            cases.push_back ({ "Silence/InitPatch/AllRacks",
                               [&worst] (AmbergroveProcessor& p) { ag::bench::applyWorstCase (p, worst); },
                               shortNoteThenSilence (60) });
    if (const int rain = presetIndex ("Rain On Concrete"); rain >= 0)
        cases.push_back ({ "Silence/Rain On Concrete", [rain] (AmbergroveProcessor& p) { p.applyFactoryPreset (rain); },
                           shortNoteThenSilence (60) });
    return cases;
}

struct Rendered
{
    std::vector<float> interleaved;
    float peak = 0.0f;
};

Rendered render (const Case& c)
{
    RenderPlayHead playHead;
    auto processor = std::make_unique<AmbergroveProcessor>();
    processor->setPlayHead (&playHead);
    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    c.setUp (*processor);

    // As the benchmarks settle: the tables built, the racks' impulses handed over by the
    // framework's loader thread.
    ag::bench::waitForWavetables (*processor);
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    Rendered out;

    for (const auto& step : c.score)
    {
        for (int b = 0; b < step.blocks; ++b)
        {
            if (b == 0)
            {
                for (int note : step.notesOff)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                for (int note : step.notesOn)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            }
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            playHead.advance (blockSize);

            const float* left = buffer.getReadPointer (0);
            const float* right = buffer.getReadPointer (1);
            for (int i = 0; i < blockSize; ++i)
            {
                out.interleaved.push_back (left[i]);
                out.interleaved.push_back (right[i]);
                out.peak = std::max (out.peak, std::max (std::abs (left[i]), std::abs (right[i])));
            }
        }
    }

    processor->setPlayHead (nullptr);
    return out;
}

int run (const juce::File& folder, const std::regex& filter)
{
    if (!folder.createDirectory())
    {
        std::fprintf (stderr, "can't create %s\n", folder.getFullPathName().toRawUTF8());
        return 2;
    }

    std::ofstream manifest (folder.getChildFile ("cases.tsv").getFullPathName().toStdString());
    int index = 0;
    for (const auto& c : allCases())
    {
        ++index;
        if (!std::regex_search (c.name, filter))
            continue;

        const auto rendered = render (c);
        char fileName[32];
        std::snprintf (fileName, sizeof (fileName), "%03d.f32", index);
        std::ofstream file (folder.getChildFile (fileName).getFullPathName().toStdString(), std::ios::binary);
        file.write (reinterpret_cast<const char*> (rendered.interleaved.data()),
                    (std::streamsize) (rendered.interleaved.size() * sizeof (float)));
        if (!file)
        {
            std::fprintf (stderr, "can't write %s\n", fileName);
            return 2;
        }
        manifest << c.name << '\t' << fileName << '\t' << rendered.interleaved.size() / 2 << '\t' << rendered.peak
                 << '\n';
        std::printf ("rendered %s (peak %.4g)\n", c.name.c_str(), (double) rendered.peak);
        std::fflush (stdout);
    }
    return manifest ? 0 : 2;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf (stderr, "usage: duskmoor_render OUTDIR [REGEX]\n");
        return 2;
    }

    std::regex filter;
    try
    {
        filter = std::regex (argc == 3 ? argv[2] : "");
    }
    catch (const std::regex_error&)
    {
        std::fprintf (stderr, "not a regular expression: %s\n", argv[2]);
        return 2;
    }

    // The thread that applies presets is the message thread, as in a host.
    juce::ScopedJuceInitialiser_GUI framework;
#if DUSKMOOR_RENDER_HAS_LANES
    ag::simd::chooseLanes();
    std::printf ("lanes: %s\n", ag::simd::activeLanes());
#endif
    return run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), filter);
}
