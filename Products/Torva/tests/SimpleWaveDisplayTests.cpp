// The plain waveform overview over files made by sox: one lane per channel
// with the display's cache id, the same file set again keeping its lanes,
// the whole file over the width less a pixel either side, nothing without
// a buffer, and lanes drawn undimmed without a centre line.
#include "SliceEditorTestSupport.h"

#include "CtrlStyle.h"
#include "RecordingGraphicsContext.h"
#include "SimpleWaveDisplay.h"
#include "SoxProbe.h"
#include "ToolRunner.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using TorvaTest::WaveLaneTest;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::VObjectRef;

// A plucked hit by sox at that rate and channel count (the channels differ:
// a pitch apart), with the plain PCM header the loader reads; repeatable.
std::string SoxHit(const std::string& name, int rate, int channels, int frames)
{
    const std::string path = TestTools::TempPath(name);
    std::vector<std::string> arguments = {"/usr/bin/sox", "-R", "-n", "-r", std::to_string(rate), "-c",
                                          std::to_string(channels), "-b", "16", "-t", "wavpcm", path, "synth",
                                          std::to_string(frames) + "s"};
    // Each channel gets its own pluck and frequency, 98 for the first and 138 for the second, so
    // swapped or repeated channels would not look alike.
    for (int c = 0; c < channels; ++c)
    {
        arguments.push_back("pluck");
        arguments.push_back(std::to_string(98 + 40 * c));
    }
    // No fade-in, and a fade-out that ends with the audio and covers its last three quarters: 4800
    // frames give "3600s", where the s counts samples rather than seconds.
    for (const char* fade : {"fade", "q", "0", "-0"}) arguments.push_back(fade);
    arguments.push_back(std::to_string(frames * 3 / 4) + "s");
    // A fatal assertion needs a void function, so a failed sox run is only recorded here and the
    // path is still returned; callers that need the file check what they loaded.
    EXPECT_EQ(TestTools::Run(arguments), 0) << path;
    return path;
}

// Walks the children until the index runs past the last one and yields null. A child of another
// class becomes a null entry instead of being skipped, so it still counts towards the size.
std::vector<WaveDisplayChannel*> Lanes(const SimpleWaveDisplay& display)
{
    std::vector<WaveDisplayChannel*> lanes;
    for (size_t i = 0; VCtrl::Ctrl* child = display.GetChildAtIndex(i); ++i)
        lanes.push_back(dynamic_cast<WaveDisplayChannel*>(child));
    return lanes;
}

class SimpleWaveDisplays : public WaveLaneTest
{
protected:
    // Places the display ten pixels in from each edge of a root made to fit it. The cache id given
    // here becomes the prefix of each lane's own id, as in "Overviewc0" for the first channel.
    VObjectRef<SimpleWaveDisplay> MakeDisplay(int width, int height, const char* uid = "Overview")
    {
        VCtrl::CtrlRoot& root = MakeRoot(width + 20, height + 20);
        VObjectRef<SimpleWaveDisplay> display = SimpleWaveDisplay::NewTyped();
        EXPECT_TRUE(display);
        display->Init(0, TRect<int>(10, 10, width, height), &root);
        display->SetDrawingCacheUID(SString(uid));
        return display;
    }
};

