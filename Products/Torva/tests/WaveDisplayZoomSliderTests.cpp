// The zoom bar under the waveform: the handle placed from outside by the
// 20-pixel mapping, every gesture driven through the root with the events,
// values, handle and cursor after each step, an unplaced slider that keeps
// its values, and the overview showing a sox loop under its own cache key.
#include "SliceEditorTestSupport.h"

#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "CtrlStyle.h"
#include "GraphicsRenderer.h"
#include "RootDriver.h"
#include "SimpleWaveDisplay.h"
#include "ToolRunner.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayZoomSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <set>
#include <string>
#include <vector>

namespace {

using TorvaTest::WaveLaneTest;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VMouseCursor;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The three IDs serve twice: one by one in the expected event sequences, and or-ed together as the
// mask given to AddListener in Place().
constexpr int kDown = CtrlEvent::eMouseLButtonDown;
constexpr int kUp = CtrlEvent::eMouseLButtonUp;
constexpr int kChanged = CtrlEvent::eValueChanged;

// The events a page's listener would hear, in order.
struct RecordingListener : VCtrl::ICtrlListener
{
    void HandleControlEvent(const CtrlEvent& event) override { events.push_back(static_cast<int>(event.GetEventID())); }
    // Swapping with an empty vector hands over what was heard and clears the record in one go, so
    // each step of a walk is compared with its own events and not with leftovers from earlier
    // ones.
    std::vector<int> Take()
    {
        std::vector<int> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<int> events;
};

// Tests that drive the mouse through a root call Place() first and then use m_root, which MakeRoot
// sets up. Tests of the bare mapping or of an unplaced slider make their own slider and leave
// these members alone.
class ZoomSliders : public WaveLaneTest
{
protected:
    static constexpr int kLeft = 20;
    static constexpr int kTop = 10;
    static constexpr int kTrack = 220;

    // A 220 x 20 slider at (20, 10) in a root of its own.
    WaveDisplayZoomSlider& Place()
    {
        // The root is 220 + 2 * 20 = 260 wide, which leaves a 20-pixel margin on both sides of the
        // slider. A test can move the mouse off the slider and still be inside the root.
        VCtrl::CtrlRoot& root = MakeRoot(kTrack + 2 * kLeft, 40);
        m_slider = WaveDisplayZoomSlider::NewTyped();
        m_slider->Init(1, TRect<int>(kLeft, kTop, kTrack, 20), &root);
        // The mask limits the record to these three kinds. Anything else the slider sends stays
        // out of the sequences the tests compare.
        m_slider->AddListener(&m_listener, kDown | kUp | kChanged);
        return *m_slider;
    }
    // RootDriver takes root coordinates while the tests think in the slider's own. For example
    // {47, 10} becomes {67, 20}, and {-15, -5} becomes {5, 5}, which is in the root's margin
    // beside the slider.
    static TPoint<int> InRoot(const TPoint<int>& local) { return {local.x + kLeft, local.y + kTop}; }

    VObjectRef<WaveDisplayZoomSlider> m_slider;
    RecordingListener m_listener;
};

TEST_F(ZoomSliders, IsMadeByNameWithItsOverviewAndTheWholeFileShown)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("WaveDisplayZoomSlider");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, WaveDisplayZoomSlider::TheClass());
    EXPECT_STREQ(cls->Parent()->Name(), "Ctrl");
    VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    // The cast below is unchecked, so the kind has to be established first, and with ASSERT so
    // that a wrong class ends the test before the cast.
    ASSERT_TRUE(made && made->IsKindOfClass(WaveDisplayZoomSlider::TheClass()));
    auto& slider = static_cast<WaveDisplayZoomSlider&>(*made);
    EXPECT_EQ(slider.FloatValue(), 0.0f);
    EXPECT_EQ(slider.GetVisibleSize(), 1.0f);
    EXPECT_EQ(slider.GetMinHandleProportion(), 0.0f);
    EXPECT_EQ(slider.GetDragZone(), WaveDisplayZoomSlider::kNoDrag);
    ASSERT_TRUE(slider.GetOverview());
    // The overview is the only child of a new slider. The handle is therefore not a child control,
    // and it is read through GetHandleRect instead.
    EXPECT_EQ(slider.ChildCtrlCount(), 1u);
    EXPECT_EQ(slider.GetChildAtIndex(0), slider.GetOverview().get());
    EXPECT_TRUE(WaveDisplayZoomSlider::NewTyped());
}

