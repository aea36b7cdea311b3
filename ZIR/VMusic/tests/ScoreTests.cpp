/*
 * GoogleTest cases that pin down how scores, parts, patterns and notes behave when built, counted,
 * sorted, copied and split. Each test builds its own objects, so the tests share no state and can
 * run in any order. Notes go into a pattern through AddNote, whose flag asks for a resort, and are
 * read back by index, so the expected positions depend on both that flag and the pattern's sort
 * mode. Counting and the most-populous lookups take a mask of note kinds.
 */
#include "VScore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace VMusic;
using VFoundation::MakeRef;

namespace {

// Fills the fields directly instead of using an Init method, so a note of any kind, even a
// note-off, gets the same velocity and duration. Tests that need a controller number and value use
// CreateUpdateNote instead.
VObjectRef<VNote> Note(int type, double time, double key = 60)
{
    VObjectRef<VNote> note = MakeRef<VNote>();
    note->noteType = type;
    note->timeTag = time;
    note->key = key;
    note->velocity = 100;
    note->duration = 0.5;
    return note;
}

} // namespace

TEST(Score, NewObjectsHaveTheirDefaults)
{
    VScore score;
    EXPECT_EQ(score.tempo, 120);
    EXPECT_EQ(score.timeSignature.numerator, 4);
    EXPECT_EQ(score.timeSignature.denominator, 4);
    EXPECT_EQ(score.PartCount(), 0u);
    EXPECT_STREQ(score.GetCopyrightString().CString(), "");
    // On an empty score both a negative index and index 0, which equals the count, must give an
    // empty reference rather than fail.
    EXPECT_FALSE(score.PartAtIndexMutable(-1));
    EXPECT_FALSE(score.PartAtIndexMutable(0));
    EXPECT_FALSE(score.GetMostPopulousPattern(7));

    VPattern pattern;
    EXPECT_TRUE(pattern.GetSortMode());
    EXPECT_EQ(pattern.NoteCount(0xFFFFFFFFu), 0u);
    EXPECT_STREQ(pattern.GetName().CString(), "");
    // A null name is accepted and reads back as an empty string, not as a null pointer.
    pattern.SetName(nullptr);
    EXPECT_STREQ(pattern.GetName().CString(), "");
    EXPECT_STREQ(VNote::TheClass()->Name(), "VNote");
}

TEST(Score, CountsByKindMask)
{
    VPattern pattern;
    pattern.AddNote(Note(VNote::kDurNote, 0), false);
    pattern.AddNote(Note(VNote::kNoteOn, 1), false);
    pattern.AddNote(Note(VNote::kNoteOff, 2), false);
    pattern.AddNote(VNote::CreateUpdateNote(3, 7, 64), false);
    EXPECT_EQ(pattern.NoteCount(0xFFFFFFFFu), 4u);
    EXPECT_EQ(pattern.NoteCount(0), 0u);
    // Mask 7 covers the duration, note-on and note-off kinds but not controller updates, hence 3
    // of the 4 notes.
    EXPECT_EQ(pattern.NoteCount(7), 3u);
    EXPECT_EQ(pattern.NoteCount(VNote::kUpdateNote), 1u);
}

