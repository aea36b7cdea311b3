// The song model: the 1/960 grid, parts, the cutting rule of AddPart, the
// track queries and the saved form, read back from files Python writes.

#include "Engine.h"
#include "SerializationNode.h"
#include "Song.h"
#include "SongPart.h"
#include "ScopedRealtimeCheck.h"
#include "SongTrack.h"
#include "StepPattern.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// 1/960 has no exact binary form, so grid times are compared within a tolerance.
constexpr double kTick = 1.0 / 960.0;

// Holds the four values that Init takes. Mute, label and selection are not in it, so a table of
// these rows cannot notice a change in them.
struct PartRow
{
    uint32_t pattern;
    double start;
    double length;
    double phase;
};

// Goes through Init, so the part may not hold the row as written: a row with pattern 24 gives a
// part with pattern 9999, and a start off the grid is rounded.
SongPart Part(const PartRow& row)
{
    SongPart part;
    part.Init(row.pattern, row.start, row.length, row.phase);
    return part;
}

// Keeps the track's own order and does not sort, so ExpectParts checks the order of the parts as
// well as their values.
std::vector<PartRow> Rows(const SongTrack& track)
{
    std::vector<PartRow> out;
    for (const SongPart& p : track.GetAllPartsConst())
        out.push_back({p.GetPattern(), p.GetStartTime(), p.GetLength(), p.GetPhase()});
    return out;
}

void ExpectParts(const SongTrack& track, const std::vector<PartRow>& expected)
{
    const std::vector<PartRow> got = Rows(track);
    // A failed ASSERT leaves this helper but not the test that called it. It has to come before
    // the loop, which indexes expected by the size of got.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].pattern, expected[i].pattern);
        // A tick is about 0.00104 QN, so a tolerance of 1e-9 still fails on an error of a single
        // tick.
        EXPECT_NEAR(got[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(got[i].length, expected[i].length, 1e-9);
        EXPECT_NEAR(got[i].phase, expected[i].phase, 1e-9);
    }
}

class SongModel : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_engine = VFoundation::MakeRef<Engine>(0u, nullptr, nullptr);
        // Read once the engine exists. The AddPart rows wrap the phase of pattern 1 at this
        // length, so they rest on patterns 0 and 1 being equally long in a new engine.
        m_patternLength = m_engine->GetPatternPtr(0)->GetPatternLengthInQN();
    }
    void TearDown() override
    {
        m_engine.reset();
        InstrumentTest::TearDown();
    }
    VFoundation::VObjectRef<Engine> m_engine;
    double m_patternLength = 0.0;
};

} // namespace