// The outside mapping: 20 + size * (W - 20) wide at start * (W - 20), the
// size clamped and raised to the minimum, the start kept within 1 - size.
TEST_F(ZoomSliders, TheHandleIsPlacedFromOutsideWithTheTwentyPixelAllowance)
{
    // One row gives the track width and minimum, the start and size passed in, the values that
    // must be read back after clamping, and the handle in whole pixels.
    struct Case
    {
        const char* what;
        int width;
        float minimum;
        float start, size;
        float wantStart, wantSize;
        int x, handleWidth;
    };
    // Worked rows: a quarter and a half on 220 give x = 0.25 * 200 = 50 and width = 20 + 0.5 * 200
    // = 120. The size is settled before the start: 0.125 is raised to 0.25, which limits the start
    // to 0.75, so x = 150 and width = 70. Limiting the start first would keep 0.875 and push the
    // handle past the end. On a 10-pixel track W - 20 is -10, so the width is 20 - 5 = 15, wider
    // than the track itself.
    const Case cases[] = {
        {"whole file", 220, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0, 220},
        {"half from a quarter", 220, 0.0f, 0.25f, 0.5f, 0.25f, 0.5f, 50, 120},
        {"start past 1 - size", 220, 0.0f, 0.9f, 0.5f, 0.5f, 0.5f, 100, 120},
        {"size 0 raised to the minimum", 220, 0.01f, 0.0f, 0.0f, 0.0f, 0.01f, 0, 22},
        {"size 0 is 20 pixels", 220, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 100, 20},
        {"both out of range", 220, 0.0f, -0.5f, 2.0f, 0.0f, 1.0f, 0, 220},
        {"a negative size", 220, 0.0f, 1.5f, -1.0f, 1.0f, 0.0f, 200, 20},
        {"the minimum pulls the start back", 220, 0.25f, 0.875f, 0.125f, 0.75f, 0.25f, 150, 70},
        {"wider track", 420, 0.0f, 0.25f, 0.5f, 0.25f, 0.5f, 100, 220},
        {"narrower than the allowance", 10, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0, 15},
        {"not a number shows the whole file", 220, 0.0f, std::nanf(""), std::nanf(""), 0.0f, 1.0f, 0, 220},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VObjectRef<WaveDisplayZoomSlider> slider = WaveDisplayZoomSlider::NewTyped();
        RecordingListener listener;
        // Listens with every bit set, and before Init, so a change event sent at any point of the
        // set-up would be recorded too.
        slider->AddListener(&listener, ~0ull);
        // The origin (3, 4) is deliberately not zero: the track and handle rectangles below must
        // still start at 0, because both are in the slider's own coordinates. No parent is needed
        // for the mapping.
        slider->Init(0, TRect<int>(3, 4, c.width, 16), nullptr);
        // The minimum is set before the update because the update is what applies it to the size.
        slider->SetMinHandleProportion(c.minimum);
        slider->UpdateToMatchStartPercentageAndSize(c.start, c.size);
        EXPECT_FLOAT_EQ(slider->GetStart(), c.wantStart);
        EXPECT_FLOAT_EQ(slider->FloatValue(), c.wantStart);
        EXPECT_FLOAT_EQ(slider->GetVisibleSize(), c.wantSize);
        EXPECT_EQ(slider->GetTrackRect(), TRect<int>(0, 0, c.width, 16));
        EXPECT_EQ(slider->GetHandleRect(), TRect<int>(c.x, 0, c.handleWidth, 16));
        for (int e : listener.events) EXPECT_NE(e, kChanged) << "an update from outside tells nobody";
    }
    // SetRect keeps the values and places the handle again at the new width.
    VObjectRef<WaveDisplayZoomSlider> slider = WaveDisplayZoomSlider::NewTyped();
    slider->Init(0, TRect<int>(0, 0, 220, 20), nullptr);
    slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.5f);
    slider->SetRect(7, 2, 420, 30);
    EXPECT_EQ(slider->GetTrackRect(), TRect<int>(0, 0, 420, 30));
    // The same 0.25 and 0.5 on 420 pixels: x = 0.25 * 400 = 100 and width = 20 + 0.5 * 400 = 220.
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(100, 0, 220, 30));
    // and clamps values that an earlier gesture left outside the invariants
    slider->SetMinHandleProportion(0.75f);
    // Raising the minimum alone is not what is tested here, the SetRect after it is. The size goes
    // from 0.5 to 0.75, the start may then be at most 0.25, and the handle is 0.25 * 200 = 50 and
    // 20 + 0.75 * 200 = 170.
    slider->SetRect(0, 0, 220, 20);
    EXPECT_FLOAT_EQ(slider->GetVisibleSize(), 0.75f);
    EXPECT_FLOAT_EQ(slider->GetStart(), 0.25f);
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(50, 0, 170, 20));
}

