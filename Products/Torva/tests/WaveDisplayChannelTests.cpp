// The waveform lanes: made by name and disabled, their style's table and the
// default sheet's two waveform styles, the column points (by width, by
// height, exact and step-sampled, past the file's end, in sampling mode),
// what is drawn for the update rectangle and the marker zones, when the
// points are recomputed, the cached layer, files made by Python and sox
// read back through the file manager, and the picture of three files.
#include "SliceEditorTestSupport.h"

#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "VObjectArray.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using TorvaTest::TestWaveDelegate;
using TorvaTest::WaveLaneTest;
using VCtrl::GraphicsPoint;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::VObjectRef;

// A power of two, so the test delegate's column times are exact in binary
// and every column starts on its frame.
constexpr float kRate = 32768.0f;

// A float file held in memory, one value per frame in every channel.
VObjectRef<AudioFile> MemoryFile(const std::vector<float>& samples, unsigned channels = 1,
                                 const char* path = "/memory/lane.wav")
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    // A function that returns a value cannot hold ASSERT_TRUE, which returns nothing on failure.
    // So a failed Init is only recorded here and the code runs on.
    EXPECT_TRUE(buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels,
                             static_cast<unsigned>(samples.size()), kRate, 32, false, 0, true));
    for (unsigned c = 0; c < channels; ++c)
    {
        // The channels get the same values, so a test can read any channel it asks for and expect
        // what it put in the vector.
        float* data = buffer->MutableChanDataAsFloat32s(c);
        for (size_t i = 0; i < samples.size(); ++i) data[i] = samples[i];
    }
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    // The path is only a name; no file is opened here. It still matters, because it becomes part
    // of the lane's cache key, so tests that hold two files side by side give them different
    // paths.
    file->SetFileName(SString(path));
    file->SetAudioBuffer(buffer);
    return file;
}

// A lane of that size over the file, drawn once whole into a recording.
struct Lane
{
    // Nothing is computed here: the points are made at the first Draw. That lets a test set the
    // view's frames per column, the sampling mode or the style after construction and still have
    // the first drawing use them.
    Lane(const VObjectRef<AudioFile>& file, int width, int height)
        : lane(VFoundation::MakeRef<WaveDisplayChannel>(&view))
    {
        lane->SetRect(0, 0, width, height);
        lane->SetAudioFile(file.get(), 0);
    }
    // Returns the lane's own recording, not a copy. A reference kept from one call therefore shows
    // the calls of the next one once Draw has run again.
    RecordingGraphicsContext& Draw(int x = 0, int width = -1)
    {
        // Clearing first keeps the counts of calls exact: what is recorded afterwards belongs to
        // this drawing alone.
        context.ClearLog();
        // The arguments are x, y, width and height, not two corners. Draw(100, 50) covers x from
        // 100 to 150. A negative width stands for the lane's full width.
        const TRect<int> update(x, 0, width < 0 ? lane->Width() : width, lane->Height());
        context.SetLocalUpdateRect(update);
        lane->Draw(context);
        return context;
    }
    // Declared before lane, so it is constructed first and destroyed last; the lane is built with
    // its address.
    TestWaveDelegate view;
    VObjectRef<WaveDisplayChannel> lane;
    RecordingGraphicsContext context;
};

// The y of a sample in a lane of that height, as the lane computes it.
float YOf(double value, int height)
{
    // The halving is in whole numbers, so heights 40 and 41 both put zero at y 20. With height 40,
    // 0.5 gives 20 - 0.5 * 17 = 11.5 and 1 gives 3. The product is made in double and narrowed
    // once at the end; tests compare for equality, so another order of casts could break them by a
    // last bit.
    return static_cast<float>(height / 2) - static_cast<float>(value * static_cast<double>(height / 2 - 3));
}

// Packs alpha, red, green and blue from the highest byte down. The values are made unsigned before
// the shift, so an alpha above 127 does not run into a sign bit.
uint32_t Argb(const SColour& c)
{
    return (uint32_t(c.iAlpha()) << 24) | (uint32_t(c.iRed()) << 16) | (uint32_t(c.iGreen()) << 8) |
           uint32_t(c.iBlue());
}

// --- the class, its style and the sheet

class WaveLanes : public WaveLaneTest
{
};

// The lane is made through the class registry, which takes no constructor arguments. That is why
// it starts with no delegate, and the rest of the test uses this state.
TEST_F(WaveLanes, IsMadeByNameDisabledWithoutADelegateAndLeavesTheMouseAlone)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("WaveDisplayChannel");
    // ASSERT and not EXPECT, since the following lines go through the pointer.
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Parent()->Name(), "Ctrl");
    VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    ASSERT_TRUE(made && made->IsKindOfClass(WaveDisplayChannel::TheClass()));
    // The kind check just above is what makes this static_cast valid.
    auto& lane = static_cast<WaveDisplayChannel&>(*made);
    EXPECT_EQ(lane.GetDelegate(), nullptr);
    EXPECT_FALSE(lane.IsEnabled());
    // The handlers are called directly, at a point and with no flags. False from each of them
    // means the lane did not take the event.
    EXPECT_FALSE(lane.OnMouseLButtonDown({3, 3}, 0));
    EXPECT_FALSE(lane.OnMouseLButtonUp({3, 3}, 0));
    EXPECT_FALSE(lane.OnMouseMove({3, 3}, 0));
    EXPECT_FALSE(lane.OnMouseLButtonDblClick({3, 3}, 0));
    EXPECT_FALSE(lane.OnMouseWheel({3, 3}, 1.0f, 0));
    EXPECT_STREQ(VFoundation::VObjectArrayTmpl<WaveDisplayChannel>::TheClass()->Name(),
                 "VObjectArray_WaveDisplayChannel");

    // Without a delegate it computes and draws nothing, file or not.
    VObjectRef<AudioFile> file = MemoryFile(std::vector<float>(100, 0.5f));
    // The file has sound in it and the lane has a size, so the empty recording below can only come
    // from the lack of a delegate.
    lane.SetRect(0, 0, 50, 40);
    lane.SetAudioFile(file.get(), 0);
    RecordingGraphicsContext context;
    context.SetLocalUpdateRect({0, 0, 50, 40});
    lane.Draw(context);
    EXPECT_TRUE(context.GetCalls().empty());
    EXPECT_TRUE(lane.GetMinimumPoints().empty());
}

