// The song ruler and song recording on the real instrument: presses and
// drags in the ruler strip scripted through the root driver, the messages
// the audio side drained read back with the sequencer's state after it
// applied them; recording driven by the live-pattern notices the engines
// send, the parts read back from the song.

#include "EditorPageBench.h"

#include "CtrlRoot.h"
#include "EditorSongPanel.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "EditorSongTrackTimelinePanel.h"
#include "Engine.h"
#include "MessageType.h"
#include "ReplaceSongMessage.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "Track.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::TPoint;
using VFoundation::SValue;
using VFoundation::VObjectRef;

constexpr double kPPQ = 16.0;

std::string CursorName()
{
    return VCtrl::VMouseCursor::GetMouseCursorName(VCtrl::VMouse::GetCursor()).StdString();
}

class SongRulerTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        if (HasFatalFailure()) return;
        m_page = OpenSongPage();
        ASSERT_NE(m_page, nullptr);
        SetActive(true);
        m_page->SetZoomAndStartTime(kPPQ, 0.0, true);
        ASSERT_DOUBLE_EQ(m_page->GetSnapQN(), 1.0) << "a beat at this zoom";
        m_recorder.seen.clear();
    }
    SongSequencer& Sequencer() { return *m_torva->GetSongEditorDelegate(); }
    VstTimeInfo& HostTime() { return m_host.TimeInfo(); }
    void SetActive(bool on)
    {
        m_port->PostMessageToSynth(MT::e_songSetActive, {-1, -1, -1, -1, -1, -1}, {SValue(on)});
        Settle();
        Settle();
    }
    void SetLoop(double start, double end, bool active = true)
    {
        m_port->PostMessageToSynth(MT::e_songSetInternalLoopRange, {-1, -1, -1, -1, -1, -1},
                                   {SValue(start), SValue(end), SValue(0)});
        m_port->PostMessageToSynth(MT::e_songSetInternalLoopActive, {-1, -1, -1, -1, -1, -1}, {SValue(active)});
        Settle();
        Settle();
        m_recorder.seen.clear();
    }
    void SetHostLoop(bool on)
    {
        if (on)
            HostTime().flags |= kVstTransportCycleActive | kVstCyclePosValid;
        else
            HostTime().flags &= ~(kVstTransportCycleActive | kVstCyclePosValid);
        HostTime().cycleStartPos = 0.0;
        HostTime().cycleEndPos = 64.0;
        Settle();
        Settle();
    }
    // A point of the ruler in root coordinates, x in the scroll panel.
    TPoint<int> R(int x, int y = 15) const
    {
        const TPoint<int> o = m_page->GetTimelinePanel()->AbsoluteOffset();
        return {o.x + x, o.y + y};
    }
    std::vector<double> CurrentTimes() const
    {
        std::vector<double> times;
        for (const PostedMessage& m : m_recorder.Of(MT::e_setCurrentTime)) times.push_back(m.values[0].ValueAsDouble());
        return times;
    }
    std::vector<std::pair<double, double>> LoopRanges() const
    {
        std::vector<std::pair<double, double>> ranges;
        for (const PostedMessage& m : m_recorder.Of(MT::e_songSetInternalLoopRange))
            ranges.emplace_back(m.values[0].ValueAsDouble(), m.values[1].ValueAsDouble());
        return ranges;
    }

    EditorSongPanel* m_page = nullptr;
};

