// What the editor costs: a full paint of the window at its design size with the software
// renderer, one scope frame, the share of a core an open, idle window takes with its timers
// running, and the audio render's cost on a thread of its own while the message loop runs with
// and without an open window.
//
//   Editor/FullPaint            the whole window at 1200 x 820 into an image
//   Editor/ScopeFrame           one scope paint (the 33 ms frame)
//   Editor/Idle/<0|1|2>         message loop for 2 s with no window, the editor open, a bare
//                               window; core_pct (message and timer threads) and process_pct
//   Editor/RenderWithWindow/<0|1>  audio thread's x real time while the loop runs, window closed/open

#include "HostSession.h"

#include "editor/AmbergroveEditor.h"
#include "editor/views/Scope.h"
#include "presets/FactoryPresets.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <atomic>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace juce
{
// The framework's own blocking wait for the next event, which its application loop and its
// plug-in message thread declare the same way: runDispatchLoopUntil instead polls every
// millisecond, a cost no real window loop has.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ag::bench
{
namespace
{

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
}

// CPU time of the threads that run a window: this one, which runs the message loop, and the
// framework's timer thread, which wakes it for every timer. The process as a whole also holds
// the background builders of the built-in samples and wavetables, whose work has nothing to do
// with a window but may still be running when the measurement starts.
double windowThreadsCpuSeconds()
{
    const auto readNumber = [] (const juce::File& file) {
        return file.loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    };
    const juce::String self (juce::String ((int) getpid()));
    juce::int64 nanoseconds = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        if (task.getFileName() == self || name == "JUCE Timer")
            nanoseconds += readNumber (task.getChildFile ("schedstat"));
    }
    return (double) nanoseconds * 1.0e-9;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Outside an application the framework installs no X error handler, and Xlib's default one ends
// the process on the harmless errors a window on a virtual display can raise.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

void putOnDesktop (juce::Component& editor)
{
    XSetErrorHandler (ignoreXErrors);
    editor.addToDesktop (0);
    editor.setVisible (true);
}

std::unique_ptr<AmbergroveEditor> openEditor (AmbergroveProcessor& processor)
{
    return std::unique_ptr<AmbergroveEditor> (static_cast<AmbergroveEditor*> (processor.createEditor()));
}

void BM_EditorFullPaint (benchmark::State& state)
{
    AmbergroveProcessor processor;
    auto editor = openEditor (processor);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 400));
    }
}
BENCHMARK (BM_EditorFullPaint)->Name ("Editor/FullPaint")->Unit (benchmark::kMillisecond);

void BM_ScopeFrame (benchmark::State& state)
{
    AmbergroveProcessor processor;
    auto editor = openEditor (processor);
    // A signal with a crossing, so the trigger search stops early as it does with sound.
    for (int i = 0; i < 1024; ++i)
        processor.scopeBuffer[i].store (std::sin ((float) i * 0.07f));
    Scope& scope = *editor->scope;
    juce::Image image (juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        scope.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_ScopeFrame)->Name ("Editor/ScopeFrame")->Unit (benchmark::kMicrosecond);

// The share of a core the window's threads take while the message loop runs for 2 s: with no
// window (0), with an open, idle editor (1) and with a bare framework window of the editor's size
// (2). The framework gives every window timers of its own (a frame clock at the display's rate,
// a mouse poll while any text box exists), so (1) - (2) is what the editor's own timers and
// repaints cost, and (2) - (0) what any window of this framework costs here. The harness's own
// loop waits for events as the standalone program's does. process_pct is the whole process over
// the same time, background builders included.
void BM_EditorIdle (benchmark::State& state)
{
    if (! haveDisplay())
    {
        state.SkipWithError ("needs an X display (scripts/bench runs under xvfb-run)");
        return;
    }
    AmbergroveProcessor processor;
    std::unique_ptr<juce::Component> window;
    if (state.range (0) == 1)
        window = openEditor (processor);
    else if (state.range (0) == 2)
        window = std::make_unique<juce::Component>();
    if (window != nullptr)
    {
        window->setSize (AmbergroveEditor::designWidth, AmbergroveEditor::designHeight);
        putOnDesktop (*window);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    for (auto _ : state)
    {
        const double cpu0 = windowThreadsCpuSeconds(), process0 = processCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        // The processor's own timers wake the loop at least every 100 ms, so it never waits long
        // past the end.
        while (juce::Time::getMillisecondCounterHiRes() - wall0 < 2000.0)
            juce::dispatchNextMessageOnSystemQueue (false);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) * 1.0e-3;
        state.counters["core_pct"] = 100.0 * (windowThreadsCpuSeconds() - cpu0) / wall;
        state.counters["process_pct"] = 100.0 * (processCpuSeconds() - process0) / wall;
    }
    const char* const labels[] = { "no window", "editor open", "bare framework window" };
    state.SetLabel (labels[state.range (0)]);
    if (window != nullptr)
        window->setVisible (false);
}
BENCHMARK (BM_EditorIdle)->Name ("Editor/Idle")->Arg (0)->Arg (1)->Arg (2)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_RenderWithEditor (benchmark::State& state)
{
    if (! haveDisplay())
    {
        state.SkipWithError ("needs an X display (scripts/bench runs under xvfb-run)");
        return;
    }
    const bool withEditor = state.range (0) != 0;
    HostSession session;
    const auto& presets = factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == "Warm Poly")
            session.processor().applyFactoryPreset ((int) i);
    session.waitForWavetables();
    std::unique_ptr<AmbergroveEditor> editor;
    if (withEditor)
    {
        editor = openEditor (session.processor());
        putOnDesktop (*editor);
    }

    const int blocks = (int) (10.0 * session.sampleRate() / session.blockSize());
    for (auto _ : state)
    {
        std::atomic<bool> done { false };
        double cpu = 0.0;
        std::thread audio ([&] {
            const double t0 = threadCpuSeconds();
            session.playHeld ({ 48, 55, 60, 64, 67, 71, 74, 79 }, blocks);
            cpu = threadCpuSeconds() - t0;
            done = true;
        });
        while (! done.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        audio.join();
        session.silence();
        state.SetIterationTime (cpu);
        state.counters["x_realtime"] = 10.0 / cpu;
    }
    state.SetLabel (withEditor ? "window open" : "no window");
    if (editor != nullptr)
        editor->setVisible (false);
}
BENCHMARK (BM_RenderWithEditor)->Name ("Editor/RenderWithWindow")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);

} // namespace
} // namespace ag::bench
