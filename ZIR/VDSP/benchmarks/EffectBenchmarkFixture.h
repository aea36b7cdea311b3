#pragma once
// The per-node cost fixture of the effect benchmarks: an effect type's nodes
// built through the catalogue, installed in an adaptor at 44.1 kHz, fed
// seeded noise in blocks. Report ns per stereo frame with FramesCounter.

#include "ScopedDenormalsOn.h"
#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VDSPNodeAdaptor.h"
#include "VDSPNodeCatalogue.h"
#include "VHostArchitecture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <random>
#include <vector>

namespace VDSPBench {

inline void StartEffectLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
    });
}

// Seconds per frame, shown as ns.
inline benchmark::Counter FramesCounter(double frames)
{
    return benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class EffectBenchFixture
{
public:
    EffectBenchFixture(int effectType, int blockLength = 512, float rate = 44100.0f)
        : m_left(static_cast<size_t>(blockLength)), m_right(static_cast<size_t>(blockLength)),
          m_outL(static_cast<size_t>(blockLength)), m_outR(static_cast<size_t>(blockLength)), m_blockLength(blockLength)
    {
        StartEffectLibraryOnce();
        m_setter.SetSongInfo(&m_info);
        m_setter.Initialize(1, 1, blockLength, 384000);
        m_setter.SetOversample(1);
        m_setter.SetSampleRate(rate);
        m_setter.SetBlockLength(blockLength);
        m_setter.SetBpm(120);
        m_setter.SetTune(440);
        m_setter.SetVoiceCount(1);
        VDSP::VObjectRef<VDSP::VDSPNode> first, second, oldFirst, oldSecond;
        VDSP::VDSPNodeCatalogue::CreateNodes(effectType, first, second);
        m_adaptor.SetEffect(first, second, oldFirst, oldSecond, &m_info);
        FillNoise(1.0f);
    }

    void FillNoise(float amplitude)
    {
        std::mt19937 generator(17);
        std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
        for (float& v : m_left) v = uniform(generator);
        for (float& v : m_right) v = uniform(generator);
    }
    void FillSilence()
    {
        std::fill(m_left.begin(), m_left.end(), 0.0f);
        std::fill(m_right.begin(), m_right.end(), 0.0f);
    }
    int ParameterCount() const { return m_adaptor.GetNode(0) ? m_adaptor.GetNode(0)->GetControlInCount() : 0; }
    void SetParameter(int index, float value01) { m_adaptor.SetParameter(index, value01); }
    VDSP::VDSPNode* Node(int which = 0) const { return m_adaptor.GetNode(which).get(); }
    // Every parameter to a new place for the given block number.
    void MoveEveryParameter(int block)
    {
        for (int p = 0; p < ParameterCount(); ++p)
            SetParameter(p, 0.5f + 0.45f * static_cast<float>(((block + 3 * p) % 17) - 8) / 8.0f);
    }

    // Audio thread: one block.
    void Process()
    {
        const float* in[2] = {m_left.data(), m_right.data()};
        float* out[2] = {m_outL.data(), m_outR.data()};
        m_adaptor.ProcessStereo(in, out, &m_info);
        benchmark::DoNotOptimize(m_outL.data());
        benchmark::DoNotOptimize(m_outR.data());
        benchmark::ClobberMemory();
    }
    // Audio thread: one block of outside input (BlockLength() frames each side).
    void Process(const float* const* in, float* const* out)
    {
        m_adaptor.ProcessStereo(in, out, &m_info);
        benchmark::DoNotOptimize(out[0]);
        benchmark::DoNotOptimize(out[1]);
        benchmark::ClobberMemory();
    }
    int BlockLength() const { return m_blockLength; }
    VDSP::SongInfo& Info() { return m_info; }

private:
    VDSP::SongInfo m_info;
    VDSP::SongInfoSetter m_setter;
    VDSP::VDSPNodeAdaptor m_adaptor;
    std::vector<float> m_left, m_right, m_outL, m_outR;
    int m_blockLength;
};

// Ten seconds of silence after a burst against ten seconds of noise, with
// flush-to-zero and denormals-are-zero off; "ratio" is silence over noise.
// `setup` sets the node's controls first.
template <class Setup = void (*)(EffectBenchFixture&)>
void SilenceAfterBurst(benchmark::State& state, int effectType, Setup setup = [](EffectBenchFixture&) {})
{
    TorvaTest::ScopedDenormalsOn denormals;
    EffectBenchFixture f(effectType);
    setup(f);
    const int blocks = 10 * 44100 / f.BlockLength();
    double noiseSeconds = 0.0, silenceSeconds = 0.0;
    for (auto _ : state)
    {
        f.FillNoise(1.0f);
        auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) f.Process();
        noiseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        f.FillSilence();
        start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) f.Process();
        silenceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frames = static_cast<double>(state.iterations()) * blocks * f.BlockLength();
    state.counters["noise_ns"] = noiseSeconds / frames * 1e9;
    state.counters["silence_ns"] = silenceSeconds / frames * 1e9;
    state.counters["ratio"] = silenceSeconds / noiseSeconds;
}

// The body of every per-node benchmark: one block per iteration, with every
// parameter moved each block when `moving`; reports "per_frame".
inline void RunEffectNode(benchmark::State& state, int effectType, bool moving)
{
    EffectBenchFixture f(effectType);
    int block = 0;
    for (auto _ : state)
    {
        if (moving) f.MoveEveryParameter(++block);
        f.Process();
    }
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
}

} // namespace VDSPBench
