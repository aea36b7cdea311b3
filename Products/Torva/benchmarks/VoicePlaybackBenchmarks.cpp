// What one playing voice costs: ns per voice-sample of a stereo 44.1 kHz
// sample at +3.5 semitones (fractional reads) rendered at 48 kHz, for 1 and
// 128 voices, in 32-sample sub-blocks and in 1-sample ones (the per-chunk
// parameter update), plain, with all 42 rows modulated by 4 sources, in the
// vintage mode, looping with a crossfade, and untuned at the render's rate;
// the vector kernel in 8 lanes where the processor has AVX and held to 4.
// Each run counts the allocations made while it renders. The plain voice also runs with each of
// the read's kernels, beside a plain C loop of the same read and mix (the
// floor a voice's cost is measured against). Last, the read alone for many
// voices each streaming a file of its own: what it waits on memory, and what
// the prefetches a voice asks for save or cost.

#include "../tests/VoicePlaybackFakes.h"

#include "AllocationCounter.h"
#include "FloatingPointRounding.h"
#include "Layer.h"
#include "Pad.h"
#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"
#include "VSound.h"
#include "VoiceSampleRead.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

using VoicePlaybackTest::FakeVoiceDelegate;
using VoicePlaybackTest::FakeVoiceOwner;

constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 441000; // 10 s

enum Mode : int
{
    kPlain = 0,
    kModulated = 1,
    kVintage = 2,
    kLoopingCrossfade = 3,
    // A 48 kHz file untuned: whole positions, step 1.
    kUnpitched = 4,
};

void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
    });
}

VFoundation::VObjectRef<AudioFile> NoiseFile(float rate = 44100.0f)
{
    auto sound = VFoundation::MakeRef<VAudio::VSound>();
    sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, kFrames, 2, rate);
    VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer = sound->GetAudioBuffer();
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned f = 0; f < kFrames; ++f) buffer->SetNormalizedSample(static_cast<int>(c), static_cast<int>(f), uniform(generator));
    auto file = AudioFile::NewTyped();
    file->SetSource(VFoundation::SString("/memory/Noise.wav"), std::move(sound));
    return file;
}

