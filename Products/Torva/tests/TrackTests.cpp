/*
 * Checks a drum track's step row by driving it through its public calls and reading the steps
 * back. The tests cover sizes and reset, the edit lock, tie-chain selection, graph speed changes,
 * copies and swaps, the saved form with older and damaged input, and use from the audio thread.
 * Two counts run through them: the steps allocated, which bound what can be reached, and the steps
 * in use, which may be fewer. Each test builds its own tracks, so none depends on another's order.
 */
#include "KitTestSupport.h"

#include "ScopedRealtimeCheck.h"
#include "ToolRunner.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <functional>
#include <thread>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {
// Writes one graph from step 0 on, a value per step. The caller must pass no more values than the
// track has allocated steps, since the step pointer is used unchecked.
void SetGraph(Track& track, Step::StepGraphItems item, const std::vector<float>& values)
{
    for (size_t i = 0; i < values.size(); ++i) track.GetStep(static_cast<int>(i))->SetGraphStatus(item, values[i]);
}

// Reads one graph back over the steps in use, not the allocated ones, so the result's length
// follows GetNumberOfSteps and a comparison with a literal vector checks the count as well.
std::vector<float> Graph(const Track& track, Step::StepGraphItems item)
{
    std::vector<float> values;
    for (unsigned i = 0; i < track.GetNumberOfSteps(); ++i)
        values.push_back(track.GetStep(static_cast<int>(i))->GetGraphStatus(item));
    return values;
}
} // namespace

TEST(Track, NewAndResetStateAndSizes)
{
    Track track;
    EXPECT_EQ(track.GetNumberOfSteps(), 16u);
    EXPECT_EQ(track.GetNumberOfAllocatedSteps(), 16u);
    EXPECT_EQ(track.GetTrackLength(), 16u);
    EXPECT_EQ(track.GetGain(), 1.0f);
    EXPECT_FALSE(track.IsObjectLocked());
    EXPECT_TRUE(track.IsEmpty(true));
    for (int i = 0; i < Step::kNumberOfGraphItems; ++i)
        EXPECT_EQ(track.GetRandomisationAmount(static_cast<Step::StepGraphItems>(i)), 0.5f);

    // Both requests are refused, not clamped: 0 is below the range and 17 is above the 16
    // allocated steps, so the number stays 16. The next call, 8, lies within 1 to 16 and is taken.
    track.SetNumberOfSteps(0);
    track.SetNumberOfSteps(17);
    EXPECT_EQ(track.GetNumberOfSteps(), 16u);
    track.SetNumberOfSteps(8);
    EXPECT_EQ(track.GetNumberOfSteps(), 8u);
    // Allocating also puts all the new steps in use, so the number goes from 8 to 32. The track
    // length is a separate value and stays 16.
    track.AllocateSteps(32);
    EXPECT_EQ(track.GetNumberOfSteps(), 32u);
    EXPECT_EQ(track.GetTrackLength(), 16u);

    // Marks the very last step, so the later IsEmpty check shows that the reset reaches the end of
    // the enlarged row and not just the first 16 steps.
    track.GetStep(31)->SetStepOn();
    track.SetRandomisationAmount(0.9f, Step::Pan);
    track.Lock();
    // The reset works on a locked track and releases the lock. It puts steps, gain and
    // randomisation amounts back to their defaults but keeps the size: 32 steps remain in use.
    track.ResetState(false);
    EXPECT_EQ(track.GetGain(), MixableObject::kDefaultGain);
    EXPECT_FALSE(track.IsObjectLocked());
    EXPECT_TRUE(track.IsEmpty(true));
    EXPECT_EQ(track.GetRandomisationAmount(Step::Pan), 0.5f);
    EXPECT_EQ(track.GetNumberOfSteps(), 32u);
}

