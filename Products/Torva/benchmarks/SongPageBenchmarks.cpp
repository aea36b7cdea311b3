// The song page's costs on the real instrument with its editor open
// headless at twice the default size, the track view 1920 x 400 at 16
// pixels per quarter note, every track holding 511 parts:
//  - a full redraw of the view with the labels made afresh and with them
//    cached (target 20 ms; the cached pass must measure no text: no part
//    in view lacks its label when a pass starts),
//  - the page's tick with nothing changing (target 0.1 ms, no allocation)
//    and a moving position, which must dirty only its 60-pixel strip,
//  - one e_songTrackChanged of a 511-part track (target 1 ms),
//  - building a whole-song undo entry of the eight tracks (target 2 ms).
#include "AllocationCounter.h"
#include "CtrlScrollView.h"
#include "Editor.h"
#include "EditorSongPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "MemoryManager.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "SongPart.h"
#include "SongTrack.h"
#include "Torva.h"
#include "UndoObject.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;
using MainMessage = VMessaging::TMessage<6, 3>;

constexpr unsigned kTracks = 8;
constexpr unsigned kParts = 511;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 400;
constexpr double kPixelsPerQN = 16.0;

void StartOnce()
{
    static const bool started = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-song-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-song-bench-bundle");
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return true;
        });
    }();
    static_cast<void>(started);
}

// 511 parts end to end over the first sixteen patterns, one bar or one and
// a half long, so that some parts restart their pattern inside.
void Fill(SongTrack& track)
{
    track.Clear();
    double start = 0.0;
    for (unsigned i = 0; i < kParts; ++i)
    {
        SongPart part;
        const double length = i % 3 == 2 ? 6.0 : 4.0;
        part.Init(i % 16, start, length, 0.0);
        track.GetAllParts().push_back(part);
        start += length;
    }
}

class SongBench
{
public:
    SongBench()
    {
        StartOnce();
        m_host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
        m_torva->sizeWindow(2800, 1700);
        m_torva->GetMessagePort()->PostGlobalMessageToEditor(MessageType::e_switchToSongPanel, {});
        Settle();
        Settle();
        VCtrl::CtrlScrollView& view = *Page().GetScrollView();
        view.SetRect(view.GetRect().x, view.GetRect().y, kViewWidth, kViewHeight);
        Fill(*m_template);
        for (unsigned t = 0; t < kTracks; ++t) Page().UpdateTrack(t, m_template.get());
        Page().UpdateSongLength();
        Page().SetZoomAndStartTime(kPixelsPerQN, 0.0, true);
        Settle();
        Root().TakeInvalidRect();
    }
    ~SongBench()
    {
        m_host.Dispatch(effEditClose);
        m_host.Close();
    }
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    EditorSongPanel& Page() { return *m_torva->GetEditor()->GetControls().songPanel; }
    RootControl& Root() { return *m_torva->GetEditor()->GetRoot(); }
    Torva& Instrument() { return *m_torva; }
    const SongTrack& Template() const { return *m_template; }
    TRect<int> View() { return Page().GetScrollView()->AbsRect(); }

    // How many parts of the lists hold a label now (a part without one is
    // measured when it is next drawn, and only then).
    int64_t Labelled()
    {
        int64_t labelled = 0;
        for (unsigned t = 0; t < kTracks; ++t)
            for (SongPartList* list : {&Page().GetSelectedParts(t), &Page().GetUnselectedParts(t)})
                for (const SongPartSelection& entry : *list)
                    labelled += entry.copy.GetLabel() && !entry.copy.GetLabel()->IsEmpty();
        return labelled;
    }
    void ForgetLabels()
    {
        for (unsigned t = 0; t < kTracks; ++t)
            for (unsigned p = 0; p < 16; ++p) Page().ForceRecalcPartLabels(t, p);
        Root().TakeInvalidRect();
    }

private:
    TorvaTest::VST2TestHost m_host;
    Torva* m_torva = nullptr;
    int m_window = 0;
    VObjectRef<SongTrack> m_template = SongTrack::NewTyped();
};

// The view's rectangle drawn as the host view draws a dirtied area.
void DrawView(SongBench& bench, VCtrl::GraphicsContext& g, const TRect<int>& view)
{
    g.SetAbsoluteUpdateRect(view);
    g.SetLocalUpdateRect(view);
    bench.Root().Ctrl::Draw(g);
}

