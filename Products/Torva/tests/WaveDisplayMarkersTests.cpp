// The waveform display's markers, mouse and time ruler: the handle hit test
// over overlapping and hidden markers, marker drags through the root on a
// sox sine (snap, option pairs, scrolling, the auto-zoom at the release),
// the drag threshold and the zone reports, the wheel, the ruler's ticks and
// labels in both modes and its mode menu and setting.
#include "SliceEditorTestSupport.h"

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "WaveDisplay.h"
#include "WaveDisplayStyle.h"
#include "WaveDisplayZoomSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
using E = WaveDisplay::EDraggableElements;

constexpr int kRate = WaveTestFiles::kRate;
// 598 columns of 100 frames over the whole file: frame f sits at column
// f / 100 + 1.
constexpr uint32_t kFrames = 59800;

// Silent frames in memory at any rate (an hour at 100 Hz is small).
VObjectRef<AudioFile> MemoryFile(uint32_t frames, float rate = 48000.0f, unsigned channels = 1)
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    EXPECT_TRUE(buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels, frames, rate, 32, false, 0, true));
    buffer->SetSampleRate(rate);
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    file->SetFileName(SString("/memory/marks.wav"));
    file->SetAudioBuffer(buffer);
    return file;
}

struct EventLog : VCtrl::ICtrlListener
{
    void HandleControlEvent(const CtrlEvent& event) override { events.push_back(static_cast<int>(event.GetEventID())); }
    std::vector<int> Take()
    {
        std::vector<int> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<int> events;
};

// Counts the layers drawn; the tempo can be pinned.
class MarkDisplay : public WaveDisplay
{
public:
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override
    {
        ++layerDraws[layer];
        WaveDisplay::DrawLayer(context, layer);
    }
    double GetTempo() const override { return tempo ? *tempo : WaveDisplay::GetTempo(); }
    std::map<int, int> layerDraws;
    std::optional<double> tempo;
};

class WaveMarkers : public WaveLaneTest
{
protected:
    static constexpr int kLeft = 10;
    static constexpr int kTop = 10;
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 230;
    // The marker strip's middle row and the wave area's, in root rows.
    static constexpr int kMarkerRow = kTop + 22;
    static constexpr int kWaveRow = kTop + 120;

    void TearDown() override
    {
        m_display = nullptr;
        m_slider = nullptr;
        m_group = nullptr;
        WaveLaneTest::TearDown();
    }
    MarkDisplay& Place(const VObjectRef<AudioFile>& file)
    {
        VCtrl::CtrlRoot& root = MakeRoot(kWidth + 2 * kLeft, kHeight + 80);
        m_display = VFoundation::MakeRef<MarkDisplay>();
        m_display->SetDrawingCacheUID(SString("marks"));
        m_display->Init(1, TRect<int>(kLeft, kTop, kWidth, kHeight), &root);
        m_display->AddListener(&m_events, CtrlEvent::eCustom);
        m_slider = WaveDisplayZoomSlider::NewTyped();
        m_slider->Init(2, TRect<int>(kLeft, kTop + kHeight + 10, kWidth, 20), &root);
        m_display->SetScrollBar(m_slider);
        m_display->SetDisplayListener(&m_listener);
        m_display->SetAudioFile(file);
        return *m_display;
    }
    void Markers(unsigned start, unsigned end, unsigned loopStart, unsigned loopEnd, bool shown = true,
                 bool loopShown = true)
    {
        m_display->SetStartMarkerPosition(start, false);
        m_display->SetEndMarkerPosition(end, false);
        m_display->SetLoopStartMarkerPosition(loopStart, false);
        m_display->SetLoopEndMarkerPosition(loopEnd, false);
        m_display->ShowStartAndEndMarkers(shown);
        m_display->ShowLoopMarkers(loopShown);
    }
    // The root point of a marker's handle, and of any display column.
    TPoint<int> Handle(E element) const
    {
        return TPoint<int>(kLeft + m_display->ConvertSamplePositionToX(
                                       static_cast<unsigned>(m_display->GetStartPositionOfMarker(element))),
                           kMarkerRow);
    }
    // The requests the listener heard since the last call.
    std::vector<std::pair<E, unsigned>> Requests()
    {
        std::vector<std::pair<E, unsigned>> out;
        for (const RecordingWaveListener::Call& c : m_listener.Take())
            if (c.kind == RecordingWaveListener::kElementChanged) out.emplace_back(c.element, c.frame);
        return out;
    }
    // A mode group holding that auto-zoom mode, its value from the setting.
    void ZoomModeGroup(int mode)
    {
        Options::WriteInteger(SString(WaveDisplay::kZoomModeOptionKey), mode);
        m_group = VCtrl::CtrlButtonGroup::NewTyped();
        m_group->Init(20, TRect<int>(kLeft, kTop + kHeight + 40, 88, 16), m_root.get());
        for (int i = 0; i < 4; ++i)
        {
            VObjectRef<VCtrl::CtrlButton> b = VCtrl::CtrlButton::NewTyped();
            b->Init(i, TRect<int>(i * 22, 0, 20, 16), m_group.get());
        }
        m_group->RescanButtons();
        m_display->SetZoomModeButtons(m_group);
        ASSERT_EQ(m_display->GetAutoZoomMode(), mode);
    }

