// The pattern editor's selection operations on real patterns: move, copy,
// clamped shifts, locked destinations, nudges, ranges and duplicates, and
// the message road that applies them on the audio thread.
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "TorvaMessageRoad.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace {

// A track drawn as text, one character per step: '.' off, a letter on (its
// identity is kept in PitchCoarse), upper case when selected.
constexpr float kLetterScale = 32.0f;

// Writes the row straight into the steps, without going through the edit operations under test. A
// missing track is made with one step per character; an existing one is reused, so the text must
// not be longer than the steps that track holds, because each GetStep result is dereferenced
// unchecked.
void Draw(StepPattern& pattern, unsigned index, const std::string& text)
{
    if (!pattern.GetTrackPtr(index))
    {
        VObjectRef<Track> made = MakeRef<Track>(static_cast<unsigned>(text.size())), old;
        pattern.SetTrack(made, index, old);
    }
    Track& track = *pattern.GetTrackPtr(index);
    for (size_t i = 0; i < text.size(); ++i)
    {
        Step& step = *track.GetStep(static_cast<int>(i));
        // Resetting first means a redraw leaves nothing of the step's former state, and a '.'
        // needs no further work.
        step.Initialize();
        const char c = text[i];
        if (c == '.') continue;
        step.SetStepOn();
        const char lower = static_cast<char>(std::tolower(c));
        // The added 1 keeps 'a' apart from a plain zero. 'c' is stored as 3/32 = 0.09375 and 'z'
        // as 26/32, so the whole alphabet stays below 1, and dividing by a power of two loses
        // nothing in a float.
        step.SetGraphStatus(Step::PitchCoarse, static_cast<float>(lower - 'a' + 1) / kLetterScale);
        step.SetEditorSelected(c != lower);
    }
}

// The inverse of Draw, so a test can compare whole rows as text. It gives "-" for a track that
// does not exist, which keeps a missing track distinct from an empty one.
std::string Read(const StepPattern& pattern, unsigned index)
{
    const Track* track = pattern.GetTrackPtr(index);
    if (!track) return "-";
    std::string text;
    // The shorter of the two lengths wins: a 16-step track in a pattern cut to 4 steps reads as 4
    // characters, and a pattern longer than the track never reads past the track's steps.
    const unsigned n = std::min(pattern.GetNumberOfSteps(), track->GetNumberOfAllocatedSteps());
    for (unsigned i = 0; i < n; ++i)
    {
        const Step& step = *track->GetStep(static_cast<int>(i));
        if (!step.IsStepOn())
        {
            // '!' marks a step that is off yet still selected. Draw never produces it, so an edit
            // that leaves a stray selection behind fails the comparison instead of passing as '.'.
            text += step.IsEditorSelected() ? '!' : '.';
            continue;
        }
        // Undoes the scaling in Draw: 0.09375 * 32 = 3, less 1 is 2, which gives 'c'. Rounding
        // comes before the subtraction so a tiny float error cannot pick the neighbouring letter.
        const int letter = static_cast<int>(std::lround(step.GetGraphStatus(Step::PitchCoarse) * kLetterScale)) - 1;
        const char c = static_cast<char>('a' + letter);
        text += step.IsEditorSelected() ? static_cast<char>(std::toupper(c)) : c;
    }
    return text;
}

using Tracks = std::vector<std::pair<unsigned, std::string>>;

// One row of the table test. Only the tracks listed in after are compared, so a row that cares
// about an untouched or missing track has to list it there too.
struct EditCase
{
    const char* name;
    Tracks before;
    // Tracks to lock before the edit runs. Each must also appear in before, since the lock is set
    // through the pointer of a track that has been drawn.
    std::vector<unsigned> locked;
    std::function<void(StepPattern&)> edit;
    Tracks after;
};

} // namespace

