// The modulation page on the headless editor with all sixteen slots filled
// (two of each type): a rebuild of the list (target at most 40 ms), one tick
// of the page with its sixteen editors (at most 2 ms, no allocation), and
// "Remove all modulation from Torva" settled in the editor: the 28 removals
// drained by the audio side and their answers handled (at most 150 ms).
#include "AllocationCounter.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "Modulator.h"
#include "QuellixPanel.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::VObjectRef;

void FillSlots()
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    for (int s = 0; s < QuellixPanel::kSlotCount; ++s)
    {
        VObjectRef<Modulator> modulator =
            Modulator::AllocateModulator(static_cast<Modulator::ModulatorType>(s % Modulator::kNumberOfModulatorTypes));
        if (!modulator) continue;
        modulator->SetSampleRate(44100.0f, 44100.0f, 1);
        torva.SendMessageToSynth(MessageType::e_setModulationSource, -1, -1, -1, -1, -1, -1, VFoundation::SValue(s),
                                 VFoundation::SValue(modulator.get()), {});
        torva.ProcessMessages();
    }
    torva.RunEditorTick();
}

VObjectRef<QuellixPanel> MakePage()
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<QuellixPanel> page = QuellixPanel::NewTyped();
    page->SetRect(0, 114, 360, 682);
    editor.Root().AddChild(page.get());
    page->SetDelegate(&editor.Instrument());
    return page;
}

void Drop(const VObjectRef<QuellixPanel>& page)
{
    if (page->GetParent()) page->GetParent()->RemoveChild(page.get());
}

void BM_QuellixPageRebuild(benchmark::State& state)
{
    FillSlots();
    VObjectRef<QuellixPanel> page = MakePage();
    for (auto _ : state)
    {
        page->DoUpdate();
        benchmark::DoNotOptimize(page->GetEditors().data());
    }
    state.counters["editors"] = static_cast<double>(page->GetEditors().size());
    Drop(page);
}
BENCHMARK(BM_QuellixPageRebuild)->Unit(benchmark::kMillisecond);

void BM_QuellixPageTick(benchmark::State& state)
{
    FillSlots();
    VObjectRef<QuellixPanel> page = MakePage();
    page->ATC_Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        page->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    Drop(page);
}
BENCHMARK(BM_QuellixPageTick)->Unit(benchmark::kMicrosecond);

void BM_QuellixRemoveAllModulationSettled(benchmark::State& state)
{
    FillSlots();
    VObjectRef<QuellixPanel> page = MakePage();
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    IEditorDelegate::Port* port = torva.GetMessagePort();
    const int before = page->GetRebuildCount();
    for (auto _ : state)
    {
        for (int source = 1; source < 29; ++source)
            port->PostGlobalMessageToSynth(MessageType::e_removeModulationSourceDestinations, {VFoundation::SValue(source)});
        torva.ProcessMessages();
        torva.RunEditorTick();
    }
    state.counters["rebuilds_per_drain"] = benchmark::Counter(
        static_cast<double>(page->GetRebuildCount() - before) / static_cast<double>(state.iterations()));
    Drop(page);
}
BENCHMARK(BM_QuellixRemoveAllModulationSettled)->Unit(benchmark::kMillisecond);

} // namespace
