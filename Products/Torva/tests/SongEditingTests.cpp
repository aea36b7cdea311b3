// Song part editing with the mouse on the real instrument: each gesture
// scripted through the root driver on the song page, the song read back
// from the sequencer after the audio side applied the one replace message
// the release posted, then undone and redone through the real undo manager.

#include "EditorPageBench.h"

#include "CtrlButton.h"
#include "CtrlScrollView.h"
#include "Defines.h"
#include "EditorSongPanel.h"
#include "EditorSongPatternPopupPanel.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "Engine.h"
#include "MessageType.h"
#include "ReplaceSongMessage.h"
#include "ScriptedDialogs.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "PatternSelector.h"
#include "Torva2_EditBox.h"
#include "Track.h"
#include "OptionKeys.h"
#include "Options.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// pattern, start, length, phase
using PartRow = std::tuple<uint32_t, double, double, double>;
using TrackRows = std::vector<PartRow>;
using SongRows = std::array<TrackRows, 8>;

// Pixels per beat at the zoom SetUp chooses. The pixel positions in the tests follow from it: a
// part of four beats is 64 pixels wide, and pixel 62 is 3.875 beats in.
constexpr double kPPQ = 16.0;

// Parts come into being empty and are filled by Init; the phase is left at 0 unless a test is
// about it.
SongPart MakePart(uint32_t pattern, double start, double length, double phase = 0.0)
{
    SongPart part;
    part.Init(pattern, start, length, phase);
    return part;
}

// Turns parts into plain tuples so that whole tracks compare with == and print on failure. Times
// are compared exactly, with no tolerance, and the selection flag is left out, so a song compares
// equal whatever is selected.
TrackRows PartsOf(const SongTrack& track)
{
    TrackRows rows;
    for (const SongPart& p : track.GetAllPartsConst())
        rows.emplace_back(p.GetPattern(), p.GetStartTime(), p.GetLength(), p.GetPhase());
    return rows;
}

// The same for a loose list of parts, which Shown puts together from the page's separate lists.
TrackRows PartsOf(const std::vector<SongPart>& parts)
{
    TrackRows rows;
    for (const SongPart& p : parts) rows.emplace_back(p.GetPattern(), p.GetStartTime(), p.GetLength(), p.GetPhase());
    return rows;
}

std::string CursorName()
{
    return VCtrl::VMouseCursor::GetMouseCursorName(VCtrl::VMouse::GetCursor()).StdString();
}

// Opens the song page on a running instrument with the song active. Each test sets a song, drives
// the mouse and then reads two places: the sequencer, which holds what is played, and the page's
// working tracks, which hold what is shown. Replace messages are recorded on the way between them.
class SongEditingTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the page is opened on a bench that is not ready.
        if (HasFatalFailure()) return;
        m_page = OpenSongPage();
        ASSERT_NE(m_page, nullptr);
        // The recorder joins the handlers on the synth side for this one class, so it sees the
        // replace messages that arrive there. The list then refers to a member of this fixture,
        // which TearDown must take out.
        m_port->RegisterHandler(ReplaceSongMessage::TheClass(), &m_replaces, m_port->SynthHandlers());
        m_port->PostMessageToSynth(MT::e_songSetActive, {-1, -1, -1, -1, -1, -1}, {SValue(true)});
        Settle();
        Settle();
        ASSERT_TRUE(Sequencer().IsActive());
        // The snap depends on the zoom, and the expected times in these tests rest on a snap of
        // one beat. The ASSERT below stops the test if that ever changes.
        m_page->SetZoomAndStartTime(kPPQ, 0.0, true);
        ASSERT_DOUBLE_EQ(m_page->GetSnapQN(), 1.0) << "a beat at this zoom";
        m_cycle = Cycle(0, 0);
        // The phase tests expect values such as the cycle minus one beat, which make sense only
        // for a cycle longer than one beat.
        ASSERT_GT(m_cycle, 1.0);
    }
    void TearDown() override
    {
        // The recorder is destroyed with the fixture, so it leaves the handler list before the
        // base class tears the port down. The port may be null when SetUp stopped early.
        if (m_port)
            if (auto* list = m_port->SynthHandlers().Find(ReplaceSongMessage::TheClass())) std::erase(*list, &m_replaces);
        EditorPageBench::TearDown();
    }
    SongSequencer& Sequencer() { return *m_torva->GetSongEditorDelegate(); }
    // The beats one round of a pattern lasts on a track: its length divided by the engine's tempo
    // multiplier, so at twice the tempo it is half as long. The result is 0 when the pattern or
    // the engine does not exist.
    double Cycle(unsigned track, unsigned pattern) const
    {
        const StepPattern* p = m_torva->GetPattern(static_cast<int>(track), static_cast<int>(pattern));
        const Engine* e = m_torva->GetEngine(static_cast<int>(track));
        return p && e ? p->GetPatternLengthInQN() / e->GetTempoMultiplierFloat() : 0.0;
    }
    // The song the sequencer plays, with the page's working tracks.
    void SetSong(const std::map<unsigned, std::vector<SongPart>>& lists)
    {
        VObjectRef<ReplaceSongMessage> message =
            VFoundation::VObjectRefCast<ReplaceSongMessage>(m_port->GetMessage(ReplaceSongMessage::TheClass()));
        ASSERT_TRUE(message);
        // The message comes from a pool, so it is emptied before use instead of trusting what an
        // earlier use left in it.
        message->Clear();
        // All eight tracks are written, and one the caller did not name gets an empty list. The
        // song is therefore replaced as a whole, with nothing carried over from the previous row
        // of a table.
        for (unsigned t = 0; t < 8; ++t)
        {
            SongTrack edited;
            if (auto found = lists.find(t); found != lists.end()) edited.CopyPartsFrom(found->second);
            message->CopyTrackPartsFrom(t, edited);
        }
        ASSERT_TRUE(m_port->PostMessageToSynthDerived(message));
        Settle();
        Settle();
        // The message that set the song was itself recorded. Clearing both recorders afterwards
        // lets a test expect exactly one message for its own gesture.
        m_replaces.seen.clear();
        m_recorder.seen.clear();
    }
    // Track 0: A [0,4) B [8,12) C [12,16); track 1: D [4,8); track 2: the
    // narrow E [0,0.5) (8 pixels).
    void SetStandardSong()
    {
        // In pixels A covers 0 to 64, B 128 to 192 and C 192 to 256 on track 0, and D 64 to 128 on
        // track 1. B and C touch, while the gap between A and B is the free space the drawing rows
        // use.
        SetSong({{0, {MakePart(0, 0, 4), MakePart(1, 8, 4), MakePart(0, 12, 4)}},
                 {1, {MakePart(0, 4, 4)}},
                 {2, {MakePart(0, 0, 0.5)}}});
    }
    // Read from the sequencer and not from the page, so it changes only once a posted message has
    // been applied.
    SongRows Song()
    {
        SongRows rows;
        for (unsigned t = 0; t < 8; ++t) rows[t] = PartsOf(*Sequencer().GetSong().GetTrack(t));
        return rows;
    }
    // One flag for each part in the order of the page's working track. For the standard song,
    // false, true, false on track 0 means that only B is selected.
    std::vector<bool> SelectedFlags(unsigned track) const
    {
        std::vector<bool> flags;
        for (const SongPart& p : m_page->GetWorkingTrack(track).GetAllPartsConst())
            flags.push_back(p.IsSelectedInEditor());
        return flags;
    }
    // A point of a track's row in root coordinates: at a time, at a
    // fraction of the row's height.
    TPoint<int> P(unsigned track, double qn, double fy = 0.5) const
    {
        // The time is rounded to the nearest pixel: 6.1 beats are 97.6 and become 98. The height
        // fraction may be more than 1: 3.0 on the last track, 7, lies two row heights below it and
        // so off the tracks. 0.94 lands in the phase band along the bottom of a part.
        EditorSongTrackBodyPanel* body = m_page->GetBody(track);
        const TPoint<int> origin = body->AbsoluteOffset();
        return {origin.x + static_cast<int>(std::lround(qn * kPPQ)), origin.y + static_cast<int>(fy * body->Height())};
    }
    TPoint<int> Px(unsigned track, int x, double fy = 0.5) const
    {
        // For tests that must hit an edge, where a pixel or two decides between resizing and
        // moving.
        EditorSongTrackBodyPanel* body = m_page->GetBody(track);
        const TPoint<int> origin = body->AbsoluteOffset();
        return {origin.x + x, origin.y + static_cast<int>(fy * body->Height())};
    }
    void Press(const TPoint<int>& p)
    {
        // The pointer arrives before the button goes down, as with a real mouse, so the page has
        // handled a hover at that point first.
        Drive().Move(p);
        Drive().Press(p);
    }
    // Moves in steps, as a hand drags.
    void MoveTo(const TPoint<int>& from, const TPoint<int>& to, int steps = 4)
    {
        // Starts at step 1 because the pointer is already at the first point. The division drops
        // fractions on the way, but the last step lands exactly on the target: from x 144 to 98 in
        // four steps gives 133, 121, 110 and 98.
        for (int i = 1; i <= steps; ++i)
            Drive().Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    }
    // The page's lists as the bodies draw them: what the song must become.
    SongRows Shown() const
    {
        SongRows rows;
        for (unsigned t = 0; t < 8; ++t)
        {
            std::vector<SongPart> parts;
            // During a gesture the page keeps each track's parts in three lists: unselected,
            // selected and new. Their copies together are what is drawn.
            for (const SongPartSelection& e : m_page->GetUnselectedParts(t)) parts.push_back(e.copy);
            for (const SongPartSelection& e : m_page->GetSelectedParts(t))
            {
                // An added entry stands for two parts, the copy and the source it was taken from,
                // which stays in place. A removed entry stands for none, as when a part has been
                // dragged off the tracks.
                if (e.state == SongPartSelection::kAdded && e.source) parts.push_back(*e.source);
                if (e.state != SongPartSelection::kRemoved) parts.push_back(e.copy);
            }
            for (const SongPartSelection& e : m_page->GetNewParts(t)) parts.push_back(e.copy);
            // The parts were gathered list by list, so they are put in part order before being
            // compared with a track of the song.
            std::sort(parts.begin(), parts.end(), [](const SongPart& a, const SongPart& b) { return SongPart::PartSort(a, b); });
            rows[t] = PartsOf(parts);
        }
        return rows;
    }

    EditorSongPanel* m_page = nullptr;
    // The replace messages that reached the synth side since SetSong last cleared them.
    PostedRecorder m_replaces;
    // The cycle of pattern 0 on track 0 in beats. It is read from the instrument, so the expected
    // phases do not depend on a fixed pattern length.
    double m_cycle = 0.0;
};