TEST_F(SimpleWaveDisplays, IsADisabledUndimmedStackMadeInCode)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("SimpleWaveDisplay");
    ASSERT_NE(cls, nullptr) << "registered at start-up";
    EXPECT_STREQ(cls->Parent()->Name(), "CtrlLayoutBox");
    const VObjectRef<VFoundation::VObject> made = SimpleWaveDisplay::New();
    ASSERT_TRUE(made && made->IsKindOfClass(SimpleWaveDisplay::TheClass()));
    // The cast is unchecked and relies on the class assertion just before it.
    const auto& display = static_cast<const SimpleWaveDisplay&>(*made);
    EXPECT_FALSE(display.IsEnabled());
    EXPECT_EQ(display.GetStyle()->GetEnumAttribute(VCtrl::CtrlStyle::enumDisabledDrawMode), 0)
        << "a disabled control is dimmed unless told otherwise";
    EXPECT_TRUE(display.IsVertical());
    EXPECT_EQ(display.GetIntraSpacing(), 0u);
    EXPECT_EQ(display.GetTopSpacing(), 0u);
    EXPECT_EQ(display.GetBottomSpacing(), 0u);
    // These two spacings are what make a lane two pixels narrower than the display and start it at
    // x = 1.
    EXPECT_EQ(display.GetLeftSpacing(), 1u);
    EXPECT_EQ(display.GetRightSpacing(), 1u);
    EXPECT_FALSE(display.GetAudioFile());
    EXPECT_EQ(display.GetChildAtIndex(0), nullptr);
}

TEST_F(SimpleWaveDisplays, OneLanePerChannelKeyedByTheDisplayAndKeptForTheSameFile)
{
    struct Case
    {
        const char* name;
        int rate;
        int channels;
    };
    const Case cases[] = {{"simple-mono-44.wav", 44100, 1},
                          {"simple-stereo-44.wav", 44100, 2},
                          {"simple-mono-48.wav", 48000, 1},
                          {"simple-stereo-48.wav", 48000, 2}};
    const int width = 402;
    // An odd height shows the integer division: two lanes get 30 rows each and one row is left
    // over, while a single lane takes all 61.
    const int height = 61;
    VObjectRef<SimpleWaveDisplay> display = MakeDisplay(width, height);
    const VObjectRef<VCtrl::CtrlStyle> named = VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle"));
    ASSERT_TRUE(named);
    display->SetStyle(named);
    // Comes after SetStyle because the named style replaces the one the display was made with, and
    // the draw mode must be 0 on the style the lanes end up sharing.
    display->SetStyleAttribute(VCtrl::CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
    // One display goes through all the cases, so the lane count has to change from 1 to 2, back to
    // 1 and to 2 again as files replace each other.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = SoxHit(c.name, c.rate, c.channels, c.rate / 2);
        const VObjectRef<AudioFile> file = Load(path);
        ASSERT_TRUE(file);
        // Sox's own count (its synth does not always make the frames asked for).
        const long frames = TestTools::SoxFrames(path);
        ASSERT_EQ(static_cast<long>(file->GetNumberOfFrames()), frames);
        display->SetAudioFile(file);
        EXPECT_EQ(display->GetAudioFile().get(), file.get());
        const std::vector<WaveDisplayChannel*> lanes = Lanes(*display);
        ASSERT_EQ(lanes.size(), static_cast<size_t>(c.channels));
        // Stacked top to bottom, a pixel in from either side, no gap.
        const int laneHeight = height / c.channels;
        for (size_t i = 0; i < lanes.size(); ++i)
        {
            WaveDisplayChannel* lane = lanes[i];
            ASSERT_NE(lane, nullptr);
            EXPECT_EQ(lane->ID(), static_cast<int>(i));
            EXPECT_EQ(lane->GetDrawingCacheUID().StdString(), "Overviewc" + std::to_string(i));
            // The cast matters because the interface part of an object may lie at another address
            // than the object itself.
            EXPECT_EQ(lane->GetDelegate(), static_cast<IWaveDisplayChannelDelegate*>(display.get()));
            EXPECT_EQ(lane->GetAudioFile().get(), file.get());
            EXPECT_EQ(lane->GetChannelIndex(), static_cast<int>(i));
            EXPECT_TRUE(lane->IsDynamicCtrl());
            EXPECT_TRUE(lane->IsCenterLineHidden());
            EXPECT_FALSE(lane->IsEnabled());
            EXPECT_EQ(lane->GetStyle().get(), display->GetStyle().get()) << "the display's style, sheet colours too";
            // Lane positions are relative to the display, so its own offset of 10 does not appear.
            // The second stereo lane is at 1, 30 and measures 400 by 30.
            EXPECT_EQ(lane->GetRect(), TRect<int>(1, static_cast<int>(i) * laneHeight, width - 2, laneHeight));
        }
        // The same file again: the very same lanes.
        display->SetAudioFile(file);
        EXPECT_EQ(Lanes(*display), lanes);

        // Starting from -1, which is no valid answer, shows that the call wrote both values.
        double start = -1.0;
        double duration = -1.0;
        ASSERT_TRUE(display->GetDurationAndStartPosition(start, duration));
        EXPECT_EQ(start, 0.0);
        EXPECT_DOUBLE_EQ(duration, static_cast<double>(frames) / c.rate);
        // x -> time -> x is exact over the whole width; time -> x -> time
        // stays within the pixel the time falls in.
        const double pixel = duration / (width - 2);
        // Column 1 is time zero and column 401, one past the lane's last, is the file's end.
        for (int x = 1; x < width; ++x)
        {
            const double t = display->ConvertXToTime(x);
            EXPECT_NEAR(t, (x - 1) * pixel, 1e-12) << x;
            // Half a column is added to aim at the middle of the column's time span; exactly on
            // its edge, a rounding error could give the neighbour.
            EXPECT_EQ(display->ConvertTimeToX(t + pixel / 2), x) << x;
        }
        EXPECT_EQ(display->ConvertTimeToX(0.0), 1);
        EXPECT_EQ(display->ConvertTimeToX(duration), width - 1);
        // A column holds about 55 or 60 frames, so steps of 97 fall at varying places inside the
        // columns rather than always on an edge.
        for (int frame = 0; frame <= static_cast<int>(file->GetNumberOfFrames()); frame += 97)
        {
            const double t = frame / static_cast<double>(c.rate);
            EXPECT_LE(std::fabs(display->ConvertXToTime(display->ConvertTimeToX(t)) - t), pixel) << frame;
        }
        int s = 0, e = 0, ls = 0, le = 0;
        bool shown = false;
        EXPECT_FALSE(display->GetStartAndEndPositions(s, e, ls, le, shown)) << "no markers to shade";
    }
}

