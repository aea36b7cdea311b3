// The song page on the real instrument, opened as the shell shows it, with
// the demo song loaded: the working tracks taken from the sequencer's
// echoes, the zoom kept in the sequencer, the rows, the grid metrics, the
// following of the playing position, the drawing of the ruler, loop,
// markers and parts, and the whole-song and single-track undo entries
// through the real undo manager.

#include "EditorPageBench.h"

#include "ColourContrast.h"
#include "CtrlLabel.h"
#include "CtrlScrollView.h"
#include "Defines.h"
#include "EditorSongPanel.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackHeaderPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "FlashingButton.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "PatternEditorBackingPanelStyle.h"
#include "Options.h"
#include "RecordingGraphicsContext.h"
#include "RootPicture.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SongPanelStyle.h"
#include "SongPartStyle.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "TimeInfo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

const std::string kDemoState = std::string(TORVA_DEMO_FOLDER) + "/Demo.torva";

using PartRow = std::tuple<uint32_t, double, double, double, bool>;

// The rows are compared exactly, doubles included, which suits tracks that are copied and not
// computed anew. Label and selection are left out, so selecting a part on the page does not make
// its track differ from the sequencer's.
std::vector<PartRow> Parts(const SongTrack& track)
{
    std::vector<PartRow> rows;
    for (const SongPart& p : track.GetAllPartsConst())
        rows.emplace_back(p.GetPattern(), p.GetStartTime(), p.GetLength(), p.GetPhase(), p.GetMute());
    return rows;
}

class SongPageTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only. Without this
        // check the set-up would go on with a half-built bench.
        if (HasFatalFailure()) return;
        m_page = OpenSongPage();
        ASSERT_NE(m_page, nullptr);
        ASSERT_NE(m_page->GetScrollView(), nullptr) << "the skin holds the track scroll view";
        ASSERT_NE(m_page->GetScrollPanel(), nullptr);
    }
    void LoadDemo()
    {
        // A failure here ends LoadDemo, not the test that called it.
        ASSERT_TRUE(m_torva->Serialize(SString(kDemoState.c_str()), true, false));
        Settle();
        Settle();
        // A load may show another page; the song page ticks only when shown.
        m_page = OpenSongPage();
        ASSERT_NE(m_page, nullptr);
    }
    SongSequencer& Sequencer() { return *m_torva->GetSongEditorDelegate(); }
    SongTrack& SongTrackOf(unsigned t) { return *Sequencer().GetSong().GetTrack(t); }
    MemoryManager& Memory() { return *m_torva->GetMemoryManager(); }
    void SetViewSize(int width, int height)
    {
        VCtrl::CtrlScrollView& view = *m_page->GetScrollView();
        view.SetRect(view.GetRect().x, view.GetRect().y, width, height);
    }
    void SetTimeSignature(uint32_t numerator, uint32_t denominator)
    {
        // The metre goes to the host's time info and to the instrument's own. The second makes it
        // count at once, as the tests read the grid without a tick in between; the first keeps the
        // host's answer the same if it is asked later.
        HostTime().timeSigNumerator = static_cast<int32_t>(numerator);
        HostTime().timeSigDenominator = static_cast<int32_t>(denominator);
        m_torva->GetTransportTimeInfo().SetNumerator(numerator);
        m_torva->GetTransportTimeInfo().SetDenominator(denominator);
    }
    VstTimeInfo& HostTime() { return m_host.TimeInfo(); }
    // The audio side, then the host's idle call: the editor's whole tick,
    // the pages' ticks with it.
    void Idle()
    {
        Settle();
        m_host.Dispatch(effEditIdle);
    }
    // The calls of one pass of `draw` over the update rectangle.
    static std::vector<RecordedCall> Record(VCtrl::Ctrl& control, const TRect<int>& update,
                                            RecordingGraphicsContext* keep = nullptr)
    {
        RecordingGraphicsContext local{VCtrl::TestSupport::FixedWidthTextMeasure()};
        // The local context dies with this call, so a test that wants CallsNamed or the measure
        // count afterwards passes its own in keep. Only the local one is given the fixed-width
        // measure here. The log is cleared first, so a context used twice holds just the last
        // pass.
        RecordingGraphicsContext& context = keep ? *keep : local;
        context.ClearLog();
        context.SetAbsoluteUpdateRect(update);
        context.SetLocalUpdateRect(update);
        control.Draw(context);
        return context.GetCalls();
    }
    static std::vector<std::string> Texts(const std::vector<RecordedCall>& calls)
    {
        std::vector<std::string> texts;
        for (const RecordedCall& call : calls)
            if (call.name == "DrawText") texts.push_back(call.text);
        return texts;
    }

    // A plain pointer that does not keep the page alive. LoadDemo sets it again, so references
    // taken from the page belong after the load.
    EditorSongPanel* m_page = nullptr;
};

// --- the working tracks --------------------------------------------------------------

TEST_F(SongPageTest, AfterTheRequestTheWorkingTracksAreTheDemoSongsAndEveryCarriedTrackGoesBack)
{
    LoadDemo();
    int filled = 0;
    for (unsigned t = 0; t < 8; ++t) filled += SongTrackOf(t).GetNumberOfParts() > 0;
    ASSERT_GE(filled, 1) << "the demo song has parts";
    // The load has already filled the working tracks. Emptying them makes sure that what is found
    // below came from the request.
    for (unsigned t = 0; t < 8; ++t) m_page->GetWorkingTrack(t).Clear();
    const int32_t free = Memory().GetAvailableSongTracks();

    m_page->PostMessagingInitialized();
    Settle();
    Settle();
    for (unsigned t = 0; t < 8; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(Parts(m_page->GetWorkingTrack(t)), Parts(SongTrackOf(t)));
        // The sizes add up to the track's count, so no part is missing from both lists.
        EXPECT_EQ(m_page->GetSelectedParts(t).size() + m_page->GetUnselectedParts(t).size(),
                  SongTrackOf(t).GetNumberOfParts())
            << "every part is in one of the lists";
    }
    EXPECT_DOUBLE_EQ(m_page->GetSongLength(), 64.0);
    EXPECT_EQ(Memory().GetAvailableSongTracks(), free) << "the eight carried tracks went back to the pool";

    // A track for an index above 7 changes nothing and still goes back.
    const std::vector<PartRow> before = Parts(m_page->GetWorkingTrack(7));
    VObjectRef<SongTrack> stray = Memory().PullSongTrack();
    ASSERT_TRUE(stray);
    stray->Clear();
    VObjectRef<VMessaging::Message> message = m_port->GetMessage(Message::TheClass());
    ASSERT_TRUE(message);
    message->SetMessageType(MT::e_songTrackChanged);
    message->SetMessageIndicies({9, -1, -1, -1, -1, -1});
    message->SetMessageValues({VFoundation::VValue(stray.get()), VFoundation::VValue(0), VFoundation::VValue(0)});
    // From here the test no longer holds the track, so its own reference cannot keep the track out
    // of the pool when the free ones are counted below.
    stray.reset();
    m_page->HandleMessage(message.get());
    m_port->DisposeOfMessage(message);
    Settle();
    EXPECT_EQ(Parts(m_page->GetWorkingTrack(7)), before);
    EXPECT_EQ(Memory().GetAvailableSongTracks(), free);

    // The heads name the engines; the current engine's head is selected.
    EXPECT_TRUE(m_page->GetHeader(0)->IsSelected());
    EXPECT_STREQ(m_page->GetHeader(0)->GetAppliedStyleName(), "SongTrackPanelSelectedStyle");
    EXPECT_STREQ(m_page->GetHeader(3)->GetAppliedStyleName(), "SongTrackPanelStyle1");
    EXPECT_EQ(m_page->GetScrollPanel()->GetSelectedTrack(), 0u);
}

