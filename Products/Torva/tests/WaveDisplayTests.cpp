// The zoomable waveform display: its class and internal controls, one lane
// per channel of sox files, the conversions and zoom operations over their
// edge cases, the same-file road as the host sees it, the zoom controls
// through the root and the setting, the render state on live resize and the
// cached layers, the playback cursor's strips, the tempo of the real
// instrument, and the pictures.
#include "SliceEditorTestSupport.h"

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "WaveDisplay.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayStyle.h"
#include "WaveDisplayZoomSlider.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using TorvaTest::RecordingWaveListener;
using TorvaTest::WaveLaneTest;
using VCtrl::CtrlEvent;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kRate = WaveTestFiles::kRate;

// The events the display tells its own listeners, in order.
struct EventLog : VCtrl::ICtrlListener
{
    // Keeps the id alone, in arrival order; sender and value are dropped, so a test can tell which
    // events came and in what order but not what they carried.
    void HandleControlEvent(const CtrlEvent& event) override { events.push_back(static_cast<int>(event.GetEventID())); }
    // Hands over the log and leaves it empty through the swap, so each call reports what happened
    // since the one before. A test must therefore call it after every step it wants to judge
    // apart.
    std::vector<int> Take()
    {
        std::vector<int> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<int> events;
};

// A display that counts the layers it draws, records what it invalidates and
// lets a test stand in for a marker drag.
class ProbedDisplay : public WaveDisplay
{
public:
    // Counts per layer number before forwarding. A layer taken from its cached image does not come
    // through here, which is how the cache test tells a drawn layer from a reused one.
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override
    {
        ++layerDraws[layer];
        WaveDisplay::DrawLayer(context, layer);
    }
    // A whole-display invalidation is logged as the display's bounds, so it can be compared with
    // the rectangles of the other overload. Both overloads still forward to the base class;
    // without that the root would have nothing to send to the host and SentRects would stay empty.
    void Invalidate() override
    {
        invalidated.push_back(GetBounds());
        WaveDisplay::Invalidate();
    }
    void Invalidate(int x, int y, int width, int height, VCtrl::Ctrl* sender) override
    {
        invalidated.emplace_back(x, y, width, height);
        WaveDisplay::Invalidate(x, y, width, height, sender);
    }
    using WaveDisplay::Invalidate;
    // Writes the protected member directly, with no press or move, so a test can hold the display
    // in the state of a drag for as long as it likes. The test must set kDragNone again itself.
    void SetDragElement(EDraggableElements element) { m_dragElement = element; }
    // The same swap as in EventLog: the list is empty afterwards. Tests call it once and ignore
    // the result to drop what their setup invalidated.
    std::vector<TRect<int>> TakeInvalidated()
    {
        std::vector<TRect<int>> taken;
        taken.swap(invalidated);
        return taken;
    }

    std::map<int, int> layerDraws;
    std::vector<TRect<int>> invalidated;
};

// A file of exactly that many silent frames in memory, as the sampler's
// takes are: no tool can write a file of rate 0 or of one frame that the
// loader would read.
VObjectRef<AudioFile> MemoryFile(uint32_t frames, unsigned channels = 1, float rate = 48000.0f)
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The
    // buffer is always initialised at 48000 and gets the requested rate in the next step, so a
    // rate of 0 does not pass through Init.
    EXPECT_TRUE(buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels, frames, 48000.0f, 32, false, 0, true));
    buffer->SetSampleRate(rate);
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    file->SetFileName(SString("/memory/take.wav"));
    file->SetAudioBuffer(buffer);
    return file;
}

// Fixture for the tests that need a display wired to a slider of its own. Place builds a new root,
// display and slider and puts them in the members, so a test may call it once per table row;
// references obtained from an earlier call must not be used after the next one.
class WaveDisplays : public WaveLaneTest
{
protected:
    static constexpr int kLeft = 10;
    static constexpr int kTop = 10;
    static constexpr int kWidth = 600;
    // The timeline and the marker strip take 15 rows each, which leaves 230 - 30 = 200 rows for
    // the lanes.
    static constexpr int kHeight = 230; // a wave area of 600 x 200
    static constexpr int kSliderHeight = 20;
    static constexpr const char* kKey = "wd";

    // The display at (10, 10) with its zoom slider under it, as wide.
    ProbedDisplay& Place(int width = kWidth, int height = kHeight)
    {
        // With the default size the root is 620 x 310: a margin of 10 on both sides, the slider at
        // y 250 to 270, and below it room for the row of buttons that the zoom button test puts at
        // y 274.
        VCtrl::CtrlRoot& root = MakeRoot(width + 2 * kLeft, height + kSliderHeight + 3 * kTop + 30);
        m_display = VFoundation::MakeRef<ProbedDisplay>();
        m_display->SetDrawingCacheUID(SString(kKey));
        m_display->Init(1, TRect<int>(kLeft, kTop, width, height), &root);
        // The mask names both the general custom event, sent when the view changes, and the event
        // of the zoom mode group. Listening starts after Init, so the log holds nothing from the
        // setup before it.
        m_display->AddListener(&m_events, CtrlEvent::eCustom | WaveDisplay::kZoomModeChangedEvent);
        m_slider = WaveDisplayZoomSlider::NewTyped();
        m_slider->Init(2, TRect<int>(kLeft, kTop + height + kTop, width, kSliderHeight), &root);
        // From here the display takes its visible range from this slider instead of the private
        // one it was made with, so moving m_slider moves the view.
        m_display->SetScrollBar(m_slider);
        return *m_display;
    }
    // Both arguments are fractions of the whole file: View(0.25, 0.5) on four seconds shows 1 s to
    // 3 s.
    void View(float start, float size) { m_slider->UpdateToMatchStartPercentageAndSize(start, size); }
    // The root's rectangles sent to the host at the next tick, in root
    // coordinates.
    std::vector<TRect<int>> SentRects()
    {
        // Invalidations wait in the root until a tick, so nothing can be read from the host view
        // before this call. Calling SentRects and ignoring the result flushes whatever is pending,
        // which the tests do before the step they judge.
        m_root->ATC_Tick();
        std::vector<TRect<int>> rects;
        for (const VCtrl::GraphicsRect& host : m_view.TakeRects())
            rects.push_back(VCtrl::TestSupport::HeadlessHostView::RootRectForHostRect(
                host, 1.0f, TSize(m_root->Width(), m_root->Height())));
        return rects;
    }

    using TSize = VCtrl::TSize<int>;
    VObjectRef<ProbedDisplay> m_display;
    VObjectRef<WaveDisplayZoomSlider> m_slider;
    EventLog m_events;
};

