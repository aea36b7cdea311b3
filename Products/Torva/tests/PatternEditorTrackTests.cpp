// The step row on the real instrument, through the pattern editor's bench:
// its classes and style, the drawing of one track as one table of cases on
// a recording context, the playing position's redraw rectangles, the
// track-length handle dragged and pressed with the messages the audio side
// applies, the handle's learn binding, the lock glyph, a run of gestures
// while the host's audio thread plays, and the golden row.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "Binding.h"
#include "CtrlStyle.h"
#include "FixedWidthTextMeasure.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "PatternEditor.h"
#include "PatternEditorTrack.h"
#include "PatternEditorTrackMarkerRenderer.h"
#include "PatternEditorTrackStyle.h"
#include "PlatformText.h"
#include "RecordingGraphicsContext.h"
#include "Startup.h"
#include "TimeInfo.h"
#include "VColour.h"

#include <pango/pango-layout.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using Style = PatternEditorTrackStyle;
using VCtrl::CtrlEvent;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VColour;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// Runs rows of the pattern editor against a live instrument. The usual path is to lay out rows,
// write steps into the pattern, act through the drive or a posted message, and then Settle so that
// the audio side has applied the change before anything is read. Results are checked in four
// places: the recorded drawing calls, the redraw rectangles at the root, the messages seen by the
// recorder, and the pattern's own state. Row numbers and track numbers differ: Row(0) is the first
// row laid out, whichever track it shows.
class StepRow : public TorvaTest::PatternEditorTestBench
{
protected:
    // A message to the audio side for a track of the current pattern, then
    // Settle: the landed handlers apply it.
    void PostForTrack(uint32_t type, unsigned track, const SValue& value)
    {
        // The message takes signed indices, with -1 in the places this helper leaves open. The
        // value travels in the first SValue: for a length the last index stays -1 here, whereas
        // the handle's own message repeats the length there.
        const int t = static_cast<int>(track);
        // A gtest ASSERT leaves the function it stands in, so a refused send skips Settle and
        // returns to the test, which then goes on with the old state.
        ASSERT_TRUE(m_torva->SendMessageToSynth(type, EngineIndex(), t, -1, SlotIndex(), t, -1, value, SValue(),
                                                SValue()));
        Settle();
    }
    static SColour TrackColour(unsigned attribute)
    {
        // Expected colours are read from the style found by name, so the drawing cases follow a
        // change of colour in the sheet and no colour value is repeated here.
        return CtrlStyleNamed("TrackStyle")->GetColourAttribute(attribute);
    }
    static VObjectRef<VCtrl::CtrlStyle> CtrlStyleNamed(const char* name)
    {
        return VCtrl::CtrlStyle::FindStyleWithName(SString(name));
    }
};

// --- Classes, style and assets ------------------------------------------------

TEST_F(StepRow, ClassesByNameAndTheStartUpTable)
{
    // New and NewInstance give an empty reference for a class that refuses creation by name, while
    // the class lookup itself still succeeds. Both halves are checked because a missing
    // registration would look the same as a refused creation.
    EXPECT_FALSE(PatternEditorTrack::New()) << "made in code, never from a skin";
    VFoundation::VClass* drag = VFoundation::VClass::ClassForClassName("PatternEditorDragInfo");
    ASSERT_NE(drag, nullptr) << "known by name";
    EXPECT_FALSE(drag->NewInstance()) << "but not made by it";
    ASSERT_NE(VFoundation::VClass::ClassForClassName("PatternEditorTrack"), nullptr);
    EXPECT_FALSE(VFoundation::VClass::ClassForClassName("PatternEditorTrack")->NewInstance());
    for (const char* made : {"PatternEditorTrackStyle", "PatternEditorTrackMarkerRenderer"})
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(made);
        ASSERT_NE(cls, nullptr) << made;
        EXPECT_TRUE(cls->NewInstance()) << made;
    }
    EXPECT_TRUE(VFoundation::VClass::ClassForClassName("PatternEditorTrack")->IsSubClassOfClass(VCtrl::Ctrl::TheClass()));

    // The style class has its getter in the table; the row and the renderer
    // have no row there (they are registered after it).
    int count = 0;
    // The call returns the first row of the table and writes the number of rows to count, which
    // bounds the loop below.
    const Torva2Startup::StartupClass* rows = Torva2Startup::StartupClasses(count);
    std::set<std::string> inTable;
    for (int i = 0; i < count; ++i)
    {
        inTable.insert(rows[i].name);
        // This check is skipped when the name is not in the table, so the count on inTable after
        // the loop is what proves that the row exists.
        if (std::strcmp(rows[i].name, "PatternEditorTrackStyle") == 0)
        {
            EXPECT_NE(rows[i].theClass, nullptr);
        }
    }
    EXPECT_TRUE(inTable.count("PatternEditorTrackStyle"));
    EXPECT_FALSE(inTable.count("PatternEditorTrack"));
    EXPECT_FALSE(inTable.count("PatternEditorTrackMarkerRenderer"));
}

TEST_F(StepRow, TheDragRecordStartsEmptyAndTheRowFillsItsSourceAndTrack)
{
    PatternEditor::PatternEditorDragInfo blank;
    EXPECT_EQ(blank.source, nullptr);
    EXPECT_EQ(blank.startTrack, 0);
    EXPECT_EQ(blank.startStep, 0);
    EXPECT_EQ(blank.currentStep, 0);
    EXPECT_FALSE(blank.started);
    EXPECT_EQ(blank.pointerX, 0);
    EXPECT_EQ(blank.pointerY, 0);
    EXPECT_EQ(blank.modifiers, 0);
    EXPECT_FALSE(blank.copy);

    LayOutRows({{6}});
    PatternEditorTrack& row = Row(0);
    const CtrlEvent& event = row.GetDragEvent();
    EXPECT_EQ(event.GetEventID(), CtrlEvent::eCustom);
    EXPECT_EQ(event.GetSender(), &row);
    ASSERT_NE(row.GetDragInfo(), nullptr);
    // The event's user value holds the very record that GetDragInfo returns, not a copy, so a
    // listener sees what the row writes there later. The const_cast is there because the object is
    // asked for through a mutable accessor.
    EXPECT_EQ(const_cast<SValue&>(event.GetUserValue()).ValueAsMutableObject(), row.GetDragInfo());
    EXPECT_EQ(row.GetDragInfo()->source, &row);
    EXPECT_EQ(row.GetDragInfo()->startTrack, 6);
    // A row can be given another track after it was made, and the drag record has to follow, or a
    // drag would start with the old track number.
    row.SetTrackIndex(9);
    EXPECT_EQ(row.GetDragInfo()->startTrack, 9);
}

TEST_F(StepRow, NewRowsStartIdleWithTheirHandleAndTheSheetsStyles)
{
    // No delegate, step areas or parent are set here, so these are the values a row has from its
    // constructor alone. Pattern and track stay empty.
    PatternEditorTrack row(2);
    EXPECT_EQ(row.GetTool(), PatternEditorTrack::Multi);
    EXPECT_EQ(row.GetCurrentStep(), 0);
    EXPECT_EQ(row.GetDragEditItem(), Step::Volume);
    EXPECT_FLOAT_EQ(row.GetVelocity(), 1.0f);
    EXPECT_TRUE(row.GetDrawDurations());
    EXPECT_FALSE(row.GetPattern());
    EXPECT_FALSE(row.GetTrack());
    EXPECT_EQ(row.GetAssignedStyle(), CtrlStyleNamed("TrackStyle"));
    VCtrl::CtrlButton* handle = row.GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetParent(), &row);
    // The rectangle is x, y, width, height: 10 px wide from x = -10, so its right edge is at 0,
    // the right edge of the row.
    EXPECT_EQ(handle->GetRect(), TRect<int>(-10, 0, 10, 15)) << "at the right edge of a row still 0 wide";
    EXPECT_TRUE(handle->IsMomentary());
    EXPECT_EQ(handle->GetBoundsResizeMode(), 2);
    EXPECT_TRUE(handle->GetRenderer()->IsMemberOfClass(PatternEditorTrackMarkerRenderer::TheClass()));
    // The pointer is compared with the class singleton, so a renderer made for each handle would
    // fail even though it had the right class. State kept in the renderer would be shared by the
    // handles that use it.
    EXPECT_EQ(handle->GetRenderer().get(), VFoundation::VClass::Singleton(PatternEditorTrackMarkerRenderer::TheClass()))
        << "one shared renderer";
    EXPECT_EQ(handle->GetAssignedStyle(), CtrlStyleNamed("PatternTrackMarkerStyle"));
}

