// The conversion panel on the real instrument: one table of conversions over
// longer, shorter and equal step counts and finer, coarser and equal
// resolutions against an independent reference of the timing formula, the
// panel's controls, Cancel, "ApplyToAll", the locks, what a converted
// pattern keeps, and the panel's picture over the dimmed editor.

#include "PatternSlotsTestBench.h"
#include "StepperLegibility.h"

#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlValueStepper.h"
#include "MessageType.h"
#include "SynthEditorBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using Res = StepPattern::Resolution;
using VFoundation::SString;
using VFoundation::VObjectRef;

// A source note: its head step, Shift, Duration and tied followers (the
// last follower's Duration in `tail`).
struct Note
{
    int step;
    // 0.5 puts a note exactly on its step. The formula reads Shift as 2s - 1, so 0 is a whole step
    // early and 1 a whole step late.
    float shift = 0.5f;
    float duration = 1.0f;
    // When this is not 0, the length of the note comes from the chain and `duration` no longer
    // counts.
    int followers = 0;
    float tail = 1.0f;
};

// Where a note lands and how long it is, in new steps: the whole source
// pattern stretched or squeezed onto the new one, (A + 2s - 1) x N / S, in
// double precision.
struct Landing
{
    // Kept within 0 .. N - 1, so it can index a step of the new pattern directly.
    int step;
    double shift;
    // In new steps, and not cut at the end of the pattern or at the next note. The tests decide
    // whether it fits.
    double length;
};

// The expected landing, worked out apart from the convertor. Step 3 with Shift 0.75 from 16 to 32
// steps gives x = (3 + 1.5 - 1) x 2 = 7, so step 7 at Shift 0.5. Step 1 on its beat from 16 to 12
// steps gives x = 0.75, so step 0 at Shift 0.875. Resolution does not enter: only N / S scales a
// note.
Landing Reference(const Note& note, int S, int N)
{
    const double x = (note.step + 2.0 * note.shift - 1.0) * N / S;
    // Truncation goes towards zero, which matters for a note ahead of the first step. Step 0 with
    // Shift 0.25 at equal counts gives x = -0.5, so the whole part is 0 and Shift stays 0.25. With
    // floor it would be -1, and Shift would come out as 0.75.
    const double whole = std::trunc(x);
    // A late note on the last step can reach x = N, and an early one on step 0 can go below 0.
    // Both are held inside the pattern, while Shift is still taken from the unclamped whole part.
    const int J = static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(N - 1)));
    // A chain is its head and all followers but the last at one step each, plus the Duration of
    // the last. Two followers with a tail of 0.5 make 2.5 steps.
    const double lengthInSource = note.followers ? note.followers + note.tail : note.duration;
    return {J, (x - whole + 1.0) / 2.0, lengthInSource * N / S};
}