// Makes the display through the class registry, then reads its state in three stages: before it
// has a rectangle, after its first one, and after a second one that must reuse the controls of the
// first.
TEST_F(WaveDisplays, IsMadeByNameWithHiddenInternalControlsAndThePartnersOfItsMarkers)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("WaveDisplay");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, WaveDisplay::TheClass());
    EXPECT_STREQ(cls->Parent()->Name(), "CtrlPanel");
    VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    // Has to stop the test on failure: the static_cast that follows is undefined for an object of
    // another class.
    ASSERT_TRUE(made && made->IsKindOfClass(WaveDisplay::TheClass()));
    auto& display = static_cast<WaveDisplay&>(*made);

    EXPECT_EQ(display.GetStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayStyle")));
    EXPECT_TRUE(display.GetStyle()->IsKindOfClass(WaveDisplayStyle::TheClass()));
    EXPECT_EQ(display.GetDisplayListener(), nullptr);
    EXPECT_EQ(display.GetDelegate(), nullptr);
    EXPECT_FALSE(display.GetAudioFile());
    EXPECT_FALSE(display.IsInSamplingMode());
    EXPECT_EQ(display.GetWaveAreaRect(), TRect<int>());
    EXPECT_FALSE(display.IsCursorShown());
    // -1 stands for no position, in frames here and in columns on the line after; 0 could not,
    // since it is a real frame.
    EXPECT_EQ(display.GetPlaybackPosition(), -1.0);
    EXPECT_EQ(display.GetCursorColumn(), -1);
    EXPECT_FALSE(display.AreStartAndEndMarkersShown());
    EXPECT_FALSE(display.AreLoopMarkersShown());
    EXPECT_EQ(display.GetDragElement(), WaveDisplay::kDragNone);
    EXPECT_TRUE(display.IsTimelineInBeats());
    EXPECT_EQ(display.GetTempo(), 120.0) << "no delegate";
    EXPECT_EQ(display.GetLanes().Count(), 0u);
    EXPECT_STREQ(VFoundation::VObjectArrayTmpl<WaveDisplayChannel>::TheClass()->Name(),
                 "VObjectArray_WaveDisplayChannel");

    // The internal controls: disabled, not yet placed; the private slider
    // shows the whole file and never enters the tree.
    ASSERT_TRUE(display.GetLanesScrollView() && display.GetLanesPanel() && display.GetZoomSlider());
    EXPECT_FALSE(display.GetLanesScrollView()->IsEnabled());
    EXPECT_FALSE(display.GetLanesPanel()->IsEnabled());
    EXPECT_EQ(display.GetLanesScrollView()->GetParent(), nullptr);
    EXPECT_EQ(display.GetZoomSlider()->GetParent(), nullptr);
    EXPECT_EQ(display.GetZoomSlider()->GetStart(), 0.0f);
    EXPECT_EQ(display.GetZoomSlider()->GetVisibleSize(), 1.0f);
    EXPECT_EQ(display.ChildCtrlCount(), 0u);

    // The first rectangle is what places the inner controls. Of 200 rows the two strips take 30,
    // so the wave area starts at row 30 and has 170.
    display.SetRect(0, 0, 500, 200);
    EXPECT_EQ(display.GetTimelineRect(), TRect<int>(0, 0, 500, 15));
    EXPECT_EQ(display.GetMarkerStripRect(), TRect<int>(0, 15, 500, 15));
    EXPECT_EQ(display.GetWaveAreaRect(), TRect<int>(0, 30, 500, 170));
    EXPECT_EQ(display.GetLanesScrollView()->GetParent(), &display);
    EXPECT_EQ(display.GetLanesScrollView()->GetRect(), TRect<int>(0, 30, 500, 170));
    EXPECT_EQ(display.GetLanesPanel()->GetParent(), display.GetLanesScrollView().get());
    // The panel sits inside the scroll view, so its origin is (0, 0) and not (0, 30).
    EXPECT_EQ(display.GetLanesPanel()->GetRect(), TRect<int>(0, 0, 500, 170));
    EXPECT_EQ(display.GetLanesScrollView()->GetScrollingControl(), display.GetLanesPanel().get());
    EXPECT_EQ(display.ChildCtrlCount(), 1u) << "the scroll view only";
    // A second size must resize the same panel and leave it as the scrolling control; 100 rows
    // less 30 give 70.
    display.SetRect(0, 0, 300, 100);
    EXPECT_EQ(display.GetLanesPanel()->GetRect(), TRect<int>(0, 0, 300, 70));
    EXPECT_EQ(display.GetLanesScrollView()->GetScrollingControl(), display.GetLanesPanel().get());

    using E = WaveDisplay::EDraggableElements;
    // The relation runs both ways, start with end and loop start with loop end, and kDragNone is
    // its own partner, so a caller needs no special case when nothing is dragged.
    const std::array<std::pair<E, E>, 5> partners = {{{WaveDisplay::kDragNone, WaveDisplay::kDragNone},
                                                      {WaveDisplay::kDragStartMarker, WaveDisplay::kDragEndMarker},
                                                      {WaveDisplay::kDragEndMarker, WaveDisplay::kDragStartMarker},
                                                      {WaveDisplay::kDragLoopStartMarker, WaveDisplay::kDragLoopEndMarker},
                                                      {WaveDisplay::kDragLoopEndMarker, WaveDisplay::kDragLoopStartMarker}}};
    for (const auto& [element, partner] : partners) EXPECT_EQ(WaveDisplay::GetPartner(element), partner) << element;
}

