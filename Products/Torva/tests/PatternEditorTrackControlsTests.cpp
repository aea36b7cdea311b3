// The track header on the real instrument: its skin, its switches with their
// undo and redo, the exclusive solo, the level knob's drag, the name's click
// and double click, the automate switch, the notices it answers, its layout
// at every row height and width, legibility, and its golden picture.
#include "ColourContrast.h"
#include "PatternEditorTrackControlsBench.h"

#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "SkinLint.h"
#include "VString.h"

#include "VXMLFile.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

namespace TorvaTest {
namespace {

using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;

// Dereferences the label without a check, so pass only headers whose skin has the name label; the
// test with cut skins tests GetNameLabel() for null instead.
std::string NameOf(const PatternEditorTrackControls& header)
{
    return header.GetNameLabel()->StringValue().StdString();
}

// Compares the style objects by address, so a different style with the same colours does not count
// as selected.
bool IsSelectedStyle(const PatternEditorTrackControls& header)
{
    return header.GetHighlightPanel()->GetStyle().get() ==
           VCtrl::CtrlStyle::FindStyleWithName(SString("TrackSelectedStyle")).get();
}

// Five headers for tracks 0 to 4, so in these tests Header(i) is the header of track i. Tests that
// call LayOutHeaders again replace this set.
class TrackHeader : public TrackHeaderBench
{
protected:
    void SetUp() override
    {
        TrackHeaderBench::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before anything is laid out on the page.
        if (HasFatalFailure()) return;
        // Rows 0 to 3 take the default 22 px; row 4 is 19 px, the height at which the knob test
        // expects the mouse to be ignored.
        LayOutHeaders({{0}, {1}, {2}, {3}, {4, 19}});
    }
    // Reads the pattern itself and not the button, so a test can tell the applied state from what
    // the header shows.
    bool Muted(unsigned t) const { return TrackOf(t).IsMuted(); }
    bool Soloed(unsigned t) const { return TrackOf(t).IsSoloed(); }
};

// Checks the skin twice: the file on disk against a list of names and classes, then the live
// headers, where each getter must have found its control.
TEST_F(TrackHeader, TheSkinHasEveryControlTheHeaderConnects)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/Patterns/TrackControls.skin",
                                {{"MuteButton", "CtrlButton"},
                                 {"SoloButton", "CtrlButton"},
                                 {"AutomateButton", "CtrlButton"},
                                 {"PadLevel", "CtrlKnob"},
                                 {"SelectArea", "CtrlLabel"},
                                 {"HighlightPanel", "CtrlPanel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    for (const auto& header : m_headers)
    {
        EXPECT_TRUE(header->GetMuteButton() && header->GetSoloButton() && header->GetAutomateButton() &&
                    header->GetLevelKnob() && header->GetNameLabel() && header->GetHighlightPanel());
    }
}

// MakeHeader runs DoUpdate, which fetches the pad's name, while a header that has only loaded its
// skin still has the loader's text. That text counts from one: track 5 reads "Pad 6".
TEST_F(TrackHeader, ShowsPadNumberUntilTheFirstNameRefresh)
{
    // The name is written straight to the pad and no notice goes out, so it has to be there before
    // MakeHeader refreshes the header.
    PadOf(0).SetName("Kick");
    auto fresh = MakeHeader(0, SkinNode());
    // Loaded but not refreshed: the number the skin loader gave it.
    auto loaded = VFoundation::MakeRef<PatternEditorTrackControls>(5);
    loaded->LoadSkin(SkinNode());
    EXPECT_EQ(NameOf(*loaded), "Pad 6");
    EXPECT_EQ(NameOf(*fresh), "Kick");
}

// A skin without the optional controls gives a header without them; every
// refresh and notice skips what is missing.
TEST_F(TrackHeader, ASkinLackingOptionalControlsGivesAHeaderWithoutThem)
{
    // One round per optional control: the real skin with that one element cut out, a header made
    // from it, then the calls that would touch the missing control.
    for (const char* missing : {"MuteButton", "SoloButton", "SelectArea"})
    {
        SCOPED_TRACE(missing);
        std::ifstream in(TORVA_SOURCE_ROOT "/Products/Torva/Resources/Patterns/TrackControls.skin");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Matches a self-closing element whose first attribute is the wanted name. As [^>]* cannot
        // pass a closing bracket, the match ends with that element and its neighbours stay.
        text = std::regex_replace(text, std::regex(std::string("<[A-Za-z]+ name=\"") + missing + "\"[^>]*/>"), "");
        // Guards the cut: if the element were written in another form the pattern would miss it,
        // and the round would test a complete skin.
        ASSERT_EQ(text.find(missing), std::string::npos);
        VFoundation::SerializationNode node(SString("root"));
        ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(text.data(), text.size(), node));
        // The recorder gathers over the whole test, so without this the posts of an earlier round
        // would be counted in this one.
        m_recorder.seen.clear();
        // This header is neither put in the column nor registered with the port, so the messages
        // below are handed to it directly.
        auto header = MakeHeader(2, node);
        EXPECT_EQ(header->GetChildWithName(SString(missing), true), nullptr);
        EXPECT_NE(header->GetLevelKnob(), nullptr);
        // A null message has to be tolerated as well.
        header->HandleMessage(nullptr);
        for (uint32_t type : {MT::e_updatePattern, MT::e_updatePad, MT::e_updatePadSelectionChanged})
        {
            auto message = Message::NewTyped();
            message->SetMessageType(type);
            // Engine and pad of this very header, so the pad notice is meant for it and cannot be
            // passed over as another pad's.
            message->SetMessageIndicies({EngineIndex(), 2});
            header->HandleMessage(message.get());
        }
        // Called directly because there may be no button to click.
        header->SendMuteMessage();
        header->SendSoloMessage();
        Settle();
        const std::string which = missing;
        // Compares two truths: the list is empty exactly when this round's missing control is the
        // mute button. In the SelectArea round both lists must hold a post.
        EXPECT_EQ(m_recorder.Of(MT::e_setTrackMuteStatus).empty(), which == "MuteButton");
        EXPECT_EQ(m_recorder.Of(MT::e_setTrackSoloStatus).empty(), which == "SoloButton");
        if (which == "SelectArea") { EXPECT_TRUE(header->GetNameLabel() == nullptr); }
    }
}

// The undo entry holds the state before the click, while the redo value is read when the undo
// runs. The first half shows the plain round trip, the second tells the two moments apart.
TEST_F(TrackHeader, MuteClickRecordsItsUndoAndTheRedoTakesTheStateAtUndoTime)
{
    Drive().ClickOn(*Header(3).GetMuteButton());
    Settle();
    const auto posted = m_recorder.Of(MT::e_setTrackMuteStatus);
    ASSERT_EQ(posted.size(), 1u);
    const int e = EngineIndex(), p = SlotIndex();
    // The track number stands in two places, after the engine and after the slot, in the same
    // order as PostForTrack sends it; the -1 entries are unused.
    EXPECT_EQ(posted[0].indices, (std::vector<int32_t>{e, 3, -1, p, 3, -1}));
    EXPECT_TRUE(posted[0].values[0].ValueAsBool());
    EXPECT_TRUE(Muted(3));
    EXPECT_TRUE(Header(3).GetMuteButton()->BoolValue()) << "the update notice refreshed the header";
    EXPECT_EQ(UndoTop(), "Set track mute state");

    Undo();
    EXPECT_FALSE(Muted(3)) << "undo posts the recorded previous state";
    EXPECT_FALSE(Header(3).GetMuteButton()->BoolValue());
    Redo();
    EXPECT_TRUE(Muted(3));

    // The redo value is read as the undo runs: a mute turned off meanwhile
    // by another road is what the redo brings back.
    Drive().ClickOn(*Header(1).GetMuteButton());
    Settle();
    // These posts bypass the header, and the test counts on the click's entry staying on top of
    // the undo stack. They leave the track unmuted, which is the state the undo will find and keep
    // for the redo.
    PostForTrack(MT::e_setTrackMuteStatus, 1, SValue(false));
    PostForTrack(MT::e_setTrackMuteStatus, 1, SValue(true));
    PostForTrack(MT::e_setTrackMuteStatus, 1, SValue(false));
    Undo();
    EXPECT_FALSE(Muted(1));
    // Muted again so that the redo has something to change; otherwise the track would be unmuted
    // already and the last check would pass even if the redo did nothing.
    PostForTrack(MT::e_setTrackMuteStatus, 1, SValue(true));
    Redo();
    EXPECT_FALSE(Muted(1)) << "the redo holds the state the track had when the undo ran";
}

TEST_F(TrackHeader, WithoutAFreeMessageMuteRecordsNothingAndSoloKeepsItsEntry)
{
    const int before = UndoCount();
    // Takes the free messages out of the pool, so a click finds none to send until ReleasePools.
    HoldPool(Message::TheClass());
    Drive().ClickOn(*Header(2).GetMuteButton());
    EXPECT_EQ(UndoCount(), before) << "no message, no undo entry";
    Drive().ClickOn(*Header(2).GetSoloButton());
    EXPECT_EQ(UndoCount(), before + 1) << "the plain solo records before it looks for a message";
    ReleasePools();
    Settle();
    // Checked after the pools are free again and the queues have run, so a post that was merely
    // delayed would show up here.
    EXPECT_TRUE(m_recorder.Of(MT::e_setTrackMuteStatus).empty());
    EXPECT_TRUE(m_recorder.Of(MT::e_setTrackSoloStatus).empty());
    EXPECT_FALSE(Muted(2));
}

TEST_F(TrackHeader, PlainSoloAndOptionClickSwitchingOffTakeThePlainPath)
{
    Drive().ClickOn(*Header(1).GetSoloButton());
    Settle();
    EXPECT_TRUE(Soloed(1));
    EXPECT_EQ(UndoTop(), "Set track solo state");
    ASSERT_EQ(m_recorder.Of(MT::e_setTrackSoloStatus).size(), 1u);
    // A second solo gives the Option click something to spoil: an exclusive pass would also post
    // for track 2.
    Drive().ClickOn(*Header(2).GetSoloButton());
    Settle();
    m_recorder.seen.clear();

    // The modifier is held for the click alone and let go before Settle, so later input in the
    // test is plain again.
    Hold(CtrlEvent::kOption);
    Drive().ClickOn(*Header(1).GetSoloButton());
    Hold(0);
    Settle();
    const auto posted = m_recorder.Of(MT::e_setTrackSoloStatus);
    ASSERT_EQ(posted.size(), 1u) << "switching off is never exclusive";
    EXPECT_FALSE(Soloed(1));
    EXPECT_TRUE(Soloed(2));
    EXPECT_EQ(UndoTop(), "Set track solo state");
    Undo();
    // Brings back just the one track, as the plain path recorded a single state.
    EXPECT_TRUE(Soloed(1));
}

// An Option click that switches a solo on posts a state for each of the 64 tracks, yet leaves a
// single undo entry that puts the whole earlier pattern of solos back.
TEST_F(TrackHeader, ExclusiveSoloPostsSixtyFourAndOneUndoRestoresThePattern)
{
    PostForTrack(MT::e_setTrackSoloStatus, 0, SValue(true));
    // Track 40 has no header in this column, so it shows that the exclusive solo works on the
    // pattern and not just on the rows on display.
    PostForTrack(MT::e_setTrackSoloStatus, 40, SValue(true));
    // Drops the two preparing posts, which would otherwise be counted with the 64 below.
    m_recorder.seen.clear();
    const int before = UndoCount();

    Hold(CtrlEvent::kOption);
    Drive().ClickOn(*Header(3).GetSoloButton());
    Hold(0);
    Settle();
    const auto posted = m_recorder.Of(MT::e_setTrackSoloStatus);
    ASSERT_EQ(posted.size(), 64u);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(posted[static_cast<size_t>(i)].indices, (std::vector<int32_t>{EngineIndex(), i, -1, SlotIndex(), i, -1}));
        // True for track 3 and false for the rest, including tracks that were not soloed before.
        EXPECT_EQ(posted[static_cast<size_t>(i)].values[0].ValueAsBool(), i == 3) << i;
    }
    for (unsigned t = 0; t < 64; ++t) EXPECT_EQ(Soloed(t), t == 3) << t;
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoTop(), "Exclusive track mute state");