// --- zoom ------------------------------------------------------------------------------

TEST_F(SongPageTest, ZoomRunsBetweenItsLimitsKeptInTheSequencerAndAReopenedPageShowsIt)
{
    struct Row
    {
        bool in;
        double ppq;
        bool inEnabled;
        bool outEnabled;
    };
    // From the new song's 16 pixels per quarter note.
    EXPECT_DOUBLE_EQ(Sequencer().GetEditorPixelsPerQN(), 16.0);
    // The rows are one run of presses, not separate cases: each starts from the zoom the row
    // before left. From 16, five presses in reach 512 and a sixth changes nothing; then eleven out
    // reach 0.25 and a twelfth stays there.
    const Row rows[] = {
        {true, 32, true, true},     {true, 64, true, true},     {true, 128, true, true}, {true, 256, true, true},
        {true, 512, false, true},   {true, 512, false, true},   {false, 256, true, true}, {false, 128, true, true},
        {false, 64, true, true},    {false, 32, true, true},    {false, 16, true, true},  {false, 8, true, true},
        {false, 4, true, true},     {false, 2, true, true},     {false, 1, true, true},   {false, 0.5, true, true},
        {false, 0.25, true, false}, {false, 0.25, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.ppq);
        FlashingButton* button = row.in ? m_page->GetZoomInButton() : m_page->GetZoomOutButton();
        ASSERT_NE(button, nullptr);
        // The event goes straight to the page, past the button, so it arrives even while the
        // button is disabled. The page itself must hold the limit.
        m_page->HandleControlEvent(VCtrl::CtrlEvent(button, VCtrl::CtrlEvent::eValueChanged));
        EXPECT_DOUBLE_EQ(Sequencer().GetEditorPixelsPerQN(), row.ppq);
        EXPECT_DOUBLE_EQ(Sequencer().GetEditorStartTimeQN(), 0.0);
        EXPECT_EQ(m_page->GetZoomInButton()->IsEnabled(), row.inEnabled);
        EXPECT_EQ(m_page->GetZoomOutButton()->IsEnabled(), row.outEnabled);
        // The floor is eight pixels' worth of time: 8 / 512 is 0.015625 quarter notes at the
        // closest zoom and 8 / 0.25 is 32 at the widest.
        EXPECT_DOUBLE_EQ(m_page->GetSnapFloor(), 8.0 / row.ppq);
    }
    // A click on the real button zooms too.
    Drive().ClickOn(*m_page->GetZoomInButton());
    Settle();
    EXPECT_DOUBLE_EQ(Sequencer().GetEditorPixelsPerQN(), 0.5);

    // Scrolled to quarter note 10 at 32 pixels, then a page made as the shell
    // makes it shows that zoom and edge.
    m_page->SetZoomAndStartTime(32.0, 10.0, false);
    // The origin is the content's offset in pixels, negative when scrolled right: 10 quarter notes
    // at 32 pixels give -320.
    EXPECT_EQ(m_page->GetScrollOrigin(), -320);
    VObjectRef<EditorSongPanel> again = EditorSongPanel::NewTyped();
    again->SetRect(m_page->GetRect());
    again->SetDelegate(m_torva);
    // No message or tick runs between this call and the checks, so the page has its zoom and edge
    // from the sequencer as soon as the delegates are set. The start time is read again at the end
    // to show that opening the page did not reset it.
    again->SetSongEditorDelegate(m_torva->GetSongEditorDelegate());
    EXPECT_DOUBLE_EQ(again->GetPixelsPerQN(), 32.0);
    EXPECT_EQ(again->GetScrollOrigin(), -320);
    EXPECT_DOUBLE_EQ(Sequencer().GetEditorStartTimeQN(), 10.0);
}

// --- rows and metrics -----------------------------------------------------------------

TEST_F(SongPageTest, TrackRowsFollowTheViewHeight)
{
    struct Row
    {
        int height;
        unsigned track;
    };
    // A row gets an eighth of the height under the 20-pixel ruler, rounded down and at least 5.
    // Height 67 leaves 47, or 5.875, so 5; 68 leaves 48, so 6; 420 leaves 400, so 50.
    for (const Row row : {Row{0, 5}, Row{67, 5}, Row{68, 6}, Row{420, 50}, Row{500, 60}})
    {
        SCOPED_TRACE(row.height);
        SetViewSize(800, row.height);
        m_page->ResizeTracks();
        EXPECT_EQ(m_page->GetTrackHeight(), row.track);
        const int h = static_cast<int>(row.track);
        EXPECT_EQ(m_page->GetHeader(7)->GetRect(), TRect<int>(0, 20 + 7 * h, m_page->GetHeader(7)->Width(), h));
        EXPECT_EQ(m_page->GetBody(7)->GetRect().y, 20 + 7 * h);
        EXPECT_EQ(m_page->GetBody(7)->Height(), h);
        // Follows the rows and not the view: with a view of height 0 the rows stay at 5 and the
        // panel is still 60 high.
        EXPECT_EQ(m_page->GetScrollPanel()->Height(), 20 + 8 * h);
        EXPECT_EQ(m_page->ConvertTrackIDToY(3), static_cast<unsigned>(20 + 3 * h));
    }
}

TEST_F(SongPageTest, ZoomLevelLineAndTextSpacingAndSnapFollowTheViewAndTheMetre)
{
    struct Row
    {
        uint32_t numerator, denominator;
        int width;
        int level, lines, numbers;
        double snap;
    };
    // At 16 pixels per quarter note.
    const Row rows[] = {
        {4, 4, 192, 0, 1, 1, 0.5},  // 3 bars: 8 pixels' worth
        {4, 4, 640, 1, 1, 1, 1.0},  // 10 bars: one beat
        {4, 4, 6400, 2, 2, 8, 8.0}, // 100 bars: 2 bars
        {3, 4, 480, 1, 1, 1, 1.0},  // 10 bars of 3
        {3, 4, 4800, 2, 2, 8, 6.0},
        {6, 8, 96, 0, 1, 1, 0.5}, // bars of 3 quarter notes, beats of an eighth
        {6, 8, 480, 1, 1, 1, 0.5},
        {0, 4, 640, 1, 1, 1, 1.0}, // no numerator: 4 beats a bar
        {4, 4, 4096, 2, 2, 8, 8.0}, // exactly 64 bars
        {4, 4, 4095, 2, 1, 4, 4.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.numerator) + "/" + std::to_string(row.denominator) + " at " +
                     std::to_string(row.width));
        SetTimeSignature(row.numerator, row.denominator);
        SetViewSize(row.width, 420);
        EXPECT_EQ(m_page->GetZoomLevel(), row.level);
        EXPECT_EQ(m_page->GetZoomBarLineSpacing(), row.lines);
        EXPECT_EQ(m_page->GetZoomBarTextSpacing(), row.numbers);
        EXPECT_DOUBLE_EQ(m_page->GetSnapQN(), row.snap);
        EXPECT_EQ(m_page->GetBeatsPerBar(), row.numerator == 0 ? 4u : row.numerator);
    }
}

