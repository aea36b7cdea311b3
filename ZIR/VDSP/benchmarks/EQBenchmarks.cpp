// Cost of the EQ-category nodes (Gain, Stereo Width, Parametric EQ, DJ EQ,
// Vari-EQ): ns per stereo frame at 512-frame blocks and 44.1 kHz, steady and
// with every parameter moving each block; the console EQ with all four
// bands in; one redesign of its four bands; silence after a burst.

#include "EffectBenchmarkFixture.h"
#include "VEQSSLESeriesS.h"

namespace VDSPBench {

namespace {

using EQ = VDSP::VEQSSLESeriesS;

// Every band of the console EQ in, gains off 0 dB.
void AllBandsIn(EffectBenchFixture& f)
{
    for (int port : {EQ::kLFIn, EQ::kLMFIn, EQ::kHMFIn, EQ::kHFIn}) f.SetParameter(port, 1.0f);
    for (int port : {EQ::kLFGain, EQ::kLMFGain, EQ::kHMFGain, EQ::kHFGain}) f.SetParameter(port, 0.7f);
}

// state.range(0): effect type; state.range(1): 1 moves every user parameter
// each block; state.range(2): 1 switches all four console bands in.
void BM_EQNode(benchmark::State& state)
{
    EffectBenchFixture f(static_cast<int>(state.range(0)));
    const bool moving = state.range(1) != 0;
    if (state.range(2) != 0) AllBandsIn(f);
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            ++block;
            for (int p = 0; p < 4; ++p)
                f.SetParameter(p == 3 && f.ParameterCount() > 4 ? EQ::kHFGain : p,
                               0.5f + 0.45f * static_cast<float>(((block + 3 * p) % 17) - 8) / 8.0f);
        }
        f.Process();
    }
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
}
BENCHMARK(BM_EQNode)
    ->ArgNames({"type", "moving", "allbands"})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({2, 0, 0})
    ->Args({2, 1, 0})
    ->Args({3, 0, 1})
    ->Args({3, 1, 1})
    ->Args({5, 0, 0})
    ->Args({5, 1, 0});

// One redesign of all four bands, as after a reset or four knob moves.
void BM_EQRedesignFourBands(benchmark::State& state)
{
    EffectBenchFixture f(3);
    AllBandsIn(f);
    f.Process();
    auto& voice = *static_cast<EQ::Voice*>(f.Node()->GetVoice(0));
    for (auto _ : state)
    {
        voice.m_force = true;
        voice.UpdateCoeffs(&f.Info());
        benchmark::DoNotOptimize(voice.m_band[3].m_b0);
    }
}
BENCHMARK(BM_EQRedesignFourBands);

// The console EQ with all four bands in.
void BM_EQSilenceAfterBurst(benchmark::State& state)
{
    SilenceAfterBurst(state, static_cast<int>(state.range(0)), [](EffectBenchFixture& f) {
        if (f.ParameterCount() > 4) AllBandsIn(f);
    });
}
BENCHMARK(BM_EQSilenceAfterBurst)->ArgName("type")->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Iterations(3);

} // namespace

} // namespace VDSPBench