TEST_F(SongRulerTest, APressAndADragScrubTheSongPositionOnTheSnapAndTheInsertMarkerFollows)
{
    SetLoop(16, 32, false);
    ASSERT_FALSE(m_torva->IsSlavedToHost()) << "the stopped host leaves the position to the song";
    Drive().Move(R(70, 5));
    Drive().Press(R(70, 5)); // 4.375 -> 4
    EXPECT_EQ(m_page->GetOperation(), 16);
    EXPECT_EQ(Root().GetModalCtrl(), m_page->GetTimelinePanel());
    Drive().Move(R(135, 5)); // 8.4 -> 8
    EXPECT_DOUBLE_EQ(m_page->GetInsertPosition(), 8.0);
    Drive().Release(R(135, 5));
    Settle();
    EXPECT_EQ(CurrentTimes(), (std::vector<double>{4.0, 8.0}));
    EXPECT_EQ(m_page->GetOperation(), 0);
    EXPECT_EQ(Root().GetModalCtrl(), nullptr);
    EXPECT_DOUBLE_EQ(Sequencer().GetEffectivePpqPos(), 8.0) << "the song position followed";

    // The song off (the blackout veils the ruler, so the strip's events go
    // to the page as the strip hands them on): only the insert marker moves.
    SetActive(false);
    m_recorder.seen.clear();
    EditorSongTrackTimelinePanel* strip = m_page->GetTimelinePanel();
    m_page->TimelineControlEvent(VCtrl::CtrlEvent(strip, VCtrl::CtrlEvent::eMouseLButtonDown, {40, 5}, 0));
    m_page->TimelineControlEvent(VCtrl::CtrlEvent(strip, VCtrl::CtrlEvent::eMouseMove, {200, 5}, 0));
    m_page->TimelineControlEvent(VCtrl::CtrlEvent(strip, VCtrl::CtrlEvent::eMouseLButtonUp, {200, 5}, 0));
    Settle();
    EXPECT_TRUE(CurrentTimes().empty());
    EXPECT_DOUBLE_EQ(m_page->GetInsertPosition(), 13.0);
}

TEST_F(SongRulerTest, APressStartsTheLoopEditItLandsOnOrScrubs)
{
    struct Row
    {
        const char* name;
        double start, end;
        int x, y;
        bool hostLoop;
        int operation;
    };
    // The loop 16..32 spans 256..512; 16..16.625 is 10 pixels wide.
    const Row rows[] = {
        {"the start handle", 16, 32, 258, 15, false, 13},
        {"just left of the start", 16, 32, 253, 15, false, 13},
        {"the body", 16, 32, 384, 15, false, 15},
        {"the end handle", 16, 32, 510, 15, false, 14},
        {"just right of the end", 16, 32, 515, 15, false, 14},
        {"beside the loop", 16, 32, 600, 15, false, 16},
        {"the top band over a handle", 16, 32, 258, 9, false, 16},
        {"the host loop on", 16, 32, 384, 15, true, 16},
        {"a narrow loop, 2 px in", 16, 16.625, 258, 15, false, 13},
        {"a narrow loop, midway", 16, 16.625, 261, 15, false, 15},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetLoop(row.start, row.end);
        SetHostLoop(row.hostLoop);
        Drive().Move(R(row.x, row.y));
        Drive().Press(R(row.x, row.y));
        EXPECT_EQ(m_page->GetOperation(), row.operation);
        Drive().Release(R(row.x, row.y));
        Settle();
        EXPECT_TRUE(LoopRanges().empty()) << "a press alone moves no loop";
        SetHostLoop(false);
    }
}

TEST_F(SongRulerTest, EachLoopDragSendsOneRangePerMoveAndTheClampsHold)
{
    struct Row
    {
        const char* name;
        int from;
        std::vector<int> moves;
        std::pair<double, double> last;
    };
    const Row rows[] = {
        {"the start later", 256, {280, 324}, {20, 32}},
        {"the start past the end", 256, {400, 700}, {31, 32}},
        {"the start before 0", 256, {100, -40}, {0, 32}},
        {"the end earlier", 512, {480, 450}, {16, 28}},
        {"the end before the start", 512, {300, 100}, {16, 17}},
        {"the loop moved right", 384, {400, 448}, {20, 36}},
        {"the loop moved left past 0", 384, {200, -200}, {0, 16}},
    };
    const int steps = UndoCount();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetLoop(16, 32);
        Drive().Move(R(row.from));
        Drive().Press(R(row.from));
        for (int x : row.moves) Drive().Move(R(x));
        Drive().Release(R(row.moves.back()));
        Settle();
        const auto ranges = LoopRanges();
        EXPECT_EQ(ranges.size(), row.moves.size()) << "one range per move";
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.back(), row.last);
        Settle();
        EXPECT_DOUBLE_EQ(Sequencer().GetCurrentLoopStartQN(), row.last.first);
        EXPECT_DOUBLE_EQ(Sequencer().GetCurrentLoopEndQN(), row.last.second);
    }
    EXPECT_EQ(UndoCount(), steps) << "loop edits are not undo steps";
}