// Runs each edit on a locked and on an unlocked track built alike. The unlocked run matters as
// much as the locked one: it proves that the edit would have changed this track, so "no change"
// under the lock is not simply an edit with nothing to do.
TEST(Track, LockGuardsTheStepEdits)
{
    struct Case
    {
        const char* name;
        std::function<void(Track&)> edit;
        bool changes; // on an unlocked track
    } cases[] = {
        {"TurnOffAllSteps", [](Track& t) { t.TurnOffAllSteps(); }, true},
        {"RevertGraphsToDefault", [](Track& t) { t.RevertGraphsToDefault(); }, true},
        {"RevertGraphsToDefault(Pan)", [](Track& t) { t.RevertGraphsToDefault(Step::Pan); }, true},
        {"QuantizeStepPositions", [](Track& t) { t.QuantizeStepPositions(true); }, true},
        {"QuantizeStepVelocities", [](Track& t) { t.QuantizeStepVelocities(); }, true},
        {"DeleteAllEditorSelectedSteps", [](Track& t) { t.DeleteAllEditorSelectedSteps(); }, true},
        {"DeleteAllNonEditorSelectedSteps", [](Track& t) { t.DeleteAllNonEditorSelectedSteps(); }, true},
        {"OffsetEditorSelectedStepVelocitiesBy", [](Track& t) { t.OffsetEditorSelectedStepVelocitiesBy(-0.5f); }, true},
        {"OffsetEditorSelectedGraphBy", [](Track& t) { t.OffsetEditorSelectedGraphBy(0.1f, Step::Pan); }, true},
    };
    for (bool locked : {true, false})
        for (const Case& c : cases)
        {
            // The set-up gives each edit something to alter. Steps 0 and 1 are on but only step 0
            // is selected, so deleting the selected and deleting the unselected steps both have a
            // target. The volume, shift and pan values leave the quantising and reverting edits
            // work to do.
            Track track(4);
            for (int i : {0, 1})
            {
                Step& s = *track.GetStep(i);
                s.SetStepOn();
                s.SetGraphStatus(Step::Volume, 0.8f);
                s.SetGraphStatus(Step::Shift, 0.2f);
                s.SetGraphStatus(Step::Pan, 0.3f);
            }
            track.GetStep(0)->SetEditorSelected(true);
            // Flattens the observable state into 16 numbers: four volumes, four pans, four shifts
            // and four on/off flags. An edit that touches none of these would look like no change,
            // so a new row in the table may need a wider snapshot.
            auto snapshot = [&track] {
                std::vector<float> v = Graph(track, Step::Volume), p = Graph(track, Step::Pan),
                                   s = Graph(track, Step::Shift);
                v.insert(v.end(), p.begin(), p.end());
                v.insert(v.end(), s.begin(), s.end());
                for (int i = 0; i < 4; ++i) v.push_back(track.GetStep(i)->IsStepOn());
                return v;
            };
            const auto before = snapshot();
            track.SetLockState(locked);
            c.edit(track);
            EXPECT_EQ(snapshot() != before, !locked && c.changes) << c.name << (locked ? " locked" : "");
        }

    // Selection and the graph reworks ignore the lock.
    Track track(4);
    track.GetStep(2)->SetStepOn();
    SetGraph(track, Step::Pan, {0.1f, 0.2f, 0.3f, 0.4f});
    track.Lock();
    track.SetStepSelectionState(2, true);
    EXPECT_TRUE(track.AreStepsSelectedInTheEditor());
    // Double speed takes every other step and starts over: new steps 0 to 3 read old steps 0, 2,
    // 0, 2, which turns 0.1, 0.2, 0.3, 0.4 into 0.1, 0.3, 0.1, 0.3.
    track.X2Graphs(Step::Pan);
    EXPECT_EQ(Graph(track, Step::Pan), (std::vector<float>{0.1f, 0.3f, 0.1f, 0.3f}));
    // The return value tells whether a selection was there to clear, so the second call in a row
    // returns false.
    EXPECT_TRUE(track.ClearEditorSelections());
    EXPECT_FALSE(track.ClearEditorSelections());
}

