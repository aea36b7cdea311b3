// The installer's look at start-up and per frame: building the style sheet
// (target 2 ms) and redrawing a six-stage list off-screen (target 1 ms); and
// the pages: a location page's Next with its disk query (5 ms), rebuilding
// 50 component rows (20 ms) and one progress-page tick (0.2 ms).
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "OffscreenGraphicsContext.h"
#include "StageDisplayPanel.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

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
            const std::string name = "Kit " + std::to_string(i);
            auto section = VFoundation::MakeRef<CInstallerSection>(VFoundation::SString(name.c_str()),
                                                                   VFoundation::SString("A kit"), true);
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
        page.Shown();
        for (auto _ : state)
        {
            page.ATC_Tick();
            page.SetProgress(0.5f);
        }
        std::filesystem::remove_all(folder);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ProgressPageTick)->Unit(benchmark::kMicrosecond);

} // namespace
