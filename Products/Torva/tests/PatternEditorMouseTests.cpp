// Painting steps with the mouse on the real instrument, through the pattern
// editor's bench: the pen on one-shot pads (clicks, strokes that skip steps,
// value drags and fades), tied notes on pads with lengths and the extend
// flag, strokes across rows of a mono-mode pattern, the multi tool's right
// button, templates during a stroke, selection presses and the drag record,
// swallowed presses, the wheel, the cursors, the stale-selection mend and
// the golden strokes. Each gesture is checked by what the audio side
// drained, the model after it, its one undo entry and that undo restores.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "InsertablePattern.h"
#include "InsertablePatterns.h"
#include "MessageType.h"
#include "PatternEditorTrack.h"
#include "Paths.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using Tool = PatternEditorTrack::ToolType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// Plain ints, because the case tables and DragNotice keep the held keys as int and compare them
// directly; 0 stands for no key held.
constexpr int kShift = CtrlEvent::kShift;
constexpr int kOption = CtrlEvent::kOption;
constexpr int kCommand = CtrlEvent::kCommand;

// A copy of one drag record as a listener saw it.
struct DragNotice
{
    // The user ID of the notice. In the tests below a press that starts a drag sends 11, each move
    // sends 12 and the release sends 13.
    int id;
    int startTrack;
    int startStep;
    // The tests expect -1 here when the button comes up past the row's last step; startStep is -1
    // in that notice too.
    int currentStep;
    bool started;
    int x;
    int y;
    int modifiers;
    bool copy;
    bool sourceIsRow;
    bool pressedStepSelected; // in the model as the notice arrived
};

class StepPaint : public TorvaTest::PatternEditorTestBench
{
protected:
    // The pad shown by the single row that SetUp lays out, so expected strings for that row read
    // "2.s". It stays a one-shot pad unless a test calls MakeDurationPad on it.
    static constexpr unsigned kTrack = 2;

    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        // A failed ASSERT in the bench's SetUp returns from that function alone, so without this
        // check the lines below would go on to use rows that may not exist.
        if (HasFatalFailure()) return;
        LayOutRows({{kTrack}});
        Row(0).SetTool(PatternEditorTrack::Pen);
        Settle();
        // Settle lets the audio side drain what the layout posted. Dropping those messages here
        // means the first Posts() of a test starts with the test's own gestures.
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        // Several tests hold a modifier key over a stretch of ASSERTs, and a failing one leaves
        // the test before its own Hold(0). The keys are let go here, while the bench is still set
        // up.
        Drive().Hold(0);
        PatternEditorTestBench::TearDown();
    }

    // What the audio side drained since the last take, one entry a message:
    // "on t.s volume duration tie", "off t.s linked", "vel t.s value",
    // "sel t.s state", "clearSel", "delSel", else the type's name. Indices
    // other than the current engine and slot, or a pad index beside the
    // track's, are marked "!".
    std::string Posts()
    {
        std::string out;
        for (const TorvaTest::PostedMessage& p : m_recorder.seen)
        {
            if (!out.empty()) out += '|';
            // A message with too few entries must not be read out of bounds. A missing index reads
            // as -1 and a missing value as -9, numbers that no expected string contains, so a
            // malformed message shows up as a mismatch.
            const auto index = [&p](size_t i) { return i < p.indices.size() ? p.indices[i] : -1; };
            const auto value = [&p](size_t i) { return i < p.values.size() ? p.values[i].ValueAsDouble() : -9.0; };
            char text[96];
            // The positions read from a message are 0 for the engine, 3 for the slot, 1 and 4 for
            // the pad and 5 for the step.
            const bool own = index(0) == EngineIndex() && index(3) == SlotIndex();
            const int t = static_cast<int>(index(4));
            const int s = static_cast<int>(index(5));
            switch (p.type)
            {
            case MT::e_setStepOn:
                std::snprintf(text, sizeof text, "on %d.%d %g %g %d", t, s, value(0), value(1), value(2) != 0.0);
                break;
            case MT::e_setStepOff: std::snprintf(text, sizeof text, "off %d.%d %d", t, s, value(0) != 0.0); break;
            // Three significant digits hide float noise: a volume of 0.3f raised by a half prints
            // as 0.8, while the finest values in the tables, such as 0.875 and 0.225, still print
            // in full.
            case MT::e_setStepVelocity: std::snprintf(text, sizeof text, "vel %d.%d %.3g", t, s, value(0)); break;
            case MT::e_setStepSelectionState:
                std::snprintf(text, sizeof text, "sel %d.%d %d", t, s, value(0) != 0.0);
                break;
            case MT::e_clearPatternSelections: std::snprintf(text, sizeof text, "clearSel"); break;
            case MT::e_clearSelectedStepsInPattern: std::snprintf(text, sizeof text, "delSel"); break;
            default: std::snprintf(text, sizeof text, "%s", MessageType::kMessageTypeStrings[p.type]); break;
            }
            out += text;
            // Only the on, off and velocity messages must name the same pad in both places.
            // Selection and clearing messages are held to the engine and slot check alone.
            const bool stepMessage = p.type == MT::e_setStepOn || p.type == MT::e_setStepOff ||
                                     p.type == MT::e_setStepVelocity;
            if (!own || (stepMessage && index(1) != index(4))) out += '!';
        }
        // Reading empties the record, so each call gives what came since the one before. Tests
        // call Settle first, to have the messages drained, and a bare Posts() whose result is
        // dropped throws away what the setup caused.
        m_recorder.seen.clear();
        return out;
    }
    // 'x' on, 'T' on and tied, '.' off.
    std::string Steps(unsigned track, int count = 8) const
    {
        std::string out;
        for (int i = 0; i < count; ++i)
        {
            const Step& step = StepOf(track, i);
            // The on state is tested first, so a tie flag left on a step that is off shows as '.'.
            // Form prints both flags and does tell such steps apart.
            out += !step.IsStepOn() ? '.' : step.IsTiedToPrevious() ? 'T' : 'x';
        }
        return out;
    }
    std::string Selected(unsigned track, int count = 8) const
    {
        std::string out;
        for (int i = 0; i < count; ++i) out += StepOf(track, i).IsEditorSelected() ? 's' : '.';
        return out;
    }
    // Every step of the track with its volume, length, tie and selection.
    std::string Form(unsigned track) const
    {
        // Covers the whole pattern, not just the first eight steps, so a stray edit further right
        // is noticed too. A step that is on, untied and unselected with volume 0.7 and length 1
        // gives "100 0.700 1.000;".
        std::string out;
        for (int i = 0; i < static_cast<int>(Pattern().GetNumberOfSteps()); ++i)
        {
            const Step& s = StepOf(track, i);
            char text[64];
            std::snprintf(text, sizeof text, "%d%d%d %.3f %.3f;", s.IsStepOn(), s.IsTiedToPrevious(),
                          s.IsEditorSelected(), s.GetGraphStatus(Step::Volume), s.GetGraphStatus(Step::Duration));
            out += text;
        }
        return out;
    }
    float Volume(unsigned track, int step) const { return StepOf(track, step).GetGraphStatus(Step::Volume); }

    // The gesture records one entry of that name, and undo brings back the
    // tracks as they were.
    void ExpectOneUndoThatRestores(const std::function<void()>& gesture, const std::vector<unsigned>& tracks,
                                   const char* name = "Changed pattern")
    {
        // Edits still on their way from the test's setup have to land before the snapshot, or undo
        // would seem to bring back the wrong state. The record is emptied further down for the
        // same reason: a gesture that calls Posts() then sees its own messages only.
        Settle();
        std::vector<std::string> before;
        for (unsigned t : tracks) before.push_back(Form(t));
        const int undo = UndoCount();
        m_recorder.seen.clear();
        gesture();
        Settle();
        // Fatal, since with no new entry the Undo below would take back something older, and with
        // two it would take back half of the gesture. It ends this helper only; the calling test
        // goes on.
        ASSERT_EQ(UndoCount(), undo + 1);
        // The newest entry stands at the front of the list.
        EXPECT_EQ(UndoDescriptions().front(), name);
        Undo();
        // The undone pattern is a new object; the step editor would hand
        // the rows their new references from its notice.
        for (const auto& row : m_rows) row->UpdatePatternAndTrackRefs();
        // After the update above, StepOf and later presses work on the undone pattern, so a test
        // may run this helper several times in a row, each time from the state it began with.
        for (size_t i = 0; i < tracks.size(); ++i) EXPECT_EQ(Form(tracks[i]), before[i]) << "track " << tracks[i];
    }

    // A point of the row's step with y moved by dy pixels.
    TPoint<int> At(int step, float fx = 0.5f, int dy = 0, size_t row = 0) const
    {
        // fx is the fraction of the step's width, from 0 at its left edge. The point starts at
        // mid-height and a negative dy goes up; with rows 22 pixels high, a dy beyond about 11
        // either way leaves the row.
        TPoint<int> p = PointOfStep(row, step, fx);
        p.y += dy;
        return p;
    }
    // The row's top and bottom edges in root coordinates.
    int RowTop(size_t row = 0) const { return Row(row).AbsoluteOffset().y; }

    static std::string CursorName()
    {
        return VCtrl::VMouseCursor::GetMouseCursorName(VCtrl::VMouse::GetCursor()).StdString();
    }

    // Listens to the row's drag and value notices.
    void ListenToRow(size_t row = 0)
    {
        // The listener belongs to this one row and keeps its address, so call this after the rows
        // have been laid out.
        PatternEditorTrack* source = &Row(row);
        Row(row).SetListener(CtrlEvent::eCustom, [this, source](const CtrlEvent& event) {
            const int id = event.GetUserID().ValueAsInt();
            if (id == PatternEditorTrack::kValueChanged)
            {
                m_values.push_back(static_cast<float>(event.GetUserValue().ValueAsDouble()));
                return;
            }
            // The fields are copied while the notice is being delivered, because the row changes
            // its record as the drag goes on and the tests compare the notices after the gesture
            // is over.
            const PatternEditor::PatternEditorDragInfo* info = source->GetDragInfo();
            // The start step can be -1, as in the end notice of a drag released outside the row,
            // and must not be used as an index then. Such a notice counts as not selected.
            const bool selected = info->startStep >= 0 && StepOf(source->GetTrackIndex(), info->startStep).IsEditorSelected();
            m_drags.push_back({id, info->startTrack, info->startStep, info->currentStep, info->started, info->pointerX,
                               info->pointerY, info->modifiers, info->copy, info->source == source, selected});
        });
    }

    // Both lists grow over the whole test; one that checks a second gesture clears the list in
    // between.
    std::vector<DragNotice> m_drags;
    std::vector<float> m_values;
};