TEST(Score, SortingIsByTimeWithNoteOffsFirstAndAStrictWeakOrder)
{
    VPattern pattern;
    pattern.SetSortMode(false);
    std::mt19937 random(7);
    const int kinds[] = {VNote::kDurNote, VNote::kNoteOn, VNote::kNoteOff, VNote::kUpdateNote};
    // Only eight distinct times, 0 to 1.75, are spread over 400 notes, so ties are plentiful and
    // the tie-breaking rule really gets exercised.
    for (int i = 0; i < 400; ++i)
        pattern.AddNote(Note(kinds[random() % 4], double(random() % 8) * 0.25), true);
    // Still in append order: the mode was off.
    pattern.SetSortMode(true);
    const auto& notes = pattern.Notes();
    for (uint64_t i = 1; i < notes.Count(); ++i)
    {
        const VNote* a = notes.ObjectPtrAtIndex(i - 1);
        const VNote* b = notes.ObjectPtrAtIndex(i);
        // Equal neighbours are allowed; only a later note that compares less than its predecessor
        // is an error.
        ASSERT_FALSE(VNote::TimeTagComparisonFn(b, a));
        // Checking neighbours is enough: if each note-off is preceded at its time by another
        // note-off, no other kind can come before one.
        if (a->timeTag == b->timeTag && b->noteType == VNote::kNoteOff)
        {
            EXPECT_EQ(a->noteType, VNote::kNoteOff);
        }
    }
    // Irreflexive, and incomparability is transitive across kinds at one time.
    for (int kind : kinds)
        EXPECT_FALSE(VNote::TimeTagComparisonFn(Note(kind, 1).get(), Note(kind, 1).get()));
    EXPECT_TRUE(VNote::TimeTagComparisonFn(Note(VNote::kNoteOff, 1).get(), Note(VNote::kUpdateNote, 1).get()));
    // False in both directions means the two kinds are equivalent at one time; only note-offs get
    // priority.
    EXPECT_FALSE(VNote::TimeTagComparisonFn(Note(VNote::kNoteOn, 1).get(), Note(VNote::kUpdateNote, 1).get()));
    EXPECT_FALSE(VNote::TimeTagComparisonFn(Note(VNote::kUpdateNote, 1).get(), Note(VNote::kNoteOn, 1).get()));
}

TEST(Score, AddingWithResortKeepsOrderOnlyInSortMode)
{
    VPattern pattern;
    pattern.AddNote(Note(VNote::kDurNote, 2), true);
    pattern.AddNote(Note(VNote::kDurNote, 1), true);
    EXPECT_EQ(pattern.Notes().ObjectPtrAtIndex(0)->timeTag, 1);
    // Without the resort flag the note stays at the end, giving times 1, 2, 0 even though sort
    // mode is on.
    pattern.AddNote(Note(VNote::kDurNote, 0), false);
    EXPECT_EQ(pattern.Notes().ObjectPtrAtIndex(2)->timeTag, 0);
}

TEST(Score, CopiesMakeNewNotesWithoutTheName)
{
    VPattern pattern;
    pattern.SetName("Groove");
    // With sorting off, the notes keep the order 1, 0.5, which the copy must reproduce.
    pattern.SetSortMode(false);
    pattern.AddNote(Note(VNote::kDurNote, 1, 36), false);
    pattern.AddNote(VNote::CreateUpdateNote(0.5, 11, 99), false);

    // Passing false leaves out the notes, yet the sort mode still carries over.
    VObjectRef<VPattern> empty = pattern.CopyPatternEx(false);
    EXPECT_EQ(empty->NoteCount(0xFFFFFFFFu), 0u);
    EXPECT_FALSE(empty->GetSortMode());
    EXPECT_STREQ(empty->GetName().CString(), "");

    VObjectRef<VPattern> copy = pattern.Copy();
    ASSERT_EQ(copy->NoteCount(0xFFFFFFFFu), 2u);
    EXPECT_STREQ(copy->GetName().CString(), "");
    const VNote* first = copy->Notes().ObjectPtrAtIndex(0);
    // Different pointers show that the copy holds its own notes, so editing one pattern's notes
    // leaves the other's alone.
    EXPECT_NE(first, pattern.Notes().ObjectPtrAtIndex(0));
    EXPECT_EQ(first->timeTag, 1);
    EXPECT_EQ(first->key, 36);
    const VNote* controller = copy->Notes().ObjectPtrAtIndex(1);
    EXPECT_EQ(controller->noteType, VNote::kUpdateNote);
    EXPECT_EQ(controller->GetController(), 11);
    EXPECT_EQ(controller->GetValue(), 99);
}

