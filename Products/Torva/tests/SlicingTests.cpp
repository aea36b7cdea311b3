// Slice points, slice analyses and their file form, and the slicing
// operations: equal division, zero crossings and pattern extraction onto a
// real instrument's pads and a real step pattern.

#include "AudioFile.h"
#include "Convertor.h"
#include "Engine.h"
#include "Layer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "SliceAnalysis.h"
#include "SliceAnalyzer.h"
#include "Step.h"
#include "StepPattern.h"
#include "ToolRunner.h"
#include "TorvaTestSupport.h"
#include "Track.h"
#include "VAudioBuffer.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The returned slice is the one the analysis holds, so a caller can go on setting fields such as
// m_pos or m_locked and the analysis and its saved file carry them. The second argument of
// AddSlice is the lock, so the slice starts unlocked.
SliceAnalysis::SliceRef Measured(SliceAnalysis& analysis, int start, float strength, float dynSense, float mean)
{
    auto slice = analysis.AddSlice(start, false, false);
    slice->m_strength = strength;
    slice->m_dynSense = dynSense;
    slice->m_mean = mean;
    return slice;
}

// Reads the slices in index order without sorting, so each comparison with an expected list checks
// the order the analysis keeps as well as the positions.
std::vector<uint32_t> Starts(const SliceAnalysis& analysis)
{
    std::vector<uint32_t> starts;
    for (unsigned i = 0; i < analysis.GetNumberOfSlices(); ++i) starts.push_back(analysis.GetSlice(i)->m_start);
    return starts;
}

// Builds a sample in memory at 44100 Hz, with no file on disk and no file name. The fill function
// gets the channel first and the frame second; tests that care about a name or a region set it
// afterwards.
VObjectRef<AudioFile> FileOf(unsigned channels, unsigned frames, const std::function<float(unsigned, unsigned)>& fill)
{
    auto buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
    // that returns a reference can't do.
    EXPECT_TRUE(buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels, frames, 44100.0f, 32, false, 0, true));
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < frames; ++i) buffer->MutableChanDataAsFloat32s(c)[i] = fill(c, i);
    auto file = VFoundation::MakeRef<AudioFile>();
    file->SetAudioBuffer(buffer);
    return file;
}

} // namespace

// --- slice points and analyses

TEST(SliceAnalysis, TheSensitivityRuleForLockedUnmeasuredAndMeasuredSlices)
{
    const struct
    {
        bool locked;
        float strength, dynSense, mean;
        // Moves the factor applied to the mean: 0 asks for 29.5 times the mean, 1 for only 0.5
        // times. In the last row the mean times the factor stays well below 0.3, yet 0.3 fails, so
        // dynSense has to raise the threshold too.
        float sensitivity;
        bool usable;
    } rows[] = {
        {false, -50.0f, -50.0f, -50.0f, 0.0f, true},  // not measured: always
        {false, -50.0f, 0.0f, 0.0f, 1.0f, false},     // only Strength -50: tested, and fails
        {true, 0.0f, 1.0f, 1.0f, 0.0f, true},         // locked: always
        {false, 0.06f, 0.0f, 0.1f, 1.0f, true},       // 0.06 > 0.1 x 0.5
        {false, 0.04f, 0.0f, 0.1f, 1.0f, false},
        {false, 0.06f, 0.0f, 0.001f, 0.0f, false},    // 0.0025 floor x 29.5 = 0.07375
        {false, 0.08f, 0.0f, 0.001f, 0.0f, true},
        {false, 0.5f, 0.1f, 0.02f, 0.5f, true},       // m = (1 - 0.5^0.6) x 29 + 0.5 = 11.36
        {false, 0.3f, 0.1f, 0.02f, 0.5f, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.strength << " " << row.mean << " at " << row.sensitivity);
        SliceAnalysis analysis;
        auto slice = Measured(analysis, 100, row.strength, row.dynSense, row.mean);
        // Set after the measurements, so that the lock alone decides the third row: its strength
        // of 0 with a mean of 1 would otherwise fail.
        slice->m_locked = row.locked;
        SliceAnalysis user;
        // The user analysis starts empty for each row, so its count is 1 or 0 by the rule alone.
        analysis.GetUserSliceAnalysisForSensitivity(row.sensitivity, user);
        EXPECT_EQ(user.GetNumberOfSlices(), row.usable ? 1u : 0u);
        if (row.usable)
        {
            EXPECT_NE(user.GetSlice(0).get(), slice.get()) << "a copy, not the same slice";
        }
    }
}