// The own attributes take the indexes 32 to 47. The range's end is exclusive, so 48 is the first
// index that is not one of them, and what lies below 32 is answered by the base style.
TEST_F(WaveLanes, TheStyleNamesSixteenAttributesPinkButTheFontAndLeavesTheRestToTheBase)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("WaveDisplayStyle");
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Parent()->Name(), "CtrlStyle");
    WaveDisplayStyle style;
    unsigned first = 0, end = 0;
    style.GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 48u);
    // The order is the contract: entry 0 is the name of index 32, entry 15 that of index 47. A new
    // attribute put in the middle would shift those behind it and fail here.
    const char* names[] = {"colLine",           "colLineDisabled",  "colLineLooping",     "colTimelineBackground",
                           "colTimelineText",   "colTimelineMarkers", "fontTimeline",     "colStartMarker",
                           "colEndMarker",      "colLoopStartMarker", "colLoopEndMarker", "colPlaybackMarker",
                           "colCenterLine",     "colEnvelopeBack",  "colEnvelopeLine",    "colEnvelopeGrab"};
    for (unsigned index = 32; index < 48; ++index)
    {
        // Fresh for each index, so a type or value left over from the previous attribute cannot
        // pass for this one's.
        VCtrl::CtrlStyle::Type type{};
        CtrlStyleAttribute value;
        // ASSERT_STREQ accepts a null pointer and reports it, so an index without a name fails the
        // test instead of crashing it.
        ASSERT_STREQ(style.GetAttributeInformation(index, &type, &value), names[index - 32]) << index;
        if (index == WaveDisplayStyle::fontTimeline)
        {
            ASSERT_EQ(type, CtrlStyleAttribute::kFont);
            ASSERT_TRUE(value.GetFontAttribute());
            EXPECT_EQ(value.GetFontAttribute()->GetFontName().StdString(), "Tahoma");
            EXPECT_EQ(value.GetFontAttribute()->GetSize(), 8);
        }
        else
        {
            EXPECT_EQ(type, CtrlStyleAttribute::kColour) << index;
            EXPECT_EQ(value.GetColourAttribute(), SColour(VCtrl::VColour::Pink())) << index;
        }
    }
    // The call without type and value shows that both outputs may be left out when just the name
    // is wanted.
    EXPECT_STREQ(style.GetAttributeInformation(VCtrl::CtrlStyle::colFill), "colFill");
    EXPECT_EQ(style.GetAttributeInformation(48), nullptr);
}

TEST_F(WaveLanes, TheDefaultSheetSetsEveryAttributeOfBothWaveformStyles)
{
    // Both sheet styles have to be of the waveform style's class, since the indexes 32 to 47 are
    // given their meaning by that class.
    for (const char* name : {"WaveDisplayStyle", "WaveDisplayZoomSliderWaveStyle"})
    {
        VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString(name));
        ASSERT_TRUE(style) << name;
        EXPECT_TRUE(style->IsKindOfClass(WaveDisplayStyle::TheClass())) << name;
        for (unsigned index = 32; index < 48; ++index) EXPECT_TRUE(style->SetsAttribute(index)) << name << " " << index;
        // Pink is the built-in default, so a line colour other than pink shows that the sheet's
        // value arrived and not merely that the attribute is marked as set.
        EXPECT_NE(style->GetColourAttribute(WaveDisplayStyle::colLine), SColour(VCtrl::VColour::Pink())) << name;
    }
}

// --- the points

TEST(WaveLanePoints, OneColumnPerPixelBesideTheFirstCentredWithAThreePixelMargin)
{
    struct Case
    {
        int width, height;
        float centre, top, bottom; // y of 0, +1 and -1
    };
    // The heights try the integer halving. 40 and 41 both have their centre at 20 and 17 pixels to
    // either side. Height 7 has its centre at 3 and 3 - 3 = 0 pixels left, so all values fall on
    // the centre line. Width 2 is the smallest lane here that still has a column.
    for (const Case& c : {Case{401, 40, 20.0f, 3.0f, 37.0f}, Case{2, 41, 20.0f, 3.0f, 37.0f},
                          Case{60, 7, 3.0f, 3.0f, 3.0f}})
    {
        // +1, -1, 0 in turn, one frame per column.
        std::vector<float> samples;
        // Three frames per pixel of width, while the columns use one frame each. No column reaches
        // past the file's end, so a 0 in the result is a sample and not the value read beyond it.
        for (int i = 0; i < 3 * c.width; ++i) samples.push_back(i % 3 == 0 ? 1.0f : i % 3 == 1 ? -1.0f : 0.0f);
        Lane l(MemoryFile(samples), c.width, c.height);
        l.view.SetFramesPerColumn(1.0, kRate);
        l.Draw();
        const auto& minimum = l.lane->GetMinimumPoints();
        const auto& maximum = l.lane->GetMaximumPoints();
        // A lane of width w has w - 1 point pairs and their x runs from 1 to w - 1; x 0 has none.
        // Checking the count before the loop keeps the indexing in range.
        ASSERT_EQ(l.lane->GetPointCount(), c.width - 1);
        ASSERT_EQ(minimum.size(), size_t(c.width - 1));
        for (size_t i = 0; i < minimum.size(); ++i)
        {
            ASSERT_EQ(minimum[i].x, float(i + 1)) << c.width;
            ASSERT_EQ(maximum[i].x, float(i + 1)) << c.width;
            // One frame per column: the exact read of frame i.
            const float expected = i % 3 == 0 ? c.top : i % 3 == 1 ? c.bottom : c.centre;
            ASSERT_EQ(minimum[i].y, expected) << c.width << " column " << i + 1;
            ASSERT_EQ(maximum[i].y, expected) << c.width << " column " << i + 1;
        }
    }
}

