// Cost of the tone nodes (Hi-Lo Balance, Enhancer, Filter): ns per stereo
// frame at 512-frame blocks and 44.1 kHz, steady and with every parameter
// moving each block; the channel filters with both filters in; silence
// after a burst.

#include "EffectBenchmarkFixture.h"
#include "VFiltersSSLChanS.h"

namespace VDSPBench {

namespace {

using Chan = VDSP::VFiltersSSLChanS;

void SetUp(EffectBenchFixture& f, int type)
{
    if (type == 28)
    {
        f.SetParameter(Chan::kHPIn, 1.0f);
        f.SetParameter(Chan::kLPIn, 1.0f);
        f.SetParameter(Chan::kHPFreq, 0.5f);
        f.SetParameter(Chan::kLPFreq, 0.5f);
    }
}

// state.range(0): effect type; state.range(1): 1 moves every frequency and
// level parameter each block (the switches stay in).
void BM_ToneNode(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    EffectBenchFixture f(type);
    SetUp(f, type);
    const bool moving = state.range(1) != 0;
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            ++block;
            for (int p = 0; p < f.ParameterCount() - 1; ++p)
            {
                if (type == 28 && (p == Chan::kHPIn || p == Chan::kLPIn)) continue;
                f.SetParameter(p, 0.5f + 0.45f * static_cast<float>(((block + 3 * p) % 17) - 8) / 8.0f);
            }
        }
        f.Process();
    }
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
}
BENCHMARK(BM_ToneNode)
    ->ArgNames({"type", "moving"})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Args({7, 0})
    ->Args({7, 1})
    ->Args({28, 0})
    ->Args({28, 1});

void BM_ToneSilenceAfterBurst(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    SilenceAfterBurst(state, type, [type](EffectBenchFixture& f) { SetUp(f, type); });
}
BENCHMARK(BM_ToneSilenceAfterBurst)->ArgName("type")->Arg(6)->Arg(7)->Arg(28)->Iterations(3);

} // namespace

} // namespace VDSPBench
