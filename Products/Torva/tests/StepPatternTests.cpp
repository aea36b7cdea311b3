// The step pattern: its time tables and names, length, copy, swap, reset and
// mono rules, its saved form through real XML files, and what the audio
// thread may call.
#include "KitTestSupport.h"

#include "ScopedRealtimeCheck.h"
#include "StderrCapture.h"
#include "StepPattern.h"
#include "TestTiming.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using VFoundation::MakeRef;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using VFoundation::VObjectRef;

namespace {

// A track of n steps with step `on` switched on, if any.
Track& PutTrack(StepPattern& p, unsigned index, unsigned steps, int on = -1, unsigned length = 0)
{
    // The defaults leave things alone: an `on` of -1 switches no step on, and a length of 0 keeps
    // the length the new track starts with. A caller that wants a length but no step has to pass
    // -1, as in PutTrack(a, 1, 16, -1, 7).
    VObjectRef<Track> track = MakeRef<Track>(steps), old;
    if (on >= 0) track->GetStep(on)->SetStepOn();
    if (length) track->SetTrackLength(length);
    p.SetTrack(track, index, old);
    // The reference is read back from the pattern, so a caller can go on to configure the track
    // that now sits in the slot, for example with .Lock() or .GetStep(4).
    return *p.GetTrackPtr(index);
}

// Stores the pattern as a node, writes that node to a temporary file and returns the file's text,
// so two patterns can be compared by what they would save.
std::string Text(StepPattern& p, const char* file)
{
    auto root = KitTest::Store(p, "StepPattern");
    return KitTest::XmlText(*root, TestTools::TempPath(file));
}

// Loads the pattern node written as XML text.
bool LoadXml(StepPattern& p, const std::string& xml)
{
    // Each call writes the same temporary file, so a pattern has to be loaded before the next text
    // is written.
    const std::string path = TestTools::TempPath("load.xml");
    // The pattern is restored as a child, so the text needs a parent element around it.
    TestTools::WriteText(path, "<root>" + xml + "</root>");
    SerializationNode root;
    if (!VFoundation::VXMLFile::Load(SString(path), root)) return false;
    return root.RestoreChildNode(SString("StepPattern"), p);
}

TEST(StepPattern, ResolutionTablesNamesAndLengths)
{
    // perSixteenth is the number of steps in a sixteenth note, and a triplet has 1.5 times its
    // straight value. beats is the whole number of steps in a quarter note: 1/8T gives 0.75 * 4 =
    // 3, 1/4T gives 1.5 and is cut to 1, and -1 stands where not even one step fits. bars ignores
    // the triplet, so 1/16 and 1/16T both give 16. The last row is one past the valid values and
    // pins the fallbacks 1.0, 4 and 4.
    struct Row
    {
        StepPattern::Resolution resolution;
        const char* name;
        double perSixteenth;
        int beats, bars;
    } rows[] = {
        {StepPattern::One, "1", 0.0625, -1, -1},
        {StepPattern::OneTriplet, "1T", 0.09375, -1, -1},
        {StepPattern::Two, "1/2", 0.125, -1, 2},
        {StepPattern::TwoTriplet, "1/2T", 0.1875, -1, 2},
        {StepPattern::Fourth, "1/4", 0.25, 1, 4},
        {StepPattern::FourthTriplet, "1/4T", 0.375, 1, 4},
        {StepPattern::Eighth, "1/8", 0.5, 2, 8},
        {StepPattern::EighthTriplet, "1/8T", 0.75, 3, 8},
        {StepPattern::Sixteenth, "1/16", 1.0, 4, 16},
        {StepPattern::SixteenthTriplet, "1/16T", 1.5, 6, 16},
        {StepPattern::ThirtyTwoth, "1/32", 2.0, 8, 32},
        {StepPattern::ThirtyTwothTriplet, "1/32T", 3.0, 12, 32},
        {StepPattern::SixtyFourth, "1/64", 4.0, 16, 64},
        {StepPattern::SixtyFourthTriplet, "1/64T", 6.0, 24, 64},
        {StepPattern::kNumberOfResolutions, nullptr, 1.0, 4, 4},
    };
    StepPattern p;
    for (const Row& r : rows)
    {
        p.SetResolution(r.resolution);
        // Exact comparison works here because each value in the table is a sum of powers of two;
        // 0.09375, for instance, is 3/32.
        EXPECT_EQ(p.GetPatternResolutionFloatingPoint(), r.perSixteenth) << r.resolution;
        EXPECT_EQ(p.GetPatternResolutionInStepBeats(), r.beats) << r.resolution;
        EXPECT_EQ(p.GetPatternResolutionInStepCycles(), r.bars) << r.resolution;
        if (r.name)
        {
            EXPECT_EQ(StepPattern::ToString(r.resolution), r.name);
            EXPECT_EQ(StepPattern::StringToResolution(r.name), r.resolution);
        }
        else
            EXPECT_THROW(StepPattern::ToString(r.resolution), std::out_of_range);
    }
    const char* modes[] = {"Slave", "Slave restart", "Gate", "Gate restart"};
    // The index doubles as the enum value, so the order of the names above has to match the order
    // of SyncMode.
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ(StepPattern::ToString(static_cast<StepPattern::SyncMode>(m)), modes[m]);
        EXPECT_EQ(StepPattern::StringToSyncMode(modes[m]), m);
    }
    // An unknown name does not throw: it comes back as the number of valid values, 4 for sync
    // modes and 14 for resolutions. The opposite direction, ToString, throws for those same
    // values.
    EXPECT_EQ(StepPattern::StringToSyncMode("Trigger"), 4); // the list names are replaced
    EXPECT_EQ(StepPattern::StringToResolution("Sixteenth"), 14);
    EXPECT_THROW(StepPattern::ToString(static_cast<StepPattern::SyncMode>(4)), std::out_of_range);