// The function is first called directly, to pin down its edges, then once through a lane, to show
// that the lane's columns go the same way.
TEST(WaveLanePoints, ShortColumnsAreExactLongOnesReadTwentyOneFramesAndMissWhatLiesBetween)
{
    // 20,000 frames at 0.25 with one spike each: at 55 (inside the first
    // 10-frame column), at 10,250 (between the reads of the 10,000-frame
    // column, 500 apart) and at 12,000 (a read).
    std::vector<float> samples(20000, 0.25f);
    samples[55] = -0.9f;
    samples[10250] = 1.0f;
    samples[12000] = 0.75f;
    const VObjectRef<AudioFile> file = MemoryFile(samples);
    // A borrowed pointer: it stays good because file, which holds the buffer, lives to the end of
    // the test.
    const VAudio::VAudioBuffer* buffer = file->GetAudioBuffer().get();
    struct Case
    {
        int first, count;
        double minimum, maximum;
        const char* what;
    };
    // Kept as float and widened to double by the Case. The buffer holds floats, and -0.9f widened
    // is not the double -0.9, so a double literal would fail the exact comparison.
    const float quarter = 0.25f, spike = -0.9f, read = 0.75f;
    // The stepped row reads 500 frames apart: 12,000 is 10,000 + 4 * 500 and is met, while 10,250
    // lies halfway between two reads. In the rows that cross an edge, frames outside the file
    // count as 0: from 19,995, five frames read 0.25 and five read 0, so the minimum is 0.
    for (const Case& c : {Case{50, 10, spike, quarter, "10 frames: exact, the spike shows"},
                          Case{50, 19, spike, quarter, "19 frames: still exact"},
                          Case{10000, 10000, quarter, read, "10,000 frames: the read at 12,000 shows, 10,250 does not"},
                          Case{19995, 10, 0.0, quarter, "over the end: the frames past it read 0"},
                          Case{30000, 40, 0.0, 0.0, "wholly past the end: 0"},
                          Case{-30, 10, 0.0, 0.0, "wholly before the start: 0"},
                          Case{-5, 10, 0.0, quarter, "half before the start: the frames there read 0"},
                          Case{500, 0, 0.0, 0.0, "no frames: 0"}})
    {
        // 9 lies outside the range of the samples, so an output the call did not write is told
        // apart from a result. A count of 0 does write zeros, unlike the calls after this loop.
        double minimum = 9.0, maximum = 9.0;
        WaveDisplayChannel::GetNormalizedSampleMinMaxOverRangeStepped(buffer, 0, c.first, c.count, minimum, maximum,
                                                                      WaveDisplayChannel::kStepLimit);
        EXPECT_EQ(minimum, c.minimum) << c.what;
        EXPECT_EQ(maximum, c.maximum) << c.what;
    }
    // No buffer or no steps: the outputs stay.
    double minimum = 9.0, maximum = 9.0;
    WaveDisplayChannel::GetNormalizedSampleMinMaxOverRangeStepped(nullptr, 0, 0, 100, minimum, maximum, 20);
    WaveDisplayChannel::GetNormalizedSampleMinMaxOverRangeStepped(buffer, 0, 0, 100, minimum, maximum, 0);
    WaveDisplayChannel::GetNormalizedSampleMinMaxOverRangeStepped(buffer, 0, 0, 100, minimum, maximum, -4);
    EXPECT_EQ(minimum, 9.0);
    EXPECT_EQ(maximum, 9.0);

    // Through the lane: 10,000 frames per column and the spike of column 2
    // between its reads does not show.
    Lane l(file, 3, 40);
    // Width 3 gives two columns, frames 0 to 9,999 and 10,000 to 19,999.
    l.view.SetFramesPerColumn(10000.0, kRate);
    l.Draw();
    ASSERT_EQ(l.lane->GetPointCount(), 2);
    // Index 1 is the column at x 2. Its maximum is 0.75, at y 20 - 0.75 * 17 = 7.25, and not the 1
    // at frame 10,250. Larger samples have smaller y, so the maximum points lie above the minimum
    // ones.
    EXPECT_EQ(l.lane->GetMaximumPoints()[1].y, YOf(read, 40));
    EXPECT_EQ(l.lane->GetMinimumPoints()[1].y, YOf(quarter, 40));
}

TEST(WaveLanePoints, FramesPastTwoToTheTwentyFourStillStepOnAndLandOnTheirFrame)
{
    // A column of 20 frames (stepped, one frame apart) starting at 2^24,
    // where a single-precision position would no longer move on.
    const int start = 1 << 24;
    // More than 16 million floats are needed to reach such positions, held once in this vector and
    // once in the buffer. The 64 extra frames keep the 20-frame column inside the file.
    std::vector<float> samples(static_cast<size_t>(start) + 64, 0.0f);
    // Both marks sit at odd offsets on purpose: above 2^24 a float can hold even whole numbers
    // only, so 2^24 + 1 and 2^24 + 3 are not representable and a rounded position would miss them.
    samples[static_cast<size_t>(start) + 1] = 1.0f;
    samples[static_cast<size_t>(start) + 3] = -1.0f;
    const VObjectRef<AudioFile> file = MemoryFile(samples);
    double minimum = 9.0, maximum = 9.0;
    WaveDisplayChannel::GetNormalizedSampleMinMaxOverRangeStepped(file->GetAudioBuffer().get(), 0, start, 20, minimum,
                                                                  maximum, 20);
    EXPECT_EQ(maximum, 1.0);
    EXPECT_EQ(minimum, -1.0);
}

