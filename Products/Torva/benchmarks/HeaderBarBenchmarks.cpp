// The header bar of the editor made in process from the built resource pack,
// with no window: its tick with nothing happening and with the master level
// moving, and the handling of one button-state notice.
#include "CtrlButton.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "HostedInstrument.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "TorvaLogo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using VFoundation::VValue;

class HeaderBench : public TorvaBench::HostedInstrument
{
public:
    HeaderBench() : HostedInstrument("header")
    {
        Block();
    }
    static HeaderBench& Shared()
    {
        static HeaderBench* bench = new HeaderBench; // kept: the library starts once
        return *bench;
    }
    HeaderBar& Header() { return *m_torva->GetEditor()->GetHeaderBar(); }
    // One audio block, then the editor's drain.
    void Block()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
};

void BM_HeaderTickIdle(benchmark::State& state)
{
    HeaderBench& bench = HeaderBench::Shared();
    HeaderBar& header = bench.Header();
    for (int i = 0; i < 40; ++i) header.ATC_Tick(); // the logo settled at silence
    for (auto _ : state) header.ATC_Tick();
}
BENCHMARK(BM_HeaderTickIdle)->Unit(benchmark::kMicrosecond);

// Every tick meets a new level: the logo is raised before each (not timed),
// so the tick's own smoothing and invalidation run every time.
void BM_HeaderTickMovingLevel(benchmark::State& state)
{
    HeaderBench& bench = HeaderBench::Shared();
    HeaderBar& header = bench.Header();
    auto* logo = dynamic_cast<TorvaLogo*>(header.GetControl("MasterVU"));
    if (!logo) return state.SkipWithError("no logo");
    float lowest = 1.0f, highest = 0.0f, level = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        level = level > 0.9f ? 0.1f : level + 0.05f;
        logo->SetLevel(level);
        state.ResumeTiming();
        header.ATC_Tick();
        lowest = std::min(lowest, logo->GetShownLevel());
        highest = std::max(highest, logo->GetShownLevel());
    }
    // How far the shown level moved over the run.
    state.counters["levelLow"] = lowest;
    state.counters["levelHigh"] = highest;
}
BENCHMARK(BM_HeaderTickMovingLevel)->Unit(benchmark::kMicrosecond);

// The audio side's answer to a Play click, as the editor's drain hands it
// over.
void BM_HeaderButtonStateNotice(benchmark::State& state)
{
    HeaderBench& bench = HeaderBench::Shared();
    HeaderBar& header = bench.Header();
    VFoundation::VObjectRef<VMessaging::Message> message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
    message->SetMessageType(MessageType::e_updatePlayButtonState);
    bool on = false;
    for (auto _ : state)
    {
        on = !on;
        message->SetMessageValue(0, VValue(on));
        header.HandleMessage(message.get());
    }
    benchmark::DoNotOptimize(header.GetButton("PlayButton")->BoolValue());
}
BENCHMARK(BM_HeaderButtonStateNotice)->Unit(benchmark::kMicrosecond);

} // namespace
