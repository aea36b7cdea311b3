// Cost of the gliding filter blocks: ns per stereo sample at 512-sample
// blocks and 44.1 kHz, steady and gliding on every sample (a target that
// keeps moving, so the coefficients are redesigned each sample).

#include "EffectBenchmarkFixture.h"
#include "StereoIIRFilter.h"
#include "StereoSSLEQ.h"

#include <vector>

namespace VDSPBench {

namespace {

constexpr unsigned kBlock = 512;

// state.range(0): 1 keeps the cutoff and resonance gliding.
void BM_StereoIIRFilter(benchmark::State& state)
{
    VDSP::StereoIIRFilter filter;
    filter.SetSampleRate(44100.0f, 44100.0f, 1);
    filter.SetMode(VDSP::IIRFilter::BandPass);
    std::vector<float> l(kBlock), r(kBlock);
    // A fixed pattern between -0.25 and about 0.245, the same on every run: i = 1 gives 0.5 * 37 /
    // 101 - 0.25, about -0.067.
    for (unsigned i = 0; i < kBlock; ++i)
        l[i] = r[i] = 0.5f * static_cast<float>((i * 37u) % 101u) / 101.0f - 0.25f;
    const bool moving = state.range(0) != 0;
    filter.InitializeInHertz(2000.0f, 0.5f);
    // 40 blocks are 20480 samples, about 0.46 s at 44.1 kHz, run before the timing starts.
    for (int b = 0; b < 40; ++b)
        filter.Process(l.data(), r.data(), l.data(), r.data(), kBlock);
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            ++block;
            // The cutoff flips every block and the resonance every second one, so no two blocks in
            // a row share a target: block 1 is 200 Hz at 0.9, block 2 is 12000 Hz at 0.1, block 3
            // is 200 Hz at 0.1. The call is inside the timed loop, so its own cost counts.
            filter.InitializeInHertz((block & 1) != 0 ? 200.0f : 12000.0f, (block & 2) != 0 ? 0.1f : 0.9f);
        }
        filter.Process(l.data(), r.data(), l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    // Counts stereo pairs, not single values: 1000 iterations make 512000.
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * kBlock);
}
BENCHMARK(BM_StereoIIRFilter)->ArgName("moving")->Arg(0)->Arg(1);

void BM_StereoSSLEQ(benchmark::State& state)
{
    VDSP::StereoSSLEQ eq;
    eq.SetSampleRate(44100.0f, 44100.0f, 1);
    eq.SetEQMode(VDSP::SSLEQ::HighShelf);
    std::vector<float> l(kBlock, 0.1f), r(kBlock, -0.1f);
    const bool moving = state.range(0) != 0;
    eq.Initialize(3000.0f, 1.0f, 6.0f);
    // A longer run-in than the filter's above: 102400 samples, about 2.3 s.
    for (int b = 0; b < 200; ++b)
        eq.Process(l.data(), r.data(), l.data(), r.data(), kBlock);
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            ++block;
            // The same two-bit cycle, on frequency and gain: block 1 is 500 Hz at 6, block 2 is
            // 8000 Hz at -6.
            eq.Initialize((block & 1) != 0 ? 500.0f : 8000.0f, 1.0f, (block & 2) != 0 ? -6.0f : 6.0f);
        }
        eq.Process(l.data(), r.data(), l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * kBlock);
}
BENCHMARK(BM_StereoSSLEQ)->ArgName("moving")->Arg(0)->Arg(1);

} // namespace

} // namespace VDSPBench