// --- the gesture table -------------------------------------------------------------

struct Gesture
{
    const char* name;
    // Everything before the release of the button.
    std::function<void()> drag;
    // Kept apart from the drag so the test can look at the song and at the page while the button
    // is still down.
    std::function<void()> release;
    // The tracks the gesture changes, as the song has them afterwards.
    std::map<unsigned, TrackRows> after;
    // The text the undo manager must show on top after the gesture.
    std::string undo;
    int modifiersAtRelease = 0;
    // The added part covers another: the track's overlap rule cuts it at
    // the commit, so the song is not the page's lists as drawn.
    bool covers = false;
};

// Runs a table of gestures through one sequence of checks: nothing sent and nothing changed while
// the button is down, one message and one undo step at the release, then undo back to the old song
// and redo to the new one.
TEST_F(SongEditingTest, EveryGestureIsOneReplaceMessageAtReleaseAndOneUndoStepThatUndoesAndRedoes)
{
    SetStandardSong();
    const double L = m_cycle;
    const double L1 = Cycle(1, 0);
    const PartRow A{0, 0, 4, 0}, B{1, 8, 4, 0}, C{0, 12, 4, 0}, D{0, 4, 4, 0};
    // Distances are rounded to whole beats: from 9 to 6.1 is -2.9, so B moves three beats back,
    // from 8 to 5. Resizing works in pixels: 62 to 94 is 32 pixels, two beats, so A grows from 4
    // to 6. Pulling C's start from 193 to 209 takes one beat off the front, giving start 13,
    // length 3 and a phase of one beat within the cycle.
    const Gesture rows[] = {
        {"move by three snap steps", [&] { Press(P(0, 9)); MoveTo(P(0, 9), P(0, 6.1)); }, [&] { Drive().Release(P(0, 6.1)); },
         {{0, {A, {1, 5, 4, 0}, C}}}, "Move parts"},
        {"option-copy", [&] { Press(P(0, 13)); Hold(CtrlEvent::kOption); MoveTo(P(0, 13), P(0, 21)); },
         [&] { Drive().Release(P(0, 21)); }, {{0, {A, B, C, {0, 20, 4, 0}}}}, "Copy parts", CtrlEvent::kOption},
        {"off the tracks and back",
         [&] {
             // The operation changes twice during one press. Below the last track the drag turns
             // into a delete with its own cursor, and back on the tracks it is a move again. From
             // 9 to 18 is nine beats, so B ends at 17, after C.
             Press(P(0, 9));
             MoveTo(P(0, 9), P(7, 9, 3.0));
             EXPECT_EQ(m_page->GetOperation(), EditorSongPanel::kOperationDeleteByDrag);
             EXPECT_EQ(CursorName(), "Delete");
             MoveTo(P(7, 9, 3.0), P(0, 18));
             EXPECT_EQ(m_page->GetOperation(), EditorSongPanel::kOperationMove);
         },
         [&] { Drive().Release(P(0, 18)); }, {{0, {A, C, {1, 17, 4, 0}}}}, "Move parts"},
        {"off the tracks and released",
         [&] { Press(P(0, 9)); MoveTo(P(0, 9), P(7, 9, 3.0)); }, [&] { Drive().Release(P(7, 9, 3.0)); },
         {{0, {A, C}}}, "Delete parts"},
        {"the end of a wide part", [&] { Press(Px(0, 62)); MoveTo(Px(0, 62), Px(0, 94)); },
         [&] { Drive().Release(Px(0, 94)); }, {{0, {{0, 0, 6, 0}, B, C}}}, "Change part lengths"},
        {"the start of a wide part", [&] { Press(Px(0, 193)); MoveTo(Px(0, 193), Px(0, 209)); },
         [&] { Drive().Release(Px(0, 209)); }, {{0, {A, B, {0, 13, 3, std::fmod(1.0, L)}}}}, "Change part starts"},
        {"an edge of a narrow part moves it", [&] { Press(Px(2, 6)); MoveTo(Px(2, 6), Px(2, 38)); },
         [&] { Drive().Release(Px(2, 38)); }, {{2, {{0, 2, 0.5, 0}}}}, "Move parts"},
        {"the phase band", [&] { Press(P(0, 2, 0.94)); MoveTo(P(0, 2, 0.94), P(0, 3, 0.94)); },
         [&] { Drive().Release(P(0, 3, 0.94)); }, {{0, {{0, 0, 4, L - 1}, B, C}}}, "Change part phases"},
        {"drawing with a short press", [&] { Press(P(1, 13.5)); }, [&] { Drive().Release(P(1, 13.5)); },
         {{1, {D, {0, 13, L1, 0}}}}, "Draw parts"},
        {"drawing ends at the next part", [&] { Press(P(0, 6.2)); }, [&] { Drive().Release(P(0, 6.2)); },
         {{0, {A, {0, 6, 2, 0}, B, C}}}, "Draw parts"},
        {"drawing and sizing", [&] { Press(P(3, 2.2)); MoveTo(P(3, 2.2), P(3, 10)); }, [&] { Drive().Release(P(3, 10)); },
         {{3, {{0, 2, 8, 0}}}}, "Draw parts"},
        {"command-click draws over a part", [&] { Hold(CtrlEvent::kCommand); Press(P(0, 2.3)); },
         [&] { Drive().Release(P(0, 2.3)); }, {{0, {{0, 0, 2, 0}, {0, 2, L, 0}, B, C}}}, "Draw parts",
         CtrlEvent::kCommand, true},
        {"right-drag erases every part it crosses",
         [&] {
             // Erasing uses the right button from press to release. The drag from 2 to 13 passes
             // over A, B and C, so track 0 ends up empty.
             Drive().Move(P(0, 2));
             Drive().RightPress(P(0, 2));
             EXPECT_EQ(CursorName(), "Delete");
             MoveTo(P(0, 2), P(0, 13));
         },
         [&] { Drive().RightRelease(P(0, 13)); }, {{0, {}}}, "Erase parts"},
    };
    for (const Gesture& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row starts from the same song, so a failing gesture does not spoil the rows after
        // it.
        SetStandardSong();
        const SongRows before = Song();
        // A row names only the tracks it changes. The others keep their old parts in the expected
        // song, so a gesture that touches a track it should not is caught as well.
        SongRows expected = before;
        for (const auto& [t, parts] : row.after) expected[t] = parts;
        const int steps = UndoCount();
        Hold(0);
        row.drag();
        // A round of the bench before the checks gives a message sent too early the chance to
        // arrive and be recorded.
        Block();
        EXPECT_TRUE(m_replaces.seen.empty()) << "nothing is sent before the release";
        EXPECT_EQ(Song(), before) << "the song is unchanged while dragging";
        // Taken while the button is still down: it is compared after the release to prove that
        // what was drawn is what was committed.
        const SongRows shown = Shown();
        row.release();
        Hold(0);
        Settle();
        Settle();
        EXPECT_EQ(m_replaces.seen.size(), 1u) << "one replace message";
        EXPECT_EQ(m_page->GetOperation(), EditorSongPanel::kOperationNone);
        EXPECT_EQ(Song(), expected);
        if (!row.covers)
        {
            // Drawing over a part is the exception. The page shows both parts in full until the
            // commit cuts the covered one: A becomes [0,2) when a part is drawn at 2.
            EXPECT_EQ(Song(), shown) << "the song is what the page showed";
        }
        // The page's own tracks must agree with the song as well, since the next gesture starts
        // from them.
        for (unsigned t = 0; t < 8; ++t) EXPECT_EQ(PartsOf(m_page->GetWorkingTrack(t)), expected[t]) << t;
        EXPECT_EQ(UndoCount(), steps + 1);
        EXPECT_EQ(UndoTop(), row.undo);
        // Undo and redo are compared with the whole song, all eight tracks, and not only with the
        // track that was edited.
        Undo();
        Settle();
        EXPECT_EQ(Song(), before) << "undone";
        Redo();
        Settle();
        EXPECT_EQ(Song(), expected) << "redone";
    }
}