TEST_F(SongRulerTest, HoveringOverTheLoopNamesWhatAPressWouldDo)
{
    SetLoop(16, 32);
    const std::tuple<int, const char*> rows[] = {
        {258, "ResizeLeft"}, {384, "Drag"}, {510, "ResizeRight"}, {258, "ResizeLeft"}};
    for (const auto& [x, name] : rows)
    {
        SCOPED_TRACE(x);
        Drive().Move(R(x, 5)); // the top band does not count for hovering
        EXPECT_EQ(CursorName(), name);
    }
    Drive().Move(R(700));
    EXPECT_NE(CursorName(), "Drag");
    SetHostLoop(true);
    Drive().Move(R(384));
    EXPECT_EQ(CursorName(), "NotAllowed");
    SetHostLoop(false);
}

// --- recording -------------------------------------------------------------------

using PartRow = std::tuple<uint32_t, double, double, double>;

std::vector<PartRow> PartsOf(const SongTrack& track, bool withSilence = false)
{
    std::vector<PartRow> rows;
    for (const SongPart& p : track.GetAllPartsConst())
        if (withSilence || p.GetPattern() != SongPart::kEmptyPattern)
            rows.emplace_back(p.GetPattern(), p.GetStartTime(), p.GetLength(), p.GetPhase());
    return rows;
}

class SongRecordTest : public SongRulerTest
{
protected:
    // A block of 512 frames at 44.1 kHz and 120 BPM.
    static constexpr double kBlockQN = 512.0 / 44100.0 * 2.0;

    void SetUp() override
    {
        SongRulerTest::SetUp();
        if (HasFatalFailure()) return;
        // The host's transport runs as a host's does: each block starts
        // where the one before ended. A still position under a running
        // transport reads as a jump, which ends song recording.
        StartGatedAudio();
        SetBeforeBlock([this](VST2TestHost& host) {
            if (!(host.TimeInfo().flags & kVstTransportPlaying)) return;
            host.TimeInfo().ppqPos = m_hostPosition;
            m_hostPosition += kBlockQN;
        });
        SetLoop(0, 64, false);
        ClearSong();
    }
    void TearDown() override
    {
        HostTime().flags &= ~kVstTransportPlaying;
        SongRulerTest::TearDown();
    }
    void ClearSong()
    {
        m_port->PostMessageToSynth(MT::e_songClearAll, {-1, -1, -1, -1, -1, -1}, {SValue(0), SValue(0), SValue(0)});
        Settle();
        Settle();
    }
    // A pattern of `steps` sixteenths with one note (or none), in a slot of an engine.
    void Fill(int engine, unsigned slot, unsigned steps = 16, bool note = true)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        pattern->SetNumberOfSteps(static_cast<int>(steps), true);
        if (note) pattern->GetTrackPtr(0)->GetStep(0)->SetStepOn();
        VObjectRef<StepPattern> old;
        m_torva->GetEngine(engine)->SwapPattern(slot, pattern, old);
    }
    // What an engine says when a pattern is played live (not by the song),
    // said when the transport has come to that time.
    void Live(uint32_t type, int engine, int pattern, double time, double phase = 0.0)
    {
        RunTo(time);
        m_port->PostMessageToSynth(type, {engine, -1, -1, pattern, -1, -1},
                                   {SValue(time), SValue(false), SValue(phase)});
        Settle();
        Idle();
    }
    // The host's idle: the editor's tick, which runs the page's.
    void Idle() { m_host.Dispatch(effEditIdle); }
    void Play(double qn)
    {
        HostTime().flags |= kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
        HostTime().tempo = 120.0;
        m_hostPosition = qn;
        Settle();
        Idle();
    }
    // Plays on to qn: the next block starts there.
    void RunTo(double qn)
    {
        while (m_hostPosition + kBlockQN <= qn)
        {
            Settle();
            Idle();
        }
        if (m_hostPosition < qn) m_hostPosition = qn;
    }
    // A host whose playhead was put elsewhere while it plays.
    void JumpTo(double qn)
    {
        m_hostPosition = qn;
        Settle();
        Idle();
    }
    void Stop()
    {
        HostTime().flags &= ~kVstTransportPlaying;
        Settle();
        Settle();
        Idle();
    }

    double m_hostPosition = 0.0;
};