// Runs every row on a fresh pattern in a fixed order: draw, lock, edit, compare. No row can see
// what another left behind, so rows may be added or reordered freely.
TEST(StepPatternEditing, SelectionEditsTable)
{
    const std::string empty(16, '.');
    // The clamped rows expect the shift to shrink for the selection as a whole. B on step 12 asked
    // to go 20 later moves 15 - 12 = 3, and C and D on steps 2 and 4 asked to go 20 earlier both
    // move 2, which keeps the gap between them.
    const EditCase cases[] = {
        {"move two steps later", {{0, "...AB..........."}}, {}, [](StepPattern& p) { p.ShiftEditorSelectedSteps(2, 0, false); },
         {{0, ".....AB........."}}},
        {"copy two steps later", {{0, "...AB..........."}}, {}, [](StepPattern& p) { p.ShiftEditorSelectedSteps(2, 0, true); },
         {{0, "...abAB........."}}},
        {"a move over an unselected step replaces it", {{0, "A.b............."}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(2, 0, false); }, {{0, "..A............."}}},
        {"a shift past the end stops at the last step", {{0, "........a...B..."}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(20, 0, false); }, {{0, "........a......B"}}},
        {"a shift before the start stops at step 0", {{0, "..C.D..........."}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(-20, 0, false); }, {{0, "C.D............."}}},
        {"unselected tracks neither move nor limit", {{0, "...............a"}, {1, ".B.............."}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(3, 0, false); },
         {{0, "...............a"}, {1, "....B..........."}}},
        {"tracks towards 0 stop at track 0", {{0, empty}, {2, "..A............."}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(0, -5, false); }, {{0, "..A............."}, {2, empty}}},
        {"tracks towards 63 stop at track 63", {{61, "A..............."}, {63, empty}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(0, 5, false); }, {{61, empty}, {63, "A..............."}}},
        {"a missing destination track is passed over", {{4, "A..............."}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(0, 1, false); }, {{4, "A..............."}, {5, "-"}}},
        {"a locked destination keeps its steps and the source stays", {{0, "A..............."}, {1, ".b.............."}},
         {1}, [](StepPattern& p) { p.ShiftEditorSelectedSteps(0, 1, false); },
         {{0, "A..............."}, {1, ".b.............."}}},
        {"a locked source track takes no part", {{0, "A..............."}, {1, empty}}, {0},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(1, 1, false); }, {{0, "A..............."}, {1, empty}}},
        {"a diagonal copy leaves one copy, on the far track",
         {{0, "...A............"}, {1, empty}}, {},
         [](StepPattern& p) { p.ShiftEditorSelectedSteps(1, 1, true); },
         {{0, "...a............"}, {1, "....A..........."}}},
        {"whole-track nudge forward rotates", {{0, "abcd............"}}, {},
         [](StepPattern& p) {
             // Cutting the pattern to 4 steps brings the wrap point into the drawn letters: d on
             // step 3 comes round to step 0. At 16 steps it would simply move on to step 4.
             p.SetNumberOfSteps(4, false);
             p.NudgeTrack(true, 0, false);
         },
         {{0, "dabc"}}},
        {"whole-track nudge backward rotates", {{0, "abcd............"}}, {},
         [](StepPattern& p) {
             // The same cut for the other direction, where a leaves step 0 and has to reappear on
             // step 3.
             p.SetNumberOfSteps(4, false);
             p.NudgeTrack(false, 0, false);
         },
         {{0, "bcda"}}},
        {"selected nudge back wraps step 0 to the end", {{0, "Ab.............."}}, {},
         [](StepPattern& p) { p.NudgeSelected(false); }, {{0, ".b.............A"}}},
        {"selected nudge forward wraps the last step to 0", {{0, "b.....C.......dE"}}, {},
         [](StepPattern& p) { p.NudgeSelected(true); }, {{0, "E......C......d."}}},
        {"pattern nudge rotates every track", {{0, "a..............."}, {3, "...............b"}}, {},
         [](StepPattern& p) { p.NudgePattern(true); }, {{0, ".a.............."}, {3, "b..............."}}},
        {"selecting a track selects its on steps only", {{0, "A..............."}, {1, "b.c............."}}, {},
         [](StepPattern& p) { p.SelectAllStepsOnTrack(1); }, {{0, "a..............."}, {1, "B.C............."}}},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepPattern pattern;
        for (const auto& [index, text] : c.before) Draw(pattern, index, text);
        for (unsigned index : c.locked) pattern.GetTrackPtr(index)->Lock();
        {
            // The inner block ends the check before the comparison, because Read builds strings
            // and that work is no part of the edit being checked.
            TorvaTest::ScopedRealtimeCheck check("a selection edit");
            c.edit(pattern);
        }
        for (const auto& [index, text] : c.after) EXPECT_EQ(Read(pattern, index), text) << "track " << index;
    }
}