TEST(SliceAnalysis, CopiesRegionsCountsAndLookups)
{
    SliceAnalysis analysis;
    // Added out of order on purpose: the analysis sorts by start. Index 0 is then the deleted 50,
    // index 1 the locked 90, index 2 the 100 and index 3 the 110.
    analysis.AddSlice(110, false, false);
    analysis.AddSlice(90, true, false);
    analysis.AddSlice(50, false, true)->m_deleted = true;
    analysis.AddSlice(100, false, true);
    EXPECT_EQ(Starts(analysis), (std::vector<uint32_t>{50, 90, 100, 110}));
    // The range includes its end: 90 and 100 count, 110 lies outside.
    EXPECT_EQ(analysis.GetNumberOfAllocatableSlices(0, 100), 2) << "the deleted one at 50 not, the one at 100 yes";
    EXPECT_EQ(analysis.FindClosestSliceTo(100)->m_start, 100u);
    // Takes out the slice at 100. That leaves 50, 90 and 110, with 90 and 110 both 10 frames from
    // the position asked for.
    analysis.RemoveSlice(2);
    EXPECT_EQ(analysis.FindClosestSliceTo(100)->m_start, 90u) << "a tie goes to the earlier slice";
    // An empty analysis has no closest slice and gives a null reference, as does an index past the
    // end: three slices are left, so index 3 is the first invalid one.
    EXPECT_FALSE(SliceAnalysis().FindClosestSliceTo(5));
    EXPECT_FALSE(analysis.GetSlice(3));

    SliceAnalysis copy(analysis);
    ASSERT_EQ(copy.GetNumberOfSlices(), analysis.GetNumberOfSlices());
    for (unsigned i = 0; i < copy.GetNumberOfSlices(); ++i) EXPECT_NE(copy.GetSlice(i).get(), analysis.GetSlice(i).get());

    AudioFileMarkers region;
    region.Initialize(0, 200);
    // A slice plays from its own start up to the start of the next one, here 90 to 110. The last
    // slice has no next one and runs to the end of the region, 200.
    const AudioFileMarkers played = analysis.GetMarkersRepresentingPoint(analysis.GetSlice(1), region);
    EXPECT_EQ(played.GetStartSample(), 90u);
    EXPECT_EQ(played.GetEndSample(), 110u);
    EXPECT_EQ(analysis.GetMarkersRepresentingPoint(analysis.GetSlice(2), region).GetEndSample(), 200u);

    // The region-limited copy of nothing is its two ends.
    AudioFileMarkers none;
    // Markers that were never initialised stand for the whole sample, so the ends come out as 0
    // and the length passed as the last argument.
    SliceAnalysis ends(SliceAnalysis(), none, 1000);
    EXPECT_EQ(Starts(ends), (std::vector<uint32_t>{0, 1000}));
    AudioFileMarkers part;
    part.Initialize(60, 100);
    // The region's ends become slices themselves: 60 and 100 are added, 90 lies between them and
    // stays, 50 and 110 fall outside and are dropped.
    EXPECT_EQ(Starts(SliceAnalysis(analysis, part, 1000)), (std::vector<uint32_t>{60, 90, 100}));

    // Locks: RemoveSlices keeps the locked, lock operations apply to all.
    analysis.RemoveSlices();
    EXPECT_EQ(Starts(analysis), (std::vector<uint32_t>{90}));
    // Sorts in front of 90, so index 0 below is this slice. Once all are locked and index 0 is
    // inverted, 5 is unlocked and 90 is the only locked slice left to copy.
    analysis.AddSlice(5, false, true);
    analysis.LockAllSlices();
    analysis.InvertLockForSliceAt(0);
    EXPECT_FALSE(analysis.GetSlice(0)->m_locked);
    SliceAnalysis locked;
    locked.CopyLockedSlicesFrom(analysis, false, false);
    EXPECT_EQ(Starts(locked), (std::vector<uint32_t>{90}));
    // RemoveSlices spares locked slices, so the locks have to go first for the analysis to end up
    // empty.
    analysis.UnlockAllSlices();
    analysis.RemoveSlices();
    EXPECT_EQ(analysis.GetNumberOfSlices(), 0u);

    // Only the last extension is replaced, which is why the truncated REX copy keeps its .rx2. A
    // dot in a folder name is no extension: in the third case .tsa is appended and /a.b stays as
    // it is.
    EXPECT_STREQ(SliceAnalysis::ConvertAudioFileNameToTSAFileName(VFoundation::VString("/a/Beat 01.wav")).CString(),
                 "/a/Beat 01.tsa");
    EXPECT_STREQ(SliceAnalysis::ConvertAudioFileNameToTSAFileName(VFoundation::VString("/a/Loop.rx2.truncated")).CString(),
                 "/a/Loop.rx2.tsa");
    EXPECT_STREQ(SliceAnalysis::ConvertAudioFileNameToTSAFileName(VFoundation::VString("/a.b/Loop")).CString(),
                 "/a.b/Loop.tsa");
}