    Undo();
    // Back to the two solos set at the start, 0 and 40; clearing all 64 would not be enough.
    for (unsigned t = 0; t < 64; ++t) EXPECT_EQ(Soloed(t), t == 0 || t == 40) << t;
    // The headers must follow too: row 3 goes dark and row 0 lights again through the notices the
    // undo sets off.
    EXPECT_FALSE(Header(3).GetSoloButton()->BoolValue());
    EXPECT_TRUE(Header(0).GetSoloButton()->BoolValue());
}

// While the knob is held its own value wins over arriving notices; once released it follows them
// again. Both halves are needed, or a drag would jitter and an undo would not show.
TEST_F(TrackHeader, KnobDragIsOneUndoStepAndTheEchoesDoNotPullItBack)
{
    const float start = PadOf(2).GetParameter(Pad::Gain, Defines::ActualParameter);
    const int before = UndoCount();
    VCtrl::CtrlKnob& knob = *Header(2).GetLevelKnob();
    const VCtrl::TPoint<int> at = RootDriver::CentreOf(knob);
    Drive().Press(at);
    float dragged = knob.FloatValue();
    for (int i = 1; i <= 5; ++i)
    {
        // Moves 4 px further up each time, measured from the press point: 4, 8, 12, 16 and 20 px.
        Drive().Move({at.x, at.y - 4 * i});
        // Read before Settle, so it is the value the mouse gave; the check at the end of the round
        // compares it with the knob after the echoes have arrived.
        dragged = knob.FloatValue();
        // Each step's echo arrives while the knob is held; so does a value
        // from elsewhere, which must not move it either.
        Settle();
        if (i == 3)
        {
            // A low level for the same pad, sent past the knob in mid-drag. The pad takes it for
            // the moment, and the posts of steps 4 and 5 overwrite it.
            ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadParameter, EngineIndex(), 2, -1, -1, -1, -1,
                                                    SValue(0.05f), SValue(0), SValue(0)));
            Settle();
        }
        EXPECT_FLOAT_EQ(knob.FloatValue(), dragged) << "step " << i;
    }
    // The same point as the last move, so letting go adds no further change.
    Drive().Release({at.x, at.y - 20});
    Settle();
    EXPECT_GT(dragged, start);
    EXPECT_EQ(UndoCount(), before + 1) << "one press, one undo step";
    // The text counts from one, so pad index 2 reads as P 3.
    EXPECT_EQ(UndoTop(), "Changed Gain on E 1 P 3");
    // A lower bound of one post per move; the exact number is left open.
    const auto posted = m_recorder.Of(MT::e_setPadParameter);
    ASSERT_GE(posted.size(), 5u);
    EXPECT_EQ(posted.front().indices[0], EngineIndex());
    EXPECT_EQ(posted.front().indices[1], 2);
    EXPECT_EQ(posted.front().values[1].ValueAsInt(), 0);
    EXPECT_EQ(posted.front().values[2].ValueAsInt(), 0);
    // The pad ends at the knob's last value and not at the 0.05 sent in between.
    EXPECT_FLOAT_EQ(PadOf(2).GetParameter(Pad::Gain, Defines::ActualParameter), dragged);
    Undo();
    // The value from before the press, not that of the last move: the five moves were gathered
    // into one entry.
    EXPECT_FLOAT_EQ(PadOf(2).GetParameter(Pad::Gain, Defines::ActualParameter), start);
    EXPECT_FLOAT_EQ(knob.FloatValue(), start) << "the undo's notice refreshed the knob";
}