    VObjectRef<MarkDisplay> m_display;
    VObjectRef<WaveDisplayZoomSlider> m_slider;
    VObjectRef<VCtrl::CtrlButtonGroup> m_group;
    RecordingWaveListener m_listener;
    EventLog m_events;
};

// --- Hit test

TEST_F(WaveMarkers, TheHandleUnderAPointFollowsThePartsOrderOverOverlapsHiddenPairsAndEdges)
{
    MarkDisplay& display = Place(MemoryFile(kFrames));
    ASSERT_EQ(display.ConvertSamplePositionToX(10000), 101);
    ASSERT_EQ(WaveDisplay::HandleDiameter(15), 12);
    ASSERT_EQ(WaveDisplay::HandleDiameter(16), 12);
    ASSERT_EQ(WaveDisplay::HandleDiameter(17), 12);
    ASSERT_EQ(WaveDisplay::HandleDiameter(20), 16);
    struct Case
    {
        const char* what;
        unsigned start, end, loopStart, loopEnd;
        bool shown, loopShown;
        TPoint<int> point; // display coordinates
        E want;
    };
    // Apart: start at column 101, end 301, loop start 201, loop end 401.
    const unsigned s = 10000, e = 30001, ls = 20000, le = 40001;
    const Case cases[] = {
        {"start at its column", s, e, ls, le, true, true, {101, 20}, WaveDisplay::kDragStartMarker},
        {"the handle's left edge, m - 6", s, e, ls, le, true, true, {95, 20}, WaveDisplay::kDragStartMarker},
        {"one left of it", s, e, ls, le, true, true, {94, 20}, WaveDisplay::kDragNone},
        {"the handle's last column, m + 5", s, e, ls, le, true, true, {106, 20}, WaveDisplay::kDragStartMarker},
        {"m + 6 is outside", s, e, ls, le, true, true, {107, 20}, WaveDisplay::kDragNone},
        {"end by its last frame", s, e, ls, le, true, true, {301, 20}, WaveDisplay::kDragEndMarker},
        {"loop start", s, e, ls, le, true, true, {201, 20}, WaveDisplay::kDragLoopStartMarker},
        {"loop end", s, e, ls, le, true, true, {401, 20}, WaveDisplay::kDragLoopEndMarker},
        {"any row of the display", s, e, ls, le, true, true, {101, 229}, WaveDisplay::kDragStartMarker},
        {"y at the height", s, e, ls, le, true, true, {101, 230}, WaveDisplay::kDragNone},
        {"y above the display", s, e, ls, le, true, true, {101, -1}, WaveDisplay::kDragNone},
        {"hidden start and end", s, e, ls, le, false, true, {101, 20}, WaveDisplay::kDragNone},
        {"hidden loop", s, e, ls, le, true, false, {201, 20}, WaveDisplay::kDragNone},
        // Overlaps, two handles 3 columns apart, the point between them.
        {"end over start", s, s + 301, ls, le, true, true, {102, 20}, WaveDisplay::kDragEndMarker},
        {"loop end over loop start", s, e, ls, ls + 301, true, true, {202, 20}, WaveDisplay::kDragLoopEndMarker},
        {"loop start over start", s, e, s + 300, le, true, true, {102, 20}, WaveDisplay::kDragLoopStartMarker},
        {"loop start over end", s, e, e + 299, le, true, true, {302, 20}, WaveDisplay::kDragLoopStartMarker},
        {"loop end over start", s, e, ls, s + 301, true, true, {102, 20}, WaveDisplay::kDragLoopEndMarker},
        {"loop end over end", s, e, ls, e + 300, true, true, {302, 20}, WaveDisplay::kDragLoopEndMarker},
        {"all four: loop end", s, s + 1, s, s + 1, true, true, {101, 20}, WaveDisplay::kDragLoopEndMarker},
        {"all four, loop hidden: end", s, s + 1, s, s + 1, true, false, {101, 20}, WaveDisplay::kDragEndMarker},
        // An end marker at 0 stands for the largest frame: never hit.
        {"end markers at 0, right edge", 0, 0, 0, 0, true, true, {599, 20}, WaveDisplay::kDragNone},
        {"end markers at 0, left edge: the start", 0, 0, 0, 0, true, true, {1, 20}, WaveDisplay::kDragLoopStartMarker},
        {"end markers at 0, loop hidden", 0, 0, 0, 0, true, false, {1, 20}, WaveDisplay::kDragStartMarker},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Markers(c.start, c.end, c.loopStart, c.loopEnd, c.shown, c.loopShown);
        EXPECT_EQ(display.GetDragObject(c.point), c.want);
    }

    // Nothing without a file or a visible range.
    Markers(s, e, ls, le);
    display.SetScrollBar(VObjectRef<WaveDisplayZoomSlider>());
    EXPECT_EQ(display.GetDragObject({101, 20}), WaveDisplay::kDragNone);
    display.SetScrollBar(m_slider);
    display.SetAudioFile(VObjectRef<AudioFile>());
    EXPECT_EQ(display.GetDragObject({1, 20}), WaveDisplay::kDragNone);
}

// Layer 2: for each marker in view a 2-pixel bar from the strip's top to a
// pixel above the lanes' bottom and a 12-pixel handle with a black inset.
TEST_F(WaveMarkers, MarkersDrawAsBarsWithRoundHandlesOnlyInsideTheView)
{
    MarkDisplay& display = Place(MemoryFile(kFrames));
    Markers(10000, 30001, 20000, 40001);
    RecordingGraphicsContext context;
    context.SetLocalUpdateRect(display.GetBounds());
    display.DrawLayer(context, 2);
    const std::vector<RecordedCall> rects = CallsNamed(context, "DrawRectSolid");
    const std::vector<RecordedCall> circles = CallsNamed(context, "DrawEllipseSolid");
    ASSERT_EQ(rects.size(), 5u) << "the strip, then four bars";
    ASSERT_EQ(circles.size(), 8u);
    const auto colour = [&](unsigned attribute) {
        return VCtrl::CtrlStyle::GetColour(&display, attribute, SColour(VCtrl::VColour::Purple()));
    };
    const std::vector<std::pair<int, SColour>> want = {{101, colour(WaveDisplayStyle::colStartMarker)},
                                                       {301, colour(WaveDisplayStyle::colEndMarker)},
                                                       {201, colour(WaveDisplayStyle::colLoopStartMarker)},
                                                       {401, colour(WaveDisplayStyle::colLoopEndMarker)}};
    for (size_t i = 0; i < want.size(); ++i)
    {
        const float x = static_cast<float>(want[i].first);
        EXPECT_EQ(rects[i + 1].args, (std::vector<float>{x - 1.0f, 15.0f, 2.0f, 230.0f - 1.0f - 15.0f})) << i;
        EXPECT_EQ(rects[i + 1].colours[0], want[i].second) << i;
        EXPECT_EQ(circles[2 * i].args, (std::vector<float>{x - 6.0f, 15.0f, 12.0f, 12.0f})) << i;
        EXPECT_EQ(circles[2 * i].colours[0], want[i].second);
        EXPECT_EQ(circles[2 * i + 1].args, (std::vector<float>{x - 4.0f, 17.0f, 8.0f, 8.0f})) << i;
        EXPECT_EQ(circles[2 * i + 1].colours[0], SColour(VCtrl::VColour::Black()));
    }
    EXPECT_TRUE(CallsNamed(context, "DrawText").empty()) << "the loop label is not drawn";

    // Zoomed to frames 14950 .. 32890: only the loop start (20000) and the
    // end (30000) are in view; the end markers at 0 never are.
    m_slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.3f);
    context.ClearLog();
    display.DrawLayer(context, 2);
    EXPECT_EQ(CallsNamed(context, "DrawEllipseSolid").size(), 4u);
    Markers(0, 0, 0, 0);
    m_slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    context.ClearLog();
    display.DrawLayer(context, 2);
    EXPECT_EQ(CallsNamed(context, "DrawEllipseSolid").size(), 4u) << "the two start markers only";
}

// --- Marker drags

// The Part's snap, written out: the nearer crossing when within r frames.
unsigned ReferenceSnap(const std::vector<uint32_t>& crossings, unsigned s, int64_t r)
{
    int64_t best = -1;
    for (const uint32_t c : crossings)
        if (best < 0 || std::llabs(int64_t(c) - s) < std::llabs(best - s)) best = c;
    return best >= 0 && std::llabs(best - s) < r ? static_cast<unsigned>(best) : s;
}