// Drives the panel the way a user does: the slot's menu opens it, its controls take the values and
// its buttons are clicked. Source notes are written straight into the pattern, and results are
// read back from the slot.
class PatternConversion : public PatternSlotsTestBench
{
protected:
    // Right-clicks the current slot and picks the menu item. It returns only once the slide is
    // over, so the button centres that Press computes afterwards are those of the panel at rest.
    // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value.
    PatternConvertor& OpenConvertor()
    {
        Drive().RightClick(CentreOfSlot(static_cast<unsigned>(SlotIndex())));
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        EXPECT_TRUE(menu);
        if (menu) Choose(ItemNamed(*menu, "Convert timing"));
        EXPECT_NE(Strip().GetConvertor(), nullptr);
        FinishAnimation();
        return *Strip().GetConvertor();
    }
    // The slide in or out has run its 500 ms.
    void FinishAnimation()
    {
        // Moving the clock draws nothing by itself. The ticks that follow let the animation see
        // that its time is up.
        AdvanceClock(600);
        Tick(20);
    }
    // Only fills in the controls. The pattern is converted when Apply is pressed.
    void Set(PatternConvertor& panel, int steps, Res r, bool all)
    {
        panel.GetStepsBox()->SetValue(steps);
        panel.GetResolutionCombo()->SetValue(static_cast<int>(r));
        panel.GetApplyToAll()->SetValue(all);
    }
    void Press(VCtrl::CtrlButton* button)
    {
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_NE(button, nullptr);
        Drive().Click(RootDriver::CentreOf(*button));
        Settle();
    }
    // Turns one Note into steps of a track. The head and all its followers must lie inside the
    // pattern: the longest chain used here starts at step 12 with 3 followers and ends on step 15
    // of 16.
    void Write(StepPattern& pattern, unsigned track, const Note& note)
    {
        Track& t = *pattern.GetTrackPtr(track);
        Step& head = *t.GetStep(note.step);
        head.SetStepOn();
        head.SetGraphStatus(Step::Shift, note.shift);
        head.SetGraphStatus(Step::Duration, note.duration);
        for (int k = 1; k <= note.followers; ++k)
        {
            Step& follower = *t.GetStep(note.step + k);
            follower.SetStepOn();
            // The tie is what makes this step part of the note before it. Without it LengthAt
            // would stop at the head and read a one-step note.
            follower.SetTied();
            follower.SetGraphStatus(Step::Duration, k == note.followers ? note.tail : 1.0f);
        }
    }
    // A converted note's length as the sequencer reads it.
    static double LengthAt(const Track& track, int head, int count)
    {
        // The count ends at the first step that is not tied or at the end of the pattern. Four
        // followers whose last has Duration 1.0 read as 5 steps.
        int followers = 0;
        while (head + followers + 1 < count && track.GetStep(head + followers + 1)->IsTiedToPrevious()) ++followers;
        if (!followers) return track.GetStep(head)->GetGraphStatus(Step::Duration);
        return followers + track.GetStep(head + followers)->GetGraphStatus(Step::Duration);
    }
};

TEST_F(PatternConversion, ThePanelLoadsItsControlsAndKeepsTheirValuesBetweenOpenings)
{
    PatternConvertor& panel = OpenConvertor();
    ASSERT_NE(panel.GetResolutionCombo(), nullptr);
    ASSERT_NE(panel.GetStepsBox(), nullptr);
    ASSERT_NE(panel.GetApplyToAll(), nullptr);
    // Straight and triplet values alternate. The order matters, because the combo's value is used
    // as the Resolution enum value, here and in Set.
    const char* names[] = {"1", "1T", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T",
                           "1/64", "1/64T"};
    // An ASSERT, since the loop below reads titles by index up to 13.
    ASSERT_EQ(panel.GetResolutionCombo()->GetItemCount(), 14u);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(panel.GetResolutionCombo()->GetItemTitle(i).StdString(), names[i]);
    // Read before the test sets anything, so these are the values the panel first shows.
    EXPECT_EQ(panel.GetResolutionCombo()->IntValue(), static_cast<int>(StepPattern::Sixteenth));
    EXPECT_EQ(panel.GetStepsBox()->IntValue(), 16);
    EXPECT_FALSE(panel.GetApplyToAll()->BoolValue());
    EXPECT_EQ(panel.GetParent(), m_torva->GetSynthEditorBase()->GetDialogOverlay());
    EXPECT_EQ(panel.GetRect().width, 300);
    EXPECT_EQ(panel.GetRect().height, 160);
    EXPECT_EQ(panel.GetDisplayName().StdString(), "Pattern Convertor");
    // Opening the panel leaves no slot marked.
    EXPECT_EQ(Strip().GetMarkedSlot(), -1);
    // The steps box holds to 1 .. 1024.
    panel.GetStepsBox()->SetValue(5000);
    EXPECT_EQ(panel.GetStepsBox()->IntValue(), 1024);
    panel.GetStepsBox()->SetValue(0);
    EXPECT_EQ(panel.GetStepsBox()->IntValue(), 1);
    // All three values differ from the first ones, so finding them again after Cancel shows that
    // they were kept and not set afresh.
    Set(panel, 24, StepPattern::EighthTriplet, true);
    Press(panel.GetCancelButton());
    FinishAnimation();
    PatternConvertor& again = OpenConvertor();
    EXPECT_EQ(&again, &panel) << "made once and kept";
    EXPECT_EQ(again.GetStepsBox()->IntValue(), 24);
    EXPECT_EQ(again.GetResolutionCombo()->IntValue(), static_cast<int>(StepPattern::EighthTriplet));
    EXPECT_TRUE(again.GetApplyToAll()->BoolValue());
    // Takes the panel away without either button, so nothing is converted on the way out.
    m_torva->GetSynthEditorBase()->RemoveDialogControl();
}