// --- following -------------------------------------------------------------------------

TEST_F(SongPageTest, FollowingRecentresAPositionPastEitherEdgeAndLeavesOneInside)
{
    LoadDemo();
    ASSERT_TRUE(Sequencer().IsActive());
    // The option is written first and the message sent after it, so the option already has its new
    // value when the page handles the change.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), true);
    m_port->PostGlobalMessageToEditor(MT::e_updateFollowStateChanged, {});
    Settle();
    ASSERT_TRUE(m_page->IsFollowing());
    m_port->PostMessageToSynth(MT::e_songSetInternalLoopActive, {-1, -1, -1, -1, -1, -1}, {SValue(false)});
    Settle();
    m_page->SetZoomAndStartTime(64.0, 0.0, true);
    const int w = m_page->GetViewWidth();
    // Keeps half the view above 100 pixels, so a position one quarter note, or 64 pixels, right of
    // the middle is still inside in the second check below.
    ASSERT_GT(w, 200);
    HostTime().flags |= kVstTransportPlaying | kVstPpqPosValid;
    HostTime().tempo = 120.0;
    // Moves the host's position, runs one whole tick and gives the scroll origin that results. The
    // calls build on one another, as each starts from the origin the last one left.
    auto playAt = [&](double qn) {
        HostTime().ppqPos = qn;
        Idle();
        return m_page->GetScrollOrigin();
    };
    const double visible = w / 64.0;
    EXPECT_EQ(playAt(visible / 2.0), 0) << "inside: nothing moves";
    const double past = visible + 4.0;
    const int origin = playAt(past);
    // With a view of 800 pixels, 12.5 quarter notes are visible and the position is 16.5, at pixel
    // 1056. The origin becomes about -656, which puts pixel 1056 at 400. The tolerance of 3 covers
    // whole-pixel origins.
    EXPECT_NEAR(-origin + w / 2.0, 64.0 * past, 3.0) << "past the right edge: the position in the middle";
    EXPECT_EQ(playAt(past + 1.0), origin) << "inside again";
    // Quarter note 1 is at pixel 64, less than half a view from the start. Centring it would need
    // a positive origin, so it is held at 0.
    EXPECT_EQ(playAt(1.0), 0) << "before the left edge: back, clamped to the start";

    // While a gesture runs the view stays.
    m_page->SetOperation(1);
    // The position is past the right edge again and would move the view as before, but an
    // operation other than kOperationNone is set.
    EXPECT_EQ(playAt(past), 0);
    m_page->SetOperation(EditorSongPanel::kOperationNone);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), false);
    HostTime().flags &= ~kVstTransportPlaying;
}

TEST_F(SongPageTest, ADragScrollsByAQuarterOfTheDistanceAndReplaysTheMove)
{
    LoadDemo();
    m_page->SetZoomAndStartTime(64.0, 0.0, true);
    const int w = m_page->GetViewWidth();
    m_page->SetOperation(1);
    m_page->SetLastMouse({w + 100, 40}, 0);
    // Asks for a point 100 pixels right of the view. The request is only stored; the scrolling
    // happens in the tick that follows.
    m_page->ScrollToRange(w + 100, w + 100);
    const int moves = m_page->GetReplayedMoveCount();
    Idle();
    EXPECT_EQ(m_page->GetScrollOrigin(), -25) << "a quarter of 100";
    // Mouse positions are in content coordinates. The pointer stands still while the content moves
    // 25 pixels left beneath it, so x goes from w + 100 to w + 125.
    EXPECT_EQ(m_page->GetLastMouse().x, w + 125) << "the pointer names the content now under it";
    EXPECT_EQ(m_page->GetReplayedMoveCount(), moves + 1);
    // A ruler gesture scrolls without replaying the move.
    m_page->SetOperation(13);
    Idle();
    // The replayed move aimed at the content under the pointer, 100 past
    // the edge again.
    EXPECT_EQ(m_page->GetScrollOrigin(), -50) << "a quarter of the 100 the replayed move aimed at";
    EXPECT_EQ(m_page->GetReplayedMoveCount(), moves + 1);
    m_page->SetOperation(EditorSongPanel::kOperationNone);
}

// --- drawing ---------------------------------------------------------------------------

TEST_F(SongPageTest, TheRulerAtEachZoomLevelAndInEachMetre)
{
    EditorSongTrackScrollPanel& panel = *m_page->GetScrollPanel();
    struct Row
    {
        uint32_t numerator, denominator;
        int width;
        std::vector<std::string> first;
    };
    // At 16 pixels per quarter note 192 pixels are 3 bars, so each beat has a number. 640 are 10
    // bars, numbered by bar. 6400 are 100 bars, numbered every eighth: 1, 9, 17, 25.
    const Row rows[] = {
        {4, 4, 192, {"1.1", "1.2", "1.3", "1.4", "2.1"}},
        {3, 4, 144, {"1.1", "1.2", "1.3", "2.1"}},
        {0, 4, 192, {"1.1", "1.2", "1.3", "1.4", "2.1"}},
        {4, 4, 640, {"1", "2", "3", "4"}},
        {4, 4, 6400, {"1", "9", "17", "25"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.width);
        SetTimeSignature(row.numerator, row.denominator);
        SetViewSize(row.width, 420);
        const std::vector<std::string> texts = Texts(Record(panel, TRect<int>(0, 0, row.width, 420)));
        // Must hold before the next check, which takes that many texts from the front. Later texts
        // are not compared.
        ASSERT_GE(texts.size(), row.first.size());
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(row.first.size())),
                  row.first);
    }
    // 3/4 at level 0: bar-coloured lines on the first beat of each bar.
    SetTimeSignature(3, 4);
    SetViewSize(144, 420);
    const VObjectRef<VCtrl::CtrlStyle> grid = VCtrl::CtrlStyle::FindStyleWithName(SString("PatternBackPanelStyle"));
    ASSERT_TRUE(grid);
    const VCtrl::SColour bar = grid->GetColourAttribute(PatternEditorBackingPanelStyle::colGridBar);
    std::vector<float> barLines;
    RecordingGraphicsContext context;
    Record(panel, TRect<int>(0, 0, 144, 420), &context);
    // Lines sit on the pixel's middle.
    for (const RecordedCall& call : CallsNamed(context, "DrawLine"))
        if (call.colours.at(0) == bar && call.args.at(0) == call.args.at(2)) barLines.push_back(call.args.at(0));
    EXPECT_EQ(barLines, (std::vector<float>{0.5, 48.5, 96.5, 144.5}));
}

