// Speed of the vector kernels per set and alignment, the zirSIMD routines, the
// random generators and the cost of dispatch. "per_sample" is the time per
// element; "allocs" counts the heap allocations of 100 untimed calls made
// before the timed loop (it must stay 0).
#include "VAccelerate.h"
#include "VAccelerateAVX.h"
#include "VAccelerateSSE.h"
#include "VRandom.h"
#include "zirSIMD.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace VFoundation;

namespace {

// Four arrays of 4096 + 16 floats on a 64-byte boundary; offset 1 makes every
// pointer unaligned. Each array starts a different kilobyte into its page, so
// that a store to one never seems to alias the next loads of another (the
// processor compares only the low 12 address bits): the kernels are measured,
// not where the allocator happened to put their buffers.
class Data
{
public:
    explicit Data(bool aligned)
    {
        const unsigned offset = aligned ? 0 : 1;
        for (int k = 0; k < 4; ++k)
        {
            const unsigned shift = static_cast<unsigned>(k) * kPageShift;
            arrays[k] = static_cast<float*>(std::aligned_alloc(4096, (kStride + 3 * kPageShift) * sizeof(float)));
            float* start = arrays[k] + shift;
            for (unsigned i = 0; i < kStride; ++i)
                start[i] = 0.001f * float((i * 37 + k * 11) % 1000) - 0.5f;
            views[k] = start + offset;
        }
    }
    ~Data()
    {
        for (float* p : arrays)
            std::free(p);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    float* operator[](int k) const { return views[k]; }

private:
    static constexpr unsigned kStride = 4096 + 16;
    static constexpr unsigned kPageShift = 256; // floats: one kilobyte
    float* arrays[4] = {};
    float* views[4] = {};
};

// Chooses the kernel set for one benchmark and puts the previous one back.
class UseSet
{
public:
    explicit UseSet(std::uint32_t code) : m_available(VAccelerate::SelectInstructionSetForTesting(code)) {}
    ~UseSet() { VAccelerate::SelectInstructionSetForTesting(m_saved.instructionSet); }
    UseSet(const UseSet&) = delete;
    UseSet& operator=(const UseSet&) = delete;