TEST_F(SongEditingTest, ClicksAndRubberBandsSelectAndSendNothing)
{
    SetStandardSong();
    // One count serves all the rows, because SetSong posts its message directly and adds no undo
    // step.
    const int steps = UndoCount();
    struct Row
    {
        const char* name;
        std::function<void()> gesture;
        std::vector<bool> track0;
        std::vector<bool> track1;
    };
    // The flags are those left after the last click or release of a row. Rows that begin with a
    // plain click on a part start from a known selection, which shows whether the next action
    // replaces it or adds to it.
    const Row rows[] = {
        {"a click selects that part only",
         [&] {
             Drive().Move(P(0, 2));
             Drive().Click(P(0, 2));
             Drive().Move(P(0, 9));
             Drive().Click(P(0, 9));
         },
         {false, true, false}, {false}},
        {"shift-click adds",
         [&] {
             Drive().Move(P(0, 9));
             Drive().Click(P(0, 9));
             Hold(CtrlEvent::kShift);
             Drive().Move(P(1, 5));
             Drive().Click(P(1, 5));
         },
         {false, true, false}, {true}},
        {"a release with shift held keeps what the press selected",
         [&] {
             Drive().Move(P(0, 2));
             Drive().Click(P(0, 2));
             Drive().Move(P(0, 9));
             Drive().Press(P(0, 9));
             // Shift goes down only between press and release. The press had already replaced A by
             // B as the selection, and the release must not alter that.
             Hold(CtrlEvent::kShift);
             Drive().Release(P(0, 9));
         },
         {false, true, false}, {false}},
        {"a click on empty space deselects",
         [&] {
             Drive().Move(P(0, 2));
             Drive().Click(P(0, 2));
             // Shift makes this a selecting click. Without it a short press on empty space would
             // draw a part, as the gesture table shows.
             Hold(CtrlEvent::kShift);
             Drive().Move(P(1, 12));
             Drive().Click(P(1, 12));
         },
         {false, false, false}, {false}},
        {"a new rubber band over two tracks",
         [&] {
             Drive().Move(P(0, 2));
             Drive().Click(P(0, 2));
             Hold(CtrlEvent::kShift);
             Press(P(1, 10));
             // The band covers beats 5 to 10 on tracks 0 and 1. B starts at 8 and D ends at 8, so
             // both are touched though neither is wholly inside, while A ends at 4 and C starts at
             // 12. A, selected before, is dropped because the band began on empty space.
             MoveTo(P(1, 10), P(0, 5));
             EXPECT_TRUE(m_page->GetScrollPanel()->IsRubberBandShown());
             EXPECT_EQ(CursorName(), "Selection");
             Drive().Release(P(0, 5));
             EXPECT_FALSE(m_page->GetScrollPanel()->IsRubberBandShown());
         },
         {false, true, false}, {true}},
        {"a band begun on a part adds to the selection",
         [&] {
             Drive().Move(P(0, 2));
             Drive().Click(P(0, 2));
             Hold(CtrlEvent::kShift);
             Press(P(0, 13));
             // The band first reaches down to track 1 and then shrinks to a short stretch of track
             // 0, and D must not be selected at that moment. The final move covers beats 6 to 13
             // on both tracks and adds B, C and D to A, which was selected before.
             MoveTo(P(0, 13), P(1, 9));
             // Back inside: the band shrinks, the saved selection stays.
             MoveTo(P(1, 9), P(0, 12.5));
             EXPECT_EQ(SelectedFlags(1), std::vector<bool>{false});
             MoveTo(P(0, 12.5), P(1, 6));
             Drive().Release(P(1, 6));
         },
         {true, true, true}, {true}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetStandardSong();
        Hold(0);
        row.gesture();
        Hold(0);
        Settle();
        EXPECT_EQ(SelectedFlags(0), row.track0);
        EXPECT_EQ(SelectedFlags(1), row.track1);
        EXPECT_TRUE(m_replaces.seen.empty());
        EXPECT_EQ(UndoCount(), steps);
    }

    // A drag that comes back where it began changed nothing.
    SetStandardSong();
    Press(P(0, 9));
    MoveTo(P(0, 9), P(0, 12));
    // Halfway through the part really has moved, from 8 to 11, so the missing message afterwards
    // comes from the return to the start and not from a drag that never began.
    EXPECT_EQ(m_page->GetSelectedParts(0).front().copy.GetStartTime(), 11.0);
    MoveTo(P(0, 12), P(0, 9));
    Drive().Release(P(0, 9));
    Settle();
    EXPECT_TRUE(m_replaces.seen.empty()) << "nothing sent";
    EXPECT_EQ(UndoCount(), steps) << "nothing recorded";
}

// --- shuffle mode ----------------------------------------------------------------------

TEST_F(SongEditingTest, UnderShuffleModeGapsCloseAndOpenAndTheSongIsWhatThePageShowed)
{
    m_port->PostMessageToSynth(MT::e_songSetShuffleMode, {-1, -1, -1, -1, -1, -1}, {SValue(true)});
    Settle();
    // The mode is set by a message, so the test makes sure it has arrived before any row depends
    // on it.
    ASSERT_TRUE(Sequencer().IsShuffleModeEnabled());
    const double L = m_cycle;
    const PartRow A{0, 0, 4, 0}, C{0, 12, 4, 0};
    // In this mode parts after a change slide so that the time taken out or put in is made up.
    // With A deleted its four beats go: B moves from 8 to 4 and C from 12 to 8. With a part of
    // length L drawn at 8, B and C both move later by L.
    const Gesture rows[] = {
        // B lands on A's end: its gap closes, one opens after A.
        {"moving to an edge", [&] { Press(P(0, 9)); MoveTo(P(0, 9), P(0, 5.2)); }, [&] { Drive().Release(P(0, 5.2)); },
         {{0, {A, {1, 4, 4, 0}, C}}}, "Move parts"},
        // B lands on A's start: A and everything after make room; B's own
        // gap closes.
        {"moving before a part", [&] { Press(P(0, 9)); MoveTo(P(0, 9), P(0, 1)); }, [&] { Drive().Release(P(0, 1)); },
         {{0, {{1, 0, 4, 0}, {0, 4, 4, 0}, C}}}, "Move parts"},
        {"deleting by dragging off", [&] { Press(P(0, 2)); MoveTo(P(0, 2), P(7, 2, 3.0)); },
         [&] { Drive().Release(P(7, 2, 3.0)); }, {{0, {{1, 4, 4, 0}, {0, 8, 4, 0}}}}, "Delete parts"},
        {"erasing", [&] { Drive().Move(P(0, 9)); Drive().RightPress(P(0, 9)); }, [&] { Drive().RightRelease(P(0, 9)); },
         {{0, {A, {0, 8, 4, 0}}}}, "Erase parts"},
        // Drawn on B's start: B and C make room.
        {"drawing on an edge", [&] { Hold(CtrlEvent::kCommand); Press(P(0, 8)); }, [&] { Drive().Release(P(0, 8)); },
         {{0, {A, {0, 8, L, 0}, {1, 8 + L, 4, 0}, {0, 12 + L, 4, 0}}}}, "Draw parts", CtrlEvent::kCommand},
    };
    for (const Gesture& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetStandardSong();
        const SongRows before = Song();
        SongRows expected = before;
        for (const auto& [t, parts] : row.after) expected[t] = parts;
        Hold(0);
        row.drag();
        // Erasing shuffles once, at the release.
        if (row.undo != "Erase parts")
        {
            // Here the drag itself already shows the shifted neighbours, so the page is compared
            // with the final song before the release.
            EXPECT_EQ(Shown(), expected) << "the page shows the shuffled parts";
        }
        row.release();
        Hold(0);
        Settle();
        Settle();
        EXPECT_EQ(m_replaces.seen.size(), 1u);
        EXPECT_EQ(Song(), expected);
        EXPECT_EQ(UndoTop(), row.undo);
        Undo();
        Settle();
        // One undo step has to bring back the neighbours that slid, as well as the part that was
        // edited.
        EXPECT_EQ(Song(), before);
    }
    m_port->PostMessageToSynth(MT::e_songSetShuffleMode, {-1, -1, -1, -1, -1, -1}, {SValue(false)});
    Settle();
}

// --- limits -----------------------------------------------------------------------------

TEST_F(SongEditingTest, TheLimitsOfMovesEndsAndPhasesHold)
{
    struct Row
    {
        const char* name;
        std::function<void()> gesture;
        std::map<unsigned, TrackRows> after;
    };
    const PartRow A{0, 0, 4, 0}, B{1, 8, 4, 0}, C{0, 12, 4, 0};
    // Each drag goes far beyond its limit. D, starting at 4, is pulled eight beats back and stops
    // at 0. A's end is pulled past its start and one beat is left. C's start is pushed about 13
    // beats and stops at 15, one beat before its end, with the three beats taken off the front
    // going into the phase.
    const Row rows[] = {
        {"the move stops at time 0", [&] { Press(P(1, 5)); MoveTo(P(1, 5), P(1, -3)); Drive().Release(P(1, -3)); },
         {{1, {{0, 0, 4, 0}}}}},
        {"the shortest part keeps one snap", [&] { Press(Px(0, 62)); MoveTo(Px(0, 62), Px(0, -100)); Drive().Release(Px(0, -100)); },
         {{0, {{0, 0, 1, 0}, B, C}}}},
        {"a start keeps one snap of the part", [&] { Press(Px(0, 193)); MoveTo(Px(0, 193), Px(0, 400)); Drive().Release(Px(0, 400)); },
         {{0, {A, B, {0, 15, 1, std::fmod(3.0, m_cycle)}}}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetStandardSong();
        // Read after the standard song is set, then overlaid with the tracks the row names, so the
        // untouched tracks are compared too.
        SongRows expected = Song();
        for (const auto& [t, parts] : row.after) expected[t] = parts;
        Hold(0);
        row.gesture();
        Settle();
        Settle();
        EXPECT_EQ(Song(), expected);
    }

    // The phase is held within its bounds: far to the right it stops at a
    // whole cycle, which is where it began: nothing changes.
    SetStandardSong();
    // Counted again here, since the rows above each left undo steps of their own.
    const int before = UndoCount();
    Press(P(0, 2, 0.94));
    MoveTo(P(0, 2, 0.94), P(0, 14, 0.94));
    Drive().Release(P(0, 14, 0.94));
    Settle();
    EXPECT_EQ(UndoCount(), before);
    EXPECT_TRUE(m_replaces.seen.empty());
}

TEST_F(SongEditingTest, AFullTrackAnEmptyPoolAndARefusedUndoEntryEachAlert)
{
    // Stands in for the alert box and keeps a list of the calls. That list grows through the whole
    // test, so the second alert is found at index 1 and the third at index 2.
    VCtrl::ScriptedDialogs dialogs;
    // 511 parts on track 5 (a track takes no part more), A on track 0.
    std::vector<SongPart> full;
    // Half-beat parts end to end from beat 20. The first covers [20,20.5), which is where the
    // click at 20.2 hits it.
    for (int i = 0; i < 511; ++i) full.push_back(MakePart(0, 20.0 + 0.5 * i, 0.5));
    SetSong({{0, {MakePart(0, 0, 4)}}, {5, full}});
    ASSERT_EQ(Sequencer().GetSong().GetTrack(5)->GetNumberOfParts(), 511u);
    // Both selected, then copied 24 beats on.
    Drive().Move(P(0, 2));
    // A is picked with a plain click and the part on track 5 is added with shift, so one drag
    // copies to a track with room and to a full one at the same time.
    Drive().Click(P(0, 2));
    Hold(CtrlEvent::kShift);
    Drive().Move(P(5, 20.2));
    Drive().Click(P(5, 20.2));
    Hold(0);
    ASSERT_EQ(m_page->GetSelectedParts(5).size(), 1u);
    Press(P(0, 2));
    Hold(CtrlEvent::kOption);
    // From 2 to 26 is 24 beats, which puts the copy of A at 24. The full track refuses its copy,
    // but the rest of the operation is still committed.
    MoveTo(P(0, 2), P(0, 26));
    Drive().Release(P(0, 26));
    Hold(0);
    Settle();
    Settle();
    auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, EditorSongPanel::kTrackFullText);
    EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)), (TrackRows{{0, 0, 4, 0}, {0, 24, 4, 0}})) << "committed";
    EXPECT_EQ(Sequencer().GetSong().GetTrack(5)->GetNumberOfParts(), 511u) << "the full track as far as it went";
    EXPECT_EQ(m_replaces.seen.size(), 1u);
    EXPECT_EQ(UndoTop(), "Copy parts");

    // No replace message: the alert and the trace; the undo entry stays.
    SetSong({{0, {MakePart(0, 0, 4)}}});
    const int steps = UndoCount();
    // Takes the replace messages out of their pool, so the page's request for one fails at the
    // release.
    HoldPool(ReplaceSongMessage::TheClass());
    // The capture covers only the gesture, so the trace searched for below comes from this
    // release.
    testing::internal::CaptureStderr();
    Press(P(0, 2));
    MoveTo(P(0, 2), P(0, 6));
    Drive().Release(P(0, 6));
    const std::string trace = testing::internal::GetCapturedStderr();
    Settle();
    EXPECT_NE(trace.find("Failed to get song replace message"), std::string::npos) << trace;
    alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].text, "Failed to get song replace message");
    // The undo entry is there although the song was not changed, so the entry is made whether or
    // not the replace message can be had.
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)), (TrackRows{{0, 0, 4, 0}}));
    // After the failure the page must go back to the song that is playing and not go on showing
    // the part at 4.
    EXPECT_EQ(PartsOf(m_page->GetWorkingTrack(0)), (TrackRows{{0, 0, 4, 0}})) << "the page shows the song as it is";
    ReleasePools();

    // No undo entry to be had: one alert, nothing sent.
    const int held = UndoCount();
    // This time the pool that runs dry is that of the plain messages, which leaves the undo step
    // without its entry. The release must then stop before the replace message.
    HoldPool(Message::TheClass());
    m_replaces.seen.clear();
    Press(P(0, 2));
    MoveTo(P(0, 2), P(0, 6));
    Drive().Release(P(0, 6));
    // Given back before Settle, so the bench runs its round with its messages available again.
    ReleasePools();
    Settle();
    alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    EXPECT_EQ(alerts.size(), 3u);
    // The count above is a non-fatal check, so the index is guarded here.
    if (alerts.size() == 3u)
    {
        EXPECT_EQ(alerts[2].text, Defines::kUndoFailureText);
    }
    EXPECT_TRUE(m_replaces.seen.empty());
    EXPECT_EQ(UndoCount(), held);
    EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)), (TrackRows{{0, 0, 4, 0}}));
}

