// Cost of every effect type in a slot with its factory default preset, of a
// full six-slot chain, and of giving a slot a type on the editor thread.
// BM_SlotType/<type>/<modulated>: ns per stereo frame at 512-frame blocks,
// 44.1 kHz, steady or with every parameter modulated (Update every block).
// BM_Chain/<frames> against BM_ChainSlotAlone/<frames>/<position>: the chain
// of Delay, Chorus, Phaser, Driver, Bit Crusher and Vendrasil Reverb, one
// modulated parameter each; BM_ChainInactive: a chain that is off.
// BM_SetEffectWithDefault/<type>: a new slot given the type and its default.

#include "Application.h"
#include "EffectBenchmarkFixture.h"
#include "EffectChain.h"
#include "SongInfo.h"
#include "ToolStartup.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <random>
#include <vector>

namespace {

using VDSPBench::FramesCounter;

// Each benchmark calls this before it builds an effect, because SetEffect loads factory defaults
// and needs the bundle path set here. The library may call one benchmark function several times
// while it settles the iteration count, so the once flag keeps the setup to a single run per
// process.
void StartOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TorvaTools::StartQuietly();
        // The factory presets of the built bundle.
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, TORVA2_BINARY);
    });
}

// The effects and chains are given the address of this info, so each benchmark declares its Stream
// before them and it is destroyed after them.
struct Stream
{
    explicit Stream(int block, float rate = 44100.0f)
    {
        setter.SetSongInfo(&info);
        setter.Initialize(1, 1, 512, 384000);
        setter.SetOversample(1);
        setter.SetSampleRate(rate);
        setter.SetBlockLengthMax(512);
        // The block is 512 or 32 frames in this file, both within the maximum set just before.
        setter.SetBlockLength(block);
        setter.SetBpm(120);
        setter.SetTimeSig(4, 4);
        setter.SetVoiceCount(1);
        setter.SetTune(440);
    }
    // Declared ahead of the setter that is given its address, so it is also destroyed after it.
    VDSP::SongInfo info;
    VDSP::SongInfoSetter setter;
};

// The pointer arrays aim into this object's own vectors. A copy would still point at the
// original's samples, and resizing a vector later would leave its pointer stale.
struct Buffers
{
    explicit Buffers(int frames)
    {
        // The fixed seed gives the same noise on every run, so timings compare like with like.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (auto* b : {&inL, &inR, &outL, &outR, &s0, &s1, &s2, &s3}) b->resize(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
        {
            inL[static_cast<size_t>(i)] = noise(random);
            inR[static_cast<size_t>(i)] = noise(random);
        }
        in[0] = inL.data();
        in[1] = inR.data();
        out[0] = outL.data();
        out[1] = outR.data();
        scratch[0] = s0.data();
        scratch[1] = s1.data();
        scratch[2] = s2.data();
        scratch[3] = s3.data();
    }
    std::vector<float> inL, inR, outL, outR, s0, s1, s2, s3;
    const float* in[2] = {};
    float* out[2] = {};
    float* scratch[4] = {};
};

// The modulation values of one block: column 0 at 1, the first source moving.
struct Modulation
{
    // The initialiser sets only element 0 to 1; the rest start at 0.
    float values[Defines::kNumberOfQuellixSources] = {1.0f};
    int block = 0;
    const float* Next()
    {
        // Swings between 0 and 1 over about 126 blocks: block 0 gives 0.5, block 31 nearly 1,
        // block 94 nearly 0. The counter moves on after use, so each call yields a new value.
        values[Defines::AmpEnvelope] = 0.5f + 0.5f * std::sin(0.05f * static_cast<float>(block++));
        return values;
    }
};

// The first argument is the effect type, the second is 1 for the modulated variant.
void BM_SlotType(benchmark::State& state)
{
    StartOnce();
    const auto type = static_cast<Effect::EEffectType>(state.range(0));
    const bool modulated = state.range(1) != 0;
    constexpr int kFrames = 512;
    Stream stream(kFrames);
    Effect slot(&stream.info);
    slot.SetEffect(type, &stream.info, true);
    // Leaving before the loop reports the type as an error instead of timing an empty slot.
    if (!slot.GetNode(0))
    {
        state.SkipWithError("no node for this type");
        return;
    }
    // Puts an amount of 0.2 from the moving source on each parameter. The steady variant skips
    // this but still calls Update with the same moving values, so the two differ only in these
    // amounts.
    if (modulated)
        for (int p = 0; p < slot.GetNumberOfParameters(); ++p)
            slot.SetParameter(0.2f, static_cast<unsigned>(p), Defines::AmpEnvelope);
    Buffers buffers(kFrames);
    Modulation modulation;
    // Created after the preset load and kept to the end of the function, so it covers the timed
    // loop but not the setup.
    TorvaTest::ScopedDenormalsOn denormals;
    for (auto _ : state)
    {
        slot.Update(modulation.Next(), nullptr, nullptr, nullptr, 0);
        slot.Process(buffers.in, buffers.out, buffers.scratch, kFrames, false, &stream.info);
        benchmark::DoNotOptimize(buffers.outL.data());
    }
    // Counts frames, not blocks: 1000 iterations make 512000 frames, so results at different block
    // sizes can be compared.
    state.counters["frame"] = FramesCounter(static_cast<double>(state.iterations()) * kFrames);
    state.SetLabel(Effect::EffectTypeToString(type));
}
// The range includes both ends, so 47 types times 2 variants give 94 runs. Type 0 is left out.
BENCHMARK(BM_SlotType)->ArgsProduct({benchmark::CreateDenseRange(1, 47, 1), {0, 1}});