// One lane per channel, heights by integer division, each on the display's
// delegate, style and key; the centre line only for two channels.
TEST_F(WaveDisplays, SoxFilesOfOneTwoAndFourChannelsGiveThatManyLanesAndOnlyStereoAMiddleLine)
{
    struct Case
    {
        const char* what;
        std::string path;
        unsigned lanes;
        bool centreLine;
    };
    const Case cases[] = {
        {"mono hit", WaveTestFiles::DrumHit("wd-mono.wav", 24000), 1, false},
        {"stereo", WaveTestFiles::Sines("wd-stereo.wav", 24000, {220.0, 330.0}), 2, true},
        {"four channels", WaveTestFiles::Sines("wd-quad.wav", 24000, {110.0, 220.0, 330.0, 440.0}), 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An odd number of rows makes the integer division show. One lane gets 201 rows, two get
        // 100 each and four get 50 each, so with two or four lanes the last row of the area
        // belongs to none of them.
        WaveDisplay& display = Place(kWidth, 231); // 201 rows: 201 / n
        const VObjectRef<AudioFile> file = Load(c.path);
        ASSERT_TRUE(file);
        display.SetAudioFile(file);
        ASSERT_EQ(display.GetLanes().Count(), c.lanes);
        EXPECT_EQ(display.GetLanesPanel()->ChildCtrlCount(), c.lanes);
        const int height = 201 / static_cast<int>(c.lanes);
        for (unsigned i = 0; i < c.lanes; ++i)
        {
            const WaveDisplayChannel& lane = *display.GetLanes()[i];
            const int n = static_cast<int>(c.lanes);
            EXPECT_EQ(lane.GetRect(), TRect<int>(0, static_cast<int>(i) * height, kWidth, height)) << i;
            EXPECT_EQ(lane.GetParent(), display.GetLanesPanel().get());
            // The cast picks the interface part of the display, whose address may differ from that
            // of the display itself under multiple inheritance.
            EXPECT_EQ(lane.GetDelegate(), static_cast<IWaveDisplayChannelDelegate*>(&display));
            EXPECT_EQ(lane.GetStyle(), display.GetStyle());
            // The lane's key is the display's key, the letter c and the channel number, such as
            // wdc0 and wdc1. Two lanes with one key would share cached images.
            EXPECT_EQ(lane.GetDrawingCacheUID().StdString(), std::string(kKey) + "c" + std::to_string(i));
            EXPECT_EQ(lane.GetChannelIndex(), static_cast<int>(i));
            EXPECT_EQ(lane.GetAudioFile().get(), file.get());
            EXPECT_TRUE(lane.IsDynamicCtrl());
            // Each lane covers the part from i / n to (i + 1) / n of the panel: lane 1 of four
            // runs from 0.25 to 0.5. With 1, 2 and 4 lanes these shares are exact in a float,
            // which is why the test can compare them for equality.
            const float share = 1.0f / static_cast<float>(n);
            using Info = VCtrl::Ctrl::AxisResizeInfo;
            EXPECT_EQ(lane.GetAxisResizeMode(VCtrl::Ctrl::Top), (Info{VCtrl::Ctrl::Relative, i * share}));
            EXPECT_EQ(lane.GetAxisResizeMode(VCtrl::Ctrl::Left), (Info{VCtrl::Ctrl::FixedNear, 0.0f}));
            EXPECT_EQ(lane.GetAxisResizeMode(VCtrl::Ctrl::Bottom), (Info{VCtrl::Ctrl::Relative, (i + 1) * share}));
            EXPECT_EQ(lane.GetAxisResizeMode(VCtrl::Ctrl::Right), (Info{VCtrl::Ctrl::FixedNear, 0.0f}));
        }
        // The markers show the whole file, the loop its region, all hidden.
        EXPECT_EQ(display.GetStartMarker(), 0u);
        // The end marker is exclusive: for 24000 frames it stands at 24000, one past the last
        // frame, 23999.
        EXPECT_EQ(display.GetEndMarker(), 24000u);
        EXPECT_EQ(display.GetLoopStartMarker(), file->GetRegion().GetStartSample());
        EXPECT_EQ(display.GetLoopEndMarker(), file->GetRegion().GetEndSample());
        EXPECT_FALSE(display.GetZeroCrossings().empty());
        // The handle may shrink to one frame per pixel of the slider and no further: 600 / 24000 =
        // 0.025 of the file.
        EXPECT_FLOAT_EQ(m_slider->GetMinHandleProportion(), static_cast<float>(kWidth) / 24000.0f);

        RecordingGraphicsContext context;
        // The recorder stands in for a real context, so the area to redraw has to be given by
        // hand; here it is the whole display.
        context.SetLocalUpdateRect(display.GetBounds());
        display.DrawLayer(context, 4);
        const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
        if (!c.centreLine)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // The middle line is on row 130: 30 rows of strips plus the 100 rows of the first lane,
        // which is where the second lane begins. The count is asserted because the checks below
        // index the first call.
        ASSERT_EQ(lines.size(), 1u);
        // The context centres a 1-pixel line on the pixel row.
    EXPECT_EQ(lines[0].args, (std::vector<float>{0.5f, 130.5f, kWidth + 0.5f, 130.5f}));
        EXPECT_EQ(lines[0].lineWidth, 1.0f);
        EXPECT_EQ(lines[0].lineStyle, VCtrl::GraphicsContext::kLineStyleDashed);
        EXPECT_EQ(lines[0].colours[0], VCtrl::CtrlStyle::GetColour(&display, WaveDisplayStyle::colCenterLine,
                                                                   SColour(VCtrl::VColour::Pink())));
    }
}

TEST_F(WaveDisplays, ANewFileMakesNewLanesTheSameKeepsThemAndAMonoTakeAfterAStereoOneHasOneLane)
{
    WaveDisplay& display = Place();
    const VObjectRef<AudioFile> stereo = Load(WaveTestFiles::Sines("wd-take-stereo.wav", 9600, {220.0, 330.0}));
    const VObjectRef<AudioFile> other = Load(WaveTestFiles::Sines("wd-other-stereo.wav", 9600, {110.0, 165.0}));
    const VObjectRef<AudioFile> mono = Load(WaveTestFiles::DrumHit("wd-take-mono.wav", 4800));
    ASSERT_TRUE(stereo && other && mono);

    display.SetAudioFile(stereo);
    // Holding a reference keeps the old lane alive after the display has let go of it. Otherwise a
    // new lane could be allocated at the same address and the comparison below would mean nothing.
    const VObjectRef<WaveDisplayChannel> first = display.GetLanes()[0];
    display.SetAudioFile(stereo);
    EXPECT_EQ(display.GetLanes()[0].get(), first.get()) << "the same file keeps its lanes";
    display.SetAudioFile(other);
    ASSERT_EQ(display.GetLanes().Count(), 2u);
    EXPECT_NE(display.GetLanes()[0].get(), first.get()) << "a new file, new lanes";
    // An old lane must also be taken out of the panel, or it would still be drawn beneath the new
    // ones.
    EXPECT_EQ(first->GetParent(), nullptr);

    // The sampler's one display file: the next take's samples come into the
    // same object.
    display.SetAudioFile(stereo);
    ASSERT_EQ(display.GetLanes().Count(), 2u);
    // The pointer the display holds stays the same while its content goes from two channels to
    // one. Comparing file objects is thus not enough to decide that the lanes can be kept; the
    // channel count has to be looked at as well.
    stereo->Swap(*mono); // the object holds the mono take now
    ASSERT_EQ(stereo->GetAudioBuffer()->GetChannelCount(), 1u);
    display.SetAudioFile(stereo);
    ASSERT_EQ(display.GetLanes().Count(), 1u) << "no flat second lane";
    EXPECT_EQ(display.GetLanes()[0]->GetRect(), TRect<int>(0, 0, kWidth, 200));
    EXPECT_EQ(display.GetLanesPanel()->ChildCtrlCount(), 1u);
    EXPECT_EQ(display.GetEndMarker(), 4800u);

    // An empty reference is a valid argument and means no file: lanes, panel children, markers and
    // layer list all go back to nothing.
    display.SetAudioFile(VObjectRef<AudioFile>());
    EXPECT_EQ(display.GetLanes().Count(), 0u);
    EXPECT_EQ(display.GetLanesPanel()->ChildCtrlCount(), 0u);
    EXPECT_EQ(display.GetEndMarker(), 0u);
    EXPECT_TRUE(display.GetLayerStateInfo().empty());
}

// The Part's edge cases of the visible range and the conversions, one row
// each; W is the wave area's width.
TEST_F(WaveDisplays, ConversionsFollowTheVisibleRangeAndAnswerZeroWithoutOne)
{
    // The first and last column of the area are margins of the mapping: a time t lands on (t -
    // start) / duration * (W - 2) + 1, so with W = 600 the visible range spans columns 1 to 599.
    constexpr int W = kWidth;
    const VObjectRef<AudioFile> four = Load(WaveTestFiles::Silence("wd-four-seconds.wav", 4 * kRate));
    ASSERT_TRUE(four);
    struct Case
    {
        const char* what;
        float start, size;
        bool sampling;
        double seconds;
        int column;
    };
    // Worked for two rows. With start 0.25 and size 0.5 the view is 1 s to 3 s, so 0.5 s gives
    // -0.25 * 598 + 1 = -148.5 and is cut to -148, not rounded down to -149. In the last row the
    // formula gives 2.9 + 1 = 3.9, cut to column 3. Times outside the view keep their off-screen
    // column and are not clamped.
    const Case cases[] = {
        {"a quarter in, half the file: 1.0 s is column 1", 0.25f, 0.5f, false, 1.0, 1},
        {"3.0 s is column W - 1", 0.25f, 0.5f, false, 3.0, W - 1},
        {"before the view: at or below 0", 0.25f, 0.5f, false, 0.5, static_cast<int>(598.0 * -0.25 + 1.0)},
        {"the whole file: 4 s at W - 1", 0.0f, 1.0f, false, 4.0, W - 1},
        {"sampling mode shows the whole file whatever the slider", 0.25f, 0.5f, true, 4.0, W - 1},
        {"sampling mode: 0 s at column 1", 0.25f, 0.5f, true, 0.0, 1},
        {"truncated toward zero", 0.0f, 1.0f, false, 4.0 * 2.9 / 598.0, 3},
    };
    WaveDisplay& display = Place();
    display.SetAudioFile(four);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        View(c.start, c.size);
        display.SetSamplingMode(c.sampling);
        EXPECT_EQ(display.ConvertTimeToX(c.seconds), c.column);
        double start = -1.0;
        // Starting both results at -1 makes a call that returns true without filling them in fail
        // the comparisons below.
        double duration = -1.0;
        ASSERT_TRUE(display.GetDurationAndStartPosition(start, duration));
        // The expected value is multiplied in float and widened afterwards. The fractions used
        // here are exact in both types, so plain equality holds.
        EXPECT_EQ(start, c.sampling ? 0.0 : static_cast<double>(c.start * 4.0f));
        EXPECT_EQ(duration, c.sampling ? 4.0 : static_cast<double>(4.0f * c.size));
        // Frames and seconds must go through the same mapping, so that a marker given in frames
        // and a time line given in seconds meet in one column.
        EXPECT_EQ(display.ConvertSamplePositionToX(0), display.ConvertTimeToX(0.0));
        // The frame under any column lies within the file, even off the area.
        for (const int x : {-50, 0, 1, W / 2, W - 1, W, W + 500})
            EXPECT_LE(display.ConvertXToSamplePosition(x), 4u * kRate - 1u) << x;
    }
    display.SetSamplingMode(false);
    View(0.25f, 0.5f);
    // From column to frame the result is clamped, unlike the way from time to column: far left
    // gives frame 0 and far right the last frame, one less than the frame count.
    EXPECT_EQ(display.ConvertXToSamplePosition(-100000), 0u);
    EXPECT_EQ(display.ConvertXToSamplePosition(100000), 4u * kRate - 1u);
    // The inverse of the first two table rows: column 1 is the start of the view and column W - 1
    // its end.
    EXPECT_DOUBLE_EQ(display.ConvertXToTime(1), 1.0);
    EXPECT_DOUBLE_EQ(display.ConvertXToTime(W - 1), 3.0);

    // x -> frame -> x stays in its column over the whole width, zoomed in and
    // out (a column holds more than one frame in both).
    for (const auto& [start, size] : {std::pair{0.0f, 1.0f}, std::pair{0.3f, 0.01f}})
    {
        View(start, size);
        for (int x = 1; x < W; ++x)
        {
            const int back = display.ConvertSamplePositionToX(display.ConvertXToSamplePosition(x));
            // One column of tolerance, because both directions cut off the fraction and the way
            // back may end just short of the column it set out from.
            EXPECT_LE(std::abs(back - x), 1) << "x " << x << " size " << size;
        }
    }

    // Without a visible range every conversion answers 0: no file, no slider,
    // a rate of 0, a wave area of 2 pixels.
    struct Empty
    {
        const char* what;
        // Starts from a display that works with the four-second file and takes away one condition,
        // so each row tests one guard.
        std::function<void(WaveDisplay&)> make;
        // What GetDurationAndStartPosition answers. The last three rows still return true although
        // every conversion gives 0, so a true result does not promise that a conversion is
        // possible; the conversions need guards of their own, for instance against W - 2 = 0 when
        // the area is 2 pixels wide.
        bool range;
    };
    const Empty empties[] = {
        {"no file", [](WaveDisplay& d) { d.SetAudioFile(VObjectRef<AudioFile>()); }, false},
        {"no slider", [](WaveDisplay& d) { d.SetScrollBar(VObjectRef<WaveDisplayZoomSlider>()); }, false},
        {"a rate of 0", [](WaveDisplay& d) { d.SetAudioFile(MemoryFile(48000, 1, 0.0f)); }, true},
        {"a wave area 2 pixels wide", [](WaveDisplay& d) { d.SetRect(0, 0, 2, 100); }, true},
        {"an empty buffer", [](WaveDisplay& d) { d.SetAudioFile(MemoryFile(0)); }, true},
    };
    for (const Empty& e : empties)
    {
        SCOPED_TRACE(e.what);
        // A fresh display for each row, since the row before left its display without a file, a
        // slider or a usable width.
        WaveDisplay& d = Place();
        d.SetAudioFile(four);
        e.make(d);
        double start = 0.0;
        double duration = 0.0;
        EXPECT_EQ(d.GetDurationAndStartPosition(start, duration), e.range);
        for (const int x : {-5, 0, 1, 300, 599})
        {
            EXPECT_EQ(d.ConvertXToTime(x), 0.0);
            EXPECT_EQ(d.ConvertXToSamplePosition(x), 0u);
        }
        // The time of 1e300 is there because a column computed from it would not fit an int, and
        // such a cast is undefined; the answer has to be 0 before any cast.
        for (const double t : {-1.0, 0.0, 1.0, 1e300})
        {
            EXPECT_EQ(d.ConvertTimeToX(t), 0);
            // Casting -1.0 or 1e300 to unsigned would be undefined in the test itself, so these
            // become frame 0 and of the listed times 1.0 alone is turned into a frame number other
            // than 0.
            EXPECT_EQ(d.ConvertSamplePositionToX(static_cast<unsigned>(t > 0.0 && t < 10.0 ? t * kRate : 0)), 0);
        }
        d.SetPlaybackPosition(100.0);
        // Two answers are accepted: -1, the column of a cursor that was not placed, and 0, the
        // result of a conversion without a range.
        EXPECT_LE(d.GetCursorColumn(), 0);
    }
}