// Covers what the letter rows cannot show: the other step values travel with a moved step, and a
// lock on the whole pattern stops the edit just as a track lock does.
TEST(StepPatternEditing, AMovedStepLeavesDefaultsAndALockedPatternStays)
{
    StepPattern pattern;
    Draw(pattern, 0, "...A............");
    // This reference stays on step 3 throughout, so after the move it shows what was left at the
    // old place rather than following the note.
    Step& source = *pattern.GetTrackPtr(0)->GetStep(3);
    source.SetGraphStatus(Step::Duration, 0.25f);
    source.SetTied();

    pattern.Lock();
    pattern.ShiftEditorSelectedSteps(2, 0, false);
    EXPECT_EQ(Read(pattern, 0), "...A............");
    pattern.UnLock();

    pattern.ShiftEditorSelectedSteps(2, 0, false);
    // A freshly built step supplies the expected values, so the loop below needs no list of
    // defaults and also covers graph items added before kNumberOfStepGraphItems.
    const Step defaults;
    const Step& moved = *pattern.GetTrackPtr(0)->GetStep(5);
    EXPECT_FLOAT_EQ(moved.GetGraphStatus(Step::Duration), 0.25f);
    for (int item = 0; item < Step::kNumberOfStepGraphItems; ++item)
        EXPECT_EQ(source.GetGraphStatus(static_cast<Step::StepGraphItems>(item)),
                  defaults.GetGraphStatus(static_cast<Step::StepGraphItems>(item)))
            << item;
}

// Checks the clamp by itself, without moving anything. From step 12 a request for 20 yields 3,
// from step 2 a request for -5 yields -2, and with nothing selected the answer is 0 in both
// directions.
TEST(StepPatternEditing, HorizontalShiftLimits)
{
    struct Row
    {
        const char* track;
        int dx;
        int expected;
    };
    const Row rows[] = {
        {"............A...", 20, 3}, {"............A...", 2, 2},  {"...............A", 1, 0},
        {"..A.............", -5, -2}, {"..A.............", -1, -1}, {"A...............", -3, 0},
        {"a...............", 4, 0},   {"a...............", -4, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.track) + " by " + std::to_string(row.dx));
        StepPattern pattern;
        Draw(pattern, 0, row.track);
        EXPECT_EQ(pattern.GetActualHorizontalShift(row.dx), row.expected);
    }
}

TEST(StepPatternEditing, SelectedRangeFollowsTiedSteps)
{
    StepPattern pattern;
    // Starting from 0 matters: the -1 values expected for an empty pattern must have been written
    // by the call. The end pair comes before the start pair in the argument list.
    int endTrack = 0, end = 0, startTrack = 0, start = 0;
    pattern.GetSelectedStepRange(endTrack, end, startTrack, start);
    EXPECT_EQ(std::vector<int>({endTrack, end, startTrack, start}), std::vector<int>({-1, -1, -1, -1}));

    Draw(pattern, 2, "....AB....c.....");
    // D on step 2 is selected and lies earlier than A, yet the expected range stays on track 2,
    // from step 4 to step 5. The range is therefore not the span of the selection over all tracks.
    Draw(pattern, 5, "..D.......e.....");
    pattern.GetTrackPtr(2)->GetStep(5)->SetTied(); // B holds A's note on
    pattern.GetSelectedStepRange(endTrack, end, startTrack, start);
    EXPECT_EQ(std::vector<int>({endTrack, end, startTrack, start}), std::vector<int>({2, 5, 2, 4}));

    // A selected step that is off counts for nothing.
    StepPattern off;
    Draw(off, 0, "................");
    off.GetTrackPtr(0)->GetStep(3)->SetEditorSelected(true);
    // The variables still hold 5 and 4 from the call above, so the -1 results show that the call
    // overwrites them when it finds nothing.
    off.GetSelectedStepRange(endTrack, end, startTrack, start);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(start, -1);
}