TEST(SliceAnalysis, TheFileFormInOrderAndItsOlderForms)
{
    SliceAnalysis analysis;
    analysis.AddSlice(0, false, false);
    auto measured = Measured(analysis, 4410, 0.75f, 0.125f, 0.0625f);
    measured->m_pos = 4352;
    measured->m_locked = true;
    // A deleted slice is still a slice of the analysis: it is written with its flag and has to
    // come back at index 2, not vanish on saving.
    analysis.AddSlice(9000, false, false)->m_deleted = true;
    analysis.GetMetaData().m_bars = 2.0f;
    SerializationNode root;
    root.AddChildNode(SString("Master"), analysis);
    std::string text;
    ASSERT_TRUE(VFoundation::VXMLFile::SaveToText(root, text));
    EXPECT_NE(text.find("<SliceAnalysis name=\"Master\" version=\"3000\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Slices name=\"Slices\">"), std::string::npos) << text;
    // The attributes follow the name and version in alphabetical order, and flags that are false
    // are left out: a Deleted would stand before DynSense and a Locked between DynSense and Mean.
    // A slice without measurements writes -50 for all three values.
    EXPECT_NE(text.find("<SlicePoint name=\"SlicePoint0\" version=\"3\" DynSense=\"-50\" Mean=\"-50\" Pos=\"0\" "
                        "Start=\"0\" Strength=\"-50\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<SlicePoint name=\"SlicePoint1\" version=\"3\" DynSense=\"0.125\" Locked=\"true\" "
                        "Mean=\"0.0625\" Pos=\"4352\" Start=\"4410\" Strength=\"0.75\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<SlicePoint name=\"SlicePoint2\" version=\"3\" Deleted=\"true\""), std::string::npos) << text;
    EXPECT_LT(text.find("</Slices>"), text.find("name=\"Meta\"")) << "the metadata comes last";

    SerializationNode read;
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(text.data(), text.size(), read));
    SliceAnalysis back;
    ASSERT_TRUE(read.RestoreChildNode(SString("Master"), back));
    ASSERT_EQ(Starts(back), Starts(analysis));
    EXPECT_TRUE(back.GetSlice(1)->m_locked);
    EXPECT_EQ(back.GetSlice(1)->m_pos, 4352);
    EXPECT_FLOAT_EQ(back.GetSlice(1)->m_mean, 0.0625f);
    EXPECT_TRUE(back.GetSlice(2)->m_deleted);
    EXPECT_FLOAT_EQ(back.GetMetaData().m_bars, 2.0f);

    // Older forms: a gap ends the list; the object-array list; "Ver" below 2.1.
    const struct
    {
        // In the first row SlicePoint1 is missing, so reading stops after 7 and never reaches
        // SlicePoint2. In the second the points have no names and come in the order 30, 20; they
        // are sorted as they are read.
        const char* xml;
        std::vector<uint32_t> starts;
    } rows[] = {
        {R"(<root><SliceAnalysis name="User" version="3000"><Slices name="Slices">
              <SlicePoint name="SlicePoint0" Start="7" /><SlicePoint name="SlicePoint2" Start="9" />
            </Slices></SliceAnalysis></root>)",
         {7}},
        {R"(<root><SliceAnalysis name="User" version="2000"><VObjectArray name="Slices" count="2">
              <SlicePoint Start="30" /><SlicePoint Start="20" /></VObjectArray></SliceAnalysis></root>)",
         {20, 30}},
        {R"(<root><SliceAnalysis name="User" version="3000" Ver="2.0"><Slices name="Slices">
              <SlicePoint name="SlicePoint0" Start="7" /></Slices></SliceAnalysis></root>)",
         {99}},
    };
    for (const auto& row : rows)
    {
        SerializationNode older;
        const std::string xml = row.xml;
        ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(xml.data(), xml.size(), older)) << xml;
        SliceAnalysis restored;
        // There before the restore to tell two outcomes apart: a list that is read replaces it, so
        // 99 is gone in the first two rows, while the refused old version leaves the analysis
        // untouched with its 99.
        restored.AddSlice(99, false, false);
        older.RestoreChildNode(SString("User"), restored);
        EXPECT_EQ(Starts(restored), row.starts) << xml;
    }
}

// --- slicing operations

TEST(SliceAnalyzer, EqualDivisionKeepsLockedSlicesAndFollowsTheStepRule)
{
    // Ten frames in three parts don't divide evenly. The step is rounded up, so the grid is 0, 4,
    // 8; the unlocked 6 is cleared before the chop and the locked 5 is sorted in between.
    auto file = FileOf(1, 10, [](unsigned, unsigned) { return 0.0f; });
    SliceAnalysis analysis;
    analysis.AddSlice(5, true, false);
    analysis.AddSlice(6, false, false);
    SliceAnalyzer::ChopAudioFile(*file, analysis, 3.0f);
    EXPECT_EQ(Starts(analysis), (std::vector<uint32_t>{0, 4, 5, 8})) << "step ceil(10 / 3) = 4, the locked 5 stays";

    auto big = FileOf(1, 110000, [](unsigned, unsigned) { return 0.0f; });
    // The division works on the region, not on the buffer: 100000 frames / 16 = 6250 a slice,
    // counted from the region's start. The whole buffer would give 110000 / 16 = 6875.
    big->GetRegion().Initialize(1000, 101000);
    SliceAnalysis sixteen;
    SliceAnalyzer::ChopAudioFile(*big, sixteen, 16.0f);
    ASSERT_EQ(sixteen.GetNumberOfSlices(), 16u);
    EXPECT_EQ(sixteen.GetSlice(1)->m_start, 1000u + 6250u);
    EXPECT_EQ(sixteen.GetSlice(15)->m_start, 1000u + 93750u);
}

