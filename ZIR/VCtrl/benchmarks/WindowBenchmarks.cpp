// A window with a root made and shown, a drawn menu of 20 items opened and
// an alert from the call to its window shown and painted (answered from the
// shown hook), on an Xvfb of our own; and an open dialog listing a folder of
// 5,000 files.
#include "CocoaConvertX11.h"
#include "CtrlRoot.h"
#include "DrawnDialogs.h"
#include "FileDialogPanels.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VCtrlLibrary.h"
#include "VWindow.h"
#include "X11Display.h"
#include "XServerFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The set-up runs once, on the first call, and its answer is kept, so a failed start is not tried
// again by later benchmarks. The server is checked first because the display opened on the last
// step needs it.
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
        // Showing the window only queues work, so the timed part also handles the X events and
        // paints.
        VFoundation::Platform::X11::DrainEvents();
        VCtrl::CocoaConvertX11::Shared().PaintAll();
        // Releasing the window and handling the events this causes stay out of the time, and leave
        // no old events for the next round to pay for.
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
    // The main menu is shared state and the library may call this function several times while it
    // settles the iteration count, so it is emptied before and after.
    VCtrl::VAppMenu::ResetMainMenu();
    VCtrl::VAppMenu::s_isRunningAsPlugin = false;
    VCtrl::VAppMenu file("File", 0, nullptr, true);
    // Every third item, 0 to 18, passes true for its third argument, which makes seven of the 20;
    // the fourth runs from 65 to 84.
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
        // The menu is closed off the clock so that each OpenMenu starts from a closed bar.
        window->GetMenuBar()->CloseMenus();
        VFoundation::Platform::X11::DrainEvents();
        state.ResumeTiming();
    }
    window = nullptr;
    VCtrl::VAppMenu::ResetMainMenu();
}
BENCHMARK(BM_OpenDrawnMenuOf20Items)->Unit(benchmark::kMillisecond);

void BM_AlertFromTheCallToItsShownWindow(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no Xvfb");
    VCtrl::DrawnDialogs dialogs;
    // The backend lives on this function's stack, so the previous one must be put back before
    // returning.
    VCtrl::IDialogBackend* previous = VCtrl::FileDialog::SetBackend(&dialogs);
    std::chrono::steady_clock::time_point shown;
    // The hook runs inside the AlertBox call: it takes the time first, then presses button 0 of
    // the alert so that the call can return. It captures locals by reference and is therefore
    // cleared below.
    VCtrl::DrawnDialogs::SetShownHook([&](VCtrl::VWindow& window) {
        shown = std::chrono::steady_clock::now();
        VCtrl::CtrlRoot* root = window.GetRootControl();
        for (size_t i = 0; i < root->ChildCtrlCount(); ++i)
            if (auto* alert = dynamic_cast<VCtrl::AlertPanel*>(root->GetChildAtIndex(i))) alert->Press(0);
    });
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        VCtrl::FileDialog::AlertBox("The sample could not be read: the file is not a sound file.");
        // Only the span from the call to the hook counts; answering and closing the alert do not.
        // UseManualTime makes the library use this value.
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
    VCtrl::DrawnDialogs::SetShownHook({});
    VCtrl::FileDialog::SetBackend(previous);
}
BENCHMARK(BM_AlertFromTheCallToItsShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenDialogListingAFolderOf5000Files(benchmark::State& state)
{
    // The panel is built on a root without a window, so this benchmark needs the library but not
    // the X server, and does not ask Ready.
    if (!VCtrl::IsLibraryInitialized()) VCtrl::InitializeLibrary();
    const std::string folder = "/tmp/torva-dialog-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    // Each temporary stream creates an empty file and closes it at the end of the statement.
    for (int i = 0; i < 5000; ++i) std::ofstream(folder + "/Sample " + std::to_string(i) + ".wav");
    VCtrl::FileDialog::PanelRequest request;
    request.folder = VFoundation::SString(folder);
    request.allowedTypes = {"wav", "aif"};
    for (auto _ : state)
    {
        VFoundation::VObjectRef<VCtrl::CtrlRoot> root =
            VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 560, 420), nullptr);
        VFoundation::VObjectRef<VCtrl::FileBrowserPanel> panel = VFoundation::MakeRef<VCtrl::FileBrowserPanel>();
        panel->Build(*root, request);
        // Using the entry count keeps the compiler from dropping the result.
        benchmark::DoNotOptimize(panel->Entries().size());
        state.PauseTiming();
        root->Uninitialize();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenDialogListingAFolderOf5000Files)->Unit(benchmark::kMillisecond);

} // namespace
