// The pattern slots' drags on the headless editor:
//  - the swap, copy and move cursors of one slot, as at each slot drag
//    (target 1 ms),
//  - the MIDI file of a 64-step pattern written at the start of a drag out
//    of the window, aside and renamed (target 5 ms; the editor must never
//    stall 20 ms),
//  - the strip's tick while an export is held (target 20 us).
#include "Engine.h"
#include "ExportJob.h"
#include "HeadlessEditor.h"
#include "PatternSelector.h"
#include "PatternSelectors.h"
#include "StepPattern.h"
#include "Track.h"

#include <benchmark/benchmark.h>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

struct StripOnRoot
{
    StripOnRoot()
        : editor(TorvaBench::HeadlessEditor::Shared()), torva(editor.Instrument()),
          strip(PatternSelectors::NewTyped())
    {
        strip->Init(0, TRect<int>(0, 0, strip->Width(), strip->Height()), &editor.Root());
        strip->SetDelegate(&torva);
        strip->SetSerializationDelegate(&torva);
    }
    ~StripOnRoot() { strip->GetParent()->RemoveChild(strip.get()); }
    // The slot a pattern of `steps` steps, every third step of all 64 tracks on.
    void Fill(unsigned slot, unsigned steps)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned s = 0; s < steps; s += 3) pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s))->SetStepOn();
        pattern->SetNameOfPattern(VFoundation::VFixedString<64>("Bench groove"));
        VObjectRef<StepPattern> old;
        torva.GetEngine(torva.GetCurrentEngineIndex())->SwapPattern(slot, pattern, old);
    }
    TorvaBench::HeadlessEditor& editor;
    Torva& torva;
    VObjectRef<PatternSelectors> strip;
};

void BM_SlotDragCursors(benchmark::State& state)
{
    StripOnRoot bench;
    bench.Fill(3, 16);
    PatternSelector& slot = *bench.strip->GetSelector(3);
    for (auto _ : state) bench.strip->MakeDragCursors(&slot, VCtrl::TPoint<int>(9, 13));
    state.counters["made"] = bench.strip->GetDragCursorOfKind(PatternSelectors::kMoveCursor) != nullptr;
}
BENCHMARK(BM_SlotDragCursors)->Unit(benchmark::kMicrosecond);

void BM_SlotMidiFileAtDragStart(benchmark::State& state)
{
    StripOnRoot bench;
    bench.Fill(2, 64);
    PatternSelector& slot = *bench.strip->GetSelector(2);
    VFoundation::VObjectArrayTmpl<VFoundation::VString> files;
    VObjectRef<VFoundation::VJob> job;
    int type = 0;
    bool made = true;
    for (auto _ : state) made = slot.CreateFilesFromObject(&slot, &slot, &type, files, job) && made;
    state.counters["made"] = made && files.Count() == 1;
}
BENCHMARK(BM_SlotMidiFileAtDragStart)->Unit(benchmark::kMillisecond);

// Without a host's audio thread the job waits for the audio side; the
// passes run while it waits.
void BM_StripTickDuringExport(benchmark::State& state)
{
    StripOnRoot bench;
    bench.Fill(static_cast<unsigned>(bench.torva.GetCurrentPatternOfCurrentEngineIndex()), 16);
    bench.strip->DoExportAsAudio();
    for (auto _ : state) bench.strip->ATC_Tick();
    state.counters["held"] = bench.strip->IsExportHeld();
    bench.strip->DoCancelExport();
}
BENCHMARK(BM_StripTickDuringExport)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
