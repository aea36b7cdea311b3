// The wrapper's own cost on the audio path: a block with 0 and 1,024 events
// through an effect that does nothing, and one DoMidi. The effect is a
// trivial one made here, so only the wrapper is measured.
#include "CPluginWrapperLite.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Vst2Standalone::CPluginWrapperLite;

AEffect g_effect;

intptr_t Dispatcher(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (opcode == effProcessEvents) benchmark::DoNotOptimize(static_cast<VstEvents*>(ptr)->numEvents);
    return 0;
}

void ProcessReplacing(AEffect*, float**, float** outputs, int32_t) { benchmark::DoNotOptimize(outputs[0][0]); }

AEffect* Entry(audioMasterCallback)
{
    g_effect = AEffect {};
    g_effect.magic = kEffectMagic;
    g_effect.dispatcher = &Dispatcher;
    g_effect.processReplacing = &ProcessReplacing;
    g_effect.numInputs = 2;
    g_effect.numOutputs = 2;
    return &g_effect;
}

constexpr int kFrames = 256;

struct Fixture
{
    Fixture() : wrapper(&Entry), storage(4, std::vector<float>(kFrames, 0.0f))
    {
        wrapper.LoadPlugin("static linked");
        wrapper.SetSampleRate(44100.0f);
        wrapper.SetBlockSize(kFrames);
        for (auto& channel : storage) channels.push_back(channel.data());
    }
    CPluginWrapperLite wrapper;
    std::vector<std::vector<float>> storage;
    std::vector<float*> channels;
};

void ProcessDataWithEvents(benchmark::State& state)
{
    Fixture fixture;
    const int events = static_cast<int>(state.range(0));
    Vst2Standalone::MusicalTime time {120.0, 1, 0.0, 4, 4, 0, 0, 0.0, 0.0};
    for (auto _ : state)
    {
        for (int i = 0; i < events; ++i) fixture.wrapper.DoMidi(0x90, 36, 100, 0, i % kFrames);
        time.samplePosition += kFrames;
        fixture.wrapper.ProcessData(fixture.channels.data(), kFrames, &time);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProcessDataWithEvents)->Arg(0)->Arg(1024);

// One DoMidi; the list is emptied by a block every 1,024 events, whose cost
// is spread over them.
void DoMidi(benchmark::State& state)
{
    Fixture fixture;
    int queued = 0;
    for (auto _ : state)
    {
        fixture.wrapper.DoMidi(0x90, 36, 100, 0, 0);
        if (++queued == CPluginWrapperLite::kMaxEvents)
        {
            state.PauseTiming();
            fixture.wrapper.ProcessData(fixture.channels.data(), kFrames, nullptr);
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(DoMidi);

} // namespace
