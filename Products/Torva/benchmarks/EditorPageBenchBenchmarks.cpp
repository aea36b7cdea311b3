// The editor-page bench's own costs, as its tests pay them: opening a page
// (a new instrument, its editor open headless on the built pack, the host
// started, the page shown through its message and one settle) and a settle
// with nothing queued (one audio block, the editor's tick, the root's tick).
#include "Editor.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "Torva.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void StartOnce()
{
    static const bool started = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-page-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-page-bench-bundle");
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return true;
        });
    }();
    static_cast<void>(started);
}

// One instrument with its editor as the bench opens it.
class PageBench
{
public:
    PageBench()
    {
        StartOnce();
        m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
        m_drive = std::make_unique<VCtrl::TestSupport::RootDriver>(*m_torva->GetEditor()->GetRoot());
    }
    ~PageBench()
    {
        m_drive.reset();
        m_host.Dispatch(effEditClose);
        m_host.Close();
    }
    void Show(uint32_t page) { m_torva->GetMessagePort()->PostGlobalMessageToEditor(page, {}); }
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
        m_drive->Tick();
    }

private:
    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;
    int m_window = 0;
    std::unique_ptr<VCtrl::TestSupport::RootDriver> m_drive;
};

// Target: 50 ms.
void BM_PageBenchOpenPage(benchmark::State& state)
{
    const auto page = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
    {
        auto bench = std::make_unique<PageBench>();
        bench->Show(page);
        bench->Settle();
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageBenchOpenPage)
    ->Arg(MessageType::e_switchToSongPanel)
    ->Arg(MessageType::e_switchToScenesPanel)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Target: 0.2 ms.
void BM_PageBenchSettleEmptyQueue(benchmark::State& state)
{
    PageBench bench;
    bench.Show(MessageType::e_switchToSongPanel);
    for (int i = 0; i < 10; ++i) bench.Settle();
    for (auto _ : state) bench.Settle();
}
BENCHMARK(BM_PageBenchSettleEmptyQueue)->Unit(benchmark::kMicrosecond);

} // namespace