// Pins both sides of the limit: at 19 px a drag does nothing though the knob still follows the
// pad, at 20 px the same drag works.
TEST_F(TrackHeader, AtNineteenPixelsTheKnobShowsTheLevelButIgnoresTheMouse)
{
    // The rest relies on SetUp having made this row 19 px tall, so a change there stops the test
    // here.
    ASSERT_EQ(Header(4).Height(), 19);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadParameter, EngineIndex(), 4, -1, -1, -1, -1, SValue(0.3f),
                                            SValue(0), SValue(0)));
    Settle();
    // Forgets the post that set the level, so the list must stay empty if the drag is ignored.
    m_recorder.seen.clear();
    VCtrl::CtrlKnob& knob = *Header(4).GetLevelKnob();
    EXPECT_FLOAT_EQ(knob.FloatValue(), 0.3f);
    const int before = UndoCount();
    Drive().Drag(RootDriver::CentreOf(knob), VCtrl::TPoint<int>(RootDriver::CentreOf(knob).x, RootDriver::CentreOf(knob).y - 30));
    Settle();
    EXPECT_FLOAT_EQ(knob.FloatValue(), 0.3f);
    EXPECT_EQ(UndoCount(), before);
    EXPECT_TRUE(m_recorder.Of(MT::e_setPadParameter).empty());
    // Made 20 px tall, it takes the mouse again.
    Header(4).SetRect(Header(4).X(), Header(4).Y(), Header(4).Width(), 20);
    // The centre is asked for anew, since the resize may have moved the knob within its row.
    Drive().Drag(RootDriver::CentreOf(knob), VCtrl::TPoint<int>(RootDriver::CentreOf(knob).x, RootDriver::CentreOf(knob).y - 30));
    Settle();
    EXPECT_FALSE(m_recorder.Of(MT::e_setPadParameter).empty());
    // The count is still measured from before the ignored drag, so the two drags together add one
    // entry.
    EXPECT_EQ(UndoCount(), before + 1);
}

