// The pad panel's costs on the real instrument with its editor open headless
// on the pad page:
//  - a bank switch after warm-up: the echo handled and the tiles laid out
//    (target 2 ms, no tile made, no skin read),
//  - the panel's tick with all 64 tiles shown and nothing changing
//    (target 0.1 ms, no allocation),
//  - a full redraw of the 64 tiles with the panel at 1024 x 680, their
//    cached layers kept and made afresh (target 8 ms),
//  - a press on a tile to its posted e_playSound (target 50 us),
//  - the three drag cursors of a 100 x 100 tile (target 5 ms), a drag move
//    over the matrix (target 50 us) and a drop of 64 paths (target 2 ms).
#include "AllocationCounter.h"
#include "CtrlEvent.h"
#include "Editor.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"
#include "VST2TestHost.h"
#include "../tests/RecordingAllocationManager.h"

#include <benchmark/benchmark.h>

namespace {

using VCtrl::TRect;

constexpr int kWindowWidth = 1400;
constexpr int kWindowHeight = 850;
constexpr int kPanelWidth = 1024;
constexpr int kPanelHeight = 680;

void StartOnce()
{
    static const bool started = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-pads-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-pads-bench-bundle");
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return true;
        });
    }();
    static_cast<void>(started);
}

// Counts what reaches the audio side, as a host's block would take it.
class Tap : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message->GetMessageType() == MessageType::e_playSound) ++plays;
    }
    int64_t plays = 0;
};

class PadsBench
{
public:
    PadsBench()
    {
        StartOnce();
        m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
        m_torva->sizeWindow(kWindowWidth, kWindowHeight);
        Settle();
        Settle();
        Root().TakeInvalidRect();
    }
    ~PadsBench()
    {
        m_host.Dispatch(effEditClose);
        m_host.Close();
    }
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    void PostBank(int bank)
    {
        m_torva->GetMessagePort()->PostMessageToSynth(MessageType::e_updateNumVisiblePadsChanged,
                                                      {0, -1, -1, -1, -1, -1}, {VFoundation::VValue(bank)});
    }
    void Block() { m_host.ProcessReplacing(512); }
    EditorPads& Pads() { return *m_torva->GetEditor()->GetControls().padsPanel; }
    RootControl& Root() { return *m_torva->GetEditor()->GetRoot(); }
    Torva& Instrument() { return *m_torva; }

private:
    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;
    int m_window = 0;
};

int64_t ShownTiles(EditorPads& pads)
{
    int64_t shown = 0;
    for (unsigned i = 0; i < EditorPads::kNumPads; ++i) shown += pads.GetPad(i) && pads.GetPad(i)->IsVisible();
    return shown;
}

// Target: 2 ms, no tile made, no skin read. Every bank made its tiles once
// before timing; each pass switches between bank 1 and all 64 pads, the
// audio block that echoes the switch untimed.
void BM_PadPanelBankSwitch(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    for (int bank : {1, 2, 3, 4, 0})
    {
        bench.PostBank(bank);
        bench.Settle();
    }
    const int loads = pads.GetPadSkinLoads();
    int bank = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bank = bank == 4 ? 1 : 4;
        bench.PostBank(bank);
        bench.Block();
        state.ResumeTiming();
        bench.Instrument().RunEditorTick();
    }
    state.counters["skin_reads"] = pads.GetPadSkinLoads() - loads;
    state.counters["shown_after"] = static_cast<double>(ShownTiles(pads));
}
BENCHMARK(BM_PadPanelBankSwitch)->Unit(benchmark::kMicrosecond);

// Target: 0.1 ms and no allocation: the panel's and every tile's tick with
// all 64 shown, the transport stopped and nothing flashing.
void BM_PadPanelIdleTick(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    bench.PostBank(4);
    bench.Settle();
    for (int i = 0; i < 20; ++i) bench.Settle(); // every flash faded
    bench.Root().TakeInvalidRect();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        pads.ATC_Tick();
        for (unsigned i = 0; i < EditorPads::kNumPads; ++i) pads.GetPad(i)->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["tiles_shown"] = static_cast<double>(ShownTiles(pads));
    state.counters["dirty_rects"] = static_cast<double>(bench.Root().GetInvalidRects().size());
}
BENCHMARK(BM_PadPanelIdleTick)->Unit(benchmark::kMicrosecond);