// One walk through every gesture on a placed slider with a half-size
// handle at a quarter: after each step the events heard, the values (the
// gestures' mapping, x / W and width / W), the handle and the cursor.
TEST_F(ZoomSliders, EveryGestureThroughTheRootTellsItsEventsAndMovesTheHandleWithinItsLimits)
{
    WaveDisplayZoomSlider& slider = Place();
    slider.UpdateToMatchStartPercentageAndSize(0.25f, 0.5f);
    ASSERT_EQ(slider.GetHandleRect(), TRect<int>(50, 0, 120, 20));
    RootDriver drive(*m_root);

    // kMoveOutside is driven exactly like kMove. It has its own name only to make the table
    // readable.
    enum Action { kMove, kPress, kRelease, kDouble, kWheelUp, kWheelDown, kMoveOutside };
    constexpr int kAny = -1;
    // Each step starts from the state the one before it left, so steps can't be reordered, removed
    // or inserted without working out the handle again for all that follow.
    struct Step
    {
        const char* what;
        Action action;
        TPoint<int> at; // in the slider's coordinates
        // Exactly what this one step sends. An empty list is a check as well: the step must stay
        // silent.
        std::vector<int> events;
        int x, width; // the handle; its values follow as x / 220 and width / 220
        // As the steps show, 0 is no drag, 1 the centre, 2 the left edge and 3 the right edge. It
        // returns to 0 on every release.
        int zone;
        int cursor; // the cursor asked for, kAny when not checked
        // The pointer is hidden only while a zone is being dragged. A press that misses the handle
        // leaves it visible.
        bool shown; // the pointer shown
        // True from any press to its release, even for the press at 47 that starts no drag. That
        // is why its release still tells kUp although no kDown was sent.
        bool modal;
    };
    // Edge drags hold the other edge: from 50..170 the left edge goes to 0 (width 170), then stops
    // at 170 - 20 = 150. Centre drags add the mouse's movement since the last event: after
    // stopping at 0 with the mouse at -100, a move to -50 gives x = 50, although the mouse is
    // still left of the track. A drag that changes nothing is silent, but the wheel tells kChanged
    // even at a limit; its step is 5 pixels here. The double-click off the handle gives kUp for
    // the first click, kChanged for the reset, then kUp.
    const Step steps[] = {
        {"hover away from the edges", kMove, {10, 10}, {}, 50, 120, 0, VMouseCursor::kArrowCursor, true, false},
        {"hover on the left edge", kMove, {49, 10}, {}, 50, 120, 0, VMouseCursor::kLeftRightCursor, true, false},
        {"hover inside", kMove, {100, 10}, {}, 50, 120, 0, VMouseCursor::kArrowCursor, true, false},
        {"hover on the right edge", kMove, {171, 19}, {}, 50, 120, 0, VMouseCursor::kLeftRightCursor, true, false},
        {"leave the slider", kMoveOutside, {-15, -5}, {}, 50, 120, 0, VMouseCursor::kArrowCursor, true, false},
        {"press beside the left edge", kPress, {47, 10}, {}, 50, 120, 0, kAny, true, true},
        {"its release", kRelease, {47, 10}, {kUp}, 50, 120, 0, kAny, true, false},
        {"press on the left edge", kPress, {51, 10}, {kDown}, 50, 120, 2, kAny, false, true},
        {"drag it past the track's start", kMove, {-30, 10}, {kChanged}, 0, 170, 2, kAny, false, true},
        {"drag it past the right edge", kMove, {200, 10}, {kChanged}, 150, 20, 2, kAny, false, true},
        {"no change, no event", kMove, {210, 10}, {}, 150, 20, 2, kAny, false, true},
        {"release", kRelease, {210, 10}, {kUp}, 150, 20, 0, kAny, true, false},
        {"press on the right edge", kPress, {171, 10}, {kDown}, 150, 20, 3, kAny, false, true},
        {"drag it past the left edge", kMove, {100, 10}, {}, 150, 20, 3, kAny, false, true},
        {"drag it past the track's end", kMove, {400, 10}, {kChanged}, 150, 70, 3, kAny, false, true},
        {"release", kRelease, {400, 10}, {kUp}, 150, 70, 0, kAny, true, false},
        {"press in the centre", kPress, {185, 10}, {kDown}, 150, 70, 1, kAny, false, true},
        {"drag past the start", kMove, {-100, 10}, {kChanged}, 0, 70, 1, kAny, false, true},
        {"back by the mouse's move", kMove, {-50, 10}, {kChanged}, 50, 70, 1, kAny, false, true},
        {"drag past the end", kMove, {400, 10}, {kChanged}, 150, 70, 1, kAny, false, true},
        {"further stays at the end", kMove, {500, 10}, {}, 150, 70, 1, kAny, false, true},
        {"release", kRelease, {500, 10}, {kUp}, 150, 70, 0, kAny, true, false},
        {"wheel up at the end", kWheelUp, {180, 10}, {kChanged}, 150, 70, 0, kAny, true, false},
        {"wheel down", kWheelDown, {180, 10}, {kChanged}, 145, 70, 0, kAny, true, false},
        {"wheel up", kWheelUp, {180, 10}, {kChanged}, 150, 70, 0, kAny, true, false},
        {"press in the centre", kPress, {160, 10}, {kDown}, 150, 70, 1, kAny, false, true},
        {"drag to the start", kMove, {-300, 10}, {kChanged}, 0, 70, 1, kAny, false, true},
        {"release", kRelease, {-300, 10}, {kUp}, 0, 70, 0, kAny, true, false},
        {"wheel down at the start", kWheelDown, {30, 10}, {kChanged}, 0, 70, 0, kAny, true, false},
        {"wheel up from the start", kWheelUp, {30, 10}, {kChanged}, 5, 70, 0, kAny, true, false},
        {"double-click beside the handle", kDouble, {150, 10}, {kUp, kChanged, kUp}, 0, 220, 0, kAny, true, false},
        {"wheel at the whole file", kWheelDown, {150, 10}, {kChanged}, 0, 220, 0, kAny, true, false},
    };
    // Goes from false to true once and stays there, since no later step sets the values from
    // outside again.
    bool changed = false;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        const TPoint<int> at = InRoot(s.at);
        switch (s.action)
        {
        case kMove:
        case kMoveOutside: drive.Move(at); break;
        case kPress: drive.Press(at); break;
        case kRelease: drive.Release(at); break;
        case kDouble: drive.DoubleClick(at); break;
        case kWheelUp: drive.Wheel(at, 1.0f); break;
        case kWheelDown: drive.Wheel(at, -1.0f); break;
        }
        // Taking the events clears them, so this must run exactly once per step, or the next step
        // would see this step's events as its own.
        EXPECT_EQ(m_listener.Take(), s.events);
        EXPECT_EQ(slider.GetHandleRect(), TRect<int>(s.x, 0, s.width, 20));
        // Until the first change the values are the ones set from outside.
        changed = changed || std::find(s.events.begin(), s.events.end(), kChanged) != s.events.end();
        // The two mappings give different values for the same handle: x = 50 was placed from 0.25,
        // but a gesture ending there would give 50 / 220 = 0.227. A press and release without
        // movement must therefore leave 0.25 and 0.5 untouched.
        EXPECT_FLOAT_EQ(slider.GetStart(), changed ? static_cast<float>(s.x) / 220.0f : 0.25f);
        EXPECT_FLOAT_EQ(slider.GetVisibleSize(), changed ? static_cast<float>(s.width) / 220.0f : 0.5f);
        EXPECT_EQ(slider.GetDragZone(), s.zone);
        EXPECT_EQ(slider.IsModal(), s.modal);
        EXPECT_EQ(VCtrl::VMouse::IsCursorShown(), s.shown);
        // The cursor shape is checked only on the hover steps. While an edge or the centre is
        // dragged the pointer is hidden anyway.
        if (s.cursor != kAny)
        {
            EXPECT_EQ(VCtrl::VMouse::GetCursor(),
                      VMouseCursor::SystemCursor(static_cast<VMouseCursor::eCursorType>(s.cursor)));
        }
    }
}

