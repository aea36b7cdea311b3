// The effect slot editor on the headless editor, a Delay in a slot of the
// master chain: building a slot editor with its per-type editor (target at
// most 8 ms), its tick (at most 60 us and no allocation), and a drag event
// on the mix knob to its posted message (at most 20 us).
#include "AllocationCounter.h"
#include "CtrlQuellixKnob.h"
#include "Effect.h"
#include "EffectPanel.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "RootDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using VFoundation::VObjectRef;

constexpr int kMaster = -3;
constexpr unsigned kSlot = 2;

// Posts the effect, lets the audio side apply it, then ticks the editor, so GetEffect can find it
// when a slot editor is built next. The local reference holds the effect until the messages have
// been handled.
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

// In the chain editor's call order.
VObjectRef<EffectPanel> BuildSlot()
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    VObjectRef<EffectPanel> slot = EffectPanel::NewTyped();
    slot->SetIdentity(Defines::kMasterEffectChain, kMaster, -1, -1);
    slot->SetDelegate(&torva);
    slot->SetID(static_cast<int>(kSlot));
    slot->SetRect(380, 300, 504, 300);
    // Reads what the slot holds now, so SetMasterSlot must have run first.
    slot->UpdateToShowCurrentEffect(torva.GetEffect(kMaster, -1, -1, static_cast<int>(kSlot)));
    slot->SetQuellixSource(Defines::Macro1);
    return slot;
}

void BM_EffectSlotBuild(benchmark::State& state)
{
    SetMasterSlot(Effect::kDelay);
    for (auto _ : state)
    {
        VObjectRef<EffectPanel> slot = BuildSlot();
        benchmark::DoNotOptimize(slot.get());
        state.PauseTiming();
        // Dropped while the clock is paused, so the result covers building only, not destruction.
        slot.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EffectSlotBuild)->Unit(benchmark::kMillisecond);

void BM_EffectSlotTick(benchmark::State& state)
{
    SetMasterSlot(Effect::kDelay);
    VObjectRef<EffectPanel> slot = BuildSlot();
    // One tick ahead of the loop keeps any first-time work out of the time and the allocation
    // count.
    slot->ATC_Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        // A new counter each pass, read straight after the tick, so only the tick's own
        // allocations are summed. The counter's set-up is inside the timed pass.
        TorvaTest::AllocationCounter counter;
        slot->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EffectSlotTick)->Unit(benchmark::kMicrosecond);

void BM_EffectSlotMixDragToPost(benchmark::State& state)
{
    SetMasterSlot(Effect::kDelay);
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    Torva& torva = editor.Instrument();
    VObjectRef<EffectPanel> slot = BuildSlot();
    // The drag goes through the root's events, so the slot is put high in the order and the
    // children sorted for the pointer to reach the knob.
    slot->SetZOrder(30000);
    editor.Root().AddChild(slot.get());
    editor.Root().SortChildrenByZOrder(false);
    VCtrl::CtrlQuellixKnob* knob = slot->GetMixKnob();
    if (!knob)
    {
        state.SkipWithError("no mix knob");
        return;
    }
    // Starts the mix at the middle of its range so that the small drag below has room. The message
    // is handled and the editor refreshed before the press, so the drag begins from that value.
    slot->DoSendEffectFloatMessageChange(EffectPanel::kMixKnobID, 0.5f, 0);
    torva.ProcessMessages();
    slot->UpdateEffectParameters(true, 5000);
    VCtrl::TestSupport::RootDriver drive(editor.Root());
    const VCtrl::TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(*knob);
    drive.Move(centre);
    drive.Press(centre);
    // Read after the press, so whatever the press posted is not counted as a move.
    const uint64_t before = torva.GetMessagePort()->SynthMessagesPosted();
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        // Goes up and down between 1 and 6 pixels above the centre. Steps 1 to 5 give 2, 3, 4, 5
        // and 6 pixels, steps 6 to 10 give 5, 4, 3, 2 and 1, and step 11 is back at 2. Two moves
        // in a row never share a point, so each is a real movement.
        const VCtrl::TPoint<int> to{centre.x, centre.y - (step % 10 < 5 ? step % 5 : 5 - step % 5) - 1};
        const auto start = std::chrono::steady_clock::now();
        drive.Move(to);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Empties the queue after the time is taken, so messages do not pile up from move to move.
        torva.ProcessMessages();
    }
    const uint64_t posted = torva.GetMessagePort()->SynthMessagesPosted() - before;
    state.counters["posts_per_move"] =
        benchmark::Counter(static_cast<double>(posted) / static_cast<double>(state.iterations()));
    // The drag ends while the knob is still on the root. The editor is shared, so the slot must
    // then be taken off it for later benchmarks.
    drive.Release(centre);
    torva.ProcessMessages();
    editor.Root().RemoveChild(slot.get());
}
// Manual time makes the library use the value given to SetIterationTime, so every pass has to set
// it.
BENCHMARK(BM_EffectSlotMixDragToPost)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
