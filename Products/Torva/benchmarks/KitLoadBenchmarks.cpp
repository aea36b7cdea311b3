// A kit file of 64 pads with 2 layers each, its 128 samples already in the
// cache, loaded through the hub onto engine 1: from the queueing until the
// audio side holds the new engine. The benchmark thread plays the audio side
// (draining the to-synth queue) and, between rounds, the editor tick.
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "Engine.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "Pad.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "VSound.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class KitInstance
{
public:
    KitInstance()
    {
        char folder[] = "/tmp/torva-kit-bench-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        m_folder = folder;
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        // The editor's own tick stays out of the measurements.
        m_lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());

        VAudio::VSound sound;
        sound.Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 2048, 1, 44100.0f);
        auto* delegate = static_cast<ILayerSerializationDelegate*>(m_torva);
        for (unsigned p = 0; p < Engine::kNumberOfPads; ++p)
            for (unsigned l = 0; l < 2; ++l)
            {
                const std::string path = m_folder + "/Hit " + std::to_string(p * 2 + l) + ".wav";
                sound.SaveToFile(path.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 16);
                VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(path));
                if (!file) std::abort();
                m_samples.push_back(file);
                auto layer = VFoundation::MakeRef<Layer>(0, p, l, delegate, m_torva->GetSongInfo());
                layer->SetAudioFile(file, true);
                VObjectRef<Layer> old;
                m_torva->GetPadPtr(0, static_cast<int>(p))->SwapLayer(l, layer, old);
            }
        if (!m_torva->SerializeCurrentKit(SString(Kit()))) std::abort();
        Drain();
    }
    Torva& Instrument() { return *m_torva; }
    std::string Kit() const { return m_folder + "/Bench.torvakit"; }
    // The audio side's drain, then what it handed back is released.
    void Drain()
    {
        m_torva->ProcessMessages();
        m_torva->GetMessagePort()->ProcessEditorMessages();
        m_torva->GetMessagePort()->ReleaseDisposedMessages();
    }
    // The tick until the hub has run every finished job.
    void Finish()
    {
        AllocationManager& hub = *m_torva->GetAllocationManager();
        while (hub.GetJobServer()->CountJobs() != 0) std::this_thread::yield();
        hub.ATC_Tick();
        Drain();
    }

    static KitInstance& Shared()
    {
        static KitInstance* instance = new KitInstance;
        return *instance;
    }

private:
    std::string m_folder;
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    std::unique_lock<std::recursive_mutex> m_lock;
    std::vector<VObjectRef<AudioFile>> m_samples;
};

void BM_KitLoad64PadsTwoLayersCached(benchmark::State& state)
{
    KitInstance& instance = KitInstance::Shared();
    Torva& torva = instance.Instrument();
    AllocationManager& hub = *torva.GetAllocationManager();
    const VFoundation::VString kit(instance.Kit().c_str());
    for (auto _ : state)
    {
        const Engine* old = torva.GetEngine(1);
        hub.DoLoadKitOnPath(kit, 1);
        while (torva.GetEngine(1) == old)
        {
            torva.ProcessMessages();
            std::this_thread::yield();
        }
        state.PauseTiming();
        instance.Finish();
        state.ResumeTiming();
    }
    const Layer* last = torva.GetLayerPtr(1, 63, 1);
    if (!last || !last->GetAudioFilePtr()) state.SkipWithError("the kit did not arrive whole");
}
BENCHMARK(BM_KitLoad64PadsTwoLayersCached)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