TEST_F(WaveMarkers, DragsRequestSnappedFramesShiftFreeFramesAndOptionMovesThePairClamped)
{
    // 5 Hz: a crossing every 4800 frames, far apart against the 2000 frames
    // of 20 pixels.
    MarkDisplay& display = Place(Load(WaveTestFiles::Sines("marks-5hz.wav", kFrames, {5.0})));
    const std::vector<uint32_t>& crossings = display.GetZeroCrossings();
    ASSERT_GE(crossings.size(), 10u);
    for (size_t i = 1; i < crossings.size(); ++i) EXPECT_NEAR(double(crossings[i] - crossings[i - 1]), 4800.0, 2.0);
    const int64_t r = display.ConvertXToSamplePosition(20) - display.ConvertXToSamplePosition(0);
    // Column 0 lies before the view and reads frame 0: 19 columns' worth.
    ASSERT_NEAR(double(r), 1900.0, 2.0);
    RootDriver drive(*m_root);
    const int x0 = kLeft;
    const auto columnOf = [&](unsigned frame) { return display.ConvertSamplePositionToX(frame); };

    struct Case
    {
        const char* what;
        E element;
        int modifiers;
        unsigned target; // the frame the pointer is moved over
        bool snaps;      // whether the request is the snapped frame
    };
    const unsigned c5 = crossings[5];
    const Case cases[] = {
        {"start near a crossing snaps", WaveDisplay::kDragStartMarker, 0, c5 + 700, true},
        {"start with shift does not", WaveDisplay::kDragStartMarker, CtrlEvent::kShift, c5 + 700, false},
        {"end far from every crossing", WaveDisplay::kDragEndMarker, 0, c5 + 2400, true},
        {"loop end just left of a crossing", WaveDisplay::kDragLoopEndMarker, 0, c5 - 1200, true},
        {"loop start on a crossing's column", WaveDisplay::kDragLoopStartMarker, 0, c5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Markers(10000, 50001, 20000, 40001);
        m_listener.Take();
        drive.Hold(c.modifiers);
        const TPoint<int> grab = Handle(c.element);
        drive.Move(grab);
        drive.Press(grab);
        EXPECT_EQ(display.GetDragElement(), c.element);
        EXPECT_TRUE(display.IsModal());
        const int x = columnOf(c.target);
        drive.Move(TPoint<int>(x0 + x, kMarkerRow));
        const unsigned under = display.ConvertXToSamplePosition(x);
        const unsigned want = c.snaps ? ReferenceSnap(crossings, under, r) : under;
        EXPECT_EQ(Requests(), (std::vector<std::pair<E, unsigned>>{{c.element, want}}));
        // The listener did not move it: the display keeps its marker.
        EXPECT_EQ(display.GetStartPositionOfMarker(c.element),
                  c.element == WaveDisplay::kDragStartMarker       ? 10000
                  : c.element == WaveDisplay::kDragEndMarker       ? 50000
                  : c.element == WaveDisplay::kDragLoopStartMarker ? 20000
                                                                   : 40000);
        drive.Release(TPoint<int>(x0 + x, kMarkerRow));
        EXPECT_EQ(display.GetDragElement(), WaveDisplay::kDragNone);
        EXPECT_FALSE(display.IsModal());
        drive.Hold(0);
    }
    // The snapped cases really did snap and the free one did not.
    Markers(10000, 50001, 20000, 40001);
    const unsigned near = display.ConvertXToSamplePosition(columnOf(c5 + 700));
    EXPECT_EQ(ReferenceSnap(crossings, near, r), c5);
    const unsigned far = display.ConvertXToSamplePosition(columnOf(c5 + 2400));
    EXPECT_EQ(ReferenceSnap(crossings, far, r), far);

    // Zoomed in to about a frame a column: the column whose frame is a
    // crossing requests that crossing, its neighbour snaps to it (20
    // columns are now about 20 frames).
    // A column skips a frame now and then: the first crossing that some
    // column reads exactly.
    int exact = -1;
    unsigned hit = 0;
    for (size_t i = 3; i + 2 < crossings.size() && exact < 0; ++i)
    {
        m_slider->UpdateToMatchStartPercentageAndSize(float(crossings[i] - 300) / float(kFrames),
                                                      600.0f / float(kFrames));
        for (int x = 50; x < kWidth - 50 && exact < 0; ++x)
            if (display.ConvertXToSamplePosition(x) == crossings[i])
            {
                exact = x;
                hit = crossings[i];
            }
    }
    ASSERT_GT(exact, 1);
    Markers(10000, 50001, display.ConvertXToSamplePosition(exact - 40), 40001);
    for (const int x : {exact, exact - 1, exact + 3})
    {
        SCOPED_TRACE(x);
        m_listener.Take();
        const TPoint<int> grab = Handle(WaveDisplay::kDragLoopStartMarker);
        drive.Press(grab);
        drive.Move(TPoint<int>(x0 + x, kMarkerRow));
        EXPECT_EQ(Requests(), (std::vector<std::pair<E, unsigned>>{{WaveDisplay::kDragLoopStartMarker, hit}}));
        drive.Release(TPoint<int>(x0 + x, kMarkerRow));
    }
    m_slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);

    // Option: the partner by the same delta, clamped to 0 .. length - 1;
    // shift keeps the frames exact.
    struct Pair
    {
        const char* what;
        unsigned start, end, loopStart, loopEnd;
        E element;
        int dx; // columns
        E partner;
        int64_t partnerFirst;
    };
    const Pair pairs[] = {
        {"end by +10 columns takes the start along", 10000, 30001, 20000, 40001, WaveDisplay::kDragEndMarker, 10,
         WaveDisplay::kDragStartMarker, 10000},
        {"start by -20 takes the end along", 10000, 30001, 20000, 40001, WaveDisplay::kDragStartMarker, -20,
         WaveDisplay::kDragEndMarker, 30000},
        {"loop start by +15", 10000, 30001, 20000, 40001, WaveDisplay::kDragLoopStartMarker, 15,
         WaveDisplay::kDragLoopEndMarker, 40000},
        {"loop end by -15", 10000, 30001, 20000, 40001, WaveDisplay::kDragLoopEndMarker, -15,
         WaveDisplay::kDragLoopStartMarker, 20000},
        {"the end clamps at length - 1", 10000, kFrames, 20000, 40001, WaveDisplay::kDragStartMarker, 30,
         WaveDisplay::kDragEndMarker, kFrames - 1},
        {"the start clamps at 0", 1000, 30001, 20000, 40001, WaveDisplay::kDragEndMarker, -50,
         WaveDisplay::kDragStartMarker, 1000},
    };
    drive.Hold(CtrlEvent::kShift | CtrlEvent::kOption);
    for (const Pair& p : pairs)
    {
        SCOPED_TRACE(p.what);
        Markers(p.start, p.end, p.loopStart, p.loopEnd);
        m_listener.Take();
        const TPoint<int> grab = Handle(p.element);
        drive.Move(grab);
        drive.Press(grab);
        const TPoint<int> to(grab.x + p.dx, kMarkerRow);
        drive.Move(to);
        const unsigned s = display.ConvertXToSamplePosition(to.x - kLeft);
        const int64_t delta = int64_t(s) - display.GetStartPositionOfMarker(p.element);
        const int64_t moved = std::clamp<int64_t>(p.partnerFirst + delta, 0, kFrames - 1);
        EXPECT_EQ(Requests(), (std::vector<std::pair<E, unsigned>>{{p.element, s}, {p.partner, unsigned(moved)}}));
        drive.Release(to);
    }
    drive.Hold(0);

    // Without a listener the press still grabs, but moves ask nothing.
    Markers(10000, 30001, 20000, 40001);
    m_listener.Take();
    display.SetDisplayListener(nullptr);
    drive.Press(Handle(WaveDisplay::kDragStartMarker));
    EXPECT_EQ(display.GetDragElement(), WaveDisplay::kDragStartMarker);
    drive.Move(TPoint<int>(kLeft + 300, kMarkerRow));
    drive.Release(TPoint<int>(kLeft + 300, kMarkerRow));
    EXPECT_TRUE(m_listener.Calls().empty());
    // A press in the strip off every handle is not modal and grabs nothing.
    display.SetDisplayListener(&m_listener);
    drive.Press(TPoint<int>(kLeft + 150, kMarkerRow));
    EXPECT_EQ(display.GetDragElement(), WaveDisplay::kDragNone);
    EXPECT_FALSE(display.IsModal());
    drive.Release(TPoint<int>(kLeft + 150, kMarkerRow));
}