// Every attribute the row and the handle read is set by the pack's sheet;
// an unset one shows pink.
TEST_F(StepRow, ThePacksSheetSetsEveryColourTheRowReads)
{
    const VObjectRef<VCtrl::CtrlStyle> style = CtrlStyleNamed("TrackStyle");
    ASSERT_TRUE(style);
    ASSERT_TRUE(style->IsMemberOfClass(PatternEditorTrackStyle::TheClass()));
    // The range is half open: first is 32 and end is 40, which makes eight attributes.
    unsigned first = 0, end = 0;
    style->GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 40u);
    // The order is the attribute order, since key i - first belongs to attribute i. A new
    // attribute in the style needs its key here at the same position, because the loop runs to the
    // style's own end and indexes this array.
    const char* keys[] = {"colPosition", "colOverlay", "colMenuOverlay", "colLockedOverlay",
                          "colStep",     "colSelected", "colDivider",    "colGraphOverlay"};
    // A style made directly has had no sheet applied, so it shows the class defaults to compare
    // with.
    PatternEditorTrackStyle fresh;
    for (unsigned i = first; i < end; ++i)
    {
        VCtrl::CtrlStyle::Type type{};
        EXPECT_STREQ(style->GetAttributeInformation(i, &type), keys[i - first]);
        EXPECT_EQ(type, CtrlStyleAttribute::kColour);
        EXPECT_TRUE(style->HasAttribute(i)) << keys[i - first];
        // HasAttribute alone would pass if the sheet set the colour to pink. This line also rules
        // that out, so pink in a picture can be taken as a sign of an unset colour.
        EXPECT_NE(style->GetColourAttribute(i), SColour(VColour::Pink())) << keys[i - first];
        EXPECT_EQ(fresh.GetColourAttribute(i), SColour(VColour::Pink())) << "the class default";
    }
    EXPECT_TRUE(style->HasAttribute(VCtrl::CtrlStyle::font));
    const VObjectRef<VCtrl::CtrlStyle> marker = CtrlStyleNamed("PatternTrackMarkerStyle");
    ASSERT_TRUE(marker);
    for (unsigned i : {VCtrl::CtrlStyle::colBorder, VCtrl::CtrlStyle::colFill, VCtrl::CtrlStyle::colAltFill})
        EXPECT_TRUE(marker->HasAttribute(i)) << i;
}

// --- Drawing: one table over the cases ---------------------------------------------

std::string Log(const RecordedCall& call)
{
    // Text is checked by what it says and its colour; where it lands is the
    // layout's business.
    if (call.name == "DrawText")
    {
        // A fresh record carries over just the name, colours and text, so the arguments keep their
        // defaults. Text() below leaves the same fields alone, and the two strings can match only
        // while both agree on that.
        RecordedCall text;
        text.name = "DrawText";
        text.colours = call.colours;
        text.text = call.text;
        return text.ToString();
    }
    return call.ToString();
}

// Builds the expected call and prints it with the same ToString as the recorded one, so cases
// compare as text and a failure shows both calls in readable form. The stroke fields keep their
// defaults, as a filled shape has none.
std::string Fill(const char* name, std::vector<float> args, const SColour& colour)
{
    RecordedCall call;
    call.name = name;
    call.args = std::move(args);
    call.colours = {colour};
    return call.ToString();
}

// The same as Fill with a pen added. Among the cases below, line style 1 goes with the dashed
// outline and 0 with the plain lines.
std::string Stroke(const char* name, std::vector<float> args, const SColour& colour, float width, int style)
{
    RecordedCall call;
    call.name = name;
    call.args = std::move(args);
    call.colours = {colour};
    call.stroked = true;
    call.lineWidth = width;
    call.lineStyle = style;
    return call.ToString();
}

// Gives no position, to match what Log keeps of a DrawText call.
std::string Text(const char* text, const SColour& colour)
{
    RecordedCall call;
    call.name = "DrawText";
    call.colours = {colour};
    call.text = text;
    return call.ToString();
}

// What the row itself draws (the handle is drawn inside its own state).
std::vector<std::string> Drawn(PatternEditorTrack& row, const TRect<int>& update)
{
    // Text is measured with a fixed width per character, so the recorded calls don't depend on the
    // fonts of the machine.
    RecordingGraphicsContext context{VCtrl::TestSupport::FixedWidthTextMeasure()};
    // Both update rectangles get the same value because the row is drawn directly, without a
    // parent that would shift it. The coordinates in the log are therefore the row's own, starting
    // at 0, 0.
    context.SetAbsoluteUpdateRect(update);
    context.SetLocalUpdateRect(update);
    row.Draw(context);
    // These calls save and restore state and draw nothing themselves. Leaving them out lets the
    // row change how it clips or layers without touching the expected lists.
    static const std::set<std::string> bookkeeping = {"SaveState", "RestoreState", "BeginRectangularClipping",
                                                     "EndRectangularClipping", "BeginLayer", "EndLayer"};
    std::vector<std::string> log;
    for (const RecordedCall& call : context.GetCalls())
        if (call.depth == 0 && !bookkeeping.count(call.name)) log.push_back(Log(call));
    // The order of the calls is kept, so a case also fixes what lies on top of what, such as a
    // lock cover over the steps.
    return log;
}