TEST_F(TrackHeader, ClickOnTheNameSelectsThePadAndDoubleClickItsSteps)
{
    // Track 2 has steps 0, 2 and 4 on; the double click must select those and leave the silent
    // ones alone.
    Lay(2, "x.x.x...");
    Lay(1, "xxxx....");
    // An old selection on another track, there to be cleared by the double click.
    StepOf(1, 0).SetEditorSelected(true);
    Drive().ClickOn(*Header(2).GetNameLabel());
    Settle();
    const auto select = m_recorder.Of(MT::e_selectPad);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].indices[0], EngineIndex());
    EXPECT_EQ(select[0].indices[1], 2);
    EXPECT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), 2);
    EXPECT_TRUE(IsSelectedStyle(Header(2)));
    EXPECT_FALSE(IsSelectedStyle(Header(1)));

    m_recorder.seen.clear();
    // Moves the clock on so that the single click above does not count as the first half of the
    // double click.
    AdvanceClock(1000);
    Drive().DoubleClickOn(*Header(2).GetNameLabel());
    Settle();
    // Keeps the two step-selection messages in the order posted. Clearing has to come first, or it
    // would wipe the steps just selected.
    std::vector<uint32_t> order;
    for (const PostedMessage& m : m_recorder.seen)
        if (m.type == MT::e_clearPatternSelections || m.type == MT::e_selectTrackSteps) order.push_back(m.type);
    ASSERT_EQ(order, (std::vector<uint32_t>{MT::e_clearPatternSelections, MT::e_selectTrackSteps}));
    const auto steps = m_recorder.Of(MT::e_selectTrackSteps);
    // Here the place after the engine stays -1 and the track stands only after the slot, unlike
    // the mute and solo messages.
    EXPECT_EQ(steps[0].indices, (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex(), 2, -1}));
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ(StepOf(2, s).IsEditorSelected(), s == 0 || s == 2 || s == 4) << s;
        EXPECT_FALSE(StepOf(1, s).IsEditorSelected()) << "the old selection went first";
    }
}