// --- hover -------------------------------------------------------------------------------

TEST_F(SongEditingTest, TheHoverCursorNamesWhatAPressWouldDoAndTheDrawMarkerFollows)
{
    SetStandardSong();
    struct Row
    {
        const char* name;
        TPoint<int> at;
        int modifiers;
        std::string cursor;
    };
    // The arrow's name is asked of the cursor class instead of being written out, unlike the
    // page's own cursors, which are compared by their literal names.
    const std::string arrow =
        VCtrl::VMouseCursor::GetMouseCursorName(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor))
            .StdString();
    // Pixel 62 is two inside A's end and 129 is one inside B's start. On E, which is only 8 pixels
    // wide, the end and the phase band give the plain arrow, in line with the gesture table, where
    // an edge of a narrow part moves it.
    const Row rows[] = {
        {"a wide part's end", Px(0, 62), 0, "ResizeRight"},
        {"a wide part's start", Px(0, 129), 0, "ResizeLeft"},
        {"a wide part's body", P(0, 2), 0, arrow},
        {"the phase band", P(0, 2, 0.94), 0, "ResizeBiDir"},
        {"a narrow part's end", Px(2, 6), 0, arrow},
        {"a narrow part's phase band", Px(2, 4, 0.94), 0, arrow},
        {"empty space", P(1, 12), 0, "Multi"},
        {"command held over a part", P(0, 2), CtrlEvent::kCommand, "Multi"},
        {"shift held", P(0, 2), CtrlEvent::kShift, "Selection"},
        {"command and shift", P(1, 12), CtrlEvent::kCommand | CtrlEvent::kShift, "Selection"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The modifiers are set before the move, because it is the move that makes the page choose
        // a cursor.
        Hold(row.modifiers);
        Drive().Move(row.at);
        EXPECT_EQ(CursorName(), row.cursor);
    }
    Hold(0);
    Drive().Move(P(1, 12.7));
    // The snap is downwards and not to the nearest beat: 12.7 would otherwise give 13. The marker
    // so shows where a press would start the part.
    EXPECT_DOUBLE_EQ(m_page->GetDrawMarkerTime(), 12.0) << "the marker sits on the snap below";
    EXPECT_EQ(m_page->GetDrawMarkerTrack(), 1u);
    Drive().Move(P(0, 2));
    EXPECT_EQ(m_page->GetDrawMarkerTrack(), EditorSongPanel::kNoTrack) << "hidden over a part";
    // The page points at the very part in its working track, so addresses are compared and not
    // contents.
    EXPECT_EQ(m_page->GetHoveredPart(), &m_page->GetWorkingTrack(0).GetAllParts()[0]);
}

// --- auto-scroll ---------------------------------------------------------------------------

TEST_F(SongEditingTest, ADragPastTheRightEdgeScrollsEachTickAndThePartFollows)
{
    SetStandardSong();
    const int w = m_page->GetViewWidth();
    // The drag begins at beats 9 and 11, pixels 144 and 176, which have to lie inside the view
    // before it can leave through the right edge.
    ASSERT_GT(w, 200);
    const TPoint<int> view = m_page->GetScrollView()->AbsoluteOffset();
    Press(P(0, 9));
    MoveTo(P(0, 9), P(0, 11));
    // Held still 40 pixels past the right edge.
    const TPoint<int> held{view.x + w + 40, P(0, 9).y};
    Drive().Move(held);
    // No more moves are sent in the loop below. The pointer's position is fixed here, so what
    // scrolls is the page's tick and not the mouse events.
    VCtrl::VMouse::SetTestPosition(&held);
    const double before = m_page->GetSelectedParts(0).front().copy.GetStartTime();
    int origin = m_page->GetScrollOrigin();
    for (int i = 0; i < 6; ++i)
    {
        // The host's idle runs the page's tick, on the driver's clock.
        Settle();
        m_host.Dispatch(effEditIdle);
        const int now = m_page->GetScrollOrigin();
        // The scroll origin gets smaller as the view goes to the right.
        EXPECT_LT(now, origin) << "the view moves on every tick";
        origin = now;
    }
    const double after = m_page->GetSelectedParts(0).front().copy.GetStartTime();
    EXPECT_GT(after, before) << "the dragged part follows";
    // Where the content now under the held pointer puts it.
    const double delta = m_page->GetLastMouse().x / kPPQ - 9.0;
    // B began at 8, and its shift is rounded by the same function for a snap of one beat, so the
    // expectation holds however far the view scrolled.
    EXPECT_DOUBLE_EQ(after, 8.0 + SongPart::QuantizeDeltaToStepRound(8.0, delta, 1.0));
    // The position is set on the mouse class itself and would outlast this test, and it refers to
    // a local variable.
    VCtrl::VMouse::SetTestPosition(nullptr);
    Drive().Release(held);
    Settle();
    EXPECT_EQ(m_replaces.seen.size(), 1u);
}

// --- the part menu and the pattern ---------------------------------------------------------

TEST_F(SongEditingTest, OptionRightClickAndDoubleClickSelectThePartAndCallTheMenuAndThePattern)
{
    SetStandardSong();
    // Only the difference is checked, so requests made before this point do not matter.
    const int requests = m_page->GetPartMenuRequests();
    Hold(CtrlEvent::kOption);
    Drive().Move(P(0, 9));
    Drive().RightClick(P(0, 9));
    Hold(0);
    EXPECT_EQ(m_page->GetPartMenuRequests(), requests + 1);
    EXPECT_EQ(SelectedFlags(0), (std::vector<bool>{false, true, false}));
    // The second part of track 0 is B, the one under the click. The menu's commands need to know
    // which part that was.
    EXPECT_EQ(m_page->GetAnchorPart(), &m_page->GetWorkingTrack(0).GetAllParts()[1]);
    EXPECT_EQ(m_page->GetOperation(), EditorSongPanel::kOperationNone) << "no erase began";
    Settle();
    EXPECT_TRUE(m_replaces.seen.empty());

    m_recorder.seen.clear();
    Drive().Move(P(1, 5));
    Drive().DoubleClick(P(1, 5));
    Settle();
    Settle();
    EXPECT_EQ(SelectedFlags(1), std::vector<bool>{true});
    const auto patterns = m_recorder.Of(MT::e_selectPattern);
    ASSERT_EQ(patterns.size(), 1u);
    // D lies on track 1 and plays pattern 0: the first index carries the track and the fourth the
    // pattern.
    EXPECT_EQ(patterns[0].indices[0], 1);
    EXPECT_EQ(patterns[0].indices[3], 0);
    EXPECT_FALSE(m_recorder.Of(MT::e_selectEngine).empty());
}