// The zoom operations, one row each: the slider's values after the call and
// whether the display redrew (the lanes were told to recompute).
TEST_F(WaveDisplays, ZoomOperationsSetTheSliderAsThePartSaysAndRedrawOnlyOnAChange)
{
    // 100001 frames make the last frame number exactly 100000, which keeps the expected fractions
    // below easy to read.
    const VObjectRef<AudioFile> long_ = Load(WaveTestFiles::Silence("wd-100001.wav", 100001));
    // With a single frame the divisor frames - 1 is 0, so the marker zooms must take another way
    // and show the whole file.
    const VObjectRef<AudioFile> shortFile = MemoryFile(1);
    ASSERT_TRUE(long_);
    struct Case
    {
        const char* what;
        VObjectRef<AudioFile> file;
        float start, size;                                 // the slider before
        std::function<void(WaveDisplay&)> markers, zoom;
        float wantStart, wantSize;
        bool redraws;
    };
    const auto none = [](WaveDisplay&) {};
    // Builds a step that sets both markers silently, with false as the redraw argument, so that
    // the redraw judged later comes from the zoom alone.
    const auto markers = [](unsigned s, unsigned e) {
        return [s, e](WaveDisplay& d) {
            d.SetStartMarkerPosition(s, false);
            d.SetEndMarkerPosition(e, false);
        };
    };
    const auto both = [](WaveDisplay& d) { d.DoZoomToStartAndEndMarkers(); };
    const auto startZoom = [](WaveDisplay& d) { d.DoZoomToStartMarker(); };
    const auto endZoom = [](WaveDisplay& d) { d.DoZoomToEndMarker(); };
    const auto zoomIn = [](float f, float a) { return [f, a](WaveDisplay& d) { d.ZoomIn(f, a); }; };
    // The marker zooms divide frames by the last frame number, not by the frame count. Markers
    // 10000 and 20000 start the view at 10000 - 500 - 1 = 9499 and make it 10000 + 2 * 500 = 11000
    // long, so the slider goes to 0.09499 and 0.11. With the start marker at 0 there is no room on
    // the left, and the length is 20500.
    const float L1 = 100000.0f;
    // Zooming to one marker shows a hundredth, 1000 frames, with the marker in the middle: 50000 -
    // 500 - 1 = 49499. ZoomIn divides the size by the factor and moves the start by the size lost
    // times the anchor: from 0 and 1, factor 2 and anchor 0.5 give 0 + 0.5 * 0.5 = 0.25. Halving
    // 0.007 would give 0.0035, below the floor 600 / 100001, about 0.006, so the floor is used for
    // the size and for the shift of the start too.
    const Case cases[] = {
        {"both markers over the whole file", long_, 0.3f, 0.2f, markers(0, 100001), both, 0.0f, 1.0f, true},
        {"the whole file already shown: no change", long_, 0.0f, 1.0f, markers(0, 100001), both, 0.0f, 1.0f, false},
        {"markers 10000 and 20000 leave 500 frames either side", long_, 0.0f, 1.0f, markers(10000, 20000), both,
         9499.0f / L1, 11000.0f / L1, true},
        {"a start marker of 0 starts the view at 0", long_, 0.5f, 0.1f, markers(0, 20000), both, 0.0f, 20500.0f / L1,
         true},
        {"the start marker at the centre of a hundredth", long_, 0.0f, 1.0f, markers(50000, 60000), startZoom,
         (50000.0f - 500.0f - 1.0f) / L1, 0.01f, true},
        {"a start marker in the first half percent starts at 0", long_, 0.5f, 1.0f, markers(300, 60000), startZoom,
         0.0f, 0.01f, true},
        {"the end marker at the centre of a hundredth", long_, 0.0f, 1.0f, markers(0, 60000), endZoom,
         (60000.0f - 500.0f - 1.0f) / L1, 0.01f, true},
        {"an end marker in the first half percent starts at 0", long_, 0.5f, 1.0f, markers(0, 200), endZoom, 0.0f,
         0.01f, true},
        {"ZoomIn 2 around the centre", long_, 0.0f, 1.0f, none, zoomIn(2.0f, 0.5f), 0.25f, 0.5f, true},
        {"ZoomIn 2 anchored left", long_, 0.0f, 1.0f, none, zoomIn(2.0f, 0.0f), 0.0f, 0.5f, true},
        {"ZoomIn 2 anchored right", long_, 0.0f, 1.0f, none, zoomIn(2.0f, 1.0f), 0.5f, 0.5f, true},
        {"ZoomIn 0.5 out again", long_, 0.25f, 0.5f, none, zoomIn(0.5f, 0.5f), 0.0f, 1.0f, true},
        {"ZoomIn stops at one frame per pixel of the slider", long_, 0.5f, 0.007f, none, zoomIn(2.0f, 0.5f),
         0.5f + (0.007f - 600.0f / 100001.0f) * 0.5f, 600.0f / 100001.0f, true},
        {"ZoomIn 1 changes nothing", long_, 0.25f, 0.5f, none, zoomIn(1.0f, 0.5f), 0.25f, 0.5f, false},
        {"ZoomIn 0 changes nothing", long_, 0.25f, 0.5f, none, zoomIn(0.0f, 0.5f), 0.25f, 0.5f, false},
        {"a one-frame file: the slider only", shortFile, 0.25f, 0.5f, none, both, 0.0f, 1.0f, false},
        {"a one-frame file, start zoom", shortFile, 0.25f, 0.5f, none, startZoom, 0.0f, 1.0f, false},
        {"a one-frame file, end zoom", shortFile, 0.25f, 0.5f, none, endZoom, 0.0f, 1.0f, false},
        {"no file: back to the whole file", VObjectRef<AudioFile>(), 0.25f, 0.5f, none, both, 0.0f, 1.0f, false},
        {"no file: ZoomIn does nothing", VObjectRef<AudioFile>(), 0.25f, 0.5f, none, zoomIn(2.0f, 0.5f), 0.25f, 0.5f,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbedDisplay& display = Place();
        display.SetAudioFile(c.file);
        // A one-frame file would raise the slider's minimum to the whole bar.
        if (c.file && c.file->GetNumberOfFrames() < 2) m_slider->SetMinHandleProportion(0.0f);
        // Markers go after the file, because loading sets them to the whole file, and before View,
        // so that the slider holds the row's values when the zoom is called.
        c.markers(display);
        View(c.start, c.size);
        RecordingGraphicsContext drawn;
        // Drawing clears the lanes' request to recompute, which loading has set. Without it
        // NeedsRecompute would be true in every row, whether the zoom changed something or not.
        for (const VObjectRef<WaveDisplayChannel>& lane : display.GetLanes()) lane->Draw(drawn);
        display.TakeInvalidated();
        c.zoom(display);
        EXPECT_FLOAT_EQ(m_slider->GetStart(), c.wantStart);
        EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), c.wantSize);
        // The first lane stands for all of them; without lanes the expression is false and does
        // not index an empty array.
        const bool recomputed = !display.GetLanes().IsEmpty() && display.GetLanes()[0]->NeedsRecompute();
        EXPECT_EQ(!display.TakeInvalidated().empty(), c.redraws);
        if (c.file && c.file->GetNumberOfFrames() > 1)
        {
            EXPECT_EQ(recomputed, c.redraws);
        }
    }

    // DoResetZoom always refreshes.
    ProbedDisplay& display = Place();
    display.SetAudioFile(long_);
    display.TakeInvalidated();
    // No View call came before, so the slider is still at the whole file and its values do not
    // change. The refresh is expected all the same, unlike in the second row of the table.
    display.DoResetZoom();
    EXPECT_FALSE(display.TakeInvalidated().empty());
    EXPECT_EQ(m_slider->GetVisibleSize(), 1.0f);
}