TEST_F(TrackHeader, AutomateClickTellsTheListenersWithItsModifiersAndSelectsThePad)
{
    Hold(CtrlEvent::kOption);
    Drive().ClickOn(*Header(3).GetAutomateButton());
    Hold(0);
    Settle();
    // Filled by the listener MakeHeader installs, which notes the track, the new state and the
    // modifiers.
    ASSERT_EQ(m_lanes.size(), 1u);
    EXPECT_EQ(m_lanes[0].track, 3u);
    EXPECT_TRUE(m_lanes[0].open);
    EXPECT_TRUE(m_lanes[0].modifiers & CtrlEvent::kOption);
    EXPECT_TRUE(Header(3).IsAutomationOpen());
    EXPECT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), 3) << "the click makes the pad current";

    Drive().ClickOn(*Header(3).GetAutomateButton());
    // No Settle before this check: the event reaches the listener during the click itself. The
    // current pad above needed one.
    ASSERT_EQ(m_lanes.size(), 2u);
    EXPECT_FALSE(m_lanes[1].open);
    EXPECT_EQ(m_lanes[1].modifiers & CtrlEvent::kOption, 0);

    Header(3).SetAutomationDisabled(true);
    Drive().ClickOn(*Header(3).GetAutomateButton());
    EXPECT_EQ(m_lanes.size(), 2u) << "a disabled switch takes no click";
    // Works on a disabled switch too, and changes the state without raising the event that a click
    // raises.
    Header(3).SetAutomationOpen(true);
    EXPECT_TRUE(Header(3).IsAutomationOpen());
    EXPECT_EQ(m_lanes.size(), 2u) << "restoring the stored state tells nobody";
}