// --- the picture ---------------------------------------------------------------------------

TEST_F(SongEditingTest, GoldenACopyDraggedAwayAPartResizedAndARubberBand)
{
    SetSong({{0, {MakePart(0, 0, 4), MakePart(1, 8, 4), MakePart(0, 12, 4)}},
             {1, {MakePart(0, 4, 4), MakePart(2, 16, 8)}},
             {2, {MakePart(3, 2, 6)}},
             {3, {MakePart(0, 0, 8), MakePart(1, 10, 4)}},
             {4, {MakePart(2, 4, 4), MakePart(0, 12, 4)}}});
    // Mid-drag: C copied 10 beats on, its source still in place.
    Press(P(0, 13));
    Hold(CtrlEvent::kOption);
    // From 13 to 23 is ten beats, so the copy is drawn at 22 while C stays at 12.
    MoveTo(P(0, 13), P(0, 23));
    ASSERT_EQ(m_page->GetOperation(), EditorSongPanel::kOperationCopy);
    // One gesture runs at a time: the picture adds the looks of the others
    // to the same lists. Track 2's part pulled out by four beats...
    SongPartList& unselected = m_page->GetUnselectedParts(2);
    ASSERT_EQ(unselected.size(), 1u);
    // Copied out of the list before it is cleared, since a reference to its first entry would not
    // survive that.
    SongPartSelection resized = unselected.front();
    unselected.clear();
    // The part had 6 beats, so 10 is the pull of four. It moves to the selected list with its flag
    // set, because that is where a part being resized would be.
    resized.copy.SetLength(10.0);
    resized.copy.SetSelectedInEditor(true);
    m_page->GetSelectedParts(2).push_back(resized);
    // ...and a rubber band over tracks 3 and 4.
    const TPoint<int> scroll = m_page->GetScrollPanel()->AbsoluteOffset();
    const TPoint<int> a = P(3, 2.5), b = P(4, 13.5);
    // P gives root coordinates and the band is kept in those of the scroll panel, so the panel's
    // offset is taken off both corners.
    m_page->GetScrollPanel()->SetRubberBandRect({a.x - scroll.x, a.y - scroll.y}, {b.x - scroll.x, b.y - scroll.y});
    // The lists and the band were changed behind the page's back, so nothing else asks for a
    // redraw.
    m_page->GetScrollPanel()->Invalidate();
    Tick();
    EXPECT_TRUE(Snapshot("song-drag.png"));
    // The band is cleared and the drag released, so the test does not end in the middle of a
    // gesture.
    m_page->GetScrollPanel()->ClearRubberBandRect();
    Drive().Release(P(0, 23));
    Hold(0);
    Settle();
}

// --- the part menu and the commands -------------------------------------------------

class SongCommandsTest : public SongEditingTest
{
protected:
    // The menu's rows as (title, enabled), dividers left out.
    std::vector<std::pair<std::string, bool>> MenuText()
    {
        std::vector<std::pair<std::string, bool>> rows;
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        // With no menu open the list stays empty, which then shows up as a difference in the
        // caller's comparison.
        if (!menu) return rows;
        for (const MenuRow& row : Rows(*menu))
            if (!row.title.empty()) rows.emplace_back(row.title, row.enabled);
        return rows;
    }
    void OpenPartMenu(const TPoint<int>& at)
    {
        // The option key makes a right click open the menu; without it the right button would
        // start erasing.
        Hold(CtrlEvent::kOption);
        Drive().Move(at);
        Drive().RightClick(at);
        Hold(0);
    }
    void CloseMenu()
    {
        // Does nothing when no menu is open, so it can be called before the first one.
        if (auto menu = Root().GetOptionMenu(false, false, false, nullptr)) menu->Disappear();
    }
    // Selects parts given as track and index without using the mouse. The flags on all eight
    // tracks are cleared first, then the named ones set, and the page rebuilds its selected lists
    // from the flags at the end. Without that last call the commands would work on the old lists.
    // An index must exist, as it is not checked.
    void Select(std::initializer_list<std::pair<unsigned, size_t>> parts)
    {
        for (unsigned t = 0; t < 8; ++t)
            for (SongPart& part : m_page->GetWorkingTrack(t).GetAllParts()) part.SetSelectedInEditor(false);
        for (const auto& [t, i] : parts) m_page->GetWorkingTrack(t).GetAllParts()[i].SetSelectedInEditor(true);
        m_page->UpdateSelectedFromTracks(true);
    }
    // The pattern numbers of a track in part order, read from the sequencer, for tests where times
    // do not matter.
    std::vector<uint32_t> Patterns(unsigned track)
    {
        std::vector<uint32_t> out;
        for (const SongPart& p : Sequencer().GetSong().GetTrack(track)->GetAllPartsConst()) out.push_back(p.GetPattern());
        return out;
    }
    void Commit()
    {
        Settle();
        Settle();
    }
};

TEST_F(SongCommandsTest, ThePartMenuHoldsTheItemsOfItsStateAndTheQuantizeModeFollowsTheSetting)
{
    SetStandardSong();
    using Text = std::vector<std::pair<std::string, bool>>;
    // The rows found in any state of the menu. Editing needs a selection, pasting needs something
    // in the clipboard, and the last four are always enabled.
    const auto common = [](bool selection, bool clipboard) {
        return Text{{"Cut Parts", selection},
                    {"Copy Parts", selection},
                    {"Paste Parts", clipboard},
                    {"Delete Parts", selection},
                    {"Duplicate Parts", selection},
                    {"Quantize Parts (start)", selection},
                    {"Quantize Parts (start/end)", selection},
                    {"Quantize Mode", true},
                    {"Select All Parts", true},
                    {"Select Empty Parts", true},
                    {"Clear All Parts", true}};
    };
    // A menu opened on a part has two more rows at its end, which act on that part's pattern.
    Text onPart = common(true, false);
    onPart.insert(onPart.end(), {{"Edit Pattern", true}, {"Rename Pattern", true}});

    // Track 1 is free at beat 12, since D ends at 8. The click selects nothing but does set the
    // insert position, 12.4 snapped down to 12.
    OpenPartMenu(P(1, 12.4));
    EXPECT_EQ(MenuText(), common(false, false)) << "beside the parts, nothing selected";
    EXPECT_DOUBLE_EQ(m_page->GetInsertPosition(), 12.0) << "the insert position snapped from the point";
    CloseMenu();

    OpenPartMenu(P(0, 9));
    EXPECT_EQ(MenuText(), onPart) << "on a part";
    EXPECT_EQ(SelectedFlags(0), (std::vector<bool>{false, true, false}));
    ChooseByText("Copy Parts");
    EXPECT_FALSE(m_page->IsClipboardEmpty());
    Settle();
    EXPECT_TRUE(m_replaces.seen.empty()) << "copying sends nothing";

    // Parts on two tracks selected; the menu opened on one keeps them.
    Select({{0, 1}, {1, 0}});
    OpenPartMenu(P(1, 5));
    Text both = common(true, true);
    both.insert(both.end(), {{"Edit Pattern", true}, {"Rename Pattern", true}});
    EXPECT_EQ(MenuText(), both);
    EXPECT_EQ(SelectedFlags(0), (std::vector<bool>{false, true, false}));
    CloseMenu();

    OpenPartMenu(P(3, 5));
    EXPECT_EQ(MenuText(), common(false, true)) << "beside the parts, the clipboard full";
    // The submenu's checks follow the setting, and a choice writes it.
    for (int mode : {1, 0, 2})
    {
        SCOPED_TRACE(mode);
        CloseMenu();
        // Written before the menu opens, so the check marks of the new menu can be read against
        // this value.
        Options::WriteInteger(SString(OptionKeys::kOptionKeySongLastQuantizeMode), mode);
        OpenPartMenu(P(3, 5));
        VCtrl::CtrlOptionMenu* modes = SubmenuNamed(*OpenMenu(), "Quantize Mode");
        ASSERT_NE(modes, nullptr);
        const std::vector<MenuRow> rows = Rows(*modes);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].title, "Auto");
        EXPECT_EQ(rows[1].title, "Maintain Start Phase");
        EXPECT_EQ(rows[2].title, "Maintain Sync");
        // The stored number is the row's index, and just that row may be checked.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].checked, i == mode);
    }
    Choose(ItemNamed(*SubmenuNamed(*OpenMenu(), "Quantize Mode"), "Maintain Start Phase"));
    // The -1 is what a missing entry would give, so a 1 can only have been written by the choice.
    EXPECT_EQ(Options::ReadInteger(SString(OptionKeys::kOptionKeySongLastQuantizeMode), -1), 1);
    // Put back to 0, because the option is stored outside the page and would otherwise reach later
    // tests.
    Options::WriteInteger(SString(OptionKeys::kOptionKeySongLastQuantizeMode), 0);
}

TEST_F(SongCommandsTest, GoldenThePartMenuWithTheQuantizeModeOpen)
{
    SetStandardSong();
    OpenPartMenu(P(0, 9));
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenuItem* modes = ItemNamed(*menu, "Quantize Mode");
    ASSERT_NE(modes, nullptr);
    // Making the row the target opens its submenu, as hovering over it would, without waiting for
    // a pointer.
    menu->SetTargetItem(modes);
    ASSERT_NE(menu->GetOpenSubMenu(), nullptr) << "the submenu is open";
    Tick();
    EXPECT_TRUE(Snapshot("song-part-menu.png"));
    CloseMenu();
}