// With ten points of 100 frames each, the columns start at frames 0, 100, 200 and so on.
TEST(WaveLanePoints, SamplingModeMirrorsOneSamplePerColumnAtNormalResolution)
{
    std::vector<float> samples(1000, 0.0f);
    // Only the first frame of each column is non-zero, so the expected 0.5 appears only if that
    // very frame is the one read.
    for (int i = 0; i < 1000; i += 100) samples[static_cast<size_t>(i)] = 0.5f;
    Lane l(MemoryFile(samples), 11, 40);
    l.view.SetFramesPerColumn(100.0, kRate);
    // Asked before and after the switch, since the answer follows the mode: sampling mode gives up
    // the high-resolution drawing.
    EXPECT_TRUE(l.lane->WantsRetinaGraphics());
    l.lane->SetSamplingMode(true);
    EXPECT_FALSE(l.lane->WantsRetinaGraphics());
    l.Draw();
    for (int i = 0; i < 10; ++i)
    {
        // The sample itself goes into the minimum points and its negative into the maximum points:
        // y 11.5 and 28.5. So in this mode the minimum list is the upper one for a positive
        // sample.
        EXPECT_EQ(l.lane->GetMinimumPoints()[static_cast<size_t>(i)].y, YOf(0.5, 40)) << i;
        EXPECT_EQ(l.lane->GetMaximumPoints()[static_cast<size_t>(i)].y, YOf(-0.5, 40)) << i;
    }
}

// --- drawing

TEST(WaveLaneDrawing, ASilentFileDrawsALineInEveryColumnAndTheHalfTransparentCentre)
{
    // 4,800 frames at 48 a column fill exactly the 100 columns of a lane 101 wide.
    Lane l(MemoryFile(std::vector<float>(4800, 0.0f)), 101, 40);
    l.view.SetFramesPerColumn(48.0, kRate);
    l.lane->SetStyleAttribute(WaveDisplayStyle::colLine, SColour(10, 200, 240, 255));
    RecordingGraphicsContext& context = l.Draw();
    // Where minimum and maximum meet, the shape between two neighbouring columns has no height, so
    // the lane draws a line instead of a filled quadrilateral.
    EXPECT_TRUE(CallsNamed(context, "DrawPolyLineSolid").empty());
    const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
    ASSERT_EQ(lines.size(), 1u + 99u) << "the centre line, then columns 1 .. 99 (each to its right neighbour)";
    // The recording keeps the order of the calls, so index 0 also says that the centre line is
    // drawn before the waveform and lies under it.
    EXPECT_EQ(lines[0].args, (std::vector<float>{0, 20, 101, 20}));
    ASSERT_EQ(lines[0].colours.size(), 1u);
    // Same red, green and blue as colLine with the alpha halved, 255 to 127. The centre line here
    // follows colLine, the only colour this test sets.
    EXPECT_EQ(lines[0].colours[0], SColour(10, 200, 240, 127));
    EXPECT_EQ(lines[0].lineWidth, 1.0f);
    EXPECT_EQ(lines[1].args, (std::vector<float>{1, 20, 2, 20}));
    EXPECT_EQ(lines.back().args, (std::vector<float>{99, 20, 100, 20}));
    EXPECT_EQ(lines[1].colours[0], SColour(10, 200, 240, 255));
}

TEST(WaveLaneDrawing, OnlyTheColumnsOfTheUpdateRectangleAreDrawnEachAsOneQuadrilateral)
{
    // A full-scale square, 8 frames a half: every column of 48 frames spans
    // +1 and -1.
    std::vector<float> samples(48000);
    // A period is 16 frames and a column is 48, three whole periods, so all columns have the same
    // two extremes and the quadrilaterals differ in x only.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 8) % 2 ? -1.0f : 1.0f;
    Lane l(MemoryFile(samples), 401, 40);
    l.view.SetFramesPerColumn(48.0, kRate);
    // The lane holds 400 columns, but only those touching x 100 to 150 are to be drawn.
    RecordingGraphicsContext& context = l.Draw(100, 50);
    const std::vector<RecordedCall> quads = CallsNamed(context, "DrawPolyLineSolid");
    // e from 99 while e + 1 < 151.
    ASSERT_EQ(quads.size(), 51u);
    // The corners go around the shape: left minimum, left maximum, right maximum, right minimum.
    // At height 40, -1 is y 37 and +1 is y 3. The pair at index 99 has x 100, as the first column
    // is x 1.
    EXPECT_EQ(quads.front().args, (std::vector<float>{100, 37, 100, 3, 101, 3, 101, 37}));
    EXPECT_EQ(quads.back().args, (std::vector<float>{150, 37, 150, 3, 151, 3, 151, 37}));
    const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    // The centre line is also cut to the update rectangle and does not run across the whole lane.
    EXPECT_EQ(lines[0].args, (std::vector<float>{100, 20, 150, 20}));

    // The right edge: no column past the last point pair.
    context.ClearLog();
    // The rectangle runs to x 480, past the lane's 401 pixels. The pairs start at index 379 and
    // the last one with a right neighbour is 398, which makes 20 shapes.
    l.Draw(380, 100);
    EXPECT_EQ(CallsNamed(context, "DrawPolyLineSolid").size(), 400u - 379u - 1u);
}