    // False when the host cannot run the set.
    bool Available() const { return m_available; }

private:
    const VAccelerate::InstructionSetInfo m_saved = VAccelerate::GetSupportedInstructionSet();
    const bool m_available;
};

// Runs the body 100 times outside the timing and counts what it allocated.
template <class Body>
std::uint64_t CountAllocations(Body&& body)
{
    TorvaTest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        body();
    return counter.Allocations();
}

void Finish(benchmark::State& state, std::int64_t samplesPerIteration, std::uint64_t allocations)
{
    state.counters["per_sample"] = benchmark::Counter(double(samplesPerIteration) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = double(allocations);
}

// The kernels through VAccelerate, as the audio code calls them.
template <class Kernel>
void KernelBenchmark(benchmark::State& state, std::uint32_t code, bool aligned, Kernel kernel)
{
    UseSet use(code);
    if (!use.Available())
    {
        state.SkipWithError("no AVX on this host");
        return;
    }
    Data data(aligned);
    const auto n = std::uint64_t(state.range(0));
    const std::uint64_t allocations = CountAllocations([&] { kernel(data, n); });
    for (auto _ : state)
    {
        kernel(data, n);
        benchmark::ClobberMemory();
    }
    Finish(state, std::int64_t(n), allocations);
}

#define V_KERNEL_BENCHMARKS(NAME, BODY)                                                              \
    void BM_##NAME(benchmark::State& state, std::uint32_t code, bool aligned)                      \
    {                                                                                              \
        KernelBenchmark(state, code, aligned, [](const Data& d, std::uint64_t n) { BODY; });     \
    }                                                                                              \
    BENCHMARK_CAPTURE(BM_##NAME, SSE_aligned, 0u, true)->ArgsProduct({{29, 32, 128, 512, 4096}});     \
    BENCHMARK_CAPTURE(BM_##NAME, SSE_unaligned, 0u, false)->ArgsProduct({{29, 32, 128, 512, 4096}});  \
    BENCHMARK_CAPTURE(BM_##NAME, AVX_aligned, 1u, true)->ArgsProduct({{29, 32, 128, 512, 4096}});     \
    BENCHMARK_CAPTURE(BM_##NAME, AVX_unaligned, 1u, false)->ArgsProduct({{29, 32, 128, 512, 4096}});

V_KERNEL_BENCHMARKS(Add, VAccelerate::Add(d[0], d[1], n))
V_KERNEL_BENCHMARKS(Multiply, VAccelerate::Multiply(d[0], d[1], d[2], n))
// A factor of -1 keeps the data away from denormals however often it runs.
V_KERNEL_BENCHMARKS(MultiplyScalar, VAccelerate::Multiply(d[0], -1.0f, n))
V_KERNEL_BENCHMARKS(MultiplySum, benchmark::DoNotOptimize(VAccelerate::MultiplySum(d[0], d[1], n)))
V_KERNEL_BENCHMARKS(Sum, benchmark::DoNotOptimize(VAccelerate::Sum(d[0], n)))
V_KERNEL_BENCHMARKS(Max, benchmark::DoNotOptimize(VAccelerate::Max(d[0], n)))
V_KERNEL_BENCHMARKS(MinMax, float lo; float hi; VAccelerate::MinMax(d[0], lo, hi, n); benchmark::DoNotOptimize(lo);
                    benchmark::DoNotOptimize(hi))
V_KERNEL_BENCHMARKS(Crossfade, VAccelerate::Crossfade(d[0], d[1], d[2], 0.25f, n))
V_KERNEL_BENCHMARKS(SetZero, VAccelerate::SetZero(d[0], n))

// ---------------------------------------------------------------------------
// The zirSIMD routines (4-float vectors, alignment tested per call).

template <class Routine>
void SIMDBenchmark(benchmark::State& state, bool aligned, Routine routine)
{
    Data data(aligned);
    const auto n = unsigned(state.range(0));
    const std::uint64_t allocations = CountAllocations([&] { routine(data, n); });
    for (auto _ : state)
    {
        routine(data, n);
        benchmark::ClobberMemory();
    }
    Finish(state, n, allocations);
}

#define V_SIMD_BENCHMARKS(NAME, BODY)                                                                \
    void BM_zirSIMD_##NAME(benchmark::State& state, bool aligned)                                  \
    {                                                                                              \
        SIMDBenchmark(state, aligned, [](const Data& d, unsigned n) { BODY; });                   \
    }                                                                                              \
    BENCHMARK_CAPTURE(BM_zirSIMD_##NAME, aligned, true)->Arg(512);                                \
    BENCHMARK_CAPTURE(BM_zirSIMD_##NAME, unaligned, false)->Arg(512);

V_SIMD_BENCHMARKS(VectorAdd, zirSIMD_VectorAdd(d[0], d[1], n))
V_SIMD_BENCHMARKS(VectorMAdd, zirSIMD_VectorMAdd(d[0], d[1], d[2], 0.5f, n))
V_SIMD_BENCHMARKS(VectorMinMax, float lo; float hi; zirSIMD_VectorMinMax(lo, hi, d[0], n);
                  benchmark::DoNotOptimize(lo); benchmark::DoNotOptimize(hi))
V_SIMD_BENCHMARKS(WetDryMixS, zirSIMD_VectorWetDryMixS_io(d[0], d[1], d[2], d[3], d[2], d[3], 0.2f, 0.7f, 0.0f, n))
V_SIMD_BENCHMARKS(FloatToInt32Clip,
                  zirSIMD_VectorConvertFloatToInt32Clip(reinterpret_cast<int*>(d[3]), d[0], n))

// ---------------------------------------------------------------------------
// Dispatch: a call with no elements costs only the alignment test and the
// choice of set. The direct kernel call is the baseline.

void BM_Dispatch_Add_Empty(benchmark::State& state)
{
    UseSet use(__builtin_cpu_supports("avx") ? 1 : 0);
    Data data(true);
    float* dst = data[0];
    const float* src = data[1];
    const std::uint64_t allocations = CountAllocations([&] { VAccelerate::Add(dst, src, 0); });
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dst);
        benchmark::DoNotOptimize(src);
        VAccelerate::Add(dst, src, 0);
    }
    Finish(state, 1, allocations);
}
BENCHMARK(BM_Dispatch_Add_Empty);

void BM_Direct_Add_Empty(benchmark::State& state)
{
    Data data(true);
    float* dst = data[0];
    const float* src = data[1];
    const bool avx = __builtin_cpu_supports("avx");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dst);
        benchmark::DoNotOptimize(src);
        if (avx)
            VAccelerateAVX::AddA(dst, src, 0);
        else
            VAccelerateSSE::AddA(dst, src, 0);
    }
    Finish(state, 1, 0);
}
BENCHMARK(BM_Direct_Add_Empty);

void BM_Dispatch_Max_Empty(benchmark::State& state)
{
    UseSet use(__builtin_cpu_supports("avx") ? 1 : 0);
    Data data(false);
    const float* x = data[0];
    const std::uint64_t allocations = CountAllocations([&] { benchmark::DoNotOptimize(VAccelerate::Max(x, 0)); });
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(VAccelerate::Max(x, 0));
    }
    Finish(state, 1, allocations);
}
BENCHMARK(BM_Dispatch_Max_Empty);

// ---------------------------------------------------------------------------
// Generators, one value per iteration.

void BM_VRand_White(benchmark::State& state)
{
    VRand rand;
    rand.seed();
    const std::uint64_t allocations = CountAllocations([&] { benchmark::DoNotOptimize(rand.white()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(rand.white());
    Finish(state, 1, allocations);
}
BENCHMARK(BM_VRand_White);

void BM_VRand_Pink(benchmark::State& state)
{
    VRand rand;
    rand.seed();
    const std::uint64_t allocations = CountAllocations([&] { benchmark::DoNotOptimize(rand.pink()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(rand.pink());
    Finish(state, 1, allocations);
}
BENCHMARK(BM_VRand_Pink);

void BM_Randomiser_GetWhite(benchmark::State& state)
{
    Randomiser rand;
    const std::uint64_t allocations = CountAllocations([&] { benchmark::DoNotOptimize(rand.GetWhite(-1.0f, 1.0f)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(rand.GetWhite(-1.0f, 1.0f));
    Finish(state, 1, allocations);
}
BENCHMARK(BM_Randomiser_GetWhite);

void BM_Randomiser_GetPink(benchmark::State& state)
{
    Randomiser rand;
    const std::uint64_t allocations = CountAllocations([&] { benchmark::DoNotOptimize(rand.GetPink(0.0f, 1.0f)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(rand.GetPink(0.0f, 1.0f));
    Finish(state, 1, allocations);
}
BENCHMARK(BM_Randomiser_GetPink);

void BM_VRandMT(benchmark::State& state)
{
    VRandMT twister;
    const std::uint64_t allocations = CountAllocations([&] { benchmark::DoNotOptimize(twister()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(twister());
    Finish(state, 1, allocations);
}
BENCHMARK(BM_VRandMT);

} // namespace