// Selecting any member of a tie chain selects the whole chain, and deselecting any member
// deselects it all. A tied step belongs to the step before it, so the chain reaches back to the
// first step that is not tied.
TEST(Track, TieChainSelection)
{
    Track track(8);
    // Steps 5 and 6 are tied, so the chain is 4, 5, 6. Step 7 is on but not tied and starts a note
    // of its own; step 1 stands apart. Selecting 5 must therefore mark exactly 4 to 6.
    for (int i : {1, 4, 5, 6, 7}) track.GetStep(i)->SetStepOn();
    track.GetStep(5)->SetTied();
    track.GetStep(6)->SetTied();
    track.SetStepSelectionState(5, true);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(track.GetStep(i)->IsEditorSelected(), i >= 4 && i <= 6) << i;
    track.SetStepSelectionState(6, false);
    EXPECT_FALSE(track.AreStepsSelectedInTheEditor());
    // An off step is never marked; SelectAllSteps marks the on steps.
    track.SetStepSelectionState(2, true);
    EXPECT_FALSE(track.GetStep(2)->IsEditorSelected());
    track.SelectAllSteps();
    EXPECT_TRUE(track.GetStep(1)->IsEditorSelected());
    EXPECT_FALSE(track.GetStep(0)->IsEditorSelected());
    // Beyond the steps in use nothing happens.
    track.SetNumberOfSteps(4);
    track.ClearEditorSelections();
    track.SetStepSelectionState(5, true);
    // Step 5 can still be read because the eight steps stay allocated; only the number in use fell
    // to 4.
    EXPECT_FALSE(track.GetStep(5)->IsEditorSelected());
}

TEST(Track, DoubleAndHalfSpeedGraphs)
{
    // Gives each step a different value, so a result shows which old step it came from. Small
    // multiples of 1/32 are exact in a float, and so are the means of two neighbours.
    auto ramp = [](unsigned n) {
        std::vector<float> v;
        for (unsigned i = 0; i < n; ++i) v.push_back(static_cast<float>(i) / 32.0f);
        return v;
    };
    struct Case
    {
        unsigned steps;
        bool x2;
        // With five steps, double speed reads 0, 2, 4 and then restarts at 0, not at 1 as a plain
        // modulo would give. At half speed the first half is stretched: even steps copy, odd steps
        // take a mean, and the last step repeats old step 3 rather than blending with step 4 from
        // the other half.
        std::vector<unsigned> from; // old index per step; half speed marks means with 100 + left index
    } cases[] = {
        {16, true, {0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14}},
        {5, true, {0, 2, 4, 0, 2}},
        {8, false, {0, 100, 1, 101, 2, 102, 3, 3}},
    };
    for (const Case& c : cases)
    {
        Track track(c.steps);
        const std::vector<float> old = ramp(c.steps);
        SetGraph(track, Step::Probability, old);
        if (c.x2)
            track.X2Graphs(Step::Probability);
        else
            track.Div2Graphs(Step::Probability);
        const std::vector<float> got = Graph(track, Step::Probability);
        for (unsigned i = 0; i < c.steps; ++i)
        {
            const unsigned f = c.from[i];
            // An entry of 101 means the mean of old steps 1 and 2: 0.5 * (1/32 + 2/32) = 0.046875.
            // The marker works because real indices stay far below 100.
            const float expected = f >= 100 ? 0.5f * (old[f - 100] + old[f - 99]) : old[f];
            EXPECT_FLOAT_EQ(got[i], expected) << c.steps << " step " << i;
        }
    }
}

