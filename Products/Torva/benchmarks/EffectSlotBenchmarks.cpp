// Cost of an effect slot around its node, and of a chain that has nothing to
// do. BM_SlotBlock: one block of the chain's update and the slot's block
// (row sums, pushes, trim, node, crossfade, level) with a pass-through node,
// at 32 and 512 stereo frames; target under 0.5 us per block. BM_ChainSkipped
// against BM_PlainCopy: a chain whose only slot is off, within 1.2x a copy.

#include "EffectBenchmarkFixture.h"
#include "EffectChain.h"
#include "SongInfo.h"
#include "VDSPNodeTmpl.h"
#include "VDSPPortControlIn.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace EffectSlotBench {

// Pass-through with the eighteen control inputs a slot may drive.
class VBenchPassThrough : public VDSP::VDSPNodeTmpl<VBenchPassThrough>
{
public:
    V_DECLARE_CLASS(VBenchPassThrough)
    explicit VBenchPassThrough(VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<VBenchPassThrough>(cls) {}

    void InitializePorts() override
    {
        static const char* const kNames[18] = {"P0",  "P1",  "P2",  "P3",  "P4",  "P5",  "P6",  "P7",  "P8",
                                               "P9",  "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17"};
        for (int i = 0; i < 18; ++i)
            AddPort(i, VFoundation::MakeRef<VDSP::VDSPPortControlIn>(kNames[i], 0.0f, 0.0f, 1.0f,
                                                                      VDSP::VDSPPortControlIn::sc_double.get(),
                                                                      nullptr, false));
        AddPort(0, VFoundation::MakeRef<VDSP::VDSPPortAudioIn>("InL", false));
        AddPort(1, VFoundation::MakeRef<VDSP::VDSPPortAudioIn>("InR", false));
        AddPort(0, VFoundation::MakeRef<VDSP::VDSPPortAudioOut>("OutL", false));
        AddPort(1, VFoundation::MakeRef<VDSP::VDSPPortAudioOut>("OutR", false));
    }
    const char* GetDescriptorString() const override { return "Bench/FX/A-PassThrough"; }

    class Voice : public VDSPVoiceTmpl<VBenchPassThrough>
    {
    public:
        void ProcessBuffer(VDSP::SongInfo* info) override
        {
            const auto bytes = static_cast<size_t>(info->blockLength) * sizeof(float);
            std::memcpy(GetAudioOutPtr(0), GetAudioInPtr(0), bytes);
            std::memcpy(GetAudioOutPtr(1), GetAudioInPtr(1), bytes);
        }
    };
};

V_IMPLEMENT_CLASS(VBenchPassThrough, VDSPNode)

} // namespace EffectSlotBench

namespace {

using EffectSlotBench::VBenchPassThrough;

struct Stream
{
    explicit Stream(int frames)
    {
        VDSPBench::StartEffectLibraryOnce();
        setter.SetSongInfo(&info);
        setter.Initialize(1, 1, frames, 384000);
        setter.SetOversample(1);
        setter.SetSampleRate(44100.0f);
        setter.SetBlockLength(frames);
        setter.SetBpm(120);
        setter.SetTune(440);
        setter.SetVoiceCount(1);
    }
    VDSP::SongInfo info;
    VDSP::SongInfoSetter setter;
};

struct Buffers
{
    explicit Buffers(int frames) : data(8, std::vector<float>(static_cast<size_t>(frames), 0.25f)) {}
    std::vector<std::vector<float>> data;
    const float* in[2] = {data[0].data(), data[1].data()};
    float* out[2] = {data[2].data(), data[3].data()};
    float* scratch[4] = {data[4].data(), data[5].data(), data[6].data(), data[7].data()};
};

VFoundation::VObjectRef<Effect> MakeSlot(Stream& stream)
{
    auto effect = VFoundation::MakeRef<Effect>(&stream.info);
    auto node = VFoundation::MakeRef<VBenchPassThrough>();
    node->InitializePorts();
    Effect::NodeRef first(node), second, oldFirst, oldSecond;
    // Nine parameters, two of them modulated.
    effect->SetEffect(Effect::kMaul, first, second, oldFirst, oldSecond, &stream.info, false);
    for (unsigned p = 0; p < 9; ++p) effect->SetParameter(0.1f * static_cast<float>(p), p, Defines::ActualParameter);
    effect->SetParameter(0.3f, 1, Defines::Velocity);
    effect->SetParameter(0.2f, 4, Defines::Slot2);
    effect->SetMix(0.7f, Defines::ActualParameter);
    effect->SetOutputLevel(0.8f, Defines::ActualParameter);
    effect->SetInputTrim(0.9f, Defines::ActualParameter);
    return effect;
}

void BM_SlotBlock(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    Stream stream(frames);
    Buffers b(frames);
    auto effect = MakeSlot(stream);
    float values[Defines::kNumberOfQuellixSources] = {1.0f};
    values[Defines::Velocity] = 0.5f;
    values[Defines::Slot2] = 0.25f;
    for (auto _ : state)
    {
        effect->Update(values, nullptr, nullptr, nullptr, 0);
        effect->Process(b.in, b.out, b.scratch + 2, frames, false, &stream.info);
        benchmark::DoNotOptimize(b.out[0][frames - 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SlotBlock)->ArgName("frames")->Arg(32)->Arg(512);

void BM_ChainSkipped(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    Stream stream(frames);
    Buffers b(frames);
    EffectChain chain(&stream.info);
    EffectChain::EffectRef slot = MakeSlot(stream), old;
    slot->SetActive(false);
    chain.SetEffect(2, slot, old);
    const bool callerCopies = state.range(1) != 0;
    const auto bytes = static_cast<size_t>(frames) * sizeof(float);
    for (auto _ : state)
    {
        // As the voice engine runs it: the skip test, then its own copy; or
        // the chain's Process, which copies when there is nothing to do.
        if (callerCopies && !chain.NeedsToProcess())
        {
            std::memmove(b.out[0], b.in[0], bytes);
            std::memmove(b.out[1], b.in[1], bytes);
        }
        else
            chain.Process(b.in, b.out, b.scratch, frames, &stream.info);
        benchmark::DoNotOptimize(b.out[0][frames - 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChainSkipped)->ArgNames({"frames", "callerCopies"})->ArgsProduct({{32, 512}, {1, 0}});

void BM_PlainCopy(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    Buffers b(frames);
    const auto bytes = static_cast<size_t>(frames) * sizeof(float);
    for (auto _ : state)
    {
        std::memmove(b.out[0], b.in[0], bytes);
        std::memmove(b.out[1], b.in[1], bytes);
        benchmark::DoNotOptimize(b.out[0][frames - 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopy)->ArgName("frames")->Arg(32)->Arg(512);

} // namespace
