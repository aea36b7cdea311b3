// Skins and drawing: loading a large skin, the standard background, and a
// second pass of cached controls (which must only copy images).
#include "Ctrl.h"
#include "OffscreenGraphicsContext.h"
#include "GraphicsContextQuartz.h"
#include "StderrCapture.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlStyle;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

std::string SkinPath()
{
    // With TMPDIR unset the path is /tmp/torva-bench-400.skin. The slash is added here, so the
    // variable needs no trailing one.
    const char* root = std::getenv("TMPDIR");
    return std::string(root ? root : "/tmp") + "/torva-bench-400.skin";
}

// 50 named styles and a panel of 400 controls in 20 groups.
void WriteSkin(const std::string& path)
{
    // The stream is a local, so its destructor flushes and closes the file on return, before the
    // first load reads it.
    std::ofstream out(path);
    out << "<root>\n";
    // Border widths cycle through 1, 2 and 3, so neighbouring styles differ.
    for (int s = 0; s < 50; ++s)
        out << " <CtrlStyle name=\"BenchStyle" << s << "\" realBorderWidth=\"" << (s % 3 + 1)
            << "\" realCornerRounding=\"4\" optDrawBorder=\"true\"/>\n";
    out << " <CtrlPanel name=\"Bench\" rect=\"0, 0, 1000, 800\">\n";
    for (int g = 0; g < 20; ++g)
    {
        // Groups are stacked 40 apart: group 19 starts at 760 and ends at 800, the bottom of the
        // outer panel.
        out << "  <CtrlPanel name=\"Group" << g << "\" rect=\"0, " << g * 40 << ", 1000, 40\" ARRight=\"FNear 0.0000\">\n";
        // 19 controls plus the group panel itself make 20 per group, and 20 groups make the 400.
        // The style index runs on across groups and wraps at 50: group 2, control 12 gives 2 * 19
        // + 12 = 50, so it uses BenchStyle0 again.
        for (int c = 0; c < 19; ++c)
            out << "   <Ctrl name=\"C" << g << "_" << c << "\" rect=\"" << c * 50 << ", 2, 48, 36\" style=\"BenchStyle"
                << (g * 19 + c) % 50 << "\" ARLeft=\"FNear " << c * 50 << ".0000\"/>\n";
        out << "  </CtrlPanel>\n";
    }
    out << " </CtrlPanel>\n</root>\n";
}

void BM_LoadSkin400Controls50Styles(benchmark::State& state)
{
    // Lives until the function returns, so it spans the library's start and shutdown as well as
    // the loads.
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    const std::string path = SkinPath();
    // Written once before the loop, so the time covers loading the skin and not producing it.
    WriteSkin(path);
    for (auto _ : state)
    {
        // A new panel per pass, so no load meets the children of the one before. Making the panel
        // and dropping its reference are part of the measured time.
        VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
        benchmark::DoNotOptimize(
            panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    }
    // Each pass is handed the path afresh, so the file has to stay until the loop is over.
    std::remove(path.c_str());
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_LoadSkin400Controls50Styles)->Unit(benchmark::kMillisecond);

// Calls the fill directly on a control without a parent, so neither a root nor a Draw pass adds to
// the time. The style attributes are set once, ahead of the loop.
void BM_DrawDefaultFillRoundedWithBorder(benchmark::State& state)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(40, 40, 1.0f, 0, 0);
    VObjectRef<Ctrl> control = Ctrl::NewTyped();
    control->SetRect(0, 0, 40, 40);
    control->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    control->SetStyleAttribute(CtrlStyle::realCornerRounding, 6.0f);
    control->SetStyleAttribute(CtrlStyle::realBorderWidth, 2.0f);
    const VCtrl::SColour fill(60, 110, 200, 255);
    const VCtrl::SColour border(20, 30, 40, 255);
    for (auto _ : state) control->DrawDefaultFill(*offscreen.GetGraphicsContext(), fill, border, false);
    offscreen.StopDrawing();
}
BENCHMARK(BM_DrawDefaultFillRoundedWithBorder)->Unit(benchmark::kMicrosecond);

// One cached layer, counted.
class CachedBenchCtrl : public Ctrl
{
public:
    LayerStateInfo GetLayerStateInfo() const override
    {
        // One entry covering the whole bounds, which is why DrawLayer can ignore its layer index.
        return {{GetDefaultLayerStateInfoDescription(), GetBounds()}};
    }
    void DrawLayer(VCtrl::GraphicsContext& context, int) override
    {
        ++layersDrawn;
        DrawDefaultFill(context, VCtrl::SColour(60, 110, 200, 255), VCtrl::SColour(20, 30, 40, 255), false);
    }
    // Shared by all instances, so one number covers the 100 controls. It is not reset between
    // runs, so a reader must take a difference.
    static inline long layersDrawn = 0;
};

// Draws the root once to fill the cache, then times further passes over the same controls. The
// DrawLayer counter shows whether those passes still rendered anything: zero means each one was
// served from stored images.
void BM_SecondPassOf100CachedControls(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    VObjectRef<VCtrl::CtrlRoot> root = VCtrl::CtrlRoot::NewTyped();
    root->SetRect(0, 0, 400, 400);
    for (int i = 0; i < 100; ++i)
    {
        VObjectRef<CachedBenchCtrl> control = VFoundation::MakeRef<CachedBenchCtrl>();
        // Ten columns by ten rows: control 37 lands at x = 280, y = 120. The last one ends at 400,
        // 400, so the grid just fills the root.
        control->Init(i, {(i % 10) * 40, (i / 10) * 40, 40, 40}, root.get());
        // Each control gets a cache name of its own, bench0 to bench99, so none can be served by
        // another's image.
        control->SetDrawingCacheUID(SString(("bench" + std::to_string(i)).c_str()));
    }
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(400, 400, 1.0f, 0, 0);
    VCtrl::GraphicsContext& context = *offscreen.GetGraphicsContext();
    root->Draw(context); // the first pass fills the cache
    // Taken after the untimed first pass, so the renders that filled the cache are left out of the
    // counter.
    const long afterFirst = CachedBenchCtrl::layersDrawn;
    for (auto _ : state) root->Draw(context);
    state.counters["DrawLayer"] = static_cast<double>(CachedBenchCtrl::layersDrawn - afterFirst);
    offscreen.StopDrawing();
    root->Uninitialize();
    // The root is declared at function level, so its reference must be dropped by hand here;
    // otherwise it would last until after the library is uninitialized.
    root = nullptr;
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_SecondPassOf100CachedControls)->Unit(benchmark::kMicrosecond);

} // namespace
