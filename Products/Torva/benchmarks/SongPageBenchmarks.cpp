// The song page's costs on the real instrument with its editor open
// headless at twice the default size, the track view 1920 x 400 at 16
// pixels per quarter note, every track holding 511 parts:
//  - a full redraw of the view with the labels made afresh and with them
//    cached (target 20 ms; the cached pass must measure no text: no part
//    in view lacks its label when a pass starts),
//  - the page's tick with nothing changing (target 0.1 ms, no allocation)
//    and a moving position, which must dirty only its 60-pixel strip,
//  - one e_songTrackChanged of a 511-part track (target 1 ms),
//  - building a whole-song undo entry of the eight tracks (target 2 ms),
//  - one step of a part drag with 8 tracks of 100 parts (target 2 ms; only
//    the moved copies' extents may be dirtied),
//  - committing a 511-part selection (target 5 ms),
//  - opening the part menu on a part (target 2 ms),
//  - the pattern chooser's first opening on a page (target 10 ms) and its
//    later openings (target 1 ms),
//  - pasting 100 parts over the 8 tracks, the commit included (target 5 ms),
//  - one move of a ruler scrub and of a loop drag (target 0.2 ms each, one
//    message a move),
//  - applying a retro take of 100 parts over the 8 tracks (target 5 ms).
#include "AllocationCounter.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlScrollView.h"
#include "EditorSongTrackBodyPanel.h"
#include "Editor.h"
#include "EditorSongPanel.h"
#include "EditorSongPatternPopupPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "EditorSongTrackTimelinePanel.h"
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
#include <memory>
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

// Target: 2 ms. A part of track 0 pressed and dragged back and forth one
// snap at a time, eight tracks of 100 parts each: the hit test, the list
// edits and the invalidation of one drag step. Reported: the widest dirtied
// rectangle, which must stay the moved part's extent.
void BM_SongPageDragStep(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    SongTrack hundred;
    hundred.CopyPartsFrom(std::vector<SongPart>(bench.Template().GetAllPartsConst().begin(),
                                                bench.Template().GetAllPartsConst().begin() + 100));
    for (unsigned t = 0; t < kTracks; ++t) page.UpdateTrack(t, &hundred);
    EditorSongTrackBodyPanel& body = *page.GetBody(0);
    const int y = body.Height() / 2;
    const int x = static_cast<int>(kPixelsPerQN * 10.0);
    page.TrackControlEvent(0, VCtrl::CtrlEvent(&body, VCtrl::CtrlEvent::eMouseMove, {x, y}, 0));
    page.TrackControlEvent(0, VCtrl::CtrlEvent(&body, VCtrl::CtrlEvent::eMouseLButtonDown, {x, y}, 0));
    page.TrackControlEvent(0, VCtrl::CtrlEvent(&body, VCtrl::CtrlEvent::eMouseMove, {x + 8, y}, 0));
    bench.Root().TakeInvalidRect();
    int step = 0;
    int widest = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 8;
        const int to = x + static_cast<int>(kPixelsPerQN) * (step + 1);
        page.TrackControlEvent(0, VCtrl::CtrlEvent(&body, VCtrl::CtrlEvent::eMouseMove, {to, y}, 0));
        state.PauseTiming();
        for (const TRect<int>& r : bench.Root().GetInvalidRects()) widest = std::max(widest, r.width);
        bench.Root().TakeInvalidRect();
        state.ResumeTiming();
    }
    page.SetOperation(EditorSongPanel::kOperationNone);
    state.counters["widest_dirty_px"] = widest;
    state.counters["operation_was_move"] = page.GetSelectedParts(0).size() == 1 ? 1 : 0;
}
BENCHMARK(BM_SongPageDragStep)->Unit(benchmark::kMicrosecond);

// Target: 5 ms. Every part of track 0 (511) selected and moved a beat, then
// committed: the whole-song undo entry, the lists written into the working
// tracks and one replace message. The audio side drains it untimed.
void BM_SongPageCompleteSelection(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    MemoryManager& memory = *bench.Instrument().GetMemoryManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        page.UpdateTrack(0, const_cast<SongTrack*>(&bench.Template()));
        for (SongPart& part : page.GetWorkingTrack(0).GetAllParts()) part.SetSelectedInEditor(true);
        page.UpdateSelectedFromTracks(false);
        for (SongPartSelection& entry : page.GetSelectedParts(0)) entry.copy.SetStartTime(entry.copy.GetStartTime() + 1.0);
        state.ResumeTiming();
        page.CompleteSongOperation(VFoundation::VString("Move parts"), false);
        state.PauseTiming();
        bench.Settle();
        memory.DoPoolAllocation();
        state.ResumeTiming();
    }
    state.counters["selected"] = kParts;
}
BENCHMARK(BM_SongPageCompleteSelection)->Unit(benchmark::kMicrosecond);