// The index is both the position in the full chain and the second argument of BM_ChainSlotAlone,
// so reordering this list changes what those results refer to.
const Effect::EEffectType kChainTypes[6] = {Effect::kDelay,      Effect::kChorus,     Effect::kPhaser,
                                            Effect::kDriver,     Effect::kBitCrusher, Effect::kVendrasilReverb};

// Loads the default first and then modulates parameter 0 alone, unlike BM_SlotType, which
// modulates them all.
EffectChain::EffectRef ChainSlot(Effect::EEffectType type, VDSP::SongInfo* info)
{
    EffectChain::EffectRef slot = VFoundation::MakeRef<Effect>(info);
    slot->SetEffect(type, info, true);
    slot->SetParameter(0.2f, 0, Defines::AmpEnvelope);
    return slot;
}

// The timed loop shared by the chain benchmarks. The frame count must be the block length the
// caller gave its Stream, since the buffers are sized from it too.
void RunChain(benchmark::State& state, EffectChain& chain, int frames, VDSP::SongInfo& info)
{
    Buffers buffers(frames);
    Modulation modulation;
    TorvaTest::ScopedDenormalsOn denormals;
    for (auto _ : state)
    {
        chain.Update(modulation.Next(), nullptr, nullptr, nullptr);
        chain.Process(buffers.in, buffers.out, buffers.scratch, frames, &info);
        benchmark::DoNotOptimize(buffers.outL.data());
    }
    state.counters["frame"] = FramesCounter(static_cast<double>(state.iterations()) * frames);
}

void BM_Chain(benchmark::State& state)
{
    StartOnce();
    const int frames = static_cast<int>(state.range(0));
    Stream stream(frames);
    EffectChain chain(&stream.info);
    for (int position = 0; position < 6; ++position)
    {
        EffectChain::EffectRef slot = ChainSlot(kChainTypes[position], &stream.info), old;
        chain.SetEffect(position, slot, old);
    }
    RunChain(state, chain, frames, stream.info);
}
// At 32 frames the fixed cost of a block is spread over 16 times fewer frames than at 512, so the
// gap between the two per-frame results shows that cost.
BENCHMARK(BM_Chain)->Arg(512)->Arg(32);

void BM_ChainSlotAlone(benchmark::State& state)
{
    StartOnce();
    const int frames = static_cast<int>(state.range(0));
    // Not range checked: the registration below must keep this argument within 0 to 5.
    const auto type = kChainTypes[state.range(1)];
    Stream stream(frames);
    EffectChain chain(&stream.info);
    EffectChain::EffectRef slot = ChainSlot(type, &stream.info), old;
    // The effect goes in position 0 whatever its place in the full chain; the position argument
    // only picks the type.
    chain.SetEffect(0, slot, old);
    RunChain(state, chain, frames, stream.info);
    state.SetLabel(Effect::EffectTypeToString(type));
}
BENCHMARK(BM_ChainSlotAlone)->ArgsProduct({{512, 32}, {0, 1, 2, 3, 4, 5}});

void BM_ChainInactive(benchmark::State& state)
{
    StartOnce();
    constexpr int kFrames = 512;
    Stream stream(kFrames);
    EffectChain chain(&stream.info);
    for (int position = 0; position < 6; ++position)
    {
        EffectChain::EffectRef slot = ChainSlot(kChainTypes[position], &stream.info), old;
        chain.SetEffect(position, slot, old);
    }
    // Switched off after all six effects are in, so the run measures a filled chain that is off,
    // not an empty one.
    chain.SetActive(false);
    RunChain(state, chain, kFrames, stream.info);
}
BENCHMARK(BM_ChainInactive);

void BM_SetEffectWithDefault(benchmark::State& state)
{
    StartOnce();
    const auto type = static_cast<Effect::EEffectType>(state.range(0));
    Stream stream(512);
    for (auto _ : state)
    {
        // Built inside the loop on purpose: construction, the default's load and destruction all
        // fall within the timed pass.
        Effect slot(&stream.info);
        slot.SetEffect(type, &stream.info, true);
        benchmark::DoNotOptimize(slot.GetNode(0).get());
    }
    state.SetLabel(Effect::EffectTypeToString(type));
}
BENCHMARK(BM_SetEffectWithDefault)->DenseRange(1, 47, 1)->Unit(benchmark::kMicrosecond);

} // namespace
