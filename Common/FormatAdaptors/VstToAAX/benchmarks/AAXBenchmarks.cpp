// The adaptor's own cost: a render call around a plug-in that does nothing
// (by packet count), and EffectInit of the real instrument.
#include "AAXTestHost.h"
#include "VST2AAX.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace AAXPort;

void NullProcess(AEffect*, float**, float**, int32_t) {}
void NullSet(AEffect*, int32_t, float) {}
float NullGet(AEffect*, int32_t) { return 0.0f; }

// Says yes to "receiveVstEvents" alone, so Render copies packets, while a bypass would fall to the
// adaptor. On effClose it frees the AEffect made by NullMain, and nothing after that touches it.
intptr_t ReceivingDispatcher(AEffect* effect, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (opcode == effClose) delete effect;
    if (opcode == effCanDo && ptr) return std::string(static_cast<const char*>(ptr)) == "receiveVstEvents" ? 1 : 0;
    return 0;
}

// The flags name neither an editor nor program chunks, and the host callback is ignored, so what
// is measured is the adaptor's work.
AEffect* NullMain(audioMasterCallback)
{
    auto* effect = new AEffect {};
    effect->magic = kEffectMagic;
    effect->dispatcher = &ReceivingDispatcher;
    effect->process = &NullProcess;
    effect->processReplacing = &NullProcess;
    effect->setParameter = &NullSet;
    effect->getParameter = &NullGet;
    effect->numParams = 128;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->flags = effFlagsCanReplacing;
    return effect; // deleted by its close
}

void RenderCallOverhead(benchmark::State& state)
{
    TorvaTest::AAXTestHost host;
    host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions, &NullMain);
    auto instance = host.NewInstance();
    const auto packets = static_cast<uint32_t>(state.range(0));
    // Packets spread over the 256 frames of the block: packet 300 lands on frame 44 with note 44.
    for (uint32_t p = 0; p < packets; ++p) instance->AddPacket(p % 256, 0x90, static_cast<unsigned char>(p % 128), 100);
    instance->Transport().playing = true;
    for (auto _ : state)
    {
        instance->Render(256);
        // The position moves on, so successive calls carry different time info.
        instance->Transport().tickPosition += 1000;
    }
    state.counters["packets"] = static_cast<double>(packets);
}
BENCHMARK(RenderCallOverhead)->Arg(0)->Arg(16)->Arg(256)->Arg(1024);

void InstrumentEffectInit(benchmark::State& state)
{
    TorvaTest::AAXTestHost host;
    if (!host.Load(TORVA2_BINARY))
    {
        state.SkipWithError("the instrument bundle did not load");
        return;
    }
    // The entry is global and read in the VST2AAX_Parameters constructor, so it must be set before
    // Create.
    VST2AAX_SetPlugInEntry(host.Entry());
    TorvaTest::TestController controller;
    TorvaTest::RecordingAutomation automation;
    for (auto _ : state)
    {
        // Create runs the plug-in's entry and stays outside the clock, as does the release at the
        // end; only Initialize is timed.
        auto* parameters = static_cast<VST2AAX_Parameters*>(VST2AAX_Parameters::Create());
        const auto start = std::chrono::steady_clock::now();
        const Result result = parameters->Initialize(&controller, &automation);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        parameters->ReleaseReference();
    }
}
// The adaptor's own part: 128 parameters mirrored from a plug-in whose
// start costs nothing.
void AdaptorEffectInit128Parameters(benchmark::State& state)
{
    // NullMain reports 128 parameters, whose identifiers are all distinct, so the mirrored ones
    // are joined by just the master bypass.
    VST2AAX_SetPlugInEntry(&NullMain);
    TorvaTest::TestController controller;
    TorvaTest::RecordingAutomation automation;
    for (auto _ : state)
    {
        auto* parameters = static_cast<VST2AAX_Parameters*>(VST2AAX_Parameters::Create());
        const auto start = std::chrono::steady_clock::now();
        const Result result = parameters->Initialize(&controller, &automation);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        parameters->ReleaseReference();
    }
}
BENCHMARK(AdaptorEffectInit128Parameters)->UseManualTime()->Unit(benchmark::kMicrosecond);

// With manual time the library would choose the iteration count from the timed part alone; 20
// keeps the untimed creation and closing bounded.
BENCHMARK(InstrumentEffectInit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

namespace {

// The instrument's own start as EffectInit sends it, without the adaptor:
// what EffectInit adds is the difference.
void InstrumentStartAlone(benchmark::State& state)
{
    TorvaTest::AAXTestHost host;
    if (!host.Load(TORVA2_BINARY))
    {
        state.SkipWithError("the instrument bundle did not load");
        return;
    }
    for (auto _ : state)
    {
        // The entry stays outside the clock here as well, so the result can be subtracted from
        // that of InstrumentEffectInit.
        AEffect* effect = host.Entry()(&audioMaster);
        const auto start = std::chrono::steady_clock::now();
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        // Rate and block size are fixed here, whereas EffectInit takes them from its controller
        // and m_blockSize; they must agree for the difference to show the adaptor's share.
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, 2048, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Closed by hand, since no VST2AAX_Parameters owns this instance.
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}
BENCHMARK(InstrumentStartAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