    p.SetNumberOfSteps(24, false);
    p.SetResolution(StepPattern::SixteenthTriplet);
    // The length is the step count divided by the steps per sixteenth: 24 / 1.5 = 16 sixteenths,
    // which is 4 quarter notes.
    EXPECT_DOUBLE_EQ(p.GetPatternLengthIn16ths(), 16.0);
    EXPECT_DOUBLE_EQ(p.GetPatternLengthInQN(), 4.0);
    p.SetNumberOfSteps(16, false);
    p.SetResolution(StepPattern::EighthTriplet);
    // 16 / 0.75 is 21.333..., which has no exact binary form, hence the tolerance.
    EXPECT_NEAR(p.GetPatternLengthIn16ths(), 21.333333, 1e-5);
}

TEST(StepPattern, NamesFollowTheSlot)
{
    // The slot index counts from 0 and the default name from 1, so slot 4 is "Pattern 5".
    StepPattern p(nullptr, 4);
    EXPECT_STREQ(p.GetNameOfPattern().CString(), "Pattern 5");
    EXPECT_TRUE(p.IsNameDefault());
    EXPECT_TRUE(p.IsDefaulted());
    const std::string longName(70, 'x');
    p.SetNameOfPattern(VFixedString<64>(longName.c_str()));
    // The fixed string of 64 keeps 63 characters and the terminator; the 70 characters are cut,
    // not refused.
    EXPECT_EQ(std::string(p.GetNameOfPattern().CString()), longName.substr(0, 63));
    EXPECT_FALSE(p.IsNameDefault());
    // The name alone is enough to take a pattern off its defaults, as no track or setting has been
    // touched.
    EXPECT_FALSE(p.IsDefaulted());
    // With true as the last argument the custom name gives way to the default one of the new slot.
    p.Initialize(nullptr, 9, true);
    EXPECT_STREQ(p.GetNameOfPattern().CString(), "Pattern 10");
}

