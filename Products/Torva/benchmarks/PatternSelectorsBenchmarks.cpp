// The pattern slot strip on the headless editor: recomputing the 24 lights
// (the target is 50 us) with the count of slots a state change redraws, and
// converting all 24 slots of 64-step patterns (the target is 50 ms) with
// the steps the new patterns allocate.
#include "Engine.h"
#include "HeadlessEditor.h"
#include "PatternConvertor.h"
#include "PatternSelectors.h"
#include "StepPattern.h"
#include "Track.h"

#include <benchmark/benchmark.h>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

// Every slot of the current engine a pattern of `steps` steps with every
// third step on, every fifth tied.
void FillSlots(Torva& torva, unsigned steps)
{
    Engine* engine = torva.GetEngine(torva.GetCurrentEngineIndex());
    for (unsigned slot = 0; slot < 24; ++slot)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned s = 0; s < steps; s += 3)
            {
                Step* step = pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s));
                step->SetStepOn();
                if (s % 5 == 0 && s) step->SetTied();
            }
        VObjectRef<StepPattern> old;
        engine->SwapPattern(slot, pattern, old);
    }
}

void BM_UpdateStylesOfTwentyFourSlots(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    Torva& torva = editor.Instrument();
    FillSlots(torva, 16);
    const VObjectRef<PatternSelectors> strip = PatternSelectors::NewTyped();
    strip->Init(0, TRect<int>(0, 0, strip->Width(), strip->Height()), &editor.Root());
    strip->SetDelegate(&torva);
    bool marked = false;
    for (auto _ : state)
    {
        // One slot changes state each pass: its mark comes and goes.
        strip->SetMarkedSlot(marked ? 5 : -1);
        marked = !marked;
        strip->UpdateStyles();
        benchmark::ClobberMemory();
    }
    // How many slots the last change invalidated: only the marked one.
    editor.Root().TakeInvalidRect();
    strip->SetMarkedSlot(marked ? 5 : -1);
    strip->UpdateStyles();
    const TRect<int> dirty = editor.Root().TakeInvalidRect();
    state.counters["dirty_width_px"] = dirty.width;
    state.counters["slot_width_px"] = strip->GetSelector(5)->Width();
    strip->GetParent()->RemoveChild(strip.get());
}
BENCHMARK(BM_UpdateStylesOfTwentyFourSlots)->Unit(benchmark::kMicrosecond);

void BM_ConvertTwentyFourSlotsOf64Steps(benchmark::State& state)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    FillSlots(torva, 64);
    Engine* engine = torva.GetEngine(torva.GetCurrentEngineIndex());
    size_t allocated = 0;
    for (auto _ : state)
    {
        allocated = 0;
        for (unsigned slot = 0; slot < 24; ++slot)
        {
            VObjectRef<StepPattern> converted = PatternConvertor::BuildConverted(
                *engine->GetPatternPtr(slot), engine, slot, 48, StepPattern::SixteenthTriplet);
            for (unsigned t = 0; t < 64; ++t) allocated += converted->GetTrackPtr(t)->GetNumberOfAllocatedSteps();
            benchmark::DoNotOptimize(converted.get());
        }
    }
    state.counters["steps_allocated"] = static_cast<double>(allocated);
}
BENCHMARK(BM_ConvertTwentyFourSlotsOf64Steps)->Unit(benchmark::kMillisecond);

} // namespace