TEST(Track, CopiesAndSwaps)
{
    Track source(8);
    source.GetStep(7)->SetStepOn();
    source.GetStep(0)->SetGraphStatus(Step::Pan, 0.1f);
    source.SetRandomisationAmount(0.8f, Step::Volume);
    source.SetTrackLength(5);
    source.SetGain(0.25f);
    source.Lock();

    Track resized(4);
    // With resize, the copy takes over the allocation as well: four steps become eight. Step 7,
    // which the target did not have before, arrives switched on, and the lock is copied too.
    resized.CopyFrom(source, true);
    EXPECT_EQ(resized.GetNumberOfAllocatedSteps(), 8u);
    EXPECT_EQ(resized.GetNumberOfSteps(), 8u);
    EXPECT_TRUE(resized.GetStep(7)->IsStepOn());
    EXPECT_EQ(resized.GetTrackLength(), 5u);
    EXPECT_EQ(resized.GetGain(), 0.25f);
    EXPECT_TRUE(resized.IsObjectLocked());
    EXPECT_EQ(resized.GetRandomisationAmount(Step::Volume), 0.8f);

    // Without resize into fewer allocated steps: only the own four are copied.
    Track small(4);
    small.CopyFrom(source, false);
    EXPECT_EQ(small.GetNumberOfAllocatedSteps(), 4u);
    EXPECT_EQ(small.GetNumberOfSteps(), 4u);
    EXPECT_EQ(small.GetStep(0)->GetGraphStatus(Step::Pan), 0.1f);
    // The length is copied unclamped, so it can exceed the number of steps: 5 against 4 here.
    EXPECT_EQ(small.GetTrackLength(), 5u);
    // Into more allocated steps: the number follows the source's.
    Track large(16);
    // The source is still locked from above; the lock does not stop a change of the number of
    // steps.
    source.SetNumberOfSteps(6);
    large.CopyFrom(source, false);
    EXPECT_EQ(large.GetNumberOfSteps(), 6u);
    EXPECT_EQ(large.GetNumberOfAllocatedSteps(), 16u);
    // Step 7 is on in the source but lies beyond its six steps in use, so it is not copied and the
    // target's own step stays off.
    EXPECT_FALSE(large.GetStep(7)->IsStepOn());
    Track same(16);
    same.SetNumberOfSteps(3);
    same.CopyFromNoSizeChange(source);
    EXPECT_EQ(same.GetNumberOfSteps(), 3u);
    EXPECT_EQ(same.GetStep(0)->GetGraphStatus(Step::Pan), 0.1f);
    Track amounts(2);
    // Copies the randomisation amounts but neither steps nor gain: the source's gain is 0.25,
    // while the target keeps 1.0.
    amounts.CopyStateFrom(source);
    EXPECT_EQ(amounts.GetRandomisationAmount(Step::Volume), 0.8f);
    EXPECT_EQ(amounts.GetGain(), 1.0f);

    // Swapping exchanges the storage itself, and the locks.
    Track other(3);
    // The address is kept because equal step values would not tell a swap from a copy. Finding the
    // same address in the other track does, and it means that a step pointer held across a swap
    // then belongs to the other track.
    const Step* sourceSteps = source.GetStep(0);
    other.SwapWith(source, false);
    EXPECT_EQ(other.GetStep(0), sourceSteps);
    EXPECT_EQ(other.GetNumberOfSteps(), 6u);
    EXPECT_EQ(source.GetNumberOfAllocatedSteps(), 3u);
    EXPECT_TRUE(other.IsObjectLocked());
    EXPECT_FALSE(source.IsObjectLocked());
    EXPECT_EQ(other.GetTrackLength(), 5u);
    EXPECT_EQ(source.GetRandomisationAmount(Step::Volume), 0.5f);

    // Moving the effect groups.
    Track fx(2);
    fx.GetStep(1)->SetGraphStatus(Step::Fx1Mix, 0.1f);
    fx.GetStep(1)->SetGraphStatus(Step::Fx3Param2, 0.3f);
    // Exchanges the first and third effect slots and leaves the rest in place. Each parameter
    // keeps its position within its slot, so Fx3Param2 lands in Fx1Param2. The third slot's mix
    // was never set, so its untouched 1.0 arrives in Fx1Mix.
    const int sources[Step::kNumberOfFXSlots] = {2, 1, 0, 3, 4, 5};
    fx.UpdateGraphToReflectEffectMove(sources);
    EXPECT_EQ(fx.GetStep(1)->GetGraphStatus(Step::Fx1Param2), 0.3f);
    EXPECT_EQ(fx.GetStep(1)->GetGraphStatus(Step::Fx3Mix), 0.1f);
    EXPECT_EQ(fx.GetStep(1)->GetGraphStatus(Step::Fx1Mix), 1.0f);
}