TEST_F(SongPageTest, TheLoopAndTheMarkersInEveryPlace)
{
    EditorSongTrackScrollPanel& panel = *m_page->GetScrollPanel();
    SetTimeSignature(4, 4);
    SetViewSize(640, 420);
    const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("SongPanelStyle"));
    ASSERT_TRUE(style);
    const VCtrl::SColour internal = style->GetColourAttribute(SongPanelStyle::colLoopInternal);
    const VCtrl::SColour outside = style->GetColourAttribute(SongPanelStyle::colLoopExternal);
    struct Row
    {
        double start, end;
        bool background;
        int dashes;
        std::vector<float> exterior; // x, width of each veil
    };
    // Quarter notes 4 to 8 are pixels 64 to 128, so the veils cover 0 to 64 and the 512 pixels
    // from 128 to 640. A loop from 30 to 50 ends at pixel 800, past the edge, and has a veil on
    // its left only.
    const Row rows[] = {
        {4, 8, true, 1, {0, 64, 128, 512}},    // inside, wide
        {4, 4.5, true, 0, {0, 64, 72, 568}},   // inside, narrow: no dashed line
        {30, 50, true, 1, {0, 480}},           // across the right edge
        {100, 104, false, 0, {0, 640}},        // wholly after: all of it veiled
    };
    m_port->PostMessageToSynth(MT::e_songSetInternalLoopActive, {-1, -1, -1, -1, -1, -1}, {SValue(true)});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.start);
        m_port->PostMessageToSynth(MT::e_songSetInternalLoopRange, {-1, -1, -1, -1, -1, -1},
                                   {SValue(row.start), SValue(row.end)});
        Settle();
        ASSERT_TRUE(Sequencer().IsLoopActive());
        ASSERT_FALSE(Sequencer().IsHostLoopEnabled());
        RecordingGraphicsContext context;
        Record(panel, TRect<int>(0, 0, 640, 420), &context);
        int backgrounds = 0;
        std::vector<float> veils;
        for (const RecordedCall& call : CallsNamed(context, "DrawRectSolid"))
        {
            if (call.colours.at(0) == internal)
            {
                ++backgrounds;
                const float xs = static_cast<float>(16 * row.start), xe = static_cast<float>(16 * row.end);
                // One pixel smaller than the loop on both sides: 4 to 8 gives x 65 and width 62.
                // The rectangle is not cut to the view, so 30 to 50 gives width 318 although the
                // view ends at 640.
                EXPECT_EQ(call.args, (std::vector<float>{xs + 1, 1, xe - xs - 2, 18}));
            }
            if (call.colours.at(0) == outside)
            {
                veils.push_back(call.args.at(0));
                veils.push_back(call.args.at(2));
            }
        }
        EXPECT_EQ(backgrounds, row.background ? 1 : 0);
        EXPECT_EQ(veils, row.exterior);
        int dashes = 0;
        // Counts the dashed lines low in the ruler. Lines are drawn on the pixel's middle, so
        // floor turns 17.5 into 17.
        for (const RecordedCall& call : CallsNamed(context, "DrawLine")) dashes += call.lineStyle == 2 && std::floor(call.args.at(1)) == 17;
        EXPECT_EQ(dashes, row.dashes);
    }

    // The host's cycle wins over the internal loop and takes its own colour.
    {
        const VCtrl::SColour host = style->GetColourAttribute(SongPanelStyle::colLoopHost);
        // The checks below tell the two loops apart by colour alone, so they would show nothing if
        // the skin gave both the same one.
        ASSERT_NE(host, internal);
        // Both flags are set, as the cycle must be active and its positions marked as valid.
        m_host.TimeInfo().flags |= kVstTransportCycleActive | kVstCyclePosValid;
        m_host.TimeInfo().cycleStartPos = 8.0;
        m_host.TimeInfo().cycleEndPos = 16.0;
        Settle();
        ASSERT_TRUE(Sequencer().IsHostLoopEnabled());
        RecordingGraphicsContext context;
        Record(panel, TRect<int>(0, 0, 640, 420), &context);
        std::vector<std::vector<float>> fills;
        for (const RecordedCall& call : CallsNamed(context, "DrawRectSolid"))
        {
            EXPECT_NE(call.colours.at(0), internal) << "no internal loop drawn under the host's";
            if (call.colours.at(0) == host) fills.push_back(call.args);
        }
        EXPECT_EQ(fills, (std::vector<std::vector<float>>{{16 * 8 + 1, 1, 16 * 8 - 2, 18}}));
        // Takes the host's cycle away again, so the marker checks below run without it.
        m_host.TimeInfo().flags &= ~(kVstTransportCycleActive | kVstCyclePosValid);
        Settle();
        ASSERT_FALSE(Sequencer().IsHostLoopEnabled());
    }

    // The position's line and triangle, and the draw marker of track 1.
    panel.SetSongPosition(10.0);
    panel.SetDrawMarkerPosition(2.0, 1);
    const VCtrl::SColour position = style->GetColourAttribute(SongPanelStyle::colPosition);
    const VCtrl::SColour marker = style->GetColourAttribute(SongPanelStyle::colDrawMarker);
    RecordingGraphicsContext context;
    Record(panel, TRect<int>(0, 0, 640, 420), &context);
    int positionLines = 0, markerLines = 0;
    for (const RecordedCall& call : CallsNamed(context, "DrawLine"))
    {
        if (call.colours.at(0) == position && std::floor(call.args.at(0)) == 160 && std::floor(call.args.at(2)) == 160 &&
            std::floor(call.args.at(1)) == 1)
            ++positionLines;
        if (call.colours.at(0) == marker && std::floor(call.args.at(0)) == 32) ++markerLines;
    }
    EXPECT_EQ(positionLines, 1);
    EXPECT_EQ(markerLines, 2);
    EXPECT_EQ(CallsNamed(context, "DrawPolyLineSolid").size(), 2u) << "the position's triangle and the marker's";

    // Only the moved position's strip is invalidated; an unchanged pixel nothing.
    const VCtrl::TPoint<int> a = At("TrackScrollView", 0.0f, 0.0f);
    const VCtrl::TPoint<int> b = At("TrackScrollView", 1.0f, 1.0f);
    const TRect<int> view(a.x, a.y, b.x - a.x, b.y - a.y);
    // Takes the pending root rectangles and keeps those that overlap the track view. Rectangles
    // that only touch its edge, or belong to other controls, do not count.
    auto overView = [&] {
        std::vector<TRect<int>> found;
        for (const TRect<int>& r : TakeRootRects())
            if (r.x < view.x + view.width && r.x + r.width > view.x && r.y < view.y + view.height &&
                r.y + r.height > view.y)
                found.push_back(r);
        return found;
    };
    Tick();
    // The result is dropped on purpose: this empties what the earlier changes left behind, so the
    // next call sees the position's move alone.
    overView();
    // 10.01 times 16 is 160.16, still pixel 160.
    panel.SetSongPosition(10.01);
    Tick();
    EXPECT_TRUE(overView().empty()) << "the same pixel";
    // The line goes from pixel 160 to 192. Even one rectangle over both places stays within the 60
    // allowed below, far less than the 640 of the view.
    panel.SetSongPosition(12.0);
    Tick();
    const std::vector<TRect<int>> rects = overView();
    ASSERT_FALSE(rects.empty());
    for (const TRect<int>& r : rects) EXPECT_LE(r.width, 60);
}