TEST_F(StepRow, DrawsEachCaseOfTheRowExactly)
{
    const SColour step = TrackColour(Style::colStep);
    // Velocity maps to opacity from 0.15 to 1, so a step of velocity 0 still shows: 1 gives 1.0,
    // 0.5 gives 0.575 and 0 gives 0.15.
    const auto lit = [&](float velocity) { return step.GetAlphaCopy(0.15f + 0.85f * velocity); };
    // The rectangle is x, y, width, height, followed by the corner radius. The velocity defaults
    // to 1, which is full opacity.
    const auto body = [&](float x, float y, float w, float h, float r, float velocity = 1.0f) {
        return Fill("DrawRoundedRectSolid", {x, y, w, h, r}, lit(velocity));
    };
    SColour mark = TrackColour(Style::colGraphOverlay);
    // The item's mark is drawn opaque, so the alpha the sheet gives to the overlay colour is
    // replaced before comparing.
    mark.iSetAlpha(255);
    const SColour red(VColour::Red());
    const SColour orange(VColour::Orange());
    // The two mark cases below rest on these styles: Pan grows from the middle and Probability
    // from the left. If an item changed its style, this stops the test before the coordinates fail
    // without a clear reason.
    ASSERT_EQ(Step::GetStyleOfStepGraphItem(Step::Pan), Step::Bipolar);
    ASSERT_EQ(Step::GetStyleOfStepGraphItem(Step::Probability), Step::Unipolar);

    // Track 3 plays one-shot (no layers), track 5 holds notes, track 9 has
    // a colour. Rows are 22 px tall with steps 20 px apart unless a case
    // says otherwise; the whole row is the update rectangle unless given.
    MakeDurationPad(5);
    // The fields after expected have defaults, so a case names just what differs, but in this
    // order: to give a step width, it must also give track and height. The arrange function runs
    // after the rows are laid out and may use Row(0).
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> expected;
        unsigned track = 3;
        int height = 22;
        float stepWidth = 20.0f;
        unsigned steps = 16;
        TRect<int> update = TRect<int>(0, 0, 0, 0); // empty: the whole row
    };
    // Three steps with velocities 1, 0.5 and 0, to be compared with the opacities of lit.
    const auto velocities = [this] {
        Lay(3, "xxx");
        for (auto [i, v] : {std::pair{0, 1.0f}, {1, 0.5f}, {2, 0.0f}}) StepOf(3, i).SetGraphStatus(Step::Volume, v);
    };
    const auto one = [this] { Lay(3, "x"); };
    // Sets the value and also makes the item the one being edited, since the row marks just that
    // item. With the body from x = 4 to 16, Pan at 0.75 gives 4 + 0.75 * 12 = 13, drawn at 13.5
    // from the middle at 10.5. Probability at 0.5 gives 10, drawn at 10.5 from the left at 4.5.
    const auto withItem = [this](Step::StepGraphItems item, float value) {
        // The captures are by value because the returned function runs in the loop below, long
        // after these parameters are gone.
        return [this, item, value] {
            Lay(3, "x");
            StepOf(3, 0).SetGraphStatus(item, value);
            Row(0).SetDragEditItem(item);
        };
    };
    // The value sets the count: 0.15 is two repeats, 0.3 is three and 1.0 is eight. A 24 px step
    // leaves 20 px inside. Two repeats get 10 px each, less 2 for the gap: 3 to 11, shrunk by 2 to
    // x = 5, width 4. Eight get 2 px each with 4 spare, so they start 2 px further in, and a width
    // that would be 0 is held at 1.
    const auto repeats = [this](unsigned track, float value) {
        return [this, track, value] {
            Lay(track, "x");
            StepOf(track, 0).SetGraphStatus(Step::Duration, 1.0f);
            StepOf(track, 0).SetGraphStatus(Step::Repeats, value);
        };
    };
    // Settings 0 to 3 pick a bank of 16 steps, 4 means all 64, and a larger one falls back to the
    // first 16. With 10 px steps, bank 2 covers 160 to 320, and the frame stands 2 px inside at
    // both ends: x = 162, width 156. With 20 areas the bank ends at 200, so the width is 36.
    const auto x0x = [this](unsigned visible, unsigned current) {
        return [this, visible, current] {
            m_torva->GetEngine(EngineIndex())->SetPadMode(Engine::x0x);
            m_torva->GetEngine(EngineIndex())->GetEngineState().SetNumVisiblePads(visible);
            // The current pad is changed through the audio side, so Settle has to come before the
            // draw. The frame belongs to the row whose track is the current pad, which is why pad
            // 4 gives track 3 no frame.
            ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, EngineIndex(), static_cast<int>(current), -1, -1,
                                                    -1, -1, SValue(), SValue(), SValue()));
            Settle();
        };
    };
    // Both tracks get the same step because the case decides whether Row(0) shows track 3 or track
    // 5. The loop below stops the transport again after each case.
    const auto playing = [this](int current) {
        return [this, current] {
            m_torva->GetTransportTimeInfo().SetPlaying(true);
            Lay(3, "..x");
            Lay(5, "..x");
            Row(0).SetCurrentStep(static_cast<unsigned>(current));
        };
    };

    // How a body gets its size: at 22 px, the area (0, 0, 20, 22) is inset to (2, 1, 16, 19) and
    // then shrunk by 2 all round to (4, 3, 12, 15). At 12 px the same two steps give (4, 3, 12,
    // 5). At 9 px the inset is left out, so (0, 0, 20, 9) shrinks to (2, 2, 16, 5). At 4 px
    // shrinking would leave no height, and the area grows by 1 to (-1, -1, 22, 6).
    const Case cases[] = {
        {"velocities 1, 0.5 and 0 as opacity, 22 px: inset and shrunk", velocities,
         {body(4, 3, 12, 15, 2, 1.0f), body(24, 3, 12, 15, 2, 0.5f), body(44, 3, 12, 15, 2, 0.0f)}},
        {"12 px: inset, then shrunk", one, {body(4, 3, 12, 5, 2)}, 3, 12},
        {"9 px: no inset", one, {body(2, 2, 16, 5, 2)}, 3, 9},
        {"6 px: square corners", one, {body(2, 2, 16, 2, 0)}, 3, 6},
        {"4 px: grown by one all round", one, {body(-1, -1, 22, 6, 2)}, 3, 4},
        {"only the steps the update rectangle touches", [this] { Lay(3, "xxxxx"); }, {body(44, 3, 12, 15, 2)}, 3, 22,
         20.0f, 16, TRect<int>(40, 0, 20, 22)},
        {"a tied chain is one body that ends half-way into a last step of Duration 0.5",
         [this] {
             // The chain runs over two whole steps and half of the third, so it ends at 50. The
             // inset makes that 2 to 48 and the shrinking 4 to 46, which is the width of 42.
             Lay(5, "xTT");
             for (int i : {0, 1}) StepOf(5, i).SetGraphStatus(Step::Duration, 1.0f);
             StepOf(5, 2).SetGraphStatus(Step::Duration, 0.5f);
         },
         {body(4, 3, 42, 15, 2)}, 5},
        {"a chain reaching the last area ends there",
         [this] {
             Lay(5, "xTTTTTTTTTTTTTTT");
             // All 16 steps are full length, so the chain would run on past the row. It ends with
             // the last area at 320, and inset and shrinking leave 4 to 316, a width of 312.
             for (int i = 0; i < 16; ++i) StepOf(5, i).SetGraphStatus(Step::Duration, 1.0f);
         },
         {body(4, 3, 312, 15, 2)}, 5},
        {"a lone note of Duration 0.5 is half a step",
         [this] {
             Lay(5, "x");
             // Half of 20 px is 10. The inset leaves 2 to 8 and the shrinking 4 to 6, so the body
             // is 2 px wide.
             StepOf(5, 0).SetGraphStatus(Step::Duration, 0.5f);
         },
         {body(4, 3, 2, 15, 2)}, 5},
        {"a very short note is still 3 px wide",
         [this] {
             Lay(5, "x");
             // 0.05 of 20 px is 1 px, which inset and shrinking would use up. The body is held at
             // 3 px from the step's left edge instead, and keeps the taller 19 px height.
             StepOf(5, 0).SetGraphStatus(Step::Duration, 0.05f);
         },
         {body(0, 1, 3, 19, 2)}, 5},
        {"three repeats in 20 px: three 4 px bars (sub 6, spare 2, offset 1)", repeats(3, 0.3f),
         {body(4, 1, 4, 19, 2), body(10, 1, 4, 19, 2), body(16, 1, 4, 19, 2)}, 3, 22, 24.0f},
        {"two repeats: two 8 px bars, shrunk", repeats(3, 0.15f), {body(5, 3, 4, 15, 2), body(15, 3, 4, 15, 2)}, 3, 22,
         24.0f},
        {"eight repeats: one pixel each",
         repeats(3, 1.0f),
         {body(5, 1, 1, 19, 2), body(7, 1, 1, 19, 2), body(9, 1, 1, 19, 2), body(11, 1, 1, 19, 2), body(13, 1, 1, 19, 2),
          body(15, 1, 1, 19, 2), body(17, 1, 1, 19, 2), body(19, 1, 1, 19, 2)},
         3, 22, 24.0f},
        {"repeats on a pad with note lengths: one body", repeats(5, 0.3f), {body(4, 3, 16, 15, 2)}, 5, 22, 24.0f},
        {"muted: a red dashed outline",
         [this] {
             // The outline is the normal body (4, 3, 12, 15) moved in by half a pixel and made 1
             // px smaller, so that a 1 px line falls on whole pixels.
             PostForTrack(MT::e_setTrackMuteStatus, 3, SValue(true));
             Lay(3, "x");
         },
         {Stroke("DrawRoundedRect", {4.5f, 3.5f, 11, 14, 2}, red, 1, 1)}},
        {"dimmed while another track is soloed",
         [this] {
             // Nothing is changed on track 3 itself. The row has to look at the solo state of the
             // other tracks to know that it is silent.
             PostForTrack(MT::e_setTrackSoloStatus, 7, SValue(true));
             Lay(3, "x");
         },
         {Stroke("DrawRoundedRect", {4.5f, 3.5f, 11, 14, 2}, red, 1, 1)}},
        {"a soloed track among soloed ones is drawn normally",
         [this] {
             PostForTrack(MT::e_setTrackSoloStatus, 7, SValue(true));
             // With its own solo set as well, track 3 counts as heard, so another track's solo no
             // longer dims it.
             PostForTrack(MT::e_setTrackSoloStatus, 3, SValue(true));
             Lay(3, "x");
         },
         {body(4, 3, 12, 15, 2)}},
        {"a selected step in the selection colour",
         [this] {
             Lay(3, "x");
             // The selection colour is used as it stands, without the opacity that the velocity
             // would give.
             StepOf(3, 0).SetEditorSelected(true);
         },
         {Fill("DrawRoundedRectSolid", {4, 3, 12, 15, 2}, TrackColour(Style::colSelected))}},
        {"Reverse at 0.5 shows <<", withItem(Step::Reverse, 0.5f), {body(4, 3, 12, 15, 2), Text("<<", mark)}},
        {"Reverse at 0.2 shows >>", withItem(Step::Reverse, 0.2f), {body(4, 3, 12, 15, 2), Text(">>", mark)}},
        {"a forced layer shows its number", withItem(Step::ForcedLayer, 0.3f),
         {body(4, 3, 12, 15, 2), Text("2", mark)}},
        {"no forced layer, no number", withItem(Step::ForcedLayer, 0.05f), {body(4, 3, 12, 15, 2)}},
        {"a bipolar item's mark grows from the middle", withItem(Step::Pan, 0.75f),
         {body(4, 3, 12, 15, 2), Stroke("DrawLine", {13.5f, 7.5f, 13.5f, 15.5f}, mark, 1, 0),
          Stroke("DrawLine", {10.5f, 11.5f, 13.5f, 11.5f}, mark, 1, 0)}},
        {"a plain item's mark grows from the left", withItem(Step::Probability, 0.5f),
         {body(4, 3, 12, 15, 2), Stroke("DrawLine", {10.5f, 7.5f, 10.5f, 15.5f}, mark, 1, 0),
          Stroke("DrawLine", {4.5f, 11.5f, 10.5f, 11.5f}, mark, 1, 0)}},
        {"x0x, bank 1 of 4", x0x(0, 3), {Stroke("DrawRect", {2, 0, 156, 22}, orange, 2, 0)}, 3, 22, 10.0f, 64},
        {"x0x, bank 2", x0x(1, 3), {Stroke("DrawRect", {162, 0, 156, 22}, orange, 2, 0)}, 3, 22, 10.0f, 64},
        {"x0x, bank 4", x0x(3, 3), {Stroke("DrawRect", {482, 0, 156, 22}, orange, 2, 0)}, 3, 22, 10.0f, 64},
        {"x0x, all 64 pads", x0x(4, 3), {Stroke("DrawRect", {2, 0, 636, 22}, orange, 2, 0)}, 3, 22, 10.0f, 64},
        {"x0x, a larger setting frames the first 16", x0x(7, 3), {Stroke("DrawRect", {2, 0, 156, 22}, orange, 2, 0)},
         3, 22, 10.0f, 64},
        {"x0x, bank 2 cut at the last of 20 areas", x0x(1, 3), {Stroke("DrawRect", {162, 0, 36, 22}, orange, 2, 0)}, 3,
         22, 10.0f, 20},
        {"x0x, bank 2 beyond 16 areas: no frame", x0x(1, 3), {}, 3, 22, 10.0f, 16},
        {"x0x, another pad current: no frame", x0x(0, 4), {}, 3, 22, 10.0f, 64},
        {"length 4 of 16 shades from the fifth step", [this] { PostForTrack(MT::e_setTrackLength, 3, SValue(4)); },
         {Fill("DrawRectSolid", {80, 0, 241, 22}, TrackColour(Style::colOverlay))}},
        {"length 1 shades from the second step", [this] { PostForTrack(MT::e_setTrackLength, 3, SValue(1)); },
         {Fill("DrawRectSolid", {20, 0, 301, 22}, TrackColour(Style::colOverlay))}},
        {"a locked track under its cover with the lock",
         [this] {
             Lay(3, "x");
             // The step is still drawn, with the cover over it and the lock on top. The cover
             // spans the whole row of 332 px, while the shade of a shortened track ends at 321, 1
             // px past the last step.
             PostForTrack(MT::e_lockTrack, 3, SValue(true));
         },
         {body(4, 3, 12, 15, 2), Fill("DrawRectSolid", {0, 0, 332, 22}, TrackColour(Style::colLockedOverlay)),
          Text("\xEE\xA4\x95", step)}},
        {"a locked pattern likewise",
         [this] {
             // The lock is on the pattern and not on track 3, and the row shows the same cover for
             // both. No steps were laid, so the cover and the glyph are all that is drawn.
             Pattern().SetLockState(true);
         },
         {Fill("DrawRectSolid", {0, 0, 332, 22}, TrackColour(Style::colLockedOverlay)), Text("\xEE\xA4\x95", step)}},
        {"the pad's colour as a faint tint", [this] { PadOf(9).SetPadColour(SColour(200, 40, 40, 255)); },
         {Fill("DrawRectSolid", {0, 0, 332, 22}, SColour(200, 40, 40, 12))}, 9},
        {"the playing step enlarged while the transport plays", playing(2), {body(42, 1, 16, 19, 2)}},
        {"not enlarged on a stretched note", playing(2), {body(44, 3, 12, 15, 2)}, 5},
        {"not enlarged on an area of 6 px", playing(2), {body(42, 2, 16, 2, 0)}, 3, 6},
        {"not enlarged while stopped",
         [this] {
             Lay(3, "..x");
             // The step is current, but the transport is stopped. Both are needed for the larger
             // body, so the step keeps its normal size.
             Row(0).SetCurrentStep(2);
         },
         {body(44, 3, 12, 15, 2)}},
        {"not enlarged on a disabled row",
         [this, playing] {
             // The first call builds the arrangement and the second runs it. The row would enlarge
             // step 2 at this point, so the normal size in the result comes from disabling it.
             playing(2)();
             Row(0).SetEnabled(false);
         },
         {body(44, 3, 12, 15, 2)}},
        {"no pattern in the slot: the tint alone",
         [this] {
             PadOf(9).SetPadColour(SColour(200, 40, 40, 255));
             VObjectRef<StepPattern> none, old;
             // An empty reference goes into the slot. The tint still shows because the colour
             // comes from the pad and not from the pattern.
             m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), none, old);
             // The row keeps its own references to pattern and track, so after a swap it has to be
             // told to fetch them again.
             Row(0).UpdatePatternAndTrackRefs();
         },
         {Fill("DrawRectSolid", {0, 0, 332, 22}, SColour(200, 40, 40, 12))}, 9},
        {"a locked pattern without the track: the cover alone",
         [this] {
             // A pattern made this way has no track for the row to show. The lock cover is still
             // expected, so the row must ask the pattern for its lock before it gives up for want
             // of a track.
             auto bare = VFoundation::MakeRef<StepPattern>();
             bare->SetLockState(true);
             VObjectRef<StepPattern> old;
             m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), bare, old);
             Row(0).UpdatePatternAndTrackRefs();
         },
         {Fill("DrawRectSolid", {0, 0, 332, 22}, TrackColour(Style::colLockedOverlay)), Text("\xEE\xA4\x95", step)}},
        {"no step areas: nothing",
         [this] {
             Lay(3, "x");
             // A null list and an empty list are separate states of the shared pointer, and the
             // row has to accept both. This case covers the null one and the next the empty one.
             Row(0).SetStepAreas(nullptr);
         },
         {}},
        {"an empty list of areas: nothing",
         [this] {
             Lay(3, "x");
             Row(0).SetStepAreas(std::make_shared<std::vector<GraphicsRect>>());
         },
         {}},
        {"no delegate: nothing",
         [this] {
             Lay(3, "x");
             // Step and areas are in place, so the missing delegate is the one reason that nothing
             // is drawn.
             Row(0).SetDelegate(nullptr);
         },
         {}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The x0x cases change the engine's pad mode, which a fresh pattern doesn't reset, so the
        // mode is read before the case and put back after it.
        const Engine::PadMode mode = m_torva->GetEngine(EngineIndex())->GetPadMode();
        // The order matters: the new pattern comes first, so that the rows laid out next refer to
        // it, and arrange comes last because it writes to that pattern and to Row(0).
        FreshPattern(c.steps);
        LayOutRows({{c.track, c.height}}, c.stepWidth, c.steps);
        c.arrange();
        // The bounds are read after arrange and are in the row's own coordinates, which is what
        // Drawn expects.
        const TRect<int> update = c.update.IsEmpty() ? Row(0).GetBounds() : c.update;
        EXPECT_EQ(Drawn(Row(0), update), c.expected);
        // What a case changed outside its pattern goes back.
        m_torva->GetEngine(EngineIndex())->SetPadMode(mode);
        // A transport left playing would enlarge the current step in later cases, and a colour
        // left on pad 9 would add a tint to them.
        m_torva->GetTransportTimeInfo().SetPlaying(false);
        PadOf(9).SetPadColour(SColour(0, 0, 0, 0));
    }
}