TEST(WaveLaneDrawing, MarkerZonesColourTheColumnAfterEachPointPairOnlyWhileTheMarkersShow)
{
    std::vector<float> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 8) % 2 ? -1.0f : 1.0f;
    Lane l(MemoryFile(samples), 401, 40);
    l.view.SetFramesPerColumn(48.0, kRate);
    // Three colours that differ in every component, so a zone painted with the wrong attribute
    // cannot match by chance.
    const SColour line(1, 2, 3, 255), outside(4, 5, 6, 255), looping(7, 8, 9, 255);
    l.lane->SetStyleAttribute(WaveDisplayStyle::colLine, line);
    l.lane->SetStyleAttribute(WaveDisplayStyle::colLineDisabled, outside);
    l.lane->SetStyleAttribute(WaveDisplayStyle::colLineLooping, looping);
    // The colour of column c, from the quadrilateral whose left edge is c - 1.
    auto colours = [&l]() {
        // Indexed by the x of a quadrilateral's left edge. Those run from 1 to 399, which is why
        // the zones below start at 1 and stop before 400.
        std::vector<SColour> byColumn(401);
        for (const RecordedCall& q : CallsNamed(l.Draw(), "DrawPolyLineSolid"))
            byColumn[static_cast<size_t>(q.args[0])] = q.colours.at(0);
        return byColumn;
    };
    struct Zone
    {
        int from, to; // columns, half open
        SColour colour;
    };
    auto expect = [&](const std::vector<Zone>& zones, const char* what) {
        // Each expectation draws the lane anew. The test does not call UpdateDisplay after moving
        // a marker, so the zones have to be looked up while drawing and not kept with the points.
        const std::vector<SColour> got = colours();
        for (const Zone& z : zones)
            for (int c = z.from; c < z.to; ++c) ASSERT_EQ(got[static_cast<size_t>(c)], z.colour) << what << " column " << c;
    };

    expect({{1, 400, line}}, "markers hidden");
    // The positions are in columns. The loop lies inside the start and end markers, so the test
    // sees five zones with four borders, and at each border the marker's own column already has
    // the new colour.
    l.view.ShowMarkers(100, 300);
    l.view.ShowLoop(150, 200);
    expect({{1, 100, outside}, {100, 150, line}, {150, 200, looping}, {200, 300, line}, {300, 400, outside}},
           "start, end and loop shown");
    l.view.HideMarkers();
    // The loop is set again after hiding, so that a loop is present in the view whatever
    // HideMarkers left of it.
    l.view.ShowLoop(150, 200);
    expect({{1, 400, line}}, "the loop alone changes nothing");
}

TEST(WaveLaneDrawing, AChangeMarksTheLaneAndTheNextDrawRecomputesIt)
{
    std::vector<float> samples(48000, 0.5f);
    Lane l(MemoryFile(samples), 101, 40);
    l.view.SetFramesPerColumn(48.0, kRate);
    EXPECT_TRUE(l.lane->NeedsRecompute());
    l.Draw();
    EXPECT_FALSE(l.lane->NeedsRecompute());
    // The view counts how often it is asked for a time. The lane asks twice for each column it
    // computes, so the counter tells a recomputation from a redraw that gives the same picture.
    const int computed = l.view.TimeQuestions();
    EXPECT_EQ(computed, 2 * 100);
    l.Draw();
    EXPECT_EQ(l.view.TimeQuestions(), computed) << "a redraw reuses the points";
    // The address of the first point. It stays the same only if the vector never has to
    // reallocate, which holds as long as no later step needs more than these 100 points.
    const GraphicsPoint* storage = l.lane->GetMinimumPoints().data();

    struct Change
    {
        const char* what;
        std::function<void()> make;
        int points;
    };
    // Negative samples, so the points of this file cannot be taken for those of the first one.
    const VObjectRef<AudioFile> other = MemoryFile(std::vector<float>(48000, -0.5f), 1, "/memory/other.wav");
    // The steps build on one another. Sampling mode is switched on and off again, the new file
    // stays in place for the final check, and the narrower rectangle comes last because it leaves
    // fewer points. A SetRect with unchanged size counts as a change too.
    for (const Change& c : std::vector<Change>{
             {"UpdateDisplay", [&] { l.lane->UpdateDisplay(); }, 100},
             {"SetSamplingMode", [&] { l.lane->SetSamplingMode(true); }, 100},
             {"SetSamplingMode again", [&] { l.lane->SetSamplingMode(false); }, 100},
             {"SetAudioFile", [&] { l.lane->SetAudioFile(other.get(), 0); }, 100},
             {"SetRect, same width", [&] { l.lane->SetRect(0, 0, 101, 40); }, 100},
             {"SetRect, narrower", [&] { l.lane->SetRect(0, 0, 51, 40); }, 50}})
    {
        const std::vector<GraphicsPoint> before = l.lane->GetMinimumPoints();
        const int asked = l.view.TimeQuestions();
        c.make();
        EXPECT_TRUE(l.lane->NeedsRecompute()) << c.what;
        // A setter only marks the lane, so several changes in a row cost a single recomputation at
        // the next drawing.
        EXPECT_EQ(l.view.TimeQuestions(), asked) << c.what << ": nothing is computed at the change";
        l.Draw();
        EXPECT_FALSE(l.lane->NeedsRecompute()) << c.what;
        // The counter goes up by two per column of the new width: 200 for 100 points, 100 for the
        // lane of width 51.
        EXPECT_EQ(l.view.TimeQuestions(), asked + 2 * c.points) << c.what;
        EXPECT_EQ(l.lane->GetPointCount(), c.points) << c.what;
    }
    EXPECT_EQ(l.lane->GetMinimumPoints().data(), storage) << "the storage is kept across the changes";
    EXPECT_EQ(l.lane->GetMinimumPoints()[0].y, YOf(-0.5, 40)) << "the other file's points";
}

// --- through the root's cache

class CountingLane : public WaveDisplayChannel
{
public:
    using WaveDisplayChannel::WaveDisplayChannel;
    // Counts how often the layer is really painted and then passes the call on, so the picture
    // stays the same as that of a plain lane.
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override
    {
        ++draws;
        WaveDisplayChannel::DrawLayer(context, layer);
    }
    int draws = 0;
};