TEST(Score, SplittingDurationNotes)
{
    VPattern pattern;
    pattern.SetName("Split me");
    VObjectRef<VNote> a = MakeRef<VNote>();
    a->InitDurNote(1.0, 40, 0.5, 90, 3);
    VObjectRef<VNote> open = MakeRef<VNote>();
    // A duration of -1 stands for a note with no known end; splitting still has to give it a
    // note-off.
    open->InitDurNote(2.0, 41, -1, 80, 4);
    pattern.AddNote(a, true);
    pattern.AddNote(open, true);
    pattern.AddNote(VNote::CreateUpdateNote(1.5, 1, 2), true);

    VObjectRef<VPattern> split = pattern.PatternBySplittingDurNotes();
    EXPECT_TRUE(split->GetSortMode());
    EXPECT_STREQ(split->GetName().CString(), "Split me");
    // Two duration notes become two on/off pairs and the controller change passes through: 2 * 2 +
    // 1 = 5.
    ASSERT_EQ(split->NoteCount(0xFFFFFFFFu), 5u);
    const auto& n = split->Notes();
    EXPECT_EQ(n.ObjectPtrAtIndex(0)->noteType, VNote::kNoteOn);
    EXPECT_EQ(n.ObjectPtrAtIndex(0)->timeTag, 1.0);
    EXPECT_EQ(n.ObjectPtrAtIndex(0)->id, 0u);
    // The note-off at 1.5 comes before the controller change at 1.5.
    EXPECT_EQ(n.ObjectPtrAtIndex(1)->noteType, VNote::kNoteOff);
    EXPECT_EQ(n.ObjectPtrAtIndex(1)->timeTag, 1.5);
    EXPECT_EQ(n.ObjectPtrAtIndex(1)->velocity, 90);
    EXPECT_EQ(n.ObjectPtrAtIndex(2)->noteType, VNote::kUpdateNote);
    EXPECT_EQ(n.ObjectPtrAtIndex(4)->noteType, VNote::kNoteOff);
    // The open note ends 0.001 after its start at 2.0, so its note-off still sorts after its
    // note-on.
    EXPECT_DOUBLE_EQ(n.ObjectPtrAtIndex(4)->timeTag, 2.001);
}

TEST(Score, MostPopulousPartPrefersTheEarlierOnTies)
{
    VScore score;
    VObjectRef<VPart> noPattern = MakeRef<VPart>();
    score.AddPart(noPattern);
    VObjectRef<VPart> controllersOnly = MakeRef<VPart>();
    controllersOnly->AddPattern(MakeRef<VPattern>());
    controllersOnly->Patterns().ObjectPtrAtIndex(0)->AddNote(VNote::CreateUpdateNote(0, 1, 1), false);
    score.AddPart(controllersOnly);
    // Neither part has a note matching mask 7, but a part with a pattern counting zero still beats
    // an earlier part with no pattern.
    EXPECT_EQ(score.GetMostPopulousPart(7), controllersOnly);

    VObjectRef<VPart> two = MakeRef<VPart>();
    two->AddPattern(MakeRef<VPattern>());
    two->Patterns().ObjectPtrAtIndex(0)->AddNote(Note(VNote::kDurNote, 0), false);
    two->Patterns().ObjectPtrAtIndex(0)->AddNote(Note(VNote::kDurNote, 1), false);
    VObjectRef<VPart> alsoTwo = MakeRef<VPart>();
    // The copy has the same count of 2 but is a different object, so the pointer comparisons below
    // reveal which part won the tie.
    alsoTwo->AddPattern(two->Patterns().ObjectPtrAtIndex(0)->Copy());
    score.AddPart(two);
    score.AddPart(alsoTwo);
    EXPECT_EQ(score.GetMostPopulousPart(7), two);
    EXPECT_EQ(score.GetMostPopulousPattern(7).get(), two->Patterns().ObjectPtrAtIndex(0));
    EXPECT_EQ(score.PartCount(), 4u);
}
