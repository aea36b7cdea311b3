// Knobs painted from the root's warm image cache, 500 per pass; one drag
// step of a modulation knob from the root's event to its listener; and a
// live modulation position fed every tick at an unchanged value.
#include "CairoCanvas.h"
#include "CtrlKnob.h"
#include "CtrlQuellixKnob.h"
#include "CtrlRoot.h"
#include "GraphicsRenderer.h"
#include "ValueControlProbe.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using VCtrl::CtrlKnob;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlRoot;
using VCtrl::QuellixBase;
using VCtrl::TestSupport::Counting;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// 500 knobs of 40 x 40 in a 25 by 20 grid, values spread over the whole
// range (every frame image in use), two cache names.
void BM_KnobCachedPaint(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 1000, 800), nullptr);
        std::vector<VObjectRef<Counting<CtrlKnob>>> knobs;
        for (int i = 0; i < 500; ++i)
        {
            auto knob = VFoundation::MakeRef<Counting<CtrlKnob>>();
            knob->Init(i, {(i % 25) * 40, (i / 25) * 40, 40, 40}, root.get());
            knob->SetDrawingCacheUID(SString(i % 2 ? "Gain" : "Pan"));
            knob->SetValue(static_cast<float>(i) / 499.0f);
            knobs.push_back(knob);
        }
        VCtrlTest::CairoCanvas canvas(1000, 800);
        const auto paint = [&] {
            for (const auto& knob : knobs)
            {
                canvas.context.SetOffset(knob->Origin());
                knob->GetRenderer()->Draw(canvas.context, knob.get());
            }
        };
        const auto renders = [&] {
            int n = 0;
            for (const auto& knob : knobs) n += knob->renders;
            return n;
        };
        paint();
        const int warm = renders();
        for (auto _ : state) paint();
        state.counters["offscreen_renders_on_hits"] = static_cast<double>(renders() - warm);
        if (renders() != warm) state.SkipWithError("a warm cache drew a frame again");
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(knobs.size()));
        knobs.clear();
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_KnobCachedPaint)->Unit(benchmark::kMicrosecond);

class Changes : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const VCtrl::CtrlEvent& e) override
    {
        if (e.GetEventID() == VCtrl::CtrlEvent::eValueChanged) ++count;
    }
    int64_t count = 0;
};

// The pointer moves one pixel up or down per step while the ring is
// dragged: the root finds the modal knob, which moves the modulation end
// and tells the listener.
void BM_QuellixKnobDragStep(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 200, 200), nullptr);
        auto knob = VFoundation::MakeRef<CtrlQuellixKnob>();
        knob->Init(1, {70, 70, 60, 60}, root.get());
        knob->ShouldDrawSecondary(true);
        knob->SetValue(0.2f);
        knob->SetValue(0.4f, QuellixBase::ePartDepth);
        Changes changes;
        knob->AddListener(&changes, ~0ull);
        root->OnMouseMove({100, 72}, 0);
        root->OnMouseLButtonDown({100, 72}, 0);
        int y = 72;
        int direction = 1;
        for (auto _ : state)
        {
            y += direction;
            if (y > 90 || y < 60) direction = -direction;
            root->OnMouseMove({100, y}, 0);
        }
        root->OnMouseLButtonUp({100, y}, 0);
        state.counters["events_per_step"] =
            static_cast<double>(changes.count) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
        state.SetItemsProcessed(state.iterations());
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_QuellixKnobDragStep);

// Ten seconds of the 30 Hz tick (300 updates) feeding the same in-range
// position: nothing may be invalidated.
void BM_ModulationPositionSoak(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 200, 200), nullptr);
        auto knob = VFoundation::MakeRef<Counting<CtrlQuellixKnob>>();
        knob->Init(1, {70, 70, 60, 60}, root.get());
        knob->ShouldDrawSecondary(true);
        knob->SetModulationPosition(0.37f);
        const int before = knob->invalidations;
        for (auto _ : state)
            for (int tick = 0; tick < 300; ++tick) knob->SetModulationPosition(0.37f);
        state.counters["invalidations"] = static_cast<double>(knob->invalidations - before);
        if (knob->invalidations != before) state.SkipWithError("an unchanged position invalidated");
        state.SetItemsProcessed(state.iterations() * 300);
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ModulationPositionSoak);

} // namespace