TEST(StepPatternEditing, DuplicateDoublesThePatternUpTo1024Steps)
{
    StepPattern pattern;
    Draw(pattern, 0, "ab..c..........d");
    Draw(pattern, 7, "....e...........");
    // Gives track 7 a loop shorter than the pattern. The copy must keep that length of 5 while
    // track 0, which runs the full 16 steps, grows to 32; the steps themselves are doubled on
    // both.
    pattern.GetTrackPtr(7)->SetTrackLength(5);
    pattern.GetTrackPtr(0)->SetMuteStatus(true);
    VObjectRef<StepPattern> copy = pattern.DuplicatedCopy();
    ASSERT_EQ(copy->GetNumberOfSteps(), 32u);
    EXPECT_EQ(Read(*copy, 0), "ab..c..........dab..c..........d");
    EXPECT_EQ(Read(*copy, 7), "....e...............e...........");
    EXPECT_EQ(copy->GetTrackPtr(7)->GetTrackLength(), 5u);
    EXPECT_EQ(copy->GetTrackPtr(0)->GetTrackLength(), 32u);
    EXPECT_TRUE(copy->GetTrackPtr(0)->IsMuted());
    EXPECT_EQ(Read(*copy, 9), std::string(32, '.')); // every track made

    // Past 512 steps the copy stops at 1024 and keeps every source step.
    for (unsigned steps : {600u, 1024u})
    {
        SCOPED_TRACE(steps);
        StepPattern longPattern;
        std::string text(steps, '.');
        // A letter on every seventh step. As 600 is not a multiple of 7, the repeat starts its
        // letters at step 600 where the old spacing would give 602, so a copy placed at the wrong
        // offset shows up.
        for (unsigned i = 0; i < steps; i += 7) text[i] = static_cast<char>('a' + (i / 7) % 15);
        Draw(longPattern, 0, text);
        longPattern.SetNumberOfSteps(static_cast<int>(steps), true);
        VObjectRef<StepPattern> doubled = longPattern.DuplicatedCopy();
        ASSERT_EQ(doubled->GetNumberOfSteps(), 1024u);
        // With 600 steps the second pass is cut after 1024 - 600 = 424 steps. With 1024 there is
        // no room for a second pass and the result equals the source.
        const std::string expected = (text + text).substr(0, 1024);
        EXPECT_EQ(Read(*doubled, 0), expected);
    }
}

TEST(StepPatternEditing, DuplicateSelectionPlacesItRightAfterItself)
{
    // Fits: the pattern keeps 16 steps and the copies land after the span.
    StepPattern pattern;
    Draw(pattern, 0, "..AB.....g......");
    // C shares one span with A and B: steps 2 to 3 over both tracks, 2 steps wide. Every duplicate
    // moves by that width, so C goes from step 3 to step 5 and not to step 4.
    Draw(pattern, 3, "...C............");
    pattern.GetTrackPtr(0)->GetStep(3)->SetTied();
    VObjectRef<StepPattern> copy = pattern.DuplicatedSelectedStepsCopy();
    ASSERT_EQ(copy->GetNumberOfSteps(), 16u);
    EXPECT_EQ(Read(*copy, 0), "..abAB...g......");
    EXPECT_EQ(Read(*copy, 3), "...c.C..........");
    EXPECT_EQ(Read(pattern, 0), "..ab.....g......"); // the live pattern loses its selection
    EXPECT_EQ(Read(pattern, 3), "...c............");

    // Ending on the last step still fits; one step later the copy doubles
    // rather than lose the duplicate's last step.
    StepPattern last;
    // The span covers steps 12 and 13, so the duplicates take 14 and 15, the last two steps of the
    // pattern.
    Draw(last, 0, "............AB..");
    VObjectRef<StepPattern> fits = last.DuplicatedSelectedStepsCopy();
    EXPECT_EQ(Read(*fits, 0), "............abAB");
    StepPattern late;
    // Here the span is steps 13 and 14, and B's duplicate needs step 16, which a 16-step pattern
    // lacks. The added half holds only that duplicate; unlike DuplicatedCopy, it does not repeat
    // the source.
    Draw(late, 0, ".............AB.");
    VObjectRef<StepPattern> longer = late.DuplicatedSelectedStepsCopy();
    ASSERT_EQ(longer->GetNumberOfSteps(), 32u);
    EXPECT_EQ(Read(*longer, 0), ".............abAB...............");

    // Nothing selected: a plain copy.
    StepPattern none;
    Draw(none, 0, "a...............");
    EXPECT_EQ(Read(*none.DuplicatedSelectedStepsCopy(), 0), "a...............");
}

