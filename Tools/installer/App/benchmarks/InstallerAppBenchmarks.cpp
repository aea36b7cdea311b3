// The script search over a bundle folder of 10,000 files, and the real
// installer from its start to the wizard shown with a 5,000-line script,
// under an Xvfb of its own.
#include <benchmark/benchmark.h>

#include "Application.h"
#include "InstallScriptSearch.h"
#include "VFoundationLibrary.h"

#include "LauncherProbe.h"
#include "XServerFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using LauncherProbe::Clock;
using LauncherProbe::Launcher;

// The static's initializer runs once, so both benchmarks share one folder for the whole process;
// mkdtemp fills in the X characters inside pattern itself. The path is empty when no folder could
// be made.
fs::path ScratchFolder()
{
    static const fs::path folder = [] {
        char pattern[] = "/tmp/dorvane-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? fs::path(made) : fs::path();
    }();
    return folder;
}

// 100 folders of 100 sample files, no plain script: the search lists them
// all, then finds the scrambled one by the bundle's name.
void BM_FindInstallScriptAmongTenThousandFiles(benchmark::State& state)
{
    VFoundation::InitializeLibrary(true);
    const fs::path base = ScratchFolder() / "search";
    for (int folder = 0; folder < 100; ++folder)
    {
        const fs::path sub = base / ("Kit " + std::to_string(folder));
        fs::create_directories(sub);
        for (int file = 0; file < 100; ++file) std::ofstream(sub / ("Hit " + std::to_string(file) + ".wav")) << "x";
    }
    std::ofstream(base / "Torva2.krox") << "x";
    // This program need not exist, as only its path is used. Four components up is base, and the
    // bundle's name gives "Torva2", which matches Torva2.krox above.
    const std::string executable = (base / "Torva2.app/Contents/x86_64-linux/Dorvane").string();
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable.c_str());
    // Timing starts with this loop, so creating the files is not measured.
    for (auto _ : state)
    {
        VFoundation::SString path;
        if (!FindInstallScript(path)) return state.SkipWithError("no script found");
        benchmark::DoNotOptimize(path);
    }
    fs::remove_all(base);
}
BENCHMARK(BM_FindInstallScriptAmongTenThousandFiles)->Unit(benchmark::kMillisecond);

// Xlib's default handler ends the process at a protocol error, for example about a window that
// closed while it was being looked up. Xlib ignores the returned value.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Each iteration starts the copied program afresh and measures from the launcher's start time
// until the wizard's window is found by its title.
void BM_DorvaneStartToWizardShown(benchmark::State& state)
{
    const fs::path base = ScratchFolder() / "start";
    const fs::path bundle = base / "Torva2.app";
    fs::create_directories(bundle / "Contents/x86_64-linux");
    fs::copy(fs::path(DORVANE_BUNDLE) / "Contents/Info.plist", bundle / "Contents/Info.plist",
             fs::copy_options::overwrite_existing);
    fs::copy_file(DORVANE_PROGRAM, bundle / "Contents/x86_64-linux/Dorvane", fs::copy_options::overwrite_existing);
    {
        std::ofstream script(base / "Torva2.kro");
        script << "{Dorvane}\n{Variables}\n";
        // With the two lines before and the six after, the script comes to 4,998 lines.
        for (int line = 0; line < 4990; ++line) script << "KIT_" << line << ", Kit number " << line << "\n";
        // APPLICATION_NAME decides the window title, "Torva2 Installer", that the wait below looks
        // for; change both together.
        script << "{GlobalSetup}\nAPPLICATION_NAME, Torva2\nAPPLICATION_LOGPATH, " << (base / "log").string()
               << "\n{Pages}\nDocumentView, Welcome, Welcome to Torva2, The drum instrument\nCompletionView, Done\n";
    }
    setenv("VENDRASIL_INSTALL_ROOT", (base / "root").c_str(), 1);
    if (!TorvaTest::XvfbServer::Shared().Running()) return state.SkipWithError("no Xvfb");
    XSetErrorHandler(&IgnoreErrors);
    // Static, so a repeated call of this function reuses the connection. It is opened only once
    // the X server is known to run.
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return state.SkipWithError("no display");
    for (auto _ : state)
    {
        // The wizard would ask before it quits: the run is ended by the
        // launcher instead.
        Launcher launcher((bundle / "Contents/x86_64-linux/Dorvane").string(), {"-rootmode", "-uid", "nobody"});
        if (!LauncherProbe::WaitFor([&] { return LauncherProbe::FindWindow(display, "Torva2 Installer") != 0; }, 10.0,
                                    500))
            return state.SkipWithError("no wizard");
        // The time is taken before launcher leaves its scope, so ending the program is not
        // counted.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - launcher.Started()).count());
    }
    fs::remove_all(base);
}
// UseManualTime makes the library report the times set in the loop. The count is fixed at 10
// because each iteration is a whole program start.
BENCHMARK(BM_DorvaneStartToWizardShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