// Eight tracks of the template's first 100 parts.
void UseHundredParts(SongBench& bench)
{
    SongTrack hundred;
    hundred.CopyPartsFrom(std::vector<SongPart>(bench.Template().GetAllPartsConst().begin(),
                                                bench.Template().GetAllPartsConst().begin() + 100));
    for (unsigned t = 0; t < kTracks; ++t) bench.Page().UpdateTrack(t, &hundred);
}

// Target: 2 ms. The menu opened on a selected part of track 0 (eight tracks
// of 100 parts, the clipboard full) and closed again untimed.
void BM_SongPartMenuOpen(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    UseHundredParts(bench);
    SongPart& part = page.GetWorkingTrack(0).GetAllParts()[10];
    part.SetSelectedInEditor(true);
    page.UpdateSelectedFromTracks(true);
    page.OnCopyToClipboard();
    const VCtrl::TPoint<int> at(static_cast<int>(kPixelsPerQN * (part.GetStartTime() + 1.0)), 40);
    size_t rows = 0;
    for (auto _ : state)
    {
        page.ShowPartContextMenu(0, &part, at);
        state.PauseTiming();
        if (const VObjectRef<VCtrl::CtrlOptionMenu>& menu = bench.Root().PeekOptionMenu(); menu)
        {
            rows = menu->Count();
            menu->Disappear();
        }
        bench.Root().TakeInvalidRect();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SongPartMenuOpen)->Unit(benchmark::kMicrosecond);

// Target: 10 ms. The chooser's first opening on a page: its skin loaded and
// its 24 keys bound, lit and shown. Each pass opens a fresh editor untimed.
void BM_SongPatternPopupFirstOpen(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bench = std::make_unique<SongBench>();
        UseHundredParts(*bench);
        bench->Page().GetWorkingTrack(0).GetAllParts()[3].SetSelectedInEditor(true);
        bench->Page().UpdateSelectedFromTracks(true);
        state.ResumeTiming();
        bench->Page().ShowPatternPopup(false, 0, VCtrl::TPoint<int>(300, 40));
        state.PauseTiming();
        if (!bench->Page().GetPatternPopup()) state.SkipWithError("no chooser");
        bench->Page().HidePatternPopup();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SongPatternPopupFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// Target: 1 ms. Later openings: the selection scanned, the keys lit, the
// chooser placed and shown; hidden again untimed.
void BM_SongPatternPopupOpen(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    UseHundredParts(bench);
    for (SongPart& part : page.GetWorkingTrack(0).GetAllParts()) part.SetSelectedInEditor(true);
    page.UpdateSelectedFromTracks(true);
    page.ShowPatternPopup(false, 0, VCtrl::TPoint<int>(300, 40));
    page.HidePatternPopup();
    for (auto _ : state)
    {
        page.ShowPatternPopup(false, 0, VCtrl::TPoint<int>(300, 40));
        state.PauseTiming();
        page.HidePatternPopup();
        bench.Root().TakeInvalidRect();
        state.ResumeTiming();
    }
    state.counters["selected"] = static_cast<double>(page.GetSelectedParts(0).size());
}
BENCHMARK(BM_SongPatternPopupOpen)->Unit(benchmark::kMicrosecond);

// Target: 5 ms. 100 parts over the 8 tracks (13 on each of the first four,
// 12 on the others) pasted after the song's end into tracks of 100 parts:
// the new entries, the whole-song undo entry, the lists written into the
// working tracks and one replace message. The audio side drains it and the
// tracks are reset untimed.
void BM_SongPaste100Parts(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    MemoryManager& memory = *bench.Instrument().GetMemoryManager();
    UseHundredParts(bench);
    for (unsigned t = 0; t < kTracks; ++t)
    {
        std::vector<SongPart>& parts = page.GetWorkingTrack(t).GetAllParts();
        for (size_t i = 0; i < (t < 4 ? 13u : 12u); ++i) parts[i].SetSelectedInEditor(true);
    }
    page.UpdateSelectedFromTracks(false);
    page.OnCopyToClipboard();
    size_t clipboard = 0;
    for (unsigned t = 0; t < kTracks; ++t) clipboard += page.GetClipboard(t).size();
    const VCtrl::TPoint<int> end(static_cast<int>(kPixelsPerQN * page.GetWorkingTrack(0).GetAllParts().back().GetEndTime()),
                                 40);
    size_t pasted = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        UseHundredParts(bench);
        page.UpdateSelectedFromTracks(false);
        // The insert position after the song, as the menu sets it.
        page.ShowPartContextMenu(0, nullptr, end);
        if (const VObjectRef<VCtrl::CtrlOptionMenu>& menu = bench.Root().PeekOptionMenu(); menu) menu->Disappear();
        state.ResumeTiming();
        page.OnPasteFromClipboard();
        state.PauseTiming();
        pasted = 0;
        for (unsigned t = 0; t < kTracks; ++t) pasted += page.GetWorkingTrack(t).GetAllPartsConst().size() - 100;
        bench.Settle();
        memory.DoPoolAllocation();
        bench.Root().TakeInvalidRect();
        state.ResumeTiming();
    }
    state.counters["clipboard"] = static_cast<double>(clipboard);
    state.counters["pasted"] = static_cast<double>(pasted);
}
BENCHMARK(BM_SongPaste100Parts)->Unit(benchmark::kMicrosecond);

// One ruler drag on the song: the press, then moves between two points a
// few beats apart so that each one changes what is sent. The audio side
// drains the messages every 32 moves, untimed.
void RulerDrag(benchmark::State& state, int from, int to)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    Torva::Port& port = *bench.Instrument().GetMessagePort();
    port.PostMessageToSynth(MessageType::e_songSetActive, {-1, -1, -1, -1, -1, -1}, {VFoundation::SValue(true)});
    port.PostMessageToSynth(MessageType::e_songSetInternalLoopRange, {-1, -1, -1, -1, -1, -1},
                            {VFoundation::SValue(16.0), VFoundation::SValue(32.0), VFoundation::SValue(0)});
    port.PostMessageToSynth(MessageType::e_songSetInternalLoopActive, {-1, -1, -1, -1, -1, -1},
                            {VFoundation::SValue(true)});
    bench.Settle();
    bench.Settle();
    EditorSongTrackTimelinePanel* strip = page.GetTimelinePanel();
    const auto send = [&](VCtrl::CtrlEvent::eEventID id, int x) {
        page.TimelineControlEvent(VCtrl::CtrlEvent(strip, id, {x, 15}, 0));
    };
    send(VCtrl::CtrlEvent::eMouseMove, from);
    send(VCtrl::CtrlEvent::eMouseLButtonDown, from);
    const int operation = page.GetOperation();
    bench.Settle();
    const uint64_t posted = port.SynthMessagesPosted();
    int64_t moves = 0;
    for (auto _ : state)
    {
        send(VCtrl::CtrlEvent::eMouseMove, moves % 2 == 0 ? to : from + 8);
        if (++moves % 32 == 0)
        {
            state.PauseTiming();
            bench.Settle();
            bench.Root().TakeInvalidRect();
            state.ResumeTiming();
        }
    }
    send(VCtrl::CtrlEvent::eMouseLButtonUp, from);
    state.counters["operation"] = operation;
    state.counters["messages_per_move"] =
        static_cast<double>(port.SynthMessagesPosted() - posted) / static_cast<double>(std::max<int64_t>(moves, 1));
}

