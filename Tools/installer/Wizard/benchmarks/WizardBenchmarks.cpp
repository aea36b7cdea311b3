// The installer's look at start-up and per frame: building the style sheet
// (target 2 ms) and redrawing a six-stage list off-screen (target 1 ms); and
// the pages: a location page's Next with its disk query (5 ms), rebuilding
// 50 component rows (20 ms) and one progress-page tick (0.2 ms); the wizard
// window: opening it with six pages (300 ms), one tick of its timer (0.5 ms)
// and the longest timer pass while 10,000 files install (50 ms).
#include "CStaticTimer.h"
#include "CtrlRoot.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "InstallerEngineLibrary.h"
#include "InstallerStyleSheet.h"
#include "InstallerUI.h"
#include "OffscreenGraphicsContext.h"
#include "ScriptedDialogs.h"
#include "StageDisplayPanel.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

// The library is started once outside the loop and the sheet is built again on every round, so
// start-up is not counted but a build over an already built sheet is.
void BM_BuildInstallerStyleSheet(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    for (auto _ : state) BuildInstallerStyleSheet();
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_BuildInstallerStyleSheet)->Unit(benchmark::kMicrosecond);

void BM_StageListRedraw(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    BuildInstallerStyleSheet();
    {
        // The panel and the drawing context live in an inner block so that both are destroyed
        // before UninitializeLibrary runs.
        auto panel = VFoundation::MakeRef<CStageDisplayPanel>(GetButtonStyle());
        panel->Init(0, VCtrl::TRect<int>(0, 0, 180, 370), nullptr);
        for (const char* title : {"Welcome", "License Agreement", "Install location", "Install Options", "Install",
                                  "Complete"})
            panel->AddStage(VFoundation::SString(title));
        panel->NextStage();
        panel->NextStage();
        VCtrl::OffscreenGraphicsContext offscreen;
        for (auto _ : state)
        {
            // Starting and stopping the drawing are part of the timed round. The surface has the
            // panel's own size, 180 by 370 at scale 1, so the whole list is drawn.
            offscreen.StartDrawing(180, 370, 1.0f, 0, 0);
            panel->Draw(*offscreen.GetGraphicsContext());
            offscreen.StopDrawing();
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_StageListRedraw)->Unit(benchmark::kMicrosecond);

void BM_LocationPageNext(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    BuildInstallerStyleSheet();
    {
        CInstallScriptParser parser("musician");
        const std::string folder = std::filesystem::temp_directory_path().string();
        // INSTALLDIR is registered before the page is made, because the page's options name it in
        // their first field. The second field of those options is present but empty, so the title
        // fallback "Install location" is not used.
        parser.variables.AddObjectTyped(
            VFoundation::MakeRef<CInstallerVariable>(VFoundation::SString("INSTALLDIR"), VFoundation::SString(folder.c_str())));
        // The real disk query: statvfs and the mount list.
        CInstallLocationPanel page(VFoundation::SString("INSTALLDIR,,,UseValueInVariable,,1"), &parser);
        page.WillShow();
        for (auto _ : state) benchmark::DoNotOptimize(page.CanGoNext());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_LocationPageNext)->Unit(benchmark::kMicrosecond);

void BM_RebuildFiftyComponentRows(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    BuildInstallerStyleSheet();
    {
        CInstallScriptParser parser("musician");
        for (int i = 0; i < 50; ++i)
        {
            // The names run from "Kit 0" to "Kit 49", so no two sections share one.
            const std::string name = "Kit " + std::to_string(i);
            auto section = VFoundation::MakeRef<CInstallerSection>(VFoundation::SString(name.c_str()),
                                                                   VFoundation::SString("A kit"), true);
            // 100 << 20 is 104,857,600, which still fits an int; a count of 2048 or more would
            // not.
            section->size = 100 << 20;
            parser.sections.AddObjectTyped(section);
        }
        CInstallSectionPanel page(VFoundation::SString(""), &parser);
        page.SetRect(0, 0, 500, 330);
        for (auto _ : state) page.BuildRows();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_RebuildFiftyComponentRows)->Unit(benchmark::kMicrosecond);

void BM_ProgressPageTick(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    BuildInstallerStyleSheet();
    {
        // The slides are written before the page is made, since the page gets this folder through
        // its options.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "wizard-bench-slides";
        std::filesystem::create_directories(folder);
        for (const char* name : {"a.png", "b.png", "c.png"})
        {
            auto image = VFoundation::MakeRef<VCtrl::VImage>(500u, 290u);
            image->FillRect(0, 0, 500, 290, 0xFF336699u);
            VCtrl::VImage::SaveImage(VFoundation::SString((folder / name).string().c_str()), image);
        }
        // Interval 0: every tick changes the slide, the dearest tick there is.
        CInstallProcessPanel page(VFoundation::SString((folder.string() + ",0").c_str()), nullptr);
        page.SetRect(0, 0, 500, 330);
        // No wizard places the page here, so the benchmark itself tells it that it has been shown
        // before the first tick.
        page.Shown();
        for (auto _ : state)
        {
            page.ATC_Tick();
            // The timed round is a tick plus a progress update, with the same value of 0.5 each
            // time.
            page.SetProgress(0.5f);
        }
        std::filesystem::remove_all(folder);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ProgressPageTick)->Unit(benchmark::kMicrosecond);

// A script of six pages under a temporary install root, with the install
// lines given.
struct WizardBench
{
    // The install lines end the script, right after the {Section} line, so they become that
    // section's content. The library and engine are started before the parser loads anything.
    explicit WizardBench(const std::string& install)
    {
        // The process id keeps the folders of two simultaneous runs apart; anything left under the
        // same name is cleared first.
        folder = std::filesystem::temp_directory_path() / ("wizard-window-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Torva2");
        // The last argument replaces a value already in the environment. It is set ahead of
        // InitializeInstallerEngine and stays set after this object is gone.
        setenv("VENDRASIL_INSTALL_ROOT", folder.c_str(), 1);
        VCtrl::InitializeLibrary();
        InitializeInstallerEngine();
        BuildInstallerStyleSheet();
        // The stream is a temporary that is flushed and closed at the end of this statement. A
        // named stream still open at Load could leave the parser with a truncated script.
        std::ofstream(folder / "setup.kro")
            << "{Dorvane}\n{Variables}\nPRODUCT, Torva2\nTARGET, " << (folder / "Torva2").string()
            << "\n{GlobalSetup}\nAPPLICATION_NAME, $PRODUCT$\nAPPLICATION_LOGPATH, " << (folder / "log").string()
            << "\n{Pages}\nDocumentView, Welcome, Hello\nImageView, Picture\nDocumentView, Read me, Notes\n"
               "InstallLocationView, TARGET, Location\nInstallProcessView, slides\nCompletionView, Complete\n"
               "{MainInstall}\n{Section},0, Core, Core files, Required\n"
            << install;
        parser = std::make_unique<CInstallScriptParser>("root");
        parser->Load(VFoundation::SString((folder / "setup.kro").c_str()));
    }
    // The order matters: the window and its pages hold plain pointers to the parser, so they go
    // first, then the parser, then the library, and the folder last.
    ~WizardBench()
    {
        Close();
        parser.reset();
        VCtrl::UninitializeLibrary();
        std::filesystem::remove_all(folder);
    }
    // Does by hand what a real window would do: makes a 670 by 420 root, builds the wizard into it
    // and reports the window as opened. Call Close before opening again.
    void Open()
    {
        ui = VFoundation::MakeRef<CInstallerUI>(parser.get());
        root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 670, 420), nullptr);
        root->SetRect(VCtrl::TRect<int>(0, 0, 670, 420));
        ui->BuildInRoot(*root);
        ui->WindowOpened(ui.get());
    }
    // May be called twice, as happens when a benchmark has closed the window and the destructor
    // closes it again: the root is tested for null and clearing an empty reference does nothing.
    void Close()
    {
        ui = nullptr;
        if (root) root->RemoveAllChildren();
        root = nullptr;
    }

    std::filesystem::path folder;
    // As a member it is constructed before the constructor's body and destroyed after the
    // destructor's, so it is there for the whole life of the library and the wizard.
    VCtrl::ScriptedDialogs dialogs;
    std::unique_ptr<CInstallScriptParser> parser;
    VFoundation::VObjectRef<CInstallerUI> ui;
    VFoundation::VObjectRef<VCtrl::CtrlRoot> root;
};

void BM_OpenWizardWithSixPages(benchmark::State& state)
{
    // Parsing the script and starting the library happen once, outside the timing. A round covers
    // closing the window as well as opening it.
    WizardBench bench("NoOp\n");
    for (auto _ : state)
    {
        bench.Open();
        bench.Close();
    }
}
BENCHMARK(BM_OpenWizardWithSixPages)->Unit(benchmark::kMillisecond);

void BM_WizardTick(benchmark::State& state)
{
    WizardBench bench("NoOp\n");
    bench.Open();
    for (auto _ : state)
    {
        // The message is set on every round, so its cost is counted together with the tick's.
        bench.ui->SetMessage("Copying the kits");
        bench.ui->ATC_Tick();
    }
}
BENCHMARK(BM_WizardTick)->Unit(benchmark::kMicrosecond);

// The whole timer pass on the main thread while the job thread writes
// 10,000 files: the longest gap between two passes, in milliseconds.
void BM_LongestTickGapDuringTenThousandFiles(benchmark::State& state)
{
    // WIZARD_BENCH_FILES replaces the count, for example 500 for a short run. Text that does not
    // start with a number makes atoi return 0, and then no WriteFile line is written.
    const char* files = std::getenv("WIZARD_BENCH_FILES");
    const int kFiles = files ? std::atoi(files) : 10000;
    std::string install;
    for (int i = 0; i < kFiles; ++i)
        install += "WriteFile, $TARGET$/sample" + std::to_string(i) + ".txt, kit, Overwrite\n";
    WizardBench bench(install);
    double longest = 0.0;
    for (auto _ : state)
    {
        bench.Open();
        // Three steps from the first page, Welcome, pass Picture and Read me and arrive at
        // Location, the page before the install page.
        for (int i = 0; i < 3; ++i) bench.ui->NextPage();
        bench.ui->OnInstall();
        // Taken after OnInstall returns, so the time to start the job is not part of the first
        // gap.
        auto last = std::chrono::steady_clock::now();
        // Both conditions are needed: the wizard must have reached its final state and must also
        // have let go of the job before the window may be closed.
        while (bench.ui->GetState() != CInstallerUI::kOver || bench.ui->HasInstallJob())
        {
            // No message loop runs here, so this call is what drives the timers on the main
            // thread.
            VCtrl::CStaticTimer::Get()->ProcessCallbackList();
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
            // The clock is read again after the sleep so that the pause is left out. A pass of 4
            // ms followed by the 33 ms sleep counts as 4, not 37.
            last = std::chrono::steady_clock::now();
        }
        bench.Close();
        std::filesystem::remove_all(bench.folder / "log");
    }
    // This counter is the figure to read; the benchmark's own time covers the whole install with
    // its sleeps.
    state.counters["longest_stall_ms"] = longest;
}
// A fixed single iteration stops the library from repeating the install to gather more samples.
BENCHMARK(BM_LongestTickGapDuringTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