// --- The pen on a one-shot pad ---------------------------------------------------------

TEST_F(StepPaint, PenOnAOneShotPadAsOneTable)
{
    using Self = std::remove_reference_t<decltype(*this)>;
    struct Case
    {
        const char* name;
        float velocity;
        // The parameter is the test's own class, not StepPaint. The gestures use protected members
        // such as At and RowTop, and C++ allows that only through an object of the class the
        // lambda is written in, or of one derived from it.
        std::function<void(Self&)> gesture;
        const char* posts;
        const char* steps;
        std::vector<float> volumes; // of steps 0.., when not negative
    };
    const int h = 22; // the row's height
    // The expected strings also fix the order of the messages. A press switches its own step on; a
    // move first switches on the steps it passed, then sends the value of every step in the
    // stroke. That is why the plain click has no "vel" entry.
    const std::vector<Case> cases = {
        {"a click on an empty step", 0.7f,
         [](Self& s) {
             s.Drive().Press(s.At(3));
             s.Drive().Release(s.At(3));
         },
         "on 2.3 0.7 1 0", "...x....", {-1.0f, -1.0f, -1.0f, 0.7f}},
        {"a stroke whose move skips steps, left to right", 1.0f,
         [](Self& s) {
             // One move of four steps, as a fast mouse gives: steps 2 to 4 never see the pointer
             // and have to be filled in by the stroke.
             s.Drive().Press(s.At(1));
             s.Drive().Move(s.At(5));
             s.Drive().Release(s.At(5));
         },
         "on 2.1 1 1 0|on 2.2 1 1 0|on 2.3 1 1 0|on 2.4 1 1 0|on 2.5 1 1 0|"
         "vel 2.1 1|vel 2.2 1|vel 2.3 1|vel 2.4 1|vel 2.5 1",
         ".xxxxx..", {}},
        {"right to left", 1.0f,
         [](Self& s) {
             // The press posts step 6 by itself. The move to step 2 then fills steps 2 to 5 from
             // left to right although the mouse went left, and the values follow from 2 to 6, so
             // the order does not depend on the direction.
             s.Drive().Press(s.At(6));
             s.Drive().Move(s.At(2));
             s.Drive().Release(s.At(2));
         },
         "on 2.6 1 1 0|on 2.2 1 1 0|on 2.3 1 1 0|on 2.4 1 1 0|on 2.5 1 1 0|"
         "vel 2.2 1|vel 2.3 1|vel 2.4 1|vel 2.5 1|vel 2.6 1",
         "..xxxxx.", {}},
        {"a drag upwards raises every painted step", 0.3f,
         [h](Self& s) {
             // A full range of values takes 200 pixels, so 100 pixels up add 0.5 and 0.3 becomes
             // 0.8. The move inside the row still sends the unchanged 0.3, and the painted steps
             // all get the same value rather than a ramp.
             s.Drive().Press(s.At(1));
             s.Drive().Move(s.At(3));
             s.Drive().Move(s.At(3, 0.5f, -100));
             s.Drive().Move(s.At(3, 0.5f, -100)); // held still: nothing
             s.Drive().Release(s.At(3, 0.5f, -100));
             (void)h;
         },
         "on 2.1 0.3 1 0|on 2.2 0.3 1 0|on 2.3 0.3 1 0|vel 2.1 0.3|vel 2.2 0.3|vel 2.3 0.3|"
         "vel 2.1 0.8|vel 2.2 0.8|vel 2.3 0.8",
         ".xxx....", {-1.0f, 0.8f, 0.8f, 0.8f}},
        {"option fades below the row: from the velocity down to 1 - t", 1.0f,
         [h](Self& s) {
             // Below the row the ramp starts at the velocity and ends at 1 - t. With t at 0.5 over
             // five steps, each step loses 0.5 / 4 = 0.125, which gives 1, 0.875, 0.75, 0.625 and
             // 0.5. The pointer keeps the x of step 4, so the stroke gets no longer.
             s.Hold(kOption);
             s.Drive().Press(s.At(0));
             s.Drive().Move(s.At(4));
             // Three row heights under the row's bottom: t = 66 / 132.
             s.Drive().Move({s.At(4).x, s.RowTop() + h + 3 * h});
             // On the bottom edge, beside the step: nothing.
             s.Drive().Move({s.At(4).x, s.RowTop() + h});
             s.Drive().Release({s.At(4).x, s.RowTop() + h});
         },
         "on 2.0 1 1 0|on 2.1 1 1 0|on 2.2 1 1 0|on 2.3 1 1 0|on 2.4 1 1 0|"
         "vel 2.0 1|vel 2.1 1|vel 2.2 1|vel 2.3 1|vel 2.4 1|"
         "vel 2.0 1|vel 2.1 0.875|vel 2.2 0.75|vel 2.3 0.625|vel 2.4 0.5",
         "xxxxx...", {1.0f, 0.875f, 0.75f, 0.625f, 0.5f}},
        {"option fades above the row: from 1 - t up to the velocity", 0.9f,
         [h](Self& s) {
             // Above the row the ramp ends at the velocity instead. The distance is 7 * 22 = 154
             // pixels, past the 132 at which t reaches 1, so t is capped and the start is 0. Step
             // i then gets 0.9 * i / 4: 0, 0.225, 0.45, 0.675 and 0.9.
             s.Hold(kOption);
             s.Drive().Press(s.At(0));
             s.Drive().Move(s.At(4));
             // Six row heights over the row and more: t is 1, the ramp starts at 0.
             s.Drive().Move({s.At(4).x, s.RowTop() - 7 * h});
             s.Drive().Release({s.At(4).x, s.RowTop() - 7 * h});
         },
         "on 2.0 0.9 1 0|on 2.1 0.9 1 0|on 2.2 0.9 1 0|on 2.3 0.9 1 0|on 2.4 0.9 1 0|"
         "vel 2.0 0.9|vel 2.1 0.9|vel 2.2 0.9|vel 2.3 0.9|vel 2.4 0.9|"
         "vel 2.0 0|vel 2.1 0.225|vel 2.2 0.45|vel 2.3 0.675|vel 2.4 0.9",
         "xxxxx...", {0.0f, 0.225f, 0.45f, 0.675f, 0.9f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(16);
        // The row still refers to the pattern of the case before until it is told to look again;
        // strokes would otherwise go to the old one.
        Row(0).UpdatePatternAndTrackRefs();
        // Set anew for each case, since a plain value drag such as the upward one moves the row's
        // velocity along with the steps.
        Row(0).SetVelocity(c.velocity);
        Settle();
        Posts();
        std::string posts;
        ExpectOneUndoThatRestores(
            [&] {
                c.gesture(*this);
                Drive().Hold(0);
                Settle();
                // Taken inside the gesture, because the helper undoes the edit right after it and
                // messages from the undo would mix with those of the stroke.
                posts = Posts();
                EXPECT_EQ(Steps(kTrack), c.steps);
                for (size_t i = 0; i < c.volumes.size(); ++i)
                {
                    if (c.volumes[i] < 0.0f) continue;
                    // The fades are interpolated in floating point, so the volumes are compared
                    // with a tolerance rather than for equality.
                    EXPECT_NEAR(Volume(kTrack, static_cast<int>(i)), c.volumes[i], 1e-5) << "step " << i;
                }
            },
            {kTrack});
        EXPECT_EQ(posts, c.posts);
    }
}

// The value notice (id 6) goes with each plain value drag; a fade sends none
// and leaves the row's velocity and reference point alone. Reverse is set by
// the half of the row the mouse is in.
TEST_F(StepPaint, ValueNoticesFollowPlainDragsOnlyAndReverseGoesByTheRowsHalves)
{
    ListenToRow();
    Hold(kOption);
    Drive().Press(At(0));
    Drive().Move(At(4));
    Drive().Move({At(4).x, RowTop() + 22 + 3 * 22});
    Drive().Release({At(4).x, RowTop() + 22 + 3 * 22});
    Hold(0);
    Settle();
    // The single notice comes from the move to step 4 inside the row, which is still a plain drag
    // although option is held. The fade below the row, which set the last step to 0.5, adds none.
    EXPECT_EQ(m_values, (std::vector<float>{1.0f}));
    EXPECT_FLOAT_EQ(Row(0).GetVelocity(), 1.0f);

    m_values.clear();
    // From here on a drag edits Reverse, where the distance moved does not count: a pointer above
    // the middle of the row gives 1 and one below it gives 0.
    Row(0).SetDragEditItem(Step::Reverse);
    Drive().Press(At(6));
    Drive().Move(At(8, 0.5f, -6));  // the upper half
    Drive().Move(At(8, 0.5f, 6));   // the lower half
    Drive().Release(At(8, 0.5f, 6));
    Settle();
    EXPECT_EQ(m_values, (std::vector<float>{1.0f, 0.0f}));
    // Step 7 was skipped by the mouse and is checked as well. The last move was in the lower half,
    // so the 1 written before it must be gone from the whole stroke.
    for (int i = 6; i <= 8; ++i) EXPECT_FLOAT_EQ(StepOf(kTrack, i).GetGraphStatus(Step::Reverse), 0.0f) << i;
}

// --- A pad with lengths ----------------------------------------------------------------------

TEST_F(StepPaint, ATiedNoteDrawnRightShrunkBackAndExtendedLeftOfItsFirstStep)
{
    MakeDurationPad(kTrack);
    Settle();
    ExpectOneUndoThatRestores(
        [&] {
            Drive().Press(At(2));
            // Settling after each part of the gesture lets Posts() show what that part alone sent,
            // while the button stays down and the undo entry stays a single one.
            Settle();
            EXPECT_EQ(Posts(), "on 2.2 1 1 0");
            Drive().Move(At(5));
            Settle();
            // The last number of an "on" is the tie. The pressed step began the note untied, and
            // each step added to the right continues it.
            EXPECT_EQ(Posts(), "on 2.3 1 1 1|on 2.4 1 1 1|on 2.5 1 1 1|vel 2.2 1|vel 2.3 1|vel 2.4 1|vel 2.5 1");
            EXPECT_EQ(Steps(kTrack), "..xTTT..");
            Drive().Move(At(3));
            Settle();
            // Shrinking switches off the steps that the note gave up and sends no values.
            EXPECT_EQ(Posts(), "off 2.4 0|off 2.5 0");
            EXPECT_EQ(Steps(kTrack), "..xT....");
            // Past the first step to the left: the note runs from here to
            // the pressed step, which now continues it.
            Drive().Move(At(0));
            Settle();
            EXPECT_EQ(Posts(), "off 2.2 0|off 2.3 0|on 2.0 1 1 0|on 2.1 1 1 1|on 2.2 1 1 1|"
                               "vel 2.0 1|vel 2.1 1|vel 2.2 1|vel 2.3 1|vel 2.4 1|vel 2.5 1");
            // The old note, steps 2 and 3, is switched off before the new one is written from 0 to
            // 2, so step 2 turns from a start into a tied step. The values run up to step 5, the
            // furthest the stroke had reached, although steps 3 to 5 are off again.
            EXPECT_EQ(Steps(kTrack), "xTT.....");
            Drive().Release(At(0));
        },
        {kTrack});
}

TEST_F(StepPaint, OptionClicksOnAPadWithLengthsEndTheNoteWhereTheyFall)
{
    MakeDurationPad(kTrack);
    Settle();
    Hold(kOption);
    ExpectOneUndoThatRestores(
        [&] {
            Drive().Press(At(3, 0.5f));
            Drive().Release(At(3, 0.5f));
            Settle();
            // The click falls in the middle of step 3, so the note covers half of the step: volume
            // 1, length 0.5, no tie.
            EXPECT_EQ(Posts(), "on 2.3 1 0.5 0");
            EXPECT_TRUE(StepOf(kTrack, 3).IsStepOn());
            EXPECT_FLOAT_EQ(StepOf(kTrack, 3).GetGraphStatus(Step::Duration), 0.5f);
        },
        {kTrack});
    ExpectOneUndoThatRestores(
        [&] {
            // At the left edge: length 0, which is no note. (The edge of
            // a later step belongs to the one before it.)
            Drive().Press(At(0, 0.0f));
            Drive().Release(At(0, 0.0f));
            Settle();
            // The step was empty already, as the helper undid the first click, and yet the message
            // is sent and an undo entry is recorded.
            EXPECT_EQ(Posts(), "off 2.0 0");
            EXPECT_FALSE(StepOf(kTrack, 0).IsStepOn());
        },
        {kTrack});
}

TEST_F(StepPaint, TheExtendFlagIsClearedInsideANoteKeptOnEmptyStepsAndSetOnANotesEnd)
{
    MakeDurationPad(kTrack);
    // One note from step 1 to step 3: step 2 is inside it and step 3 is its end. The three presses
    // below differ only in which kind of step they hit.
    Lay(kTrack, ".xTT....");
    Settle();
    // The flag has to be set at the start, or finding it cleared after the click would prove
    // nothing.
    ASSERT_TRUE(Row(0).GetExtendFlag());
    Drive().Click(At(2)); // inside the note
    EXPECT_FALSE(Row(0).GetExtendFlag());
    Settle();
    Posts();
    // An empty step: switched on, but the drag only sets values.
    Row(0).SetVelocity(0.5f);
    Drive().Press(At(5));
    Drive().Move(At(7, 0.5f, -20));
    Drive().Release(At(7, 0.5f, -20));
    Settle();
    // The drag rose 20 pixels, which is 0.1 of the range, so 0.5 becomes 0.6. Steps 6 and 7
    // receive the value but stay off, because the flag was still clear from the click before and
    // no note is drawn.
    EXPECT_EQ(Posts(), "on 2.5 0.5 1 0|vel 2.5 0.6|vel 2.6 0.6|vel 2.7 0.6");
    EXPECT_FALSE(Row(0).GetExtendFlag());
    EXPECT_EQ(Steps(kTrack), ".xTT.x..");
    // The note's last step: the drag extends the note again.
    Drive().Press(At(3));
    EXPECT_TRUE(Row(0).GetExtendFlag());
    Drive().Move(At(4));
    Drive().Release(At(4));
    Settle();
    // The note grows by one tied step at 4 and now touches step 5, which keeps its own untied
    // start.
    EXPECT_EQ(Steps(kTrack), ".xTTTx..");
}

// --- A mono-mode pattern -----------------------------------------------------------------------

TEST_F(StepPaint, AStrokeInAMonoModePatternPaintsOnTheRowUnderTheMouse)
{
    // Two rows for pads that are not neighbours, so a mix-up of row index and track index would
    // show in the messages.
    LayOutRows({{3}, {5}});
    Row(0).SetTool(PatternEditorTrack::Pen);
    Pattern().SetMonoModeActive(true);
    Settle();
    Posts();
    ExpectOneUndoThatRestores(
        [&] {
            Drive().Press(At(1, 0.5f, 0, 0));
            Drive().Move(At(2, 0.5f, 0, 0));
            // The pointer changes row and skips a step in one move. The fill starts again at step
            // 2, the last step painted, but on the new row, so the messages name 5.2, 5.3 and 5.4.
            Drive().Move(At(4, 0.5f, 0, 1));
            Drive().Release(At(4, 0.5f, 0, 1));
            Settle();
            // No values follow: the stroke only paints. A mono-mode step
            // sounds on one track, so row 5's step 2 takes row 3's.
            EXPECT_EQ(Posts(), "on 3.1 1 1 0|on 3.2 1 1 0|on 5.2 1 1 0|on 5.3 1 1 0|on 5.4 1 1 0");
            // Step 2 of track 3 went off without an "off" message; the mono mode itself removed it
            // when track 5 took the step. Both tracks are given to the helper for this reason,
            // since undo has to bring back each of them.
            EXPECT_EQ(Steps(3), ".x......");
            EXPECT_EQ(Steps(5), "..xxx...");
        },
        {3, 5});
}

// --- The multi tool's right button -------------------------------------------------------------

TEST_F(StepPaint, MultiRightPressDeletesAndARightDragDeletesOnTheRowUnderTheMouse)
{
    LayOutRows({{2}, {3}});
    Lay(2, "xxxx");
    Lay(3, "xxxx");
    Settle();
    Posts();
    ExpectOneUndoThatRestores(
        [&] {
            Drive().RightPress(At(1, 0.5f, 0, 0));
            // As with painting, the range starts at the step the mouse was on, so step 1 of the
            // second row is deleted as well as 2 and 3, while steps 2 and 3 of the first row stay.
            Drive().Move(At(3, 0.5f, 0, 1));
            Drive().RightRelease(At(3, 0.5f, 0, 1));
            Settle();
            EXPECT_EQ(Posts(), "off 2.1 1|off 3.1 1|off 3.2 1|off 3.3 1");
            EXPECT_EQ(Steps(2), "x.xx....");
            EXPECT_EQ(Steps(3), "x.......");
            EXPECT_FALSE(OpenMenu());
        },
        {2, 3});
}

TEST_F(StepPaint, OptionOrTheRightClickModeTurnsTheMultiRightPressIntoTheMenu)
{
    Lay(kTrack, "xxxx");
    Row(0).SetTool(PatternEditorTrack::Multi);
    struct Case
    {
        bool mode;
        int modifiers;
        bool menu;
    };
    // Option reverses what the mode says: the menu opens when exactly one of the two is set. With
    // both or neither the press deletes.
    for (const Case c : {Case{false, 0, false}, Case{false, kOption, true}, Case{true, 0, true},
                         Case{true, kOption, false}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " modifiers " << c.modifiers);
        // The cases that delete take steps 2 and 3 away, so the steps are laid out again for each
        // one.
        Lay(kTrack, "xxxx");
        for (int i = 0; i < 4; ++i) StepOf(kTrack, i).SetEditorSelected(false); // the last menu's
        Row(0).SetRightClickMode(c.mode);
        Settle();
        Posts();
        const int undo = UndoCount();
        Hold(c.modifiers);
        Drive().RightPress(At(2));
        Drive().Move(At(3)); // a menu open: moves delete nothing
        Drive().RightRelease(At(3));
        Hold(0);
        Settle();
        // The entry is recorded either way.
        EXPECT_EQ(UndoCount(), undo + 1);
        EXPECT_EQ(static_cast<bool>(OpenMenu()), c.menu);
        // The menu case selects the pressed step and leaves the rest alone. In the deleting case
        // the move to step 3 goes on deleting.
        EXPECT_EQ(Posts(), c.menu ? "sel 2.2 1" : "off 2.2 1|off 2.3 1");
        // An open menu would still be found by the next case and spoil its check.
        if (auto menu = OpenMenu()) menu->Disappear();
        // Not the multi tool: always the menu.
    }
    Row(0).SetTool(PatternEditorTrack::Delete);
    Row(0).SetRightClickMode(false);
    Drive().RightClick(At(0));
    Settle();
    EXPECT_TRUE(OpenMenu());
    if (auto menu = OpenMenu()) menu->Disappear();
}

// --- Templates during a stroke --------------------------------------------------------------

class StepPaintTemplates : public StepPaint
{
protected:
    void SetUp() override
    {
        StepPaint::SetUp();
        if (HasFatalFailure()) return;
        const std::string folder = Paths::GetPatternTemplatePath().StdString();
        // A '1' is a step that is on. The lengths 2, 3 and 4 differ from each other and from the
        // six steps of the stroke, so both the repeating and the cutting off at the stroke's end
        // are exercised.
        const std::pair<const char*, const char*> templates[] = {{"a", "10"}, {"b", "110"}, {"c", "0001"}};
        for (const auto& [file, steps] : templates)
        {
            InsertablePattern pattern;
            pattern.SetName(VFoundation::VFixedString<64>(file));
            std::vector<bool> flags;
            for (const char* c = steps; *c; ++c) flags.push_back(*c == '1');
            pattern.SetSteps(flags);
            ASSERT_TRUE(pattern.SaveToFile(SString((folder + "/" + file + ".patterntemplate").c_str())));
        }
        // The list of templates is shared by the whole class, so it is dropped here for the count
        // below to cover the files just written. Exactly three matters, because the wrap-around
        // test relies on a, b, c being the entire list.
        InsertablePatterns::UninitializeClass();
        ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 3u);
    }
    void TearDown() override
    {
        // Keeps the three templates from staying loaded for tests that run afterwards in the same
        // process.
        InsertablePatterns::UninitializeClass();
        StepPaint::TearDown();
    }
    std::string Ons(int count = 8) const
    {
        std::string out;
        for (int i = 0; i < count; ++i) out += StepOf(kTrack, i).IsStepOn() ? 'x' : '.';
        return out;
    }
};

TEST_F(StepPaintTemplates, RightClicksDuringAStrokeWriteTheNextTemplateWrappingAndBackWithOption)
{
    for (Tool tool : {PatternEditorTrack::Pen, PatternEditorTrack::Multi})
    {
        SCOPED_TRACE(tool);
        FreshPattern(16);
        Row(0).UpdatePatternAndTrackRefs();
        Row(0).SetTool(tool);
        Settle();
        Drive().Press(At(1));
        Drive().Move(At(6));
        Settle();
        EXPECT_EQ(Ons(), ".xxxxxx.");
        // Each template starts at the stroke's first step and repeats up to its last. From step 1
        // to 6, "10" gives x.x.x., "110" gives xx.xx. and "0001" gives ...x.. with step 4 on. The
        // fourth click wraps round to the first template.
        const char* expected[] = {".x.x.x..", ".xx.xx..", "....x...", ".x.x.x.."};
        for (const char* want : expected)
        {
            // A right click while the left button is still down, which is what makes it insert a
            // template instead of opening a menu or deleting.
            Drive().RightClick(At(6));
            Settle();
            EXPECT_EQ(Ons(), want);
        }
        // The stroke is frozen until the release.
        Drive().Move(At(7));
        Settle();
        EXPECT_FALSE(StepOf(kTrack, 7).IsStepOn());
        Drive().Release(At(7));
        // The stroke ends as one entry, but under another name than a painted stroke has.
        EXPECT_EQ(UndoDescriptions().front(), "Inserted pattern");

        // With option the first right click of a stroke writes the last.
        Drive().Press(At(9));
        Drive().Move(At(12));
        Hold(kOption);
        Drive().RightClick(At(12));
        Drive().RightClick(At(12));
        Hold(0);
        Drive().Release(At(12));
        Settle();
        std::string tail;
        for (int i = 9; i <= 13; ++i) tail += StepOf(kTrack, i).IsStepOn() ? 'x' : '.';
        EXPECT_EQ(tail, "xx.x.") << "template 1 after template 2";
    }
}

TEST_F(StepPaintTemplates, ARightClickDuringAStrokeOnAPadWithLengthsWritesNothing)
{
    MakeDurationPad(kTrack);
    Settle();
    Drive().Press(At(1));
    Drive().Move(At(4));
    Drive().RightClick(At(4));
    Drive().Release(At(4));
    Settle();
    // The stroke has drawn one tied note, and the click leaves it as it was.
    EXPECT_EQ(Steps(kTrack), ".xTTT...");
}

// --- Selections and the drag record ----------------------------------------------------------

TEST_F(StepPaint, APressBesideASelectionOnlyClearsIt)
{
    Lay(kTrack, "xxxx");
    StepOf(kTrack, 1).SetEditorSelected(true);
    for (Tool tool : {PatternEditorTrack::Pen, PatternEditorTrack::Multi, PatternEditorTrack::Delete})
    {
        SCOPED_TRACE(tool);
        // The press of the round before cleared the selection, so each tool needs a new one.
        StepOf(kTrack, 1).SetEditorSelected(true);
        Row(0).SetTool(tool);
        Settle();
        Posts();
        const int undo = UndoCount();
        Drive().Press(At(5));
        Drive().Move(At(7)); // and the drag that follows paints nothing
        Drive().Release(At(7));
        Settle();
        EXPECT_EQ(Posts(), "clearSel");
        EXPECT_EQ(Selected(kTrack), "........");
        EXPECT_EQ(Steps(kTrack), "xxxx....");
        // Deselecting this way is not an edit of the pattern, so there is nothing to undo.
        EXPECT_EQ(UndoCount(), undo);
    }
}

TEST_F(StepPaint, ACommandClickTakesAStepOutOfTheSelectionAndDragsTheRest)
{
    Row(0).SetTool(PatternEditorTrack::Multi);
    ListenToRow();
    Lay(kTrack, "xxxx");
    for (int i : {1, 2, 3}) StepOf(kTrack, i).SetEditorSelected(true);
    Settle();
    Posts();
    // The host stopped: the press applies the selection itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Hold(kCommand);
    Drive().Press(At(2));
    Drive().Move(At(5));
    Drive().Release(At(5));
    Hold(0);
    Settle();
    // There is no "clearSel" before it: with command held the other selected steps are kept.
    EXPECT_EQ(Posts(), "sel 2.2 0");
    EXPECT_EQ(Selected(kTrack), ".s.s....");
    ASSERT_EQ(m_drags.size(), 3u);
    EXPECT_EQ(m_drags[0].id, 11);
    EXPECT_FALSE(m_drags[0].pressedStepSelected) << "the step left the selection before the drag began";
    EXPECT_EQ(m_drags[1].id, 12);
    EXPECT_EQ(m_drags[2].id, 13);
    EXPECT_EQ(Steps(kTrack), "xxxx....") << "the step editor moves the steps, not the row";
}

TEST_F(StepPaint, TheDragRecordCarriesItsFieldsAndCancelSendsNoEnd)
{
    Row(0).SetTool(PatternEditorTrack::Selection);
    ListenToRow();
    Lay(kTrack, "xxxx");
    Settle();
    Posts();
    const int undo = UndoCount();
    // Taken once to build a point outside the row further down, since PointOfStep is meant for
    // steps that exist.
    const TPoint<int> origin = Row(0).AbsoluteOffset();
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // the host stopped
    Drive().Press(At(1));
    EXPECT_EQ(CursorName(), "Selection");
    Hold(kOption);
    // The keys are read at each move, not once at the press, so the drag can change between
    // copying and moving while it runs.
    Drive().Move(At(3));
    EXPECT_EQ(CursorName(), "DragCopy");
    Hold(0);
    Drive().Move(At(4));
    EXPECT_EQ(CursorName(), "Drag");
    // Past the last step.
    const TPoint<int> outside{origin.x + 16 * 20 + 6, At(4).y};
    Hold(kOption);
    Drive().Release(outside);
    Hold(0);
    Settle();
    // Only the press posts anything. The moves and the release just send notices, and the steps
    // are not changed by the row.
    EXPECT_EQ(Posts(), "clearSel|sel 2.1 1");
    EXPECT_EQ(UndoCount(), undo) << "the selection tool records nothing";
    ASSERT_EQ(m_drags.size(), 4u);
    const TPoint<int> p1 = Row(0).AbsoluteToRelativePoint(At(1));
    const TPoint<int> p3 = Row(0).AbsoluteToRelativePoint(At(3));
    const TPoint<int> out = Row(0).AbsoluteToRelativePoint(outside);
    struct Want
    {
        int id, startStep, currentStep;
        bool started;
        int x, y, modifiers;
        bool copy;
    };
    // The started field is true in the first notice and in the last, and false in the moves
    // between them. Coordinates are relative to the row; the third entry's -1 means that its
    // position is not compared.
    const Want wants[] = {{11, 1, 1, true, p1.x, p1.y, 0, false},
                          {12, 1, 3, false, p3.x, p3.y, kOption, true},
                          {12, 1, 4, false, -1, -1, 0, false},
                          {13, -1, -1, true, out.x, out.y, kOption, true}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const DragNotice& n = m_drags[i];
        EXPECT_EQ(n.id, wants[i].id);
        EXPECT_TRUE(n.sourceIsRow);
        EXPECT_EQ(n.startTrack, static_cast<int>(kTrack));
        EXPECT_EQ(n.startStep, wants[i].startStep);
        EXPECT_EQ(n.currentStep, wants[i].currentStep);
        EXPECT_EQ(n.started, wants[i].started);
        if (wants[i].x >= 0)
        {
            EXPECT_EQ(n.x, wants[i].x);
            EXPECT_EQ(n.y, wants[i].y);
        }
        EXPECT_EQ(n.modifiers, wants[i].modifiers);
        EXPECT_EQ(n.copy, wants[i].copy);
    }
    EXPECT_TRUE(m_drags[0].pressedStepSelected);

    // Cancelled: no end, and the release that follows sends none either.
    m_drags.clear();
    Drive().Press(At(1)); // the selected step: beside it would only deselect
    Drive().Move(At(3));
    // Fatal, because cancelling proves something only while a drag is running.
    ASSERT_TRUE(Row(0).IsSelectionDragging());
    Row(0).CancelDragInProgress();
    EXPECT_FALSE(Row(0).IsSelectionDragging());
    Drive().Release(At(3));
    ASSERT_EQ(m_drags.size(), 2u);
    EXPECT_EQ(m_drags[0].id, 11);
    EXPECT_EQ(m_drags[1].id, 12);
}

// With the host stopped, the drag starts from the selection just made.
TEST_F(StepPaint, ADragStartsWithThePressedStepSelectedInTheModelBeforeAnySettle)
{
    Row(0).SetTool(PatternEditorTrack::Multi);
    ListenToRow();
    Lay(kTrack, "xxxx");
    StepOf(kTrack, 0).SetEditorSelected(true);
    Settle();
    // Shift keeps the press from only deselecting; no audio block runs
    // from here on.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Without shift, the press beside the selected step 0 would clear the selection and start
    // nothing.
    Hold(kShift);
    Drive().Press(At(2));
    ASSERT_EQ(m_drags.size(), 1u);
    EXPECT_EQ(m_drags[0].id, 11);
    EXPECT_TRUE(m_drags[0].pressedStepSelected);
    // Read straight from the model with no Settle in between, so this shows what the press itself
    // had applied when the drag began.
    EXPECT_EQ(Selected(kTrack), "..s.....") << "the old selection was cleared first";
    Drive().Release(At(2));
    Hold(0);
}

TEST_F(StepPaint, ADoubleClickActsOnlyWithShiftOrTheSelectionTool)
{
    Lay(kTrack, "xxxx");
    Settle();
    Posts();
    Row(0).SetTool(PatternEditorTrack::Delete);
    // The handlers are called directly with points relative to the row. The result false says that
    // the double click was not handled.
    EXPECT_FALSE(Row(0).OnMouseLButtonDblClick(Row(0).AbsoluteToRelativePoint(At(1)), 0));
    Row(0).SetTool(PatternEditorTrack::Selection);
    EXPECT_TRUE(Row(0).OnMouseLButtonDblClick(Row(0).AbsoluteToRelativePoint(At(1)), 0));
    // Ends the press that the accepted double click began, so that no drag is left open.
    Row(0).OnMouseLButtonUp(Row(0).AbsoluteToRelativePoint(At(1)), 0);
    Settle();
    EXPECT_EQ(Posts(), "clearSel|sel 2.1 1");
}

// --- Refused presses ------------------------------------------------------------------------

TEST_F(StepPaint, PressesOnALockedRowOrWithPatternPowerOffAreSwallowed)
{
    using Self = std::remove_reference_t<decltype(*this)>;
    struct Case
    {
        const char* name;
        // Called with true to bring about the refusal and with false to lift it. For the pattern
        // power the meaning is turned round inside the lambda, as there it is the switched-off
        // state that refuses.
        std::function<void(Self&, bool)> set;
    };
    const Case cases[] = {
        {"locked track", [](Self& s, bool on) { s.TrackOf(kTrack).SetLockState(on); }},
        {"locked pattern", [](Self& s, bool on) { s.Pattern().SetLockState(on); }},
        {"pattern power off",
         [](Self& s, bool on) { s.m_torva->GetEngineState(s.EngineIndex())->SetPatternPower(!on); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(*this, true);
        Settle();
        Posts();
        const int undo = UndoCount();
        for (Tool tool : {PatternEditorTrack::Pen, PatternEditorTrack::Multi})
        {
            Row(0).SetTool(tool);
            Drive().Move(At(3));
            // The press must report itself handled although it does nothing; the strings below
            // then show that neither it nor the drag after it reached the audio side or the model.
            EXPECT_TRUE(Drive().Press(At(3)));
            Drive().Move(At(5));
            Drive().Release(At(5));
        }
        Settle();
        EXPECT_EQ(Posts(), "");
        EXPECT_EQ(UndoCount(), undo);
        EXPECT_EQ(Steps(kTrack), "........");
        // Lifted again, so that the next case is refused for its own reason alone.
        c.set(*this, false);
    }
}

// --- The wheel ----------------------------------------------------------------------------------

TEST_F(StepPaint, TheWheelOverARowScrollsTheViewAroundIt)
{
    // The grid inside a scroll container on the page, taller than it.
    VCtrl::Ctrl* page = Grid().GetParent();
    ASSERT_NE(page, nullptr);
    auto container = VCtrl::CtrlScrollContainer::NewTyped();
    container->Init(0, VCtrl::TRect<int>(0, 0, 400, 60), page);
    // Holds a reference over the move to the container, because RemoveChild takes the grid from
    // its parent and could otherwise release it.
    VObjectRef<VCtrl::CtrlPanel> grid(&Grid());
    page->RemoveChild(&Grid());
    // 600 pixels of grid behind a window of 60 leave room to scroll; with a grid that fits, the
    // wheel would have nothing to move.
    grid->SetRect(0, 0, 400, 600);
    container->SetScrollingControl(grid.get());
    container->UpdateVerticalScrollDelta(10.0f);
    Row(0).SetRect(0, 100, Row(0).Width(), Row(0).Height());
    ASSERT_EQ(grid->Y(), 0);
    EXPECT_TRUE(Row(0).OnMouseWheel({5, 5}, -1.0f, 0));
    EXPECT_LT(grid->Y(), 0) << "the scroll view moved the grid up";
    const int scrolled = grid->Y();
    EXPECT_TRUE(Row(0).OnMouseWheel({5, 5}, 1.0f, 0));
    // Compared with the position after the first turn, not with 0: the test asks for the direction
    // and does not fix the distance.
    EXPECT_GT(grid->Y(), scrolled);
    page->RemoveChild(container.get());
}

TEST_F(StepPaint, TheWheelSkipsTheNearestScrollViewWhenAnotherLiesAbove)
{
    VCtrl::Ctrl* page = Grid().GetParent();
    ASSERT_NE(page, nullptr);
    auto outer = VCtrl::CtrlScrollContainer::NewTyped();
    outer->Init(0, VCtrl::TRect<int>(0, 0, 400, 60), page);
    auto middle = VCtrl::CtrlPanel::NewTyped();
    middle->Init(0, VCtrl::TRect<int>(0, 0, 400, 600), page);
    outer->SetScrollingControl(middle.get());
    outer->UpdateVerticalScrollDelta(10.0f);
    auto inner = VCtrl::CtrlScrollContainer::NewTyped();
    inner->Init(0, VCtrl::TRect<int>(0, 0, 400, 50), middle.get());
    VObjectRef<VCtrl::CtrlPanel> grid(&Grid());
    page->RemoveChild(&Grid());
    // The grid overflows the inner view just as the middle panel overflows the outer one. Both
    // could scroll, so a grid left at 0 shows that the inner view was passed over and not that it
    // had no room.
    grid->SetRect(0, 0, 400, 600);
    inner->SetScrollingControl(grid.get());
    inner->UpdateVerticalScrollDelta(10.0f);
    EXPECT_TRUE(Row(0).OnMouseWheel({5, 5}, -1.0f, 0));
    EXPECT_LT(middle->Y(), 0) << "the outer view scrolled";
    EXPECT_EQ(grid->Y(), 0) << "the inner view did not";
    page->RemoveChild(outer.get());
}

TEST_F(StepPaint, WithoutAScrollViewTheWheelIsNotHandled)
{
    EXPECT_FALSE(Row(0).OnMouseWheel({5, 5}, -1.0f, 0));
}

// --- Cursors ------------------------------------------------------------------------------------

TEST_F(StepPaint, CursorsAsOneTableOverToolModifiersPadHoverAndButton)
{
    // Checked first, so that a cursor missing from the pack is reported as such and not as a wrong
    // choice in one of the cases below.
    for (const char* name : {"Pen", "Delete", "Selection", "Multi", "NotAllowed", "ResizeRightThin", "Drag", "DragCopy"})
        ASSERT_NE(VCtrl::VMouseCursor::GetMouseCursor(SString(name)), nullptr) << name << " is in the pack";
    // Cases lay out "xT......": the end of the note is step 1 and the empty step is step 4. A
    // locked case hovers over the empty step too, so the lock alone makes the difference.
    enum Hover
    {
        kEmpty,
        kNoteEnd,
        kLocked,
    };
    struct Case
    {
        Tool tool;
        int modifiers;
        bool lengths; // the pad's notes have lengths
        Hover hover;
        bool held;
        const char* cursor;
    };
    // A pad of its own for the notes with lengths, so kTrack remains a one-shot pad for the other
    // cases.
    constexpr unsigned kLengths = 4;
    MakeDurationPad(kLengths);
    const Tool P = PatternEditorTrack::Pen, D = PatternEditorTrack::Delete, S = PatternEditorTrack::Selection,
               M = PatternEditorTrack::Multi;
    // The cases rank the rules. A lock wins over everything, then shift gives the selection
    // cursor. After that, pen and multi show the resize cursor on a pad with lengths, at a note's
    // end or while the button is down; other cases show the tool's own cursor, and command changes
    // nothing.
    const Case cases[] = {
        {P, 0, false, kEmpty, false, "Pen"},
        {P, 0, false, kNoteEnd, false, "Pen"},
        {P, kShift, false, kEmpty, false, "Selection"},
        {P, 0, true, kEmpty, false, "Pen"},
        {P, 0, true, kNoteEnd, false, "ResizeRightThin"},
        {P, 0, true, kEmpty, true, "ResizeRightThin"},
        {P, 0, false, kEmpty, true, "Pen"},
        {P, kCommand, true, kNoteEnd, false, "ResizeRightThin"},
        {M, 0, false, kEmpty, false, "Multi"},
        {M, kShift, true, kNoteEnd, false, "Selection"},
        {M, 0, true, kNoteEnd, false, "ResizeRightThin"},
        {M, 0, true, kEmpty, false, "Multi"},
        {M, 0, true, kEmpty, true, "ResizeRightThin"},
        {D, 0, true, kNoteEnd, false, "Delete"},
        {D, kShift, false, kEmpty, false, "Selection"},
        {S, 0, true, kNoteEnd, false, "Selection"},
        {S, kShift, false, kEmpty, true, "Selection"},
        {P, 0, true, kLocked, false, "NotAllowed"},
        {M, kShift, false, kLocked, false, "NotAllowed"},
        {D, 0, false, kLocked, false, "NotAllowed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " modifiers " << c.modifiers << " lengths "
                                        << c.lengths << " hover " << c.hover << " held " << c.held);
        const unsigned track = c.lengths ? kLengths : kTrack;
        // Laid out for every case, since the held cases paint on the empty step and would leave a
        // note for the next one to hover over.
        LayOutRows({{track}});
        Lay(track, "xT......");
        TrackOf(track).SetLockState(c.hover == kLocked);
        Row(0).SetTool(c.tool);
        Settle();
        const int step = c.hover == kNoteEnd ? 1 : 4;
        Hold(c.modifiers);
        if (c.held)
        {
            Drive().Move(At(step));
            Drive().Press(At(step));
        }
        // A tenth of a step beside the press, 2 pixels, so this is a real move that still stays on
        // the same step.
        Drive().Move(At(step, 0.6f));
        EXPECT_EQ(CursorName(), c.cursor);
        if (c.held) Drive().Release(At(step, 0.6f));
        Hold(0);
        // The lock belongs to the track, not to the row, so a new layout would not remove it and
        // the next case on this pad would find it locked.
        TrackOf(track).SetLockState(false);
    }
}

// --- Golden --------------------------------------------------------------------------------------

TEST_F(StepPaint, GoldenPenStrokes)
{
    LayOutRows({{1}, {2}, {3}});
    MakeDurationPad(2);
    for (size_t i = 0; i < 3; ++i) Row(i).SetTool(PatternEditorTrack::Pen);
    Settle();
    // A stroke with a fade below the row on the one-shot pad.
    Hold(kOption);
    Drive().Press(At(1, 0.5f, 0, 0));
    Drive().Move(At(9, 0.5f, 0, 0));
    // 66 pixels under the bottom edge give t = 0.5, so the ramp over steps 1 to 9 falls from 1 to
    // 0.5. The two ends are checked below.
    Drive().Move({At(9, 0.5f, 0, 0).x, RowTop(0) + 22 + 3 * 22});
    Drive().Release({At(9, 0.5f, 0, 0).x, RowTop(0) + 22 + 3 * 22});
    Hold(0);
    Settle();
    // A tied note drawn on the pad with lengths, ending half-way with option.
    Drive().Press(At(3, 0.5f, 0, 1));
    Drive().Move(At(6, 0.5f, 0, 1));
    // Option is pressed only now, in the middle of the stroke, so the steps up to 6 are drawn
    // whole and just the last one is cut at the pointer, half-way through step 7.
    Hold(kOption);
    Drive().Move(At(7, 0.5f, 0, 1));
    Drive().Release(At(7, 0.5f, 0, 1));
    Hold(0);
    Settle();
    // The values are compared before the picture, so that a wrong stroke is reported in numbers
    // and not just as a differing image.
    EXPECT_NEAR(Volume(1, 1), 1.0f, 1e-5);
    EXPECT_NEAR(Volume(1, 9), 0.5f, 1e-5);
    EXPECT_EQ(Steps(2, 9), "...xTTTT.");
    Lay(3, "x.x.xx..x.x.x...");
    for (int i : {4, 5, 8}) StepOf(3, i).SetEditorSelected(true);
    Settle();
    // A right press with the pen on the selected row: the menu and its overlay.
    Drive().RightPress(At(8, 0.5f, 0, 2));
    Settle();
    EXPECT_TRUE(OpenMenu());
    // 16 steps of 20 pixels and three rows of 22, with a margin of 12 to the right and 200 below
    // to take in the open menu.
    auto picture = PictureOfRootOverGrid(16 * 20 + 12, 3 * 22 + 200);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "pen-strokes.png"));
    Drive().RightRelease(At(8, 0.5f, 0, 2));
    if (auto menu = OpenMenu()) menu->Disappear();
}

} // namespace