// The minimum size holds both edge drags apart by its width, and the
// gestures raise the size to it; a double-click shows at least it.
TEST_F(ZoomSliders, TheMinimumSizeKeepsTheEdgesApart)
{
    WaveDisplayZoomSlider& slider = Place();
    slider.SetMinHandleProportion(0.25f); // 55 pixels of 220
    slider.UpdateToMatchStartPercentageAndSize(0.25f, 0.5f);
    ASSERT_EQ(slider.GetHandleRect(), TRect<int>(50, 0, 120, 20));
    RootDriver drive(*m_root);
    // The right edge stays at 170, so the left edge stops at 170 - 55 = 115 instead of following
    // the mouse to 200.
    drive.Drag(InRoot({50, 5}), InRoot({200, 5}));
    EXPECT_EQ(slider.GetHandleRect(), TRect<int>(115, 0, 55, 20));
    EXPECT_FLOAT_EQ(slider.GetVisibleSize(), 0.25f);
    drive.Drag(InRoot({170, 5}), InRoot({0, 5}));
    EXPECT_EQ(slider.GetHandleRect(), TRect<int>(115, 0, 55, 20)) << "the right edge stops 55 pixels from the left";
    // With no limit in the way but the track's end, the right edge goes to 220 and the width is
    // 220 - 115 = 105.
    drive.Drag(InRoot({170, 5}), InRoot({300, 5}));
    EXPECT_EQ(slider.GetHandleRect(), TRect<int>(115, 0, 105, 20));
    EXPECT_FLOAT_EQ(slider.GetVisibleSize(), 105.0f / 220.0f);

    // Below the 20 pixels the size still reads as the minimum.
    slider.SetMinHandleProportion(0.05f); // 11 pixels
    // The 11-pixel minimum is less than the handle's smallest width of 20, so here the 20 decides.
    // The right edge is at 220, the left one stops at 200, and the size is 20 / 220, about 0.091,
    // which is above the minimum of 0.05.
    drive.Drag(InRoot({115, 5}), InRoot({219, 5}));
    EXPECT_EQ(slider.GetHandleRect(), TRect<int>(200, 0, 20, 20));
    EXPECT_FLOAT_EQ(slider.GetVisibleSize(), 20.0f / 220.0f);
    // The setter takes a value above 1 as it is. The double-click then raises the full size of 1
    // to 2, while the handle is still drawn no wider than the track.
    slider.SetMinHandleProportion(2.0f);
    drive.DoubleClick(InRoot({100, 5}));
    EXPECT_FLOAT_EQ(slider.GetVisibleSize(), 2.0f) << "the gestures keep only size >= minimum";
    EXPECT_EQ(slider.GetHandleRect(), TRect<int>(0, 0, 220, 20));
    slider.UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(slider.GetMinHandleProportion(), 1.0f) << "an update from outside keeps the minimum within 0 .. 1";
    EXPECT_FLOAT_EQ(slider.GetVisibleSize(), 1.0f);
}

