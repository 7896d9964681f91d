// What opening the first window of the process does to audio that is already running: N
// instances (16 by default) render in real time, each on a thread of its own that sleeps to its
// next 256-sample deadline at 48 kHz, as a host's audio threads do; after a quiet stretch the
// first instance's editor opens in a host-like window on the message thread, stays open for a
// second (resized larger and back meanwhile), and closes. For every thread the program counts the blocks that finished
// after their deadline and the longest interval between two block starts, in the quiet stretch and from the opening on.
// The opening can be the first only once per process, so each run is one process:
//
//   duskmoor_first_open [--instances N] [--plain] [--json FILE]
//
//   (default)  the instances are made through the plug-in's factory, createPluginFilter, as every
//              host makes them
//   --plain    the processors are constructed directly, so nothing but the editor makes the
//              framework's desktop
//
// Needs a display (scripts/bench runs it under a virtual one). A program of its own, not a
// registered benchmark: the rest of duskmoor_bench opens windows long before this would run.

#include "../tests/support/TemporaryHome.h"
#include "processor/AmbergroveProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double quietSeconds = 1.5;   // rendering before the window opens
constexpr double openSeconds = 1.0;    // the window on screen, its message loop running
constexpr double afterSeconds = 1.0;   // rendering after it closed
constexpr double warmUpSeconds = 0.25; // left out of the quiet figures: threads settling

// Outside an application the framework installs no X error handler, and Xlib's default one ends
// the process on the harmless errors a window on a virtual display can raise.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

double seconds (Clock::duration d)
{
    return std::chrono::duration<double> (d).count();
}

struct Figures
{
    int missed = 0;
    double longestInterval = 0.0; // seconds
};

// One instance and the thread that renders it. Block start and end times are kept in arrays
// sized before the thread starts, so the rendering loop itself allocates nothing of its own.
struct Instance
{
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer notes, empty;
    std::vector<double> starts, ends; // seconds since the common start
    std::thread thread;

    void render (Clock::time_point origin, Clock::duration offset, int numBlocks)
    {
        const auto period =
            std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto deadline = origin + offset;
        std::this_thread::sleep_until (deadline);
        for (int k = 0; k < numBlocks; ++k)
        {
            starts[(size_t) k] = seconds (Clock::now() - origin);
            buffer.clear();
            empty.clear();
            processor->processBlock (buffer, k == 0 ? notes : empty);
            ends[(size_t) k] = seconds (Clock::now() - origin);
            deadline += period;
            std::this_thread::sleep_until (deadline);
        }
    }

    // Block k's deadline is the start of block k + 1 in the thread's own schedule.
    Figures figuresBetween (double from, double to, double offset) const
    {
        const double period = blockSize / sampleRate;
        Figures f;
        for (size_t k = 1; k < starts.size(); ++k)
        {
            if (starts[k] < from || starts[k] >= to)
                continue;
            if (ends[k] > offset + (double) (k + 1) * period)
                ++f.missed;
            f.longestInterval = std::max (f.longestInterval, starts[k] - starts[k - 1]);
        }
        return f;
    }
};

// The window a host puts an editor in.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
    }
};

long statusKilobytes (const char* field)
{
    const auto text = juce::File ("/proc/self/status").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}