TEST_F(SongRecordTest, WhileRecordingEachFinishedSpanBecomesAPartAndUndoRestoresTheSongBefore)
{
    Fill(0, 3);
    Fill(1, 5);
    m_port->PostMessageToSynth(MT::e_songAddPart, {0, -1, -1, 1, -1, -1}, {SValue(20.0), SValue(4.0), SValue(0.0)});
    Settle();
    Settle();
    const std::vector<PartRow> before = PartsOf(*Sequencer().GetSong().GetTrack(0));
    Play(0.0);
    m_page->OnRecord(true);
    Settle();
    Idle();
    ASSERT_EQ(Sequencer().GetRecordState(), 2);
    EXPECT_EQ(UndoTop(), "Record Song Parts");

    Live(MT::e_updatePatternStarted, 0, 3, 4.0, 0.5);
    ASSERT_EQ(m_page->GetRecordingPart(0).GetPattern(), 3u);
    EXPECT_DOUBLE_EQ(m_page->GetRecordingPart(0).GetStartTime(), 4.0);
    RunTo(6.0);
    Idle();
    EXPECT_GT(Sequencer().GetEffectivePpqPos(), 5.9);
    EXPECT_NEAR(m_page->GetRecordingPart(0).GetEndTime(), Sequencer().GetEffectivePpqPos(), 1.0 / 960.0)
        << "the slot grows with the position";
    EXPECT_TRUE(m_page->GetBody(0)->IsShowingRecording()) << "and is drawn while recording";
    Live(MT::e_updatePatternStarted, 1, 5, 6.0, 0.0);
    Live(MT::e_updatePatternStopped, 0, 3, 12.0);
    Live(MT::e_updatePatternStopped, 1, 5, 14.0);
    Settle();
    EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
              (std::vector<PartRow>{{3, 4, 8, 0.5}, {1, 20, 4, 0}}));
    EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (std::vector<PartRow>{{5, 6, 8, 0}}));
    EXPECT_EQ(m_page->GetRecordingPart(0).GetPattern(), SongPart::kEmptyPattern) << "the silence after the stop";
    EXPECT_DOUBLE_EQ(m_page->GetRecordingPart(0).GetStartTime(), 12.0);
    EXPECT_TRUE(m_page->GetRetroParts(0).empty()) << "recorded, not kept for a grab";
    EXPECT_EQ(Sequencer().GetRecordState(), 2);

    RunTo(16.0);
    m_page->OnRecord(false);
    Settle();
    Idle();
    EXPECT_EQ(Sequencer().GetRecordState(), 0);
    Stop();
    // Back to the song as it was when recording began.
    EXPECT_EQ(UndoTop(), "Record Song Parts");
    Undo();
    Settle();
    EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0), true), before);
    EXPECT_TRUE(PartsOf(*Sequencer().GetSong().GetTrack(1), true).empty());
}

TEST_F(SongRecordTest, APlayingSlotIsFreedWhenThePositionJumpsBackBeforeIt)
{
    Fill(0, 3);
    Play(0.0);
    m_page->OnRecord(true);
    Settle();
    Live(MT::e_updatePatternStarted, 0, 3, 8.0);
    RunTo(10.0);
    Idle();
    EXPECT_NEAR(m_page->GetRecordingPart(0).GetEndTime(), Sequencer().GetEffectivePpqPos(), 1.0 / 960.0);
    // The host's playhead put back to 2: the sequencer ends the span where
    // the jump came (and song recording with it); the slot is free.
    JumpTo(2.0);
    Settle();
    EXPECT_EQ(m_page->GetRecordingPart(0).GetPattern(), SongPart::kNoPattern);
    EXPECT_EQ(Sequencer().GetRecordState(), 0);
    const std::vector<PartRow> parts = PartsOf(*Sequencer().GetSong().GetTrack(0));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(std::get<0>(parts[0]), 3u);
    EXPECT_DOUBLE_EQ(std::get<1>(parts[0]), 8.0);
    EXPECT_NEAR(std::get<2>(parts[0]), 2.0, kBlockQN) << "up to the end of the last block before the jump";
    Stop();

    // Stopped, with no stop to come: the page's own rule frees a slot the
    // position went back before (the ruler moves the song position).
    m_page->PatternStarted(0, 3, 8.0, 0.0);
    for (const auto& [x, open] : {std::pair{200, true}, std::pair{40, false}})
    {
        SCOPED_TRACE(x);
        Drive().Move(R(x, 5));
        Drive().Click(R(x, 5));
        Settle();
        Idle();
        EXPECT_EQ(m_page->GetRecordingPart(0).GetPattern() == 3u, open);
    }
    EXPECT_DOUBLE_EQ(Sequencer().GetEffectivePpqPos(), 3.0);
}