// Which notices refresh what: a name changed behind the header's back shows
// after a full refresh only; the highlight follows the current pad.
TEST_F(TrackHeader, AnswersTheNoticesOfItsTable)
{
    const int e = EngineIndex();
    // Another engine, wrapping at eight: 0 gives 1 and 7 gives 0.
    const int other = (e + 1) % 8;
    const struct
    {
        uint32_t type;
        std::vector<int32_t> indices;
        // Whether the notice must refresh name and switches; false covers both ignored notices and
        // those that touch the highlight alone.
        bool full;
    } cases[] = {
        {MT::e_updateSelectedPatternChanged, {e}, true},
        {MT::e_updateEngineSelectionChanged, {e}, true},
        {MT::e_updatePattern, {e, -1, -1, 0}, true},
        {MT::e_updateAllPads, {e}, true},
        {MT::e_updatePad, {e, 1}, true},
        {MT::e_updatePad, {e, 2}, false},
        {MT::e_updatePadParameter, {e, 1}, true},
        {MT::e_updatePadParameter, {other, 1}, false},
        {MT::e_updatePadParameter, {e, 3}, false},
        {MT::e_updatePadSelectionChanged, {e, 1}, false},
        {MT::e_updateLayer, {e, 1}, false},
    };
    int n = 0;
    // Each round changes the pad's name and the track's mute directly in the model, so the header
    // is stale until a notice makes it look again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << n);
        // A new name per round, "Renamed 1" for case 0 and so on, so a name left from an earlier
        // refresh cannot match.
        const std::string name = "Renamed " + std::to_string(++n);
        PadOf(1).SetName(name.c_str());
        // The opposite of what the button shows, not of the track's state. After case 5, which
        // refreshes nothing, the button still differs from the track, and case 6 again starts from
        // a visible difference.
        const bool mute = !Header(1).GetMuteButton()->BoolValue();
        TrackOf(1).SetMuteStatus(mute);
        auto message = Message::NewTyped();
        message->SetMessageType(c.type);
        // Sets all six indices to -1 before the case's own are written, so {e} becomes the engine
        // followed by five unset places.
        message->SetMessageIndicies({-1, -1, -1, -1, -1, -1});
        for (size_t i = 0; i < c.indices.size(); ++i) message->SetMessageIndex(static_cast<unsigned>(i), c.indices[i]);
        Header(1).HandleMessage(message.get());
        // Tests both directions: a full notice must bring the new name, any other must leave the
        // old one standing.
        EXPECT_EQ(NameOf(Header(1)) == name, c.full);
        EXPECT_EQ(Header(1).GetMuteButton()->BoolValue() == mute, c.full);
    }

    // The pad selection changes only the highlight.
    PadOf(1).SetName("Not shown");
    // Goes through the synth and the port this time, so the notice reaches the headers by the road
    // they are registered on.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, e, 1, -1, -1, -1, -1, SValue(), SValue(), SValue()));
    Settle();
    EXPECT_TRUE(IsSelectedStyle(Header(1)));
    EXPECT_NE(NameOf(Header(1)), "Not shown");
    EXPECT_FALSE(IsSelectedStyle(Header(0)));
}