TEST_F(WaveMarkers, DraggingPastAnEdgeOfAZoomedViewScrollsItAndTheWholeFileNeverScrolls)
{
    MarkDisplay& display = Place(MemoryFile(kFrames));
    RootDriver drive(*m_root);
    drive.Hold(CtrlEvent::kShift);
    const double seconds = double(kFrames) / kRate;
    struct Case
    {
        const char* what;
        float start, size;
        E element;
        unsigned marker;
        int toX; // root column of the last move
        bool scrolls;
    };
    const Case cases[] = {
        {"past the right edge", 0.25f, 0.25f, WaveDisplay::kDragEndMarker, 26001, kLeft + kWidth + 40, true},
        {"past the left edge", 0.5f, 0.25f, WaveDisplay::kDragStartMarker, 32000, kLeft - 30, true},
        {"inside the view", 0.25f, 0.25f, WaveDisplay::kDragEndMarker, 26001, kLeft + 300, false},
        {"the whole file visible", 0.0f, 1.0f, WaveDisplay::kDragEndMarker, 26001, kLeft + kWidth + 40, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_slider->UpdateToMatchStartPercentageAndSize(c.start, c.size);
        if (c.element == WaveDisplay::kDragEndMarker)
            Markers(0, c.marker, 0, 0, true, false);
        else
            Markers(c.marker, kFrames, 0, 0, true, false);
        m_events.Take();
        const TPoint<int> grab = Handle(c.element);
        drive.Press(grab);
        ASSERT_EQ(display.GetDragElement(), c.element);
        double v = 0.0, d = 0.0;
        ASSERT_TRUE(display.GetDurationAndStartPosition(v, d));
        const unsigned frame = display.ConvertXToSamplePosition(c.toX - kLeft);
        drive.Move(TPoint<int>(c.toX, kMarkerRow));
        ASSERT_EQ(Requests(), (std::vector<std::pair<E, unsigned>>{{c.element, frame}}));
        const double t = double(frame) / kRate;
        if (c.scrolls)
        {
            const double want = t >= v + d ? std::min(1.0, c.start + (t - (v + d)) / seconds)
                                           : std::max(0.0, c.start + (t - v) / seconds);
            EXPECT_FLOAT_EQ(m_slider->GetStart(), float(want));
            EXPECT_NE(m_slider->GetStart(), c.start);
            EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), c.size);
            // Through the slider's value-changed handler: the display told
            // its listeners, and the marker is back at the view's edge.
            EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
            const int column = display.ConvertSamplePositionToX(frame);
            EXPECT_LE(std::abs(column - (t >= v + d ? kWidth - 1 : 1)), 1) << column;
        }
        else
        {
            EXPECT_EQ(m_slider->GetStart(), c.start);
            EXPECT_TRUE(m_events.Take().empty());
        }
        drive.Release(TPoint<int>(c.toX, kMarkerRow));
    }
}

TEST_F(WaveMarkers, TheReleaseOfAStartOrEndDragAppliesTheAutoZoomOfTheGroupAndALoopDragNone)
{
    const uint32_t L = kFrames;
    const int window = static_cast<int>(static_cast<float>(L) * 0.01f);
    struct Case
    {
        const char* what;
        int mode;
        E element;
        float wantStart, wantSize;
    };
    const float last = static_cast<float>(L - 1);
    const Case cases[] = {
        {"mode 3, end drag: around the end marker", 3, WaveDisplay::kDragEndMarker,
         static_cast<float>(30001 - window / 2 - 1) / last, 0.01f},
        {"mode 2, start drag: around the start marker", 2, WaveDisplay::kDragStartMarker,
         static_cast<float>(10000 - window / 2 - 1) / last, 0.01f},
        {"mode 1, end drag: both markers", 1, WaveDisplay::kDragEndMarker, static_cast<float>(9500 - 1) / last,
         static_cast<float>(30501 - 9500) / last},
        {"mode 3, start drag: still the end marker", 3, WaveDisplay::kDragStartMarker,
         static_cast<float>(30001 - window / 2 - 1) / last, 0.01f},
        {"mode 0: no zoom", 0, WaveDisplay::kDragEndMarker, 0.0f, 1.0f},
        {"mode 3, loop drag: no zoom", 3, WaveDisplay::kDragLoopEndMarker, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkDisplay& display = Place(MemoryFile(L));
        ZoomModeGroup(c.mode);
        m_slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
        Markers(10000, 30001, 20000, 40001);
        RootDriver drive(*m_root);
        const TPoint<int> grab = Handle(c.element);
        drive.Press(grab);
        drive.Move(TPoint<int>(grab.x + 3, grab.y));
        EXPECT_EQ(m_slider->GetStart(), 0.0f) << "no zoom while held";
        drive.Release(TPoint<int>(grab.x + 3, grab.y));
        EXPECT_FLOAT_EQ(m_slider->GetStart(), c.wantStart);
        // The slider keeps at least a frame a pixel.
        EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), std::max(c.wantSize, m_slider->GetMinHandleProportion()));
        EXPECT_EQ(display.GetDragElement(), WaveDisplay::kDragNone);
    }
}