void RenderVoices(benchmark::State& state)
{
    InitializeOnce();
    const auto voices = static_cast<int>(state.range(0));
    const auto block = static_cast<int>(state.range(1));
    const auto mode = static_cast<Mode>(state.range(2));
    // 3: the vector kernel held to 4 lanes where the processor would take 8.
    const auto kernel = static_cast<VoiceSampleRead::Kernel>(std::min<int64_t>(state.range(3), 2));
    VoiceSampleRead::SelectKernel(kernel);
    if (state.range(3) == 3) VFoundation::VAccelerate::SelectInstructionSetForTesting(0);

    auto engine = VFoundation::MakeRef<Engine>(0, nullptr, nullptr);
    auto layerRef = VFoundation::MakeRef<Layer>(0, 0, 0, nullptr, nullptr);
    VFoundation::VObjectRef<Layer> old;
    engine->GetPadPtr(0)->SwapLayer(0, layerRef, old);
    Layer& layer = *engine->GetPadPtr(0)->GetLayerPtr(0);
    static VFoundation::VObjectRef<AudioFile> pitchedFile = NoiseFile();
    static VFoundation::VObjectRef<AudioFile> unpitchedFile = NoiseFile(kRate);
    const VFoundation::VObjectRef<AudioFile>& file = mode == kUnpitched ? unpitchedFile : pitchedFile;
    layer.SetAudioFile(file, true);
    layer.GetStartEndMarkers().Initialize(0, kFrames);
    if (mode != kUnpitched)
    {
        // +3 semitones coarse, +0.5 fine.
        layer.SetLayerParameter(Layer::CoarseTune, 0.5f + 3.0f / 24.0f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::FineTune, 0.75f, Defines::ActualParameter);
    }
    layer.SetLayerParameter(Layer::AmpEnvAttack, 0.0f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);

    FakeVoiceDelegate delegate;
    delegate.m_engine = engine.get();
    // The rows are written before any note only: a count, as the main object keeps it.
    delegate.m_counting = FakeVoiceDelegate::Counting::kFixed;
    FakeVoiceOwner owner;
    if (mode == kModulated)
    {
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            for (int c = Defines::Slot1; c <= Defines::Slot4; ++c)
                layer.SetLayerParameter(static_cast<Layer::LayerParameters>(p), 0.001f,
                                        static_cast<Defines::QuellixSources>(c));
        for (int c = Defines::Slot1; c <= Defines::Slot4; ++c) delegate.m_values[c] = 0.5f;
    }
    if (mode == kVintage) layer.SetLayerSynthesisMode(Layer::VintageSampler);
    if (mode == kLoopingCrossfade)
    {
        layer.SetLayerPlaybackMode(Layer::Looping);
        layer.GetLoopMarkers().Initialize(20000, 24000);
        layer.SetLayerParameter(Layer::XFadeLoopTime, 0.5f, Defines::ActualParameter);
    }

    Step step;
    std::vector<VFoundation::VObjectRef<TorvaVoice>> pool;
    for (int v = 0; v < voices; ++v)
    {
        auto voice = VFoundation::MakeRef<TorvaVoice>();
        voice->SetOwner(&owner);
        voice->SetVoiceDelegate(&delegate);
        voice->SetSampleRate(kRate);
        voice->SetBlockSize(32);
        voice->SetClosesItsLayer(v == voices - 1);
        pool.push_back(voice);
    }
    const auto start = [&](TorvaVoice& voice) {
        voice.Initialize(step, &layer, file.get(), 0.0, 0.0, 0, 0, 0, -1, 0, false, 127, 1e12, 0.0);
    };
    for (auto& voice : pool) start(*voice);

    float* bus[2] = {delegate.GetTemporaryAudioBuffer(7), delegate.GetTemporaryAudioBuffer(8)};
    uint64_t allocations = 0;
    {
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state)
        {
            for (float* b : bus) std::fill(b, b + block, 0.0f);
            for (auto& voice : pool)
            {
                if (voice->GetVoiceState() != TorvaVoice::kPlaying && voice->GetVoiceState() != TorvaVoice::kPendingStart)
                    start(*voice);
                voice->Process(0, block, nullptr);
            }
            benchmark::DoNotOptimize(bus[0][0]);
        }
        allocations = counter.Allocations();
    }
    const double samples = static_cast<double>(voices) * block;
    // Seconds per voice-sample and per voice-chunk (shown with SI prefixes).
    state.counters["voice-sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["chunk"] = benchmark::Counter(
        static_cast<double>(voices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = static_cast<double>(allocations);
    VoiceSampleRead::SelectKernel(VoiceSampleRead::Kernel::kVector);
    VFoundation::VAccelerate::Initialize();
}

// The same voices as a plain C loop: each reads the stereo file by the same
// 4-point read at the same step and adds it, scaled by its envelope's
// sustain and its gain, into the bus; nothing else.
void PlainReadLoop(benchmark::State& state)
{
    const auto voices = static_cast<int>(state.range(0));
    const auto block = static_cast<int>(state.range(1));
    static VFoundation::VObjectRef<AudioFile> file = NoiseFile();
    VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer = file->GetAudioBuffer();
    const float* d0 = buffer->MutableChanDataAsFloat32s(0);
    const float* d1 = buffer->MutableChanDataAsFloat32s(1);
    const auto stride = static_cast<int64_t>(std::max(buffer->GetSampleInterleaveStepForChan(0), 1u));
    const double increment = std::exp2(3.5 / 12.0) * 44100.0 / kRate;
    struct Voice
    {
        double position = 0.0;
        float previous[2] = {0.0f, 0.0f};
        float gain = 100.0f / 127.0f;
    };
    std::vector<Voice> pool(static_cast<size_t>(voices));
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    const double end = kFrames - 3;
    for (auto _ : state)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (Voice& v : pool)
        {
            if (v.position + block * increment >= end) v = Voice();
            double position = v.position;
            float p0 = v.previous[0], p1 = v.previous[1];
            const float g = v.gain;
            for (int i = 0; i < block; ++i)
            {
                const auto f = static_cast<int64_t>(position);
                const auto t = static_cast<float>(position - static_cast<double>(f));
                const int64_t s0 = f * stride;
                const float y0 = d0[s0], z0 = d1[s0];
                left[static_cast<size_t>(i)] +=
                    VoiceSampleRead::Hermite(p0, y0, d0[s0 + stride], d0[s0 + 2 * stride], t) * g;
                right[static_cast<size_t>(i)] +=
                    VoiceSampleRead::Hermite(p1, z0, d1[s0 + stride], d1[s0 + 2 * stride], t) * g;
                p0 = y0;
                p1 = z0;
                position += increment;
            }
            v.position = position;
            v.previous[0] = p0;
            v.previous[1] = p1;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.counters["voice-sample"] = benchmark::Counter(static_cast<double>(voices) * block,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Many voices at once, each streaming a file of its own as the groove's
// voices do (a 0.4 s stereo hit at the render's rate, planar), the read
// alone, mixed into the bus: a 512-frame block as a steady voice reads it
// (a 32-frame sub-block, then the rest in one run) or, moving 1, as a voice
// whose envelope moves (sixteen 32-frame sub-blocks); prefetch 1 asks for
// each run's frames just before it, as the stretching reads do. The voices start spread
// over their files, so their frames leave the caches between blocks once
// there are enough.
void ManyVoicesRead(benchmark::State& state)
{
    InitializeOnce();
    const auto voices = static_cast<size_t>(state.range(0));
    const bool moving = state.range(1) != 0;
    const bool prefetch = state.range(2) != 0;
    constexpr int64_t kHitFrames = 19200;
    constexpr unsigned kBlock = 512;
    constexpr unsigned kSub = 32;
    struct Voice
    {
        std::vector<float> channels[2];
        std::vector<uint64_t> verdicts;
        double position = 0.0;
        float previous[2] = {0.0f, 0.0f};
    };
    std::vector<Voice> pool(voices);
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (size_t v = 0; v < voices; ++v)
    {
        Voice& voice = pool[v];
        // Two frames past the end: the read's last Hermite reaches them.
        for (auto& channel : voice.channels)
        {
            channel.resize(kHitFrames + 4);
            for (float& x : channel) x = uniform(generator);
        }
        voice.verdicts.resize(static_cast<size_t>(VoiceSampleRead::FrameVerdictWords(kHitFrames + 4)));
        VoiceSampleRead::JudgeFrames(voice.channels[0].data(), voice.channels[1].data(), 1, kHitFrames + 4, true,
                                     voice.verdicts.data());
        voice.position = static_cast<double>(static_cast<int64_t>(v) * (kHitFrames - kBlock) /
                                             static_cast<int64_t>(voices));
    }
    std::vector<float> amp(kBlock, 0.75f), left(kBlock), right(kBlock);
    float peaks[2] = {0.0f, 0.0f};
    VDSP::ScopedAudioFloatingPoint guard;
    for (auto _ : state)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (Voice& voice : pool)
        {
            if (voice.position + kBlock + 3 >= static_cast<double>(kHitFrames))
            {
                voice.position = 0.0;
                voice.previous[0] = voice.previous[1] = 0.0f;
            }
            VoiceSampleRead::Run run{voice.channels[0].data(), voice.channels[1].data(), 1, voice.position, 1.0,
                                     voice.previous[0], voice.previous[1]};
            for (unsigned at = 0; at < kBlock;)
            {
                const unsigned n = at == 0 || moving ? kSub : kBlock - at;
                const VoiceSampleRead::Mix mix{amp.data() + at, 0.5f, left.data() + at, right.data() + at, peaks};
                if (prefetch) VoiceSampleRead::Prefetch(run, true, false, n);
                VoiceSampleRead::ReadRunVector(run, true, false, mix, n, voice.verdicts.data());
                at += n;
            }
            voice.position = run.position;
            voice.previous[0] = run.previous0;
            voice.previous[1] = run.previous1;
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.counters["voice-sample"] = benchmark::Counter(static_cast<double>(voices) * kBlock,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(RenderVoices)
    ->ArgNames({"voices", "block", "mode", "kernel"})
    ->ArgsProduct({{1, 128}, {32, 1}, {kModulated, kVintage, kLoopingCrossfade}, {2, 3}});
// The plain voice by each kernel (reference, scalar, vector, vector in 4 lanes).
BENCHMARK(RenderVoices)
    ->ArgNames({"voices", "block", "mode", "kernel"})
    ->ArgsProduct({{1, 128}, {32, 1}, {kPlain}, {0, 1, 2, 3}});
// The untuned voice (a file at the render's rate), by the scalar and vector kernels (8 and 4 lanes).
BENCHMARK(RenderVoices)
    ->ArgNames({"voices", "block", "mode", "kernel"})
    ->ArgsProduct({{1, 128}, {32}, {kUnpitched}, {1, 2, 3}});
BENCHMARK(PlainReadLoop)->ArgNames({"voices", "block"})->ArgsProduct({{1, 128}, {32}});
BENCHMARK(ManyVoicesRead)
    ->ArgNames({"voices", "moving", "prefetch"})
    ->ArgsProduct({{1, 26, 64, 128}, {0, 1}, {0, 1}});
