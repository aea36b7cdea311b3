// The scenes page's costs on the real instrument with its editor open
// headless: refreshing all 96 scenes (target 1 ms), one tick of the 16
// slots with no mark running (paused: nothing) and with one blinking
// (target 5 us), and building and recording an all-scenes undo entry
// (target 1 ms).
#include "EditorScene.h"
#include "EditorScenePanel.h"
#include "Editor.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "QuietStart.h"
#include "Torva.h"
#include "UndoManager.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

namespace {

void StartOnce()
{
    static const bool started = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-scenes-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-scenes-bench-bundle");
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return true;
        });
    }();
    static_cast<void>(started);
}

class ScenesBench
{
public:
    ScenesBench()
    {
        StartOnce();
        m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
        Settle();
    }
    ~ScenesBench()
    {
        m_host.Dispatch(effEditClose);
        m_host.Close();
    }
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    EditorScenePanel& Page() { return *m_torva->GetEditor()->GetControls().scenePanel; }
    Torva& Instrument() { return *m_torva; }

private:
    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;
    int m_window = 0;
};

// Target: 1 ms.
void BM_ScenesPageRefreshAll(benchmark::State& state)
{
    ScenesBench bench;
    for (unsigned s = 0; s < 16; s += 2)
        bench.Instrument().GetMessagePort()->PostMessageToSynth(MessageType::e_sceneSnapshot, {-1, -1, -1, -1, -1, -1},
                                                                 {VFoundation::SValue(static_cast<int>(s))});
    bench.Settle();
    for (auto _ : state) bench.Page().RefreshAll();
}
BENCHMARK(BM_ScenesPageRefreshAll)->Unit(benchmark::kMicrosecond);

// Targets: nothing with no mark (the slots are paused), 5 us with one blinking.
void BM_ScenesPageSlotTicks(benchmark::State& state)
{
    ScenesBench bench;
    EditorScenePanel& page = bench.Page();
    if (state.range(0) != 0) page.GetSlot(3)->StartCuedAnimation();
    for (auto _ : state)
        for (unsigned k = 0; k < EditorScenePanel::kNumSlots; ++k)
        {
            EditorScene* slot = page.GetSlot(k);
            // As the timer's pass: a paused callback is skipped.
            if (!slot->ATC_IsPaused()) slot->ATC_Tick();
        }
}
BENCHMARK(BM_ScenesPageSlotTicks)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// Target: 1 ms. The entry goes back to its pool by a clear of the history.
void BM_ScenesPageAllScenesUndoEntry(benchmark::State& state)
{
    ScenesBench bench;
    UndoManager* undo = bench.Instrument().GetUndoManager();
    for (auto _ : state)
    {
        bench.Page().SendAllScenesToUndoManager(VFoundation::VString("Clear all Scenes"));
        state.PauseTiming();
        undo->DoForceClear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScenesPageAllScenesUndoEntry)->Unit(benchmark::kMicrosecond);

} // namespace