// What reaches the host: nothing when the same file comes again unchanged,
// one invalidation of the whole display after a marker moved.
TEST_F(WaveDisplays, TheSameFileAgainSendsTheHostNothingUnlessAMarkerMoved)
{
    WaveDisplay& display = Place();
    const VObjectRef<AudioFile> file = Load(WaveTestFiles::Sines("wd-same.wav", 48000, {220.0, 330.0}));
    ASSERT_TRUE(file);
    display.SetAudioFile(file);
    // Sends and drops the redraws caused by the setup, so the next call shows the effect of the
    // second SetAudioFile alone.
    SentRects();
    // Relative to the root, since SentRects converts the host's rectangles back to root
    // coordinates.
    const TRect<int> whole(kLeft, kTop, kWidth, kHeight);

    display.SetAudioFile(file);
    EXPECT_TRUE(SentRects().empty()) << "nothing changed";

    // The false stores the marker without a redraw. The change shows up later, when the same file
    // is set again: the marker at 30000 differs from the file's end at 48000, so it is put back
    // and the display redrawn once.
    display.SetEndMarkerPosition(30000, false);
    EXPECT_TRUE(SentRects().empty()) << "a silent marker set";
    display.SetAudioFile(file);
    EXPECT_EQ(SentRects(), (std::vector<TRect<int>>{whole}));
    EXPECT_EQ(display.GetEndMarker(), 48000u) << "back to the whole file";
    // Now the markers already agree with the file, so setting it a third time must be free of any
    // redraw.
    display.SetAudioFile(file);
    EXPECT_TRUE(SentRects().empty());

    // A marker change that redraws drops only the marker strip.
    display.SetStartMarkerPosition(100, true);
    EXPECT_EQ(SentRects(), (std::vector<TRect<int>>{TRect<int>(kLeft, kTop + 15, kWidth, 15)}));

    // No file or no buffer: the markers go to 0 without a redraw.
    display.SetAudioFile(VObjectRef<AudioFile>());
    // Flushes the redraw that removing the file causes. The markers set next, 5 and 7, are there
    // to prove that a second call without a file puts them back to 0 quietly.
    SentRects();
    display.SetStartMarkerPosition(5, false);
    display.SetLoopEndMarkerPosition(7, false);
    display.SetAudioFile(VObjectRef<AudioFile>());
    EXPECT_TRUE(SentRects().empty());
    EXPECT_EQ(display.GetStartMarker(), 0u);
    EXPECT_EQ(display.GetLoopEndMarker(), 0u);
}