// --- The playing position --------------------------------------------------------------

TEST_F(StepRow, ThePlayingStepRedrawsOnlyItsColumns)
{
    // The second row is the one under test, so its rectangles have to carry the row's own vertical
    // offset. A rectangle sent in local coordinates would land on the first row and fail.
    LayOutRows({{3}, {4}});
    PatternEditorTrack& row = Row(1);
    const TPoint<int> at = row.AbsoluteOffset();
    // Steps are 20 px wide, so column(20, 80) covers steps 1 to 4. The rectangles are absolute, as
    // the root receives them.
    const auto column = [&](int x, int width) { return TRect<int>(at.x + x, at.y, width, 22); };
    const TRect<int> whole(at.x, at.y, row.Width(), row.Height());
    // The cases depend on their order, as each starts from the step the one before it left. The
    // row goes 0, 1, 4, 4, 0, 6, 6, and the direct invalidations after that don't move the current
    // step.
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::vector<TRect<int>> expected;
    };
    const Case cases[] = {
        {"an advance: one rectangle over both columns", [&] { row.SetCurrentStep(1); }, {column(0, 40)}},
        {"a jump forward: one rectangle from the old to the new", [&] { row.SetCurrentStep(4); }, {column(20, 80)}},
        {"the same step again: nothing", [&] { row.SetCurrentStep(4); }, {}},
        {"a wrap: the old column, then the new", [&] { row.SetCurrentStep(0); }, {column(80, 20), column(0, 20)}},
        {"a step past the areas: taken modulo them (70 on 16 is 6)", [&] { row.SetCurrentStep(70); },
         {column(0, 140)}},
        {"a step equal to the current one modulo the areas: its own column", [&] { row.SetCurrentStep(22); },
         {column(120, 20)}},
        {"one step", [&] { row.InvalidateSpecifiedSteps(3, 3); }, {column(60, 20)}},
        {"a run of steps", [&] { row.InvalidateSpecifiedSteps(2, 5); }, {column(40, 80)}},
        {"a reversed pair: the whole row", [&] { row.InvalidateSpecifiedSteps(5, 2); }, {whole}},
        {"a negative first: the whole row", [&] { row.InvalidateSpecifiedSteps(-1, 2); }, {whole}},
        {"a last past the areas: the whole row", [&] { row.InvalidateSpecifiedSteps(2, 16); }, {whole}},
        {"-1, -1: the whole row", [&] { row.InvalidateSpecifiedSteps(-1, -1); }, {whole}},
    };
    const TRect<int> grid = Grid().AbsRect();
    const auto sent = [&] {
        std::vector<TRect<int>> inGrid;
        // Keeps the rectangles that lie wholly inside the grid. What other parts of the editor
        // redraw in the same tick is left out of the comparison.
        for (const TRect<int>& r : TakeRootRects())
            if (r.Intersection(grid) == r) inGrid.push_back(r);
        return inGrid;
    };
    // Laying out the rows has already asked for redraws. This tick sends them and the next line
    // takes them away, so the first case sees its own rectangles alone.
    Drive().Tick();
    sent();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.act();
        // Redraw requests reach the root on a tick, so the act and the tick belong together before
        // the rectangles are read.
        Drive().Tick();
        EXPECT_EQ(sent(), c.expected);
    }
    // Without areas the highlight stays.
    row.SetStepAreas(nullptr);
    // With no areas there is nothing to take the step modulo, so the call is ignored. The 6 is
    // what 22 on 16 areas left behind.
    row.SetCurrentStep(9);
    EXPECT_EQ(row.GetCurrentStep(), 6);
}