TEST(SongGrid, RoundingsFloorsAndCeilingsLandOnTheGrid)
{
    const struct
    {
        double t;
        double round, floor, ceil;
    } rows[] = {
        {0.0, 0.0, 0.0, 0.0},
        {1.0004, 1.0, 1.0, 1.0 + kTick},             // 960.384 ticks
        {-0.0005, 0.0, -kTick, 0.0},                 // -0.48 ticks: halves and less go to 0
        {-0.00053, -kTick, -kTick, 0.0},             // -0.5088 ticks
        {0.5 * kTick, kTick, 0.0, kTick},            // a half goes away from zero
        {-0.5 * kTick, -kTick, -kTick, 0.0},
        {2.0 + 0.49 * kTick, 2.0, 2.0, 2.0 + kTick},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.t);
        EXPECT_NEAR(SongPart::QuantizeTimeRound(row.t), row.round, 1e-12);
        // Floor goes towards minus infinity, also below zero: -0.0005 is -0.48 ticks and gives -1
        // tick. A plain cast to an integer would give 0 there.
        EXPECT_NEAR(SongPart::QuantizeTimeFloor(row.t), row.floor, 1e-12);
        EXPECT_NEAR(SongPart::QuantizeTimeCeil(row.t), row.ceil, 1e-12);
    }
    // Times no 32-bit tick count can hold stay defined.
    EXPECT_TRUE(std::isfinite(SongPart::QuantizeTimeRound(std::numeric_limits<double>::quiet_NaN())));
    // The largest signed 32-bit count, 2147483647 ticks, is about 2236962 QN. A result held at
    // that top passes, while one that wrapped round to a negative time fails.
    EXPECT_GT(SongPart::QuantizeTimeRound(1e12), 2e6);

    // Worked in steps: 2.6 / 0.5 = 5.2 rounds to 5 steps, or 2.5. Below, 2.75 is 5.5 steps and
    // rounds up to 6, and 2.99 is 5.98 steps, which floor cuts to 5.
    EXPECT_NEAR(SongPart::QuantizeTimeToStepRound(2.6, 0.5), 2.5, 1e-12);
    EXPECT_NEAR(SongPart::QuantizeTimeToStepRound(2.75, 0.5), 3.0, 1e-12) << "half a step away from zero";
    EXPECT_NEAR(SongPart::QuantizeTimeToStepFloor(2.99, 0.5), 2.5, 1e-12);
    // Start 0.1, delta 1.0 on quarter steps: the step point 1.0 is nearer than 0.1 + 1.0.
    EXPECT_NEAR(SongPart::QuantizeDeltaToStepRound(0.1, 1.0, 0.25), 1.0, 1e-9);
    EXPECT_NEAR(SongPart::QuantizeDeltaToStepRound(0.1, 0.5, 0.25), 0.5, 1e-9) << "a tie takes the delta";

    // The result lies from 0 up to, but not including, the length. For -1 and 4, std::fmod would
    // give -1 where this gives 3; a whole multiple gives 0. The AddPart rows use the same function
    // for their expected phases.
    EXPECT_DOUBLE_EQ(SongPart::PhaseMod(-1.0, 4.0), 3.0);
    EXPECT_DOUBLE_EQ(SongPart::PhaseMod(-4.0, 4.0), 0.0);
    EXPECT_DOUBLE_EQ(SongPart::PhaseMod(9.0, 4.0), 1.0);
    EXPECT_DOUBLE_EQ(SongPart::PhaseMod(3.5, 4.0), 3.5);
}

TEST(SongPartInit, PatternsLengthsAndPhaseFollowTheRules)
{
    // Patterns 24 and 26 turn into 9999 while 25 and the ones up to 23 stay. A length of zero or
    // less becomes 1 QN, and a phase of -2 becomes 0 instead of wrapping. The length 0.33333 is
    // 319.9968 ticks and lands on 320.
    const struct
    {
        PartRow in;
        PartRow out;
    } rows[] = {
        {{3, 1.0004, 4.0, 0.5}, {3, 1.0, 4.0, 0.5}}, // the phase follows the rounded start
        {{24, 0.0, 2.0, 0.0}, {9999, 0.0, 2.0, 0.0}},
        {{26, 0.0, 2.0, 0.0}, {9999, 0.0, 2.0, 0.0}},
        {{25, 0.0, 2.0, 0.0}, {25, 0.0, 2.0, 0.0}},
        {{0, 2.0, 0.0, 0.0}, {0, 2.0, 1.0, 0.0}},
        {{0, 2.0, -3.0, 0.0}, {0, 2.0, 1.0, 0.0}},
        {{1, 2.0, 1.0, -2.0}, {1, 2.0, 1.0, 0.0}},
        {{23, 3.0, 0.33333, 0.0}, {23, 3.0, 320 * kTick, 0.0}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.in.pattern);
        const SongPart part = Part(row.in);
        EXPECT_EQ(part.GetPattern(), row.out.pattern);
        EXPECT_NEAR(part.GetStartTime(), row.out.start, 1e-12);
        EXPECT_NEAR(part.GetLength(), row.out.length, 1e-12);
        EXPECT_NEAR(part.GetPhase(), row.out.phase, 1e-12);
        EXPECT_FALSE(part.GetMute());
    }
    SongPart part = Part({2, 1.0, 0.7, 0.0});
    EXPECT_NEAR(part.GetEndTime(), 1.7, 1e-12) << "the end is the rounded start plus length";
    part.SetEndTime(0.5);
    EXPECT_EQ(part.GetLength(), 1.0) << "an end before the start gives 1 QN";
    part.SetLabel(VFoundation::SString("Verse"));
    part.SetSelectedInEditor(true);
    const SongPart copy(part);
    // This holds although the copy has no label, so the label takes no part in the comparison.
    EXPECT_TRUE(copy.AreParamsIdenticalTo(part));
    EXPECT_TRUE(copy.IsSelectedInEditor());
    EXPECT_EQ(copy.GetLabel(), nullptr) << "a copy computes its own label";
}

