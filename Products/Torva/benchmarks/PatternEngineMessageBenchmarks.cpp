// The edit handlers' heavy cases on the audio side of an in-process
// instrument: a knob moved 1,024 times across three selected engines, a kit
// swapped in whole, and every track of an empty pattern made and locked.
// Each case times the drain alone and counts the allocations it made.
#include "AllocationCounter.h"
#include "Engine.h"
#include "ISynthInfo.h"
#include "MessageType.h"
#include "StderrCapture.h"
#include "StepPattern.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using MT = MessageType::EMessageType;
using Clock = std::chrono::steady_clock;

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

Torva& Instrument()
{
    static Torva* torva = [] {
        TorvaTest::QuietStandardError quiet;
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        auto* made = new Torva(&Host);
        made->setSampleRate(44100.0f);
        made->setBlockSize(512);
        return made;
    }();
    return *torva;
}

// The drain timed alone; the editor's tick between runs takes the notices
// and hand-backs and refills the pools, as it would between two blocks.
template <class Queue>
void TimeDrains(benchmark::State& state, Queue queue)
{
    Torva& torva = Instrument();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        torva.RunEditorTick();
        queue(torva);
        TorvaTest::AllocationCounter counter;
        const auto start = Clock::now();
        torva.ProcessMessages();
        const auto end = Clock::now();
        allocations += counter.Allocations() + counter.Frees();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    torva.RunEditorTick();
    state.counters["allocations"] = static_cast<double>(allocations);
}

void BM_Drain1024EngineParametersThreeEnginesSelected(benchmark::State& state)
{
    Instrument().SetEngineSelections({0, 0b1011});
    TimeDrains(state, [](Torva& torva) {
        for (int i = 0; i < 1024; ++i)
            torva.SendMessageToSynth(MT::e_setEngineParameter, 0, -1, -1, -1, -1, -1, 0.25f + (i % 64) / 128.0f,
                                     static_cast<int>(Engine::Gain), 0);
    });
    Instrument().SetEngineSelections({0, 1});
}
BENCHMARK(BM_Drain1024EngineParametersThreeEnginesSelected)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LoadKitSwap(benchmark::State& state)
{
    TimeDrains(state, [](Torva& torva) {
        auto kit = VFoundation::MakeRef<Engine>(1u, &torva, torva.GetSongInfo());
        torva.SendMessageToSynth(MT::e_loadKit, 1, -1, -1, -1, -1, -1, kit.get(), 0, 0);
    });
}
BENCHMARK(BM_LoadKitSwap)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The swap's share that is the mixer's: mute and solo recomputed once.
void BM_LoadKitSwapsMuteAndSoloShare(benchmark::State& state)
{
    Torva& torva = Instrument();
    for (auto _ : state)
    {
        const auto start = Clock::now();
        torva.RecalculateMixerEffectiveMuteStatus();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        torva.RunEditorTick();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadKitSwapsMuteAndSoloShare)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LockAllTracksOnAnEmptyPattern(benchmark::State& state)
{
    TimeDrains(state, [](Torva& torva) {
        VFoundation::VObjectRef<StepPattern> empty = VFoundation::MakeRef<StepPattern>();
        VFoundation::VObjectRef<StepPattern> old;
        torva.GetEngine(2)->SwapPattern(0, empty, old);
        torva.SendMessageToSynth(MT::e_lockAllTracks, 2, -1, -1, 0, -1, -1, 0, 0, 0);
    });
}
BENCHMARK(BM_LockAllTracksOnAnEmptyPattern)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