TEST(SliceAnalyzer, TransientSlicingAppends)
{
    // A burst of noise every 10000 frames, dying away over some hundred frames. The unsigned
    // product wraps at 32 bits and its upper 16 bits are scaled to -1 up to just under 1, so the
    // noise is the same on every run.
    auto file = FileOf(1, 30000, [](unsigned, unsigned i) {
        const unsigned hit = i % 10000;
        return std::exp(-static_cast<float>(hit) / 500.0f) * (((i * 2654435761u) >> 16) / 32768.0f - 1.0f);
    });
    SliceAnalysis analysis;
    // Lies between the second hit at 10000 and the third at 20000, so it ends up at index 2 once
    // the found slices are sorted in, and index 1 is a slice the analyzer measured.
    analysis.AddSlice(12345, true, false);
    SliceAnalyzer::SliceAudioFile(*file, analysis);
    const auto starts = Starts(analysis);
    ASSERT_EQ(starts.size(), 4u) << "three hits and the slice already there";
    EXPECT_EQ(starts[0], 0u);
    EXPECT_EQ(starts[2], 12345u);
    EXPECT_NE(analysis.GetSlice(1)->m_strength, SlicePoint::kNotMeasured) << "measured";
}

TEST(SliceAnalyzer, ZeroCrossings)
{
    // The same analysis serves all three calls. Each call replaces the crossings of the one
    // before: the last list has no trace of the 1 and 3 found by the second.
    SliceAnalysis analysis;
    SliceAnalyzer::GetZeroCrossingPoints(*FileOf(1, 100, [](unsigned, unsigned) { return 0.0f; })->GetAudioBuffer(),
                                         analysis);
    EXPECT_TRUE(analysis.GetZeroCrossings().empty()) << "0 is not negative";
    SliceAnalyzer::GetZeroCrossingPoints(
        *FileOf(1, 5, [](unsigned, unsigned i) { return i % 2 ? -1.0f : 1.0f; })->GetAudioBuffer(), analysis);
    // A crossing is the first frame with the new sign, so frame 0 can't be one. With the sign
    // changing at each of five frames, 1 to 4 are reported.
    EXPECT_EQ(analysis.GetZeroCrossings(), (std::vector<uint32_t>{1, 2, 3, 4}));
    // Stereo: once for a change on either channel.
    SliceAnalyzer::GetZeroCrossingPoints(*FileOf(2, 6, [](unsigned c, unsigned i) {
                                              // The first channel turns negative at frame 2 and
                                              // stays there; the second turns negative at 2 and
                                              // back at 4. Frame 2 is listed once though both
                                              // change, and frame 4 counts for the second channel
                                              // alone.
                                              if (c == 0) return i >= 2 ? -1.0f : 1.0f;
                                              return i >= 2 && i < 4 ? -1.0f : 1.0f;
                                          })->GetAudioBuffer(),
                                         analysis);
    EXPECT_EQ(analysis.GetZeroCrossings(), (std::vector<uint32_t>{2, 4}));
}

class PatternExtraction : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
    }
    // One bar of `length` frames with slices at the given fractions of a step.
    struct Result
    {
        VObjectRef<StepPattern> pattern;
        // Indexed by pad and then by layer; each entry is the index of a slice in the analysis, or
        // -1 where nothing was placed.
        SPadLayout layout;
    };
    // Turns positions in steps into frames and runs the extraction on a silent sample, since only
    // slice positions and metadata matter here. The slices are numbered by position, so list
    // positions in rising order to make list index and slice index agree.
    Result Extract(const std::vector<double>& stepPositions, float bars = 1.0f, float beats = 0.0f,
                   bool multipleLayers = false, bool unlimited = false)
    {
        // Gives 10000 frames a step for one bar, so 2.5 steps are exactly frame 25000 and a
        // hundredth of a step is 100 frames. Two bars leave 5000 frames a step.
        constexpr unsigned kLength = 160000;
        auto file = FileOf(1, kLength, [](unsigned, unsigned) { return 0.0f; });
        SliceAnalysis analysis;
        analysis.GetMetaData().m_bars = bars;
        analysis.GetMetaData().m_beats = beats;
        // The length in steps has to match what the extraction derives from the same metadata, or
        // the slices land elsewhere. Beats count only when there is less than one bar: 3 beats
        // make 12 steps, and 2 bars make 32.
        const double stepsInLoop = beats >= 1.0f && bars < 1.0f ? beats * 4.0 : 16.0 * std::max(1.0f, bars);
        for (double p : stepPositions)
            analysis.AddSlice(static_cast<int>(std::lround(p / stepsInLoop * kLength)), false, false);
        Result result;
        result.pattern = VFoundation::MakeRef<StepPattern>();
        SliceAnalyzer::ExtractPatternFromAnalysis(*m_torva, *file, analysis, result.pattern, unlimited, multipleLayers,
                                                  result.layout);
        return result;
    }
    // The shift is 0.5 on the grid and grows by half the distance in steps: half a step late is
    // 0.5 + 0.25 = 0.75, a hundredth late is 0.505. The pad must have a track, since a pad that
    // got no slice may have none.
    static float ShiftAt(const Result& r, unsigned pad, int step)
    {
        return r.pattern->GetTrackPtr(pad)->GetStep(step)->GetGraphStatus(Step::Shift);
    }
    Torva* m_torva = nullptr;
};

