// Cost of the shared effect blocks and of the Ring Mod, Analog Ring Mod,
// Dirty DAC, Audio Freezer, Tin Can Verb and Vendrasil Reverb nodes: ns per
// stereo frame at 512-frame blocks and 44.1 kHz, steady and with every
// parameter moving each block; one oscillator tick; one biquad stereo
// sample; silence after a burst against noise with flush-to-zero off.

#include "EffectBenchmarkFixture.h"
#include "VFilterEQCommonSingle.h"
#include "VOscSingle.h"

namespace VDSPBench {

namespace {

constexpr int kRingMod = 24, kDirtyDAC = 46, kAnalogRingMod = 47;
constexpr int kAudioFreezer = 38, kTinCanVerb = 43, kVendrasilReverb = 44;

// state.range(0): effect type; state.range(1): 1 moves every parameter
// each block.
void BM_EffectNode(benchmark::State& state)
{
    RunEffectNode(state, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_EffectNode)
    ->ArgNames({"type", "moving"})
    ->Args({kRingMod, 0})
    ->Args({kRingMod, 1})
    ->Args({kAnalogRingMod, 0})
    ->Args({kAnalogRingMod, 1})
    ->Args({kDirtyDAC, 0})
    ->Args({kDirtyDAC, 1})
    ->Args({kAudioFreezer, 0})
    ->Args({kAudioFreezer, 1})
    ->Args({kTinCanVerb, 0})
    ->Args({kTinCanVerb, 1})
    ->Args({kVendrasilReverb, 0})
    ->Args({kVendrasilReverb, 1});

// state.range(0): the oscillator type; one tick per item at 440 Hz.
void BM_OscillatorTick(benchmark::State& state)
{
    StartEffectLibraryOnce();
    const int type = static_cast<int>(state.range(0));
    VDSP::VOscSingle osc;
    const float f = 440.0f / 44100.0f;
    osc.init(type, f, true);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 512; ++i)
        {
            switch (type)
            {
            case VDSP::VOscSingle::kSaw: sum += osc.tickSaw(f); break;
            case VDSP::VOscSingle::kSquare: sum += osc.tickSqrPwm(f, 0.5f); break;
            case VDSP::VOscSingle::kTriangle: sum += osc.tickTri(f); break;
            default: sum += osc.tickPrb(f); break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_tick"] = FramesCounter(static_cast<double>(state.iterations()) * 512);
}
BENCHMARK(BM_OscillatorTick)->ArgName("type")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_BiquadStereoSample(benchmark::State& state)
{
    VDSP::VFilterEQCommonSingle filter;
    filter.SetCoeffs(VDSP::VFilterEQCommonSingle::kHighShelf, 0.03f, 0.75f, 6.0f);
    std::vector<float> left(512), right(512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<float>(i % 37) * 0.01f - 0.18f;
        right[i] = static_cast<float>(i % 23) * -0.01f + 0.1f;
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < left.size(); ++i) filter.Tick(left[i], right[i], left[i], right[i]);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = FramesCounter(static_cast<double>(state.iterations()) * 512);
}
BENCHMARK(BM_BiquadStereoSample);

void BM_SilenceAfterBurst(benchmark::State& state) { SilenceAfterBurst(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_SilenceAfterBurst)
    ->ArgName("type")
    ->Arg(kRingMod)
    ->Arg(kAnalogRingMod)
    ->Arg(kDirtyDAC)
    ->Arg(kAudioFreezer)
    ->Arg(kTinCanVerb)
    ->Arg(kVendrasilReverb)
    ->Iterations(3);

} // namespace

} // namespace VDSPBench