// Every row height from 12 to 22 px at the column widths the editor sizes
// give: each control inside the header, in order, none overlapping, the
// name given room.
TEST_F(TrackHeader, LaysOutAtEveryRowHeightAndColumnWidth)
{
    for (int width : {140, 160, 200, 320})
        for (int height = 12; height <= 22; ++height)
        {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            LayOutHeaders({{0, height}}, width);
            PatternEditorTrackControls& h = Header(0);
            const VCtrl::TRect<int> whole(0, 0, width, height);
            // In their order from left to right, which the overlap check below depends on.
            std::vector<VCtrl::Ctrl*> row = {h.GetNameLabel(), h.GetMuteButton(), h.GetSoloButton(),
                                             h.GetAutomateButton(), h.GetLevelKnob()};
            EXPECT_EQ(h.GetHighlightPanel()->GetRect(), whole);
            for (size_t i = 0; i < row.size(); ++i)
            {
                const VCtrl::TRect<int> r = row[i]->GetRect();
                EXPECT_GE(r.x, 0);
                EXPECT_GE(r.y, 0);
                EXPECT_LE(r.Right(), width);
                EXPECT_LE(r.Bottom(), height);
                // At most 2 px of the row may be lost: a 12 px row needs controls of at least 10
                // px.
                EXPECT_GE(r.height, height - 2);
                // Comparing neighbours is enough: if each control starts at or after the end of
                // the one before, no two in the row can overlap.
                if (i > 0) { EXPECT_LE(row[i - 1]->GetRect().Right(), r.x) << "no overlap"; }
            }
            // The other four controls and the gaps share at most 90 px, so the name keeps at least
            // 50 px in a 140 px column and 70 in a 160 px one.
            EXPECT_GE(h.GetNameLabel()->Width(), width - 90);
            EXPECT_GE(h.GetMuteButton()->Width(), 14);
        }
    // The editor's own sizes move the page, never the header's inside.
    for (auto [w, hgt] : {std::pair{1150, 650}, {1400, 850}, {2800, 1700}})
    {
        m_torva->sizeWindow(w, hgt);
        Settle();
        LayOutHeaders({{0, 12}, {1, 22}});
        // The column is 160 px wide by default, so the knob ends one pixel short of the edge at
        // every window size.
        EXPECT_EQ(Header(1).GetLevelKnob()->GetRect().Right(), 159) << w;
        EXPECT_EQ(Header(0).GetHighlightPanel()->Height(), 12);
    }
    // The size is kept in the settings: back to the one the pictures expect.
    m_torva->sizeWindow(1400, 850);
    Settle();
}

using VCtrl::Contrast;