// --- The track-length handle, on the real instrument ----------------------------------------

TEST_F(StepRow, DraggingTheHandleToAStepSetsThatLengthWithoutAnUndoEntry)
{
    LayOutRows({{3}, {4}});
    EXPECT_EQ(HandleX(0), 321) << "just right of the last step at full length";
    ASSERT_EQ(UndoCount(), 0);

    // The pointer is let go inside step 8, past its left edge at 8 * 20 = 160, so the handle's
    // place shows the snapping and not the raw pointer position.
    Drive().Drag(PointOfHandle(0), PointOfStep(0, 8, 0.25f));
    EXPECT_EQ(HandleX(0), 160) << "snapped to the left edge of step 8";
    EXPECT_EQ(HandleX(1), 321) << "the other row's handle stays";
    EXPECT_FALSE(Row(0).GetHandle()->IsModal());
    Settle();
    // One message for the whole gesture: the moves shift the handle on screen, and the release
    // posts the length.
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    const TorvaTest::PostedMessage& posted = m_recorder.seen[0];
    EXPECT_EQ(posted.type, MT::e_setTrackLength);
    // The indices are engine, track, -1, pattern slot, track and the new length. The length is
    // sent a second time as the value.
    EXPECT_EQ(posted.indices, (std::vector<int32_t>{0, 3, -1, SlotIndex(), 3, 8}));
    EXPECT_EQ(posted.values[0].ValueAsInt(), 8);
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 8u);
    EXPECT_EQ(TrackOf(4).GetTrackLength(), 16u);
    EXPECT_EQ(UndoCount(), 0) << "the length records no undo entry";
    EXPECT_EQ(m_notices.notices.CountOf(MT::e_updateTrack), 1) << "the audio side announces the track";

    // The right press puts the whole pattern back.
    m_recorder.seen.clear();
    // The handle has moved to 160, so its point is asked for again. The release asks once more, as
    // the press has by then moved the handle to 321.
    Drive().Move(PointOfHandle(0));
    Drive().RightPress(PointOfHandle(0));
    Drive().RightRelease(PointOfHandle(0));
    EXPECT_EQ(HandleX(0), 321);
    Settle();
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    EXPECT_EQ(m_recorder.seen[0].indices, (std::vector<int32_t>{0, 3, -1, SlotIndex(), 3, 16}));
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 16);
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 16u);
    EXPECT_EQ(UndoCount(), 0);

    // The track's own echo places the handle again.
    PostForTrack(MT::e_setTrackLength, 3, SValue(5));
    // The length was changed by a message and not through the handle, so the handle has to be
    // placed from the track again: 5 * 20 = 100.
    Row(0).UpdateDragArrowPosition();
    EXPECT_EQ(HandleX(0), 100);
}