TEST_F(SimpleWaveDisplays, WithoutABufferOrAWidthThereIsNothingToShowAndNoScale)
{
    VObjectRef<SimpleWaveDisplay> display = MakeDisplay(300, 40);
    // Captures the display by reference, so each call checks its state at that moment: no lanes,
    // no duration, and zero from both conversions even for arguments that would lie inside a file.
    const auto nothing = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(display->GetChildAtIndex(0), nullptr);
        double start = -1.0;
        double duration = -1.0;
        EXPECT_FALSE(display->GetDurationAndStartPosition(start, duration));
        EXPECT_EQ(start, -1.0) << "left as it was";
        EXPECT_EQ(display->ConvertXToTime(150), 0.0);
        EXPECT_EQ(display->ConvertTimeToX(0.25), 0);
    };
    nothing("no file");

    // A stereo file's lanes go when a file without a buffer comes.
    const VObjectRef<AudioFile> stereo = Load(SoxHit("simple-none-stereo.wav", 48000, 2, 4800));
    display->SetAudioFile(stereo);
    ASSERT_EQ(Lanes(*display).size(), 2u);
    // The object exists and has a name but was never loaded, so the display must look for a buffer
    // and not just for a non-null file.
    VObjectRef<AudioFile> unloaded = VFoundation::MakeRef<AudioFile>();
    unloaded->SetFileName(SString("/missing/never-loaded.wav"));
    display->SetAudioFile(unloaded);
    nothing("a file without a buffer");
    display->SetAudioFile(VObjectRef<AudioFile>());
    EXPECT_FALSE(display->GetAudioFile());
    nothing("the file taken away");

    // Two pixels or less leave no column to divide the file over.
    display->SetAudioFile(stereo);
    for (const int width : {2, 1, 0})
    {
        display->SetRect(10, 10, width, 40);
        EXPECT_EQ(display->ConvertXToTime(1), 0.0) << width;
        EXPECT_EQ(display->ConvertTimeToX(0.05), 0) << width;
    }
    // A usable width has to return before the next checks, since without a scale both would give
    // 0. Converting a double beyond the range of int is undefined in C++, so the result must be
    // limited before the cast.
    display->SetRect(10, 10, 300, 40);
    EXPECT_EQ(display->ConvertTimeToX(1e300), std::numeric_limits<int>::max()) << "pinned, not wrapped";
    EXPECT_EQ(display->ConvertTimeToX(-1e300), std::numeric_limits<int>::min());
}