TEST_F(PatternExtraction, GridTiesShiftsAndTheLastStepMirror)
{
    // Slices 0, 1 and 2: on step 0, halfway between 2 and 3, a hundredth late on 5.
    const Result r = Extract({0.0, 2.5, 5.01});
    EXPECT_EQ(r.pattern->GetNumberOfSteps(), 16u);
    EXPECT_NEAR(ShiftAt(r, 0, 0), 0.5f, 1e-4f);
    EXPECT_TRUE(r.pattern->GetTrackPtr(1)->GetStep(2)->IsStepOn()) << "a tie goes to the earlier step";
    EXPECT_NEAR(ShiftAt(r, 1, 2), 0.75f, 1e-4f);
    EXPECT_NEAR(ShiftAt(r, 2, 5), 0.505f, 1e-4f);
    EXPECT_EQ(r.layout.slices[0][0], 0);
    EXPECT_EQ(r.layout.slices[2][0], 2);
    EXPECT_EQ(r.layout.slices[3][0], -1);
    EXPECT_FLOAT_EQ(r.pattern->GetTrackPtr(2)->GetStep(5)->GetGraphStatus(Step::Volume), 1.0f);

    // Two bars with everything in the first: 16 steps, and a slice 0.2 steps
    // before step 16 lands on 15 with its shift mirrored.
    const Result two = Extract({0.0, 15.8}, 2.0f);
    EXPECT_EQ(two.pattern->GetNumberOfSteps(), 16u);
    // 15.8 is 0.2 steps short of step 16, which the 16-step pattern doesn't have. The slice goes
    // on 15 with that 0.2 as its distance: 0.5 + 0.1 = 0.6, not the 0.9 its real distance from 15
    // would give.
    EXPECT_NEAR(ShiftAt(two, 1, 15), 0.6f, 1e-3f);
    // So does one in the last half step of a one-bar loop, by the loop's end;
    // one just after the last step's point stays on it.
    const Result one = Extract({0.0, 15.2, 15.8});
    EXPECT_EQ(one.pattern->GetNumberOfSteps(), 16u);
    // Both slices end on step 15 with the same shift: 15.2 is 0.2 late, and 15.8 is mirrored from
    // 0.2 early. They stay apart because each has its own pad.
    EXPECT_NEAR(ShiftAt(one, 1, 15), 0.6f, 1e-3f);
    EXPECT_NEAR(ShiftAt(one, 2, 15), 0.6f, 1e-3f);

    // Beats only: a 3-beat loop has a 12-step unit.
    EXPECT_EQ(Extract({0.0, 10.0}, 0.0f, 3.0f).pattern->GetNumberOfSteps(), 12u);
    // A slice only on step 0: one step.
    EXPECT_EQ(Extract({0.0}).pattern->GetNumberOfSteps(), 1u);
}

// Equal chops of one and two bars, more and fewer than a bank of pads: every
// chop of the first 64 (of 512 with layers) has its pad and one step, in
// order, the last sixteenth of the loop included.
TEST_F(PatternExtraction, EveryChopOfALoopGetsItsPadAndStep)
{
    const struct
    {
        float divisions;
        float bars;
        bool multipleLayers;
    } rows[] = {{2, 1, false},  {3, 1, false},  {15, 1, false}, {16, 1, false}, {17, 1, false},
                {24, 1, false}, {31, 1, false}, {33, 1, false}, {64, 1, false}, {65, 1, false},
                {128, 1, false}, {17, 2, false}, {40, 2, false}, {100, 1, true}, {128, 1, true}};
    constexpr unsigned kLength = 96000;
    auto file = FileOf(1, kLength, [](unsigned, unsigned) { return 0.0f; });
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(int(row.divisions)) + " chops, bars " + std::to_string(int(row.bars)) +
                     (row.multipleLayers ? ", layers" : ""));
        SliceAnalysis analysis;
        analysis.GetMetaData().m_bars = row.bars;
        SliceAnalyzer::ChopAudioFile(*file, analysis, row.divisions);
        const unsigned chops = analysis.GetNumberOfSlices();
        // Rounding the step up must not cost a chop at the end. For 65 the step is 1477 frames,
        // and the last chop starts at 64 x 1477 = 94528, still inside the 96000.
        ASSERT_EQ(chops, static_cast<unsigned>(row.divisions));
        auto pattern = VFoundation::MakeRef<StepPattern>();
        SPadLayout layout;
        SliceAnalyzer::ExtractPatternFromAnalysis(*m_torva, *file, analysis, pattern, false, row.multipleLayers,
                                                  layout);
        // One layer holds 64 slices, one for each pad. The rows with layers have at most 128
        // chops, so they fill two layers at most and none is left out.
        const unsigned placed = row.multipleLayers ? chops : std::min(chops, 64u);
        const unsigned steps = 16 * static_cast<unsigned>(row.bars);
        EXPECT_EQ(pattern->GetNumberOfSteps(), steps);
        std::vector<int> onSteps(placed, 0);
        for (unsigned i = 0; i < placed; ++i)
        {
            // Pads fill first and then the next layer begins: chop 70 goes to pad 6, layer 1.
            const unsigned pad = i % 64, layer = i / 64;
            ASSERT_EQ(layout.slices[pad][layer], static_cast<int32_t>(i)) << "chop " << i;
            const Track* track = pattern->GetTrackPtr(pad);
            ASSERT_NE(track, nullptr) << "chop " << i;
            // The chop's step: its start in steps, the end's last half mirrored.
            const double at = static_cast<double>(analysis.GetSlice(i)->m_start) / kLength * steps;
            int expected = static_cast<int>(std::floor(at + 0.5));
            // The line above rounds halves up, but the extraction gives a tie to the earlier step.
            // With 64 chops, chop 2 starts at 0.5 steps and belongs on step 0, not 1.
            if (at - std::floor(at) == 0.5) expected = static_cast<int>(std::floor(at));
            // With 64 chops the last one starts at 15.75 steps and rounds to 16, one past the
            // pattern, so it belongs on 15.
            if (expected >= static_cast<int>(steps)) expected = static_cast<int>(steps) - 1;
            EXPECT_TRUE(track->GetStep(expected)->IsStepOn()) << "chop " << i << " at step " << at;
        }
        for (unsigned pad = 0; pad < 64; ++pad)
        {
            // Counts every step that is on, so a stray step fails as well as a missing one. A pad
            // without a track counts as 0.
            int on = 0;
            if (const Track* track = pattern->GetTrackPtr(pad))
                for (unsigned step = 0; step < steps; ++step) on += track->GetStep(static_cast<int>(step))->IsStepOn();
            // With layers a pad has one step for each chop it holds. For 100 chops, pads 0 to 35
            // also hold chops 64 to 99 and have two steps; pads 36 to 63 have one.
            const unsigned expected = row.multipleLayers ? (pad < chops ? 1u : 0u) + (pad + 64 < chops ? 1u : 0u)
                                                         : (pad < placed ? 1u : 0u);
            EXPECT_EQ(on, static_cast<int>(expected)) << "steps on pad " << pad;
        }
        // Has nothing to do when all 64 pads are taken; with layers, placed may even be above 64.
        for (unsigned pad = placed; pad < 64; ++pad) EXPECT_EQ(layout.slices[pad][0], -1) << "pad " << pad;
    }
}