TEST_F(SongPageTest, PartsEmptyMissingNarrowAndOverSeveralCyclesAndTheCachedLabel)
{
    LoadDemo();
    m_page->SetZoomAndStartTime(16.0, 0.0, true);
    const StepPattern* pattern = m_torva->GetPattern(0, 0);
    ASSERT_NE(pattern, nullptr);
    ASSERT_FALSE(pattern->IsEmpty(false)) << "the demo's first pattern plays";
    const double M = pattern->GetPatternLengthInQN();
    ASSERT_GT(M, 0.0);
    EditorSongTrackBodyPanel& body = *m_page->GetBody(0);
    struct Row
    {
        const char* name;
        uint32_t pattern;
        double length, phase;
        int outlines;   // DrawRect calls
        int restarts;   // dotted edges inside the part
        bool label;
    };
    // The dotted edges are the pattern's restarts inside the part. 1.5 cycles restart once and
    // 3.25 three times. With a phase of a quarter, 2.5 cycles restart after 0.75 and 1.75; the
    // next would be at 2.75, past the end. The narrow part is 8 pixels wide and has no label.
    const Row rows[] = {
        {"pattern 25", 25, 8, 0, 1, 0, false},
        {"missing pattern", 9999, 8, 0, 0, 0, false},
        {"too narrow", 0, 0.5, 0, 2, 0, false},
        {"1.5 cycles, phase 0", 0, 1.5 * M, 0, 0, 1, true},
        {"3.25 cycles, phase 0", 0, 3.25 * M, 0, 0, 3, true},
        {"2.5 cycles, phase a quarter", 0, 2.5 * M, M / 4, 0, 2, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        VObjectRef<SongTrack> track = Memory().PullSongTrack();
        ASSERT_TRUE(track);
        track->Clear();
        SongPart part;
        part.Init(row.pattern, 4.0, row.length, 0.0);
        if (row.pattern == 9999) part.SetPattern(9999);
        part.SetPhase(row.phase);
        // Put straight into the list, so no engine is needed and no cutting rule applies.
        track->GetAllParts().push_back(part);
        m_page->UpdateTrack(0, track.get());
        // Guards the index 0 used further down when the label is read.
        ASSERT_EQ(m_page->GetUnselectedParts(0).size(), 1u);
        const int height = body.Height();
        RecordingGraphicsContext context;
        Record(body, TRect<int>(0, 0, body.Width(), height), &context);
        EXPECT_EQ(static_cast<int>(CallsNamed(context, "DrawRect").size()), row.outlines);
        int restarts = 0;
        for (const RecordedCall& call : CallsNamed(context, "DrawLine")) restarts += call.lineStyle == 2;
        EXPECT_EQ(restarts, row.restarts);
        EXPECT_EQ(!CallsNamed(context, "DrawText").empty(), row.label);
        if (row.label)
        {
            ASSERT_NE(m_page->GetUnselectedParts(0)[0].copy.GetLabel(), nullptr) << "the label is cached in the part";
            // The first draw worked out the label and stored it in the page's copy of the part, so
            // a second one should find it there. UpdateTrack gives the page new copies, hence one
            // such check per row.
            context.ResetMeasureCount();
            Record(body, TRect<int>(0, 0, body.Width(), height), &context);
            EXPECT_EQ(context.GetMeasureCount(), 0) << "a second draw measures no text";
        }
    }

    // A recording part over an unselected part: the part is drawn as its two
    // remainders around it.
    VObjectRef<SongTrack> track = Memory().PullSongTrack();
    track->Clear();
    SongPart part;
    part.Init(0, 0.0, 4 * M, 0.0);
    track->GetAllParts().push_back(part);
    m_page->UpdateTrack(0, track.get());
    // The part covers 0 to 4M and the recording M to 2M. What remains is 0 to M and 2M to 4M,
    // whose left edges at 16 pixels per quarter note are 0 and 32M.
    m_page->GetRecordingPart(0).Init(1, M, M, 0.0);
    body.ShowRecording(true);
    const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("SongPartStyle"));
    ASSERT_TRUE(style);
    const VCtrl::SColour fill = style->GetColourAttribute(SongPartStyle::colPart);
    RecordingGraphicsContext context;
    Record(body, TRect<int>(0, 0, body.Width(), body.Height()), &context);
    std::vector<float> fills;
    // The part's own colour keeps the recording part, which has another, out of the list.
    for (const RecordedCall& call : CallsNamed(context, "DrawRectSolid"))
        if (call.colours.at(0) == fill && call.args.at(1) == -1) fills.push_back(call.args.at(0));
    EXPECT_EQ(fills, (std::vector<float>{0, static_cast<float>(32 * M)})) << "left and right of the recording";
    m_page->GetRecordingPart(0).Clear();
    body.ShowRecording(false);
}

// --- undo ------------------------------------------------------------------------------

TEST_F(SongPageTest, AWholeSongEntryUndoesAClearAndItsRedoKeepsTheDescription)
{
    LoadDemo();
    std::vector<std::vector<PartRow>> demo;
    for (unsigned t = 0; t < 8; ++t) demo.push_back(Parts(SongTrackOf(t)));
    // The entry must be made before the clear, since it holds the song as it is at this moment.
    ASSERT_TRUE(m_page->SendSongToUndoManager(VString("Clear Song")));
    EXPECT_EQ(UndoTop(), "Clear Song");
    m_port->PostGlobalMessageToSynth(MT::e_songClearAll, {});
    Settle();
    Settle();
    // Both sides are checked: the sequencer's tracks are cleared by the message, the page's
    // working tracks by what comes back from the sequencer.
    for (unsigned t = 0; t < 8; ++t) EXPECT_EQ(SongTrackOf(t).GetNumberOfParts(), 0u);
    for (unsigned t = 0; t < 8; ++t) EXPECT_EQ(m_page->GetWorkingTrack(t).GetNumberOfParts(), 0u);

    Undo();
    Settle();
    for (unsigned t = 0; t < 8; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(Parts(SongTrackOf(t)), demo[t]);
        EXPECT_EQ(Parts(m_page->GetWorkingTrack(t)), demo[t]);
    }
    UndoManager& undo = *m_torva->GetUndoManager();
    ASSERT_EQ(undo.GetNumRedoSteps(), 1);
    EXPECT_EQ(undo.GetRedoDescription(0).StdString(), "Clear Song");
    // The song is empty again after the redo, so the undo must have kept the cleared state before
    // it put the old one back.
    Redo();
    Settle();
    for (unsigned t = 0; t < 8; ++t) EXPECT_EQ(SongTrackOf(t).GetNumberOfParts(), 0u);
}

