// The launcher on the real bundle under an Xvfb of its own, with a private
// HOME: from the start to the window shown (the start-up's short loop
// included), and from SIGTERM to the process's exit.
#include <benchmark/benchmark.h>

#include "VAppMenuBar.h"

#include "LauncherProbe.h"
#include "XServerFixture.h"

#include <cstdlib>
#include <string>

namespace {

using LauncherProbe::Clock;
using LauncherProbe::Launcher;

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A display and a HOME of the benchmark's own; false without Xvfb.
bool Ready(Display*& display)
{
    static bool ready = [] {
        if (!TorvaTest::XvfbServer::Shared().Running()) return false;
        char folder[] = "/tmp/torva-standalone-bench-XXXXXX";
        if (!mkdtemp(folder)) return false;
        const std::string home = folder;
        setenv("HOME", (home + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        XSetErrorHandler(&IgnoreErrors);
        return true;
    }();
    static Display* shared = ready ? XOpenDisplay(nullptr) : nullptr;
    display = shared;
    return display != nullptr;
}

// One run: the seconds to the window, then the seconds from SIGTERM to exit.
bool RunOnce(Display* display, double& shown, double& exited)
{
    Launcher launcher;
    // Shown: the window holds the editor (opened after the short loop and the menus).
    if (!LauncherProbe::WaitFor([&] { return LauncherProbe::HoldsEditor(display, LauncherProbe::FindWindow(display, "Torva2"), VCtrl::VAppMenuBar::kBarHeight); }, 10.0, 500))
        return false;
    shown = std::chrono::duration<double>(Clock::now() - launcher.Started()).count();
    // Past the start-up, so the quit meets the running loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = Clock::now();
    kill(launcher.Pid(), SIGTERM);
    if (launcher.Wait(10.0, 500) != 0) return false;
    exited = std::chrono::duration<double>(Clock::now() - asked).count();
    return true;
}

// Times one of the two figures of each run.
void Measure(benchmark::State& state, bool quitToExit)
{
    Display* display = nullptr;
    if (!Ready(display)) return state.SkipWithError("no Xvfb");
    for (auto _ : state)
    {
        double shown = 0, exited = 0;
        if (!RunOnce(display, shown, exited)) return state.SkipWithError("the launcher did not run cleanly");
        state.SetIterationTime(quitToExit ? exited : shown);
    }
}

void BM_LauncherStartToWindowShown(benchmark::State& state)
{
    Measure(state, false);
}
BENCHMARK(BM_LauncherStartToWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LauncherQuitToExit(benchmark::State& state)
{
    Measure(state, true);
}
BENCHMARK(BM_LauncherQuitToExit)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
