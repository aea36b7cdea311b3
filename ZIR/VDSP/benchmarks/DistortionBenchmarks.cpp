// Cost of the distortion nodes: ns per stereo frame at 512-frame blocks and
// 44.1 kHz, steady and with every parameter moving each block ("Driver" per
// curve, with "Type" held while the rest moves; "Shaped Distortion", "Maul"
// and "Distortion" with everything moving); the worst block of a switch to
// "Tube" against a steady block; silence after a burst.

#include "EffectBenchmarkFixture.h"

#include <algorithm>

namespace VDSPBench {

namespace {

constexpr int kShaper = 19, kShaped = 20, kDriver = 21, kMaul = 22;
constexpr int kDriverType = 2;

// Every parameter but "Type" to a new place for the block.
void MoveAllButType(EffectBenchFixture& f, int block, int typePort)
{
    for (int p = 0; p < f.ParameterCount(); ++p)
        if (p != typePort) f.SetParameter(p, 0.5f + 0.45f * static_cast<float>(((block + 3 * p) % 17) - 8) / 8.0f);
}

void BM_DriverCurve(benchmark::State& state)
{
    const int curve = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    EffectBenchFixture f(kDriver);
    f.SetParameter(kDriverType, static_cast<float>(curve) / 32.0f);
    f.Process();
    int block = 0;
    for (auto _ : state)
    {
        if (moving) MoveAllButType(f, ++block, kDriverType);
        f.Process();
    }
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
}
BENCHMARK(BM_DriverCurve)->ArgNames({"curve", "moving"})->ArgsProduct({benchmark::CreateDenseRange(0, 32, 1), {0, 1}});

void BM_DistortionNode(benchmark::State& state)
{
    RunEffectNode(state, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_DistortionNode)->ArgNames({"type", "moving"})->ArgsProduct({{kShaper, kShaped, kDriver, kMaul}, {0, 1}});

// The block in which "Type" turns to "Tube" against the blocks around it.
void BM_DriverSwitchToTube(benchmark::State& state)
{
    const int blockLength = static_cast<int>(state.range(1));
    EffectBenchFixture f(kDriver, blockLength, static_cast<float>(state.range(0)));
    std::vector<double> steady, switches;
    const auto timed = [&f](std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        f.Process();
        into.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    for (auto _ : state)
    {
        f.SetParameter(kDriverType, 1.0f / 32.0f);
        f.Process();
        f.SetParameter(kDriverType, 7.0f / 32.0f);
        timed(switches);
        for (int b = 0; b < 3; ++b) timed(steady); // steady "Tube" blocks
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double steadyMedian = median(steady);
    state.counters["tube_steady_median_us"] = steadyMedian * 1e6;
    state.counters["switch_median_us"] = median(switches) * 1e6;
    state.counters["switch_worst_us"] = *std::max_element(switches.begin(), switches.end()) * 1e6;
    state.counters["steady_worst_us"] = *std::max_element(steady.begin(), steady.end()) * 1e6;
    state.counters["switch_median_ratio"] = median(switches) / steadyMedian;
}
BENCHMARK(BM_DriverSwitchToTube)
    ->ArgNames({"rate", "block"})
    ->ArgsProduct({{44100, 384000}, {32, 512}})
    ->Iterations(2000);

void BM_DistortionSilenceAfterBurst(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const float curve = static_cast<float>(state.range(1)) / 32.0f;
    SilenceAfterBurst(state, type, [type, curve](EffectBenchFixture& f) {
        if (type == kDriver) f.SetParameter(kDriverType, curve);
        if (type == kShaped) f.SetParameter(3, curve);
        if (type == kMaul) f.SetParameter(0, curve);
    });
}
BENCHMARK(BM_DistortionSilenceAfterBurst)
    ->ArgNames({"type", "curve"})
    ->Args({kShaper, 0})
    ->Args({kShaped, 1})
    ->Args({kDriver, 1})
    ->Args({kDriver, 7})
    ->Args({kMaul, 1})
    ->Iterations(2);

} // namespace

} // namespace VDSPBench