TEST_F(SongRecordTest, RetroPartsKeepTheirPlacesOrLandCycleAlignedAfterTheSongsEnd)
{
    // Engine 1's pattern 2 is 16 beats long, engine 2's pattern 4 four;
    // engine 3 plays pattern 3 of 8 beats at twice the tempo: 4 beats.
    Fill(0, 1, 64);
    Fill(1, 3, 16);
    Fill(2, 2, 32);
    // Every engine's current pattern, slot 0: a bar without notes (half a
    // bar on engine 3).
    for (int e = 0; e < 8; ++e) Fill(e, 0, 16, false);
    m_torva->GetEngine(2)->SetTempoNumerator(2);
    m_torva->GetEngine(2)->SetTempoDenominator(1);
    for (bool inSong : {false, true})
    {
        SCOPED_TRACE(inSong ? "played in the song" : "played with the song off");
        ClearSong();
        m_port->PostMessageToSynth(MT::e_songAddPart, {0, -1, -1, 1, -1, -1}, {SValue(14.0), SValue(16.0), SValue(0.0)});
        Settle();
        Settle();
        SetActive(inSong);
        // The host starts at 5. With the song off every engine plays its
        // current pattern from there, and that is played too; in the song
        // the engines wait for their parts.
        Play(5.0);
        Live(MT::e_updatePatternStarted, 1, 3, 6.0);
        Live(MT::e_updatePatternStarted, 2, 2, 7.0);
        Live(MT::e_updatePatternStopped, 1, 3, 10.0);
        Live(MT::e_updatePatternStopped, 2, 2, 11.0);
        RunTo(12.0);
        Stop();
        // Each stop opens a span of silence, which the transport's stop ends.
        for (const auto& [track, pattern, start, silence] :
             {std::tuple{1u, 3u, 6.0, 10.0}, std::tuple{2u, 2u, 7.0, 11.0}})
        {
            std::vector<SongRetroPart> retro = m_page->GetRetroParts(track);
            if (!inSong)
            {
                ASSERT_FALSE(retro.empty());
                EXPECT_EQ(retro[0].GetPattern(), 0u) << "the current pattern up to the live start";
                EXPECT_DOUBLE_EQ(retro[0].GetStartTime(), 5.0);
                EXPECT_DOUBLE_EQ(retro[0].GetEndTime(), start);
                retro.erase(retro.begin());
            }
            ASSERT_EQ(retro.size(), 2u) << track;
            EXPECT_EQ(retro[0].GetPattern(), pattern);
            EXPECT_DOUBLE_EQ(retro[0].GetStartTime(), start);
            EXPECT_DOUBLE_EQ(retro[0].GetLength(), 4.0);
            EXPECT_EQ(retro[1].GetPattern(), SongPart::kEmptyPattern);
            EXPECT_DOUBLE_EQ(retro[1].GetStartTime(), silence);
            EXPECT_GT(retro[1].GetEndTime(), 11.9);
        }
        EXPECT_EQ(m_page->GetRetroParts(4).size(), inSong ? 0u : 1u) << "an engine played only its current pattern";
        EXPECT_TRUE(PartsOf(*Sequencer().GetSong().GetTrack(1), true).empty()) << "not recorded";
        SetActive(true);
        const int steps = UndoCount();
        Drive().Click(At("RetroButton"));
        Settle();
        Settle();
        EXPECT_GT(UndoCount(), steps);
        EXPECT_EQ(UndoTop(), "Retro Record Song");
        if (inSong)
        {
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (std::vector<PartRow>{{3, 6, 4, 0}}));
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(2)), (std::vector<PartRow>{{2, 7, 4, 0}}));
        }
        else
        {
            // Track 1 ends at 30 with a part of 16-beat cycles: the take
            // goes to 32. Its earliest aligned start is 4 (5 on a 4-beat or
            // 2-beat cycle), so every part moves by 28: 5 lands at 33. The
            // current patterns came in a beat into their cycles.
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (std::vector<PartRow>{{0, 33, 1, 1}, {3, 34, 4, 0}}));
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(2)), (std::vector<PartRow>{{0, 33, 2, 1}, {2, 35, 4, 0}}));
            const std::vector<PartRow> other = PartsOf(*Sequencer().GetSong().GetTrack(4));
            ASSERT_EQ(other.size(), 1u);
            EXPECT_EQ(std::get<0>(other[0]), 0u);
            EXPECT_DOUBLE_EQ(std::get<1>(other[0]), 33.0);
            EXPECT_NEAR(std::get<2>(other[0]), 7.0, kBlockQN) << "up to the transport's stop";
            const int x = static_cast<int>(kPPQ * 32.0);
            EXPECT_LE(-m_page->GetScrollOrigin(), x);
            EXPECT_GE(-m_page->GetScrollOrigin() + m_page->GetViewWidth(), x) << "the new block is in view";
        }
        EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1), true), PartsOf(*Sequencer().GetSong().GetTrack(1)))
            << "a span of silence only cuts: the song keeps no part of it";
        EXPECT_TRUE(m_page->GetRetroParts(1).empty()) << "applied once";
        Undo();
        Settle();
        EXPECT_TRUE(PartsOf(*Sequencer().GetSong().GetTrack(1), true).empty());
    }
    m_torva->GetEngine(2)->SetTempoNumerator(1);
}