// --- The wave area and the zones

TEST_F(WaveMarkers, AWaveAreaPressReportsADragOnceOnlyBeyondFivePixelsWithThePressFrame)
{
    MarkDisplay& display = Place(MemoryFile(kFrames));
    RootDriver drive(*m_root);
    const TPoint<int> press(kLeft + 200, kWaveRow);
    const unsigned pressFrame = display.ConvertXToSamplePosition(200);
    drive.Hold(CtrlEvent::kCommand);
    drive.Move(press);
    drive.Press(press);
    m_listener.Take();
    const auto started = [&] {
        int n = 0;
        for (const RecordingWaveListener::Call& c : m_listener.Take())
            if (c.kind == RecordingWaveListener::kDragStarted)
            {
                ++n;
                EXPECT_EQ(c.frame, pressFrame);
                EXPECT_EQ(c.modifiers, CtrlEvent::kCommand | CtrlEvent::kOption);
            }
        return n;
    };
    drive.Move(TPoint<int>(press.x + 3, press.y + 4)); // exactly 5
    drive.Move(TPoint<int>(press.x - 5, press.y));     // exactly 5
    EXPECT_EQ(started(), 0);
    drive.Hold(CtrlEvent::kCommand | CtrlEvent::kOption);
    drive.Move(TPoint<int>(press.x + 5, press.y + 1)); // 5.099
    EXPECT_EQ(started(), 1);
    drive.Move(TPoint<int>(press.x + 40, press.y + 1));
    drive.Move(TPoint<int>(press.x + 80, press.y));
    EXPECT_EQ(started(), 0) << "once per press";
    drive.Release(TPoint<int>(press.x + 80, press.y));
    // The next press reports again, on its first move beyond.
    drive.Press(press);
    drive.Move(TPoint<int>(press.x + 6, press.y));
    EXPECT_EQ(started(), 1);
    drive.Release(TPoint<int>(press.x + 6, press.y));
    // A press in the marker strip or the ruler never starts one.
    for (const int row : {kMarkerRow, kTop + 5})
    {
        drive.Press(TPoint<int>(press.x, row));
        drive.Move(TPoint<int>(press.x + 30, row));
        drive.Move(TPoint<int>(press.x + 30, kWaveRow));
        drive.Release(TPoint<int>(press.x + 30, kWaveRow));
        EXPECT_EQ(started(), 0) << row;
    }
    drive.Hold(0);
}

// Each handler's report: the clamped point, its zone by y alone, the frame
// under x and the modifiers.
TEST_F(WaveMarkers, EveryButtonHandlerReportsTheClampedPointItsZoneFrameAndModifiers)
{
    MarkDisplay& display = Place(MemoryFile(kFrames));
    using Z = WaveDisplay::EZone;
    struct Case
    {
        const char* what;
        TPoint<int> point;
        TPoint<int> reported;
        Z zone;
    };
    const Case cases[] = {
        {"timeline", {50, 3}, {50, 3}, WaveDisplay::kZoneTimeline},
        {"above the display clamps to the timeline", {50, -40}, {50, 0}, WaveDisplay::kZoneTimeline},
        {"the timeline's last row", {50, 14}, {50, 14}, WaveDisplay::kZoneTimeline},
        {"the marker strip's first row", {50, 15}, {50, 15}, WaveDisplay::kZoneMarkers},
        {"marker strip, x outside the display", {-70, 29}, {-70, 29}, WaveDisplay::kZoneMarkers},
        {"the wave area", {300, 30}, {300, 30}, WaveDisplay::kZoneWave},
        {"below the display clamps to its height", {300, 900}, {300, 230}, WaveDisplay::kZoneWave},
    };
    using K = RecordingWaveListener::Kind;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(display.GetZone(c.point), c.zone);
        const unsigned frame = display.ConvertXToSamplePosition(c.point.x);
        EXPECT_TRUE(display.OnMouseLButtonDown(c.point, CtrlEvent::kShift));
        EXPECT_TRUE(display.OnMouseLButtonUp(c.point, CtrlEvent::kOption));
        EXPECT_TRUE(display.OnMouseRButtonDown(c.point, CtrlEvent::kControl));
        const std::vector<RecordingWaveListener::Call> want = {
            {K::kLeftDown, c.reported, c.zone, WaveDisplay::kDragNone, frame, CtrlEvent::kShift},
            {K::kLeftUp, c.reported, c.zone, WaveDisplay::kDragNone, frame, CtrlEvent::kOption},
            {K::kRightDown, c.reported, c.zone, WaveDisplay::kDragNone, frame, CtrlEvent::kControl},
        };
        EXPECT_EQ(m_listener.Take(), want);
        if (VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->PeekOptionMenu(); menu && menu->IsOpen())
            menu->Disappear();
    }
    // Without a file the reports still come, with frame 0; moves report
    // nothing.
    display.SetAudioFile(VObjectRef<AudioFile>());
    display.OnMouseLButtonDown({300, 100}, 0);
    EXPECT_TRUE(display.OnMouseMove({360, 100}, 0));
    display.OnMouseLButtonUp({360, 100}, 0);
    const std::vector<RecordingWaveListener::Call> calls = m_listener.Take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frame, 0u);
    EXPECT_EQ(calls[1].kind, K::kLeftUp);
    EXPECT_TRUE(display.OnMouseLButtonDblClick({300, 100}, 0));
}

// --- The wheel

