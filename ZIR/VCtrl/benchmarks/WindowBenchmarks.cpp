// A window with a root made and shown, and a drawn menu of 20 items opened,
// on an Xvfb of our own.
#include "CocoaConvertX11.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VCtrlLibrary.h"
#include "VWindow.h"
#include "X11Display.h"
#include "XServerFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

bool Ready()
{
    static const bool ready = [] {
        if (!TorvaTest::XvfbServer::Shared().Running()) return false;
        VCtrl::InitializeLibrary();
        VCtrl::CocoaConvert::SetBackend(&VCtrl::CocoaConvertX11::Shared());
        return VFoundation::Platform::X11::SharedDisplay() != nullptr;
    }();
    return ready;
}

void BM_CreateAndShowWindowWithRoot640x400(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no Xvfb");
    for (auto _ : state)
    {
        VFoundation::VObjectRef<VCtrl::VWindow> window = VFoundation::MakeRef<VCtrl::VWindow>();
        window->CreateVWindow(VCtrl::VWindowAttributes("Torva2", 0, VCtrl::TRect<int>(0, 0, 640, 400), 0, {-1, -1}));
        window->ShowVWindow();
        VFoundation::Platform::X11::DrainEvents();
        VCtrl::CocoaConvertX11::Shared().PaintAll();
        state.PauseTiming();
        window = nullptr;
        VFoundation::Platform::X11::DrainEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndShowWindowWithRoot640x400)->Unit(benchmark::kMillisecond);

void BM_OpenDrawnMenuOf20Items(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no Xvfb");
    VCtrl::VAppMenu::ResetMainMenu();
    VCtrl::VAppMenu::s_isRunningAsPlugin = false;
    VCtrl::VAppMenu file("File", 0, nullptr, true);
    for (int i = 0; i < 20; ++i)
        file.AppendMenuItem("Item " + std::to_string(i), i, i % 3 == 0, 65 + i, false, false, false, true);
    VFoundation::VObjectRef<VCtrl::VWindow> window = VFoundation::MakeRef<VCtrl::VWindow>();
    window->CreateVWindow(VCtrl::VWindowAttributes("Torva2", 0, VCtrl::TRect<int>(0, 0, 640, 400), 0, {-1, -1}));
    window->ShowMainMenuBar();
    window->ShowVWindow();
    VFoundation::Platform::X11::DrainEvents();
    for (auto _ : state)
    {
        window->GetMenuBar()->OpenMenu(0);
        VFoundation::Platform::X11::DrainEvents();
        state.PauseTiming();
        window->GetMenuBar()->CloseMenus();
        VFoundation::Platform::X11::DrainEvents();
        state.ResumeTiming();
    }
    window = nullptr;
    VCtrl::VAppMenu::ResetMainMenu();
}
BENCHMARK(BM_OpenDrawnMenuOf20Items)->Unit(benchmark::kMillisecond);

} // namespace