TEST_F(SongCommandsTest, MenuActionsChangeTheSongAsOneUndoStepEach)
{
    struct Row
    {
        // The menu text and the undo text are checked apart, since they differ: Cut Parts against
        // Cut parts, Clear All Parts against Clear Song.
        const char* item;
        std::vector<std::pair<unsigned, size_t>> selected;
        std::map<unsigned, TrackRows> after;
        std::string undo;
    };
    const PartRow A{0, 0, 4, 0}, C{0, 12, 4, 0}, D{0, 4, 4, 0};
    // Deleting takes one part from each of two tracks in a single step. Duplicating D, which
    // covers [4,8), puts the copy straight behind it at 8.
    const Row rows[] = {
        {"Delete Parts", {{0, 1}, {1, 0}}, {{0, {A, C}}, {1, {}}}, "Delete Parts"},
        {"Cut Parts", {{0, 1}}, {{0, {A, C}}}, "Cut parts"},
        {"Duplicate Parts", {{1, 0}}, {{1, {D, {0, 8, 4, 0}}}}, "Duplicate parts"},
        {"Clear All Parts", {}, {{0, {}}, {1, {}}, {2, {}}}, "Clear Song"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.item);
        SetStandardSong();
        const SongRows before = Song();
        SongRows expected = before;
        for (const auto& [t, parts] : row.after) expected[t] = parts;
        OpenPartMenu(P(3, 20));
        CloseMenu();
        Select({});
        for (const auto& [t, i] : row.selected) m_page->GetWorkingTrack(t).GetAllParts()[i].SetSelectedInEditor(true);
        m_page->UpdateSelectedFromTracks(true);
        // The menu is opened by a direct call with no part, so no click comes between the
        // selection made above and the command. The x is beat 20 at 16 pixels a beat, on the empty
        // track 3.
        m_page->ShowPartContextMenu(3, nullptr, TPoint<int>(16 * 20, m_page->GetBody(3)->GetRect().y));
        ChooseByText(row.item);
        Commit();
        EXPECT_EQ(Song(), expected);
        EXPECT_EQ(UndoTop(), row.undo);
        Undo();
        Commit();
        EXPECT_EQ(Song(), before) << "undone";
    }
}

TEST_F(SongCommandsTest, PatternSteppingAndSettingOverSelections)
{
    struct Row
    {
        const char* name;
        std::vector<uint32_t> patterns;
        int delta; // 0: set to `set`
        unsigned set;
        std::vector<uint32_t> after;
    };
    // Patterns run from 0 to 23. The selection moves as one block, so the part nearest the limit
    // decides: 2 and 20 stepped by 10 have room for only 3 and become 5 and 23. With one part
    // already at 23 neither moves. The empty part does not count towards the limit and is not in
    // the track read back.
    const Row rows[] = {
        {"up once", {3, 22}, 1, 0, {4, 23}},
        {"up at the top does nothing", {4, 23}, 1, 0, {4, 23}},
        {"down at the bottom does nothing", {0, 5}, -1, 0, {0, 5}},
        {"a big step is held to the range", {2, 20}, 10, 0, {5, 23}},
        {"down by two", {3, 9}, -2, 0, {1, 7}},
        {"an empty part stays out of the bounds and the step", {3, SongPart::kEmptyPattern}, 1, 0, {4}},
        {"set", {3, 22}, 0, 7, {7, 7}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<SongPart> parts;
        for (size_t i = 0; i < row.patterns.size(); ++i) parts.push_back(MakePart(row.patterns[i], 4.0 * i, 4));
        SetSong({{0, parts}});
        SetSong({{0, parts}});
        const int steps = UndoCount();
        m_page->SetAllPartsSelected(true);
        if (row.delta != 0)
            m_page->ChangePatternIDsByDelta(row.delta);
        else
            m_page->SetPatternIDs(row.set);
        Commit();
        // A step that changes nothing must leave no undo entry and send no message, so one flag
        // decides all the expectations below.
        const bool changes = row.after != row.patterns;
        EXPECT_EQ(Patterns(0), changes ? row.after : row.patterns);
        EXPECT_EQ(UndoCount(), steps + (changes ? 1 : 0));
        if (changes)
        {
            EXPECT_EQ(UndoTop(), "Change pattern IDs");
        }
        EXPECT_EQ(m_replaces.seen.size(), changes ? 1u : 0u);
    }
}

TEST_F(SongCommandsTest, CopiedPartsPasteAtTheInsertPositionAndAgainAfterTheLastPaste)
{
    // The same copy and paste under both modes; only the layout of the pasted parts and the insert
    // position after them differ.
    for (bool shuffle : {false, true})
    {
        SCOPED_TRACE(shuffle);
        m_port->PostMessageToSynth(MT::e_songSetShuffleMode, {-1, -1, -1, -1, -1, -1}, {SValue(shuffle)});
        Settle();
        // Track 0 has a gap from 12 to 16 and track 1 starts four beats later than track 0. Both
        // are needed to tell a block that keeps its shape from parts laid end to end.
        SetSong({{0, {MakePart(0, 8, 4), MakePart(1, 16, 2)}}, {1, {MakePart(0, 12, 4)}}});
        Select({{0, 0}, {0, 1}, {1, 0}});
        const int steps = UndoCount();
        m_page->OnCopyToClipboard();
        Settle();
        EXPECT_EQ(UndoCount(), steps) << "copying records nothing";
        EXPECT_TRUE(m_replaces.seen.empty());
        // Beat 32.2 snaps to 32. The earliest copied part starts at 8, so the block moves by 24: 8
        // goes to 32, 16 to 40, and 12 on track 1 to 36. With shuffle on both tracks start at 32
        // and the gap is gone.
        OpenPartMenu(P(3, 32.2));
        ChooseByText("Paste Parts");
        Commit();
        if (!shuffle)
        {
            // The block keeps its shape on its tracks.
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
                      (TrackRows{{0, 8, 4, 0}, {1, 16, 2, 0}, {0, 32, 4, 0}, {1, 40, 2, 0}}));
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (TrackRows{{0, 12, 4, 0}, {0, 36, 4, 0}}));
        }
        else
        {
            // Each track's parts end to end from the insert position.
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
                      (TrackRows{{0, 8, 4, 0}, {1, 16, 2, 0}, {0, 32, 4, 0}, {1, 36, 2, 0}}));
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (TrackRows{{0, 12, 4, 0}, {0, 32, 4, 0}}));
        }
        EXPECT_EQ(UndoTop(), "Paste parts");
        // The end of the last pasted part on any track: 40 + 2 without shuffle and 36 + 2 with it.
        // The insert position moves there, so a second paste follows on.
        const double end = shuffle ? 38.0 : 42.0;
        EXPECT_DOUBLE_EQ(m_page->GetInsertPosition(), end);
        m_page->OnPasteFromClipboard();
        Commit();
        const TrackRows track0 = PartsOf(*Sequencer().GetSong().GetTrack(0));
        ASSERT_GE(track0.size(), 6u);
        // Two original parts and two from the first paste come before it, so index 4 is the first
        // part of the second paste.
        EXPECT_DOUBLE_EQ(std::get<1>(track0[4]), end) << "the second paste lands after the first";
        // Two pastes were two steps, so two undos bring back the original track.
        Undo();
        Undo();
        Commit();
        EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)), (TrackRows{{0, 8, 4, 0}, {1, 16, 2, 0}}));
    }
    m_port->PostMessageToSynth(MT::e_songSetShuffleMode, {-1, -1, -1, -1, -1, -1}, {SValue(false)});
    Settle();
}

TEST_F(SongCommandsTest, DuplicateWithAndWithoutASelectionUnderBothModes)
{
    for (bool shuffle : {false, true})
    {
        SCOPED_TRACE(shuffle);
        m_port->PostMessageToSynth(MT::e_songSetShuffleMode, {-1, -1, -1, -1, -1, -1}, {SValue(shuffle)});
        Settle();
        SetSong({{0, {MakePart(0, 0, 4), MakePart(1, 8, 4)}}, {1, {MakePart(0, 4, 4)}}});
        // Only track 0 is selected, so its end at 12 counts and track 1 must stay as it is. The
        // copies start at 12: the second keeps its gap and lands on 20, or with shuffle follows
        // directly at 16.
        Select({{0, 0}, {0, 1}});
        m_page->OnDuplicate();
        Commit();
        EXPECT_EQ(UndoTop(), "Duplicate parts");
        if (!shuffle)
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
                      (TrackRows{{0, 0, 4, 0}, {1, 8, 4, 0}, {0, 12, 4, 0}, {1, 20, 4, 0}}));
        else
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
                      (TrackRows{{0, 0, 4, 0}, {1, 8, 4, 0}, {0, 12, 4, 0}, {1, 16, 4, 0}}));
        EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (TrackRows{{0, 4, 4, 0}}));

        // Nothing selected: the whole song after its end.
        SetSong({{0, {MakePart(0, 0, 4), MakePart(1, 8, 4)}}, {1, {MakePart(0, 4, 4)}}});
        // With an empty selection the command takes the song as a whole. It ends at 12, so D goes
        // from 4 to 16 and keeps its place in the block, or with shuffle starts at 12 like the
        // copies on track 0.
        Select({});
        m_page->OnDuplicate();
        Commit();
        if (!shuffle)
        {
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
                      (TrackRows{{0, 0, 4, 0}, {1, 8, 4, 0}, {0, 12, 4, 0}, {1, 20, 4, 0}}));
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (TrackRows{{0, 4, 4, 0}, {0, 16, 4, 0}}));
        }
        else
        {
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(0)),
                      (TrackRows{{0, 0, 4, 0}, {1, 8, 4, 0}, {0, 12, 4, 0}, {1, 16, 4, 0}}));
            EXPECT_EQ(PartsOf(*Sequencer().GetSong().GetTrack(1)), (TrackRows{{0, 4, 4, 0}, {0, 12, 4, 0}}));
        }
        // The insert position moves to the end of the copies: 20 + 4 without shuffle, 16 + 4 with
        // it.
        EXPECT_DOUBLE_EQ(m_page->GetInsertPosition(), shuffle ? 20.0 : 24.0);
    }
    m_port->PostMessageToSynth(MT::e_songSetShuffleMode, {-1, -1, -1, -1, -1, -1}, {SValue(false)});
    Settle();
}