TEST_F(WaveLanes, TheCachedLayerIsKeyedByTheFilesPathAndDrawnOnce)
{
    VCtrl::CtrlRoot& root = MakeRoot(300, 60);
    TestWaveDelegate view;
    view.SetFramesPerColumn(48.0, kRate);
    // Both files hold the same samples. Their pictures would look alike, so only the path can tell
    // the two cached layers apart.
    const VObjectRef<AudioFile> first = MemoryFile(std::vector<float>(48000, 0.5f), 1, "/memory/first.wav");
    const VObjectRef<AudioFile> second = MemoryFile(std::vector<float>(48000, 0.5f), 1, "/memory/second.wav");
    VObjectRef<CountingLane> lane = VFoundation::MakeRef<CountingLane>(&view);
    lane->Init(0, TRect<int>(0, 0, 300, 60), &root);
    // An empty list means there is nothing to cache under. The lane needs both a cache UID and a
    // file before it names a layer, and the next lines add them one at a time.
    EXPECT_TRUE(lane->GetLayerStateInfo().empty()) << "no key, no file";
    lane->SetDrawingCacheUID(SString("WaveLanec0"));
    EXPECT_TRUE(lane->GetLayerStateInfo().empty()) << "no file";
    lane->SetAudioFile(first.get(), 0);
    // Kept as a copy, because the key is compared again after the file has changed.
    const VCtrl::Ctrl::LayerStateInfo layers = lane->GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 1u);
    // The key is the UID, an underscore, the width and height, then the file's path. A change to
    // any of these parts gives a different key.
    EXPECT_EQ(layers[0].first.StdString(), "WaveLanec0_300x60/memory/first.wav");
    EXPECT_EQ(layers[0].second, TRect<int>(0, 0, 300, 60));

    ASSERT_TRUE(Picture());
    ASSERT_TRUE(Picture());
    EXPECT_EQ(lane->draws, 1) << "the second picture comes from the cache";
    lane->SetAudioFile(second.get(), 0);
    EXPECT_NE(lane->GetLayerStateInfo()[0].first.StdString(), layers[0].first.StdString());
    ASSERT_TRUE(Picture());
    // Two in total: one painting for the first file and one for the second, as the image stored
    // under the old key no longer applies.
    EXPECT_EQ(lane->draws, 2) << "another file, another key";
}

// --- files made by other tools

TEST_F(WaveLanes, AFullScaleStereoSquareGivesThePartsFormulaAndItsTwentyFourBitTwinTheSame)
{
    // Python's wave: +-32767, 25-frame halves, the channels half a period
    // apart; 100 frames a column, so every column holds both extremes.
    const std::string square = WaveTestFiles::Square("lane-square.wav", 48000, 50, 2);
    // The same sound in 24 bits, made from the first file, so any difference in the points comes
    // from the sample format.
    const std::string twin = WaveTestFiles::Twin(square, "lane-square-24.wav");
    const int height = 60;
    // Filled while the 16-bit file is handled and read back for the twin, so square has to come
    // first in the loop. The order inside is minimum and maximum of channel 0, then of channel 1.
    std::vector<std::vector<GraphicsPoint>> sixteen;
    for (const std::string& path : {square, twin})
    {
        const VObjectRef<AudioFile> file = Load(path);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->GetAudioBuffer()->GetChannelCount(), 2u);
        for (unsigned channel = 0; channel < 2; ++channel)
        {
            TestWaveDelegate view;
            view.SetFramesPerColumn(100.0, file->GetSampleRate());
            VObjectRef<WaveDisplayChannel> lane = VFoundation::MakeRef<WaveDisplayChannel>(&view);
            lane->SetRect(0, 0, 201, height);
            lane->SetAudioFile(file.get(), channel);
            RecordingGraphicsContext context;
            context.SetLocalUpdateRect({0, 0, 201, height});
            lane->Draw(context);
            const std::vector<RecordedCall> quads = CallsNamed(context, "DrawPolyLineSolid");
            // Width 201 gives 200 points, and each shape joins two neighbours, hence 199. They use
            // 20,000 of the 48,000 frames, so no column meets the file's end.
            ASSERT_EQ(quads.size(), 199u);
            // The file's two values as loaded: +32767 and -32767 of 16 bits.
            const VAudio::VAudioBuffer& samples = *file->GetAudioBuffer();
            // Channel 1 is half a period late: its first half is low.
            const int topFrame = channel == 0 ? 0 : 25;
            const double top = samples.GetNormalizedSample(static_cast<int>(channel), topFrame);
            // The other half of the period: frame 25 for channel 0 and frame 0 for channel 1.
            const double bottom = samples.GetNormalizedSample(static_cast<int>(channel), 25 - topFrame);
            // 32767 / 32768 is exactly one step below 1, and EXPECT_NEAR accepts a difference
            // equal to its limit.
            EXPECT_NEAR(top, 1.0, 1.0 / 32768.0);
            EXPECT_NEAR(bottom, -1.0, 1.0 / 32768.0);
            if (path == square)
            {
                for (const RecordedCall& q : quads)
                {
                    // Checked before the arguments are indexed. The y values are the odd entries,
                    // as x and y alternate.
                    ASSERT_EQ(q.args.size(), 8u);
                    // minimum, maximum, maximum, minimum.
                    ASSERT_EQ(q.args[1], YOf(bottom, height));
                    ASSERT_EQ(q.args[3], YOf(top, height));
                    ASSERT_EQ(q.args[5], YOf(top, height));
                    ASSERT_EQ(q.args[7], YOf(bottom, height));
                }
                sixteen.push_back(lane->GetMinimumPoints());
                sixteen.push_back(lane->GetMaximumPoints());
            }
            else
            {
                // One 16-bit step is 27 / 32768 of a pixel here.
                const float step = 27.0f / 32768.0f;
                // Index channel * 2 is that channel's minimum list and the one after it the
                // maximum list. The at() call throws if the 16-bit pass stored nothing, so a
                // failed first pass cannot be read past its end.
                const auto& minimum = sixteen.at(channel * 2);
                const auto& maximum = sixteen.at(channel * 2 + 1);
                for (size_t i = 0; i < minimum.size(); ++i)
                {
                    ASSERT_NEAR(lane->GetMinimumPoints()[i].y, minimum[i].y, step) << i;
                    ASSERT_NEAR(lane->GetMaximumPoints()[i].y, maximum[i].y, step) << i;
                }
            }
        }
    }
}

