// The curve displays on the headless editor, a Parametric EQ in a slot of
// the master chain: one response recompute at plot width 250 (target at
// most 1 ms), a display tick without the refresh flag (at most 20 us and no
// allocation), and drawing a 300 x 120 response plot with two filled curves
// off-screen (at most 1 ms).
#include "AllocationCounter.h"
#include "CtrlPolyPlot.h"
#include "Effect.h"
#include "EffectDisplayPanel.h"
#include "EffectEQPlot.h"
#include "EffectPanel.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using VFoundation::VObjectRef;

// Stands in the engine position of the message, the identity and the lookup in HostDisplay; all
// three have to agree for the display to show the effect just set.
constexpr int kMaster = -3;
constexpr unsigned kSlot = 3;

// Sets the effect through the synth's message path, then binds a new panel to that slot. Returns
// an empty reference if the panel is not a curve display or the plot has another width, so callers
// test the result before use.
VObjectRef<EffectDisplayPanel> HostDisplay(int plotWidth)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(torva.GetSongInfo());
    effect->SetEffect(Effect::kParametricEQ, torva.GetSongInfo(), true);
    torva.SendMessageToSynth(MessageType::e_setEffect, kMaster, -1, -1, -1, -1, -1,
                             VFoundation::SValue(static_cast<int>(kSlot)), VFoundation::SValue(effect.get()), {});
    // The message has to be handled before GetEffect below reads the slot; the editor tick then
    // takes the notices that follow from it.
    torva.ProcessMessages();
    torva.RunEditorTick();
    VObjectRef<EffectParameterPanel> panel = EffectPanel::GetEffectPanel(Effect::kParametricEQ);
    VObjectRef<EffectDisplayPanel> display = VFoundation::VObjectRefCast<EffectDisplayPanel>(panel);
    if (!display) return {};
    display->SetIdentity(Defines::kMasterEffectChain, kMaster, -1, -1, kSlot);
    display->SetDelegate(&torva);
    // The plot keeps a margin of 4 on each side.
    display->SetRect(0, 0, plotWidth + 8, 272);
    display->UpdateToMatchEffect(torva.GetEffect(kMaster, -1, -1, static_cast<int>(kSlot)), false, -1);
    // Ticks once here so that the refresh left by the update is done before a caller reads the
    // response count.
    display->ATC_Tick();
    // For 250 the panel is 258 wide, less 4 on each side. If the margin changes, the case is
    // skipped instead of timing a different width.
    if (!display->GetPlot() || display->GetPlot()->Width() != plotWidth) return {};
    return display;
}

void BM_EffectDisplayResponse(benchmark::State& state)
{
    VObjectRef<EffectDisplayPanel> display = HostDisplay(250);
    if (!display)
    {
        state.SkipWithError("no display of width 250");
        return;
    }
    const int before = display->GetResponseCount();
    for (auto _ : state)
    {
        // Set before each tick, since a tick without the flag leaves the response alone; the count
        // after the loop proves one recompute per iteration.
        display->SetNeedsRefresh();
        display->ATC_Tick();
    }
    if (display->GetResponseCount() - before != static_cast<int>(state.iterations()))
        state.SkipWithError("a tick did not recompute");
    display->SetDelegate(nullptr);
}
BENCHMARK(BM_EffectDisplayResponse)->Unit(benchmark::kMicrosecond);

void BM_EffectDisplayTickWithoutRefresh(benchmark::State& state)
{
    VObjectRef<EffectDisplayPanel> display = HostDisplay(250);
    if (!display)
    {
        state.SkipWithError("no display of width 250");
        return;
    }
    const int before = display->GetResponseCount();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        // A new counter for each pass covers the tick alone; making it falls within the timed
        // region.
        TorvaTest::AllocationCounter counter;
        display->ATC_Tick();
        allocations += counter.Allocations();
    }
    if (display->GetResponseCount() != before) state.SkipWithError("a tick recomputed without the flag");
    // An average over the run: 3 allocations in 1000 ticks show as 0.003, so even a rare one keeps
    // the figure above zero.
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    display->SetDelegate(nullptr);
}
BENCHMARK(BM_EffectDisplayTickWithoutRefresh)->Unit(benchmark::kMicrosecond);

void BM_EffectEQPlotDraw(benchmark::State& state)
{
    constexpr int kW = 300, kH = 120;
    EffectEQPlot plot;
    plot.SetRect(0, 0, kW, kH);
    for (int curve = 0; curve < 2; ++curve)
    {
        std::vector<VCtrl::GraphicsPoint> points;
        // With a height of 120 the curves swing 36 around y = 60, from 24 to 96. At 0.02 and 0.03
        // radians a pixel they make about 0.95 and 1.4 waves across the plot.
        for (int x = 0; x < kW; ++x)
            points.emplace_back(static_cast<float>(x),
                                kH * (0.5f - 0.3f * std::sin(static_cast<float>(x) * (0.02f + 0.01f * curve))));
        // These two points, (301, 120) and (0, 120), take the outline along the bottom edge, so
        // that the fill lies under the curve.
        points.emplace_back(static_cast<float>(kW + 1), static_cast<float>(kH));
        points.emplace_back(0.0f, static_cast<float>(kH));
        const VCtrl::SColour colour = curve == 0 ? VCtrl::SColour(154, 224, 240, 255) : VCtrl::SColour(240, 160, 32, 255);
        plot.AddLine(points, colour, colour.GetAlphaCopy(0.2f), 2.0f);
    }
    // One surface for the run: the plot's drawing is timed, not making and
    // reading back an image.
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(kW, kH, 1.0f, 0, 0))
    {
        state.SkipWithError("no off-screen context");
        return;
    }
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    // Set by hand because the plot is drawn directly, with no view to supply the area to update;
    // both cover the whole surface.
    g.SetAbsoluteUpdateRect({0, 0, kW, kH});
    g.SetLocalUpdateRect({0, 0, kW, kH});
    for (auto _ : state) plot.Draw(g);
    offscreen.StopDrawing();
}
BENCHMARK(BM_EffectEQPlotDraw)->Unit(benchmark::kMicrosecond);

} // namespace