TEST_F(SongCommandsTest, QuantisingInItsThreeModes)
{
    const double L = m_cycle;
    struct Row
    {
        const char* name;
        int mode;
        // Whether the end is snapped as well. The part covers 1.1 to 5.1: snapping only the start
        // leaves the end at 5.1 and the length at 4.1, snapping both gives 1 to 5 and a length of
        // 4.
        bool end;
        StepPattern::SyncMode sync;
        unsigned multiplier;
        PartRow after;
    };
    // Keeping in sync pays for the 0.1 beat the start moves forward with the phase, which becomes
    // the cycle less 0.1. At twice the tempo the cycle is half as long, hence L / 2 - 0.1. The
    // automatic mode follows the pattern: Sync and Gate keep in sync, Trigger keeps the start
    // phase.
    const Row rows[] = {
        {"start, keep the phase", EditorSongPanel::kQuantizeMaintainStartPhase, false, StepPattern::Sync, 1,
         {0, 1, 4.1, 0}},
        {"start and end, keep the phase", EditorSongPanel::kQuantizeMaintainStartPhase, true, StepPattern::Sync, 1,
         {0, 1, 4, 0}},
        {"keep in sync", EditorSongPanel::kQuantizeMaintainSync, true, StepPattern::Sync, 1, {0, 1, 4, L - 0.1}},
        {"auto, a Sync pattern", EditorSongPanel::kQuantizeAuto, true, StepPattern::Sync, 1, {0, 1, 4, L - 0.1}},
        {"auto, a Gate pattern", EditorSongPanel::kQuantizeAuto, true, StepPattern::Gate, 1, {0, 1, 4, L - 0.1}},
        {"auto, a Trigger pattern", EditorSongPanel::kQuantizeAuto, true, StepPattern::Trigger, 1, {0, 1, 4, 0}},
        {"keep in sync at twice the tempo", EditorSongPanel::kQuantizeMaintainSync, true, StepPattern::Sync, 2,
         {0, 1, 4, L / 2 - 0.1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Sync mode and tempo belong to the pattern and the engine, not to the part, so they are
        // set on the instrument before the part is quantised.
        m_torva->GetPattern(0, 0)->SetSyncMode(row.sync);
        m_torva->GetEngine(0)->SetTempoNumerator(row.multiplier);
        m_torva->GetEngine(0)->SetTempoDenominator(1);
        SetSong({{0, {MakePart(0, 1.1, 4)}}});
        m_page->SetAllPartsSelected(true);
        m_page->QuantizeSelectedParts(true, row.end, row.mode);
        // Quantising works on the page's lists only. This call commits them under the undo text,
        // as a menu command would.
        m_page->CompleteSongOperation(VFoundation::VString("Quantize Part starts"), false);
        Commit();
        const TrackRows parts = PartsOf(*Sequencer().GetSong().GetTrack(0));
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(std::get<1>(parts[0]), std::get<1>(row.after));
        // The start is snapped to a whole beat and compared exactly. Length and phase come from
        // sums with 1.1, which a double cannot hold exactly, so they get a small tolerance.
        EXPECT_NEAR(std::get<2>(parts[0]), std::get<2>(row.after), 1e-9);
        EXPECT_NEAR(std::get<3>(parts[0]), std::get<3>(row.after), 1e-9);
    }
    // The instrument goes back to the settings the next case assumes.
    m_torva->GetPattern(0, 0)->SetSyncMode(StepPattern::Sync);
    m_torva->GetEngine(0)->SetTempoNumerator(1);

    // Two adjacent Sync parts, the second follows the first's shift.
    SetSong({{0, {MakePart(0, 1.1, 3.9), MakePart(0, 5, 4)}}});
    // The first part ends at 5, just where the second begins. Moving the first start to 1 must not
    // push or pull the second one.
    m_page->SetAllPartsSelected(true);
    m_page->QuantizeSelectedParts(true, true, EditorSongPanel::kQuantizeAuto);
    m_page->CompleteSongOperation(VFoundation::VString("Quantize Part starts/ends"), false);
    Commit();
    const TrackRows parts = PartsOf(*Sequencer().GetSong().GetTrack(0));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(std::get<1>(parts[0]), 1.0);
    EXPECT_EQ(std::get<1>(parts[1]), 5.0) << "already on the grid";
    EXPECT_EQ(UndoTop(), "Quantize Part starts/ends");
}

TEST_F(SongCommandsTest, EditPatternSendsThreeMessagesInOrderAndTheEditorShowsThePatternPage)
{
    SetStandardSong();
    m_recorder.seen.clear();
    OpenPartMenu(P(1, 5));
    ChooseByText("Edit Pattern");
    Settle();
    Settle();
    std::vector<uint32_t> order;
    // Other messages may pass as well, so the two kinds of interest are picked out in the order
    // they arrived. The pattern must come last, after the engine it belongs to.
    for (const PostedMessage& m : m_recorder.seen)
        if (m.type == MT::e_selectEngine || m.type == MT::e_selectPattern) order.push_back(m.type);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.back(), static_cast<uint32_t>(MT::e_selectPattern));
    EXPECT_FALSE(m_page->IsVisibleWithParents()) << "the pattern page shows";
}

TEST_F(SongCommandsTest, RenameOpensTheFieldOnThePartAndTheTypedNameRenamesThePattern)
{
    SetStandardSong();
    // Taken before the rename opens: taking the field editor resets its handlers.
    VCtrl::CtrlPopupEditBox* box = Root().GetFieldEditor();
    ASSERT_NE(box, nullptr);
    // The driver types into the text field itself, so the box's platform field is taken as the
    // class this build puts there.
    auto& text = *static_cast<VCtrl::Torva2_TextField*>(box->GetPlatformField());
    OpenPartMenu(P(0, 9));
    ChooseByText("Rename Pattern");
    const TPoint<int> body = m_page->GetBody(0)->AbsoluteOffset();
    // B starts at beat 8, so the field must begin 8 * 16 = 128 pixels into the row.
    EXPECT_EQ(m_page->GetRenameRect().x, body.x + 8 * 16);
    EXPECT_EQ(m_page->GetRenameRect().y, body.y);
    EXPECT_EQ(m_page->GetRenameRect().width, 150);
    ASSERT_FALSE(text.IsHidden());
    VCtrl::TestSupport::FieldDriver keys(text);
    // Selects the old name, so the typed text replaces it instead of being added to it.
    keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
    keys.Type("Chorus");
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(text.IsHidden());
    Settle();
    Settle();
    // B is on track 0 and plays pattern 1, so that is the pattern that gets the new name.
    EXPECT_EQ(std::string(m_torva->GetPattern(0, 1)->GetNameOfPattern().CString()), "Chorus");

    // Near the view's right edge the field ends at the edge.
    const VCtrl::TRect<int> view = m_page->GetScrollView()->AbsRect();
    // A whole beat at least 40 and less than 56 pixels before the right edge of the view. A field
    // 150 wide does not fit there and has to move left.
    const double late = std::floor((view.width - 40) / kPPQ);
    SetSong({{0, {MakePart(0, late, 4)}}});
    m_page->ShowPatternRename(0, &m_page->GetWorkingTrack(0).GetAllParts()[0]);
    EXPECT_EQ(m_page->GetRenameRect().x + m_page->GetRenameRect().width, view.x + view.width);
    // Closes the field again, since this rename was opened only for its position and nothing is
    // typed into it.
    Root().HideFieldEditBox();
}

// --- the pattern chooser ------------------------------------------------------------

class SongPopupTest : public SongCommandsTest
{
protected:
    // Null until the chooser has been shown for the first time; the page then keeps it and only
    // hides it.
    EditorSongPatternPopupPanel* Popup() const { return m_page->GetPatternPopup(); }
    std::vector<PatternSelector::ESelectorState> KeyStates() const
    {
        std::vector<PatternSelector::ESelectorState> states;
        for (unsigned n = 0; n < 24; ++n)
        {
            const auto* key = dynamic_cast<const PatternSelector*>(Popup()->GetKey(n));
            // A key that is missing or of another class is reported as the current state. LightsOf
            // never gives that one, so the comparison fails instead of passing unnoticed.
            states.push_back(key ? key->GetSelectorState() : PatternSelector::kSelectorCurrent);
        }
        return states;
    }
    // The lights an engine's slots should show, one slot marked (24: none).
    std::vector<PatternSelector::ESelectorState> LightsOf(int engine, unsigned marked) const
    {
        std::vector<PatternSelector::ESelectorState> states;
        for (unsigned n = 0; n < 24; ++n)
        {
            const StepPattern* pattern = m_torva->GetPattern(engine, static_cast<int>(n));
            // The mark wins over the notes: a marked slot shows as marked whether it is filled or
            // empty. Any number from 24 up marks none.
            states.push_back(n == marked                         ? PatternSelector::kSelectorMarked
                             : pattern && !pattern->IsEmpty(false) ? PatternSelector::kSelectorFilled
                                                                   : PatternSelector::kSelectorEmpty);
        }
        return states;
    }
    // The chooser may not have been made yet, so that is tested before its visibility.
    bool PopupShown() const { return Popup() && Popup()->IsVisibleWithParents(); }
    // A pattern with one note in a slot of an engine.
    void Fill(int engine, unsigned slot)
    {
        // A pattern counts as filled as soon as one step is on. It is swapped straight into the
        // engine, without a message or an undo step, and the pattern it replaces is handed back in
        // old and dropped.
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(16);
        pattern->GetTrackPtr(0)->GetStep(0)->SetStepOn();
        VObjectRef<StepPattern> old;
        m_torva->GetEngine(engine)->SwapPattern(slot, pattern, old);
    }
    // A part of the root drawn at a scale: the root whole, then cut.
    ::testing::AssertionResult MatchesAround(const VCtrl::TRect<int>& r, float scale, const std::string& name)
    {
        // The rectangle is in the root's units while the image is in pixels, so the source of the
        // cut is scaled: at 2.0 a width of 200 means 400 pixels.
        const auto px = [scale](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * scale)); };
        VCtrl::OffscreenGraphicsContext whole;
        if (!whole.StartDrawing(static_cast<unsigned>(Root().Width()), static_cast<unsigned>(Root().Height()), scale, 0,
                                0))
            return ::testing::AssertionFailure() << "no bitmap";
        VCtrl::GraphicsContext& g = *whole.GetGraphicsContext();
        // Both update rectangles are set to the whole root, so the drawing is not limited to a
        // part of it.
        g.SetAbsoluteUpdateRect({0, 0, Root().Width(), Root().Height()});
        g.SetLocalUpdateRect({0, 0, Root().Width(), Root().Height()});
        Root().Draw(g);
        if (!whole.StopDrawing() || !whole.GetImage()) return ::testing::AssertionFailure() << "not drawn";
        VCtrl::OffscreenGraphicsContext cut;
        // Made at the same scale as the whole picture, so the cut copies pixel for pixel and is
        // not resampled.
        if (!cut.StartDrawing(static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), scale, 0, 0))
            return ::testing::AssertionFailure() << "no bitmap";
        cut.GetGraphicsContext()->DrawImage(*whole.GetImage(), {0, 0}, {r.width, r.height}, {px(r.x), px(r.y)},
                                            {px(r.width), px(r.height)});
        if (!cut.StopDrawing() || !cut.GetImage()) return ::testing::AssertionFailure() << "not cut";
        return VCtrl::TestSupport::MatchesGolden(*cut.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/song-editor", name);
    }
};