TEST_F(WaveLanes, AClickTrainShowsItsClicksInTheColumnsThatHoldThem)
{
    // Clicks at frames that fall in columns 3 and 7 of 10-frame columns.
    const std::string clicks = WaveTestFiles::ClickTrain("lane-clicks.wav", 200, {25, 61});
    const VObjectRef<AudioFile> file = Load(clicks);
    ASSERT_TRUE(file);
    Lane l(file, 11, 40);
    // The 10 points cover the first 100 of the 200 frames, and both clicks lie in that part.
    l.view.SetFramesPerColumn(10.0, file->GetSampleRate());
    l.Draw();
    // The click's full-scale 32767 as loaded: 32767 / 32768.
    const double top = file->GetAudioBuffer()->GetNormalizedSample(0, 25);
    // Exact equality is right here, because dividing by a power of two loses nothing in binary.
    EXPECT_EQ(top, 32767.0 / 32768.0);
    for (int i = 0; i < 10; ++i)
    {
        // Frame 25 belongs to point 25 / 10 = 2 and frame 61 to point 6. Their x values are 3 and
        // 7, one more than the index.
        const bool click = i == 2 || i == 6;
        EXPECT_EQ(l.lane->GetMaximumPoints()[static_cast<size_t>(i)].y, click ? YOf(top, 40) : 20.0f) << i;
        // The clicks are positive and the rest is silence, so the lowest value in each column is
        // 0, at the centre line.
        EXPECT_EQ(l.lane->GetMinimumPoints()[static_cast<size_t>(i)].y, 20.0f) << i;
    }
}

// --- the picture

class WaveLanePicture : public WaveLanes
{
protected:
    // A mono drum hit, a stereo loop whose channels differ (a hit on the
    // left, a pulsing tone on the right) with its start, end and loop
    // zones, and a four-channel file, on the real sheet.
    void Build()
    {
        const std::string hit = WaveTestFiles::DrumHit("lanes-hit.wav", 9600);
        const std::string left = WaveTestFiles::DrumHit("lanes-left.wav", 24000, 82.0);
        const std::string right = TestTools::TempPath("lanes-right.wav");
        // Repeatable (-R): sox dithers its 16-bit writes at random otherwise.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-R", "-n", "-r", "48000", "-c", "1", "-b", "16", right, "synth",
                                  "24000s", "sine", "180", "tremolo", "6", "90", "vol", "0.8"}),
                  0);
        const std::string loop = TestTools::TempPath("lanes-loop.wav");
        // With -M sox puts its inputs side by side as channels: the first becomes channel 0 and
        // the second channel 1.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-R", "-M", left, right, loop}), 0);
        const std::string four = TestTools::TempPath("lanes-four.wav");
        // A plain PCM header (sox writes the extensible one past two channels).
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-R", "-n", "-r", "48000", "-c", "4", "-b", "16", "-t", "wavpcm", four, "synth",
                                  "9600s", "sine", "40", "square", "25", "sawtooth", "30", "triangle", "55", "vol",
                                  "0.8"}),
                  0);

        VCtrl::CtrlRoot& root = MakeRoot(kWidth, kHeight);
        VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayStyle"));
        ASSERT_TRUE(style);
        // The backing fills the whole picture behind the lanes with the waveform style, and the
        // lanes become its children.
        m_backing = VCtrl::CtrlPanel::NewTyped();
        m_backing->SetStyle(style);
        m_backing->Init(0, TRect<int>(0, 0, kWidth, kHeight), &root);
        m_backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        int y = 4;
        struct Group
        {
            std::string path;
            int laneHeight;
            TestWaveDelegate* view;
        };
        m_loopView.ShowMarkers(40, 360);
        m_loopView.ShowLoop(120, 280);
        for (const Group& g : {Group{hit, 60, &m_hitView}, Group{loop, 44, &m_loopView}, Group{four, 30, &m_fourView}})
        {
            const VObjectRef<AudioFile> file = Load(g.path);
            ASSERT_TRUE(file);
            const unsigned channels = file->GetAudioBuffer()->GetChannelCount();
            // The file is spread over 400 columns: 9,600 frames give 24 a column and 24,000 give
            // 60. The lanes are 402 wide and have 401 points, so the last point lies just past the
            // end of the file. The divisor is a double because the result need not be whole.
            g.view->SetFramesPerColumn(file->GetNumberOfFrames() / double(kWidth - 10), file->GetSampleRate());
            // The lanes are handed plain pointers, so the fixture holds its own reference to the
            // files for as long as the test runs.
            m_files.push_back(file);
            for (unsigned c = 0; c < channels; ++c)
            {
                VObjectRef<WaveDisplayChannel> lane = VFoundation::MakeRef<WaveDisplayChannel>(g.view);
                lane->SetStyle(style);
                lane->Init(0, TRect<int>(4, y, kWidth - 8, g.laneHeight), m_backing.get());
                lane->SetAudioFile(file.get(), c);
                // The running number keeps the keys apart. The lanes of one file share both size
                // and path, so with equal UIDs the two channels of the loop would have the same
                // key.
                lane->SetDrawingCacheUID(SString("WaveLanesGolden" + std::to_string(m_lanes.size())));
                m_lanes.push_back(lane);
                y += g.laneHeight;
            }
            // A gap between files only; the lanes of one file touch.
            y += 6;
        }
    }
    // No screen of more than one pixel a point unless a test says so: the
    // lanes then come from cached images made at the root's scale.
    void SetUp() override
    {
        WaveLanes::SetUp();
        UseHighResolutionScreen(false);
    }
    void TearDown() override
    {
        // The screen query is static and outlives the fixture, so it is taken away here to keep
        // this choice of screen from reaching the tests that run later.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        WaveLanes::TearDown();
    }
    static void UseHighResolutionScreen(bool high)
    {
        // The flag is captured by value, since the function is called after this one has returned.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([high]() -> std::optional<bool> { return high; });
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    }
    // Through the root, as the editor changes its scale: the cached images
    // of the old scale go with it.
    VObjectRef<VCtrl::VImage> PictureAt(float scale)
    {
        m_root->SetScalingFactor(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        // A null image reports that drawing could not start; the callers check for it.
        if (!offscreen.StartDrawing(kWidth, kHeight, scale, 0, 0)) return {};
        // The qualified name calls Ctrl's own Draw directly, without virtual dispatch, so an
        // override in the root's class is not entered.
        m_root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        // Drawing is finished before the image is taken out.
        offscreen.StopDrawing();
        return offscreen.GetImage();
    }
    static constexpr int kWidth = 410;
    // This repeats the layout of Build as a sum: a top edge of 4, then 60, 2 * 44 and 4 * 30 with
    // 6 after each group, 290 in all. A change to a lane height there has to be made here as well.
    static constexpr int kHeight = 4 + 60 + 6 + 88 + 6 + 120 + 6;

    // Declared before m_lanes, so the lanes' references are let go before these views, whose
    // addresses the lanes were given, are destroyed.
    TestWaveDelegate m_hitView, m_loopView, m_fourView;
    VObjectRef<VCtrl::CtrlPanel> m_backing;
    std::vector<VObjectRef<AudioFile>> m_files;
    std::vector<VObjectRef<WaveDisplayChannel>> m_lanes;
};