// The zoom buttons and the mode group as the user clicks them, the setting
// behind the group, and the auto-zoom held back during a marker drag.
TEST_F(WaveDisplays, ZoomButtonsAndTheModeGroupDriveTheSliderAndTheSetting)
{
    ProbedDisplay& display = Place();
    VCtrl::CtrlRoot& root = *m_root;
    const VObjectRef<VCtrl::CtrlStyle> buttonStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("DefaultButtonStyle"));
    // Buttons take coordinates relative to their parent: root coordinates for the two zoom
    // buttons, the group's for the mode buttons. The caller may drop the returned reference, as
    // the second group at the end of the test does, since the parent holds its children.
    const auto button = [&](int x, int y, VCtrl::Ctrl* parent, int id) {
        VObjectRef<VCtrl::CtrlButton> b = VCtrl::CtrlButton::NewTyped();
        b->SetStyle(buttonStyle);
        b->Init(id, TRect<int>(x, y, 20, 16), parent);
        return b;
    };
    const int row = kTop + kHeight + kTop + kSliderHeight + 4;
    const VObjectRef<VCtrl::CtrlButton> zoomIn = button(kLeft, row, &root, 10);
    const VObjectRef<VCtrl::CtrlButton> zoomOut = button(kLeft + 30, row, &root, 11);
    display.SetZoomButtons(zoomIn, zoomOut);
    // Long enough that the floor of one frame per slider pixel is a handle
    // of 20 pixels.
    constexpr int L = 8 * kRate;
    const VObjectRef<AudioFile> file = Load(WaveTestFiles::Silence("wd-zoom.wav", L));
    ASSERT_TRUE(file);
    display.SetAudioFile(file);
    RootDriver drive(root);

    // In by halves while the handle is wider than 20 pixels, down to the
    // floor of one frame per slider pixel; out again enables the button.
    float size = 1.0f;
    int clicks = 0;
    // The limit of 20 clicks ends the loop if the button is never disabled; the check after the
    // loop then reports it.
    while (zoomIn->IsEnabled() && clicks < 20)
    {
        drive.ClickOn(*zoomIn);
        ++clicks;
        // The expected size follows the same rule as ZoomIn: 1, 0.5, 0.25 and so on, until half of
        // the last size would fall below one frame per slider pixel.
        size = std::max(size / 2.0f, static_cast<float>(kWidth) / static_cast<float>(L));
        EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), size) << clicks;
        // The handle is measured after the click, so the button goes grey in the same step in
        // which the handle reaches 20 pixels, not at the next click.
        EXPECT_EQ(zoomIn->IsEnabled(), m_slider->GetHandleRect().width > 20) << clicks;
        // One event per click, although a zoom changes both the start and the size of the view.
        EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
    }
    EXPECT_LT(clicks, 20);
    EXPECT_FALSE(zoomIn->IsEnabled());
    drive.ClickOn(*zoomIn);
    EXPECT_TRUE(m_events.Take().empty()) << "a disabled button does nothing";
    drive.ClickOn(*zoomOut);
    EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), size * 2.0f);
    EXPECT_TRUE(zoomIn->IsEnabled());
    EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));

    // A drag on the slider's handle: lanes uncached while it is held, the
    // display's listeners told of each change.
    const auto cached = [&display] {
        return display.GetLanes()[0]->GetRenderer()->IsKindOfClass(VCtrl::CachedGraphicsRenderer::TheClass());
    };
    const TRect<int>& handle = m_slider->GetHandleRect();
    // The handle's x is relative to the slider while the driver takes root coordinates, hence the
    // added kLeft. The point is computed once before the press, so the later moves are measured
    // from where the drag began.
    const TPoint<int> grip(kLeft + handle.x + handle.width / 2, m_slider->Y() + kSliderHeight / 2);
    EXPECT_TRUE(cached());
    drive.Press(grip);
    EXPECT_FALSE(cached());
    const float start = m_slider->GetStart();
    // Dragging left lowers the start only if the view does not already begin at 0, which the
    // zooming above has seen to. The single event expected below also shows that the press alone
    // sends none.
    drive.Move(TPoint<int>(grip.x - 30, grip.y));
    EXPECT_LT(m_slider->GetStart(), start);
    EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
    drive.Release(TPoint<int>(grip.x - 30, grip.y));
    EXPECT_TRUE(cached());

    // The mode group: its value from the setting, every change written back,
    // event 0x4000 after it, the auto-zoom of the new mode applied.
    Options::WriteInteger(SString(WaveDisplay::kZoomModeOptionKey), 3);
    VObjectRef<VCtrl::CtrlButtonGroup> group = VCtrl::CtrlButtonGroup::NewTyped();
    group->Init(20, TRect<int>(kLeft + 100, row, 4 * 22, 16), &root);
    std::vector<VObjectRef<VCtrl::CtrlButton>> modes;
    // The ids 0 to 3 are the mode values that the group reports and the setting stores, so their
    // order matters: 2 follows the start marker and 3 the end marker.
    for (int i = 0; i < 4; ++i) modes.push_back(button(i * 22, 0, group.get(), i));
    // Needed after the buttons have been added and before the group is handed to the display,
    // which selects one of them from the stored value.
    group->RescanButtons();
    display.SetZoomModeButtons(group);
    EXPECT_EQ(group->IntValue(), 3) << "read from the setting";
    EXPECT_EQ(display.GetAutoZoomMode(), 3);

    // Cut to an integer after a float multiplication, as in the expected starts below; half of
    // this window lies on each side of the marker.
    const int window = static_cast<int>(static_cast<float>(L) * 0.01f);
    // Set silently and at different places, so the resulting start tells which of the two markers
    // a mode followed.
    display.SetStartMarkerPosition(L / 2, false);
    display.SetEndMarkerPosition(3 * L / 4, false);
    drive.ClickOn(*modes[2]);
    EXPECT_EQ(group->IntValue(), 2);
    // The default of -1 is no valid mode, so an unwritten setting cannot pass for a stored one.
    EXPECT_EQ(Options::ReadInteger(SString(WaveDisplay::kZoomModeOptionKey), -1), 2);
    EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), 0.01f);
    EXPECT_FLOAT_EQ(m_slider->GetStart(), static_cast<float>(L / 2 - window / 2 - 1) / static_cast<float>(L - 1));
    std::vector<int> heard = m_events.Take();
    ASSERT_FALSE(heard.empty());
    // The zoom of the new mode may send events of its own first, so the last one alone is checked:
    // listeners hear of the mode when the setting and the view are already up to date.
    EXPECT_EQ(heard.back(), WaveDisplay::kZoomModeChangedEvent);

    // While a marker is dragged the mode changes but the view stays.
    display.SetDragElement(WaveDisplay::kDragEndMarker);
    const float before = m_slider->GetStart();
    drive.ClickOn(*modes[3]);
    EXPECT_EQ(Options::ReadInteger(SString(WaveDisplay::kZoomModeOptionKey), -1), 3);
    EXPECT_EQ(m_slider->GetStart(), before);
    heard = m_events.Take();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), WaveDisplay::kZoomModeChangedEvent);
    // Setting the file again during a drag has two separate effects: the markers return to the
    // whole file, but the view stays where it is, so the wave does not slide away under the
    // pointer.
    display.SetAudioFile(file);
    EXPECT_EQ(m_slider->GetStart(), before) << "the same-file road skips the auto-zoom during a drag";
    EXPECT_EQ(display.GetEndMarker(), static_cast<unsigned>(L)) << "the markers are read again all the same";
    display.SetDragElement(WaveDisplay::kDragNone);
    // Has to be set again, since the call during the drag put the end marker back to the file's
    // end.
    display.SetEndMarkerPosition(3 * L / 4, false);
    display.SetAudioFile(file);
    EXPECT_FLOAT_EQ(m_slider->GetStart(), static_cast<float>(3 * L / 4 - window / 2 - 1) / static_cast<float>(L - 1))
        << "mode 3 on the end marker as it was, before the markers are read again";

    // The next display reads the stored mode back.
    VObjectRef<VCtrl::CtrlButtonGroup> again = VCtrl::CtrlButtonGroup::NewTyped();
    again->Init(21, TRect<int>(kLeft + 200, row, 4 * 22, 16), &root);
    for (int i = 0; i < 4; ++i) button(i * 22, 0, again.get(), i);
    again->RescanButtons();
    // This display has neither a rectangle nor a file: taking the mode from the setting depends on
    // the group alone.
    VObjectRef<WaveDisplay> next = WaveDisplay::NewTyped();
    next->SetZoomModeButtons(again);
    EXPECT_EQ(again->IntValue(), 3);
}