// Length, copy, swap, reset and mono rules, one row each.
TEST(StepPattern, BulkOperationTable)
{
    // act brings the two patterns into the state under test and check looks at the result. Some
    // checks go on to change the pattern and look again, so the order of their lines matters.
    struct Case
    {
        const char* what;
        std::function<void(StepPattern& a, StepPattern& b)> act;
        std::function<void(StepPattern& a, StepPattern& b)> check;
    };
    const Case cases[] = {
        {"shorter track lengths survive a new count",
         [](StepPattern& a, StepPattern&) {
             PutTrack(a, 0, 16);
             PutTrack(a, 1, 16, -1, 7);
             a.SetNumberOfSteps(12, false);
         },
         [](StepPattern& a, StepPattern&) {
             // Track 0 has the full length and goes with the count, 16 to 12 to 32. Track 1's
             // length of 7 lies below each of these counts and stays.
             EXPECT_EQ(a.GetTrackPtr(0)->GetTrackLength(), 12u);
             EXPECT_EQ(a.GetTrackPtr(1)->GetTrackLength(), 7u);
             a.SetNumberOfSteps(32, false);
             EXPECT_EQ(a.GetTrackPtr(0)->GetTrackLength(), 32u);
             EXPECT_EQ(a.GetTrackPtr(1)->GetTrackLength(), 7u);
             EXPECT_EQ(a.GetTrackPtr(0)->GetNumberOfSteps(), 16u); // tracks did not follow
         }},
        {"following tracks use what they have allocated",
         [](StepPattern& a, StepPattern&) {
             // With true the tracks follow the new count, but no further than their own storage:
             // the track of 64 uses 32 steps, the track of 16 stays at 16.
             PutTrack(a, 0, 64);
             PutTrack(a, 1, 16);
             a.SetNumberOfSteps(32, true);
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_EQ(a.GetTrackPtr(0)->GetNumberOfSteps(), 32u);
             EXPECT_EQ(a.GetTrackPtr(1)->GetNumberOfSteps(), 16u);
             EXPECT_EQ(a.GetNumberOfAllocatedSteps(), 64u);
         }},
        {"allocation makes missing tracks and reallocates existing ones",
         [](StepPattern& a, StepPattern&) {
             PutTrack(a, 3, 16, 2);
             // AllocateAllTracks fills the empty slots and leaves track 3 at 16 steps, although
             // the pattern's count becomes 48. It takes AllocateSteps to give an existing track
             // another size, and a step that still fits, such as step 2 of 8, survives that.
             a.AllocateAllTracks(48);
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_EQ(a.GetNumberOfSteps(), 48u);
             EXPECT_EQ(a.GetTrackPtr(3)->GetNumberOfAllocatedSteps(), 16u); // untouched
             EXPECT_EQ(a.GetTrackPtr(63)->GetNumberOfAllocatedSteps(), 48u);
             EXPECT_EQ(a.GetTrackPtr(63)->GetTrackLength(), 48u);
             a.AllocateSteps(8);
             EXPECT_EQ(a.GetTrackPtr(3)->GetNumberOfAllocatedSteps(), 8u);
             EXPECT_EQ(a.GetTrackPtr(3)->GetTrackLength(), 8u);
             EXPECT_TRUE(a.GetTrackPtr(3)->GetStep(2)->IsStepOn());
         }},
        {"a resizing copy empties slots the source lacks and never copies the lock",
         [](StepPattern& a, StepPattern& b) {
             PutTrack(a, 7, 16, 1);
             // Step 30 lies beyond the 16 steps a pattern starts with, so it can only arrive if
             // the copy brings the larger storage along.
             PutTrack(b, 2, 32, 30);
             b.SetNumberOfSteps(32, false);
             b.SetSyncMode(StepPattern::Gate);
             b.SetMonoModeActive(true);
             b.SetNameOfPattern(VFixedString<64>("Groove"));
             b.Lock();
             a.CopyFrom(b, true);
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_EQ(a.GetTrackPtr(7), nullptr);
             ASSERT_TRUE(a.GetTrackPtr(2));
             EXPECT_TRUE(a.GetTrackPtr(2)->GetStep(30)->IsStepOn());
             EXPECT_EQ(a.GetNumberOfSteps(), 32u);
             EXPECT_EQ(a.GetSyncMode(), StepPattern::Gate);
             EXPECT_TRUE(a.IsMonoModeActive());
             EXPECT_STREQ(a.GetNameOfPattern().CString(), "Groove");
             EXPECT_FALSE(a.IsObjectLocked());
         }},
        {"a plain copy keeps the destination's tracks and sizes",
         [](StepPattern& a, StepPattern& b) {
             PutTrack(a, 1, 8);
             PutTrack(b, 1, 16, 3);
             PutTrack(b, 2, 16, 3);
             // With false nothing is resized or created: a's track 1 keeps its 8 steps and takes
             // those that fit, and track 2, which a lacks, is left out. This is the form of copy
             // the audio thread test below uses.
             a.CopyFrom(b, false);
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_EQ(a.GetTrackPtr(1)->GetNumberOfAllocatedSteps(), 8u);
             EXPECT_TRUE(a.GetTrackPtr(1)->GetStep(3)->IsStepOn());
             EXPECT_EQ(a.GetTrackPtr(2), nullptr);
         }},
        {"state copy takes settings and no steps",
         [](StepPattern& a, StepPattern& b) {
             PutTrack(a, 0, 16);
             // The randomisation amount belongs to the track's settings and travels with a state
             // copy; step 5 is content and does not.
             PutTrack(b, 0, 16, 5).SetRandomisationAmount(0.9f, Step::Pan);
             b.SetResolution(StepPattern::Eighth);
             a.CopyStateFrom(b);
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_EQ(a.GetResolution(), StepPattern::Eighth);
             EXPECT_FALSE(a.GetTrackPtr(0)->GetStep(5)->IsStepOn());
             EXPECT_EQ(a.GetTrackPtr(0)->GetRandomisationAmount(Step::Pan), 0.9f);
         }},
        {"swap exchanges settings, names and common tracks, not locks",
         [](StepPattern& a, StepPattern& b) {
             PutTrack(a, 0, 16, 1);
             PutTrack(b, 0, 16, 2);
             PutTrack(b, 9, 16, 2);
             a.SetResolution(StepPattern::Fourth);
             b.SetNameOfPattern(VFixedString<64>("B"));
             // The lock does not hold off the swap, and it stays with the object instead of moving
             // to b.
             a.Lock();
             a.SwapWith(b, false);
         },
         [](StepPattern& a, StepPattern& b) {
             EXPECT_TRUE(a.GetTrackPtr(0)->GetStep(2)->IsStepOn());
             EXPECT_TRUE(b.GetTrackPtr(0)->GetStep(1)->IsStepOn());
             EXPECT_EQ(a.GetTrackPtr(9), nullptr);
             EXPECT_EQ(b.GetResolution(), StepPattern::Fourth);
             EXPECT_STREQ(a.GetNameOfPattern().CString(), "B");
             // b receives a's default name as it stands, so the text is that of slot 0.
             EXPECT_STREQ(b.GetNameOfPattern().CString(), "Pattern 1");
             EXPECT_TRUE(a.IsObjectLocked());
             EXPECT_FALSE(b.IsObjectLocked());
         }},
        {"reset in slot 0 shrinks the tracks; other slots keep their steps in use",
         [](StepPattern& a, StepPattern& b) {
             for (StepPattern* p : {&a, &b})
             {
                 PutTrack(*p, 0, 32, 20).Lock();
                 p->SetNumberOfSteps(32, false);
                 p->SetSyncMode(StepPattern::Shot);
                 p->Lock();
             }
             // Both patterns were built alike, so the slot is the only difference between them
             // when they are reset.
             b.Initialize(nullptr, 3, false);
             a.ResetState(true);
             b.ResetState(true);
         },
         [](StepPattern& a, StepPattern& b) {
             EXPECT_EQ(a.GetTrackPtr(0)->GetNumberOfSteps(), 16u);
             EXPECT_EQ(b.GetTrackPtr(0)->GetNumberOfSteps(), 32u);
             for (StepPattern* p : {&a, &b})
             {
                 EXPECT_EQ(p->GetNumberOfSteps(), 16u);
                 EXPECT_EQ(p->GetTrackPtr(0)->GetTrackLength(), 16u);
                 EXPECT_FALSE(p->GetTrackPtr(0)->IsObjectLocked());
                 // Step 20 lies outside the 16 steps now in use but still inside the 32 allocated,
                 // so the reset has to clear the whole storage. Otherwise the step would come back
                 // as soon as the count grew again.
                 EXPECT_FALSE(p->GetTrackPtr(0)->GetStep(20)->IsStepOn());
                 EXPECT_EQ(p->GetSyncMode(), StepPattern::Sync);
                 EXPECT_TRUE(p->IsObjectLocked()); // its own lock stays
                 EXPECT_TRUE(p->IsNameDefault());
             }
             EXPECT_STREQ(b.GetNameOfPattern().CString(), "Pattern 4");
         }},
        {"move copies, then resets the source",
         [](StepPattern& a, StepPattern& b) {
             PutTrack(b, 4, 16, 4);
             b.SetNumberOfSteps(12, false);
             a.MoveFrom(b, true);
         },
         [](StepPattern& a, StepPattern& b) {
             EXPECT_TRUE(a.GetTrackPtr(4)->GetStep(4)->IsStepOn());
             EXPECT_EQ(a.GetNumberOfSteps(), 12u);
             // The source keeps its track object, cleared, and its count goes from 12 back to the
             // default of 16.
             EXPECT_FALSE(b.GetTrackPtr(4)->GetStep(4)->IsStepOn());
             EXPECT_EQ(b.GetNumberOfSteps(), 16u);
         }},
        {"mono off or locked changes nothing",
         [](StepPattern& a, StepPattern&) {
             PutTrack(a, 2, 16, 4);
             PutTrack(a, 5, 16, 4);
         },
         [](StepPattern& a, StepPattern&) {
             bool flags[64] = {};
             // A flag set beforehand shows whether a call that returns false leaves the caller's
             // array alone.
             flags[10] = true;
             // The arguments are the step, the track holding the newest note, and one flag per
             // track for the caller to read.
             EXPECT_FALSE(a.MonoizeSteps(4, 5, flags));
             a.SetMonoModeActive(true);
             a.Lock();
             EXPECT_FALSE(a.MonoizeSteps(4, 5, flags));
             EXPECT_TRUE(flags[10]);
             EXPECT_TRUE(a.GetTrackPtr(2)->GetStep(4)->IsStepOn());
         }},
        {"mono keeps the newest note with the first replaced note's shift",
         [](StepPattern& a, StepPattern&) {
             // Tracks 2 and 9 carry different shifts so that the result tells which one was used:
             // 0.7 comes from track 2, the lowest index replaced.
             PutTrack(a, 2, 16, 4).GetStep(4)->SetGraphStatus(Step::Shift, 0.7f);
             PutTrack(a, 9, 16, 4).GetStep(4)->SetGraphStatus(Step::Shift, 0.2f);
             PutTrack(a, 11, 16, 4).Lock();
             PutTrack(a, 5, 16, 4);
             a.SetMonoModeActive(true);
         },
         [](StepPattern& a, StepPattern&) {
             bool flags[64] = {};
             flags[40] = true;
             EXPECT_TRUE(a.MonoizeSteps(4, 5, flags));
             EXPECT_FALSE(a.GetTrackPtr(2)->GetStep(4)->IsStepOn());
             EXPECT_FALSE(a.GetTrackPtr(9)->GetStep(4)->IsStepOn());
             EXPECT_TRUE(a.GetTrackPtr(11)->GetStep(4)->IsStepOn()); // locked track
             EXPECT_TRUE(a.GetTrackPtr(5)->GetStep(4)->IsStepOn());
             EXPECT_FLOAT_EQ(a.GetTrackPtr(5)->GetStep(4)->GetGraphStatus(Step::Shift), 0.7f);
             // The flags mark the tracks that were changed. Track 5 is among them because it took
             // over a shift, track 11 is not because its lock protected it, and the stale flag 40
             // is cleared rather than kept.
             EXPECT_TRUE(flags[2] && flags[9] && flags[5]);
             EXPECT_FALSE(flags[40] || flags[11]);
         }},
        {"a resized copy makes every track and clips long lengths",
         [](StepPattern& a, StepPattern& b) {
             PutTrack(b, 1, 32, 3, 32);
             PutTrack(b, 2, 32, -1, 5);
             b.SetNumberOfSteps(32, false);
             b.SetResolution(StepPattern::Eighth);
             // The constructor takes the source, the slot 6 and a step count of 8. Track 1's
             // length of 32 is clipped to 8, while track 2's 5 already fits.
             StepPattern copy(&b, nullptr, 6, 8);
             a.CopyFrom(copy, true);
             a.Initialize(nullptr, 6, false);
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_EQ(a.GetNumberOfSteps(), 8u);
             EXPECT_EQ(a.GetResolution(), StepPattern::Eighth);
             // The source had only two tracks, so the other 62 were made by the resized copy.
             for (unsigned t = 0; t < 64; ++t) ASSERT_TRUE(a.GetTrackPtr(t)) << t;
             EXPECT_EQ(a.GetTrackPtr(1)->GetTrackLength(), 8u);
             EXPECT_EQ(a.GetTrackPtr(2)->GetTrackLength(), 5u);
             EXPECT_TRUE(a.GetTrackPtr(1)->GetStep(3)->IsStepOn());
         }},
        {"whole-pattern edits wait for the lock to open",
         [](StepPattern& a, StepPattern&) {
             PutTrack(a, 0, 16, 1).GetStep(1)->SetGraphStatus(Step::Volume, 0.3f);
             a.Lock();
             // These two edits do nothing while the pattern is locked. Swap and reset, in the rows
             // above, go through in spite of the lock.
             a.TurnOffAllSteps();
             a.QuantizeStepVelocities();
         },
         [](StepPattern& a, StepPattern&) {
             EXPECT_TRUE(a.GetTrackPtr(0)->GetStep(1)->IsStepOn());
             EXPECT_FLOAT_EQ(a.GetTrackPtr(0)->GetStep(1)->GetGraphStatus(Step::Volume), 0.3f);
             a.UnLock();
             a.QuantizeStepVelocities();
             // The same call that was ignored under the lock now moves 0.3 to 1.0, which shows
             // that the lock was what stopped it.
             EXPECT_FLOAT_EQ(a.GetTrackPtr(0)->GetStep(1)->GetGraphStatus(Step::Volume), 1.0f);
             a.TurnOffAllSteps();
             EXPECT_TRUE(a.IsEmpty(false));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fresh patterns for each row keep a lock or a track of one case from reaching the next.
        StepPattern a, b;
        c.act(a, b);
        c.check(a, b);
    }
}

TEST(StepPattern, SavedFormWritesOnlyNonEmptyTracksAndLoadsAllSixtyFour)
{
    StepPattern p(nullptr, 2);
    PutTrack(p, 5, 16, 3);
    PutTrack(p, 6, 16); // empty: not written
    p.SetResolution(StepPattern::EighthTriplet);
    p.SetSyncMode(StepPattern::Trigger);
    p.Lock();
    const std::string xml = Text(p, "pattern.xml");
    // The search text runs over all attributes in a row, so it also fixes their order, and a new
    // attribute among them would fail here. Trigger is saved under its shown name, "Slave
    // restart".
    EXPECT_NE(xml.find("<StepPattern name=\"StepPattern\" version=\"2\" LockState=\"true\" MonoModeActive=\"false\" "
                       "PatternSteps=\"16\" Resolution=\"1/8T\" SyncMode=\"Slave restart\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"PatternName\" string=\"Pattern 3\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"Track5\""), std::string::npos);
    EXPECT_EQ(xml.find("name=\"Track6\""), std::string::npos);

    // Through a pattern file of its own.
    const SString path(TestTools::TempPath("Groove.torvapattern"));
    ASSERT_TRUE(p.SaveToFile(path));
    StepPattern loaded(nullptr, 2);
    // The target is filled with a locked track and a stray step first. Loaded into an empty
    // pattern, leftovers could not show, nor could a track lock that blocks loading.
    PutTrack(loaded, 9, 16, 1).Lock(); // an old track is overwritten (all off)
    PutTrack(loaded, 5, 16, 9);        // no step survives that the file lacks
    ASSERT_TRUE(loaded.LoadFromFile(path));
    for (unsigned t = 0; t < 64; ++t)
    {
        ASSERT_TRUE(loaded.GetTrackPtr(t)) << t;
        EXPECT_EQ(loaded.GetTrackPtr(t)->GetNumberOfAllocatedSteps(), 16u);
        // Track 5 is the one track in the file; the other 63 have to exist, at 16 steps, and be
        // empty.
        EXPECT_EQ(loaded.GetTrackPtr(t)->IsEmpty(false), t != 5) << t;
    }
    EXPECT_TRUE(loaded.GetTrackPtr(5)->GetStep(3)->IsStepOn());
    EXPECT_FALSE(loaded.GetTrackPtr(5)->GetStep(9)->IsStepOn());
    EXPECT_TRUE(loaded.IsObjectLocked());
    EXPECT_EQ(loaded.GetSyncMode(), StepPattern::Trigger);
    EXPECT_EQ(loaded.GetResolution(), StepPattern::EighthTriplet);
    // The loaded pattern has 64 tracks and the saved one had two, yet the texts match because
    // empty tracks are not written. Both sit in slot 2, so the default name matches too.
    EXPECT_EQ(Text(loaded, "again.xml"), xml);
}

TEST(StepPattern, EnginesStoreThePatternsOffTheirDefaults)
{
    Engine engine(1, nullptr, nullptr);
    // Pattern 4 differs by a step and pattern 7 by a setting, so either kind of change has to be
    // enough to get a pattern stored.
    PutTrack(*engine.GetPatternPtr(4), 2, 16, 6);
    engine.GetPatternPtr(7)->SetResolution(StepPattern::Fourth);
    auto root = KitTest::Store(engine, "Engine");
    SerializationNode* stored = KitTest::Child(*root, "Engine");
    ASSERT_TRUE(stored);
    for (unsigned i = 0; i < 24; ++i)
        EXPECT_EQ(stored->HasChildWithInstanceName(SString(("StepPattern" + std::to_string(i)).c_str())),
                  i == 4 || i == 7)
            << i;
    Engine restored(1, nullptr, nullptr);
    ASSERT_TRUE(root->RestoreChildNode(SString("Engine"), restored));
    EXPECT_TRUE(restored.GetPatternPtr(4)->GetTrackPtr(2)->GetStep(6)->IsStepOn());
    EXPECT_EQ(restored.GetPatternPtr(7)->GetResolution(), StepPattern::Fourth);
    // Pattern 5 has no node in the saved engine, and restoring leaves it at its defaults.
    EXPECT_TRUE(restored.GetPatternPtr(5)->IsDefaulted());
    EXPECT_STREQ(restored.GetPatternPtr(4)->GetNameOfPattern().CString(), "Pattern 5");
}

TEST(StepPattern, LoadingReadsPlainAndShownNamesAndSavesUnknownOnesAsDefaults)
{
    // Loading takes both spellings of a sync mode: "Trigger" and "Slave restart" give the same
    // value, although StringToSyncMode knows only the second. Unknown text loads without failing
    // and gives the out-of-range values 4 and 14.
    struct Case
    {
        const char* sync;
        const char* resolution;
        int syncValue, resolutionValue;
    } cases[] = {
        {"Trigger", "1/32", StepPattern::Trigger, StepPattern::ThirtyTwoth},
        {"Slave restart", "1T", StepPattern::Trigger, StepPattern::OneTriplet},
        {"Shot", "1/4T", StepPattern::Shot, StepPattern::FourthTriplet},
        {"Gate", "1/16", StepPattern::Gate, StepPattern::Sixteenth},
        {"Sideways", "1/7", 4, 14},
    };
    for (const Case& c : cases)
    {
        StepPattern p;
        ASSERT_TRUE(LoadXml(p, std::string("<StepPattern name=\"StepPattern\" SyncMode=\"") + c.sync +
                                   "\" Resolution=\"" + c.resolution + "\"/>"));
        EXPECT_EQ(p.GetSyncMode(), c.syncValue) << c.sync;
        EXPECT_EQ(p.GetResolution(), c.resolutionValue) << c.resolution;
    }
    StepPattern unknown;
    ASSERT_TRUE(LoadXml(unknown, "<StepPattern name=\"StepPattern\" SyncMode=\"?\" Resolution=\"?\"/>"));
    // An unknown resolution stays usable, with the fallback of 4 steps from the last row of the
    // resolution table.
    EXPECT_EQ(unknown.GetPatternResolutionInStepCycles(), 4);
    std::string xml;
    // ToString throws for both values, so storing has to replace them before it asks for their
    // names.
    EXPECT_NO_THROW(xml = Text(unknown, "unknown.xml"));
    EXPECT_NE(xml.find("Resolution=\"1/16\" SyncMode=\"Slave\""), std::string::npos) << xml;
}

TEST(StepPattern, LoadingHoldsTheStepCountAndReallocatesEveryTrack)
{
    // The count is held between 1 and 1024, and text that is no number gives the default of 16.
    // traced says whether an error line is expected; 64 and 1024 are in range and load silently.
    struct Case
    {
        const char* stored;
        unsigned steps;
        bool traced;
    } cases[] = {
        {"1000000000", 1024, true},
        {"99999999999999999999999", 1024, true},
        {"0", 1, true},
        {"-5", 1, true},
        {"many", 16, true},
        {"64", 64, false},
        {"1024", 1024, false},
    };
    for (const Case& c : cases)
    {
        StepPattern p;
        // A track of 300 steps makes the load work in both directions, down to 1, 16 or 64 and up
        // to 1024.
        PutTrack(p, 0, 300, 299, 300);
        TorvaTest::StderrCapture capture;
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(LoadXml(p, std::string("<StepPattern name=\"StepPattern\" PatternSteps=\"") + c.stored +
                                   "\" MonoModeActive=\"true\"/>"));
        const auto took = std::chrono::steady_clock::now() - began;
        const std::string trace = capture.Finish();
        // A count taken at face value would mean allocating a billion steps for each of 64 tracks;
        // the time limit catches that, and it is scaled for slower sanitizer builds.
        EXPECT_LT(took, std::chrono::seconds(2) * TorvaTest::kSanitizerTimeScale) << c.stored;
        EXPECT_EQ(p.GetNumberOfSteps(), c.steps) << c.stored;
        // rfind with position 0 can match only at the start, so this asks whether the trace begins
        // with "Error:".
        EXPECT_EQ(trace.rfind("Error:", 0) == 0, c.traced) << c.stored << ": " << trace;
        EXPECT_TRUE(p.IsMonoModeActive()); // nothing else is lost
        for (unsigned t = 0; t < 64; ++t) ASSERT_EQ(p.GetTrackPtr(t)->GetNumberOfAllocatedSteps(), c.steps);
        // The length of 300 follows the count even upwards, to 1024, not just when it has to be
        // clipped.
        EXPECT_EQ(p.GetTrackPtr(0)->GetTrackLength(), c.steps);
    }
}

TEST(StepPattern, TheOlderVerAttributeResetsTrackLengths)
{
    for (bool older : {false, true})
    {
        StepPattern p;
        const std::string track = "<Track name=\"Track1\" version=\"3000\" NumberOfSteps=\"32\" TrackLength=\"5\"/>";
        ASSERT_TRUE(LoadXml(p, std::string("<StepPattern name=\"StepPattern\" PatternSteps=\"32\"") +
                                   (older ? " Ver=\"1.0\"" : "") + ">" + track + "</StepPattern>"));
        // The same track text loads twice. Its length of 5 is kept without the Ver attribute and
        // replaced by the pattern's 32 steps with it.
        EXPECT_EQ(p.GetTrackPtr(1)->GetTrackLength(), older ? 32u : 5u);
        // Track 2 is not in the text, so it takes the full length either way.
        EXPECT_EQ(p.GetTrackPtr(2)->GetTrackLength(), 32u);
    }
}

TEST(StepPattern, AudioThreadEntriesNeitherAllocateNorLock)
{
    StepPattern a, b;
    for (unsigned t = 0; t < 64; ++t)
    {
        // The modulo puts four tracks on each of steps 0 to 15. Step 4 is on in tracks 4, 20, 36
        // and 52, which lets the MonoizeSteps call below find notes to replace around track 20.
        PutTrack(a, t, 64, static_cast<int>(t % 16));
        PutTrack(b, t, 64);
    }
    a.SetMonoModeActive(true);
    bool flags[64];
    Track* tracks[64] = {};
    const int layout[6] = {1, 0, 2, 3, 4, 5};
    // Everything that allocates has to be done before this line. The check is declared last and so
    // destroyed first, which keeps the freeing of both patterns outside it.
    TorvaTest::ScopedRealtimeCheck check("pattern on the audio thread");
    a.Initialize(nullptr, 3, false);
    a.SetNumberOfSteps(32, true);
    a.SetSyncMode(StepPattern::Gate);
    a.SetResolution(StepPattern::Eighth);
    (void)a.GetPatternLengthInQN();
    (void)a.GetPatternResolutionInStepBeats();
    a.MonoizeSteps(4, 20, flags);
    a.GetTracks(tracks);
    // Copy and swap are called with false here, the form that keeps the tracks each pattern
    // already has.
    b.CopyFrom(a, false);
    b.CopyStateFrom(a);
    a.SwapWith(b, false);
    a.UpdateGraphToReflectEffectMove(3, layout);
    a.X2Graphs(2, Step::Pan);
    a.SetStepSelectionState(4, 4, true);
    a.QuantizeStepPositions(true);
    a.OffsetEditorSelectedGraphBy(0.1f, Step::Pan);
    a.TurnOffAllSteps();
    (void)a.IsDefaulted();
    a.ResetState(false);
    b.Initialize(nullptr, 0, true);
}

TEST(StepPattern, EditorReadsWhileTheAudioThreadChangesSettings)
{
    StepPattern p;
    for (unsigned t = 0; t < 4; ++t) PutTrack(p, t, 64);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int i = 0; i < 20000; ++i)
        {
            // The count runs from 16 to 63 and so stays within the 64 steps allocated, and the
            // resolution and sync mode below stay within their valid values.
            p.SetNumberOfSteps(16 + i % 48, true);
            p.SetResolution(static_cast<StepPattern::Resolution>(i % 14));
            p.SetSyncMode(static_cast<StepPattern::SyncMode>(i % 4));
            p.SetMonoModeActive(i % 2 == 0);
        }
        stop = true;
    });
    double total = 0.0;
    // At least one read, however soon the other thread is done.
    do
    {
        // The values of one pass may come from different rounds of the other thread, so they are
        // summed and not compared with each other.
        total += p.GetPatternLengthInQN() + p.GetPatternResolutionInStepCycles() + static_cast<int>(p.GetSyncMode());
        total += p.IsMonoModeActive() ? 1 : 0;
        total += p.GetTrackPtr(2)->GetTrackLength();
    } while (!stop);
    // The thread uses p and stop by reference and has to end before they go out of scope;
    // destroying a std::thread that is still joinable would also terminate the program.
    audio.join();
    // Even the shortest pattern, 16 steps of 1/64T, adds about 0.67 quarter notes, and the track
    // length adds more, so one pass is enough to make the sum positive.
    EXPECT_GT(total, 0.0);
}

} // namespace