TEST_F(StepRow, ShiftOrOptionSetsEveryTracksLengthAndTheRightPressResetsWithShiftOnly)
{
    LayOutRows({{3}, {4}, {5}});
    struct Case
    {
        const char* name;
        int modifiers;
        bool right;
        int length;
        size_t posts;
    };
    // The cases run in order on one pattern. The length 3 set by the fourth is what the other
    // tracks must still have after the fifth, which the checks after the loop use.
    const Case cases[] = {
        {"shift drag", CtrlEvent::kShift, false, 6, 64},
        {"option drag", CtrlEvent::kOption, false, 10, 64},
        {"shift right press", CtrlEvent::kShift, true, 16, 64},
        {"option drag again", CtrlEvent::kOption, false, 3, 64},
        {"the right press with option alone resets only this track", CtrlEvent::kOption, true, 16, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recorder.seen.clear();
        // The modifiers stay held for the whole gesture and are cleared after it, so the next case
        // starts without them.
        Drive().Hold(c.modifiers);
        if (c.right)
        {
            Drive().Move(PointOfHandle(1));
            Drive().RightPress(PointOfHandle(1));
            Drive().RightRelease(PointOfHandle(1));
        }
        else
        {
            Drive().Drag(PointOfHandle(1), PointOfStep(1, c.length, 0.5f));
        }
        Drive().Hold(0);
        Settle();
        ASSERT_EQ(m_recorder.seen.size(), c.posts);
        for (size_t i = 0; i < c.posts; ++i)
        {
            // A single post is for track 4, the one row 1 shows. A run of 64 goes through the
            // tracks in order, so the position in the recorder is also the track number.
            const int t = c.posts == 1 ? 4 : static_cast<int>(i);
            EXPECT_EQ(m_recorder.seen[i].type, MT::e_setTrackLength);
            EXPECT_EQ(m_recorder.seen[i].indices, (std::vector<int32_t>{0, t, -1, SlotIndex(), t, c.length}));
            EXPECT_EQ(m_recorder.seen[i].values[0].ValueAsInt(), c.length);
        }
        EXPECT_EQ(TrackOf(4).GetTrackLength(), static_cast<unsigned>(c.length));
        if (c.posts == 64)
        {
            // The pattern has 64 tracks, though just three of them have rows here, so the ones
            // without a row have to change as well.
            for (unsigned t = 0; t < 64; ++t) EXPECT_EQ(TrackOf(t).GetTrackLength(), static_cast<unsigned>(c.length)) << t;
            // Below the full 16, the handle stands at the left edge of the step after the last one
            // played, so length 6 is 120. At full length it stands at 321, 1 px past the last
            // step.
            const int x = c.length < 16 ? c.length * 20 : 321;
            for (size_t r = 0; r < 3; ++r) EXPECT_EQ(HandleX(r), x) << "every row's handle moves";
        }
        EXPECT_EQ(UndoCount(), 0);
    }
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 3u) << "the last press left the others";
    EXPECT_EQ(HandleX(0), 60);
}

TEST_F(StepRow, TheHandleStopsAtTheSecondStepAndJustPastTheLast)
{
    LayOutRows({{3}});
    // Held far left: the second step's left edge; released there: length 1.
    const TPoint<int> handle = PointOfHandle(0);
    Drive().Move(handle);
    Drive().Press(handle);
    // The move is split from the release so that the stop can be seen while the button is still
    // held. The point is far left of the row, yet the handle goes no further than 20, because
    // length 1 is the smallest.
    Drive().Move(TPoint<int>(handle.x - 800, handle.y));
    EXPECT_EQ(HandleX(0), 20);
    EXPECT_TRUE(Row(0).GetHandle()->IsModal());
    Drive().Release(TPoint<int>(handle.x - 800, handle.y));
    Settle();
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    EXPECT_EQ(m_recorder.seen[0].indices.back(), 1);
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 1u);

    // Held far right: just past the last step; released there: the full length.
    m_recorder.seen.clear();
    // The point is taken anew, since the handle now stands at 20. The far right stop gives the
    // full length of 16.
    Drive().Drag(PointOfHandle(0), TPoint<int>(PointOfHandle(0).x + 800, handle.y));
    EXPECT_EQ(HandleX(0), 321);
    Settle();
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 16);
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 16u);

    // A move without the press does not move it.
    Drive().Move(PointOfStep(0, 4));
    EXPECT_EQ(HandleX(0), 321);
}

// The handle only stands on rounded edges; a click on it must keep the
// length even when the steps have fractional edges.
TEST_F(StepRow, AClickOnTheHandleAtAFractionalEdgeKeepsTheLength)
{
    LayOutRows({{3}}, 20.4f);
    PostForTrack(MT::e_setTrackLength, 3, SValue(8));
    Row(0).UpdateDragArrowPosition();
    EXPECT_EQ(HandleX(0), 163) << "round(163.2)";
    m_recorder.seen.clear();
    // The handle stands at 163, but step 8 starts at 163.2. Looked up by its x alone, the handle
    // would fall in step 7 and each click would shorten the track by one.
    Drive().Click(PointOfHandle(0));
    Settle();
    // A click without a move still posts, so the length it sends has to be the one the track
    // already has.
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 8);
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 8u);
    EXPECT_EQ(HandleX(0), 163);
}

TEST_F(StepRow, WithOneAreaTheHandleStaysButReleaseAndRightPressStillPost)
{
    // One area is laid out, while the track keeps its length of 16. The handle stands at 20 + 1.
    LayOutRows({{3}}, 20.0f, 1);
    EXPECT_EQ(HandleX(0), 21);
    const TPoint<int> handle = PointOfHandle(0);
    Drive().Drag(handle, TPoint<int>(handle.x - 200, handle.y));
    EXPECT_EQ(HandleX(0), 21) << "no second step to stop at: no drag";
    Settle();
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    // The length posted is 16 and not the single area on show, so a narrow view doesn't cut the
    // track.
    EXPECT_EQ(m_recorder.seen[0].indices, (std::vector<int32_t>{0, 3, -1, SlotIndex(), 3, 16}));
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 16);

    m_recorder.seen.clear();
    Drive().Move(PointOfHandle(0));
    // There is no release here: the right press posts by itself.
    Drive().RightPress(PointOfHandle(0));
    Settle();
    ASSERT_EQ(m_recorder.seen.size(), 1u);
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 16);
    EXPECT_EQ(UndoCount(), 0);
}

// --- Learn --------------------------------------------------------------------------------------