// Target: 0.2 ms a move. A scrub beside the loop (pixels 600 to 680 at 16
// pixels a beat), the song active and not slaved.
void BM_SongRulerScrubMove(benchmark::State& state) { RulerDrag(state, 600, 680); }
BENCHMARK(BM_SongRulerScrubMove)->Unit(benchmark::kMicrosecond);

// Target: 0.2 ms a move. The loop 16..32 dragged by its body.
void BM_SongRulerLoopMove(benchmark::State& state) { RulerDrag(state, 384, 448); }
BENCHMARK(BM_SongRulerLoopMove)->Unit(benchmark::kMicrosecond);

// Target: 5 ms. A retro take of 100 parts (13 on each of the first four
// tracks, 12 on the others), played with the song off, applied after the
// end of eight tracks of 100 parts: the placement, the new entries, the
// whole-song undo entry and one replace message. The audio side drains it
// and the lists are refilled untimed.
void BM_SongRetroApply100Parts(benchmark::State& state)
{
    SongBench bench;
    EditorSongPanel& page = bench.Page();
    MemoryManager& memory = *bench.Instrument().GetMemoryManager();
    size_t applied = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        UseHundredParts(bench);
        page.UpdateSelectedFromTracks(false);
        for (unsigned t = 0; t < kTracks; ++t)
            for (unsigned i = 0; i < (t < 4 ? 13u : 12u); ++i)
            {
                SongRetroPart part;
                part.Init(i % 16, 5.0 + 4.0 * i, 4.0, 0.0);
                page.AddRetroRecordPart(t, part);
            }
        state.ResumeTiming();
        page.ApplyRetroRecordToTracks();
        state.PauseTiming();
        applied = 0;
        for (unsigned t = 0; t < kTracks; ++t) applied += page.GetWorkingTrack(t).GetAllPartsConst().size() - 100;
        bench.Settle();
        memory.DoPoolAllocation();
        bench.Root().TakeInvalidRect();
        state.ResumeTiming();
    }
    state.counters["applied"] = static_cast<double>(applied);
}
BENCHMARK(BM_SongRetroApply100Parts)->Unit(benchmark::kMicrosecond);

} // namespace