TEST_F(SongPageTest, HundredsOfWholeSongEditsLeaveThePoolsAsFullAsTheHistoryAllows)
{
    // Entries the history drops were never fired: their messages and the
    // tracks they carry go home, so the pools never run dry however long
    // the session.
    LoadDemo();
    // Takes the place of the real dialogs for this test and records the alerts, so the check for
    // none below can be made.
    VCtrl::ScriptedDialogs dialogs;
    Settle();
    // HoldPool takes the free messages and gives their number; ReleasePools puts them back, and
    // without it the edits below would find the pool empty.
    const size_t free = HoldPool(Message::TheClass());
    ReleasePools();
    for (int i = 0; i < 400; ++i)
    {
        ASSERT_TRUE(m_page->SendSongToUndoManager(VString("Clear Song"))) << i;
        Settle(); // one edit a tick, as a hand makes them; the tick tops the track pool up
    }
    Settle();
    EXPECT_TRUE(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
    EXPECT_EQ(UndoTop(), "Clear Song");
    const int held = UndoCount();
    ASSERT_GT(held, 0);
    const size_t freeAfter = HoldPool(Message::TheClass());
    ReleasePools();
    // An entry holds eight messages, one per track. With 10 entries in the history, 80 messages
    // are missing from the pool; anything more would have been lost by an entry that was dropped.
    EXPECT_EQ(freeAfter + 8 * static_cast<size_t>(held), free) << "only the history holds messages";
    m_port->PostGlobalMessageToSynth(MT::e_songClearAll, {});
    Settle();
    Settle();
    // Shows that dropping the old entries took nothing from the newest one, which still carries
    // its tracks.
    Undo();
    Settle();
    EXPECT_GT(SongTrackOf(0).GetNumberOfParts(), 0u) << "the newest entry still restores";
}

TEST_F(SongPageTest, ASingleTrackEntryRestoresItsTrackAndTrackEightGivesNone)
{
    LoadDemo();
    const std::vector<PartRow> demo = Parts(SongTrackOf(0));
    ASSERT_FALSE(demo.empty());
    const int32_t free = Memory().GetAvailableSongTracks();
    // The tracks are 0 to 7, so 8 is the first index out of range. It must be turned down before a
    // track is pulled, which the unchanged count shows.
    EXPECT_FALSE(m_page->GetTrackStateAsUndoMessage(8));
    EXPECT_EQ(Memory().GetAvailableSongTracks(), free) << "no pool touched";

    VObjectRef<UndoObject> entry = m_page->GetTrackStateAsUndoMessage(0);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->IsKindOfClass(MultiMessageUndoObject::TheClass()));
    EXPECT_EQ(entry->GetDescription().StdString(), "Edited song parts");
    // Renamed before it is added; the redo entry at the end must carry this text and not the
    // default one.
    entry->SetDescription(SString("Erase parts"));
    ASSERT_TRUE(m_torva->GetUndoManager()->AddUndoObject(entry));
    m_port->PostGlobalMessageToSynth(MT::e_songClearAll, {});
    Settle();
    Settle();
    EXPECT_EQ(SongTrackOf(0).GetNumberOfParts(), 0u);
    Undo();
    Settle();
    EXPECT_EQ(Parts(SongTrackOf(0)), demo);
    EXPECT_EQ(Parts(m_page->GetWorkingTrack(0)), demo);
    EXPECT_EQ(m_torva->GetUndoManager()->GetRedoDescription(0).StdString(), "Erase parts");
}

TEST_F(SongPageTest, AnEmptySongTrackPoolAlertsOnceAndTheEditGoesAheadEachFailureTraced)
{
    LoadDemo();
    VCtrl::ScriptedDialogs dialogs;
    const int steps = UndoCount();
    // Takes the free song tracks so the next pull fails. A count of zero would mean the pool was
    // empty before the test touched it.
    ASSERT_GT(HoldSongTracks(), 0u);
    testing::internal::CaptureStderr();
    // True here means that the edit may go on, not that an entry was stored: the undo count stays
    // the same.
    EXPECT_TRUE(m_page->SendSongToUndoManager(VString("Clear Song"))) << "the edit goes ahead";
    const std::string whole = testing::internal::GetCapturedStderr();
    EXPECT_EQ(UndoCount(), steps) << "nothing recorded";
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, Defines::kUndoFailureText);

    struct Row
    {
        const char* name;
        std::function<void()> fail;
        const char* trace;
    };
    // The order matters. The first two rows need the song tracks still held. The last gives them
    // back and takes the messages instead, so that the tracks can be had and the failure comes
    // from the message pool; it must stay last.
    const Row rows[] = {
        {"whole song, no song track", [&] { EXPECT_FALSE(m_page->GetSongStateAsUndoMessage()); },
         "Error: failure to allocate multi undo sub song track\n"},
        {"one track, no song track", [&] { EXPECT_FALSE(m_page->GetTrackStateAsUndoMessage(2)); },
         "Error: failure to allocate multi undo sub song track\n"},
        {"whole song, no message",
         [&] {
             ReleaseSongTracks();
             HoldPool(Message::TheClass());
             EXPECT_FALSE(m_page->GetSongStateAsUndoMessage());
         },
         "Error: failure to allocate multi undo sub message\n"},
    };
    EXPECT_NE(whole.find("Error: failure to allocate multi undo sub song track\n"), std::string::npos);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // GoogleTest allows one capture of stderr at a time, so each one is read back before the
        // next begins.
        testing::internal::CaptureStderr();
        row.fail();
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find(row.trace), std::string::npos) << trace;
    }
    // One alert from the edit above and one from each of the three rows make four.
    EXPECT_EQ(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).size(), 1u + std::size(rows));
    ReleasePools();
}

// --- drops, skins ----------------------------------------------------------------------

TEST_F(SongPageTest, ThePageTakesNoDropsAndTracesANullObject)
{
    EditorSongTrackBodyPanel& body = *m_page->GetBody(2);
    // A real object of an ordinary class: the page must turn it down by itself, apart from the
    // null case, which has its own traces below.
    VObjectRef<VString> object = VFoundation::MakeRef<VString>(SString("x"));
    EXPECT_FALSE(body.CanAcceptDraggedObject(nullptr, object.get()));
    EXPECT_FALSE(body.OnDroppedObject({1, 1}, 0, object.get(), nullptr));
    EXPECT_FALSE(body.DragMove(nullptr, object.get(), {1, 1}, 0));
    EXPECT_FALSE(body.DragEnter(nullptr, object.get(), {1, 1}, 0));
    EXPECT_FALSE(body.DragExit(nullptr, object.get()));
    struct Row
    {
        const char* name;
        std::function<void()> call;
        const char* trace;
    };
    // The two questions, accept and cursor, trace a dragged object, while drop and move trace a
    // dropped one, so the texts differ by row. The capture is searched, not compared whole.
    const Row rows[] = {
        {"accept", [&] { body.CanAcceptDraggedObject(nullptr, nullptr); },
         "Error: NULL dragged object received in song panel\n"},
        {"cursor", [&] { EXPECT_EQ(body.GetDragCursor(nullptr, nullptr), nullptr); },
         "Error: NULL dragged object received in song panel\n"},
        {"drop", [&] { body.OnDroppedObject({1, 1}, 0, nullptr, nullptr); },
         "Error: NULL dropped object received in song panel\n"},
        {"move", [&] { body.DragMove(nullptr, nullptr, {1, 1}, 0); },
         "Error: NULL dropped object received in song panel\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStderr();
        row.call();
        EXPECT_NE(testing::internal::GetCapturedStderr().find(row.trace), std::string::npos);
    }
}

TEST_F(SongPageTest, TheSkinsHoldEveryControlThePageConnectsAndTheStylesTheirRanges)
{
    for (const char* name :
         {"TrackScrollView", "BlackoutPanel", "EraseButton", "ClearAllButton", "DuplicateButton", "ZoomInButton",
          "ZoomOutButton", "PartPrevPatternButton", "PartNextPatternButton", "PartSelectPatternButton",
          "PrevPatternButton", "NextPatternButton", "SelectPatternButton", "HorizontalScrollBar", "TrackHeaderPanel"})
        EXPECT_NE(m_page->GetChildWithName(SString(name), true), nullptr) << name;
    EXPECT_FALSE(m_page->GetChildWithName(SString("PartPrevPatternButton"), true)->IsVisible());
    for (unsigned t = 0; t < 8; ++t) EXPECT_NE(m_page->GetHeader(t)->GetLabel(), nullptr);

    unsigned first = 0, end = 0;
    // The end is one past the last attribute: 32 to 37 covers 32 to 36, and 36 is the last name
    // looked up below. For the panel style the end is 39 and the last is 38.
    SongPartStyle().GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 37u);
    SongPanelStyle().GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 39u);
    EXPECT_STREQ(SongPartStyle().GetAttributeInformation(36), "colEmpty");
    EXPECT_STREQ(SongPanelStyle().GetAttributeInformation(38), "colLoopExternal");
    for (const char* name : {"SongTrackPanelStyle0", "SongTrackPanelStyle1", "SongTrackPanelSelectedStyle",
                             "SongTrackPanelPreviewingStyle", "SongBodyPanelStyle", "SongPartStyle", "SongPanelStyle",
                             "SongTimelineStyle", "PatternBackPanelStyle"})
        EXPECT_TRUE(VCtrl::CtrlStyle::FindStyleWithName(SString(name))) << name;
    // A style of the right name but another class would pass the lookup above, yet its colours
    // from 32 up would not be the ones the page asks for.
    EXPECT_TRUE(VCtrl::CtrlStyle::FindStyleWithName(SString("SongPartStyle"))->IsKindOfClass(SongPartStyle::TheClass()));
    EXPECT_TRUE(VCtrl::CtrlStyle::FindStyleWithName(SString("SongPanelStyle"))->IsKindOfClass(SongPanelStyle::TheClass()));
}

