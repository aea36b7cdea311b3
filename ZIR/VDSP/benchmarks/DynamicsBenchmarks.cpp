// Cost of the compressor and limiter nodes: ns per stereo frame at 512-frame
// blocks and 44.1 kHz with the slot's fixed settings, at the defaults on
// full-scale noise, at rest and under heavy reduction; the channel
// compressor also reports its mean Newton passes per solve.

#include "EffectBenchmarkFixture.h"
#include "VCompressorSSLMixbusS.h"
#include "VCompressorUrei1176S.h"

namespace VDSPBench {

namespace {

constexpr int kChannel = 8, kBus = 9, kVCA = 10, kLimiter = 14;

void ApplySlotSettings(EffectBenchFixture& f, int type)
{
    switch (type)
    {
    case kChannel:
        f.SetParameter(7, 1), f.SetParameter(8, 1), f.SetParameter(3, 0.5f);
        break;
    case kBus:
        f.SetParameter(5, 1), f.SetParameter(6, 1), f.SetParameter(7, 0);
        break;
    case kVCA:
        f.SetParameter(5, 1), f.SetParameter(7, 0);
        break;
    default:
        f.SetParameter(0, 1);
    }
}

enum Load : int
{
    kDefaults = 0,
    kRest = 1,
    kHeavy = 2,
};

// state.range(0): effect type; state.range(1): the load.
void BM_DynamicsNode(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const int load = static_cast<int>(state.range(1));
    EffectBenchFixture f(type);
    ApplySlotSettings(f, type);
    if (load == kRest) f.FillSilence();
    if (load == kHeavy)
    {
        // The strongest drive or the lowest threshold each node offers.
        if (type == kChannel) f.SetParameter(0, 1.0f);
        if (type == kBus) f.SetParameter(0, 0.0f);
        if (type == kVCA) f.SetParameter(2, 0.0f);
        if (type == kLimiter) f.SetParameter(2, 1.0f);
    }
    for (int i = 0; i < 200; ++i) f.Process();

    VDSP::Urei1176Comp* channel = nullptr;
    if (type == kChannel)
    {
        channel = &static_cast<VDSP::VCompressorUrei1176S::Voice*>(f.Node()->GetVoice(0))->m_comp;
        channel->m_fetSolves = channel->m_fetPasses = channel->m_detectorSolves = channel->m_detectorPasses = 0;
    }
    for (auto _ : state) f.Process();
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
    if (channel && channel->m_fetSolves > 0)
    {
        state.counters["fet_passes"] = static_cast<double>(channel->m_fetPasses) / static_cast<double>(channel->m_fetSolves);
        state.counters["detector_passes"] =
            static_cast<double>(channel->m_detectorPasses) / static_cast<double>(channel->m_detectorSolves);
    }
    if (type == kBus)
    {
        const VDSP::MixbusComp& bus = static_cast<VDSP::VCompressorSSLMixbusS::Voice*>(f.Node()->GetVoice(0))->m_comp;
        if (bus.m_diodeSolves > 0)
            state.counters["diode_passes"] = static_cast<double>(bus.m_diodePasses) / static_cast<double>(bus.m_diodeSolves);
    }
}
BENCHMARK(BM_DynamicsNode)
    ->ArgNames({"type", "load"})
    ->Args({kChannel, kDefaults})
    ->Args({kChannel, kRest})
    ->Args({kChannel, kHeavy})
    ->Args({kBus, kDefaults})
    ->Args({kBus, kRest})
    ->Args({kBus, kHeavy})
    ->Args({kVCA, kDefaults})
    ->Args({kVCA, kRest})
    ->Args({kVCA, kHeavy})
    ->Args({kLimiter, kDefaults})
    ->Args({kLimiter, kRest})
    ->Args({kLimiter, kHeavy});

} // namespace

} // namespace VDSPBench