TEST_F(PatternExtraction, QuantiseLocksAndLayers)
{
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorQuantizeREX), true);
    EXPECT_NEAR(ShiftAt(Extract({0.0, 5.01}), 1, 5), 0.5f, 1e-6f);
    // The option is written through a static call and belongs to no single instrument, so it is
    // put back before the extractions below, and later tests, depend on shifts again.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorQuantizeREX), false);

    // Pads 0 and 1 locked (pad 1 by its pattern track): the first slice goes to pad 2.
    Engine& engine = *m_torva->GetEngine(m_torva->GetCurrentEngineIndex());
    engine.GetPadPtr(0)->SetLockState(true);
    StepPattern* current = m_torva->GetPattern(m_torva->GetCurrentEngineIndex(),
                                               m_torva->GetCurrentPatternOfCurrentEngineIndex());
    // A pattern may have no track for a pad, so the tracks are allocated before one of them is
    // locked. The locks are read from this current pattern, while the extraction writes to a new
    // one.
    current->AllocateAllTracks(16);
    current->GetTrackPtr(1)->SetLockState(true);
    const Result locked = Extract({0.0, 1.0});
    EXPECT_EQ(locked.layout.slices[2][0], 0);
    EXPECT_EQ(locked.layout.slices[3][0], 1);
    EXPECT_EQ(locked.layout.slices[0][0], -1);
    // Both locks come off before the layer test, which expects pads to be filled from 0: slice 64
    // reaches pad 0 on layer 1 only when all 64 pads can take a slice.
    engine.GetPadPtr(0)->SetLockState(false);
    current->GetTrackPtr(1)->SetLockState(false);

    // Multiple layers: slice 65 (index 64) goes to pad 0, layer 1, forced layer 0.3.
    std::vector<double> many;
    for (int i = 0; i < 70; ++i) many.push_back(i * 0.2);
    const Result layered = Extract(many, 1.0f, 0.0f, true);
    EXPECT_EQ(layered.layout.slices[0][1], 64);
    EXPECT_EQ(layered.layout.slices[1][1], 65);
    // 64 x 0.2 = 12.8 steps: step 13.
    EXPECT_NEAR(layered.pattern->GetTrackPtr(0)->GetStep(13)->GetGraphStatus(Step::ForcedLayer), 0.3f, 1e-6f);
    // A single layer takes at most 64 slices.
    const Result single = Extract(many);
    EXPECT_EQ(single.layout.slices[63][0], 63);
}

TEST_F(PatternExtraction, NoEligibleSliceGivesOneEmptyStepAndSliceZeroOnPadZero)
{
    const Result r = Extract({});
    EXPECT_EQ(r.pattern->GetNumberOfSteps(), 1u);
    // The layout still names slice 0 for pad 0 though the analysis has no slices, so an entry
    // other than -1 doesn't prove that the slice exists or that the pad has a track.
    EXPECT_EQ(r.layout.slices[0][0], 0);
    EXPECT_FALSE(r.pattern->GetTrackPtr(0));
}


// --- the slice-analysis file beside the audio file