// A slider that was never placed has no scale: no gesture changes its
// values or tells a change.
TEST_F(ZoomSliders, AnUnplacedSliderKeepsItsValuesOnEveryGesture)
{
    // Both cases leave a width of 0, once by never calling SetRect and once by passing it. The
    // gestures' x / W would divide by zero in either.
    for (const bool sized : {false, true})
    {
        SCOPED_TRACE(sized ? "placed 0 wide" : "never placed");
        VObjectRef<WaveDisplayZoomSlider> slider = WaveDisplayZoomSlider::NewTyped();
        RecordingListener listener;
        slider->AddListener(&listener, kChanged);
        if (sized) slider->SetRect(0, 0, 0, 20);
        slider->SetMinHandleProportion(0.1f);
        // The empty handle sits at x = 0, so the points are on it and one pixel to each side, to
        // try presses at and around both of its edges.
        for (const TPoint<int> p : {TPoint<int>{0, 0}, TPoint<int>{1, 5}, TPoint<int>{-1, 5}})
        {
            // The handlers are called directly because there is no root to route the mouse. The
            // order is that of real input: press, drag both ways, release, wheel both ways, then a
            // double-click with its own release.
            slider->OnMouseLButtonDown(p, 0);
            slider->OnMouseMove({p.x + 30, p.y}, 0);
            slider->OnMouseMove({p.x - 30, p.y}, 0);
            slider->OnMouseLButtonUp(p, 0);
            slider->OnMouseWheel(p, 1.0f, 0);
            slider->OnMouseWheel(p, -1.0f, 0);
            slider->OnMouseLButtonDblClick(p, 0);
            slider->OnMouseLButtonUp(p, 0);
        }
        EXPECT_TRUE(listener.events.empty());
        // The comparisons below would fail for NaN or infinity as well. These two checks name that
        // cause when a division by the zero width slips through.
        EXPECT_TRUE(std::isfinite(slider->GetStart()));
        EXPECT_TRUE(std::isfinite(slider->GetVisibleSize()));
        EXPECT_EQ(slider->GetStart(), 0.0f);
        EXPECT_EQ(slider->GetVisibleSize(), 1.0f);
        EXPECT_EQ(slider->GetHandleRect().x, 0);
        EXPECT_EQ(slider->GetDragZone(), WaveDisplayZoomSlider::kNoDrag);
    }
}

