// Speed of the per-block adaptor path and of the modulated-parameter sum.

#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VDSPNodeAdaptor.h"
#include "VDSPNodeTmpl.h"
#include "VHostArchitecture.h"
#include "VectorOp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace VDSPBench {

using namespace VDSP;

// A trivial stereo node: copies its inputs, scaled by its one control.
class VBenchStereo : public VDSPNodeTmpl<VBenchStereo>
{
public:
    // The voice finds its ports by these same indices, so the two must change together.
    V_DECLARE_CLASS(VBenchStereo)
    explicit VBenchStereo(VClass* cls = nullptr) : VDSPNodeTmpl<VBenchStereo>(cls) {}
    // Numbering restarts at 0 for each kind of port: control 0, inputs 0 and 1, outputs 0 and 1.
    // Voice::ProcessBuffer uses the same numbers for its pointers.
    void InitializePorts() override
    {
        AddPort(0, MakeRef<VDSPPortControlIn>("Level", 1.0f, 0.0f, 2.0f, sc_double.get(), nullptr, false));
        AddPort(0, MakeRef<VDSPPortAudioIn>("InL", false));
        AddPort(1, MakeRef<VDSPPortAudioIn>("InR", false));
        AddPort(0, MakeRef<VDSPPortAudioOut>("OutL", false));
        AddPort(1, MakeRef<VDSPPortAudioOut>("OutR", false));
    }
    const char* GetDescriptorString() const override { return "Bench/A-Stereo"; }

    class Voice : public VDSPVoiceTmpl<VBenchStereo>
    {
    public:
        void ProcessBuffer(SongInfo* info) override
        {
            // The level is read once, so it holds for the whole block and both channels.
            const float g = *GetControlInPtr(0);
            for (int c = 0; c < 2; ++c)
            {
                const float* in = GetAudioInPtr(c);
                float* out = GetAudioOutPtr(c);
                for (int i = 0; i < info->blockLength; ++i) out[i] = in[i] * g;
            }
        }
    };
};

V_IMPLEMENT_CLASS(VBenchStereo, VDSPNode)

namespace {

// Each benchmark here reaches this before touching the library, directly or through Fixture, and a
// benchmark function may be entered several times in one run. The flag lets the set-up happen once
// per process.
void StartOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        InitializeLibrary();
    });
}

struct Fixture
{
    explicit Fixture(int n) : left(static_cast<size_t>(n), 0.5f), right(static_cast<size_t>(n), 0.25f),
                              outL(static_cast<size_t>(n)), outR(static_cast<size_t>(n))
    {
        StartOnce();
        // The setter calls below name no target of their own, so the info is handed over first.
        setter.SetSongInfo(&info);
        setter.Initialize(1, 1, n, 384000);
        setter.SetOversample(1);
        setter.SetSampleRate(48000);
        setter.SetBlockLength(n);
        setter.SetVoiceCount(1);
        auto node = MakeRef<VBenchStereo>();
        node->InitializePorts();
        // SetEffect takes four references; only the first is given a node, the other three stay as
        // default-constructed.
        VObjectRef<VDSPNode> first = VFoundation::VObjectRefCast<VDSPNode>(node), second, oldFirst, oldSecond;
        adaptor.SetEffect(first, second, oldFirst, oldSecond, &info);
        in[0] = left.data();
        in[1] = right.data();
        out[0] = outL.data();
        out[1] = outR.data();
        // BM_NodeAlone runs this voice directly, on the same node that was handed to the adaptor.
        voice = first->GetVoice(0);
    }
    SongInfo info;
    SongInfoSetter setter;
    VDSPNodeAdaptor adaptor;
    std::vector<float> left, right, outL, outR;
    const float* in[2];
    float* out[2];
    VDSPNode::VDSPVoice* voice = nullptr;
};

// The node's own work: its voice run directly on bound buffers.
void BM_NodeAlone(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    // The buffers stay put for the whole run, so binding them once is enough and the loop times
    // nothing but ProcessBuffer.
    f.voice->SetAudioIn(0, f.in[0]);
    f.voice->SetAudioIn(1, f.in[1]);
    f.voice->SetAudioOut(0, f.out[0]);
    f.voice->SetAudioOut(1, f.out[1]);
    for (auto _ : state)
    {
        f.voice->ProcessBuffer(&f.info);
        // Makes the output count as used, so the compiler cannot drop the writes being timed.
        benchmark::DoNotOptimize(f.outL.data());
        benchmark::ClobberMemory();
    }
}
// The sizes must match those of BM_AdaptorStereo, since only times for equal lengths can be
// subtracted. A cost fixed per block weighs sixteen times more per sample at 32 than at 512.
BENCHMARK(BM_NodeAlone)->Arg(32)->Arg(512);

// The same block through the adaptor; the difference is the adaptor's cost.
void BM_AdaptorStereo(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // Unlike BM_NodeAlone, the buffer arrays are passed again with every block, so handling
        // them is part of the time.
        f.adaptor.ProcessStereo(f.in, f.out, &f.info);
        benchmark::DoNotOptimize(f.outL.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdaptorStereo)->Arg(32)->Arg(512);

// Times the sum that takes b, c and d separately, once for each instruction set. The length 29 is
// no multiple of 4 or 8 (3 * 8 + 5), so whole vectors alone do not cover it.
void BM_ParameterSum29(benchmark::State& state)
{
    StartOnce();
    // The benchmark argument is passed on as the set to force. A refusal must return before the
    // timed loop, or the result would carry the wrong label.
    if (!VFoundation::VAccelerate::SelectInstructionSetForTesting(static_cast<std::uint32_t>(state.range(0))))
    {
        state.SkipWithError("no AVX on this host");
        return;
    }
    alignas(32) float row[32], b[32], c[32], d[32], factors[32];
    for (int i = 0; i < 32; ++i)
    {
        row[i] = 0.01f * static_cast<float>(i);
        b[i] = 0.5f;
        c[i] = 0.9f;
        d[i] = 0.1f;
    }
    for (auto _ : state)
    {
        float r = VectorOp::VectorParameterSum(row, b, c, d, 29);
        benchmark::DoNotOptimize(r);
    }
    VectorOp::PrecomputeModulationValuesForParameterSum(factors, b, c, d, 29);
    benchmark::DoNotOptimize(factors);
    // StartOnce will not run this a second time, so it is called directly to follow the forced
    // selection before other benchmarks run.
    VFoundation::VAccelerate::Initialize();
    state.SetLabel(state.range(0) == 1 ? "AVX" : "SSE");
}
BENCHMARK(BM_ParameterSum29)->Arg(0)->Arg(1);

// Uses the same row, b, c and d as BM_ParameterSum29, so the two times compare directly. No
// instruction set is forced here.
void BM_ParameterSum29Precomputed(benchmark::State& state)
{
    StartOnce();
    alignas(32) float row[32], b[32], c[32], d[32], factors[32];
    for (int i = 0; i < 32; ++i)
    {
        row[i] = 0.01f * static_cast<float>(i);
        b[i] = 0.5f;
        c[i] = 0.9f;
        d[i] = 0.1f;
    }
    // Folding b, c and d into factors happens once, outside the loop; the timed call reads only
    // row and factors.
    VectorOp::PrecomputeModulationValuesForParameterSum(factors, b, c, d, 29);
    for (auto _ : state)
    {
        float r = VectorOp::VectorParameterSum(row, factors, 29);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ParameterSum29Precomputed);

} // namespace

} // namespace VDSPBench
