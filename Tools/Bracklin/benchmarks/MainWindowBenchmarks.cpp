// The main window: the real program from its start to the connection dialog
// in place (its check reaching a loopback service that never answers), and
// over an off-screen root with the build's own bundle its tick (the log's
// write-out and the watch on the installed products, 20 of them) and a full
// redraw at its default size.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "BracklinWindow.h"
#include "CtrlPanel.h"
#include "GUIHelper.h"
#include "Language.h"
#include "LogFile.h"
#include "LoopbackServer.h"
#include "OffscreenGraphicsContext.h"
#include "Paths.h"
#include "Software.h"
#include "StartUp.h"
#include "VAppMenu.h"
#include "VRegistry.h"

#include "LauncherProbe.h"
#include "XServerFixture.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using BracklinBenchmark::OffscreenRoot;
using BracklinBenchmark::PrivateHome;
using LauncherProbe::Clock;
using LauncherProbe::Launcher;
using VFoundation::SString;

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A stalled check leaves the dialog up; its request arriving means the
// dialog has slid in and started it.
void BM_BracklinStartToConnectionDialogShown(benchmark::State& state)
{
    if (!PrivateHome() || !TorvaTest::XvfbServer::Shared().Running()) return state.SkipWithError("no Xvfb");
    XSetErrorHandler(&IgnoreErrors);
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return state.SkipWithError("no display");
    TestTools::LoopbackServer::Reply stall;
    stall.stall = true;
    for (auto _ : state)
    {
        // A stalled answer holds the server's one connection: one each run.
        TestTools::LoopbackServer service;
        service.AddReply(stall);
        setenv("VENDRASIL_SERVICE_URL", service.URL("/").c_str(), 1);
        Launcher launcher(BRACKLIN_PROGRAM, {});
        unsetenv("VENDRASIL_SERVICE_URL");
        if (!LauncherProbe::WaitFor([&] { return service.CountRequests() > 0; }, 10.0, 500))
            return state.SkipWithError("no connection check");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - launcher.Started()).count());
        Window window = 0;
        LauncherProbe::WaitFor([&] { return (window = LauncherProbe::FindWindow(display, "Bracklin")) != 0; }, 10.0);
        if (window) LauncherProbe::AskToClose(display, window);
        if (launcher.Wait(10.0, 500) != 0) return state.SkipWithError("the run did not end cleanly");
        service.Stop();
    }
}
BENCHMARK(BM_BracklinStartToConnectionDialogShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The window as the program builds it, on an off-screen root, every dialog
// put away so the tick does only its own work.
class OffscreenWindow
{
public:
    OffscreenWindow()
    {
        Bracklin::Initialize();
        InitializeVClasses();
        VFoundation::VObjectRef<VCtrl::CtrlPanel> styles = VCtrl::CtrlPanel::NewTyped();
        styles->InitializeSkinFromXMLDefinitionFileNamed(
            Paths::GetResourcesFolder().CopyWithPathComponentAppended("GlobalStyles.skin"), false, false, false, true);
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        GUIHelper::ms_language = m_language.get();
        VCtrl::VAppMenu::ResetMainMenu();
        m_window = std::make_unique<BracklinWindow>();
        m_window->AttachRoot(m_screen.root.get());
        m_window->DoAllocateMenus();
        m_window->WindowOpened(nullptr);
        m_window->RemoveAnyVisibleDialog();
        m_window->OpenLicensePanel();
        m_screen.drive->Pump(15);
    }
    ~OffscreenWindow()
    {
        m_window.reset();
        VCtrl::VAppMenu::ResetMainMenu();
        GUIHelper::ms_language = nullptr;
        m_language = nullptr;
        Bracklin::Uninitialize();
    }
    BracklinWindow& Window() { return *m_window; }
    VCtrl::CtrlRoot& Root() { return *m_screen.root; }

private:
    OffscreenRoot m_screen;
    VFoundation::VObjectRef<Language> m_language;
    std::unique_ptr<BracklinWindow> m_window;
};

// Twenty products under the installed-products key, as installers leave them.
void InstallTwentyProducts()
{
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "Product " + std::to_string(i);
        VFoundation::VRegistry::WriteStringForKeyAbsolute(
            (std::string(Software::kInstalledProductsKey) + "/" + name).c_str(),
            ("vendrasil/bench/product" + std::to_string(i)).c_str(), true);
    }
}

// Arg 0: the watch not due, so the tick writes out the log only; arg 1: the
// watch due on every tick, so each one enumerates the key as well. Each tick
// finds a few lines in the log, as a download's jobs leave them.
void BM_MainWindowTick(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    InstallTwentyProducts();
    if (VFoundation::VRegistry::EnumerateRegistryKey(SString(Software::kInstalledProductsKey)).size() != 20)
        return state.SkipWithError("the products are not in place");
    {
        OffscreenWindow offscreen;
        BracklinWindow& window = offscreen.Window();
        window.SetWatchSeconds(state.range(0) ? 0.0 : 1e9);
        LogFile& log = *Bracklin::GetBracklin()->GetLogFile();
        for (auto _ : state)
        {
            state.PauseTiming();
            for (int i = 0; i < 5; ++i) log.AddStringToLogFile("Downloading data on path /home/user/Kit.qvfdownload");
            state.ResumeTiming();
            window.ATC_Tick();
        }
        if (window.IsRescanPending()) state.SkipWithError("the count changed: a rescan was due");
    }
}
BENCHMARK(BM_MainWindowTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MainWindowFullRedraw(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    OffscreenWindow offscreen;
    VCtrl::CtrlRoot& root = offscreen.Root();
    VCtrl::OffscreenGraphicsContext context;
    for (auto _ : state)
    {
        context.StartDrawing(static_cast<unsigned>(root.Width()), static_cast<unsigned>(root.Height()), 1.0f, 0, 0);
        root.Invalidate();
        root.Draw(*context.GetGraphicsContext());
        context.StopDrawing();
    }
    if (root.Width() != BracklinWindow::kWidth || root.Height() != BracklinWindow::kHeight ||
        !offscreen.Window().GetFooter() || !offscreen.Window().GetToolbar())
        state.SkipWithError("not the window's content at its size");
}
BENCHMARK(BM_MainWindowFullRedraw)->Unit(benchmark::kMillisecond);

} // namespace