// Every row converts the current pattern through Apply; the notes are
// compared with the reference one by one.
TEST_F(PatternConversion, NotesKeepTheirTimeAndLengthOverLongerShorterAndEqualGridsAgainstTheReference)
{
    // The heads are in ascending order. When a shorter grid puts two of them on one step, the
    // later one in this list is the one expected to stay.
    const std::vector<Note> notes = {
        {0, 0.5f},                 // on its step
        {1, 0.75f},                // late
        {3, 0.25f},                // early
        {5, 0.5f, 0.4f},           // short
        {8, 0.6f, 1.0f, 2, 0.5f},  // a tied chain
        {12, 0.5f, 1.0f, 3, 1.0f}, // a chain to the end
    };
    // Each row has 16 source steps, so the factor N / S runs from 0.5 (8 steps) over 0.75 and 1.25
    // to 4 (64 steps).
    const struct
    {
        int S;
        Res from;
        int N;
        Res to;
    } rows[] = {
        {16, StepPattern::Sixteenth, 32, StepPattern::ThirtyTwoth},   // longer, finer: same length
        {16, StepPattern::Sixteenth, 12, StepPattern::Sixteenth},     // shorter, equal
        {16, StepPattern::Sixteenth, 16, StepPattern::Sixteenth},     // equal, equal
        {16, StepPattern::Sixteenth, 8, StepPattern::Eighth},         // shorter, coarser
        {16, StepPattern::Sixteenth, 24, StepPattern::SixteenthTriplet}, // longer, triplets
        {16, StepPattern::Eighth, 64, StepPattern::ThirtyTwoth},      // longer, finer
        {16, StepPattern::Sixteenth, 20, StepPattern::Eighth},        // longer, coarser
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.S << " " << StepPattern::ToString(row.from) << " -> " << row.N << " "
                                          << StepPattern::ToString(row.to));
        // Each row starts from a new pattern, because the row before it left its converted one in
        // the slot.
        StepPattern& source = FreshPattern(static_cast<unsigned>(row.S));
        source.SetResolution(row.from);
        for (const Note& note : notes) Write(source, 2, note);
        // Taken after the notes are written, so the single entry expected below can only come from
        // the conversion.
        const int undoCount = UndoCount();
        m_recorder.seen.clear();
        PatternConvertor& panel = OpenConvertor();
        Set(panel, row.N, row.to, false);
        Press(panel.GetApplyButton());
        FinishAnimation();
        // Exactly one message, and an ASSERT because the next line reads the first element.
        ASSERT_EQ(m_recorder.Of(MT::e_setPattern).size(), 1u);
        EXPECT_EQ(m_recorder.Of(MT::e_setPattern)[0].indices[3], SlotIndex());
        EXPECT_EQ(UndoCount(), undoCount + 1);
        EXPECT_EQ(UndoTop(), "Converted pattern timing");
        // Fetched again after Apply: the conversion posts a whole new pattern, so `source` is not
        // the one to check.
        const StepPattern& converted = Pattern();
        EXPECT_EQ(converted.GetNumberOfSteps(), static_cast<unsigned>(row.N));
        EXPECT_EQ(converted.GetResolution(), row.to);
        const Track& track = *converted.GetTrackPtr(2);
        // Later notes overwrite earlier ones on the same step: the reference
        // keeps the last landing per step.
        std::map<int, std::pair<Landing, Note>> landings;
        // Assigning to the same key replaces the earlier note. From 16 to 8 steps the notes of
        // steps 0 and 1 give x = 0 and x = 0.75. Both land on step 0, and the late one stays with
        // Shift 0.875.
        for (const Note& note : notes) landings[Reference(note, row.S, row.N).step] = {Reference(note, row.S, row.N), note};
        for (const auto& [step, landing] : landings)
        {
            SCOPED_TRACE(::testing::Message() << "source step " << landing.second.step);
            const Step& head = *track.GetStep(step);
            EXPECT_TRUE(head.IsStepOn());
            EXPECT_FALSE(head.IsTiedToPrevious());
            // The steps hold floats and the reference is in doubles, so the two can only agree
            // within a tolerance.
            EXPECT_NEAR(head.GetGraphStatus(Step::Shift), landing.first.shift, 1e-5);
            // Never past the last step.
            const double expected = landing.first.length;
            // A later note's head inside the span cuts it; the rest must fit.
            const auto next = landings.upper_bound(step);
            // The first step the note may not use: the head of the next landing, or the end of the
            // pattern after the last one.
            const int room = next == landings.end() ? row.N : next->first;
            // The 1e-9 keeps a rounding error just above a whole number from asking for one step
            // more. From 16 to 32 steps the last chain starts at 24 and is 8 long, so it ends at
            // 32 and fits. From 16 to 20 the first note is 1.25 long and needs 2 steps, but the
            // next head is on step 1, so only the upper bound is checked.
            if (step + std::ceil(landing.first.length - 1e-9) <= room)
                EXPECT_NEAR(LengthAt(track, step, row.N), expected, 1e-5);
            else
                EXPECT_LE(LengthAt(track, step, row.N), static_cast<double>(row.N - step) + 1e-5);
        }
        EXPECT_FALSE(converted.AreStepsSelectedInTheEditor());
    }
}