// Undo snapshots copy-construct their tracks: the copy must hold what a new
// track resized by a copy holds, item for item and bit for bit.
TEST(Track, TheConstructedCopyHoldsWhatTheResizingCopyHolds)
{
    // Comparing bit patterns is stricter than comparing floats: it tells 0.0 from -0.0 and lets a
    // NaN match itself.
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const std::vector<std::function<void(Track&)>> sources = {
        [](Track&) {},
        [](Track& t) {
            t.GetStep(0)->SetStepOn();
            t.GetStep(3)->SetGraphStatus(Step::Pan, 0.1f);        // a block item
            t.GetStep(3)->SetGraphStatus(Step::Shift, 0.25f);     // an inline item
            t.GetStep(5)->SetGraphStatus(Step::Fx6Param6, 0.7f);
            t.GetStep(6)->SetTied();
            t.GetStep(7)->SetEditorSelected(true);
        },
        [](Track& t) {
            t.SetNumberOfSteps(5); // fewer in use than allocated
            t.SetTrackLength(3);
            t.SetGain(0.25f);
            t.SetPan(0.9f);
            t.SetMuteStatus(true);
            t.SetSoloStatus(true);
            t.SetRandomisationAmount(0.8f, Step::Volume);
            t.Lock();
        },
    };
    for (size_t row = 0; row < sources.size(); ++row)
    {
        SCOPED_TRACE(row);
        Track source(8);
        sources[row](source);
        // Starts at a different size from the source, so the resizing copy really has to change
        // the allocation, from 16 to 8, before it serves as the reference.
        Track resized(16);
        resized.CopyFrom(source, true);
        const Track constructed(source);
        EXPECT_EQ(constructed.GetNumberOfAllocatedSteps(), resized.GetNumberOfAllocatedSteps());
        EXPECT_EQ(constructed.GetNumberOfSteps(), resized.GetNumberOfSteps());
        EXPECT_EQ(constructed.GetTrackLength(), resized.GetTrackLength());
        EXPECT_EQ(bits(constructed.GetGain()), bits(resized.GetGain()));
        EXPECT_EQ(bits(constructed.GetPan()), bits(resized.GetPan()));
        EXPECT_EQ(constructed.IsMuted(), resized.IsMuted());
        EXPECT_EQ(constructed.IsSoloed(), resized.IsSoloed());
        EXPECT_EQ(constructed.GetEffectiveMuteStatus(), resized.GetEffectiveMuteStatus());
        EXPECT_EQ(constructed.IsObjectLocked(), resized.IsObjectLocked());
        for (int item = 0; item < Step::kNumberOfStepGraphItems; ++item)
        {
            const auto graph = static_cast<Step::StepGraphItems>(item);
            EXPECT_EQ(bits(constructed.GetRandomisationAmount(graph)), bits(resized.GetRandomisationAmount(graph)));
            // Goes through all allocated steps, not just those in use, because the last source has
            // only five of its eight in use.
            for (unsigned i = 0; i < resized.GetNumberOfAllocatedSteps(); ++i)
                EXPECT_EQ(bits(constructed.GetStep(static_cast<int>(i))->GetGraphStatus(graph)),
                          bits(resized.GetStep(static_cast<int>(i))->GetGraphStatus(graph)))
                    << "step " << i << " item " << item;
        }
        for (unsigned i = 0; i < resized.GetNumberOfAllocatedSteps(); ++i)
        {
            const Step& a = *constructed.GetStep(static_cast<int>(i));
            const Step& b = *resized.GetStep(static_cast<int>(i));
            EXPECT_EQ(a.IsStepOn(), b.IsStepOn());
            EXPECT_EQ(a.IsEditorSelected(), b.IsEditorSelected());
            // Equal values are not enough: both copies must also agree on which steps hold storage
            // of their own.
            EXPECT_EQ(a.HoldsStorage(), b.HoldsStorage());
        }
    }
}