// --- layout and legibility ------------------------------------------------------------

// The colour a pixel of a drawn picture holds (opaque here).
VCtrl::SColour PixelAt(const VCtrl::VImage& image, int x, int y)
{
    // The pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x00204060 gives
    // 32, 64, 96. The top byte is ignored and the colour is made opaque.
    const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return VCtrl::SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>(p & 0xFF), 255);
}

// The best contrast inside `r` against the pixel `ground`: legible text
// reaches 4.5 somewhere in its box.
double BestContrast(const VCtrl::VImage& image, const TRect<int>& r, const VCtrl::SColour& ground)
{
    // 1.0 is the lowest contrast there is, so an empty rectangle gives 1.0 and fails the check.
    // The best pixel is taken because the edges of smoothed letters blend into the ground and read
    // lower than the strokes.
    double best = 1.0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            best = std::max(best, VCtrl::Contrast(ground, PixelAt(image, x, y)));
    return best;
}

bool Within(const TRect<int>& inner, const TRect<int>& outer)
{
    // Shared edges count as inside. Both rectangles must be in the same coordinates.
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Every shown control under `control` whole inside its parent and not
// empty; what the track view scrolls is wider than the view by design.
void CollectCutOff(const VCtrl::Ctrl& control, std::vector<std::string>& faults)
{
    if (dynamic_cast<const VCtrl::CtrlScrollView*>(&control)) return;
    for (const auto& child : control.Children())
    {
        if (!child || !child->IsVisible()) continue;
        // A child's rectangle is relative to its parent, so the parent counts as starting at 0, 0
        // whatever its own place is. Hidden children are skipped together with all they hold.
        if (!Within(child->GetRect(), TRect<int>(0, 0, control.Width(), control.Height())) || child->Width() <= 0 ||
            child->Height() <= 0)
            faults.push_back(std::string(child->GetName().CString()) + " in " + control.GetName().CString());
        CollectCutOff(*child, faults);
    }
}

// From the smallest editor to twice the default: the page fills its tab
// panel, every control sits whole inside it, the eight rows and the ruler
// fit the view with the heads beside them; and the text reads at 4.5:1 on
// what is drawn under it: the track names in each look (selected, at rest,
// previewing), the ruler's numbers, and the part labels on unselected,
// selected and recording parts.
TEST_F(SongPageTest, ThePageLaysOutInsideItselfAndItsTextStaysLegibleAtEveryEditorSize)
{
    LoadDemo();
    using VCtrl::Contrast;
    using VCtrl::kLegibleContrast;
    const VObjectRef<VCtrl::CtrlStyle> parts = VCtrl::CtrlStyle::FindStyleWithName(SString("SongPartStyle"));
    const VObjectRef<VCtrl::CtrlStyle> timeline = VCtrl::CtrlStyle::FindStyleWithName(SString("SongTimelineStyle"));
    ASSERT_TRUE(parts);
    ASSERT_TRUE(timeline);
    const VCtrl::SColour text = parts->GetColourAttribute(VCtrl::CtrlStyle::colText);
    const VCtrl::SColour altText = parts->GetColourAttribute(VCtrl::CtrlStyle::colAltText);
    EXPECT_GE(Contrast(text, parts->GetColourAttribute(SongPartStyle::colPart)), kLegibleContrast) << "a part";
    EXPECT_GE(Contrast(altText, parts->GetColourAttribute(SongPartStyle::colSelected)), kLegibleContrast)
        << "a selected part";
    EXPECT_GE(Contrast(text, parts->GetColourAttribute(SongPartStyle::colRecording)), kLegibleContrast)
        << "a recording part";

    struct Size
    {
        int width, height;
    };
    for (const Size size : {Size{1150, 650}, Size{1400, 850}, Size{2800, 1700}})
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        m_torva->sizeWindow(size.width, size.height);
        Settle();
        ASSERT_EQ(Root().Width(), size.width);
        const VCtrl::Ctrl* tabs = m_page->GetParent();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(m_page->GetRect(), TRect<int>(0, 0, tabs->Width(), tabs->Height())) << "the page fills its tab";
        std::vector<std::string> faults;
        CollectCutOff(*m_page, faults);
        EXPECT_TRUE(faults.empty()) << "cut off: " << ::testing::PrintToString(faults);

        const VCtrl::CtrlScrollView& view = *m_page->GetScrollView();
        const int rows = static_cast<int>(m_page->GetTrackHeight());
        EXPECT_GE(rows, 5);
        EXPECT_LE(EditorSongPanel::kTimelineHeight + 8 * rows, view.Height()) << "the eight rows fit the view";
        // Together with the line above this pins the row height: eight rows fit, and the space
        // left over is less than one more row. In a view of 420, rows of 50 need exactly 420,
        // while nine would need 470.
        EXPECT_GT(EditorSongPanel::kTimelineHeight + 9 * rows, view.Height()) << "and fill it";
        EXPECT_EQ(m_page->GetScrollPanel()->Height(), EditorSongPanel::kTimelineHeight + 8 * rows);
        for (unsigned t = 0; t < 8; ++t)
        {
            SCOPED_TRACE(t);
            const EditorSongTrackHeaderPanel& head = *m_page->GetHeader(t);
            const EditorSongTrackBodyPanel& body = *m_page->GetBody(t);
            EXPECT_TRUE(Within(head.GetRect(), TRect<int>(0, 0, head.GetParent()->Width(), head.GetParent()->Height())));
            // The head and the body have different parents, so their own rectangles cannot be
            // compared. The head's place is first taken relative to the view.
            EXPECT_EQ(head.AbsRect().y - view.AbsRect().y, body.GetRect().y) << "each head beside its row";
            EXPECT_EQ(head.Height(), body.Height());
            EXPECT_EQ(body.Width(), m_page->GetScrollPanel()->Width());
        }

        // Row 1 selected, row 3 previewing, the rest at rest; the second
        // part of row 1 selected; a recording part on row 2.
        m_page->SetZoomAndStartTime(16.0, 0.0, true);
        std::vector<SongPart>& first = m_page->GetWorkingTrack(0).GetAllParts();
        ASSERT_GE(first.size(), 2u);
        // The selection of the size before is still there in the second and third round, so it is
        // cleared first.
        for (SongPart& part : first) part.SetSelectedInEditor(false);
        first[1].SetSelectedInEditor(true);
        // The flags were changed in the track itself. The selected and unselected lists, read
        // further down, are built from them by this call.
        m_page->UpdateSelectedFromTracks(true);
        m_page->GetHeader(2)->SetPreviewing(true);
        Tick();
        const VObjectRef<VCtrl::VImage> picture = DrawRoot(Root(), Root().Width(), Root().Height());
        ASSERT_TRUE(picture);
        // Reset after the picture is made, so the picture shows the previewing look and the next
        // size starts at rest.
        m_page->GetHeader(2)->SetPreviewing(false);

        for (unsigned t : {0u, 1u, 2u})
        {
            SCOPED_TRACE(std::string("the name of track ") + std::to_string(t + 1));
            const VCtrl::CtrlLabel* label = m_page->GetHeader(t)->GetLabel();
            ASSERT_NE(label, nullptr);
            const TRect<int> r = label->AbsRect();
            // Inside the head's border, which is two pixels wide when lifted.
            const VCtrl::SColour ground = PixelAt(*picture, r.x + 3, r.y + 3);
            // Four pixels are taken off on all sides, so the border of the head cannot pass for
            // legible text.
            EXPECT_GE(BestContrast(*picture, TRect<int>(r.x + 4, r.y + 4, r.width - 8, r.height - 8), ground),
                      kLegibleContrast);
        }

        // The first bar's number at the ruler's left: its ground between
        // the bar's line and the next beat's, above the text.
        const TRect<int> strip = m_page->GetScrollPanel()->AbsRect();
        const int x0 = strip.x + static_cast<int>(m_page->ConvertQNToX(0.0));
        const VCtrl::SColour rulerGround = PixelAt(*picture, x0 + 12, strip.y + 1);
        EXPECT_GE(Contrast(timeline->GetColourAttribute(VCtrl::CtrlStyle::colText), rulerGround), kLegibleContrast)
            << "the ruler's numbers";
        EXPECT_GE(BestContrast(*picture, TRect<int>(x0 + 3, strip.y + 3, 9, 10), rulerGround), kLegibleContrast)
            << "the first bar's number as drawn";

        // The label of the selected part and of the first unselected one,
        // read on the part's own fill as drawn.
        for (const SongPartSelection* entry :
             {&m_page->GetSelectedParts(0).at(0), &m_page->GetUnselectedParts(0).at(0)})
        {
            const EditorSongTrackBodyPanel& body = *m_page->GetBody(0);
            ASSERT_NE(entry->copy.GetLabel(), nullptr) << "the part was labelled";
            const TRect<int> r = body.GetPartRect(&entry->copy);
            // GetPartRect is relative to the body, so the body's own place is added before pixels
            // of the whole picture are read.
            const TRect<int> abs(body.AbsRect().x + r.x, body.AbsRect().y, r.width, body.Height());
            // A part that runs past the right edge of the view is not wholly in the picture, and
            // the pixels there belong to something else, so it is passed over.
            if (abs.x + abs.width > view.AbsRect().x + view.Width()) continue;
            const VCtrl::SColour ground = PixelAt(*picture, abs.x + 4, abs.y + abs.height / 2);
            // Selected parts write their label in the alternative text colour and the others in
            // the normal one; the same choice is made here.
            EXPECT_GE(Contrast(entry->copy.IsSelectedInEditor() ? altText : text, ground), kLegibleContrast)
                << "a part label's colour on the part as drawn";
            EXPECT_GE(BestContrast(*picture, TRect<int>(abs.x + 3, abs.y + 6, abs.width - 6, abs.height - 12), ground),
                      kLegibleContrast)
                << "a part label as drawn";
        }
    }
    // Back to the default size, half of the largest one tried.
    m_torva->sizeWindow(1400, 850);
    Settle();
}

