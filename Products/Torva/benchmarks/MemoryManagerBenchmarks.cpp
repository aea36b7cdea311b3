// The pools and the release road: what an editor tick pays to refill and to
// release, and what the audio side pays per pull and hand-back.
#include "DeallocationMessage.h"
#include "MemoryManager.h"
#include "SampleBlock.h"
#include "Track.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::VObject;
using VFoundation::VObjectRef;

namespace {

struct Road
{
    Road() : port(1024), manager(&port)
    {
        port.editorMessagingEnabled = true;
        manager.RegisterWithPort();
    }
    MemoryManager::Port port;
    MemoryManager manager;
};

// The worst tick: 1,999 blocks left, so 6,001 are made.
void BM_DoPoolAllocationWorstCase(benchmark::State& state)
{
    Road road;
    std::vector<VObjectRef<SampleBlock>> taken;
    for (auto _ : state)
    {
        state.PauseTiming();
        while (road.manager.GetAvailableSampleBlocks() > MemoryManager::kSampleBlockRefillBelow - 1)
            taken.push_back(road.manager.PullSampleBlock());
        taken.clear();
        state.ResumeTiming();
        road.manager.DoPoolAllocation();
    }
}
BENCHMARK(BM_DoPoolAllocationWorstCase)->Unit(benchmark::kMillisecond);

// Most ticks: every pool above its threshold, pattern tracks full.
void BM_DoPoolAllocationIdle(benchmark::State& state)
{
    Road road;
    for (auto _ : state) road.manager.DoPoolAllocation();
}
BENCHMARK(BM_DoPoolAllocationIdle)->Unit(benchmark::kMicrosecond);

void BM_PullAndReturnSampleBlock(benchmark::State& state)
{
    Road road;
    for (auto _ : state)
    {
        VObjectRef<SampleBlock> block = road.manager.PullSampleBlock();
        road.manager.ReturnSampleBlock(block);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_PullAndReturnSampleBlock);

// One hand-back through a DeallocationMessage; the editor drains every 200.
void BM_HandBackThroughMessage(benchmark::State& state)
{
    Road road;
    VObjectRef<Track> keep = MakeRef<Track>(16);
    int n = 0;
    for (auto _ : state)
    {
        VObjectRef<VObject> object(keep);
        road.manager.ReturnVObjectToPool(object);
        if (++n == 200)
        {
            state.PauseTiming();
            road.port.ProcessEditorMessages();
            n = 0;
            state.ResumeTiming();
        }
    }
    road.port.ProcessEditorMessages();
}
BENCHMARK(BM_HandBackThroughMessage);

// CleanMemory releasing a full release ring of 2,000 tracks.
void BM_CleanMemoryOf2000(benchmark::State& state)
{
    MemoryManager manager(nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < MemoryManager::kReleaseRingSize; ++i)
        {
            VObjectRef<VObject> object = MakeRef<Track>(16);
            manager.ReturnVObjectToPool(object);
        }
        state.ResumeTiming();
        manager.CleanMemory();
    }
}
BENCHMARK(BM_CleanMemoryOf2000)->Unit(benchmark::kMillisecond);

} // namespace