// Target: 8 ms. The panel, placed at 1024 x 680, drawn through the root.
// Arg 0: the tiles' cached layers kept; arg 1: dropped before each pass
// (untimed), so each tile draws its layers anew.
void BM_PadPanelFullRedraw(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    bench.PostBank(4);
    bench.Settle();
    const bool fresh = state.range(0) != 0;
    pads.SetRect(pads.GetRect().x, pads.GetRect().y, kPanelWidth, kPanelHeight);
    bench.Settle();
    const TRect<int> area = pads.AbsRect();
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(bench.Root().Width()),
                                static_cast<unsigned>(bench.Root().Height()), 1.0f, 0, 0))
    {
        state.SkipWithError("no bitmap");
        return;
    }
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    for (auto _ : state)
    {
        if (fresh)
        {
            state.PauseTiming();
            for (unsigned i = 0; i < EditorPads::kNumPads; ++i) pads.GetPad(i)->ClearCachedImages();
            state.ResumeTiming();
        }
        g.SetAbsoluteUpdateRect(area);
        g.SetLocalUpdateRect(area);
        bench.Root().Ctrl::Draw(g);
    }
    offscreen.StopDrawing();
    state.counters["tiles_shown"] = static_cast<double>(ShownTiles(pads));
    state.counters["tile_w"] = pads.GetPad(0)->Width();
    state.counters["area_w"] = area.width;
    state.counters["area_h"] = area.height;
}
BENCHMARK(BM_PadPanelFullRedraw)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Target: 50 us. A left press in the middle of tile 5 through the root,
// timed until the message is in the port; the release and the block that
// takes the message untimed.
void BM_PadPanelPressToMessage(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    Tap tap;
    auto* port = bench.Instrument().GetMessagePort();
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &tap, port->SynthHandlers());
    EditorPad& tile = *pads.GetPad(5);
    const VCtrl::TPoint<int> o = tile.AbsoluteOffset();
    const VCtrl::TPoint<int> at{o.x + tile.Width() / 2, o.y + tile.Height() / 2};
    uint64_t posted = 0;
    for (auto _ : state)
    {
        const uint64_t before = port->SynthMessagesPosted();
        bench.Root().OnMouseLButtonDown(at, 0);
        benchmark::DoNotOptimize(posted += port->SynthMessagesPosted() - before);
        state.PauseTiming();
        bench.Root().OnMouseLButtonUp(at, 0);
        bench.Settle();
        state.ResumeTiming();
    }
    if (VMessaging::HandlerList* list = port->SynthHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
        std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&tap));
    state.counters["posted_per_press"] =
        benchmark::Counter(static_cast<double>(posted) / static_cast<double>(state.iterations()));
    state.counters["plays_per_press"] =
        benchmark::Counter(static_cast<double>(tap.plays) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PadPanelPressToMessage)->Unit(benchmark::kMicrosecond);

// Target: 5 ms. The swap, copy and move pictures of a 100 x 100 tile and
// their three cursors, as at the start of each tile drag.
void BM_PadDragCursors(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    EditorPad& tile = *pads.GetPad(5);
    tile.SetRect(tile.GetRect().x, tile.GetRect().y, 100, 100);
    for (auto _ : state) pads.MakeDragCursors(&tile, VCtrl::TPoint<int>(40, 30));
    state.counters["made"] = pads.GetDragCursorOfKind(EditorPads::kMoveCursor) != nullptr;
}
BENCHMARK(BM_PadDragCursors)->Unit(benchmark::kMillisecond);

// Target: 50 us. A tile dragged over the matrix: the tile under the point,
// the flash states of the shown tiles and the cursor by the modifiers,
// moving between tiles 2 and 9 with and without option.
void BM_PadDragMove(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    EditorPad& tile = *pads.GetPad(5);
    pads.MakeDragCursors(&tile, VCtrl::TPoint<int>(10, 10));
    const auto centre = [&pads](unsigned i) {
        const TRect<int> r = pads.GetPad(i)->GetRectRelativeToParent(&pads);
        return VCtrl::TPoint<int>(r.x + r.width / 2, r.y + r.height / 2);
    };
    const VCtrl::TPoint<int> points[] = {centre(2), centre(9)};
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pads.DragMove(&tile, &tile, points[i & 1], (i & 2) ? VCtrl::CtrlEvent::kOption : 0));
        ++i;
    }
    pads.DragExit(&tile, &tile);
}
BENCHMARK(BM_PadDragMove)->Unit(benchmark::kMicrosecond);

// Target: 2 ms. 64 desktop paths dropped on pad 0: the panel's side, up to
// the 64 load requests handed to the manager (a recording one here, so no
// job runs; queueing on the real manager is the manager's own cost).
void BM_PadDropOf64Paths(benchmark::State& state)
{
    PadsBench bench;
    EditorPads& pads = bench.Pads();
    TorvaTest::RecordingAllocationManager loads;
    pads.SetAllocationManager(&loads);
    auto paths = VFoundation::VObjectArrayTmpl<VFoundation::VObject>::NewTyped();
    for (int i = 0; i < 64; ++i)
        paths->AddObjectTyped(VFoundation::VString::NewString(
            VFoundation::SString::WithFormat<64>("/tmp/torva-pads-bench/Hit %d.wav", i).CString()));
    const TRect<int> r = pads.GetPad(0)->GetRectRelativeToParent(&pads);
    const VCtrl::TPoint<int> at(r.x + r.width / 2, r.y + r.height / 2);
    size_t issued = 0;
    for (auto _ : state)
    {
        loads.calls.clear();
        pads.OnDroppedObject(at, 0, paths.get(), nullptr);
        issued = loads.calls.size();
    }
    pads.SetAllocationManager(nullptr);
    state.counters["loads"] = static_cast<double>(issued);
}
BENCHMARK(BM_PadDropOf64Paths)->Unit(benchmark::kMicrosecond);

} // namespace