TEST_F(WaveLanePicture, ThreeFilesAtScalesOneAndTwoGolden)
{
    Build();
    // A failed ASSERT inside Build leaves Build alone and not the test. The count catches that:
    // one, two and four channels make seven lanes.
    ASSERT_EQ(m_lanes.size(), 7u);
    for (const float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> image = PictureAt(scale);
        ASSERT_TRUE(image);
        // 410 pixels at scale 1 and 820 at scale 2.
        EXPECT_EQ(image->GetWidth(), static_cast<unsigned>(kWidth * scale));
        const std::string name = scale == 1.0f ? "wave-lanes.png" : "wave-lanes@2x.png";
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, name));
        // Every colour came from the sheet: no pixel is the pink fallback.
        const uint32_t pink = Argb(SColour(VCtrl::VColour::Pink())) & 0xFFFFFFu;
        int pinkPixels = 0;
        for (unsigned y = 0; y < image->GetHeight(); ++y)
            for (unsigned x = 0; x < image->GetWidth(); ++x)
                if ((image->GetPixel(x, y) & 0xFFFFFFu) == pink) ++pinkPixels;
        EXPECT_EQ(pinkPixels, 0) << name;
    }
}

TEST_F(WaveLanePicture, AtScaleTwoEveryLaneIsDrawnAtTwiceItsPixelsCachedOrDirect)
{
    Build();
    // No high-resolution screen: each lane's cached image is made at the
    // root's scale, twice the lane's size in pixels.
    ASSERT_TRUE(PictureAt(2.0f));
    for (const VObjectRef<WaveDisplayChannel>& lane : m_lanes)
    {
        // Asks for the images by the lane's own keys, so an image found here was stored for
        // exactly this lane. For a lane 402 wide it has to be 804 pixels wide.
        const std::vector<VObjectRef<VCtrl::VImage>> images = m_root->GetCachedImagesForHandles(lane->GetLayerStateInfo());
        ASSERT_EQ(images.size(), 1u);
        ASSERT_TRUE(images[0]);
        EXPECT_EQ(images[0]->GetWidth(), 2u * static_cast<unsigned>(lane->Width()));
        EXPECT_EQ(images[0]->GetHeight(), 2u * static_cast<unsigned>(lane->Height()));
    }

    // On a high-resolution screen the lanes ask for it and are drawn straight
    // into the root's context, nothing cached, to the same picture.
    UseHighResolutionScreen(true);
    // Drawn only for its side effect. The images made earlier belong to scale 2, and going to 1
    // and back drops them; otherwise the cache would not be empty below.
    PictureAt(1.0f);
    const VObjectRef<VCtrl::VImage> direct = PictureAt(2.0f);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(m_root->GetAllCachedImages().empty());
    // Compared with the same reference picture as the cached drawing, so both ways have to agree.
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*direct, TORVA_GOLDEN_DIR, "wave-lanes@2x.png"));

    // In sampling mode a lane does not ask for it: cached again, still at 2.
    m_lanes[0]->SetSamplingMode(true);
    ASSERT_TRUE(PictureAt(2.0f));
    const std::vector<VObjectRef<VCtrl::VImage>> sampled =
        m_root->GetCachedImagesForHandles(m_lanes[0]->GetLayerStateInfo());
    ASSERT_TRUE(sampled[0]);
    EXPECT_EQ(sampled[0]->GetWidth(), 2u * static_cast<unsigned>(m_lanes[0]->Width()));
    // The scale did not change since the direct drawing, which stored nothing, so the single image
    // is the one made for the lane in sampling mode.
    EXPECT_EQ(m_root->GetAllCachedImages().size(), 1u) << "the other lanes still draw direct";
}

} // namespace