TEST_F(SongModel, AddPartCutsWhatItOverlaps)
{
    const double L = m_patternLength;
    // A cut piece keeps its phase when its start stays, and gains the distance when its start
    // moves. The part 0 to 8 with phase 0.5, cut by 2 to 3, leaves 0 to 2 at phase 0.5 and 3 to 8
    // at phase 3.5, taken modulo the pattern length.
    const struct
    {
        const char* what;
        std::vector<PartRow> before;
        PartRow added;
        std::vector<PartRow> after;
    } rows[] = {
        {"inside a longer part: split, the right phase moves on and wraps",
         {{1, 0.0, 8.0, 0.5}},
         {2, 2.0, 1.0, 0.0},
         {{1, 0.0, 2.0, 0.5}, {2, 2.0, 1.0, 0.0}, {1, 3.0, 5.0, SongPart::PhaseMod(0.5 + 3.0, L)}}},
        {"covering a part removes it",
         {{1, 2.0, 2.0, 0.0}, {3, 6.0, 1.0, 0.0}},
         {2, 2.0, 2.0, 0.0},
         {{2, 2.0, 2.0, 0.0}, {3, 6.0, 1.0, 0.0}}},
        {"a part running into the new one ends at its start",
         {{1, 0.0, 3.0, 0.25}},
         {2, 2.0, 4.0, 0.0},
         {{1, 0.0, 2.0, 0.25}, {2, 2.0, 4.0, 0.0}}},
        {"a part running out of the new one starts at its end, in phase",
         {{1, 3.0, 4.0, 0.0}},
         {2, 2.0, 2.0, 0.0},
         {{2, 2.0, 2.0, 0.0}, {1, 4.0, 3.0, SongPart::PhaseMod(1.0, L)}}},
        {"touching at either end changes nothing",
         {{1, 0.0, 2.0, 0.0}, {3, 4.0, 2.0, 0.0}},
         {2, 2.0, 2.0, 0.0},
         {{1, 0.0, 2.0, 0.0}, {2, 2.0, 2.0, 0.0}, {3, 4.0, 2.0, 0.0}}},
        {"an empty part cuts as any other",
         {{1, 0.0, 8.0, 0.0}},
         {25, 2.0, 2.0, 0.0},
         {{1, 0.0, 2.0, 0.0}, {25, 2.0, 2.0, 0.0}, {1, 4.0, 4.0, SongPart::PhaseMod(4.0, L)}}},
        {"parts without a pattern are never cut",
         {{25, 0.0, 8.0, 0.0}},
         {2, 2.0, 2.0, 0.0},
         {{25, 0.0, 8.0, 0.0}, {2, 2.0, 2.0, 0.0}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SongTrack track;
        std::vector<SongPart> before;
        for (const PartRow& entry : row.before) before.push_back(Part(entry));
        // CopyPartsFrom stores the parts without cutting them against one another, so the state
        // before the add is just what the row says.
        track.CopyPartsFrom(before);
        ASSERT_TRUE(track.AddPart(Part(row.added), m_engine.get(), true));
        ExpectParts(track, row.after);
    }
    SongTrack track;
    EXPECT_FALSE(track.AddPart(Part({1, 0.0, 1.0, 0.0}), nullptr, true)) << "no engine, no part";
    EXPECT_EQ(track.GetNumberOfParts(), 0u);
}

TEST_F(SongModel, AddPartKeepsTheTrackWithinItsRoom)
{
    // n parts one QN apart, the last one long enough to be split.
    auto filled = [](size_t n) {
        std::vector<SongPart> parts;
        for (size_t i = 0; i < n; ++i) parts.push_back(Part({1, static_cast<double>(i), 1.0, 0.0}));
        // back() needs n to be at least 1. With n = 510 the last part now runs from 509 to 517, so
        // a part added at 511 falls inside it and splits it: 510 parts, the new one and the
        // right-hand piece make 512.
        parts.back().SetLength(8.0);
        return parts;
    };
    const double last510 = 509.0;
    SongTrack track;
    track.CopyPartsFrom(filled(511));
    // The part at 1000 overlaps nothing, and still it is refused. An add may need two places, one
    // for the part and one for a split, and 511 + 2 is over 512.
    EXPECT_FALSE(track.AddPart(Part({2, 1000.0, 1.0, 0.0}), m_engine.get(), true)) << "511 parts refuse";
    EXPECT_EQ(track.GetNumberOfParts(), 511u);

    track.CopyPartsFrom(filled(510));
    // The address of the list's storage. If it is unchanged after an add, the vector did not
    // reallocate, so no memory was allocated for it and pointers into the list still point into
    // live storage.
    const auto* reserved = track.GetAllPartsConst().data();
    ASSERT_TRUE(track.AddPart(Part({2, last510 + 2.0, 1.0, 0.0}), m_engine.get(), true))
        << "510 parts take a splitting part";
    EXPECT_EQ(track.GetNumberOfParts(), 512u);
    EXPECT_EQ(track.GetAllPartsConst().data(), reserved) << "within the reserved room";

    // Splitting overlapping parts of a loaded track past 511: refused, the cuts stay.
    std::vector<SongPart> stacked = filled(507);
    for (int i = 0; i < 3; ++i) stacked.push_back(Part({3, 600.0, 10.0, 0.0}));
    track.CopyPartsFrom(stacked);
    // False does not mean the track is untouched: two parts have been split by then, and the new
    // part is not in the list.
    EXPECT_FALSE(track.AddPart(Part({2, 602.0, 1.0, 0.0}), m_engine.get(), true));
    EXPECT_EQ(track.GetNumberOfParts(), 512u) << "two splits fill the room; the third part stays whole";
    EXPECT_NEAR(track.GetAllPartsConst()[507].GetEndTime(), 602.0, 1e-9) << "the cuts stay";
    EXPECT_NEAR(track.GetAllPartsConst()[509].GetEndTime(), 610.0, 1e-9) << "no room: not cut, nothing lost";
    EXPECT_EQ(track.GetAllPartsConst().data(), reserved);
}

TEST(SongTrackQueries, DeleteEmptyPartsDropsEveryEmptyPartWhereverItStandsAndKeepsTheRestInOrder)
{
    const uint32_t empty = SongPart::kEmptyPattern;
    // Empty parts first, between, last and together, beside one already
    // marked for removal; pattern 23 (the last real one) stays.
    SongTrack track;
    track.CopyPartsFrom({Part({empty, 0.0, 1.0, 0.0}), Part({3, 6.0, 1.0, 0.0}), Part({empty, 2.0, 1.0, 0.0}),
                         Part({23, 1.0, 1.0, 0.0}), Part({SongPart::kNoPattern, 9.0, 1.0, 0.0}),
                         Part({empty, 12.0, 1.0, 0.0}), Part({empty, 13.0, 1.0, 0.0}), Part({5, 4.0, 2.0, 0.0})});
    {
        // The inner block limits the check to the one call. The vectors the test builds before and
        // after it allocate memory and must stay outside.
        TorvaTest::ScopedRealtimeCheck check("DeleteEmptyParts");
        track.DeleteEmptyParts();
    }
    std::vector<std::pair<uint32_t, double>> left;
    for (const SongPart& part : track.GetAllPartsConst()) left.emplace_back(part.GetPattern(), part.GetStartTime());
    // The kept parts went in as patterns 3, 23, 5 and come out by start time as 23, 5, 3. The part
    // marked kNoPattern is gone too.
    EXPECT_EQ(left, (std::vector<std::pair<uint32_t, double>>{{23, 1.0}, {5, 4.0}, {3, 6.0}}));
    EXPECT_DOUBLE_EQ(track.GetLength(), 7.0);
    EXPECT_EQ(track.GetPartContainingTime(0.5), nullptr) << "no empty part answers a query afterwards";

    // A track of empty parts only ends empty; one without any keeps all.
    SongTrack onlyEmpty;
    onlyEmpty.CopyPartsFrom({Part({empty, 0.0, 1.0, 0.0}), Part({empty, 1.0, 1.0, 0.0})});
    onlyEmpty.DeleteEmptyParts();
    EXPECT_EQ(onlyEmpty.GetNumberOfParts(), 0u);
    SongTrack none;
    none.CopyPartsFrom({Part({0, 0.0, 1.0, 0.0}), Part({1, 1.0, 1.0, 0.0})});
    none.DeleteEmptyParts();
    EXPECT_EQ(none.GetNumberOfParts(), 2u);
}

TEST(SongTrackQueries, FindPartsByTimeAndRange)
{
    SongTrack track;
    std::vector<SongPart> parts = {Part({1, 3.0, 2.0, 0.0}), Part({2, -2.0, 10.0, 0.0}), Part({3, 4.0, 2.0, 0.0}),
                                   Part({4, -1.0, 1.0, 0.0})};
    track.CopyPartsFrom(parts);
    std::vector<const SongPart*> found;
    track.GetPartsOverlappingTimeRangeExclusive(found, 0.0, 4.0);
    std::vector<uint32_t> patterns;
    // The answers come in the order of the track, not by start: pattern 1 starts at 3 and precedes
    // pattern 2, which starts at -2.
    for (const SongPart* p : found) patterns.push_back(p->GetPattern());
    EXPECT_EQ(patterns, (std::vector<uint32_t>{1, 2})) << "[4, 6) and [-1, 0) only touch the range";

    // A fixed list of two keeps the last part found last.
    found.clear();
    found.reserve(2);
    // reserve(2) promises at least two places, so the real capacity is read instead of assumed.
    // Five parts match the range, and with the last argument true the list must not grow past its
    // capacity while its last entry is still pattern 4.
    const size_t room = found.capacity();
    SongTrack many;
    std::vector<SongPart> five;
    for (int i = 0; i < 5; ++i) five.push_back(Part({static_cast<uint32_t>(i), static_cast<double>(i), 1.0, 0.0}));
    many.CopyPartsFrom(five);
    many.GetPartsOverlappingTimeRangeExclusive(found, 0.0, 5.0, true);
    ASSERT_EQ(found.size(), room);
    EXPECT_EQ(found.back()->GetPattern(), 4u);

    EXPECT_EQ(track.GetPartContainingTime(4.5)->GetPattern(), 1u) << "the first in track order";
    EXPECT_EQ(track.GetPartContainingTime(9.0), nullptr);
    // The last part is the one with the latest start, pattern 3 at 4. The track's length comes
    // from another one: pattern 2 runs from -2 to 8.
    EXPECT_EQ(track.GetLastPart()->GetPattern(), 3u);
    EXPECT_DOUBLE_EQ(track.GetLength(), 8.0);

    const SongPart* edge = nullptr;
    bool isEnd = false, inside = false;
    double time = 0.0;
    // The edges near 5.9 are 5, 6 and 8. The nearest is 6, the end of pattern 3, which runs from 4
    // to 6 and so also contains the time.
    track.GetPartStartOrEndClosestToTime(5.9, edge, isEnd, time, inside);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetPattern(), 3u);
    EXPECT_TRUE(isEnd);
    EXPECT_DOUBLE_EQ(time, 6.0);
    EXPECT_TRUE(inside);

    // This query sorts the track's own list, from patterns 1, 2, 3, 4 to 2, 4, 1, 3. It has to
    // follow the checks that rely on the loaded order, and pointers taken earlier, such as edge,
    // may name another part afterwards.
    EXPECT_EQ(track.GetEarliestPartStartingInRangeExclusive(0.0, 10.0)->GetPattern(), 1u);
    EXPECT_EQ(track.GetAllPartsConst().front().GetPattern(), 2u) << "sorted by the query";

    // The cueing's query answers as the list's last entry, ordered or not.
    SongTrack ordered, overlapping;
    std::vector<SongPart> spaced, stacked;
    for (int i = 0; i < 40; ++i)
    {
        // Starts 1.5 apart with length 1 leave gaps of half a quarter note, where the narrow
        // ranges find nothing. The stacked parts start 0.75 apart with length 3, so up to four
        // overlap. The remainder by 24 keeps the patterns real.
        spaced.push_back(Part({static_cast<uint32_t>(i % 24), 1.5 * i, 1.0, 0.0}));
        stacked.push_back(Part({static_cast<uint32_t>(i % 24), 0.75 * i, 3.0, 0.0}));
    }
    ordered.CopyPartsFrom(spaced);
    overlapping.CopyPartsFrom(stacked);
    for (const SongTrack* t : {&ordered, &overlapping})
        for (double a = -2.0; a < 64.0; a += 0.125)
            for (double width : {0.01, 0.5, 1.0, 4.0})
            {
                std::vector<const SongPart*> list;
                t->GetPartsOverlappingTimeRangeExclusive(list, a, a + width);
                // Compares pointers, so both queries must name the same element of the list.
                // Patterns repeat after 24 parts and could not tell two of them apart.
                ASSERT_EQ(t->GetLastPartOverlappingTimeRangeExclusive(a, a + width), list.empty() ? nullptr : list.back())
                    << a << " " << width;
            }

    SongTrack zero;
    std::vector<SongPart> atZero = {Part({1, 0.0, 4.0, 0.0})};
    zero.CopyPartsFrom(atZero);
    EXPECT_EQ(zero.GetLastPart(), nullptr) << "only starts after 0 count";
    // 0.0004 QN is 0.384 ticks and rounds to 0, so it matches the part that starts at 0.
    EXPECT_TRUE(zero.DeletePartStartingAtTime(0.0004));
    EXPECT_EQ(zero.GetNumberOfParts(), 0u);
    EXPECT_DOUBLE_EQ(zero.GetLength(), 0.0);
}

namespace {

// A song file as another program would write it, through Python's XML writer.
std::string WriteSongFile(const std::string& name, const std::string& script)
{
    const std::string path = TestTools::TempPath(name);
    const std::string program = TestTools::TempPath(name + ".py");
    // The stream is a temporary and is closed at the end of this statement, so the program is
    // complete on disk before Python runs it. The script must leave the top element in a variable
    // named root.
    std::ofstream(program) << "import sys, xml.etree.ElementTree as ET\n" << script
                           << "\nET.ElementTree(root).write(sys.argv[1], xml_declaration=True, encoding='utf-8')\n";
    // ASSERT cannot be used in a function that returns a value. If Python fails, the path still
    // comes back and the caller's load check fails next.
    EXPECT_EQ(TestTools::Run({"/usr/bin/python3", program, path}), 0);
    return path;
}

class SongFileTest : public TorvaTest::InstrumentTest
{
};

} // namespace

TEST_F(SongFileTest, SavedSongsReadBackAndCraftedOnesLoadCappedCleanAndSorted)
{
    Song song;
    std::vector<SongPart> parts = {Part({3, 8.0, 4.0, 0.25}), Part({25, 0.0, 2.0, 0.0}), Part({0, 2.0, 1.0, 0.0})};
    parts[0].SetMute(true);
    song.GetTrack(5)->CopyPartsFrom(parts);
    const std::string path = TestTools::TempPath("song.xml");
    ASSERT_TRUE(song.SaveToFile(VFoundation::SString(path.c_str())));
    Song back;
    std::vector<SongPart> kept = {Part({7, 1.0, 1.0, 0.0})};
    // Filled before the load, so that the three parts read back show the load replaces a track's
    // parts; adding to them would give four.
    back.GetTrack(5)->CopyPartsFrom(kept);
    ASSERT_TRUE(back.LoadFromFile(VFoundation::SString(path.c_str())));
    const auto& read = back.GetTrack(5)->GetAllPartsConst();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].GetPattern(), 25u) << "sorted by start";
    // The parts were saved with starts 8, 0 and 2 and are sorted on loading, so the first one
    // saved is now the last.
    EXPECT_TRUE(read[2].AreParamsIdenticalTo(parts[0]));
    EXPECT_TRUE(read[2].GetMute());

    // 5000 parts in reverse order, NaN times, pattern 99 and a missing track.
    const std::string crafted = WriteSongFile("crafted.xml", R"(
root = ET.Element('root')
song = ET.SubElement(root, 'Song', {'name': '', 'version': '1'})
track = ET.SubElement(song, 'SongTrack', {'name': 'Track2', 'version': '1'})
for i in range(5000):
    start = str(5000 - i) + '.0004'
    patt = '99' if i % 10 == 3 else str(i % 24)
    if i % 10 == 7: start = 'nan'
    attributes = {'name': 'Part%d' % i, 'version': '1', 'mute': 'false', 'starttime': start,
                  'length': '0.5', 'patt': patt, 'phase': 'inf' if i % 10 == 9 else '0'}
    ET.SubElement(track, 'SongPart', attributes)
)");
    Song loaded;
    std::vector<SongPart> untouched = {Part({4, 1.0, 1.0, 0.0})};
    loaded.GetTrack(6)->CopyPartsFrom(untouched);
    // The capture must begin before the load, which writes the traces, and Finish must come before
    // they are searched.
    TorvaTest::StderrCapture capture;
    ASSERT_TRUE(loaded.LoadFromFile(VFoundation::SString(crafted.c_str())));
    const std::string traces = capture.Finish();
    const auto& cleaned = loaded.GetTrack(2)->GetAllPartsConst();
    ASSERT_EQ(cleaned.size(), SongTrack::kReservedParts);
    EXPECT_GE(cleaned.capacity(), SongTrack::kReservedParts);
    for (size_t i = 0; i < cleaned.size(); ++i)
    {
        const SongPart& p = cleaned[i];
        ASSERT_LT(p.GetPattern(), 24u) << i;
        ASSERT_TRUE(std::isfinite(p.GetStartTime()) && std::isfinite(p.GetPhase())) << i;
        ASSERT_NEAR(p.GetStartTime() * 960.0, std::round(p.GetStartTime() * 960.0), 1e-6) << "on the grid";
        if (i > 0)
        {
            // Strictly less, because the readable starts are whole quarter notes apart. Two NaN
            // starts turned into one and the same time would fail here.
            ASSERT_LT(cleaned[i - 1].GetStartTime(), p.GetStartTime()) << "sorted";
        }
    }
    EXPECT_EQ(loaded.GetTrack(6)->GetNumberOfParts(), 1u) << "a track without a child keeps its parts";
    EXPECT_NE(traces.find("Error: song track holds more than 512 parts"), std::string::npos) << traces;
    EXPECT_NE(traces.find("were not loaded"), std::string::npos) << traces;
}