// The overview covers the slider and follows it, draws with the plain
// renderer in the named style, and shows the file it is handed, one lane
// per channel, under a key of its own.
TEST_F(ZoomSliders, TheOverviewShowsTheFileItIsHandedUnderAKeyOfItsOwn)
{
    WaveDisplayZoomSlider& slider = Place();
    const VObjectRef<SimpleWaveDisplay>& overview = slider.GetOverview();
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->ID(), 0);
    EXPECT_EQ(overview->GetParent(), &slider);
    EXPECT_EQ(overview->GetRect(), TRect<int>(0, 0, kTrack, 20));
    EXPECT_EQ(overview->GetBoundsResizeMode(), 3);
    EXPECT_EQ(overview->GetRenderer().get(), VCtrl::GraphicsRenderer::DefaultRenderer()) << "no image cache";
    const VObjectRef<VCtrl::CtrlStyle> named =
        VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle"));
    ASSERT_TRUE(named);
    EXPECT_EQ(overview->GetAssignedStyle().get(), named.get());

    // A new width and height at once. The overview's rectangle must keep its origin at 0, as it is
    // relative to the slider and not to the root.
    slider.SetRect(kLeft, kTop, 300, 24);
    EXPECT_EQ(overview->GetRect(), TRect<int>(0, 0, 300, 24)) << "it follows the slider";

    // The loop is stereo, hence the two lanes expected below.
    const VObjectRef<AudioFile> file = Load(WaveTestFiles::StereoDrumLoop("zoom-overview-loop.wav"));
    ASSERT_TRUE(file);
    overview->SetAudioFile(file);
    ASSERT_EQ(overview->ChildCtrlCount(), 2u);
    // Taken after the file is set, since the lanes build their own keys from it: an overview key K
    // gives Kc0 and Kc1.
    const std::string key = overview->GetDrawingCacheUID().StdString();
    for (size_t i = 0; i < 2; ++i)
    {
        auto* lane = static_cast<WaveDisplayChannel*>(overview->GetChildAtIndex(i));
        ASSERT_TRUE(lane->IsKindOfClass(WaveDisplayChannel::TheClass()));
        EXPECT_EQ(lane->GetDrawingCacheUID().StdString(), key + "c" + std::to_string(i));
        EXPECT_EQ(lane->GetStyle().get(), overview->GetStyle().get());
    }
    // The last pixel, Width() - 1 = 299, stands for the end of the file, not the one after it.
    // Frames over 48000 gives its length in seconds.
    EXPECT_DOUBLE_EQ(overview->ConvertXToTime(overview->Width() - 1), file->GetNumberOfFrames() / 48000.0)
        << "the whole file across the slider";

    // Eight of the 62 characters, and a fresh key per slider.
    const std::string allowed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // A set drops duplicates, so its final size alone tells whether any key came up twice.
    std::set<std::string> keys;
    for (int i = 0; i < 200; ++i)
    {
        VObjectRef<WaveDisplayZoomSlider> other = WaveDisplayZoomSlider::NewTyped();
        const std::string k = other->GetOverview()->GetDrawingCacheUID().StdString();
        ASSERT_EQ(k.size(), 8u);
        EXPECT_EQ(k.find_first_not_of(allowed), std::string::npos) << k;
        keys.insert(k);
    }
    // The placed slider's key joins the 200 others, so 201 distinct keys are expected and a single
    // repeat would make the count fall short.
    keys.insert(key);
    EXPECT_EQ(keys.size(), 201u);
}

