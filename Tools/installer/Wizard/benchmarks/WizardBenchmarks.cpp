// The installer's look at start-up and per frame: building the style sheet
// (target 2 ms) and redrawing a six-stage list off-screen (target 1 ms).
#include "InstallerStyleSheet.h"
#include "OffscreenGraphicsContext.h"
#include "StageDisplayPanel.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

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

} // namespace