TEST_F(StepRow, TheHandlesBindingNamesItsTrackAndFollowsTheTrackIndex)
{
    LayOutRows({{3}});
    VCtrl::CtrlButton* handle = Row(0).GetHandle();
    ASSERT_TRUE(Root().IsLearnable(handle)) << "registered when the row got its delegate";
    // Run once for each track index, so that a binding kept from the old index would show in its
    // path as well as in its message.
    const auto check = [&](int track) {
        SCOPED_TRACE(track);
        const Binding* binding = Root().GetBindingOf(handle);
        ASSERT_NE(binding, nullptr) << "asked for at once";
        char path[64];
        // The path counts from 1 and the indices from 0, so track 3 reads "Track 4".
        std::snprintf(path, sizeof path, "Engine %d | Pattern %d | Track %d", EngineIndex() + 1, SlotIndex() + 1,
                      track + 1);
        EXPECT_STREQ(binding->GetPath().CString(), path);
        EXPECT_STREQ(binding->GetName().CString(), "Track length");
        EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(binding->GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(binding->GetMax(), 1.0f);
        EXPECT_TRUE(binding->IsEnterTargetMode());
        EXPECT_TRUE(binding->IsEditorOnly());
        EXPECT_EQ(binding->GetStuffer(), &Binding::StuffToValue0);
        EXPECT_EQ(binding->GetGetter(), &Binding::GetValueFromValue0);
        const VMessaging::Message* prototype = binding->GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        // A learned control sends a different message from the dragged handle: this one takes a
        // value from 0 to 1, as the range above says, where the handle sends a number of steps.
        // The last index therefore stays -1.
        EXPECT_EQ(prototype->GetMessageType(), static_cast<uint32_t>(MT::e_setTrackEndPoint));
        const int expected[6] = {EngineIndex(), track, -1, SlotIndex(), track, -1};
        for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(prototype->GetMessageIndex(i), expected[i]) << i;
    };
    check(3);
    Row(0).SetTrackIndex(41);
    check(41);
    // Another control of the row gets nothing.
    VObjectRef<Binding> none;
    // The row answers for its handle alone. For another control it has to leave the reference
    // empty, or that control would be bound to the track length.
    Row(0).GetBindingForControl(&Row(0), none);
    EXPECT_FALSE(none);

    // Leaving the window takes the handle out of the registry; its binding
    // stays where it is (nothing asks the audio side to remove one).
    m_recorder.seen.clear();
    // Taken before the rows go, so that the check can ask for exactly one handle less.
    const int before = Root().GetLearnableCount();
    RemoveRows();
    EXPECT_FALSE(Root().IsLearnable(handle));
    EXPECT_EQ(Root().GetLearnableCount(), before - 1);
    Settle();
    EXPECT_TRUE(m_recorder.Of(MT::e_removeBinding).empty());
}

// A row made and dropped without ever joining a window leaves no handle in
// the registry with a row that is gone.
TEST_F(StepRow, ARowDroppedOutsideTheWindowLeavesTheRegistry)
{
    const int before = Root().GetLearnableCount();
    {
        auto row = VFoundation::MakeRef<PatternEditorTrack>(2);
        // Setting the delegate is what puts the handle into the registry, even though the row has
        // no parent and no window.
        row->SetDelegate(m_torva);
        EXPECT_EQ(Root().GetLearnableCount(), before + 1);
    }
    // The closing brace dropped the last reference to the row, and its end has to take the handle
    // out too. A pointer left in the registry would lead to a control that no longer exists.
    EXPECT_EQ(Root().GetLearnableCount(), before);
}

// --- The lock glyph ----------------------------------------------------------------------------

// Pango shapes every character of the row's texts with the style's font: the
// lock from the icon family, the marks and digits from the text family.
TEST_F(StepRow, TheStylesFontShapesTheLockAndTheMarksWithoutUnknownGlyphs)
{
    PatternEditorTrack row(3);
    // The font is looked up through the row, so this is the one that the row's own texts are drawn
    // with.
    const VObjectRef<VCtrl::VFont> font = VCtrl::CtrlStyle::GetFont(&row, VCtrl::CtrlStyle::font);
    ASSERT_TRUE(font && font->GetPlatformFont());
    PangoContext* context = VFoundation::Platform::CreateTextContext(false);
    ASSERT_NE(context, nullptr);
    const auto unknown = [context](const VCtrl::VFont& f, const char* text) {
        PangoLayout* layout = VFoundation::Platform::CreateTextLine(context, f.GetPlatformFont(), text);
        // No layout gives -1, which differs from both numbers expected below, so a failure to
        // build the text can't pass as "no unknown glyphs".
        const int count = layout ? pango_layout_get_unknown_glyphs_count(layout) : -1;
        if (layout) g_object_unref(layout);
        return count;
    };
    for (const char* text : {"\xEE\xA4\x95", "<<", ">>", "0123456789"}) EXPECT_EQ(unknown(*font, text), 0) << text;
    // The check can fail: a code point no family of the pack has (U+E910; the browser's glyphs start at U+E900).
    EXPECT_EQ(unknown(*font, "\xEE\xA4\x90"), 1);
    // The test holds the context and releases it after the last layout made from it.
    g_object_unref(context);
}

TEST_F(StepRow, ALockedRowShowsTheLockInItsGlyphRectangle)
{
    LayOutRows({{3}});
    const int width = Row(0).Width();
    // The same region is drawn before and after the lock, so the two pictures can be compared
    // pixel by pixel.
    const auto picture = [&] { return PictureOfGrid(1.0f, width, 22); };
    const auto unlocked = picture();
    PostForTrack(MT::e_lockTrack, 3, SValue(true));
    const auto locked = picture();
    ASSERT_TRUE(unlocked && locked);
    // The cover is even; the lock is ink of the step colour at the left of
    // the glyph rectangle (2, 0, width - 4, 22).
    const uint32_t cover = locked->GetPixel(200, 11);
    int ink = 0;
    for (unsigned y = 0; y < 22; ++y)
        for (unsigned x = 2; x < 18; ++x)
            if (locked->GetPixel(x, y) != cover) ++ink;
    // The count asks for more than a few stray pixels but doesn't fix the glyph's exact shape,
    // which the golden pictures cover.
    EXPECT_GT(ink, 20) << "the glyph drew";
    EXPECT_NE(cover, unlocked->GetPixel(200, 11)) << "the cover veils the row";
    int outside = 0;
    for (unsigned y = 0; y < 22; ++y)
        for (unsigned x = 40; x < 300; ++x)
            if (locked->GetPixel(x, y) != cover) ++outside;
    EXPECT_EQ(outside, 0) << "nothing but the cover right of the lock";
}

// --- With the host's audio thread running ----------------------------------------------------------

TEST_F(StepRow, GesturesWhileTheHostsAudioThreadPlays)
{
    LayOutRows({{3}, {4}});
    Lay(3, "x.x.x.x.");
    // From here the audio side applies the messages on the host's thread while this one draws. The
    // gestures keep to the usual order: act, Settle, draw.
    StartAudio();
    Drive().Drag(PointOfHandle(0), PointOfStep(0, 4, 0.5f));
    Settle();
    View().DisplayAll();
    // Shift sets all 64 tracks to 12, including track 3, which the first drag had set to 4. The
    // right press later resets track 3 alone.
    Drive().Hold(CtrlEvent::kShift).Drag(PointOfHandle(1), PointOfStep(1, 12, 0.5f));
    Drive().Hold(0);
    Settle();
    View().DisplayAll();
    Drive().Move(PointOfHandle(0));
    Drive().RightPress(PointOfHandle(0));
    Settle();
    for (int i = 0; i < 5; ++i)
    {
        Row(0).SetCurrentStep(static_cast<unsigned>(i));
        Settle();
        View().Display();
    }
    // The audio is stopped before the checks, so the pattern isn't being played while its lengths
    // are read.
    StopAudio();
    // One post for the plain drag, 64 for the drag with shift and one for the right press.
    EXPECT_EQ(m_recorder.Of(MT::e_setTrackLength).size(), 1u + 64u + 1u);
    EXPECT_EQ(TrackOf(3).GetTrackLength(), 16u);
    EXPECT_EQ(TrackOf(4).GetTrackLength(), 12u);
    EXPECT_EQ(TrackOf(63).GetTrackLength(), 12u);
    EXPECT_EQ(UndoCount(), 0);
}

// --- The golden row ------------------------------------------------------------------------------

// Rows of 22 and 12 px: velocities 0, 0.5 and 1, a tied note on a pad with
// note lengths, repeats on a one-shot pad, a selected step, a muted row, a
// row dimmed by another's solo, the playing step, the shaded tail with its
// handle, a locked row and the x0x page frame.
TEST_F(StepRow, GoldenPatternRow)
{
    // Tracks 1 and 9 carry the tied notes. Without note lengths on their pads, the ties and
    // durations would not be drawn as long bodies.
    MakeDurationPad(1);
    MakeDurationPad(9);
    FreshPattern(16);
    LayOutRows({{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8, 12}, {9, 12}});
    // Used for a 22 px row and again for a 12 px one, so the picture shows the same steps at both
    // heights.
    const auto velocities = [this](unsigned track) {
        Lay(track, "x.x.x.x.x.x.x.x.");
        for (auto [i, v] : {std::pair{0, 1.0f}, {2, 0.5f}, {4, 0.0f}, {6, 1.0f}, {8, 0.5f}, {10, 0.0f}})
            StepOf(track, i).SetGraphStatus(Step::Volume, v);
    };
    const auto notes = [this](unsigned track) {
        // The durations below fall on chosen places: step 3 is a lone note of half a step, step 8
        // ends a chain half-way, step 10 is a lone quarter, and the chain from step 12 runs to the
        // end of the row.
        Lay(track, "xTTx..xTT.x.xTTT");
        StepOf(track, 3).SetGraphStatus(Step::Duration, 0.5f);
        StepOf(track, 8).SetGraphStatus(Step::Duration, 0.5f);
        StepOf(track, 10).SetGraphStatus(Step::Duration, 0.25f);
    };
    velocities(0);
    notes(1);
    Lay(2, "x...x...x...x...");
    // 0.15 and 0.3 give two and three repeats and 1.0 gives eight, on a pad without note lengths,
    // where repeats are drawn as separate bars.
    for (auto [i, v] : {std::pair{0, 0.15f}, {4, 0.3f}, {8, 0.45f}, {12, 1.0f}})
        StepOf(2, i).SetGraphStatus(Step::Repeats, v);
    Lay(3, "x.x.xxx.x.x.xxxx");
    for (int i : {4, 5, 6}) StepOf(3, i).SetEditorSelected(true);
    Lay(4, "x...x...x...x..x");
    Lay(5, "x.x.x.x.x.x.x.x.");
    Lay(6, "x..x..x..x..x..x");
    Lay(7, "x...x...x...x...");
    velocities(8);
    notes(9);
    // Row 4 muted, row 5 the one left out of the solo: both dimmed.
    PostForTrack(MT::e_setTrackMuteStatus, 4, SValue(true));
    // Solo is set on each track shown except 4 and 5. Track 5 then has no mark of its own and is
    // dimmed purely because others are soloed.
    for (unsigned t : {0u, 1u, 2u, 3u, 6u, 7u, 8u, 9u}) PostForTrack(MT::e_setTrackSoloStatus, t, SValue(true));
    PostForTrack(MT::e_setTrackLength, 6, SValue(12));
    PostForTrack(MT::e_lockTrack, 7, SValue(true));
    // Row 6 is the current pad of an x0x page: its first 16 steps framed.
    m_torva->GetEngine(EngineIndex())->SetPadMode(Engine::x0x);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, EngineIndex(), 6, -1, -1, -1, -1, SValue(), SValue(),
                                            SValue()));
    Settle();
    // The length of track 6 was set by a message, so the handles have to be placed again before
    // the picture is taken.
    for (const auto& row : m_rows) row->UpdateDragArrowPosition();
    m_torva->GetTransportTimeInfo().SetPlaying(true);
    // Step 6 becomes current in each row, which puts the enlarged step beside stretched, selected,
    // dimmed and locked ones where it must keep to their rules.
    for (const auto& row : m_rows) row->SetCurrentStep(6);

    const int width = Row(0).Width();
    // Row 9 is the last one laid out, so its bottom edge is the height of the whole set.
    const int height = Row(9).GetRect().Bottom();
    // Each scale has its own golden file, because edges and text fall on different pixels at
    // double size.
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto picture = PictureOfGrid(scale, width, height);
        ASSERT_TRUE(picture);
        const std::string name = scale == 1.0f ? "pattern-row.png" : "pattern-row@2x.png";
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", name));
        // No colour fell back to pink.
        int pink = 0;
        // Checked apart from the golden file: a picture stored with an unset colour in it would
        // match itself, and this count would still fail.
        for (unsigned y = 0; y < picture->GetHeight(); ++y)
            for (unsigned x = 0; x < picture->GetWidth(); ++x)
                if (picture->GetPixel(x, y) == 0xFFFFC8C8u) ++pink;
        EXPECT_EQ(pink, 0);
    }
    m_torva->GetTransportTimeInfo().SetPlaying(false);
}

} // namespace

