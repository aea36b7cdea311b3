// The effect parameter panel on the headless editor, its effect in a slot
// of the master chain: building a panel from its generated skin and binding
// it (target at most 5 ms), its tick over 12 knobs (at most 50 us and no
// allocation), and a drag event on a knob to its posted message (at most
// 20 us).
#include "AllocationCounter.h"
#include "CtrlQuellixKnob.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectParameterPanel.h"
#include "EffectSkinTable.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "RootDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kMaster = -3;
constexpr unsigned kSlot = 2;

// A fresh effect of the type in the master chain's slot, put in through the
// instrument's handler and applied by one pass of the audio side's messages.
void SetMasterSlot(Effect::EEffectType type)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(torva.GetSongInfo());
    effect->SetEffect(type, torva.GetSongInfo(), true);
    torva.SendMessageToSynth(MessageType::e_setEffect, kMaster, -1, -1, -1, -1, -1,
                             VFoundation::SValue(static_cast<int>(kSlot)), VFoundation::SValue(effect.get()), {});
    torva.ProcessMessages();
    torva.RunEditorTick();
}

VObjectRef<EffectParameterPanel> BuildPanel(Effect::EEffectType type)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    auto panel = VFoundation::MakeRef<EffectParameterPanel>(SString(EffectSkinTable::Get(type).skin),
                                                            static_cast<unsigned>(type));
    panel->SetIdentity(Defines::kMasterEffectChain, kMaster, -1, -1, kSlot);
    panel->SetDelegate(&torva);
    panel->SetRect(380, 420, 1000, 210);
    panel->UpdateToMatchEffect(torva.GetEffect(kMaster, -1, -1, static_cast<int>(kSlot)), false, -1);
    return panel;
}

// The Maul: the type with the most controls (two rows).
void BM_EffectPanelBuild(benchmark::State& state)
{
    SetMasterSlot(Effect::kMaul);
    for (auto _ : state)
    {
        VObjectRef<EffectParameterPanel> panel = BuildPanel(Effect::kMaul);
        benchmark::DoNotOptimize(panel.get());
        state.PauseTiming();
        panel->SetDelegate(nullptr);
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EffectPanelBuild)->Unit(benchmark::kMillisecond);

// Twelve knobs bound to twelve parameter rows (no catalogue type has as
// many controls: the panel is given its knobs by hand), a slot source
// selected so every ring shows its live position.
void BM_EffectPanelTickTwelveKnobs(benchmark::State& state)
{
    SetMasterSlot(Effect::kMaul);
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    auto panel = VFoundation::MakeRef<EffectParameterPanel>(nullptr);
    panel->SetRect(0, 0, 1000, 200);
    for (int i = 0; i < EffectParameterPanel::kMaxControls; ++i)
    {
        auto knob = VFoundation::MakeRef<VCtrl::CtrlQuellixKnob>();
        knob->Init(0, VCtrl::TRect<int>(i * 60, 0, 52, 52), panel.get());
        knob->SetName(SString("Control" + std::to_string(i + 1)));
    }
    panel->SetIdentity(Defines::kMasterEffectChain, kMaster, -1, -1, kSlot);
    panel->LoadSkin(VFoundation::VString(), EffectParameterPanel::kMaxControls, Effect::kMaul);
    panel->SetDelegate(&torva);
    panel->SetQuellixSource(Defines::Macro1);
    if (panel->GetBoundControlCount() != EffectParameterPanel::kMaxControls)
    {
        state.SkipWithError("the twelve knobs were not bound");
        return;
    }
    panel->ATC_Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        panel->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    panel->SetDelegate(nullptr);
}
BENCHMARK(BM_EffectPanelTickTwelveKnobs)->Unit(benchmark::kMicrosecond);

// One mouse move of a drag held on the Delay's feedback knob, from the
// root's event to the message in the audio side's queue (the queue is
// drained after each move, outside the time taken).
void BM_EffectPanelDragToPost(benchmark::State& state)
{
    SetMasterSlot(Effect::kDelay);
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    Torva& torva = editor.Instrument();
    VObjectRef<EffectParameterPanel> panel = BuildPanel(Effect::kDelay);
    panel->SetZOrder(30000);
    editor.Root().AddChild(panel.get());
    editor.Root().SortChildrenByZOrder(false);
    VCtrl::Ctrl* knob = panel->GetBoundControl(1);
    if (!knob)
    {
        state.SkipWithError("no feedback knob");
        return;
    }
    // From the middle of the range: no move of the drag meets an end and stops posting.
    panel->DoSendEffectFloatMessageChange(0.5f, 1, 0);
    torva.ProcessMessages();
    panel->UpdateToMatchEffect(torva.GetEffect(kMaster, -1, -1, static_cast<int>(kSlot)), true, -1);
    VCtrl::TestSupport::RootDriver drive(editor.Root());
    const VCtrl::TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(*knob);
    drive.Move(centre);
    drive.Press(centre);
    const uint64_t before = torva.GetMessagePort()->SynthMessagesPosted();
    int step = 0;
    for (auto _ : state)
    {
        // Up and down by a pixel: every move changes the value.
        ++step;
        const VCtrl::TPoint<int> to{centre.x, centre.y - (step % 10 < 5 ? step % 5 : 5 - step % 5) - 1};
        // Timed by hand: the harness's pause and resume would cost more than the move.
        const auto start = std::chrono::steady_clock::now();
        drive.Move(to);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        torva.ProcessMessages();
    }
    const uint64_t posted = torva.GetMessagePort()->SynthMessagesPosted() - before;
    state.counters["posts_per_move"] =
        benchmark::Counter(static_cast<double>(posted) / static_cast<double>(state.iterations()));
    drive.Release(centre);
    torva.ProcessMessages();
    editor.Root().RemoveChild(panel.get());
    panel->SetDelegate(nullptr);
}
BENCHMARK(BM_EffectPanelDragToPost)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
