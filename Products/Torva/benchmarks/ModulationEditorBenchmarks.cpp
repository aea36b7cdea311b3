// The modulation editor's plot and trigger popup on the headless editor, a
// real LFO in every slot: sixteen plots ticking with nothing changed (at
// most 0.2 ms a tick and no allocation), one shape recomputed at width 200
// (at most 0.1 ms), and "Select all (all engines)", 512 posts (at most 2 ms).
#include "AllocationCounter.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "Modulator.h"
#include "QuellixDisplayPanel.h"
#include "QuellixTriggerPanel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using VFoundation::VObjectRef;

constexpr int kSlots = 16;

// An LFO in every slot, through the instrument's handler.
Torva& FillSlots()
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    for (int slot = 0; slot < kSlots; ++slot)
    {
        if (torva.GetModulator(slot)) continue;
        VObjectRef<Modulator> lfo = Modulator::AllocateModulator(Modulator::kLFO);
        torva.SendMessageToSynth(MessageType::e_setModulationSource, -1, -1, -1, -1, -1, -1, VFoundation::SValue(slot),
                                 VFoundation::SValue(lfo.get()), {});
    }
    torva.ProcessMessages();
    torva.RunEditorTick();
    return torva;
}

VObjectRef<QuellixDisplayPanel> MakePlot(Torva& torva, int slot)
{
    VObjectRef<QuellixDisplayPanel> plot = VFoundation::MakeRef<QuellixDisplayPanel>();
    plot->SetRect(0, 0, 200, 80);
    plot->SetDelegate(&torva);
    plot->SetQuellixSource(static_cast<Defines::QuellixSources>(Defines::Slot1 + slot));
    return plot;
}

void BM_QuellixSixteenPlotsTickUnchanged(benchmark::State& state)
{
    Torva& torva = FillSlots();
    std::vector<VObjectRef<QuellixDisplayPanel>> plots;
    for (int slot = 0; slot < kSlots; ++slot) plots.push_back(MakePlot(torva, slot));
    for (auto& plot : plots) plot->ATC_Tick();
    uint64_t allocations = 0;
    int computes = 0;
    for (auto& plot : plots) computes -= plot->GetComputeCount();
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        for (auto& plot : plots) plot->ATC_Tick();
        allocations += counter.Allocations();
    }
    for (auto& plot : plots) computes += plot->GetComputeCount();
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["recomputes"] = benchmark::Counter(static_cast<double>(computes));
    for (auto& plot : plots) plot->SetDelegate(nullptr);
}
BENCHMARK(BM_QuellixSixteenPlotsTickUnchanged)->Unit(benchmark::kMicrosecond);

void BM_QuellixPlotShapeRecompute(benchmark::State& state)
{
    Torva& torva = FillSlots();
    VObjectRef<QuellixDisplayPanel> plot = MakePlot(torva, 0);
    for (auto _ : state) plot->UpdateDisplay();
    plot->SetDelegate(nullptr);
}
BENCHMARK(BM_QuellixPlotShapeRecompute)->Unit(benchmark::kMicrosecond);

// The 512 posts; the audio side drains them outside the time taken.
void BM_QuellixTriggerSelectAllEngines(benchmark::State& state)
{
    Torva& torva = FillSlots();
    VObjectRef<QuellixTriggerPanel> panel = VFoundation::MakeRef<QuellixTriggerPanel>();
    panel->SetDelegate(&torva);
    panel->SetSlotIndex(3);
    bool on = true;
    for (auto _ : state)
    {
        if (!panel->SelectAllEngines(on)) state.SkipWithError("a post failed");
        state.PauseTiming();
        torva.ProcessMessages();
        torva.RunEditorTick();
        on = !on;
        state.ResumeTiming();
    }
    panel->SetDelegate(nullptr);
}
BENCHMARK(BM_QuellixTriggerSelectAllEngines)->Unit(benchmark::kMillisecond);

} // namespace
