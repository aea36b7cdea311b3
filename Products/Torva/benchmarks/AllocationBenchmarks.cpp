// The loading hub: committing a full 512-slice layout (512 layers with their
// envelope resets and attack values, a name per pad and the pattern) as the
// slicer's job thread does, and the editor tick with nothing to do.
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "ISynthInfo.h"
#include "SliceAnalysis.h"
#include "SliceAnalyzer.h"
#include "StepPattern.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class Instance
{
public:
    Instance()
    {
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        // The editor's own tick stays out of the measurements.
        m_lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());
        Drain();
    }
    // Both queues emptied, as the audio thread and the tick would.
    void Drain()
    {
        m_torva->ProcessMessages();
        m_torva->GetMessagePort()->ProcessEditorMessages();
        m_torva->GetMessagePort()->ReleaseDisposedMessages();
    }
    Torva& Instrument() { return *m_torva; }
    static Instance& Shared()
    {
        static Instance* instance = new Instance;
        return *instance;
    }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    std::unique_lock<std::recursive_mutex> m_lock;
};

void BM_AllocateLoopFullLayout(benchmark::State& state)
{
    Instance& instance = Instance::Shared();
    Torva& torva = instance.Instrument();
    constexpr int kSliceFrames = 200;
    auto buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, 512 * kSliceFrames, 44100.0f, 32, false, 0, true);
    auto file = AudioFile::NewTyped();
    file->SetAudioBuffer(buffer);
    auto analysis = VFoundation::MakeRef<SliceAnalysis>();
    for (int i = 0; i < 512; ++i) analysis->AddSlice(i * kSliceFrames, false, false);
    SPadLayout layout;
    for (int pad = 0; pad < 64; ++pad)
        for (int layer = 0; layer < 8; ++layer) layout.slices[pad][layer] = pad * 8 + layer;
    for (auto _ : state)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>(torva.GetEngine(0), 0u);
        pattern->AllocateAllTracks(16);
        torva.GetAllocationManager()->DoAllocateLoop(file, pattern, layout, analysis, 0, 0);
        state.PauseTiming();
        instance.Drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AllocateLoopFullLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickWithNothingToDo(benchmark::State& state)
{
    AllocationManager& hub = *Instance::Shared().Instrument().GetAllocationManager();
    for (auto _ : state) hub.ATC_Tick();
}
BENCHMARK(BM_TickWithNothingToDo);

} // namespace