// A live-resize notice switches the display and its lanes to the plain
// renderer and the next one back; the cached layers are drawn once.
TEST_F(WaveDisplays, LiveResizeTogglesTheRenderersAndASecondCachedFrameDrawsNoCachedLayer)
{
    // Answers the question about the screen's scale with false, so the cached images do not depend
    // on the machine. The reset after it makes the renderer ask again in place of using an earlier
    // answer; the end of the test undoes both in the same order.
    VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    ProbedDisplay& display = Place();
    const VObjectRef<AudioFile> file = Load(WaveTestFiles::Sines("wd-cache.wav", 48000, {220.0, 330.0}));
    ASSERT_TRUE(file);
    display.SetAudioFile(file);

    // Checks for a renderer first, as the control may have none.
    const auto cached = [](const VCtrl::Ctrl& c) {
        return c.GetRenderer() && c.GetRenderer()->IsKindOfClass(VCtrl::CachedGraphicsRenderer::TheClass());
    };
    EXPECT_TRUE(cached(display));
    m_root->SetIsLiveResizing(true);
    EXPECT_FALSE(cached(display));
    for (const VObjectRef<WaveDisplayChannel>& lane : display.GetLanes()) EXPECT_FALSE(cached(*lane));
    m_root->SetIsLiveResizing(false);
    EXPECT_TRUE(cached(display));
    for (const VObjectRef<WaveDisplayChannel>& lane : display.GetLanes()) EXPECT_TRUE(cached(*lane));

    // The keys: cache key, default postfix, then the layer's name.
    const VCtrl::Ctrl::LayerStateInfo layers = display.GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 6u);
    const std::string prefix = std::string(kKey) + display.GetDefaultLayerStateInfoPostfix().StdString();
    // Layers 1 and 5 have an empty key, which means they are not cached: they are the two that
    // must be drawn in every frame below. The other keys also have to differ from each other, or
    // two layers would share an image.
    const std::array<std::string, 6> keys = {prefix + "bkg", "", prefix + "mks", prefix + "tlne", prefix + "dvd", ""};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(layers[i].first.StdString(), keys[i]) << i;
        EXPECT_EQ(layers[i].second, TRect<int>(0, 0, kWidth, kHeight)) << i;
    }

    // The first picture fills the caches, so every layer is drawn exactly once. The counts are
    // cleared before each further picture to show that frame alone.
    ASSERT_TRUE(Picture());
    EXPECT_EQ(display.layerDraws, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    display.layerDraws.clear();
    ASSERT_TRUE(Picture());
    EXPECT_EQ(display.layerDraws, (std::map<int, int>{{1, 1}, {5, 1}})) << "the four cached layers come from images";

    // A marker change drops the marker image only; a view change drops all.
    display.layerDraws.clear();
    // Layer 2 holds the markers and is drawn again, next to the two uncached layers; the images of
    // 0, 3 and 4 stay valid.
    display.ShowLoopMarkers(true);
    ASSERT_TRUE(Picture());
    EXPECT_EQ(display.layerDraws, (std::map<int, int>{{1, 1}, {2, 1}, {5, 1}}));
    display.layerDraws.clear();
    display.ZoomIn(2.0f, 0.5f);
    ASSERT_TRUE(Picture());
    // Checks which layers were drawn and not how often: six entries mean that no cached image
    // survived the change of view.
    EXPECT_EQ(display.layerDraws.size(), 6u);

    // Without a key nothing is cached: no layers.
    display.SetDrawingCacheUID(SString());
    EXPECT_TRUE(display.GetLayerStateInfo().empty());
    VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
}

// The cursor's two 50-pixel strips: (old - 10, top, 50, h) and
// (new - 10, top, 50, h), in the display's coordinates.
TEST_F(WaveDisplays, TheCursorInvalidatesTheTwoStripsAroundItsOldAndNewColumn)
{
    ProbedDisplay& display = Place();
    const VObjectRef<AudioFile> file = Load(WaveTestFiles::Silence("wd-cursor.wav", 4 * kRate));
    ASSERT_TRUE(file);
    display.SetAudioFile(file);
    display.TakeInvalidated();
    // The strips cover the wave area's full height and nothing of the timeline or the marker
    // strip, which take the 30 rows above it.
    const int top = 30;
    const int h = 200;
    const auto strips = [&](int oldX, int newX) {
        // The old strip leads as the new one does: the line's left half
        // pixel lies in the column before its own.
        return std::vector<TRect<int>>{TRect<int>(oldX - 10, top, 50, h), TRect<int>(newX - 10, top, 50, h)};
    };
    // The whole file is shown, so 1 s of 4 s lands on 0.25 * 598 + 1 = 150.5, cut to column 150,
    // and 2 s on column 300.
    const int at1s = display.ConvertTimeToX(1.0);
    struct Step
    {
        const char* what;
        double frame;
        bool shown;
        int column;
        std::vector<TRect<int>> rects;
    };
    // The rows build on each other, as each starts from the column the one before left. The first
    // has the old column -1 and thus a strip from x = -11, which is not clipped here. The move to
    // 2 s gives strips from 140 and from 290. A position at or past the file's end is stored but
    // leaves the column alone, and a negative one hides the cursor and takes the column of frame
    // -1.
    const Step steps[] = {
        {"first shown at 1 s", 1.0 * kRate, true, at1s, strips(-1, at1s)},
        {"the same position again", 1.0 * kRate, true, at1s, {}},
        {"a move to 2 s", 2.0 * kRate, true, display.ConvertTimeToX(2.0), strips(at1s, display.ConvertTimeToX(2.0))},
        {"a frame's move within the column", 2.0 * kRate + 1.0, true, display.ConvertTimeToX(2.0), {}},
        {"at the end: column unchanged", 4.0 * kRate, true, display.ConvertTimeToX(2.0), {}},
        {"past the end", 9.0 * kRate, true, display.ConvertTimeToX(2.0), {}},
        {"hidden", -5.0, false, display.ConvertTimeToX(-1.0 / kRate),
         strips(display.ConvertTimeToX(2.0), display.ConvertTimeToX(-1.0 / kRate))},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        display.SetPlaybackPosition(s.frame);
        EXPECT_EQ(display.IsCursorShown(), s.shown);
        // Any negative frame is stored as -1.0, so -5 and -1 mean the same; positions past the end
        // are kept as given.
        EXPECT_EQ(display.GetPlaybackPosition(), s.frame < 0.0 ? -1.0 : s.frame);
        EXPECT_EQ(display.GetCursorColumn(), s.column);
        // An empty list is as much a requirement as a full one: while the column stays the same,
        // playback must not cause any redraw.
        EXPECT_EQ(display.TakeInvalidated(), s.rects);
    }

    // The cursor draws a 2-pixel line over the wave area, only while shown.
    display.SetPlaybackPosition(1.0 * kRate);
    RecordingGraphicsContext context;
    display.DrawLayer(context, 5);
    std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    const float x = static_cast<float>(at1s) + 0.5f; // aligned as the context aligns every line
    // From the top of the wave area at row 30 to its bottom at 230, each with the half pixel of
    // the alignment.
    EXPECT_EQ(lines[0].args, (std::vector<float>{x, 30.5f, x, 230.5f}));
    EXPECT_EQ(lines[0].lineWidth, 2.0f);
    display.DrawPlaybackPosition(false);
    // The recorder goes on appending, so the line from the first drawing has to be removed before
    // the log can show that a hidden cursor draws none.
    context.ClearLog();
    display.DrawLayer(context, 5);
    EXPECT_TRUE(CallsNamed(context, "DrawLine").empty());
}