// Saving writes only what differs from the defaults: steps that are on become children named S
// plus their index, and an amount at or very near 0.5 is left out.
TEST(Track, SavedFormThroughARealFile)
{
    Track track;
    track.GetStep(2)->SetStepOn();
    track.GetStep(9)->SetStepOn();
    track.GetStep(9)->SetGraphStatus(Step::PitchCoarse, 0.25f);
    track.GetStep(4)->SetGraphStatus(Step::Pan, 0.1f); // off: not written
    track.SetRandomisationAmount(0.7f, Step::Volume);
    // Close enough to 0.5 to count as the default. No PanRand is written, and the restored track
    // has exactly 0.5.
    track.SetRandomisationAmount(0.5000001f, Step::Pan);
    track.SetRandomisationAmount(0.2f, Step::PitchCoarse);
    track.SetNumberOfSteps(12);
    track.SetTrackLength(10);
    track.SetMuteStatus(true);
    auto root = KitTest::Store(track, "Track3");
    SerializationNode& node = *KitTest::Child(*root, "Track3");
    EXPECT_EQ(node.GetVersion(), 3000u);
    EXPECT_EQ(node.GetChildCount(), 2u);
    EXPECT_TRUE(KitTest::Child(node, "S2") && KitTest::Child(node, "S9"));
    const std::string path = TestTools::TempPath("track.xml");
    const std::string text = KitTest::XmlText(*root, path);
    // The nearest float to 0.7 is about 0.699999988. The search text has no closing quote, so any
    // further digits are accepted.
    EXPECT_NE(text.find("VelocityRand=\"0.69999998"), std::string::npos) << text;
    EXPECT_NE(text.find("CoarsePitchRand=\"0.20000000"), std::string::npos) << text;
    EXPECT_EQ(text.find("PanRand"), std::string::npos) << text;
    EXPECT_NE(text.find("NumberOfSteps=\"12\""), std::string::npos) << text;

    SerializationNode loaded("root", "", 1);
    // Stops the test on failure, since the next lines dereference a child that exists only in a
    // loaded tree.
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), loaded));
    Track back;
    back.Serialize(*KitTest::Child(loaded, "Track3"), ISerializable::kSerializeRestore);
    EXPECT_EQ(back.GetNumberOfSteps(), 12u);
    EXPECT_EQ(back.GetTrackLength(), 10u);
    EXPECT_TRUE(back.IsMuted());
    EXPECT_EQ(back.GetGain(), 1.0f);
    EXPECT_TRUE(back.GetStep(2)->IsStepOn());
    EXPECT_EQ(back.GetStep(9)->GetGraphStatus(Step::PitchCoarse), 0.25f);
    EXPECT_FALSE(back.GetStep(4)->IsStepOn());
    EXPECT_FLOAT_EQ(back.GetRandomisationAmount(Step::Volume), 0.7f);
    EXPECT_EQ(back.GetRandomisationAmount(Step::Pan), 0.5f);
}

// Steps come in two forms, S-numbered children or one array, and the version values decide which
// is read. The last row shows that a node version of 3000 outranks an old "Ver": its array is
// ignored. Where no steps are read, the track keeps the ones it had.
TEST(Track, OlderFormsAndDamagedValues)
{
    enum Steps
    {
        kChildren,
        kArray,
    };
    struct Case
    {
        const char* name;
        unsigned version;
        const char* ver;          // "Ver"
        const char* trackVersion; // "TrackVersion"
        Steps form;
        bool stepsRead;
    } cases[] = {
        {"3000", 3000, nullptr, nullptr, kChildren, true},
        {"no version: 2200", 1, nullptr, nullptr, kChildren, true},
        {"Ver 2.2", 1, "2.2", nullptr, kChildren, true},
        {"TrackVersion 2.1 with Steps", 1, nullptr, "2.1", kArray, true},
        {"Ver 2.1 with S%d", 1, "2.1", "3.0", kChildren, true},
        {"Ver 1.5: steps stay", 1, "1.5", nullptr, kChildren, false},
        {"Ver 2.1 array on 3000 node", 3000, "2.1", nullptr, kArray, false},
    };
    for (const Case& c : cases)
    {
        SerializationNode node("Track", "Track0", c.version);
        if (c.ver) node.SetAttribute(SString("Ver"), c.ver);
        if (c.trackVersion) node.SetAttribute(SString("TrackVersion"), c.trackVersion);
        node.SetAttribute(SString("NumberOfSteps"), "400"); // above the allocated steps
        // A bad amount never gets through: the NaN leaves the default 0.5, 7 is limited to 1, and
        // -1e9 to 0. The step count of 400 is refused and the eight steps stay.
        node.SetAttribute(SString("VelocityRand"), "nan");
        node.SetAttribute(SString("PanRand"), "7");
        node.SetAttribute(SString("ShiftRand"), "-1e9");
        if (c.form == kChildren)
        {
            SerializationNode* s1 = node.AddChildNode(SString("Step"), SString("S1"), 1);
            s1->SetAttribute(SString("State"), "true");
            s1->SetAttribute(SString("Repeats"), "1e6");
        }
        else
        {
            SerializationNode* array = node.AddChildNode(SString("VObjectArray"), SString("Steps"), 1);
            // The array form places steps by position, so this first, bare entry fills step 0 and
            // makes the next one step 1, matching S1 in the other form.
            array->AddChildNode(SString("Step"), SString(""), 1);
            SerializationNode* second = array->AddChildNode(SString("Step"), SString(""), 1);
            second->SetAttribute(SString("State"), "true");
            second->SetAttribute(SString("Repeats"), "1e6");
        }
        Track track(8);
        track.GetStep(1)->SetGraphStatus(Step::Pan, 0.2f); // lost only where steps are read
        track.Serialize(node, ISerializable::kSerializeRestore);
        EXPECT_EQ(track.GetNumberOfSteps(), 8u) << c.name;
        EXPECT_EQ(track.GetStep(1)->IsStepOn(), c.stepsRead) << c.name;
        EXPECT_EQ(track.GetStep(1)->GetGraphStatus(Step::Repeats), c.stepsRead ? 1.0f : 0.0f) << c.name;
        // Reading a step first puts it back to its defaults: the saved step names no pan, so the
        // earlier 0.2 becomes 0.5. An unread step keeps 0.2.
        EXPECT_EQ(track.GetStep(1)->GetGraphStatus(Step::Pan), c.stepsRead ? 0.5f : 0.2f) << c.name;
        EXPECT_EQ(track.GetRandomisationAmount(Step::Volume), 0.5f) << c.name;
        EXPECT_EQ(track.GetRandomisationAmount(Step::Pan), 1.0f) << c.name;
        EXPECT_EQ(track.GetRandomisationAmount(Step::Shift), 0.0f) << c.name;
    }
}