TEST_F(WaveMarkers, TheWheelZoomsAroundThePointerShiftScrollsAndZeroZoomsOut)
{
    MarkDisplay& display = Place(MemoryFile(kFrames));
    RootDriver drive(*m_root);
    // Up and down at several points: the frame under the pointer keeps its
    // column within one.
    const struct
    {
        int x;
        float delta;
    } steps[] = {{150, 1.0f}, {400, 1.0f}, {220, 1.0f}, {500, -1.0f}, {100, 1.0f}, {300, -1.0f}, {450, -1.0f}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.x);
        const unsigned frame = display.ConvertXToSamplePosition(s.x);
        const float size = m_slider->GetVisibleSize();
        drive.Wheel(TPoint<int>(kLeft + s.x, kWaveRow), s.delta);
        EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), std::min(1.0f, s.delta > 0 ? size / 2.0f : size * 2.0f));
        EXPECT_LE(std::abs(display.ConvertSamplePositionToX(frame) - s.x), 1);
        EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
    }
    // Shift: the slider scrolls by its step (its own gesture, which takes
    // the size back from the handle's width).
    m_slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.25f);
    const int handle = m_slider->GetHandleRect().x;
    drive.Hold(CtrlEvent::kShift);
    drive.Wheel(TPoint<int>(kLeft + 300, kWaveRow), 1.0f);
    EXPECT_EQ(m_slider->GetHandleRect().x, handle + WaveDisplayZoomSlider::kWheelStep);
    EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
    drive.Wheel(TPoint<int>(kLeft + 300, kWaveRow), -1.0f);
    EXPECT_EQ(m_slider->GetHandleRect().x, handle);
    EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
    drive.Hold(0);
    // A delta of 0 zooms out.
    const float before = m_slider->GetVisibleSize();
    drive.Wheel(TPoint<int>(kLeft + 300, kWaveRow), 0.0f);
    EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), before * 2.0f);
    EXPECT_EQ(m_events.Take(), (std::vector<int>{CtrlEvent::eCustom}));
    // Without a file the wheel changes nothing.
    display.SetAudioFile(VObjectRef<AudioFile>());
    drive.Wheel(TPoint<int>(kLeft + 300, kWaveRow), 1.0f);
    EXPECT_FLOAT_EQ(m_slider->GetVisibleSize(), before * 2.0f);
    EXPECT_TRUE(m_events.Take().empty());
}

// --- The ruler

struct Tick
{
    std::string label;
    int x;
    bool line;
    bool operator==(const Tick&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Tick& t)
{
    return out << t.label << "@" << t.x << (t.line ? "|" : "");
}

// The labels in order with their x; a line at the same column marks a tick.
std::vector<Tick> Ruler(WaveDisplay& display, size_t* tickCount = nullptr)
{
    // About the advance of the ruler's 8-point font.
    RecordingGraphicsContext context(VCtrl::TestSupport::FixedWidthTextMeasure(5));
    context.SetLocalUpdateRect(display.GetBounds());
    display.DrawTimeline(context);
    std::vector<int> lines;
    for (const RecordedCall& l : CallsNamed(context, "DrawLine"))
        if (l.args[1] < 1.0f) lines.push_back(static_cast<int>(std::floor(l.args[0]))); // from the top
    if (tickCount) *tickCount = lines.size();
    std::vector<Tick> ticks;
    for (const RecordedCall& t : CallsNamed(context, "DrawText"))
    {
        const int x = static_cast<int>(t.args[0]) - 2;
        ticks.push_back({t.text, x, std::find(lines.begin(), lines.end(), x) != lines.end()});
    }
    return ticks;
}

TEST_F(WaveMarkers, TheRulerLabelsBeatsAndTimesAsThePartsEdgeCasesSay)
{
    // 128 s, so that the views below are exact fractions of the file; at
    // 4800 Hz it is small.
    const float rate = 4800.0f;
    MarkDisplay& display = Place(MemoryFile(static_cast<uint32_t>(128 * rate), rate));
    display.tempo = 120.0;
    const double seconds = 128.0;
    const auto view = [&](double start, double duration) {
        m_slider->UpdateToMatchStartPercentageAndSize(float(start / seconds), float(duration / seconds));
    };
    const auto x = [&](double t) { return display.ConvertTimeToX(t); };
    const auto first = [](const std::vector<Tick>& all, size_t n) {
        return std::vector<Tick>(all.begin(), all.begin() + static_cast<long>(std::min(n, all.size())));
    };

    // Beats, 1.5 s visible (3 beats): sixteenths every 125 ms, no line at
    // the first.
    view(0.0, 1.5);
    std::vector<Tick> ticks = Ruler(display);
    EXPECT_EQ(first(ticks, 6), (std::vector<Tick>{{"1.1.1", x(0.0), false},
                                                  {"1.1.2", x(0.125), true},
                                                  {"1.1.3", x(0.25), true},
                                                  {"1.1.4", x(0.375), true},
                                                  {"1.2.1", x(0.5), true},
                                                  {"1.2.2", x(0.625), true}}));
    EXPECT_EQ(ticks.size(), 12u);
    // Their lines run from the top of the ruler down through the lanes.
    RecordingGraphicsContext context;
    display.DrawTimeline(context);
    const std::vector<RecordedCall> lines = CallsNamed(context, "DrawLine");
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0].args, (std::vector<float>{x(0.125) + 0.5f, 0.5f, x(0.125) + 0.5f, 30.5f}));
    EXPECT_EQ(lines[1].args, (std::vector<float>{x(0.125) + 0.5f, 30.5f, x(0.125) + 0.5f, 230.5f}));
    EXPECT_EQ(lines[0].colours[0], VCtrl::CtrlStyle::GetColour(&display, WaveDisplayStyle::colTimelineMarkers,
                                                               SColour(VCtrl::VColour::White())));

    // Beats, 4 s (8 beats): whole beats every 500 ms.
    view(0.0, 4.0);
    EXPECT_EQ(first(Ruler(display), 6), (std::vector<Tick>{{"1.1", x(0.0), false},
                                                           {"1.2", x(0.5), true},
                                                           {"1.3", x(1.0), true},
                                                           {"1.4", x(1.5), true},
                                                           {"2.1", x(2.0), true},
                                                           {"2.2", x(2.5), true}}));
    // A view starting mid-way starts at the next beat.
    view(10.2, 4.0);
    EXPECT_EQ(first(Ruler(display), 2),
              (std::vector<Tick>{{"6.2", x(10.5), true}, {"6.3", x(11.0), true}}));
    // The tempo is the display's: at 90, a beat is 666.7 ms.
    display.tempo = 90.0;
    view(0.0, 4.0);
    EXPECT_EQ(first(Ruler(display), 3), (std::vector<Tick>{{"1.1", x(0.0), false},
                                                           {"1.2", x(2.0 / 3.0), true},
                                                           {"1.3", x(4.0 / 3.0), true}}));
    display.tempo = 120.0;
    // The shown start marker at 1 s: 1.1 sits on it.
    display.SetStartMarkerPosition(static_cast<unsigned>(rate), false);
    display.ShowStartAndEndMarkers(true);
    EXPECT_EQ(first(Ruler(display), 2), (std::vector<Tick>{{"1.1", x(1.0), false}, {"1.2", x(1.5), true}}));
    display.ShowStartAndEndMarkers(false);
    EXPECT_EQ(first(Ruler(display), 1), (std::vector<Tick>{{"1.1", x(0.0), false}})) << "hidden: from 0";

    // Time mode.
    display.ChooseTimelineMode(false);
    view(0.0, 12.0);
    EXPECT_EQ(first(Ruler(display), 4), (std::vector<Tick>{{"0:00:00", x(0.0), true},
                                                           {"0:02:00", x(2.0), true},
                                                           {"0:04:00", x(4.0), true},
                                                           {"0:06:00", x(6.0), true}}));
    view(0.0, 3.5);
    EXPECT_EQ(Ruler(display), (std::vector<Tick>{{"0:00:00", x(0.0), true},
                                                 {"0:00:700", x(0.7), true},
                                                 {"0:01:500", x(1.5), true},
                                                 {"0:02:200", x(2.2), true},
                                                 {"0:03:00", x(3.0), true}}))
        << "3.7 s lies past the right edge";
    view(75.0, 10.0);
    ticks = Ruler(display);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0], (Tick{"1:15:00", x(75.0), true}));
    // 125 ms, the narrowest view of this file: every 20 ms.
    view(0.0, 0.125);
    EXPECT_EQ(first(Ruler(display), 3), (std::vector<Tick>{{"0:00:00", x(0.0), true},
                                                           {"0:00:20", x(0.02), true},
                                                           {"0:00:40", x(0.04), true}}));
    // Time-mode lines stay in the ruler, in the text colour.
    context.ClearLog();
    display.DrawTimeline(context);
    const std::vector<RecordedCall> timeLines = CallsNamed(context, "DrawLine");
    ASSERT_FALSE(timeLines.empty());
    EXPECT_EQ(timeLines[0].args[3], 15.5f);
    EXPECT_EQ(timeLines[0].colours[0], VCtrl::CtrlStyle::GetColour(&display, WaveDisplayStyle::colTimelineText,
                                                                   SColour(VCtrl::VColour::White())));
    // The shown start marker moves the time ruler's origin too.
    display.SetStartMarkerPosition(static_cast<unsigned>(2 * rate), false);
    display.ShowStartAndEndMarkers(true);
    view(0.0, 12.0);
    EXPECT_EQ(first(Ruler(display), 2), (std::vector<Tick>{{"0:00:00", x(2.0), true}, {"0:02:00", x(4.0), true}}));

    // Without a visible range only the fill.
    display.SetScrollBar(VObjectRef<WaveDisplayZoomSlider>());
    context.ClearLog();
    display.DrawTimeline(context);
    EXPECT_EQ(context.GetCalls().size(), 1u);
    EXPECT_EQ(context.GetCalls()[0].name, "DrawRectSolid");
}