TEST_F(SongPopupTest, TheKeysLightTheSelectionsEngineAndMarkItsOnePattern)
{
    SetStandardSong();
    // Engine 3 is the current one: a selection over several tracks, or
    // none, shows its slots.
    m_port->PostMessageToSynth(MT::e_selectEngine, {2, -1, -1, -1, -1, -1}, {SValue(0)});
    Settle();
    Settle();
    ASSERT_EQ(m_torva->GetCurrentEngineIndex(), 2);
    // Different slots are filled on each of the three engines, so their rows of lights differ and
    // a chooser showing the wrong engine cannot match by chance.
    Fill(0, 1);
    Fill(0, 4);
    Fill(1, 2);
    Fill(2, 7);
    ASSERT_NE(LightsOf(0, 24), LightsOf(1, 24)) << "engines 1 and 2 must differ somewhere for the rows to tell";
    ASSERT_NE(LightsOf(0, 24), LightsOf(2, 24)) << "engines 1 and 3 must differ somewhere for the rows to tell";
    struct Row
    {
        const char* name;
        std::vector<std::pair<unsigned, size_t>> selected;
        int engine;
        unsigned marked;
    };
    // The names count from one and the numbers from zero: pattern 2 on track 1 is slot 1 of engine
    // 0. The engine shown follows the track when there is only one, otherwise it is the current
    // engine, 2. The mark needs one pattern common to the selection; 24 means no mark.
    const Row rows[] = {
        {"one part of pattern 2 on track 1", {{0, 1}}, 0, 1},
        {"two patterns on one track", {{0, 0}, {0, 1}}, 0, 24},
        {"one pattern on two tracks", {{0, 0}, {1, 0}}, 2, 0},
        {"one part on track 2", {{1, 0}}, 1, 0},
        {"nothing selected", {}, 2, 24},
    };
    EditorSongPatternPopupPanel* made = nullptr;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Select(std::initializer_list<std::pair<unsigned, size_t>>{});
        for (const auto& [t, i] : row.selected) m_page->GetWorkingTrack(t).GetAllParts()[i].SetSelectedInEditor(true);
        m_page->UpdateSelectedFromTracks(true);
        m_page->ShowPatternPopup(false, 0, TPoint<int>(300, 60));
        ASSERT_NE(Popup(), nullptr);
        if (!made) made = Popup();
        EXPECT_EQ(Popup(), made) << "made once and kept";
        EXPECT_TRUE(PopupShown());
        // While it is shown the chooser takes the mouse as the modal control. Hiding must give
        // that up, or the tracks would stay blocked.
        EXPECT_EQ(Root().GetModalCtrl(), Popup());
        EXPECT_EQ(KeyStates(), LightsOf(row.engine, row.marked));
        m_page->HidePatternPopup();
        EXPECT_FALSE(PopupShown());
        EXPECT_EQ(Root().GetModalCtrl(), nullptr);
    }
    // Keys past the array are ignored.
    Popup()->SetPatternState(24, EditorSongPatternPopupPanel::kCurrentChoice);
}

TEST_F(SongPopupTest, AKeyPressSetsThePatternAndAPressBesideTheKeysOnlyHides)
{
    SetStandardSong();
    // B and D on two tracks, so a single key press has to change both in one undo step.
    Select({{0, 1}, {1, 0}});
    // Opened below the tool row's button, above the page's other children.
    Drive().Click(At("SelectPatternButton"));
    ASSERT_TRUE(PopupShown());
    const VCtrl::Ctrl* button = m_page->GetChildWithName(SString("SelectPatternButton"), true);
    ASSERT_NE(button, nullptr);
    const TPoint<int> page = m_page->AbsoluteOffset();
    const VCtrl::TRect<int> under = button->AbsRect();
    EXPECT_EQ(Popup()->AbsRect().x, under.x);
    EXPECT_EQ(Popup()->AbsRect().y, under.y + under.height);
    EXPECT_EQ(Popup()->GetParent(), m_page);
    EXPECT_EQ(Popup()->GetZOrder(), EditorSongPanel::kPatternPopupZOrder);
    EXPECT_EQ(Root().GetModalCtrl(), Popup());

    const SongRows before = Song();
    const int steps = UndoCount();
    Drive().Click(RootDriver::CentreOf(*Popup()->GetKey(5)));
    Commit();
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Root().GetModalCtrl(), nullptr) << "the tracks take the mouse again";
    // Only the selected B changes from 1 to 5; A and C keep pattern 0. D on track 1 changes as
    // well.
    EXPECT_EQ(Patterns(0), (std::vector<uint32_t>{0, 5, 0}));
    EXPECT_EQ(Patterns(1), (std::vector<uint32_t>{5}));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoTop(), "Change pattern IDs");
    EXPECT_EQ(m_replaces.seen.size(), 1u);
    Undo();
    Commit();
    EXPECT_EQ(Song(), before);

    // Beside the keys on the chooser, and on a track outside it: hidden,
    // and nothing else happens (the track does not draw a part).
    const auto beside = [&] {
        // Two pixels inside the chooser's corner, on its frame and not on a key.
        const TPoint<int> o = Popup()->AbsoluteOffset();
        return TPoint<int>(o.x + 2, o.y + 2);
    };
    // The places are functions because the chooser's position can only be asked for once it is
    // shown again. A click at beat 20 of the empty track 3 would draw a part if it got through to
    // the track.
    for (const auto& where : std::vector<std::function<TPoint<int>()>>{beside, [&] { return P(3, 20); }})
    {
        Select({{0, 1}});
        // The position is given in the page's coordinates, so the page's own offset is taken off
        // the button's root position.
        m_page->ShowPatternPopup(false, 0, TPoint<int>(under.x - page.x, under.y + under.height - page.y));
        ASSERT_TRUE(PopupShown());
        const SongRows now = Song();
        m_replaces.seen.clear();
        Drive().Click(where());
        Commit();
        EXPECT_FALSE(PopupShown());
        EXPECT_EQ(Root().GetModalCtrl(), nullptr);
        EXPECT_EQ(Song(), now);
        EXPECT_TRUE(m_replaces.seen.empty());
    }

    // Near the view's right edge it moves left to end at the edge.
    const VCtrl::TRect<int> view = m_page->GetScrollView()->AbsRect();
    // Twenty pixels before the right edge is too near for the chooser's width, so its right side
    // must come to rest on the edge.
    m_page->ShowPatternPopup(false, 0, TPoint<int>(view.x + view.width - 20 - page.x, 100));
    EXPECT_EQ(Popup()->AbsRect().x + Popup()->Width(), view.x + view.width);
    m_page->HidePatternPopup();
}

TEST_F(SongPopupTest, GoldenThePatternPopupOverTheTracks)
{
    SetStandardSong();
    // Chosen: 2; with notes: 1, 4, 6, 9 and 17; the others empty.
    for (unsigned slot : {0u, 3u, 5u, 8u, 16u}) Fill(0, slot);
    // B plays pattern 1, which is the key marked as the chosen one.
    Select({{0, 1}});
    Drive().Click(At("SelectPatternButton"));
    ASSERT_TRUE(PopupShown());
    // The pointer on the chooser's frame, as a hand goes to the keys.
    const TPoint<int> frame = Popup()->AbsoluteOffset();
    Drive().Move({frame.x + 3, frame.y + 3});
    Tick();
    // The chooser with the tool row above it and the tracks around it.
    const VCtrl::TRect<int> at = Popup()->AbsRect();
    // Forty pixels more on each side bring the tool row and some of the tracks into the picture.
    const VCtrl::TRect<int> around(at.x - 40, at.y - 40, at.width + 80, at.height + 80);
    EXPECT_TRUE(MatchesAround(around, 1.0f, "song-pattern-popup.png"));
    // The same state drawn at twice the scale, compared with a picture of its own.
    EXPECT_TRUE(MatchesAround(around, 2.0f, "song-pattern-popup@2x.png"));
    m_page->HidePatternPopup();
}

} // namespace
} // namespace TorvaTest