TEST_F(SimpleWaveDisplays, UpdateDisplayHasEveryLaneRecomputeAtItsNextDraw)
{
    VObjectRef<SimpleWaveDisplay> display = MakeDisplay(200, 60);
    display->SetAudioFile(Load(SoxHit("simple-update.wav", 48000, 2, 9600)));
    // The first drawing makes the lanes compute their points; before it the checks below would
    // have nothing to look at.
    ASSERT_TRUE(Picture());
    const std::vector<WaveDisplayChannel*> lanes = Lanes(*display);
    ASSERT_EQ(lanes.size(), 2u);
    for (WaveDisplayChannel* lane : lanes)
    {
        EXPECT_FALSE(lane->NeedsRecompute());
        EXPECT_EQ(lane->GetPointCount(), 197) << "a point a column of the 198-pixel lane";
    }
    // Only marks the lanes: the flag is still set when the call returns and clears with the next
    // drawing.
    display->UpdateDisplay();
    for (WaveDisplayChannel* lane : lanes) EXPECT_TRUE(lane->NeedsRecompute());
    ASSERT_TRUE(Picture());
    for (WaveDisplayChannel* lane : lanes) EXPECT_FALSE(lane->NeedsRecompute());
}

TEST_F(SimpleWaveDisplays, TheLanesDrawTheWholeFileWithoutACentreLine)
{
    // A width of 202 leaves lanes of 200 columns, and 4800 frames at 48000 last 0.1 seconds, so a
    // column stands for 0.0005 seconds.
    VObjectRef<SimpleWaveDisplay> display = MakeDisplay(202, 60);
    const VObjectRef<AudioFile> file = Load(SoxHit("simple-lines.wav", 48000, 2, 4800));
    display->SetAudioFile(file);
    const std::vector<WaveDisplayChannel*> lanes = Lanes(*display);
    ASSERT_EQ(lanes.size(), 2u);
    for (WaveDisplayChannel* lane : lanes)
    {
        // A fully opaque line colour lets the alpha tell the waveform's own lines from a centre
        // line, which would be half transparent.
        lane->SetStyleAttribute(WaveDisplayStyle::colLine, SColour(10, 200, 240, 255));
        RecordingGraphicsContext context;
        // The lane is drawn straight into the recorder, so the area to update is set by hand to
        // the whole lane in its own coordinates.
        context.SetLocalUpdateRect({0, 0, lane->Width(), lane->Height()});
        lane->DrawLayer(context, 0);
        // One shape per column pair (a quad, or a line when it is flat), none
        // of them the half-transparent centre line.
        const std::vector<RecordedCall> quads = CallsNamed(context, "DrawPolyLineSolid");
        const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
        // The lane has one point fewer than its 200 columns, and 199 points make 198 neighbouring
        // pairs. Quads and lines are added up because how many pairs are flat depends on the
        // audio.
        EXPECT_EQ(quads.size() + lines.size(), 198u);
        for (const RecordedCall& line : lines) EXPECT_EQ(line.colours[0].iAlpha(), 255);
        // The first column starts a pixel before the file (it reads 0); the
        // last ends on its final pixel.
        EXPECT_NEAR(display->ConvertXToTime(0), -0.1 / 200, 1e-12);
        // The point count is 199, and column 199 lies 198 columns after the file's start: 198
        // times 0.0005 is 0.099 seconds.
        EXPECT_NEAR(display->ConvertXToTime(lane->GetPointCount()), 0.1 * 198 / 200, 1e-12);
    }
}

} // namespace