TEST_F(WaveMarkers, LongViewsStepTheBeatIndexAndAnHourInTimeModeTicksEveryTwentySeconds)
{
    // An hour at 100 Hz.
    MarkDisplay& display = Place(MemoryFile(360000, 100.0f));
    display.tempo = 120.0;
    std::vector<Tick> ticks = Ruler(display);
    ASSERT_GE(ticks.size(), 2u);
    // 7200 beats in steps of 500.
    EXPECT_EQ(ticks[0].label, "1.1");
    EXPECT_EQ(ticks[1], (Tick{"126.1", display.ConvertTimeToX(250.0), true}));
    EXPECT_EQ(ticks.size(), 15u);
    // 300 s (600 beats): steps of 200.
    m_slider->UpdateToMatchStartPercentageAndSize(0.0f, 300.0f / 3600.0f);
    ticks = Ruler(display);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[1].label, "51.1");

    // Time mode over the hour: a tick every 20 s, 181 of them 3.3 pixels
    // apart; a label only where the one before leaves room (each "0:00:00"
    // is 7 characters of the measure), and always on a tick.
    display.ChooseTimelineMode(false);
    m_slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    size_t lines = 0;
    ticks = Ruler(display, &lines);
    EXPECT_EQ(lines, 181u);
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], (Tick{"0:00:00", display.ConvertTimeToX(0.0), true}));
    const int room = VCtrl::TestSupport::FixedWidthTextMeasure(5).Measure(SString("0:00:00")).width + 4;
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        EXPECT_TRUE(ticks[i].line) << ticks[i];
        EXPECT_GE(ticks[i].x - ticks[i - 1].x, room) << ticks[i];
        EXPECT_LT(ticks[i].x - ticks[i - 1].x, room + 4) << ticks[i] << " follows as soon as there is room";
    }
    EXPECT_LT(ticks.size(), 60u);
}

