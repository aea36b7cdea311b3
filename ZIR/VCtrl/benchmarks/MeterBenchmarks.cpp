// The meters' per-tick costs: the dB meter's Update per channel, its bars
// over a warm cached background, a mixer page of 100 stereo meters updated
// and drawn, a 600-pixel segmented poly plot scrolling, and an idle soak of
// every meter and display with unchanged input counting invalidations.
#include "CairoCanvas.h"
#include "CtrlHistogram.h"
#include "CtrlImageView.h"
#include "CtrlLevelStrip.h"
#include "CtrlMeter.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlPlot.h"
#include "CtrlPolyPlot.h"
#include "CtrlProgressBar.h"
#include "CtrlRoot.h"
#include "GraphicsRenderer.h"
#include "CStaticTimer.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "ValueControlProbe.h"
#include "VStopWatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using VCtrl::CtrlMultiChannelDBMeter;
using VCtrl::SColour;
using VCtrl::CtrlRoot;
using VCtrl::TestSupport::Counting;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The stopwatches' clock for the soak: one pass is 1/30 s, however fast the
// passes run.
uint64_t g_soakNanoseconds = 0;
uint64_t SoakClock() { return g_soakNanoseconds; }
void Pass()
{
    g_soakNanoseconds += 1000000000ull / 30;
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
}

// A level that wanders like music, never settling.
float Level(int tick, int channel) { return 0.5f + 0.45f * std::sin(static_cast<float>(tick * 7 + channel * 3) * 0.1f); }

void BM_DBMeterUpdate(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        const int channels = static_cast<int>(state.range(0));
        auto meter = MakeRef<CtrlMultiChannelDBMeter>();
        meter->SetRect(0, 0, 30, 100);
        std::vector<float> levels(static_cast<size_t>(channels));
        int tick = 0;
        for (auto _ : state)
        {
            for (int c = 0; c < channels; ++c) levels[size_t(c)] = Level(tick, c);
            meter->Update(levels);
            ++tick;
        }
        state.SetItemsProcessed(state.iterations() * channels);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_DBMeterUpdate)->Arg(2)->Arg(8)->Arg(64);

// Stereo meters in a root, drawn by the cached renderer: the background from
// the root's image cache, the bars directly.
struct MixerPage
{
    explicit MixerPage(int count)
    {
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        root = MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 1000, 400), nullptr);
        for (int i = 0; i < count; ++i)
        {
            auto meter = MakeRef<CtrlMultiChannelDBMeter>();
            meter->Init(i, {(i % 50) * 20, (i / 50) * 200, 20, 180}, root.get());
            meter->SetDrawingCacheUID(SString("Mix"));
            meters.push_back(meter);
        }
    }
    void Update(int tick)
    {
        for (size_t i = 0; i < meters.size(); ++i)
            meters[i]->Update({Level(tick, static_cast<int>(i)), Level(tick + 3, static_cast<int>(i))});
    }
    void Draw(VCtrlTest::CairoCanvas& canvas)
    {
        for (const auto& meter : meters)
        {
            canvas.context.SetOffset(meter->Origin());
            meter->GetRenderer()->Draw(canvas.context, meter.get());
        }
    }
    VObjectRef<CtrlRoot> root;
    std::vector<VObjectRef<CtrlMultiChannelDBMeter>> meters;
};

// Meters updated and drawn per tick: one, and a mixer page of 100.
void BM_DBMetersTick(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        MixerPage page(static_cast<int>(state.range(0)));
        VCtrlTest::CairoCanvas canvas(1000, 400);
        page.Update(0);
        page.Draw(canvas);
        int tick = 1;
        for (auto _ : state)
        {
            page.Update(tick++);
            page.Draw(canvas);
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_DBMetersTick)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// One update and one draw of a scrolling modulation display.
void BM_SegmentedPolyPlot(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 600, 100), nullptr);
        auto plot = MakeRef<VCtrl::CtrlPolyPlot>();
        plot->Init(1, {0, 0, 600, 100}, root.get());
        std::vector<VCtrl::GraphicsPoint> points(600);
        const auto fill = [&](int tick) {
            for (int k = 0; k < 600; ++k)
                points[size_t(k)] = {static_cast<float>(k), 50.0f + 40.0f * std::sin(static_cast<float>(k + tick) * 0.05f)};
        };
        fill(0);
        plot->AddLine(points, SColour(VCtrl::VColour::White()), SColour(40, 120, 200, 160), 1.0f);
        plot->SetUsesSegmentedImageCaching(true, 10);
        VCtrlTest::CairoCanvas canvas(600, 100);
        plot->Draw(canvas.context);
        int tick = 1;
        for (auto _ : state)
        {
            fill(tick++);
            plot->UpdateLine(0, points, true);
            plot->Draw(canvas.context);
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_SegmentedPolyPlot)->Unit(benchmark::kMicrosecond);

// 300 ticks (10 s) of every meter and display fed the same input each tick:
// the counter must stay 0.
void BM_IdleSoak(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    double invalidations = 0;
    {
        auto root = MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 600, 400), nullptr);
        VFoundation::VStopWatch::SetTestClock(&SoakClock);
        auto needle = MakeRef<Counting<VCtrl::CtrlMeter>>();
        needle->Init(1, {0, 0, 100, 60}, root.get());
        auto db = MakeRef<Counting<CtrlMultiChannelDBMeter>>();
        db->Init(2, {110, 0, 30, 100}, root.get());
        auto strip = MakeRef<Counting<VCtrl::CtrlLevelStrip>>();
        strip->Init(3, {150, 0, 100, 12}, root.get());
        auto bar = MakeRef<Counting<VCtrl::CtrlProgressBar>>();
        bar->Init(4, {150, 20, 100, 12}, root.get());
        auto plot = MakeRef<Counting<VCtrl::CtrlPlot>>();
        plot->Init(5, {260, 0, 100, 50}, root.get());
        auto poly = MakeRef<Counting<VCtrl::CtrlPolyPlot>>();
        poly->Init(6, {260, 60, 100, 50}, root.get());
        poly->AddLine({{0, 0}, {100, 50}}, SColour(VCtrl::VColour::White()), 1.0f);
        auto histogram = MakeRef<Counting<VCtrl::CtrlHistogram>>();
        histogram->Init(7, {370, 0, 20, 80}, root.get());
        auto view = MakeRef<Counting<VCtrl::CtrlImageView>>();
        view->Init(8, {400, 0, 40, 40}, root.get());
        const auto feed = [&] {
            needle->SetValue(0.0f);
            db->Update({0.0f, 0.0f});
            strip->SetLevel(-60.0f);
            bar->SetValue(0.5f);
        };
        // Settle first: the meters fall to rest, the strip's first timers end.
        for (int i = 0; i < 200; ++i)
        {
            feed();
            Pass();
        }
        const auto count = [&] {
            return needle->invalidations + db->invalidations + strip->invalidations + bar->invalidations +
                   plot->invalidations + poly->invalidations + histogram->invalidations + view->invalidations;
        };
        for (auto _ : state)
        {
            const int before = count();
            for (int i = 0; i < 300; ++i)
            {
                feed();
                Pass();
            }
            invalidations += count() - before;
        }
    }
    VFoundation::VStopWatch::SetTestClock(nullptr);
    state.counters["invalidations"] = invalidations;
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_IdleSoak)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