TEST_F(PatternConversion, ThePartsWorkedCasesLandWhereItSays)
{
    const struct
    {
        Note note;
        int N;
        Res to;
        int step;
        float shift;
    } rows[] = {
        {{3, 0.5f}, 32, StepPattern::ThirtyTwoth, 6, 0.5f},
        {{3, 0.75f}, 32, StepPattern::ThirtyTwoth, 7, 0.5f},
        {{1, 0.5f}, 12, StepPattern::Sixteenth, 0, 0.875f},
        {{0, 0.25f}, 16, StepPattern::Sixteenth, 0, 0.25f},
    };
    for (const auto& row : rows)
    {
        StepPattern& source = FreshPattern(16);
        Write(source, 0, row.note);
        const VObjectRef<StepPattern> converted =
            PatternConvertor::BuildConverted(source, m_torva->GetEngine(EngineIndex()), 0, row.N, row.to);
        ASSERT_TRUE(converted);
        const Step& head = *converted->GetTrackPtr(0)->GetStep(row.step);
        EXPECT_TRUE(head.IsStepOn()) << row.step;
        EXPECT_NEAR(head.GetGraphStatus(Step::Shift), row.shift, 1e-6);
    }
}

TEST_F(PatternConversion, CancelChangesNothingAndRecordsNothing)
{
    StepPattern& source = FreshPattern(16);
    Write(source, 0, {2, 0.7f});
    const std::string before = PatternForm(SlotIndex());
    const int undoCount = UndoCount();
    // Cleared before the panel is opened, so the empty recorder below covers the right click, the
    // menu and the control changes as well as Cancel.
    m_recorder.seen.clear();
    PatternConvertor& panel = OpenConvertor();
    // Every value would change the pattern, or the bank, if it were applied.
    Set(panel, 32, StepPattern::ThirtyTwoth, true);
    Press(panel.GetCancelButton());
    EXPECT_TRUE(m_recorder.seen.empty());
    EXPECT_EQ(UndoCount(), undoCount);
    EXPECT_EQ(PatternForm(SlotIndex()), before);
}