// --- golden ----------------------------------------------------------------------------

TEST_F(SongPageTest, GoldenTheDemoSongWithASelectionTheLoopAndTheMarkers)
{
    LoadDemo();
    m_page->SetZoomAndStartTime(16.0, 0.0, true);
    // A selection: the third part of track 1.
    ASSERT_GE(m_page->GetWorkingTrack(0).GetAllParts().size(), 3u);
    // Index 2 is the third part, which the check above makes sure exists. The flag shows on the
    // page once the lists are rebuilt below.
    m_page->GetWorkingTrack(0).GetAllParts()[2].SetSelectedInEditor(true);
    m_page->UpdateSelectedFromTracks(true);
    m_port->PostMessageToSynth(MT::e_songSetInternalLoopRange, {-1, -1, -1, -1, -1, -1}, {SValue(16.0), SValue(32.0)});
    m_port->PostMessageToSynth(MT::e_songSetInternalLoopActive, {-1, -1, -1, -1, -1, -1}, {SValue(true)});
    Settle();
    // At 16 pixels per quarter note the loop runs from 256 to 512, the position is at 320 inside
    // it, the marker at 640 after it and the rubber band starts at 700, so none of them hides
    // another.
    m_page->GetScrollPanel()->SetSongPosition(20.0);
    m_page->GetScrollPanel()->SetDrawMarkerPosition(40.0, 5);
    m_page->GetScrollPanel()->SetRubberBandRect({700, 200}, {820, 300});
    Tick();
    EXPECT_TRUE(Snapshot("song-page.png"));
}

// The ruler strip at each zoom level, one above the other: beats with their
// snap lines at 128 pixels per quarter note, bars with beat lines at 16,
// numbered every 8 bars with lines every 2 at 2.
TEST_F(SongPageTest, GoldenTheRulerAtItsThreeZoomLevels)
{
    SetTimeSignature(4, 4);
    SetViewSize(900, 420);
    // The ruler is 20 pixels high, which leaves a gap of 4 under each strip.
    constexpr int kStrip = 24;
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(900, 3 * kStrip, 1.0f, 0, 0));
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    const VObjectRef<VCtrl::CtrlStyle> page = VCtrl::CtrlStyle::FindStyleWithName(SString("SongPageStyle"));
    ASSERT_TRUE(page);
    // Paints the whole picture first, so the gaps between the strips have a known colour in the
    // comparison.
    g.DrawRectSolid(0, 0, 900, 3 * kStrip, page->GetColourAttribute(VCtrl::CtrlStyle::colFill));
    // Over 900 pixels these show about 7, 56 and 450 quarter notes, or 1.8, 14 and 112 bars, which
    // gives levels 0, 1 and 2.
    const double zooms[] = {128.0, 16.0, 2.0};
    for (int level = 0; level < 3; ++level)
    {
        m_page->SetZoomAndStartTime(zooms[level], 0.0, true);
        EXPECT_EQ(m_page->GetZoomLevel(), level);
        g.SaveState();
        g.SetOffset(0, level * kStrip);
        // Set after the offset, so it is meant in the strip's own coordinates. It keeps lines that
        // go on below the ruler out of the next strip.
        g.SetClipRect(0, 0, 900, 20);
        g.SetLocalUpdateRect(TRect<int>(0, 0, 900, 20));
        // The right end is worked out inside the loop, because the time at pixel 900 depends on
        // the zoom just set.
        m_page->GetScrollPanel()->DrawGrid(g, 0.0, m_page->ConvertXToQN(900));
        g.RestoreState();
        g.SetOffset(0, 0);
    }
    // The drawing has to be finished before the image is taken for the comparison.
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/song-editor",
                                                  "song-ruler.png"));
}

} // namespace
} // namespace TorvaTest