TEST(Track, AudioThreadOperationsAllocateNothing)
{
    // The tracks are built before the check begins because constructing them may allocate. The
    // sizes differ so that the copy and the swap are also tried between 16 and 32 steps. Both
    // flags start as the opposite of what is expected.
    Track a(16), b(16), c(32);
    bool empty = true, data = false;
    {
        TorvaTest::ScopedRealtimeCheck check("track on the audio thread");
        a.GetStep(3)->SetStepOn();
        a.SetStepSelectionState(3, true);
        a.OffsetEditorSelectedGraphBy(0.2f, Step::Pan);
        a.X2Graphs(Step::Pan);
        a.Div2Graphs(Step::Pan);
        a.QuantizeStepPositions(false);
        c.CopyFromNoSizeChange(b);
        b.CopyFrom(a, false);
        // After the swap c holds the row with step 3 on, so it is not empty, while the reset that
        // follows works on c's former 32 steps. The copy in b was made earlier and is unaffected.
        c.SwapWith(a, false);
        a.ResetState(false);
        a.TurnOffAllSteps();
        empty = c.IsEmpty(false);
        data = b.HasGraphData(Step::Volume);
    }
    EXPECT_FALSE(empty);
    EXPECT_TRUE(data);
}

// The audio thread edits steps while the editor reads them.
TEST(Track, EditorReadsWhileTheAudioThreadEdits)
{
    Track track(16);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 20000; ++i)
        {
            Step& step = *track.GetStep(i % 16);
            step.SetGraphStatus(Step::Pan, static_cast<float>(i % 7) / 7.0f);
            if (i % 3 == 0) step.SetStepOn();
            else step.SetStepOff();
            track.SetRandomisationAmount(0.3f, Step::Volume);
            // Moves between 8 and 15, within the 16 allocated steps. The reader can therefore walk
            // all 16 at any moment, whatever number is in use.
            track.SetNumberOfSteps(8 + static_cast<unsigned>(i % 8));
        }
        done = true;
    });
    float sum = 0.0f;
    while (!done)
    {
        for (int i = 0; i < 16; ++i) sum += track.GetStep(i)->GetGraphStatus(Step::Pan);
        sum += track.GetRandomisationAmount(Step::Volume) + static_cast<float>(track.GetNumberOfSteps());
        sum += track.AreStepsSelectedInTheEditor() ? 1.0f : 0.0f;
    }
    audio.join();
    // Every value added is zero or more, so the sum cannot be negative. The check is loose on
    // purpose of the reads being used; the exact sum depends on how the threads interleave.
    EXPECT_GE(sum, 0.0f);
}
