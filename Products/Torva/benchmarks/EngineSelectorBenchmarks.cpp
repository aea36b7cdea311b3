// The header's eight engine buttons on the headless editor:
//  - the strip's tick (the eight glows) with steady levels: nothing moves,
//    nothing is drawn (target 20 us, no allocation),
//  - the same tick with all eight glows moving: each pass the levels
//    alternate between loud and quiet, so every glow rises or falls
//    (target 0.1 ms),
//  - building the undo entry of an all-engines mute (option held), eight
//    pooled messages with each engine's state (target 50 us).
#include "AllocationCounter.h"
#include "CtrlEvent.h"
#include "EditorEngineSelector.h"
#include "EditorEngineSelectors.h"
#include "HeadlessEditor.h"
#include "IStepSequencerDelegate.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "RootControl.h"
#include "RootDriver.h"

#include <benchmark/benchmark.h>

namespace {

EditorEngineSelectors& Strip(TorvaBench::HeadlessEditor& editor)
{
    VCtrl::TestSupport::RootDriver finder(editor.Root());
    return *dynamic_cast<EditorEngineSelectors*>(finder.Find("EngineSelectors"));
}

// As the voice engine leaves each engine's block peaks for the meters.
void SetLevels(Torva& torva, float loud)
{
    auto* sequencer = static_cast<IStepSequencerDelegate*>(&torva);
    for (unsigned e = 0; e < EditorEngineSelectors::kNumEngines; ++e)
    {
        const float peak = loud * (0.3f + 0.08f * static_cast<float>(e));
        sequencer->SetEngineOutputLevel(-peak, peak, -peak, peak, e);
    }
}

void Tick(EditorEngineSelectors& strip)
{
    for (unsigned e = 0; e < EditorEngineSelectors::kNumEngines; ++e) strip.GetSelector(e)->ATC_Tick();
}

// Target: 20 us, no allocation.
void BM_EngineStripTickSteady(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    EditorEngineSelectors& strip = Strip(editor);
    SetLevels(editor.Instrument(), 1.0f);
    for (int i = 0; i < 4; ++i) Tick(strip); // the glows reached the levels
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        Tick(strip);
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EngineStripTickSteady)->Unit(benchmark::kMicrosecond);

// Target: 0.1 ms. The levels are set untimed before each pass.
void BM_EngineStripTickMoving(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    EditorEngineSelectors& strip = Strip(editor);
    bool loud = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        loud = !loud;
        // A fall needs the held peaks cleared first.
        static_cast<IStepSequencerDelegate&>(editor.Instrument()).ClearVoiceMeters();
        SetLevels(editor.Instrument(), loud ? 1.0f : 0.2f);
        state.ResumeTiming();
        Tick(strip);
    }
    editor.Root().TakeInvalidRect();
}
BENCHMARK(BM_EngineStripTickMoving)->Unit(benchmark::kMicrosecond);

// Target: 50 us. The entry goes back to the pool untimed.
void BM_EngineStripAllEnginesUndoEntry(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    EditorEngineSelector& button = *Strip(editor).GetSelector(2);
    int64_t messages = 0;
    for (auto _ : state)
    {
        VFoundation::VObjectRef<UndoObject> entry =
            button.DoSetupUndo(MessageType::e_muteEngine, VCtrl::CtrlEvent::kOption, -1);
        state.PauseTiming();
        if (auto* multi = dynamic_cast<MultiMessageUndoObject*>(entry.get()))
        {
            messages += multi->GetNumberOfMessages();
            multi->ClearMessage();
        }
        entry.reset();
        state.ResumeTiming();
    }
    state.counters["messages"] =
        benchmark::Counter(static_cast<double>(messages) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EngineStripAllEnginesUndoEntry)->Unit(benchmark::kMicrosecond);

} // namespace