// The name on both grounds, and the switches' letters at rest, lit, held
// and on: 4.5:1 or better.
TEST_F(TrackHeader, TextStaysLegibleInEveryState)
{
    // Magenta is the fallback for an attribute the style chain does not give, a colour easy to
    // spot in a failure.
    const auto colour = [](const VCtrl::Ctrl& c, unsigned attribute) {
        return VCtrl::CtrlStyle::GetColour(&c, attribute, VCtrl::SColour(255, 0, 255, 255));
    };
    const VCtrl::SColour text = colour(*Header(0).GetNameLabel(), VCtrl::CtrlStyle::colText);
    // The highlight panel behind the name swaps between these two styles, so the text has to read
    // on both.
    for (const char* ground : {"TrackSelectedStyle", "TrackNotSelectedStyle"})
    {
        const auto style = VCtrl::CtrlStyle::FindStyleWithName(SString(ground));
        ASSERT_TRUE(style) << ground;
        EXPECT_GE(Contrast(text, style->GetColourAttribute(VCtrl::CtrlStyle::colFill)), 4.5) << ground;
        // Alpha above zero is what makes the separator visible at all.
        EXPECT_GT(style->GetColourAttribute(VCtrl::CtrlStyle::colAltBorder).iAlpha(), 0) << "the column's separator";
    }
    const VCtrl::CtrlButton& b = *Header(0).GetMuteButton();
    EXPECT_GE(Contrast(colour(b, VCtrl::CtrlStyle::colText), colour(b, VCtrl::CtrlStyle::colFill)), 4.5);
    EXPECT_GE(Contrast(colour(b, VCtrl::CtrlStyle::colText), colour(b, VCtrl::CtrlStyle::colFillHighlight)), 4.5);
    EXPECT_GE(Contrast(colour(b, VCtrl::CtrlStyle::colAltText), colour(b, VCtrl::CtrlStyle::colAltFill)), 4.5);
}

// Rows 12, 17 and 22 px high: the current pad, muted, soloed, lanes open,
// a plain one; at scales 1 and 2.
TEST_F(TrackHeader, GoldenTrackHeaders)
{
    const char* names[] = {"Kick", "Snare", "Closed Hat", "Open Hat", "Clap", "Rim", "Tom Low", "Perc"};
    // Written directly to the pads, with no notice, so the names must be set before LayOutHeaders
    // makes and refreshes the headers.
    for (unsigned t = 0; t < 8; ++t) PadOf(t).SetName(names[t]);
    LayOutHeaders({{0, 12}, {1, 12}, {2, 17}, {3, 17}, {4, 22}, {5, 22}, {6, 22}, {7, 17}});
    PostForTrack(MT::e_setTrackMuteStatus, 1, SValue(true));
    PostForTrack(MT::e_setTrackSoloStatus, 3, SValue(true));
    PostForTrack(MT::e_setTrackSoloStatus, 6, SValue(true));
    // Track 6 is muted and soloed at once, so the picture also holds both switches lit in one row.
    PostForTrack(MT::e_setTrackMuteStatus, 6, SValue(true));
    // Three levels well apart show the knob at different positions; the other pads keep their
    // default.
    for (auto [t, level] : {std::pair{0, 0.2f}, {4, 0.9f}, {5, 0.5f}})
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadParameter, EngineIndex(), t, -1, -1, -1, -1, SValue(level),
                                                SValue(0), SValue(0)));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, EngineIndex(), 4, -1, -1, -1, -1, SValue(), SValue(),
                                            SValue()));
    Settle();
    // Opened after Settle and by the setter, so no lane event is raised and no pad is selected:
    // pad 4 stays the current one.
    Header(5).SetAutomationOpen(true);
    Header(2).SetAutomationOpen(true);
    // The rows are stacked without gaps, so the bottom of the last is the sum of the heights: 12 +
    // 12 + 17 + 17 + 22 + 22 + 22 + 17 = 141.
    const int height = m_headers.back()->GetRect().Bottom();
    for (float scale : {1.0f, 2.0f})
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        // The size is the same at both scales, with the scale passed beside it; 160 is the default
        // column width of LayOutHeaders.
        ASSERT_TRUE(offscreen.StartDrawing(160, static_cast<unsigned>(height), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, 160, height});
        g.SetLocalUpdateRect({0, 0, 160, height});
        // Draws the column alone, so nothing else on the page can change the picture.
        Column().Draw(g);
        ASSERT_TRUE(offscreen.StopDrawing());
        // Each scale has its own stored picture.
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor",
                                                      scale == 1.0f ? "track-headers.png" : "track-headers@2x.png"));
    }
}

} // namespace
} // namespace TorvaTest
