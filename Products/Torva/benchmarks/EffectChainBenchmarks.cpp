// The effect chain editor on the headless editor, on an engine chain of six
// occupied slots (a Parametric EQ with its curve display and a limiter among
// them): rebuilding the row (target at most 30 ms), a full off-screen
// redraw of a 1024 x 300 chain editor (at most 4 ms), and one editor tick of
// its slot editors (at most 1 ms, no allocation).
#include "AllocationCounter.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectChainPanel.h"
#include "EffectPanel.h"
#include "GraphicsContext.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::VObjectRef;

constexpr int kEngine = 1;

void FillChain()
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    const Effect::EEffectType types[] = {Effect::kParametricEQ, Effect::kChannelCompressor, Effect::kDelay,
                                         Effect::kChorus,       Effect::kPhaser,            Effect::kLimiter};
    for (int s = 0; s < EffectChain::kNumberOfEffectSlots; ++s)
    {
        VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(torva.GetSongInfo());
        effect->SetEffect(types[s], torva.GetSongInfo(), true);
        torva.SendMessageToSynth(MessageType::e_setEffect, kEngine, -1, -1, -1, -1, -1, VFoundation::SValue(s),
                                 VFoundation::SValue(effect.get()), {});
        torva.ProcessMessages();
    }
    torva.RunEditorTick();
}

VObjectRef<EffectChainPanel> MakeChain()
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<EffectChainPanel> chain = EffectChainPanel::NewTyped();
    chain->SetRect(0, 420, 1024, 300);
    editor.Root().AddChild(chain.get());
    chain->SetDelegate(&editor.Instrument());
    chain->SetIdentity(Defines::kEngineEffectChain, kEngine, -1, -1);
    return chain;
}

void Drop(const VObjectRef<EffectChainPanel>& chain)
{
    if (chain->GetParent()) chain->GetParent()->RemoveChild(chain.get());
}

void BM_EffectChainRebuild(benchmark::State& state)
{
    FillChain();
    VObjectRef<EffectChainPanel> chain = MakeChain();
    const VObjectRef<EffectChain> model = chain->GetChain();
    for (auto _ : state)
    {
        chain->UpdateToShowCurrentChain(model);
        benchmark::DoNotOptimize(chain->GetSlotEditors().data());
    }
    state.counters["slot_editors"] = static_cast<double>(chain->GetSlotEditors().size());
    Drop(chain);
}
BENCHMARK(BM_EffectChainRebuild)->Unit(benchmark::kMillisecond);

void BM_EffectChainRedraw(benchmark::State& state)
{
    FillChain();
    VObjectRef<EffectChainPanel> chain = MakeChain();
    for (auto _ : state)
    {
        // The surface is the host view's, not the chain editor's: made outside the timing.
        state.PauseTiming();
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(1024, 300, 1.0f, 0, 0))
        {
            state.SkipWithError("no off-screen surface");
            break;
        }
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, 1024, 300});
        g.SetLocalUpdateRect({0, 0, 1024, 300});
        state.ResumeTiming();
        chain->Draw(g);
        state.PauseTiming();
        offscreen.StopDrawing();
        state.ResumeTiming();
    }
    Drop(chain);
}
BENCHMARK(BM_EffectChainRedraw)->Unit(benchmark::kMillisecond);

void BM_EffectChainTick(benchmark::State& state)
{
    FillChain();
    VObjectRef<EffectChainPanel> chain = MakeChain();
    const std::vector<VObjectRef<EffectPanel>>& editors = chain->GetSlotEditors();
    for (const VObjectRef<EffectPanel>& editor : editors) editor->ATC_Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        for (const VObjectRef<EffectPanel>& editor : editors) editor->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    Drop(chain);
}
BENCHMARK(BM_EffectChainTick)->Unit(benchmark::kMicrosecond);

} // namespace