// The Part's scan, step by step, against the direct walk of the three long
// rows (and the scan itself for the rest), over starts and durations of
// every row.
TEST(WaveDisplayTimeTicks, TheDirectWalkGivesTheScansTicksInEveryRow)
{
    const auto scan = [](double startMs, double durMs) {
        const double d = durMs / 1000.0;
        double s = 5.0, u = 10.0;
        if (durMs > 20000) s = d * 0.0005, u = 20000;
        else if (durMs > 10000) s = d * 0.1, u = 2000;
        else if (durMs > 5000) s = d * 0.25, u = 1000;
        else if (durMs > 4000) s = 1000, u = 250;
        else if (durMs > 3000) s = 750, u = 100;
        else if (durMs > 2000) s = 500, u = 100;
        else if (durMs > 1000) s = 200, u = 10;
        else if (durMs > 500) s = 100, u = 10;
        else if (durMs > 200) s = 50, u = 10;
        else if (durMs > 100) s = 20, u = 10;
        else if (durMs > 50) s = 10, u = 10;
        const double h0 = std::floor(std::floor(startMs) / s) * s;
        const double end = h0 + durMs + s;
        double last = -1.0;
        std::vector<double> out;
        for (double h = h0; h < end; h += s)
        {
            const double t = std::floor(std::floor(h) / u) * u / 1000.0;
            if (std::fabs(t - last) >= 0.000001)
            {
                last = t;
                out.push_back(t);
            }
        }
        return out;
    };
    const double durations[] = {3600000.0, 600000.0, 20001.0, 15000.0, 10001.0, 7500.0, 5001.0, 4500.0,
                                3500.0,    2500.0,   1500.0,  750.0,   300.0,   150.0,  75.0,   40.0};
    const double starts[] = {0.0, 1234.5, 75000.0, 333333.0};
    std::vector<double> direct;
    for (const double dur : durations)
        for (const double start : starts)
        {
            SCOPED_TRACE(std::to_string(dur) + " from " + std::to_string(start));
            WaveDisplay::GetTimeTicks(start, dur, direct);
            const std::vector<double> want = scan(start, dur);
            ASSERT_EQ(direct.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(direct[i], want[i]) << i;
        }
    char text[32];
    for (const auto& [ms, label] : std::vector<std::pair<int, std::string>>{
             {0, "0:00:00"}, {5, "0:00:05"}, {50, "0:00:50"}, {700, "0:00:700"}, {75000, "1:15:00"}, {3599980, "59:59:980"}})
    {
        WaveDisplay::FormatTimeLabel(ms, text, sizeof text);
        EXPECT_EQ(std::string(text), label) << ms;
    }
}

// --- The ruler's mode menu and setting

TEST_F(WaveMarkers, TheRulerMenuChecksTheModeStoresEachChoiceAndRedrawsOnlyTheRuler)
{
    VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    MarkDisplay& display = Place(MemoryFile(kFrames));
    const std::string name = "MarksTest";
    const SString key(name + "WaveDisplayTimelineMode");
    EXPECT_TRUE(display.IsTimelineInBeats()) << "without a name";
    display.SetTimelineRegistryName(VFoundation::VString(name.c_str()));
    EXPECT_FALSE(display.IsTimelineInBeats()) << "a name and nothing stored: time";
    RootDriver drive(*m_root);
    ASSERT_TRUE(Picture());
    display.layerDraws.clear();

    const auto rows = [&] {
        const VObjectRef<VCtrl::CtrlOptionMenu>& menu = m_root->PeekOptionMenu();
        std::vector<std::pair<std::string, bool>> out;
        if (!menu || !menu->IsOpen()) return out;
        for (size_t i = 0; i < menu->Count(); ++i)
        {
            const auto* check = dynamic_cast<const VCtrl::CtrlOptionMenuCheckItem*>(menu->GetItem(i));
            out.emplace_back(menu->GetItem(i)->StringValue().StdString(), check && check->IsChecked());
        }
        return out;
    };
    const auto choose = [&](const std::string& title) {
        const VObjectRef<VCtrl::CtrlOptionMenu>& menu = m_root->PeekOptionMenu();
        for (size_t i = 0; i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title)
            {
                menu->GetItem(i)->FireEvent();
                return;
            }
        ADD_FAILURE() << "no row " << title;
    };

    // A right click elsewhere only reports.
    drive.RightClick(TPoint<int>(kLeft + 100, kMarkerRow));
    EXPECT_TRUE(rows().empty());
    drive.RightClick(TPoint<int>(kLeft + 100, kTop + 5));
    EXPECT_EQ(rows(), (std::vector<std::pair<std::string, bool>>{{"Time", true}, {"Beats", false}}));
    choose("Beats");
    EXPECT_TRUE(display.IsTimelineInBeats());
    EXPECT_EQ(Options::ReadString(key, SString("absent")).StdString(), "Beats");
    if (m_root->PeekOptionMenu()->IsOpen()) m_root->PeekOptionMenu()->Disappear();
    ASSERT_TRUE(Picture());
    EXPECT_EQ(display.layerDraws, (std::map<int, int>{{1, 1}, {3, 1}, {5, 1}})) << "only the ruler's image went";
    display.layerDraws.clear();

    drive.RightClick(TPoint<int>(kLeft + 300, kTop + 14));
    EXPECT_EQ(rows(), (std::vector<std::pair<std::string, bool>>{{"Time", false}, {"Beats", true}}));
    choose("Time");
    EXPECT_FALSE(display.IsTimelineInBeats());
    EXPECT_EQ(Options::ReadString(key, SString("absent")).StdString(), "Msec");
    if (m_root->PeekOptionMenu()->IsOpen()) m_root->PeekOptionMenu()->Disappear();

    // The next display of that name reads it back; "Beats" once saved wins.
    VObjectRef<WaveDisplay> next = WaveDisplay::NewTyped();
    next->SetTimelineRegistryName(VFoundation::VString(name.c_str()));
    EXPECT_FALSE(next->IsTimelineInBeats());
    Options::WriteString(key, SString("Beats"));
    next->LoadTimelineMode();
    EXPECT_TRUE(next->IsTimelineInBeats());

    // Without a name: beats, and a choice stores nothing.
    VObjectRef<WaveDisplay> unnamed = WaveDisplay::NewTyped();
    EXPECT_TRUE(unnamed->IsTimelineInBeats());
    unnamed->LoadTimelineMode();
    EXPECT_TRUE(unnamed->IsTimelineInBeats());
    Options::WriteString(key, SString("untouched"));
    unnamed->ChooseTimelineMode(false);
    unnamed->SaveTimelineMode();
    EXPECT_EQ(Options::ReadString(key, SString()).StdString(), "untouched");
    EXPECT_EQ(Options::ReadString(SString("WaveDisplayTimelineMode"), SString("absent")).StdString(), "absent");
    VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
}

// --- The picture

// A musician's view of a trimmed loop: a stereo sox drum loop with its start,
// end and loop markers, the beats ruler counting from the start marker above
// the same file with the time ruler.
class WaveMarkersPicture : public WaveLaneTest
{
protected:
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 430;

    void SetUp() override
    {
        WaveLaneTest::SetUp();
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    }
    void TearDown() override
    {
        m_displays.clear();
        m_backing = nullptr;
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        WaveLaneTest::TearDown();
    }
    VObjectRef<VCtrl::VImage> PictureAt(float scale)
    {
        m_root->SetScalingFactor(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(kWidth, kHeight, scale, 0, 0)) return {};
        m_root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
        return offscreen.GetImage();
    }

    VObjectRef<VCtrl::CtrlPanel> m_backing;
    std::vector<VObjectRef<WaveDisplay>> m_displays;
};

TEST_F(WaveMarkersPicture, AStereoLoopWithItsMarkersOverTheBeatsAndTheTimeRulerAtScalesOneAndTwoGolden)
{
    VCtrl::CtrlRoot& root = MakeRoot(kWidth, kHeight);
    m_backing = VCtrl::CtrlPanel::NewTyped();
    m_backing->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle")));
    m_backing->Init(0, TRect<int>(0, 0, kWidth, kHeight), &root);
    m_backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    const VObjectRef<AudioFile> file = Load(WaveTestFiles::StereoDrumLoop("marks-picture-loop.wav"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GetNumberOfFrames(), 48000u);
    for (const bool beats : {true, false})
    {
        VObjectRef<WaveDisplay> display = WaveDisplay::NewTyped();
        display->SetDrawingCacheUID(SString(beats ? "beats" : "time"));
        display->Init(1, TRect<int>(10, beats ? 10 : 220, 600, 200), m_backing.get());
        display->SetAudioFile(file);
        // Trimmed past the first hit's attack, looped over the middle hits.
        display->SetStartMarkerPosition(6000, true);
        display->SetEndMarkerPosition(44001, true);
        display->SetLoopStartMarkerPosition(12000, true);
        display->SetLoopEndMarkerPosition(36001, true);
        display->ShowStartAndEndMarkers(true);
        display->ShowLoopMarkers(true);
        if (!beats) display->ChooseTimelineMode(false);
        ASSERT_EQ(display->IsTimelineInBeats(), beats);
        m_displays.push_back(display);
    }
    for (const float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> image = PictureAt(scale);
        ASSERT_TRUE(image);
        const std::string name = scale == 1.0f ? "wave-markers-timeline.png" : "wave-markers-timeline@2x.png";
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, name)) << name;
    }
}

} // namespace