TEST_F(SongRecordTest, BadTracksPatternsAndStopsAreTracedAndDropped)
{
    struct Row
    {
        const char* name;
        std::function<void(EditorSongPanel&)> run;
        const char* trace;
    };
    const Row rows[] = {
        {"a start on track 9", [](EditorSongPanel& p) { p.PatternStarted(9, 3, 4, 0); }, "Error: invalid pattern start track 9\n"},
        {"a start of pattern 24", [](EditorSongPanel& p) { p.PatternStarted(0, 24, 4, 0); }, "Error: invalid pattern start pattern 24\n"},
        {"a start over an open slot",
         [](EditorSongPanel& p) {
             p.PatternStarted(0, 3, 4, 0);
             p.PatternStarted(0, 5, 6, 0);
         },
         "Error: previous part recording on track hasn't been stopped\n"},
        {"a stop on track 8", [](EditorSongPanel& p) { p.PatternStopped(8, 3, 4, false); }, "Error: invalid pattern stop track 8\n"},
        {"a stop of pattern 9999", [](EditorSongPanel& p) { p.PatternStopped(0, 9999, 4, false); },
         "Error: invalid pattern stop pattern 9999\n"},
        {"a stop of another pattern",
         [](EditorSongPanel& p) {
             p.PatternStarted(0, 5, 4, 0);
             p.PatternStopped(0, 3, 8, false);
         },
         "Error: pattern ID for record stop 3 != start 5\n"},
        {"a retro part on track 8", [](EditorSongPanel& p) { p.AddRetroRecordPart(8, SongRetroPart()); },
         "Error: invalid pattern stop track 8\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_page->ClearRetroRecordParts();
        for (unsigned t = 0; t < 8; ++t) m_page->GetRecordingPart(t).SetPattern(SongPart::kNoPattern);
        testing::internal::CaptureStderr();
        row.run(*m_page);
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find(row.trace), std::string::npos) << trace;
        for (unsigned t = 0; t < 8; ++t) EXPECT_TRUE(m_page->GetRetroParts(t).empty());
        Settle();
        EXPECT_TRUE(m_recorder.Of(MT::e_songAddPart).empty());
    }
    // The mismatched stop freed the slot; a stop at its start adds nothing.
    EXPECT_EQ(m_page->GetRecordingPart(0).GetPattern(), SongPart::kNoPattern);
    m_page->PatternStarted(0, 3, 4, 0);
    m_page->PatternStopped(0, 3, 4, true);
    m_page->PatternStopped(0, 3, 4, false);
    Settle();
    EXPECT_TRUE(m_recorder.Of(MT::e_songAddPart).empty());
    EXPECT_TRUE(m_page->GetRetroParts(0).empty());
}

TEST_F(SongRecordTest, GoldenAPartRecordedAcrossAnotherBesideTheLoop)
{
    Fill(0, 3);
    m_port->PostMessageToSynth(MT::e_songAddPart, {0, -1, -1, 1, -1, -1}, {SValue(4.0), SValue(12.0), SValue(0.0)});
    Settle();
    Settle();
    SetLoop(24, 32);
    // Pattern 4 being recorded from 8 to 12 over the part from 4 to 16:
    // the part shows as its two remainders around it.
    m_page->PatternStarted(0, 3, 8.0, 0.0);
    m_page->GetRecordingPart(0).SetEndTime(12.0);
    m_page->GetBody(0)->ShowRecording(true);
    m_page->GetBody(0)->Invalidate();
    Tick();
    EXPECT_TRUE(Snapshot("song-recording.png"));
}

} // namespace
} // namespace TorvaTest
