// The mixer's effective-mute recalculation over a full instance (8 engines x
// 64 pads x 8 layers, with its 16 notices) and the selection list of all 512
// layers of an engine, on an instance made in process.
#include "ISynthInfo.h"
#include "Layer.h"
#include "Pad.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <array>
#include <mutex>

namespace {

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One instance whose every pad holds 8 layers; the editor mutex is held so
// that no tick drains or refills meanwhile.
class FullInstance
{
public:
    FullInstance()
    {
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        auto* delegate = static_cast<ILayerSerializationDelegate*>(m_torva);
        for (int e = 0; e < Torva::kNumEngines; ++e)
            for (int p = 0; p < 64; ++p)
                for (int l = 0; l < 8; ++l)
                {
                    VFoundation::VObjectRef<Layer> incoming =
                        VFoundation::MakeRef<Layer>(e, p, l, delegate, m_torva->GetSongInfo());
                    VFoundation::VObjectRef<Layer> outgoing;
                    m_torva->GetPadPtr(e, p)->SwapLayer(static_cast<unsigned>(l), incoming, outgoing);
                }
        m_lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());
        Drain();
    }
    ~FullInstance()
    {
        m_lock.unlock();
        m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f);
        ISynthInfo::Get()->UninitializeSynth();
    }
    void Drain()
    {
        m_torva->GetMessagePort()->ProcessEditorMessages();
        m_torva->ProcessMessages();
    }
    Torva& Instrument() { return *m_torva; }

    // Made once for the process and kept: the library starts once.
    static FullInstance& Shared()
    {
        static FullInstance* instance = new FullInstance;
        return *instance;
    }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    std::unique_lock<std::recursive_mutex> m_lock;
};

void BM_RecalculateMixerEffectiveMuteStatus(benchmark::State& state)
{
    FullInstance& instance = FullInstance::Shared();
    Torva& torva = instance.Instrument();
    // A muted pad stays; one layer's solo toggles before each run, which
    // changes the mark of nearly every object of the instance (the worst case).
    torva.SetPadMuteStatus(9, 6, true);
    Layer* toggled = torva.GetLayerPtr(0, 3, 2);
    bool solo = false;
    instance.Drain();
    for (auto _ : state)
    {
        state.PauseTiming();
        instance.Drain(); // the queues take the next 16 notices as they would in a run
        solo = !solo;
        toggled->SetSoloStatus(solo);
        state.ResumeTiming();
        torva.RecalculateMixerEffectiveMuteStatus();
    }
}
BENCHMARK(BM_RecalculateMixerEffectiveMuteStatus)->Unit(benchmark::kMicrosecond);

// The common case: one pad's mute toggles, so only its own marks change.
void BM_RecalculateAfterOnePadMute(benchmark::State& state)
{
    FullInstance& instance = FullInstance::Shared();
    Torva& torva = instance.Instrument();
    torva.GetLayerPtr(0, 3, 2)->SetSoloStatus(false); // no solo left from the case above
    torva.RecalculateMixerEffectiveMuteStatus();
    Pad* toggled = torva.GetPadPtr(4, 20);
    bool mute = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        instance.Drain();
        mute = !mute;
        toggled->SetMuteStatus(mute);
        state.ResumeTiming();
        torva.RecalculateMixerEffectiveMuteStatus();
    }
}
BENCHMARK(BM_RecalculateAfterOnePadMute)->Unit(benchmark::kMicrosecond);

void BM_GetSelectedLayersAll512(benchmark::State& state)
{
    Torva& torva = FullInstance::Shared().Instrument();
    static std::array<VFoundation::VObjectRef<Layer>, 512> out;
    int written = 0;
    for (auto _ : state)
    {
        written = torva.GetSelectedLayers(0, ~0ul, ~0ul, out);
        benchmark::DoNotOptimize(written);
        state.PauseTiming();
        for (auto& layer : out) layer.reset(); // the caller passes empty references
        state.ResumeTiming();
    }
    if (written != 512) state.SkipWithError("not every layer listed");
}
BENCHMARK(BM_GetSelectedLayersAll512)->Unit(benchmark::kMicrosecond);

} // namespace