int run (int numInstances, bool plain, const juce::File& jsonFile)
{
    std::vector<std::unique_ptr<Instance>> instances;
    const auto makeStart = Clock::now();
    for (int i = 0; i < numInstances; ++i)
    {
        auto instance = std::make_unique<Instance>();
        instance->processor.reset (plain ? new AmbergroveProcessor() : createPluginFilter());
        instance->processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        instance->processor->prepareToPlay (sampleRate, blockSize);
        for (const int note : { 48, 55, 60, 64 })
            instance->notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        instances.push_back (std::move (instance));
    }
    const double makeSeconds = seconds (Clock::now() - makeStart);
    // The built-in samples and wavetables are built in the background by the first instance.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

    const double total = quietSeconds + openSeconds + afterSeconds;
    const int numBlocks = (int) (total * sampleRate / blockSize);
    const auto origin = Clock::now() + std::chrono::milliseconds (50);
    const double period = blockSize / sampleRate;
    std::vector<double> offsets;
    for (int i = 0; i < numInstances; ++i)
    {
        auto& instance = *instances[(size_t) i];
        instance.starts.assign ((size_t) numBlocks, 0.0);
        instance.ends.assign ((size_t) numBlocks, 0.0);
        // Spread over one period, as the callbacks of a host's threads are.
        const double offset = period * i / numInstances;
        offsets.push_back (offset);
        const auto lag = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (offset));
        instance.thread =
            std::thread ([&instance, origin, lag, numBlocks] { instance.render (origin, lag, numBlocks); });
    }

    std::this_thread::sleep_until (
        origin + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (quietSeconds)));
    const long rssKb = statusKilobytes ("VmRSS"), sizeKb = statusKilobytes ("VmSize");

    const double openAt = seconds (Clock::now() - origin);
    const auto openStart = Clock::now();
    auto* editor = instances[0]->processor->createEditorIfNeeded();
    const double constructSeconds = seconds (Clock::now() - openStart);
    auto window = std::make_unique<HostWindow> (*editor);
    window->addToDesktop (0);
    window->setVisible (true);
    const double openTotalSeconds = seconds (Clock::now() - openStart);
    // Resized to a larger size and back while open, as a user drags its corner.
    const int third = (int) (openSeconds * 1000.0 / 3.0);
    for (const float scale : { 1.2f, 1.0f })
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (third);
        editor->setSize (juce::roundToInt (1200 * scale), juce::roundToInt (820 * scale));
        window->setSize (editor->getWidth(), editor->getHeight());
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (third);
    window->removeFromDesktop();
    window->removeChildComponent (editor);
    instances[0]->processor->editorBeingDeleted (editor);
    delete editor;
    window.reset();

    for (auto& instance : instances)
        instance->thread.join();

    std::printf ("%d instances (%s), %d-sample blocks at %.0f Hz; made in %.0f ms; process %.0f MB resident, "
                 "%.0f MB mapped\n",
                 numInstances, plain ? "processors made directly" : "made through createPluginFilter", blockSize,
                 sampleRate, makeSeconds * 1000.0, rssKb / 1024.0, sizeKb / 1024.0);
    std::printf ("first editor: constructed in %.1f ms, on screen after %.1f ms\n", constructSeconds * 1000.0,
                 openTotalSeconds * 1000.0);
    std::printf ("thread | quiet: missed  longest ms | editor open to end: missed  longest ms\n");

    int quietThreads = 0, quietMissed = 0, openThreads = 0, openMissed = 0;
    double quietWorst = 0.0, openWorst = 0.0;
    for (int i = 0; i < numInstances; ++i)
    {
        const auto& instance = *instances[(size_t) i];
        const auto quiet = instance.figuresBetween (warmUpSeconds, openAt, offsets[(size_t) i]);
        const auto open = instance.figuresBetween (openAt, total + 1.0, offsets[(size_t) i]);
        std::printf ("%6d | %13d  %10.2f | %27d  %10.2f\n", i, quiet.missed, quiet.longestInterval * 1000.0,
                     open.missed, open.longestInterval * 1000.0);
        quietThreads += quiet.missed > 0 ? 1 : 0;
        quietMissed += quiet.missed;
        quietWorst = std::max (quietWorst, quiet.longestInterval);
        openThreads += open.missed > 0 ? 1 : 0;
        openMissed += open.missed;
        openWorst = std::max (openWorst, open.longestInterval);
    }
    std::printf ("quiet: %d of %d threads missed %d deadlines, longest interval %.2f ms\n", quietThreads, numInstances,
                 quietMissed, quietWorst * 1000.0);
    std::printf ("open:  %d of %d threads missed %d deadlines, longest interval %.2f ms (the period is %.2f ms)\n",
                 openThreads, numInstances, openMissed, openWorst * 1000.0, period * 1000.0);

    if (jsonFile != juce::File())
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("mode", plain ? "plain" : "factory");
        o->setProperty ("instances", numInstances);
        o->setProperty ("block", blockSize);
        o->setProperty ("rss_mb", rssKb / 1024.0);
        o->setProperty ("construct_ms", constructSeconds * 1000.0);
        o->setProperty ("open_ms", openTotalSeconds * 1000.0);
        o->setProperty ("quiet_threads_missed", quietThreads);
        o->setProperty ("quiet_missed", quietMissed);
        o->setProperty ("quiet_longest_ms", quietWorst * 1000.0);
        o->setProperty ("open_threads_missed", openThreads);
        o->setProperty ("open_missed", openMissed);
        o->setProperty ("open_longest_ms", openWorst * 1000.0);
        jsonFile.replaceWithText (juce::JSON::toString (juce::var (o), true) + "\n");
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    int numInstances = 16;
    bool plain = false;
    juce::File jsonFile;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--instances" && i + 1 < argc)
            numInstances = juce::jlimit (1, 64, juce::String (argv[++i]).getIntValue());
        else if (arg == "--plain")
            plain = true;
        else if (arg == "--json" && i + 1 < argc)
            jsonFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: %s [--instances N] [--plain] [--json FILE]\n", argv[0]);
            return 2;
        }
    }
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "needs a display (try xvfb-run -a)\n");
        return 2;
    }

    const ag::test::TemporaryHome home ("duskmoor-first-open-home");
    XSetErrorHandler (ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI framework;
    return run (numInstances, plain, jsonFile);
}
