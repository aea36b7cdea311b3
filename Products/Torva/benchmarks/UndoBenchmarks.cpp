// What an undo snapshot of a whole engine costs: the copy every engine-level
// edit makes (all 64 pads with 8 layers each, 24 patterns with every track of
// 64 steps), first whole, then after the last snapshot with the patterns it
// shares, and the memory the undo stack holds with 19 of them.
#include "Engine.h"
#include "Layer.h"
#include "Pad.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace {

constexpr unsigned kSteps = 64;

// Every pad with all its layers and, with `patterns`, every pattern with
// every track.
std::unique_ptr<Engine> MakeFullEngine(bool patterns)
{
    static const bool started = [] {
        VFoundation::InitializeLibrary(false);
        return true;
    }();
    (void)started;
    auto engine = std::make_unique<Engine>(0, nullptr, nullptr);
    for (unsigned p = 0; p < Engine::kNumberOfPads; ++p)
        for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
        {
            auto layer = MakeRef<Layer>(0u, p, l, nullptr, nullptr);
            VObjectRef<Layer> old;
            engine->GetPadPtr(p)->SwapLayer(l, layer, old);
        }
    for (unsigned i = 0; patterns && i < Engine::kNumberOfPatterns; ++i)
    {
        auto full = MakeRef<StepPattern>(engine->GetPatternPtr(i), engine.get(), i, kSteps);
        VObjectRef<StepPattern> old;
        engine->SwapPattern(i, full, old);
    }
    return engine;
}

// The allocator's engine snapshot: a new engine and a copy of the live one,
// sharing the patterns of the last snapshot (in `kept`) that stand unchanged.
VObjectRef<Engine> Snapshot(const Engine& live, Engine::SnapshotPatterns* kept)
{
    auto copy = MakeRef<Engine>(live.GetIndex(), nullptr, nullptr);
    copy->CopyForSnapshotFrom(live, kept);
    if (kept) copy->KeepSnapshotPatterns(*kept);
    return copy;
}

// One step of pattern 0 turned on or off: the edit between two snapshots.
void EditOneStep(Engine& live, unsigned round)
{
    Track* track = live.GetPatternPtr(0)->GetTrackPtr(round % StepPattern::kMaxTracks);
    Step* step = track ? track->GetStep(0) : nullptr;
    if (!step) return;
    if (step->IsStepOn())
        step->SetStepOff();
    else
        step->SetStepOn();
}

// The first snapshot: everything copied.
void BM_UndoEngineSnapshot(benchmark::State& state)
{
    const std::unique_ptr<Engine> live = MakeFullEngine(state.range(0) != 0);
    for (auto _ : state)
    {
        VObjectRef<Engine> copy = Snapshot(*live, nullptr);
        benchmark::DoNotOptimize(copy.get());
    }
}
// 0: pads and layers only; 1: the whole engine.
BENCHMARK(BM_UndoEngineSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A snapshot after the last one and a step edit: one pattern copied, the
// other 23 compared and shared.
void BM_UndoEngineSnapshotAfterAStepEdit(benchmark::State& state)
{
    const std::unique_ptr<Engine> live = MakeFullEngine(true);
    Engine::SnapshotPatterns kept;
    VObjectRef<Engine> last = Snapshot(*live, &kept);
    unsigned round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        EditOneStep(*live, round++);
        last = nullptr;
        state.ResumeTiming();
        last = Snapshot(*live, &kept);
        benchmark::DoNotOptimize(last.get());
    }
}
BENCHMARK(BM_UndoEngineSnapshotAfterAStepEdit)->Unit(benchmark::kMillisecond);

// The heap the 19 snapshots a full undo stack keeps (the default of 20
// steps), a step edited between each two.
void BM_UndoStackOfEngineSnapshots(benchmark::State& state)
{
    const std::unique_ptr<Engine> live = MakeFullEngine(state.range(0) != 0);
    double megabytes = 0.0;
    for (auto _ : state)
    {
        const size_t before = mallinfo2().uordblks;
        std::vector<VObjectRef<Engine>> stack;
        Engine::SnapshotPatterns kept;
        for (unsigned i = 0; i < 19; ++i)
        {
            EditOneStep(*live, i);
            stack.push_back(Snapshot(*live, &kept));
        }
        megabytes = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(stack.data());
    }
    state.counters["MB_held"] = megabytes;
}
BENCHMARK(BM_UndoStackOfEngineSnapshots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