// Target: 20 ms for either. Arg 0: every label made afresh (cleared before
// each pass, untimed); arg 1: the labels cached, so nothing is measured.
void BM_SongPageFullRedraw(benchmark::State& state)
{
    SongBench bench;
    const bool cached = state.range(0) != 0;
    const TRect<int> view = bench.View();
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(bench.Root().Width()),
                                static_cast<unsigned>(bench.Root().Height()), 1.0f, 0, 0))
    {
        state.SkipWithError("no bitmap");
        return;
    }
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    DrawView(bench, g, view); // every visible label made once
    const int64_t visible = bench.Labelled();
    int64_t missing = 0;
    for (auto _ : state)
    {
        if (!cached)
        {
            state.PauseTiming();
            bench.ForgetLabels();
            missing = visible - bench.Labelled();
            state.ResumeTiming();
        }
        DrawView(bench, g, view);
    }
    offscreen.StopDrawing();
    state.counters["visible_labels"] = static_cast<double>(visible);
    state.counters["labels_to_measure_per_pass"] = static_cast<double>(missing);
    state.counters["labelled_after"] = static_cast<double>(bench.Labelled());
    state.counters["view_w"] = view.width;
    state.counters["view_h"] = view.height;
}
BENCHMARK(BM_SongPageFullRedraw)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Target: 0.1 ms and no allocation. The transport stops, so the position
// stays hidden and nothing moves.
void BM_SongPageIdleTick(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    page.ATC_Tick_After_Messages();
    bench.Root().TakeInvalidRect();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        page.ATC_Tick_After_Messages();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["dirty_rects"] = static_cast<double>(bench.Root().GetInvalidRects().size());
    state.counters["page_shown"] = page.IsVisibleWithParents() ? 1 : 0;
}
BENCHMARK(BM_SongPageIdleTick)->Unit(benchmark::kNanosecond);

// The playing position moving one pixel a pass, and the area it dirtied
// drawn: the widest dirtied rectangle must be the 60-pixel strip.
void BM_SongPagePositionStrip(benchmark::State& state)
{
    SongBench bench;
    EditorSongTrackScrollPanel& panel = *bench.Page().GetScrollPanel();
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(bench.Root().Width()),
                                static_cast<unsigned>(bench.Root().Height()), 1.0f, 0, 0))
    {
        state.SkipWithError("no bitmap");
        return;
    }
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    double position = 8.0;
    panel.SetSongPosition(position);
    bench.Root().TakeInvalidRect();
    int widest = 0;
    for (auto _ : state)
    {
        position += 1.0 / kPixelsPerQN;
        if (position > 100.0) position = 8.0;
        panel.SetSongPosition(position);
        std::vector<TRect<int>> dirty = bench.Root().GetInvalidRects();
        VCtrl::CtrlRoot::MergeTouchingRects(dirty);
        for (const TRect<int>& r : dirty)
        {
            widest = std::max(widest, r.width);
            g.SetAbsoluteUpdateRect(r);
            g.SetLocalUpdateRect(r);
            bench.Root().Ctrl::Draw(g);
        }
        bench.Root().TakeInvalidRect();
    }
    offscreen.StopDrawing();
    state.counters["widest_dirty_px"] = widest;
}
BENCHMARK(BM_SongPagePositionStrip)->Unit(benchmark::kMicrosecond);

// Target: 1 ms. The echo of one track's change: a pooled track carried in a
// pooled message, handled by the page, the track back in its pool.
void BM_SongPageTrackChanged(benchmark::State& state)
{
    SongBench bench;
    MemoryManager& memory = *bench.Instrument().GetMemoryManager();
    auto* port = bench.Instrument().GetMessagePort();
    for (auto _ : state)
    {
        state.PauseTiming();
        memory.DoPoolAllocation();
        VObjectRef<SongTrack> track = memory.PullSongTrack();
        VObjectRef<VMessaging::Message> message = port->GetMessage(MainMessage::TheClass());
        if (!track || !message)
        {
            state.SkipWithError("a pool ran dry");
            break;
        }
        track->CopyFrom(bench.Template());
        message->SetMessageType(MessageType::e_songTrackChanged);
        message->SetMessageIndicies({3, -1, -1, -1, -1, -1});
        message->SetMessageValues({VFoundation::VValue(track.get()), VFoundation::VValue(0), VFoundation::VValue(0)});
        track.reset();
        state.ResumeTiming();
        bench.Page().HandleMessage(message.get());
        state.PauseTiming();
        port->DisposeOfMessage(message);
        bench.Root().TakeInvalidRect();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SongPageTrackChanged)->Unit(benchmark::kMicrosecond);

// Target: 2 ms. The eight working tracks copied into pooled tracks carried
// by pooled messages; the entry emptied untimed and the pools topped up.
void BM_SongPageWholeSongEntry(benchmark::State& state)
{
    SongBench bench;
    MemoryManager& memory = *bench.Instrument().GetMemoryManager();
    for (auto _ : state)
    {
        VObjectRef<UndoObject> entry = bench.Page().GetSongStateAsUndoMessage();
        state.PauseTiming();
        if (!entry)
        {
            state.SkipWithError("no entry");
            break;
        }
        // Its messages back to the port's pool; the tracks they carried
        // are freed and the pool topped up.
        static_cast<MultiMessageUndoObject*>(entry.get())->ClearMessage();
        entry.reset();
        memory.DoPoolAllocation();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SongPageWholeSongEntry)->Unit(benchmark::kMicrosecond);

} // namespace
