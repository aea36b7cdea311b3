// The knob and the slider in a headless root: drags at both rates, the
// wheel with and without focus, outside sets during a drag, their drawing
// and the cached images their states name.
#include "CtrlKnob.h"
#include "CtrlSlider.h"
#include "GraphicsRenderer.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "ValueControlProbe.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlKnob;
using VCtrl::CtrlRoot;
using VCtrl::CtrlSlider;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::Counting;
using VCtrl::TestSupport::EventLog;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VCtrl::TestSupport::WheelParent;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;
constexpr int kShift = CtrlEvent::kShift;
constexpr int kCommand = CtrlEvent::kCommand;
constexpr uint32_t kChanged = CtrlEvent::eValueChanged;

// Fixture of the knob and slider tests. The tests lean on three members of its base: m_root takes
// the driven mouse input, m_parent holds the controls that Make creates and records the wheels it
// is offered, and m_log collects the events the controls send.
class ValueControls : public VCtrl::TestSupport::ValueControlTest
{
};

// --- Knob -----------------------------------------------------------------------

TEST_F(ValueControls, KnobDragsStepByStepAtTheRateTheModifiersChoose)
{
    struct Step
    {
        // Offsets from the previous pointer position, vertical first. Up is negative and raises
        // the value.
        int dy, dx, modifiers;
        float value;
    };
    struct Case
    {
        const char* name;
        float start;
        std::vector<Step> steps;
    };
    // The normal rate is 200 pixels for the whole range, the fine one 2000. So 100 up adds 0.5,
    // 200 up with Shift adds 0.1, and the mixed drag runs 0.5 + 20/200 = 0.6, + 20/2000 = 0.61, +
    // 20/200 = 0.71. In the limit case 40 down from 1.0 gives 0.8: the 10 pixels pushed past the
    // top are forgotten, or the result would be 0.85.
    const Case cases[] = {
        {"200 up reaches the top", 0.0f, {{-100, 0, 0, 0.5f}, {-100, 0, 0, 1.0f}}},
        {"Shift alone is ten times finer", 0.0f, {{-200, 0, kShift, 0.1f}}},
        {"Shift with Command drags at the normal rate", 0.0f, {{-20, 0, kShift | kCommand, 0.1f}}},
        {"a limit still reports, and so does a sideways move", 1.0f,
         {{-10, 0, 0, 1.0f}, {0, 15, 0, 1.0f}, {40, 0, 0, 0.8f}}},
        {"Shift mid-drag changes the rate from there on", 0.5f,
         {{-20, 0, 0, 0.6f}, {-20, 0, kShift, 0.61f}, {-20, 0, 0, 0.71f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto knob = Make<CtrlKnob>({50, 200, 60, 60});
        knob->SetValue(c.start);
        // The log is shared by the cases, so it is emptied here and the counts below start at the
        // press.
        m_log.events.clear();
        RootDriver drive(*m_root);
        // The knob's centre. A drag of 200 up ends at y = 30, far outside the knob, so those moves
        // reach it only while it is modal.
        TPoint<int> p{80, 230};
        drive.Press(p);
        ASSERT_TRUE(knob->IsModal());
        EXPECT_EQ(m_log.Count(CtrlEvent::eMouseLButtonDown), 1);
        int moves = 0;
        for (const Step& s : c.steps)
        {
            p = {p.x + s.dx, p.y + s.dy};
            drive.Hold(s.modifiers).Move(p);
            EXPECT_NEAR(knob->FloatValue(), s.value, 1e-5f);
            // The expected count grows inside the macro, which evaluates its arguments once. A
            // limit or a sideways move counts too, although the value stays.
            EXPECT_EQ(m_log.Count(kChanged), ++moves) << "one event on every move";
            EXPECT_EQ(m_log.events.back().modifiers, s.modifiers);
        }
        drive.Hold(0).Release(p);
        EXPECT_FALSE(knob->IsModal());
        EXPECT_EQ(m_log.Count(kChanged), moves) << "the release sends none";
        // The next case puts its knob in the same place, so this one has to go first or two knobs
        // would lie under the pointer.
        m_parent->RemoveChild(knob.get());
    }
}

TEST_F(ValueControls, KnobReadsItsScalarsFromTheStyleOnEveryMove)
{
    auto knob = Make<CtrlKnob>({50, 50, 60, 60});
    knob->SetValue(0.0f);
    RootDriver drive(*m_root);
    drive.Press({80, 80});
    drive.Move({80, 70});
    // The steps add up move by move: 10/200 = 0.05, then 10/100 more gives 0.15, then 10/1000 with
    // Shift gives 0.16. A changed scalar affects the moves after it and leaves the value already
    // reached alone.
    EXPECT_NEAR(knob->FloatValue(), 0.05f, 1e-6f);
    knob->SetStyleAttribute(CtrlStyle::realMacroValueScalar, 100.0f);
    drive.Move({80, 60});
    EXPECT_NEAR(knob->FloatValue(), 0.15f, 1e-6f);
    knob->SetStyleAttribute(CtrlStyle::realMicroValueScaler, 1000.0f);
    drive.Hold(kShift).Move({80, 50});
    EXPECT_NEAR(knob->FloatValue(), 0.16f, 1e-6f);
}

TEST_F(ValueControls, KnobIgnoresOutsideSetsWhileDraggedAndStoresThemUnclampedOtherwise)
{
    auto knob = Make<CtrlKnob>({50, 50, 60, 60});
    RootDriver drive(*m_root);
    drive.Press({80, 80});
    drive.Move({80, 60});
    // A new knob stands at 0.5, and 20 pixels up add 20/200 = 0.1.
    EXPECT_NEAR(knob->FloatValue(), 0.6f, 1e-6f);
    knob->SetValue(0.2f); // the model echoing an older value
    EXPECT_NEAR(knob->FloatValue(), 0.6f, 1e-6f);
    drive.Release({80, 60});

    // With the drag over, the same setter stores what it is given, even beyond 1. Keeping a value
    // in range is the caller's task here; drawing and frame names limit it for themselves.
    knob->SetValue(1.5f);
    EXPECT_FLOAT_EQ(knob->FloatValue(), 1.5f);
    const int before = knob->invalidations;
    // Floats near 1.5 lie about 1.2e-7 apart, so this sum really is a different number. It is the
    // tolerance, not rounding, that makes the set count as no change.
    knob->SetValue(1.5f + 5e-7f);
    EXPECT_EQ(knob->invalidations, before) << "within 1e-6: nothing to redraw";
    EXPECT_EQ(m_log.Count(kChanged), 1) << "sets send nothing";
}

TEST_F(ValueControls, KnobWheelActsOnlyWithTheFocusElseGoesToTheParentAtTheSamePoint)
{
    auto knob = Make<CtrlKnob>({50, 50, 60, 60});
    knob->SetValue(0.5f);
    RootDriver drive(*m_root);
    // The knob sits at (50, 50), so root point (70, 90) is (20, 40) to it. The wheel still counts
    // as handled, because the parent takes it.
    EXPECT_TRUE(drive.Wheel({70, 90}, 3.0f));
    ASSERT_EQ(m_parent->wheels.size(), 1u);
    EXPECT_EQ(m_parent->wheels[0].first, (TPoint<int>{20, 40})) << "the knob's own point, not translated";
    EXPECT_FLOAT_EQ(m_parent->wheels[0].second, 3.0f);
    EXPECT_FLOAT_EQ(knob->FloatValue(), 0.5f);
    EXPECT_EQ(m_log.Count(kChanged), 0);

    // A click without a move gives the focus and leaves the value alone, so the two wheels below
    // account for both change events.
    drive.Click({80, 80});
    ASSERT_TRUE(knob->IsFocused());
    // The wheel uses the same two rates as a drag: 20/200 = 0.1, and with Shift 20/2000 = 0.01.
    EXPECT_TRUE(drive.Wheel({70, 90}, 20.0f));
    EXPECT_NEAR(knob->FloatValue(), 0.6f, 1e-6f);
    EXPECT_TRUE(drive.Hold(kShift).Wheel({70, 90}, 20.0f));
    EXPECT_NEAR(knob->FloatValue(), 0.61f, 1e-6f);
    EXPECT_EQ(m_log.Count(kChanged), 2);
    // The log runs from the start of the test, so a count of 2 also shows that the wheel passed on
    // without focus left no wheel event.
    EXPECT_EQ(m_log.Count(CtrlEvent::eMouseWheel), 2);
    EXPECT_EQ(m_parent->wheels.size(), 1u);
}

TEST_F(ValueControls, KnobDrawsTrackValueArcAndPointerDot)
{
    struct Case
    {
        int size;
        float value;
        bool centred;
        // The expected drawing calls in order: track, value arc, then the outer and the inner dot.
        Log calls;
    };
    // T = 0.2 * 60 = 12; the dot at 110 + 320v on radius 24 from (30, 30).
    const std::string track = "DrawArc(6, 6, 48, 48, 110, 320, 1) rgba(1,2,3,255) w=12 s=0";
    // At 0.25 the arc sweeps 0.25 * 320 = 80 from 110. A centred knob starts at the middle, 110 +
    // 160 = 270, and sweeps (0.25 - 0.5) * 320 = -80, logged as 80 with the last argument 0 for
    // the other direction. At exactly 0.5 the sweep is 0 and the flag is 1. At size 32 the width
    // is 0.2 * 32 = 6.4, the inset half of that, and the dot is left out.
    const Case cases[] = {
        {60, 0.25f, false,
         {track, "DrawArc(6, 6, 48, 48, 110, 80, 1) rgba(4,5,6,255) w=12 s=0",
          // a = 190: (30 - 23.64, 30 - 4.17) - 6, rounded.
          "DrawEllipseSolid(0, 20, 12, 12) rgba(7,8,9,255)", "DrawEllipseSolid(2, 22, 8, 8) rgba(10,11,12,255)"}},
        {60, 0.25f, true,
         {track, "DrawArc(6, 6, 48, 48, 270, 80, 0) rgba(4,5,6,255) w=12 s=0",
          "DrawEllipseSolid(0, 20, 12, 12) rgba(7,8,9,255)", "DrawEllipseSolid(2, 22, 8, 8) rgba(10,11,12,255)"}},
        {60, 0.5f, true,
         {track, "DrawArc(6, 6, 48, 48, 270, 0, 1) rgba(4,5,6,255) w=12 s=0",
          "DrawEllipseSolid(24, 0, 12, 12) rgba(7,8,9,255)", "DrawEllipseSolid(26, 2, 8, 8) rgba(10,11,12,255)"}},
        {60, 1.5f, false,
         {track, "DrawArc(6, 6, 48, 48, 110, 320, 1) rgba(4,5,6,255) w=12 s=0",
          // Drawn at 1.0: a = 70, (30 + 8.21, 30 + 22.55) - 6, rounded.
          "DrawEllipseSolid(32, 47, 12, 12) rgba(7,8,9,255)", "DrawEllipseSolid(34, 49, 8, 8) rgba(10,11,12,255)"}},
        {32, 1.0f, false,
         {"DrawArc(3.2, 3.2, 25.6, 25.6, 110, 320, 1) rgba(1,2,3,255) w=6.4 s=0",
          "DrawArc(3.2, 3.2, 25.6, 25.6, 110, 320, 1) rgba(4,5,6,255) w=6.4 s=0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.value << " centred " << c.centred);
        auto knob = Make<CtrlKnob>({0, 0, c.size, c.size});
        // Four distinct colours, so the log shows which attribute paints what: the track, the
        // value arc, the dot's rim and its inside.
        knob->SetStyleAttribute(CtrlStyle::colFill, SColour(1, 2, 3, 255));
        knob->SetStyleAttribute(CtrlStyle::colFillHighlight, SColour(4, 5, 6, 255));
        knob->SetStyleAttribute(CtrlStyle::colAltBorder, SColour(7, 8, 9, 255));
        knob->SetStyleAttribute(CtrlStyle::colAltFill, SColour(10, 11, 12, 255));
        knob->SetCentered(c.centred);
        knob->SetValue(c.value);
        RecordingGraphicsContext context;
        knob->Draw(context);
        EXPECT_EQ(context.GetLog(), c.calls);
        m_parent->RemoveChild(knob.get());
    }
    // 33 by 33 is no longer small: the dot comes back.
    auto knob = Make<CtrlKnob>({0, 0, 33, 33});
    RecordingGraphicsContext context;
    knob->Draw(context);
    // Two arcs and two dots. Size 32 above gave two calls, so the limit lies between 32 and 33.
    EXPECT_EQ(context.GetLog().size(), 4u);
}

TEST_F(ValueControls, KnobFramesRunFromZeroToTheFrameCountAndComeFromTheCache)
{
    auto knob = Make<CtrlKnob>({10, 10, 40, 40});
    // Without a cache UID the knob names no layers.
    EXPECT_TRUE(knob->GetLayerStateInfo().empty());
    EXPECT_TRUE(knob->GetLayerStateInfoPrefix().IsEmpty());
    knob->SetDrawingCacheUID(SString("Vol"));
    // The size is part of the name, so knobs that share a UID but differ in size do not share
    // images.
    EXPECT_EQ(knob->GetLayerStateInfoPrefix().StdString(), "Vol_40x40_frame");
    std::set<std::string> names;
    // Steps of 1/640 put about ten values on each frame. The set drops the repeats, and 65 names
    // must remain: 1.0 has a frame of its own, number 64.
    for (int i = 0; i <= 640; ++i)
    {
        knob->SetValue(static_cast<float>(i) / 640.0f);
        const auto layers = knob->GetLayerStateInfo();
        ASSERT_EQ(layers.size(), 1u);
        // The layer's rect is relative to the knob, hence (0, 0) and not the knob's position (10,
        // 10).
        EXPECT_EQ(layers[0].second, TRect<int>(0, 0, 40, 40));
        names.insert(layers[0].first.StdString());
    }
    std::set<std::string> expected;
    for (int f = 0; f <= 64; ++f) expected.insert("Vol_40x40_frame_" + std::to_string(f));
    EXPECT_EQ(names, expected);
    // The setter stores -3 as it is, so the frame number has to be limited when the name is built.
    knob->SetValue(-3.0f);
    EXPECT_EQ(knob->GetLayerStateInfo()[0].first.StdString(), "Vol_40x40_frame_0");

    RecordingGraphicsContext context;
    knob->SetValue(0.5f);
    knob->GetRenderer()->Draw(context, knob.get());
    knob->GetRenderer()->Draw(context, knob.get());
    EXPECT_EQ(knob->renders, 1) << "an unchanged frame is not drawn again";
    // 0.505 * 64 = 32.32 and 0.5 * 64 = 32 name the same frame, so the changed value is served
    // from the cache. 0.6 * 64 = 38.4 names another and costs one render.
    knob->SetValue(0.505f); // the same frame, 32
    knob->GetRenderer()->Draw(context, knob.get());
    EXPECT_EQ(knob->renders, 1);
    knob->SetValue(0.6f);
    knob->GetRenderer()->Draw(context, knob.get());
    EXPECT_EQ(knob->renders, 2);
}

// --- Slider ---------------------------------------------------------------------

TEST_F(ValueControls, SliderLiesAsItsShapeSays)
{
    auto slider = Make<CtrlSlider>({0, 0, 20, 100});
    EXPECT_TRUE(slider->IsVertical());
    // Zero is at the bottom of a vertical slider: the square handle is as long as the control is
    // wide, 20, which leaves a travel of 100 - 20 = 80 above it. Lying down, zero is at the left.
    // A square counts as horizontal.
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(0, 80, 20, 20));
    slider->SetRect(0, 0, 100, 20);
    EXPECT_FALSE(slider->IsVertical());
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(0, 0, 20, 20));
    slider->SetRect(0, 0, 50, 50);
    EXPECT_FALSE(slider->IsVertical());
}

TEST_F(ValueControls, SliderPressJumpsOffTheHandleAndDragsRelativeToItsAnchor)
{
    struct Step
    {
        int dy, modifiers;
        float value;
    };
    struct Case
    {
        const char* name;
        // Measured from the slider's top edge, as the loop adds the slider's own y of 100.
        int pressY;
        // A jump maps the pointer over the whole length, 1 - 10/100 = 0.9, whereas a drag divides
        // by the travel: 5 down then gives 0.9 - 5/80 = 0.8375. With Shift, 40 up is worth
        // 40/80/20 = 0.025.
        float afterPress;
        int pressEvents;
        std::vector<Step> steps;
    };
    // A 20 by 100 slider at 0: the handle is (0, 80, 20, 20), travel 80.
    const Case cases[] = {
        {"a press above the handle jumps and tells", 10, 0.9f, 1, {{5, 0, 0.8375f}}},
        {"a press on the handle only anchors", 90, 0.0f, 0, {{-40, 0, 0.5f}, {-40, 0, 1.0f}, {-10, 0, 1.0f}}},
        // A modifier change re-anchors, so the first move with it keeps the value.
        {"Shift alone is twenty times finer", 90, 0.0f, 0, {{0, kShift, 0.0f}, {-40, kShift, 0.025f}}},
        {"Shift mid-drag keeps the value", 90, 0.0f, 0, {{-40, 0, 0.5f}, {0, kShift, 0.5f}, {-16, kShift, 0.51f}}},
        {"Shift with Command is the normal rate", 90, 0.0f, 0,
         {{0, kShift | kCommand, 0.0f}, {-8, kShift | kCommand, 0.1f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto slider = Make<CtrlSlider>({100, 100, 20, 100});
        m_log.events.clear();
        RootDriver drive(*m_root);
        TPoint<int> p{110, 100 + c.pressY};
        drive.Press(p);
        EXPECT_NEAR(slider->FloatValue(), c.afterPress, 1e-6f);
        // An assertion, since the loop's running count starts from this number and the order check
        // below reads the first event.
        ASSERT_EQ(m_log.Count(kChanged), c.pressEvents);
        if (c.pressEvents)
        {
            EXPECT_EQ(m_log.events[0].id, kChanged) << "the jump is told before the press";
        }
        // A jump has already sent one event, so the count goes on from there.
        int moves = c.pressEvents;
        for (const Step& s : c.steps)
        {
            p.y += s.dy;
            drive.Hold(s.modifiers).Move(p);
            EXPECT_NEAR(slider->FloatValue(), s.value, 1e-5f);
            EXPECT_EQ(m_log.Count(kChanged), ++moves);
        }
        drive.Hold(0).Release(p);
        EXPECT_FALSE(slider->IsModal());
        m_parent->RemoveChild(slider.get());
    }
}

TEST_F(ValueControls, SliderTakesOutsideSetsMidDragAndResumesFromItsAnchor)
{
    auto slider = Make<CtrlSlider>({100, 100, 20, 100});
    RootDriver drive(*m_root);
    drive.Press({110, 190});
    drive.Move({110, 170});
    EXPECT_NEAR(slider->FloatValue(), 0.25f, 1e-6f);
    // Unlike the knob, the slider accepts a set during its own drag, and unclamped: the handle
    // goes to 80 - 2 * 80 = -80.
    slider->SetValue(2.0f);
    EXPECT_FLOAT_EQ(slider->FloatValue(), 2.0f);
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(0, -80, 20, 20)) << "placed beyond the track's end";
    // The pointer is now 30 above the press, so the value is 30/80 = 0.375. It is worked out from
    // the press, which is why the 2.0 set in between leaves no trace.
    drive.Move({110, 160});
    EXPECT_NEAR(slider->FloatValue(), 0.375f, 1e-6f) << "from the anchor of the drag";
    drive.Release({110, 160});

    const int before = slider->invalidations;
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    // The first set redraws, the second brings an equal value and does not.
    EXPECT_EQ(slider->invalidations, before + 1);
}

TEST_F(ValueControls, SliderWheelOnlyWhenTheOwnerEnablesIt)
{
    auto slider = Make<CtrlSlider>({100, 100, 100, 20});
    RootDriver drive(*m_root);
    EXPECT_FALSE(slider->OnMouseWheel({5, 5}, 1.0f, 0));
    drive.Wheel({110, 110}, 1.0f);
    EXPECT_EQ(m_parent->wheels.size(), 1u) << "offered to the parent";
    EXPECT_FLOAT_EQ(slider->FloatValue(), 0.0f);
    slider->m_wheelEnabled = true;
    EXPECT_TRUE(drive.Wheel({110, 110}, 1.0f));
    // One wheel unit is worth 0.05 of the range, which moves the handle 0.05 * 80 = 4 pixels.
    EXPECT_NEAR(slider->FloatValue(), 0.05f, 1e-6f);
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(4, 0, 20, 20));
    EXPECT_EQ(m_log.Count(kChanged), 1);
}

TEST_F(ValueControls, SliderWithoutTravelKeepsItsValue)
{
    auto slider = Make<CtrlSlider>({100, 100, 20, 100});
    // The portion scales the handle's length from the control's width: 5 * 20 = 100, so the travel
    // is 0 and a drag has nothing to divide by.
    slider->SetSliderPortion(5.0f); // a handle as long as the control
    slider->SetValue(0.3f);
    RootDriver drive(*m_root);
    drive.Press({110, 150});
    const float pressed = slider->FloatValue();
    drive.Move({110, 120});
    EXPECT_FLOAT_EQ(slider->FloatValue(), pressed);
    EXPECT_EQ(m_log.Count(kChanged), 1) << "still one event for the move";
}

TEST_F(ValueControls, SliderDrawsTheTwoTrackPartsAndTheHandle)
{
    struct Case
    {
        TRect<int> rect;
        float value;
        Log calls;
    };
    // The inset is 0.3 * 20 = 6, which leaves a track 8 thick. The parts meet at the handle's
    // centre, and the highlight fills the side towards zero: below it when vertical, left of it
    // when horizontal. The held rounding of 1.5 reaches the drawing call as 2.
    const Case cases[] = {
        // Vertical 20 by 100 at 0.5: handle (0, 40, 20, 20), centre 50, inset 6.
        {{0, 0, 20, 100}, 0.5f,
         {"DrawRoundedRectSolid(6, 0, 8, 50, 2) rgba(1,2,3,255)", "DrawRoundedRectSolid(6, 50, 8, 50, 2) rgba(4,5,6,255)",
          "DrawEllipseSolid(0, 40, 20, 20) rgba(7,8,9,255)", "DrawEllipseSolid(3, 43, 14, 14) rgba(10,11,12,255)"}},
        // Horizontal 100 by 20 at 0.25: handle (20, 0, 20, 20), centre 30.
        {{0, 0, 100, 20}, 0.25f,
         {"DrawRoundedRectSolid(30, 6, 70, 8, 2) rgba(1,2,3,255)", "DrawRoundedRectSolid(0, 6, 30, 8, 2) rgba(4,5,6,255)",
          "DrawEllipseSolid(20, 0, 20, 20) rgba(7,8,9,255)", "DrawEllipseSolid(23, 3, 14, 14) rgba(10,11,12,255)"}},
    };
    for (const Case& c : cases)
    {
        auto slider = Make<CtrlSlider>(c.rect);
        slider->SetStyleAttribute(CtrlStyle::colFill, SColour(1, 2, 3, 255));
        slider->SetStyleAttribute(CtrlStyle::colFillHighlight, SColour(4, 5, 6, 255));
        slider->SetStyleAttribute(CtrlStyle::colAltBorder, SColour(7, 8, 9, 255));
        slider->SetStyleAttribute(CtrlStyle::colAltFill, SColour(10, 11, 12, 255));
        slider->SetStyleAttribute(CtrlStyle::realCornerRounding, 1.5f);
        slider->SetValue(c.value);
        RecordingGraphicsContext context;
        slider->Draw(context);
        EXPECT_EQ(context.GetLog(), c.calls);
        m_parent->RemoveChild(slider.get());
    }
}

TEST_F(ValueControls, SliderLayersNameTheValueAndTheHandle)
{
    auto slider = Make<CtrlSlider>({0, 0, 20, 100});
    EXPECT_TRUE(slider->GetLayerStateInfo().empty());
    slider->SetDrawingCacheUID(SString("Pan"));
    slider->SetValue(0.25f);
    const auto layers = slider->GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 2u);
    // The value follows the size with three decimals and no separator. The handle's name holds no
    // value, so one handle image serves every position and only its rect moves, here to 80 - 0.25
    // * 80 = 60.
    EXPECT_EQ(layers[0].first.StdString(), "Pan_20x100" "0.250");
    EXPECT_EQ(layers[0].second, TRect<int>(0, 0, 20, 100));
    EXPECT_EQ(layers[1].first.StdString(), "Pan_20x100handle");
    EXPECT_EQ(layers[1].second, TRect<int>(0, 60, 20, 20));
    RecordingGraphicsContext context;
    slider->GetRenderer()->Draw(context, slider.get());
    slider->GetRenderer()->Draw(context, slider.get());
    EXPECT_EQ(slider->renders, 2) << "both layers once";
}

} // namespace