// One entry for the bank; one e_setPattern per filled, unlocked slot; a
// converted pattern keeps its name, settings and track flags and holds N
// steps per track; undo brings the bank back.
TEST_F(PatternConversion, ApplyToAllConvertsEveryUnlockedPatternUnderOneEntryAndKeepsWhatThePatternsWere)
{
    // A full bank of 24, from which two slots are emptied and one is locked. That leaves 21
    // patterns to convert.
    for (int i = 0; i < 24; ++i) PutPattern(i, 64, "x.x.T");
    RemovePattern(5);
    RemovePattern(11);
    PatternIn(7)->InvertLockState();
    // This pattern gets a name, settings and track flags, to be read back after the conversion.
    StepPattern& kept = *PatternIn(3);
    kept.SetNameOfPattern(VFoundation::VFixedString<64>("Groove A"));
    kept.SetSyncMode(StepPattern::Gate);
    kept.SetMonoModeActive(true);
    kept.GetTrackPtr(4)->SetMuteStatus(true);
    kept.GetTrackPtr(5)->SetSoloStatus(true);
    // A locked track inside an unlocked pattern. It is converted with the others and has 16 steps
    // afterwards, but must still be locked.
    kept.GetTrackPtr(6)->InvertLockState();
    kept.GetTrackPtr(6)->SetRandomisationAmount(0.8f, Step::Volume);
    const std::string seven = PatternForm(7);
    // Taken after the settings are made, so the undo at the end has to bring them back too.
    const std::string three = PatternForm(3);
    const int undoCount = UndoCount();
    m_recorder.seen.clear();
    PatternConvertor& panel = OpenConvertor();
    Set(panel, 16, StepPattern::Eighth, true);
    Press(panel.GetApplyButton());
    EXPECT_EQ(UndoCount(), undoCount + 1);
    EXPECT_EQ(UndoTop(), "Converted all patterns timing");
    const std::vector<PostedMessage> sets = m_recorder.Of(MT::e_setPattern);
    std::vector<int> slots;
    for (const PostedMessage& p : sets) slots.push_back(p.indices[3]);
    std::vector<int> expected;
    for (int i = 0; i < 24; ++i)
        if (i != 5 && i != 7 && i != 11) expected.push_back(i);
    // Comparing whole vectors also fixes the order: the slots are posted ascending, each once.
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(PatternForm(7), seven) << "the locked pattern stays";

    // Slot 3 is looked up again, since `kept` refers to the pattern from before the conversion.
    const StepPattern& now = *PatternIn(3);
    EXPECT_STREQ(now.GetNameOfPattern().CString(), "Groove A");
    EXPECT_EQ(now.GetSyncMode(), StepPattern::Gate);
    EXPECT_TRUE(now.IsMonoModeActive());
    EXPECT_TRUE(now.GetTrackPtr(4)->IsMuted());
    EXPECT_TRUE(now.GetTrackPtr(5)->IsSoloed());
    EXPECT_TRUE(now.GetTrackPtr(6)->IsObjectLocked());
    EXPECT_FLOAT_EQ(now.GetTrackPtr(6)->GetRandomisationAmount(Step::Volume), 0.8f);
    EXPECT_EQ(now.GetNumberOfSteps(), 16u);
    // Every track must exist with exactly the new count, including those that hold no note.
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        ASSERT_NE(now.GetTrackPtr(t), nullptr);
        EXPECT_EQ(now.GetTrackPtr(t)->GetNumberOfAllocatedSteps(), 16u) << "16 steps, not room for 1024";
    }
    EXPECT_EQ(now.GetResolution(), StepPattern::Eighth);
    // 64 sixteenths onto 16 eighths: the pattern is stretched as a whole.
    EXPECT_TRUE(now.GetTrackPtr(0)->GetStep(0)->IsStepOn());
    // A single undo answers for the whole bank, as there was only one entry.
    Undo();
    EXPECT_EQ(PatternForm(3), three);
}