namespace {

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(SliceAnalysisFile, TheGoldenFileIsWrittenAndReadBack)
{
    const std::string path = TestTools::TempPath("Beat 01.wav");
    auto file = FileOf(1, 1000, [](unsigned, unsigned) { return 0.0f; });
    file->SetFileName(SString(path.c_str()));
    file->GetRegion().Initialize(10, 900);
    auto master = VFoundation::MakeRef<SliceAnalysis>();
    master->AddSlice(10, false, false);
    // Strength, dynSense and mean are binary fractions such as 0.125, so their text form is short
    // and exact and the comparison with the golden text doesn't hang on rounding.
    Measured(*master, 500, 0.5f, 0.25f, 0.125f)->m_pos = 384;
    master->GetMetaData().m_tempo = 96.0f;
    file->SetMasterSliceAnalysis(master);
    auto user = VFoundation::MakeRef<SliceAnalysis>();
    user->AddSlice(500, true, false);
    file->SetUserSliceAnalysis(user);
    ASSERT_TRUE(file->SaveSliceAnalysis());
    const std::string written = ReadText(TestTools::TempPath("Beat 01.tsa"));
    // Compared byte for byte, so indentation, attribute order and the final newline all count. The
    // tempo of 96 was set on the master only, so the user analysis shows the default 120.
    // SampleLength is derived from the region: 900 - 10 = 890.
    const char* golden = R"(<root>
    <SliceAnalysis name="Master" version="3000">
        <Slices name="Slices">
            <SlicePoint name="SlicePoint0" version="3" DynSense="-50" Mean="-50" Pos="0" Start="10" Strength="-50" />
            <SlicePoint name="SlicePoint1" version="3" DynSense="0.25" Mean="0.125" Pos="384" Start="500" Strength="0.5" />
        </Slices>
        <AudioFileMetaData name="Meta" version="2100" BPM="96" Bars="1" Beats="0" Pitch="440">
            <VFixedString_64 name="Name" string="" />
            <VFixedString_64 name="Author" string="" />
            <VFixedString_64 name="Desc" string="" />
        </AudioFileMetaData>
    </SliceAnalysis>
    <SliceAnalysis name="User" version="3000">
        <Slices name="Slices">
            <SlicePoint name="SlicePoint0" version="3" DynSense="-50" Locked="true" Mean="-50" Pos="0" Start="500" Strength="-50" />
        </Slices>
        <AudioFileMetaData name="Meta" version="2100" BPM="120" Bars="1" Beats="0" Pitch="440">
            <VFixedString_64 name="Name" string="" />
            <VFixedString_64 name="Author" string="" />
            <VFixedString_64 name="Desc" string="" />
        </AudioFileMetaData>
    </SliceAnalysis>
    <AudioFileMarkers name="StartEndPoints" version="2" EndSample="900" SampleLength="890" StartSample="10" />
</root>
)";
    EXPECT_EQ(written, golden);

    // A new file with the same name and no analyses, so everything checked below can only come
    // from the .tsa file.
    auto back = FileOf(1, 1000, [](unsigned, unsigned) { return 0.0f; });
    back->SetFileName(SString(path.c_str()));
    back->LoadSliceAnalysis(SString(path.c_str()), nullptr, 0.0f, 1.0f);
    ASSERT_TRUE(back->GetMasterSliceAnalysis());
    ASSERT_TRUE(back->GetUserSliceAnalysis());
    EXPECT_EQ(Starts(*back->GetMasterSliceAnalysis()), (std::vector<uint32_t>{10, 500}));
    EXPECT_EQ(back->GetMasterSliceAnalysis()->GetSlice(1)->m_pos, 384);
    EXPECT_TRUE(back->GetUserSliceAnalysis()->GetSlice(0)->m_locked);
    EXPECT_FLOAT_EQ(back->GetMasterSliceAnalysisBPM(), 96.0f);
    EXPECT_EQ(back->GetRegion().GetStartSample(), 10u);
    EXPECT_EQ(back->GetRegion().GetEndSample(), 900u);
    ASSERT_TRUE(back->SaveSliceAnalysis());
    EXPECT_EQ(ReadText(TestTools::TempPath("Beat 01.tsa")), written) << "read back, written again: the same bytes";
}

TEST(SliceAnalysisFile, AFileWithoutANameNeitherReadsNorWritesInTheWorkingFolder)
{
    // A working folder holding what a named file's analysis would leave.
    const std::string folder = TestTools::TempPath("working");
    std::filesystem::create_directories(folder);
    auto named = FileOf(1, 1000, [](unsigned, unsigned) { return 0.0f; });
    named->SetFileName(SString((folder + "/Stray.wav").c_str()));
    named->GetRegion().Initialize(10, 900);
    auto stray = VFoundation::MakeRef<SliceAnalysis>();
    stray->AddSlice(300, true, false);
    named->SetUserSliceAnalysis(stray);
    ASSERT_TRUE(named->SaveSliceAnalysis());
    // A bare .tsa is what a file without a name would look for in the working folder if the
    // extension were simply added to nothing. It holds a region ending at 900 and a locked slice
    // at 300, so reading it would show.
    std::filesystem::rename(folder + "/Stray.tsa", folder + "/.tsa");
    std::ofstream(folder + "/Torva.noslice") << "";

    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder belongs to the whole process. Use only EXPECT until it is put back: a
    // failing ASSERT would leave the test here and run the later ones in this folder.
    std::filesystem::current_path(folder);
    for (const char* path : {"", "/"})
    {
        SCOPED_TRACE(std::string("path \"") + path + "\"");
        auto file = FileOf(1, 100, [](unsigned, unsigned) { return 0.0f; });
        file->SetFileName(SString(path));
        file->LoadSliceAnalysis(SString(path), nullptr, 0.0f, 1.0f);
        EXPECT_FALSE(file->GetUserSliceAnalysis()) << "the working folder's analysis is not this file's";
        EXPECT_EQ(file->GetRegion().GetEndSample(), 100u) << "nor is its marker";
        EXPECT_FALSE(file->SaveSliceAnalysis());
        // False because the result can't be saved without a name; the master is still built in
        // memory, as the next check shows.
        EXPECT_FALSE(file->ConstructMasterSliceAnalysis());
        EXPECT_TRUE(file->GetMasterSliceAnalysis()) << "sliced all the same";
    }
    std::filesystem::current_path(before);
    std::vector<std::string> left;
    // A directory is listed in no set order, so the names are sorted before they are compared. Two
    // entries mean that nothing new was written; the last check shows that the stray file was not
    // overwritten either.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".tsa", "Torva.noslice"}));
    std::ifstream kept(folder + "/.tsa");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(kept), {}).find("Start=\"300\""), std::string::npos);
}

