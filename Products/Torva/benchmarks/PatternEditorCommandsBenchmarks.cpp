// The step editor's commands on the real instrument with its editor open
// headless: one drag move of a selection (the merge, the post, the audio
// side's swap and the editor's relayout) on a 64-step pattern (target 8 ms)
// and on a 1024-step one (target 100 ms); a paste into a 1024-step pattern
// with its post and swap (target 20 ms); and one live-recorded step joining
// the open undo entry (target 5 us, allocations counted).
#include "AllocationCounter.h"
#include "Clipboard.h"
#include "Editor.h"
#include "Engine.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "PatternEditor.h"
#include "PatternEditorTrack.h"
#include "PatternPanel.h"
#include "QuietStart.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "Torva.h"
#include "Track.h"
#include "UndoManager.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::VObjectRef;

void StartOnce()
{
    static const bool started = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-steps-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-steps-bench-bundle");
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return true;
        });
    }();
    static_cast<void>(started);
}

class StepsBench
{
public:
    StepsBench()
    {
        StartOnce();
        m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
        m_torva->GetMessagePort()->PostGlobalMessageToEditor(MessageType::e_switchToPatternPanel, {});
        Settle();
    }
    ~StepsBench()
    {
        m_host.Dispatch(effEditClose);
        m_host.Close();
    }
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    PatternEditor& Editor() { return *m_torva->GetEditor()->GetControls().patternPanel->GetEditor(); }
    int EngineIndex() const { return m_torva->GetCurrentEngineIndex(); }
    int Slot() const { return m_torva->GetCurrentPatternOfCurrentEngineIndex(); }
    // A pattern of that many steps, every fourth step of tracks 0 to 15 on
    // and those of track 2 selected.
    StepPattern& Pattern(unsigned steps)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        for (unsigned t = 0; t < 16; ++t)
            for (unsigned s = t % 4; s < steps; s += 4)
            {
                Step* step = pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s));
                step->SetStepOn();
                step->SetEditorSelected(t == 2);
            }
        VObjectRef<StepPattern> old;
        m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(Slot()), pattern, old);
        m_torva->GetMessagePort()->PostMessageToEditor(MessageType::e_updatePattern, {EngineIndex(), -1, -1, Slot()},
                                                        {});
        Settle();
        return *m_torva->GetEngine(EngineIndex())->GetPatternPtr(static_cast<unsigned>(Slot()));
    }
    Torva& Instrument() { return *m_torva; }

private:
    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;
    int m_window = 0;
};

// Targets: 8 ms at 64 steps, 100 ms at 1024.
void BM_StepDragMove(benchmark::State& state)
{
    StepsBench bench;
    const auto steps = static_cast<unsigned>(state.range(0));
    bench.Pattern(steps);
    PatternEditor& editor = bench.Editor();
    VObjectRef<PatternEditor::PatternEditorDragInfo> info = VFoundation::MakeRef<PatternEditor::PatternEditorDragInfo>();
    info->source = editor.GetTrackView(2);
    info->startTrack = 2;
    info->startStep = 2;
    info->currentStep = 2;
    info->started = true;
    editor.DoStartDrag(info.get());
    info->started = false;
    info->pointerX = 5;
    info->pointerY = 2;
    int step = 2;
    for (auto _ : state)
    {
        step = step == 2 ? 3 : 2;
        info->currentStep = step;
        editor.DoDrag(info.get());
        bench.Settle();
        editor.ForgetLayout();
        editor.SetControlAreas(true, true);
    }
}
BENCHMARK(BM_StepDragMove)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// Target: 20 ms.
void BM_StepPasteInto1024Steps(benchmark::State& state)
{
    StepsBench bench;
    bench.Pattern(1024);
    PatternEditor& editor = bench.Editor();
    editor.DoCopy(false);
    int at = 0;
    for (auto _ : state)
    {
        at = (at + 37) % 1000;
        editor.DoPaste(at);
        bench.Settle();
    }
}
BENCHMARK(BM_StepPasteInto1024Steps)->Unit(benchmark::kMillisecond);

// Target: 5 us a step, and no allocation once the entry is open.
void BM_StepRecordIntoOpenUndoEntry(benchmark::State& state)
{
    StepsBench bench;
    bench.Pattern(16);
    PatternEditor& editor = bench.Editor();
    VObjectRef<StepRecordMessage> recorded = VFoundation::MakeRef<StepRecordMessage>();
    recorded->SetMessageIndicies({bench.EngineIndex(), 1, -1, bench.Slot(), 1, 0});
    uint64_t allocations = 0, added = 0;
    int inEntry = 200;
    for (auto _ : state)
    {
        if (inEntry == 200)
        {
            // A fresh entry, so the pool stays full; its opening is not timed.
            state.PauseTiming();
            bench.Instrument().GetMessagePort()->PostMessageToEditor(MessageType::e_updateStorePatternUndo, {}, {});
            bench.Instrument().RunEditorTick();
            bench.Instrument().GetUndoManager()->DoForceClear();
            editor.AddToUndoStack(*recorded);
            inEntry = 1;
            state.ResumeTiming();
        }
        TorvaTest::AllocationCounter counter;
        editor.AddToUndoStack(*recorded);
        allocations += counter.Allocations();
        ++added;
        ++inEntry;
    }
    state.counters["allocations_per_step"] = added ? static_cast<double>(allocations) / static_cast<double>(added) : 0.0;
}
BENCHMARK(BM_StepRecordIntoOpenUndoEntry)->Unit(benchmark::kMicrosecond);

} // namespace