// Adds nothing to the bench; it gives these tests a suite name of their own, since the name comes
// from the fixture class.
class WaveDisplayTempo : public TorvaTest::SliceEditorBench
{
};

// The tempo the timeline counts beats by: the instrument's, whether the
// host sets it or, without the host's, the header's tempo message does.
TEST_F(WaveDisplayTempo, FollowsTheInstrumentsTempoAfterATempoMessage)
{
    // Without Init, rectangle or file: the tempo is asked of the delegate at each call, and with
    // no delegate it is 120.
    VObjectRef<WaveDisplay> display = WaveDisplay::NewTyped();
    EXPECT_EQ(display->GetTempo(), 120.0);
    display->SetDelegate(m_torva);
    EXPECT_DOUBLE_EQ(display->GetTempo(), 120.0) << "the test host's tempo";

    m_host.TimeInfo().tempo = 140.0;
    // Lets the instrument take up the host's new value; the display itself is told nothing and
    // reads it when asked.
    Settle();
    EXPECT_DOUBLE_EQ(display->GetTempo(), 140.0);

    // The host's time information has to go first, because the message's tempo counts where the
    // host gives none.
    m_host.SetTimeInfoAvailable(false);
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::EMessageType::e_setTempo, {}, {VFoundation::VValue(97.5)}));
    Settle();
    EXPECT_DOUBLE_EQ(display->GetTempo(), 97.5);
    // Back to 120 and not 97.5: the display keeps no copy of the last tempo it saw.
    display->SetDelegate(nullptr);
    EXPECT_EQ(display->GetTempo(), 120.0);
}


// The display as a musician sees it on the layer page: a stereo sox drum
// loop, the middle line, the playback cursor, the zoom bar and its buttons.
class WaveDisplayPicture : public WaveLaneTest
{
protected:
    // 600 columns of display and a margin of 10 on each side; in the height, the buttons end at
    // 276 + 18 = 294, which leaves 8 rows below.
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 302;
    static constexpr int kLoopFrames = 48000; // four hits, 12000 frames apart

    void SetUp() override
    {
        WaveLaneTest::SetUp();
        // Cached images at the root's scale, whatever the machine's screen.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    }
    // Runs after a fatal failure in a test as well, so the fixed screen answer does not leak into
    // the tests that follow.
    void TearDown() override
    {
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        WaveLaneTest::TearDown();
    }
    void Build()
    {
        VCtrl::CtrlRoot& root = MakeRoot(kWidth, kHeight);
        m_backing = VCtrl::CtrlPanel::NewTyped();
        m_backing->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle")));
        m_backing->Init(0, TRect<int>(0, 0, kWidth, kHeight), &root);
        m_backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        m_display = WaveDisplay::NewTyped();
        m_display->SetDrawingCacheUID(SString("picture"));
        m_display->Init(1, TRect<int>(10, 10, 600, 230), m_backing.get());
        m_slider = WaveDisplayZoomSlider::NewTyped();
        m_slider->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TrackSelectedStyle")));
        m_slider->Init(2, TRect<int>(10, 250, 600, 20), m_backing.get());
        const VObjectRef<VCtrl::CtrlStyle> buttons = VCtrl::CtrlStyle::FindStyleWithName(SString("DefaultButtonStyle"));
        int x = 10;
        for (const char* text : {"+", "-"})
        {
            VObjectRef<VCtrl::CtrlButton> b = VCtrl::CtrlButton::NewTyped();
            b->SetStyle(buttons);
            b->SetText(SString(text));
            b->SetIsMomentary(true);
            b->Init(3, TRect<int>(x, 276, 24, 18), m_backing.get());
            m_buttons.push_back(b);
            x += 30;
        }
        m_display->SetScrollBar(m_slider);
        m_display->SetZoomButtons(m_buttons[0], m_buttons[1]);
        m_file = Load(WaveTestFiles::StereoDrumLoop("display-picture-loop.wav"));
        ASSERT_TRUE(m_file);
        // The cursor positions and the expected column in the test are worked out for exactly this
        // length, so another length has to stop here and not as a picture that differs.
        ASSERT_EQ(m_file->GetNumberOfFrames(), static_cast<uint32_t>(kLoopFrames));
        m_display->SetAudioFile(m_file);
    }
    VObjectRef<VCtrl::VImage> PictureAt(float scale)
    {
        // The root's scale and the offscreen image's scale must be the same; the size passed to
        // StartDrawing stays in unscaled units, and the image comes out as 620 or 1240 pixels
        // wide.
        m_root->SetScalingFactor(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(kWidth, kHeight, scale, 0, 0)) return {};
        // The qualified name calls the Draw of Ctrl itself and not an override in the root's own
        // class. The context belongs to the offscreen drawing and must not be used after
        // StopDrawing.
        m_root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
        return offscreen.GetImage();
    }
    void ExpectGoldens(const std::string& stem)
    {
        for (const float scale : {1.0f, 2.0f})
        {
            const VObjectRef<VCtrl::VImage> image = PictureAt(scale);
            // PictureAt returns an empty reference when the drawing cannot start, so this check
            // has to come before the image is used.
            ASSERT_TRUE(image);
            EXPECT_EQ(image->GetWidth(), static_cast<unsigned>(kWidth * scale));
            const std::string name = stem + (scale == 1.0f ? ".png" : "@2x.png");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, name)) << name;
        }
    }

    VObjectRef<VCtrl::CtrlPanel> m_backing;
    VObjectRef<WaveDisplay> m_display;
    VObjectRef<WaveDisplayZoomSlider> m_slider;
    std::vector<VObjectRef<VCtrl::CtrlButton>> m_buttons;
    VObjectRef<AudioFile> m_file;
};

TEST_F(WaveDisplayPicture, AStereoLoopWholeAndZoomedFourTimesAroundAHitAtScalesOneAndTwoGolden)
{
    Build();
    // Frame 18000 lies at 0.375 of the file, so the cursor stands on column 0.375 * 598 + 1 =
    // 225.25, cut to 225.
    m_display->SetPlaybackPosition(18000.0);
    // A fatal failure inside Build returns from Build alone and the test goes on; this check stops
    // it before pictures are compared without a file.
    ASSERT_EQ(m_display->GetLanes().Count(), 2u);
    ExpectGoldens("wave-display");

    // Four times in around the second hit, the cursor just after it.
    m_display->ZoomIn(4.0f, 0.5f);
    // The size falls from 1 to 0.25 and half of the lost 0.75 goes to the left, so the view starts
    // at 0.375 and shows frames 18000 to 30000.
    EXPECT_FLOAT_EQ(m_slider->GetStart(), 0.375f);
    EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), 0.25f);
    m_display->SetPlaybackPosition(25500.0);
    // Frame 24000 is the middle of that view: 0.5 * 598 + 1 = 300. The cursor at 25500 comes to
    // 0.625 * 598 + 1 = 374.75, column 374.
    EXPECT_EQ(m_display->ConvertSamplePositionToX(24000), 300);
    ExpectGoldens("wave-display-zoomed");
}

} // namespace
