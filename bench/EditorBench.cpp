// What the editor costs: a full paint of the window at its design size with the software
// renderer, one scope frame, the share of a core an open, idle window takes with its timers
// running, and the audio render's cost on a thread of its own while the message loop runs with
// and without an open window.
//
//   Editor/FullPaint            the whole window at 1200 x 820 into an image
//   Editor/ScopeFrame           one scope paint (the 33 ms frame)
//   Editor/Idle/<0|1>           message loop for 2 s without and with an open window; core_pct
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

void putOnDesktop (AmbergroveEditor& editor)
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

// The share of a core the process takes while the message loop runs for 2 s, with no window (0)
// and with an open, idle one (1): the difference is what the window's timers and repaints cost.
// The harness's own loop polls every millisecond, which the run without a window shows.
void BM_EditorIdle (benchmark::State& state)
{
    if (! haveDisplay())
    {
        state.SkipWithError ("needs an X display (scripts/bench runs under xvfb-run)");
        return;
    }
    AmbergroveProcessor processor;
    std::unique_ptr<AmbergroveEditor> editor;
    if (state.range (0) != 0)
    {
        editor = openEditor (processor);
        putOnDesktop (*editor);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    for (auto _ : state)
    {
        const double cpu0 = processCpuSeconds();
        const auto wall0 = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) * 1.0e-3;
        state.counters["core_pct"] = 100.0 * (processCpuSeconds() - cpu0) / wall;
    }
    state.SetLabel (editor != nullptr ? "window open" : "no window");
    if (editor != nullptr)
        editor->setVisible (false);
}
BENCHMARK (BM_EditorIdle)->Name ("Editor/Idle")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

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