// --- the picture

// Two 400 x 24 sliders over a stereo drum loop on the overview's ground:
// the whole file, and zoomed to a quarter scrolled to 0.3; at scales 1 and 2.
class ZoomSliderPicture : public ZoomSliders
{
protected:
    void SetUp() override
    {
        ZoomSliders::SetUp();
        // Cached lane images at the root's scale, whatever the machine's screen.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    }
    void TearDown() override
    {
        // Takes the query out again and resets the check, so that tests running later in the same
        // process don't inherit the fixed answer.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        ZoomSliders::TearDown();
    }
    void Build()
    {
        VCtrl::CtrlRoot& root = MakeRoot(kWidth, kHeight);
        const VObjectRef<VCtrl::CtrlStyle> ground =
            VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle"));
        const VObjectRef<VCtrl::CtrlStyle> handle = VCtrl::CtrlStyle::FindStyleWithName(SString(kHandleStyle));
        // A failed ASSERT in a helper returns from the helper only, and the calling test goes on.
        // The test therefore checks the number of sliders after Build().
        ASSERT_TRUE(ground && handle);
        m_backing = VCtrl::CtrlPanel::NewTyped();
        m_backing->SetStyle(ground);
        m_backing->Init(0, TRect<int>(0, 0, kWidth, kHeight), &root);
        m_backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        m_file = Load(WaveTestFiles::StereoDrumLoop("zoom-picture-loop.wav"));
        ASSERT_TRUE(m_file);
        int y = 8;
        // The sliders lie at y = 8 and y = 40, each 24 high with 8 between them, and 400 wide with
        // 10 pixels on either side. Both show the same file object.
        for (const auto& [start, size] : {std::pair{0.0f, 1.0f}, std::pair{0.3f, 0.25f}})
        {
            VObjectRef<WaveDisplayZoomSlider> slider = WaveDisplayZoomSlider::NewTyped();
            slider->SetStyle(handle);
            slider->Init(0, TRect<int>(10, y, kWidth - 20, 24), m_backing.get());
            slider->GetOverview()->SetAudioFile(m_file);
            slider->UpdateToMatchStartPercentageAndSize(start, size);
            m_sliders.push_back(slider);
            y += 32;
        }
    }
    VObjectRef<VCtrl::VImage> PictureAt(float scale)
    {
        m_root->SetScalingFactor(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        // An empty reference reports the failure to the caller, which asserts on it before reading
        // the image.
        if (!offscreen.StartDrawing(kWidth, kHeight, scale, 0, 0)) return {};
        // The qualified name calls Ctrl's own Draw directly, without virtual dispatch to an
        // override in the root's class.
        m_root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
        return offscreen.GetImage();
    }
    // The handle stands out in the sheet's lifted panel colour.
    static constexpr const char* kHandleStyle = "TrackSelectedStyle";
    static constexpr int kWidth = 420;
    // Top margin, first slider, gap, second slider and bottom margin: 72 in all. It has to match
    // the starting y and the step of 32 in Build().
    static constexpr int kHeight = 8 + 24 + 8 + 24 + 8;

    VObjectRef<VCtrl::CtrlPanel> m_backing;
    VObjectRef<AudioFile> m_file;
    std::vector<VObjectRef<WaveDisplayZoomSlider>> m_sliders;
};

TEST_F(ZoomSliderPicture, TheWholeFileAndAZoomedScrolledViewAtScalesOneAndTwoGolden)
{
    Build();
    // Also catches a Build() that stopped early, before m_sliders[1] is used.
    ASSERT_EQ(m_sliders.size(), 2u);
    // On 400 pixels the start 0.3 gives 0.3 * 380 = 114, and the size 0.25 gives 20 + 0.25 * 380 =
    // 115.
    EXPECT_EQ(m_sliders[1]->GetHandleRect(), TRect<int>(114, 0, 115, 24));
    for (const float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> image = PictureAt(scale);
        ASSERT_TRUE(image);
        // The image is measured in device pixels: 420 at scale 1 and 840 at scale 2, from the same
        // 420-wide layout.
        EXPECT_EQ(image->GetWidth(), static_cast<unsigned>(kWidth * scale));
        const std::string name = scale == 1.0f ? "zoom-slider.png" : "zoom-slider@2x.png";
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, name));
    }
}

} // namespace
