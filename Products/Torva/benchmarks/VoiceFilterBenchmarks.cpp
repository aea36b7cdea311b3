// What the voice filter adds to a voice: ns per voice-sample (one stereo
// frame through drive and filter) in 32-sample blocks at 48 kHz, resonance
// 0.8, drive 0.5, for one voice and for 144 voices taken in turn; and the
// block time of a filter ringing out into silence against its time with
// signal, under the audio block's floating-point guard and without it.

#include "FloatingPointRounding.h"
#include "ScopedDenormalsOn.h"
#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"
#include "VoiceFilter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 32;

void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
    });
}

// Algorithm value and type of each measured setting.
struct Setting
{
    const char* name;
    float algorithm;
    float type;
};
const Setting kSettings[] = {
    {"SVF L4", 1.0f / 3.0f, 1.0f / 9.0f},
    {"ladder L4", 0.0f, 1.0f / 21.0f},
    {"diode LPF", 2.0f / 3.0f, 0.0f},
    {"comb", 1.0f, 1.0f},
};

struct Voice
{
    VoiceFilter filter;
    alignas(32) float left[kBlock];
    alignas(32) float right[kBlock];
};

std::vector<float> Noise(int n, unsigned seed, float amplitude)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = uniform(generator);
    return x;
}

std::vector<std::unique_ptr<Voice>> MakeVoices(int count)
{
    std::vector<std::unique_ptr<Voice>> voices;
    for (int v = 0; v < count; ++v)
    {
        auto voice = std::make_unique<Voice>();
        voice->filter.SetSampleRate(kRate, kRate, 1);
        voice->filter.SetBlockSize(kBlock);
        voice->filter.Reset();
        voices.push_back(std::move(voice));
    }
    return voices;
}

void RunBlock(Voice& voice, const Setting& s, const float* in, bool silent)
{
    for (int i = 0; i < kBlock; ++i)
    {
        voice.left[i] = silent ? 0.0f : in[i];
        voice.right[i] = silent ? 0.0f : in[kBlock + i];
    }
    voice.filter.Initialize(0.6f, 0.8f, s.type, 0.5f, s.algorithm);
    voice.filter.ProcessStereo(voice.left, voice.right, kBlock, 1.0f / kBlock);
}

// range(0): setting; range(1): voices. The input is refreshed per block as a
// voice's would be; "plain" copies only, the cost a voice has without filter.
void BM_VoiceFilterPerSample(benchmark::State& state)
{
    InitializeOnce();
    VDSP::ScopedAudioFloatingPoint guard;
    const Setting& s = kSettings[state.range(0)];
    auto voices = MakeVoices(static_cast<int>(state.range(1)));
    const std::vector<float> input = Noise(4096, 1, 0.5f);
    size_t at = 0;
    for (auto _ : state)
    {
        for (auto& voice : voices)
        {
            RunBlock(*voice, s, input.data() + at, false);
            at = (at + 2 * kBlock) & 4095;
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(s.name);
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(kBlock) * static_cast<double>(voices.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoiceFilterPerSample)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 144}})
    ->ArgNames({"model", "voices"})
    ->Unit(benchmark::kMicrosecond);

void BM_VoicePlainCopy(benchmark::State& state)
{
    auto voices = MakeVoices(static_cast<int>(state.range(0)));
    const std::vector<float> input = Noise(4096, 1, 0.5f);
    size_t at = 0;
    for (auto _ : state)
    {
        for (auto& voice : voices)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                voice->left[i] = input[at + static_cast<size_t>(i)];
                voice->right[i] = input[at + kBlock + static_cast<size_t>(i)];
            }
            at = (at + 2 * kBlock) & 4095;
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(kBlock) * static_cast<double>(voices.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoicePlainCopy)->Arg(1)->Arg(144)->ArgName("voices")->Unit(benchmark::kMicrosecond);

// range(0): setting; range(1): 0 with signal, else seconds of silence after
// a loud second before timing starts; range(2): 1 under the audio block's
// guard (flush to zero, denormals as zero), 0 with denormals on.
void BM_VoiceFilterRingOut(benchmark::State& state)
{
    InitializeOnce();
    const Setting& s = kSettings[state.range(0)];
    const int silentSeconds = static_cast<int>(state.range(1));
    std::unique_ptr<VDSP::ScopedAudioFloatingPoint> guard;
    std::unique_ptr<TorvaTest::ScopedDenormalsOn> denormals;
    if (state.range(2))
        guard = std::make_unique<VDSP::ScopedAudioFloatingPoint>();
    else
        denormals = std::make_unique<TorvaTest::ScopedDenormalsOn>();
    auto voices = MakeVoices(1);
    Voice& voice = *voices[0];
    const std::vector<float> loud = Noise(4096, 2, 8.0f);
    const int blocksPerSecond = static_cast<int>(kRate) / kBlock;
    size_t at = 0;
    for (int b = 0; b < blocksPerSecond; ++b, at = (at + 2 * kBlock) & 4095) RunBlock(voice, s, loud.data() + at, false);
    for (int b = 0; b < blocksPerSecond * silentSeconds; ++b) RunBlock(voice, s, loud.data(), true);
    const bool silent = silentSeconds > 0;
    for (auto _ : state)
    {
        RunBlock(voice, s, loud.data() + at, silent);
        at = (at + 2 * kBlock) & 4095;
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(s.name) + (state.range(2) ? " flushing" : " denormals on"));
}
BENCHMARK(BM_VoiceFilterRingOut)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 10}, {1, 0}})
    ->ArgNames({"model", "silent_s", "ftz"})
    ->Unit(benchmark::kNanosecond);

} // namespace