namespace {

// The bench's menu readers on the root's shared menu: what each row shows,
// and a row chosen by a real click where it is drawn.
TEST_F(StepRow, TheBenchReadsAMenuAndChoosesARowByAClick)
{
    // The menu belongs to the root and is shared, so the test fills it with its own items and
    // opens it, as a control would.
    VObjectRef<VCtrl::CtrlOptionMenu> menu = Root().GetOptionMenu(true, true, true, nullptr);
    ASSERT_TRUE(menu);
    // The item actions write here by reference, so the list shows which actions ran and in what
    // order.
    std::vector<std::string> chosen;
    menu->AddItem(SString("Clear"), [&](const CtrlEvent&) { chosen.push_back("Clear"); }, true, nullptr);
    menu->AddItem(SString("Paste"), [&](const CtrlEvent&) { chosen.push_back("Paste"); }, false, nullptr);
    menu->AddCheckItem(true, SString("Lock"), [&](const CtrlEvent&) { chosen.push_back("Lock"); }, true);
    // The submenu is made with the main menu as its parent and joined to it by AddSubMenu. Its
    // title is the row's text, by which SubmenuNamed finds it.
    auto sub = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    sub->AddItem(SString("Euclid 3/8"), [&](const CtrlEvent&) { chosen.push_back("Euclid"); }, true, nullptr);
    menu->AddSubMenu(SString("Templates"), sub, true, nullptr);
    menu->Appear(TPoint<int>(400, 300), &Root(), 0);
    // The menu is read and clicked as it is shown, so it has to be open and settled before its
    // rows are asked for.
    Settle();
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Clear", "Paste", "Lock", "Templates"}));
    const std::vector<MenuRow> rows = Rows(*menu);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].enabled);
    EXPECT_FALSE(rows[1].enabled);
    EXPECT_TRUE(rows[2].checked);
    EXPECT_FALSE(rows[0].checked);
    EXPECT_TRUE(rows[3].submenu);
    ASSERT_NE(SubmenuNamed(*menu, "Templates"), nullptr);
    EXPECT_EQ(Titles(*SubmenuNamed(*menu, "Templates")), (std::vector<std::string>{"Euclid 3/8"}));

    // A click on a disabled row runs no action and leaves the menu open, which the next choice
    // relies on.
    ChooseByText("Paste");
    EXPECT_TRUE(chosen.empty()) << "a disabled row does nothing";
    ChooseByText("Lock");
    Settle();
    // The list holds "Lock" alone, so neither the earlier click on "Paste" nor a neighbouring row
    // ran its action late.
    EXPECT_EQ(chosen, (std::vector<std::string>{"Lock"}));
    EXPECT_FALSE(OpenMenu()) << "the menu closed";
}

} // namespace