TEST_F(PatternConversion, GoldenPanelAtRestOverTheDimmedEditor)
{
    PatternConvertor& panel = OpenConvertor();
    // Set explicitly, so the picture does not depend on the values the panel opens with.
    Set(panel, 32, StepPattern::ThirtyTwoth, false);
    // The position is checked before the picture, so a panel in the wrong place is reported as
    // numbers and not only as a differing image.
    const VCtrl::TRect<int> rect = panel.AbsRect();
    EXPECT_EQ(rect.y, 0) << "at rest against the top edge";
    EXPECT_EQ(rect.x, (Root().Width() - 300) / 2) << "centred";
    EXPECT_TRUE(Snapshot("pattern-convertor.png", "pattern-editor"));
    m_torva->GetSynthEditorBase()->RemoveDialogControl();
}

// Measures the contrast of the number against its field in every state StepperContrasts returns,
// and names the state that falls below the limit. The point passed along lies on another control,
// away from the box.
TEST_F(PatternConversion, TheStepCountReadsOnItsFieldInEveryState)
{
    PatternConvertor& panel = OpenConvertor();
    ASSERT_NE(panel.GetStepsBox(), nullptr);
    panel.GetStepsBox()->SetValue(32);
    for (const auto& [state, contrast] :
         StepperContrasts(Drive(), *panel.GetStepsBox(), RootDriver::CentreOf(*panel.GetApplyToAll())))
        EXPECT_GE(contrast, VCtrl::kLegibleContrast) << state;
    m_torva->GetSynthEditorBase()->RemoveDialogControl();
}

// Shown at any editor size, the panel hangs whole and centred from the top.
TEST_F(PatternConversion, ThePanelHangsWholeAndCentredAtEveryEditorSize)
{
    const std::pair<int, int> sizes[] = {{1150, 650}, {1400, 850}, {2011, 1333}, {2800, 1700}};
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        // Resized and settled before the panel is opened, because the right click needs the slot's
        // place in the new layout.
        m_torva->sizeWindow(w, h);
        Settle();
        PatternConvertor& panel = OpenConvertor();
        const VCtrl::TRect<int> r = panel.AbsRect();
        EXPECT_EQ(r.width, 300);
        EXPECT_EQ(r.height, 160);
        EXPECT_EQ(r.y, 0);
        // One pixel either way is allowed for odd widths: 2011 gives 855.5, which may be rounded
        // up or down.
        EXPECT_NEAR(r.x, (w - 300) / 2, 1);
        EXPECT_LE(r.Bottom(), h);
        // The controls have different classes, and the braced list needs one type, hence the casts
        // to the base class.
        for (const VCtrl::Ctrl* control : {static_cast<const VCtrl::Ctrl*>(panel.GetApplyButton()),
                                           static_cast<const VCtrl::Ctrl*>(panel.GetCancelButton()),
                                           static_cast<const VCtrl::Ctrl*>(panel.GetStepsBox())})
        {
            const VCtrl::TRect<int> c = control->AbsRect();
            EXPECT_TRUE(c.x >= r.x && c.Right() <= r.Right() && c.y >= r.y && c.Bottom() <= r.Bottom());
        }
        Press(panel.GetCancelButton());
        // The slide out has to end before the next size is set, so each round opens the panel from
        // its closed state.
        FinishAnimation();
    }
}

} // namespace
} // namespace TorvaTest