namespace TorvaTest {

using MT = MessageType::EMessageType;

// The editor's messages reach the live pattern through the real port.
TEST_F(MessageRoadTest, PatternEditingMessagesEditTheLivePattern)
{
    // A reference to the engine's own pattern, so each Read below sees what the message did
    // without asking for the pattern again.
    StepPattern& pattern = *m_torva->GetEngine(0)->GetPatternPtr(0);
    State(0).SetCurrentPattern(0);
    Draw(pattern, 0, "...AB...........");
    Draw(pattern, 1, "abcd............");

    // The last two arguments are the shift in steps and in tracks: A and B go from steps 3 and 4
    // of track 0 to steps 5 and 6 of track 1. The fourth number in braces is the pattern and the
    // fifth, where given, the track.
    const RoadRecorder& moved = Apply(MT::e_copyMoveSelectedStepsInPattern, {0, -1, -1, 0, 0}, 2, 1);
    EXPECT_EQ(Read(pattern, 0), "...ab...........");
    EXPECT_EQ(Read(pattern, 1), "abcd.AB.........");
    EXPECT_EQ(Types(moved), std::vector<uint32_t>({MT::e_updatePattern}));

    Apply(MT::e_moveSelectedStepsInPattern, {0, -1, -1, 0, 0}, -1, 0);
    EXPECT_EQ(Read(pattern, 1), "abcdAB..........");

    // A change to one track is announced as a track update, not as a pattern update like the move
    // above. The forward nudge that follows brings a back from step 15 to step 0.
    const RoadRecorder& nudged = Apply(MT::e_nudgeTrackBackwards, {0, -1, -1, 0, 1});
    EXPECT_EQ(Read(pattern, 1), "bcdAB..........a");
    EXPECT_EQ(Types(nudged), std::vector<uint32_t>({MT::e_updateTrack}));
    Apply(MT::e_nudgeTrackForward, {0, -1, -1, 0, 1});
    EXPECT_EQ(Read(pattern, 1), "abcdAB..........");

    // Only A and B on track 1 are selected at this point, so they move while abcd stays. Each
    // nudge is paired with its opposite, which returns the row to a known state for the next
    // message.
    Apply(MT::e_nudgeSelectedForward, {0, -1, -1, 0});
    EXPECT_EQ(Read(pattern, 1), "abcd.AB.........");
    Apply(MT::e_nudgeSelectedBackwards, {0, -1, -1, 0});
    EXPECT_EQ(Read(pattern, 1), "abcdAB..........");
    Apply(MT::e_nudgePatternForward, {0, -1, -1, 0});
    EXPECT_EQ(Read(pattern, 0), "....ab..........");
    Apply(MT::e_nudgePatternBackwards, {0, -1, -1, 0});
    EXPECT_EQ(Read(pattern, 0), "...ab...........");

    // Selecting track 0 also drops the selection on track 1, so the two rows swap case.
    Apply(MT::e_selectTrackSteps, {0, -1, -1, 0, 0});
    EXPECT_EQ(Read(pattern, 0), "...AB...........");
    EXPECT_EQ(Read(pattern, 1), "abcdab..........");
    // A block lets the next pattern notice through.
    m_host.ProcessReplacing(64);
    Take();
    EXPECT_EQ(Types(Apply(MT::e_clearPatternSelections, {0, -1, -1, 0})),
              std::vector<uint32_t>({MT::e_updatePattern}));
    EXPECT_EQ(Read(pattern, 0), "...ab...........");
    // Nothing left to clear: no notice.
    EXPECT_TRUE(Types(Apply(MT::e_clearPatternSelections, {0, -1, -1, 0})).empty());

    // A pattern or track outside the ranges changes nothing.
    Apply(MT::e_nudgeTrackForward, {0, -1, -1, 0, 70});
    // Each of these messages has one number out of range: the track, then the pattern, then the
    // first number. Had either pattern nudge landed on this pattern instead, a would now be on
    // step 4.
    Apply(MT::e_nudgePatternForward, {0, -1, -1, 30});
    Apply(MT::e_nudgePatternForward, {9, -1, -1, 0});
    EXPECT_EQ(Read(pattern, 0), "...ab...........");
}

} // namespace TorvaTest
