// The mixer strip's shared body on the headless editor, as a strip of
// engine 1: applying a layout on a height change (target at most 0.5 ms),
// the meter tick (at most 20 us, no allocation), drawing one strip (at most
// 1 ms). That none of it takes a lock is a test's (the lock counter).
#include "AllocationCounter.h"
#include "CtrlTextBox.h"
#include "EditorMixerChannel.h"
#include "HeadlessEditor.h"
#include "IEditorDelegate.h"
#include "OffscreenGraphicsContext.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// The least a kind must answer: engine 1's levels and chain.
class BenchStrip : public EditorMixerChannel
{
public:
    BenchStrip() : EditorMixerChannel(nullptr) {}
    void UpdateChannel() override {}
    void GetOutputLevels(float& left, float& right) override
    {
        if (m_delegate) m_delegate->GetEngineOutputLevels(0, left, right);
    }
    EffectIdentity GetEffectIdentity() override { return {0, -1, -1}; }
    bool CanInteractWithQuellixSource() override { return true; }
    void RemoveAllQuellixFromControl(VCtrl::Ctrl*) override {}
};

VObjectRef<BenchStrip> BuildStrip(int height)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent("MixerChannel.skin");
    VFoundation::SerializationNode node(SString("root"), SString(), 1);
    auto strip = VFoundation::MakeRef<BenchStrip>();
    if (!VFoundation::VXMLFile::Load(path, node)) return {};
    strip->LoadSkin(node);
    strip->SetDelegate(&torva);
    strip->SetRect(0, 0, 84, height);
    return strip;
}

void BM_MixerStripApplyLayout(benchmark::State& state)
{
    VObjectRef<BenchStrip> strip = BuildStrip(260);
    if (!strip || !strip->GetGainSlider())
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    // Each pass crosses a threshold, so each applies a layout.
    bool tall = false;
    for (auto _ : state)
    {
        tall = !tall;
        strip->SetRect(0, 0, 84, tall ? 600 : 300);
    }
    state.counters["layout_index"] = static_cast<double>(strip->GetLayoutIndex());
}
BENCHMARK(BM_MixerStripApplyLayout)->Unit(benchmark::kMicrosecond);

void BM_MixerStripTick(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<BenchStrip> strip = BuildStrip(360);
    if (!strip || !strip->GetMeter())
    {
        state.SkipWithError("no meter");
        return;
    }
    editor.Root().AddChild(strip.get());
    static_cast<IStepSequencerDelegate&>(editor.Instrument()).SetEngineOutputLevel(-0.5f, 0.5f, -0.25f, 0.25f, 0);
    strip->ATC_Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        strip->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    editor.Root().RemoveChild(strip.get());
}
BENCHMARK(BM_MixerStripTick)->Unit(benchmark::kMicrosecond);

void BM_MixerStripDraw(benchmark::State& state)
{
    VObjectRef<BenchStrip> strip = BuildStrip(600);
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    strip->SetSelected(true, true);
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        offscreen.StartDrawing(84, 600, 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, 84, 600});
        g.SetLocalUpdateRect({0, 0, 84, 600});
        strip->Draw(g);
        offscreen.StopDrawing();
    }
}
BENCHMARK(BM_MixerStripDraw)->Unit(benchmark::kMicrosecond);

} // namespace