TEST(SliceAnalysisFile, REXPathsTheNoSliceMarkerAndNoFile)
{
    // A REX loop's truncated copy takes no master from its file.
    const std::string loop = TestTools::TempPath("Loop.rx2.truncated");
    auto rex = FileOf(1, 100, [](unsigned, unsigned) { return 0.0f; });
    rex->SetFileName(SString(loop.c_str()));
    auto master = VFoundation::MakeRef<SliceAnalysis>();
    master->AddSlice(7, true, false);
    rex->SetMasterSliceAnalysis(master);
    ASSERT_TRUE(rex->SaveSliceAnalysis());
    EXPECT_TRUE(std::filesystem::exists(TestTools::TempPath("Loop.rx2.tsa")));
    auto reread = FileOf(1, 100, [](unsigned, unsigned) { return 0.0f; });
    // The path is passed in and the file itself has no name, so the .rx2 in the argument decides.
    // The master saved above is on disk, and the reference stays null rather than getting a new,
    // empty master.
    reread->LoadSliceAnalysis(SString(loop.c_str()), nullptr, 0.0f, 1.0f);
    EXPECT_FALSE(reread->GetMasterSliceAnalysis());

    // Without a file: the region becomes the whole buffer, unless the
    // folder holds the no-slice marker; a new master with guessed metadata.
    const std::string folder = TestTools::TempPath("noslice");
    std::filesystem::create_directories(folder);
    // The unmarked case has to run first: the marker stays in the folder once it is written.
    for (bool marked : {false, true})
    {
        SCOPED_TRACE(marked);
        if (marked) std::ofstream(folder + "/Torva.noslice") << "";
        auto file = FileOf(1, 88200, [](unsigned, unsigned) { return 0.0f; });
        file->GetRegion().Initialize(5, 6);
        // The start value lies outside the range passed to the load, so 0.75 at the end shows that
        // progress was written and reached the upper bound.
        float progress = -1.0f;
        file->LoadSliceAnalysis(SString((folder + "/Kick.wav").c_str()), &progress, 0.25f, 0.75f);
        EXPECT_FLOAT_EQ(progress, 0.75f);
        EXPECT_EQ(file->GetRegion().GetEndSample(), marked ? 6u : 88200u);
        ASSERT_TRUE(file->GetMasterSliceAnalysis());
        // Loading without a file creates the master but doesn't slice; slices come with
        // ConstructMasterSliceAnalysis.
        EXPECT_EQ(file->GetMasterSliceAnalysis()->GetNumberOfSlices(), 0u);
    }
}

TEST(SliceAnalysisFile, ConstructingTheMasterSlicesAndSaves)
{
    const std::string path = TestTools::TempPath("Hits.wav");
    // Three bursts of noise at 0, 10000 and 20000, each cut to true silence after 2000 frames, so
    // each is a clear hit of its own and three slices are expected.
    auto file = FileOf(1, 30000, [](unsigned, unsigned i) {
        return i % 10000 < 2000 ? std::exp(-static_cast<float>(i % 10000) / 300.0f) *
                                      (((i * 2654435761u) >> 16) / 32768.0f - 1.0f)
                                : 0.0f;
    });
    file->SetFileName(SString(path.c_str()));
    file->LoadSliceAnalysis(SString(path.c_str()), nullptr, 0.0f, 1.0f);
    ASSERT_TRUE(file->ConstructMasterSliceAnalysis());
    EXPECT_EQ(file->GetMasterSliceAnalysis()->GetNumberOfSlices(), 3u);
    EXPECT_TRUE(std::filesystem::exists(TestTools::TempPath("Hits.tsa")));
    // Built again, not added to what is there.
    ASSERT_TRUE(file->ConstructMasterSliceAnalysis());
    // SliceAudioFile adds to the slices it finds, so the old ones have to be cleared before the
    // second run, or the count would grow beyond 3.
    EXPECT_EQ(file->GetMasterSliceAnalysis()->GetNumberOfSlices(), 3u);
}
