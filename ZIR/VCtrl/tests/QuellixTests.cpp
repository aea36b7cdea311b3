// The modulation knob and slider in a headless root: the hit zones, drags
// of each part with modifiers changed mid-drag, the detent at the value,
// the wheel, outside sets, the layers they draw and name, and the cursors.
#include "CtrlKnob.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlSlider.h"
#include "GraphicsRenderer.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "ValueControlProbe.h"
#include "VCtrlLibrary.h"
#include "VColour.h"
#include "VImage.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using VCtrl::CtrlEvent;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::CtrlQuellixStyle;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::QuellixBase;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VMouseCursor;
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
constexpr int kOption = CtrlEvent::kOption;
constexpr uint32_t kChanged = CtrlEvent::eValueChanged;
// One press on a Quellix control logs two events with this id: the first carries the number of the
// part taken, the second carries part 0. The drag tests check that pair and its order.
constexpr uint32_t kPress = CtrlEvent::eMouseLButtonDown;

// Adds one piece of upkeep to the shared value-control fixture. The class cursors belong to
// QuellixBase itself and not to a control, so they outlive the knob or slider a test made.
class Quellix : public VCtrl::TestSupport::ValueControlTest
{
protected:
    void TearDown() override
    {
        // Empties the three class slots (primary, secondary, both), so a cursor set by one test
        // can't show up in the next. It runs before the base TearDown, and in QuellixCursors also
        // before the cursor factory is taken away.
        for (int i = 0; i < 3; ++i) QuellixBase::SetClassCursor(nullptr, static_cast<QuellixBase::ModCursor>(i));
        ValueControlTest::TearDown();
    }
};

// Every colour both controls read, told apart by their values.
void Colour(VCtrl::Ctrl& control)
{
    // The position in this list decides the grey that shows up in the drawing logs: entry i
    // becomes (i+1, i+1, i+1). So rgba(3,3,3,...) is colModTrackFill, rgba(7,7,7,...) is
    // colHandleBorder and rgba(8,8,8,...) is colHandleFill. Reordering the list changes the
    // expected strings of both layer tests.
    const unsigned indices[] = {CtrlStyle::colFill,
                                CtrlStyle::colAltFill,
                                CtrlQuellixStyle::colModTrackFill,
                                CtrlQuellixStyle::colModulationIndication,
                                CtrlQuellixStyle::colDepth,
                                CtrlQuellixStyle::colModulationPos,
                                CtrlQuellixStyle::colHandleBorder,
                                CtrlQuellixStyle::colHandleFill};
    // Entry 4, colDepth, gets alpha 100, the others 255. The zone layers log rgba(5,5,5,100),
    // while the indication ring logs the same colour with 255, which shows that the ring is drawn
    // opaque. The bound 8 has to match the length of the list.
    for (int i = 0; i < 8; ++i)
        control.SetStyleAttribute(indices[i], SColour(i + 1, i + 1, i + 1, i == 4 ? 100 : 255));
}

// --- The shared base ------------------------------------------------------------

TEST_F(Quellix, ValuesGiveTheClampedValueSecondaryAndMirror)
{
    struct Case
    {
        // Here a is the value, b the value plus the depth and c the value minus the depth, each
        // clamped to 0..1. For 0.6 and 0.2 that gives 0.6, 0.8 and 0.4.
        float value, depth, a, b, c;
        // The expected return of GetValues: whether any span is left after clamping. A depth that
        // isn't zero is not enough: 1.2 with -0.1 puts all three at 1.0 and gives false.
        bool range;
    };
    const Case cases[] = {
        {0.6f, 0.2f, 0.6f, 0.8f, 0.4f, true},
        {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, false},
        {0.1f, 0.4f, 0.1f, 0.5f, 0.0f, true}, // the mirror -0.3 clamped
        {1.2f, -0.1f, 1.0f, 1.0f, 1.0f, false}, // everything beyond the top
    };
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    for (const Case& c : cases)
    {
        knob->SetValue(c.value);
        // The depth has to be set after the value. Setting the value leaves the modulation end
        // where it was and so changes the depth, which means a depth set first would be altered by
        // the next line. One knob serves all the cases, so both are set anew for each.
        knob->SetValue(c.depth, QuellixBase::ePartDepth);
        // -1 lies outside the 0..1 range of the results, so an output that GetValues leaves
        // unwritten fails the comparison.
        float a = -1, b = -1, m = -1;
        EXPECT_EQ(knob->GetValues(a, b, m), c.range) << c.value;
        EXPECT_NEAR(a, c.a, 1e-6f);
        EXPECT_NEAR(b, c.b, 1e-6f);
        EXPECT_NEAR(m, c.c, 1e-6f);
    }
}

// Follows one knob through sets of its parts, so each expectation builds on the values left by the
// lines before it. The value and the modulation end are what stays put; the depth is the distance
// between them.
TEST_F(Quellix, OutsideSetsFollowTheirPart)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    knob->SetValue(0.7f);
    EXPECT_FLOAT_EQ(knob->GetModulationPosition(), 0.7f) << "the live marker follows the value";
    knob->SetValue(0.2f, QuellixBase::ePartDepth);
    EXPECT_FLOAT_EQ(knob->GetSecondaryValue(), 0.9f);
    EXPECT_FLOAT_EQ(knob->FloatValue(QuellixBase::ePartDepth), 0.2f);
    knob->SetValue(0.4f, QuellixBase::ePartBoth);
    EXPECT_FLOAT_EQ(knob->FloatValue(), 0.7f) << "668 sets nothing";
    // The stored value is 1.3 although it reads back as 1.0. The modulation end stays at 0.9, so
    // the depth becomes 0.9 - 1.3 = -0.4; measured from the clamped value it would be -0.1.
    knob->SetValue(1.3f);
    EXPECT_FLOAT_EQ(knob->FloatValue(), 1.0f) << "read clamped";
    EXPECT_FLOAT_EQ(knob->FloatValue(QuellixBase::ePartDepth), 0.9f - 1.3f) << "the depth from the stored value";

    // The incoming position is compared before it is clamped. The first 1.4 stores 1.0, and the
    // second 1.4 still differs from that 1.0 by 0.4, so it invalidates again although nothing
    // visible changes. 1.0 + 5e-7 is close enough to the stored 1.0 to be dropped.
    const int before = knob->invalidations;
    knob->SetModulationPosition(1.4f);
    EXPECT_FLOAT_EQ(knob->GetModulationPosition(), 1.0f);
    knob->SetModulationPosition(1.4f);
    EXPECT_EQ(knob->invalidations, before + 2) << "compared with the stored, clamped position";
    knob->SetModulationPosition(1.0f + 5e-7f);
    EXPECT_EQ(knob->invalidations, before + 2) << "within 1e-6 nothing is redrawn";

    // Applies during a drag too.
    RootDriver drive(*m_root);
    // The knob sits at the root's origin, so root and knob coordinates agree here. The count at
    // the end covers the whole test, so it also shows that a press and release without a move send
    // no value change.
    drive.Press({30, 30});
    knob->SetValue(0.25f);
    EXPECT_FLOAT_EQ(knob->FloatValue(), 0.25f);
    drive.Release({30, 30});
    EXPECT_EQ(m_log.Count(kChanged), 0) << "sets send nothing";
}

// --- Knob -----------------------------------------------------------------------

struct Step
{
    // dy is added to the pointer's last position, so steps accumulate. The modifiers are the ones
    // held during that move, and the event count is a running total for the case, not the number
    // sent by this step.
    int dy, modifiers;
    float value, secondary;
    int events; // value-changed events so far
};

// One scripted drag, used by the knob and the slider tables alike. The press is in the control's
// own coordinates and start2 is the absolute place of the modulation end, from which the tests
// work out the depth.
struct DragCase
{
    const char* name;
    bool secondary;
    float value, start2;
    TPoint<int> press;
    int pressModifiers;
    QuellixBase::DragMode mode;
    std::vector<Step> steps;
};

// The full range takes 200 pixels, so 20 pixels up add 0.1; with Shift the same 20 pixels add
// 0.01. A move that brings a change of modifiers only sets a new anchor: in the last case the 20
// pixels that arrive as Shift is let go leave the value at 0.61, and the next 20 take it to 0.71.
// When both parts are dragged past the top, the value stops at 1.0 and the end at 1.1, which keeps
// the depth of 0.1.
TEST_F(Quellix, KnobDragsThePartUnderThePressAndNamesIt)
{
    // 60 by 60: the disc is (9, 9, 42, 42), r = 21 about (30, 30).
    const DragCase cases[] = {
        {"no secondary: both, anywhere", false, 0.5f, 0.7f, {30, 2}, 0, QuellixBase::eDragBoth,
         {{-20, 0, 0.6f, 0.8f, 1}}},
        {"the ring drags the modulation end", true, 0.5f, 0.7f, {30, 5}, 0, QuellixBase::eDragSecondary,
         {{-20, 0, 0.5f, 0.8f, 1}, {0, CtrlEvent::kCommand, 0.5f, 0.8f, 1}}},
        {"the disc drags both", true, 0.5f, 0.7f, {30, 30}, 0, QuellixBase::eDragBoth, {{20, 0, 0.4f, 0.6f, 1}}},
        {"the disc with Option drags the value alone", true, 0.3f, 0.7f, {30, 30}, kOption,
         QuellixBase::eDragPrimary, {{-20, kOption, 0.4f, 0.7f, 1}}},
        {"both against the top keep the depth", true, 0.8f, 0.9f, {30, 30}, 0, QuellixBase::eDragBoth,
         {{-100, 0, 1.0f, 1.1f, 1}, {-20, 0, 1.0f, 1.1f, 1}}},
        {"Shift mid-drag re-anchors without a jump", true, 0.5f, 0.7f, {30, 30}, 0, QuellixBase::eDragBoth,
         {{-20, 0, 0.6f, 0.8f, 1}, {0, kShift, 0.6f, 0.8f, 1}, {-20, kShift, 0.61f, 0.81f, 2},
          {-20, 0, 0.61f, 0.81f, 2}, {-20, 0, 0.71f, 0.91f, 3}}},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto knob = Make<CtrlQuellixKnob>({50, 150, 60, 60});
        knob->ShouldDrawSecondary(c.secondary);
        // The zones follow from this disc, so it is checked before any press. The press at (30, 5)
        // is 25 from the centre and beyond the radius of 21, so it lands on the ring; (30, 30) is
        // the centre.
        ASSERT_EQ(knob->GetNormalRect(), TRect<int>(9, 9, 42, 42));
        knob->SetValue(c.value);
        // The depth follows from the two absolute places: an end at 0.7 with the value at 0.5
        // needs 0.2. As the value comes first, this depth is measured from it.
        knob->SetValue(c.start2 - c.value, QuellixBase::ePartDepth);
        // The log belongs to the fixture and still holds the events of the case before; without
        // clearing it, the press count and the running totals below would be wrong.
        m_log.events.clear();
        RootDriver drive(*m_root);
        // The driver takes root coordinates, so the knob's corner (50, 150) is added to the press
        // point.
        TPoint<int> p{50 + c.press.x, 150 + c.press.y};
        drive.Hold(c.pressModifiers).Press(p);
        EXPECT_EQ(knob->GetCurrentDragMode(), c.mode);
        const int part = QuellixBase::PartForDragMode(c.mode);
        ASSERT_EQ(m_log.events.size(), 2u);
        EXPECT_EQ(m_log.events[0].id, kPress);
        EXPECT_EQ(m_log.events[0].part, part) << "the named press first";
        EXPECT_EQ(m_log.events[1].id, kPress);
        EXPECT_EQ(m_log.events[1].part, 0);
        for (const Step& s : c.steps)
        {
            p.y += s.dy;
            drive.Hold(s.modifiers).Move(p);
            // The table may name a value past the top, but FloatValue reads clamped, hence the
            // min. The modulation end on the next line is compared as it stands, since it may read
            // 1.1.
            EXPECT_NEAR(knob->FloatValue(QuellixBase::ePartPrimary), std::min(s.value, 1.0f), 1e-5f);
            EXPECT_NEAR(knob->GetSecondaryValue(), s.secondary, 1e-5f);
            EXPECT_EQ(knob->GetCurrentDragMode(), c.mode);
            // The knob sends a change only when something moved. In the case against the top, the
            // second step pulls 20 pixels further, changes nothing and leaves the count at 1. The
            // slider counts differently.
            ASSERT_EQ(m_log.Count(kChanged), s.events);
            if (m_log.events.back().id == kChanged)
            {
                EXPECT_EQ(m_log.events.back().part, part);
            }
        }
        drive.Hold(0).Release(p);
        EXPECT_EQ(knob->GetCurrentDragMode(), QuellixBase::eDragNone);
        EXPECT_EQ(m_log.events.back().id, CtrlEvent::eMouseLButtonUp);
        EXPECT_EQ(m_log.events.back().part, 0) << "the release names no part";
        // The next case makes its knob in the same rectangle, so this one has to leave the parent
        // first or two knobs would lie under the pointer.
        m_parent->RemoveChild(knob.get());
    }
}

// Dragging the modulation end through the value makes it stick there for 0.1 of travel, after
// which it moves on, trailing the pointer by that 0.1. The result depends on where the pointer is
// and not on the way it came, so the trip back passes the same places in reverse.
TEST_F(Quellix, TheModulationEndRestsOnTheValueBeforePassingIt)
{
    struct Case
    {
        const char* name;
        float secondary;
        // Tied to the drag's scale so that one step is 0.01 of range either way: 2 pixels at 200
        // for the full range, or 20 pixels with Shift, where the range takes 2000.
        int direction; // pixels per step, + is down
        int modifiers;
        bool detent;
    };
    const Case cases[] = {
        {"down through the value", 0.7f, 2, 0, true},
        {"up through the value", 0.3f, -2, 0, true},
        {"Shift alone passes straight through", 0.7f, 20, kShift, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto knob = Make<CtrlQuellixKnob>({50, 150, 60, 60});
        knob->ShouldDrawSecondary(true);
        knob->SetValue(0.5f);
        knob->SetValue(c.secondary - 0.5f, QuellixBase::ePartDepth);
        RootDriver drive(*m_root);
        // This is (30, 2) in the knob, 28 from the centre and so on the ring. With Shift the
        // pointer ends 800 pixels further down, far outside the knob, and the drag still has to
        // follow it.
        TPoint<int> p{80, 152};
        drive.Hold(c.modifiers).Press(p);
        ASSERT_EQ(knob->GetCurrentDragMode(), QuellixBase::eDragSecondary);
        // Each step moves the pointer by 0.01 of range; 40 steps reach the
        // far side of the value, then 40 come back.
        const float sign = c.direction > 0 ? -1.0f : 1.0f;
        int atZero = 0;
        for (int i = 1; i <= 80; ++i)
        {
            // Runs 1 to 40 and back down to 0, so the last step returns to the point of the press
            // and expects the starting value again.
            const int n = i <= 40 ? i : 80 - i;
            p.y = 152 + n * c.direction;
            drive.Move(p);
            const float x = c.secondary + sign * 0.01f * static_cast<float>(n); // the pointer's own place
            const float gap = (0.5f - x) * -sign; // how far the pointer went past the value
            float expected = x;
            // Traced for the first case, from 0.7 downwards: at n = 25 the pointer stands at 0.45,
            // 0.05 past the value, and the end rests at 0.5. At n = 35 it stands at 0.35, 0.15
            // past, and the end is at 0.35 + 0.1 = 0.45. At a gap of exactly 0.1 both branches
            // give 0.5, so the end moves on without a jump.
            if (c.detent && gap > 0.0f) expected = gap < 0.1f ? 0.5f : x - sign * 0.1f;
            EXPECT_NEAR(knob->GetSecondaryValue(), expected, 2e-5f) << "step " << i;
            // Counts the steps with no depth. The rest covers n = 20 to 30 each way, but rounding
            // may lose the two edge steps, which leaves 9 each way and the 18 asked for below.
            // Without the rest only n = 20 hits the value, once each way.
            atZero += std::fabs(knob->FloatValue(QuellixBase::ePartDepth)) < 1e-6f ? 1 : 0;
        }
        drive.Hold(0).Release(p);
        // Going out and back, the depth stays at zero over 0.1 of travel each way.
        if (c.detent)
            EXPECT_GE(atZero, 18);
        else
            EXPECT_LE(atZero, 2);
        m_parent->RemoveChild(knob.get());
    }
}

// One wheel unit is 1/150 of the range, and the part that moves depends on the zone under the
// pointer and on Option, as for a press. The numbers in the log are 666 for the value, 667 for the
// modulation end and 668 for both.
TEST_F(Quellix, KnobWheelNeedsNoFocusAndNamesTheZone)
{
    auto knob = Make<CtrlQuellixKnob>({50, 50, 60, 60});
    knob->ShouldDrawSecondary(true);
    knob->SetValue(0.5f);
    knob->SetValue(0.1f, QuellixBase::ePartDepth);
    RootDriver drive(*m_root);
    EXPECT_FALSE(knob->IsFocused());
    // (80, 55) is (30, 5) in the knob and so on the ring: only the end moves, from 0.6 to about
    // 0.6067.
    EXPECT_TRUE(drive.Wheel({80, 55}, 1.0f));
    EXPECT_NEAR(knob->GetSecondaryValue(), 0.6f + 1.0f / 150.0f, 1e-6f);
    EXPECT_EQ(m_log.LastPart(kChanged), 667);
    // Over the disc Option picks the value alone, and Shift halves the step: 3 units at 1/300 are
    // 0.01. Hold stays in force for later calls, so the next wheel resets it with Hold(0).
    EXPECT_TRUE(drive.Hold(kShift | kOption).Wheel({80, 80}, 3.0f));
    EXPECT_NEAR(knob->FloatValue(), 0.51f, 1e-6f) << "Shift whatever else: 1/300";
    EXPECT_EQ(m_log.LastPart(kChanged), 666);
    // 150 units down are a whole range, and both parts end at 0. A drag of both would have kept
    // the depth; the wheel lets it shrink from about 0.097 to nothing.
    EXPECT_TRUE(drive.Hold(0).Wheel({80, 80}, -150.0f));
    EXPECT_FLOAT_EQ(knob->FloatValue(), 0.0f);
    EXPECT_FLOAT_EQ(knob->GetSecondaryValue(), 0.0f) << "each clamped by itself";
    EXPECT_EQ(m_log.LastPart(kChanged), 668);
    EXPECT_EQ(m_log.Count(kChanged), 3);

    knob->SetEnabled(false);
    // Called on the knob itself, so the point is in its own coordinates. A disabled knob still
    // answers true, though it changes nothing and sends nothing.
    EXPECT_TRUE(knob->OnMouseWheel({30, 30}, 10.0f, 0)) << "consumed";
    EXPECT_FLOAT_EQ(knob->FloatValue(), 0.0f);
    EXPECT_EQ(m_log.Count(kChanged), 3);
    // The three wheels sent through the root were all taken by the knob, so none was passed on to
    // the parent.
    EXPECT_TRUE(m_parent->wheels.empty());
}

TEST_F(Quellix, SmallKnobsShrinkTheirDiscByHalfTheDial)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 30, 30});
    // T = 4.8; the 21 by 21 box at 4.5 shrunk by 2.4.
    EXPECT_EQ(knob->GetNormalRect(), TRect<int>(6, 6, 17, 17));
    // 60 by 40 gives a disc that isn't square. No point then counts as being on it, and even the
    // centre (30, 20) drags the modulation end.
    knob->SetRect(0, 0, 60, 40);
    knob->ShouldDrawSecondary(true);
    EXPECT_EQ(knob->GetDragMode({30, 20}, 0), QuellixBase::eDragSecondary) << "a disc that is not square";
}

Log LayerLog(CtrlQuellixKnob& knob, int layer)
{
    // A new context for each call, so the log holds the calls of the one layer asked for and
    // nothing from earlier layers.
    RecordingGraphicsContext context;
    knob.DrawLayer(context, layer);
    return context.GetLog();
}

// The dial starts at 110 degrees and sweeps 320, so a value v lies at 110 + 320 * v: 0.5 is at
// 270, straight up, and a depth of 0.25 adds 80 degrees. The ring, zone and marker rectangles are
// inset by half their stroke, 6.9 for the ring's 13.8, so their outer edges touch the control's
// bounds. The second ring arc is the indication colour at a fifth of full alpha, 51 of 255.
TEST_F(Quellix, KnobLayersDrawTheRingTrackZoneMarkerAndHandles)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    Colour(*knob);
    knob->ShouldDrawSecondary(true);
    knob->SetValue(0.5f);
    knob->SetValue(0.25f, QuellixBase::ePartDepth);
    knob->SetModulationPosition(0.25f);
    // T = 9.6, md = 18: ring 13.8 wide, zone 18.6, marker 5.4.
    EXPECT_EQ(LayerLog(*knob, 0), (Log{"DrawArc(6.8999996, 6.8999996, 46.2, 46.2, 110, 320, 1) rgba(3,3,3,255) w=13.799999 s=0",
                                      "DrawArc(6.8999996, 6.8999996, 46.2, 46.2, 110, 320, 1) rgba(4,4,4,51) w=13.799999 s=0"}));
    EXPECT_EQ(LayerLog(*knob, 1), (Log{"DrawArc(13.799999, 13.799999, 32.4, 32.4, 110, 320, 1) rgba(1,1,1,255) w=9.599999 s=0",
                                      "DrawArc(13.799999, 13.799999, 32.4, 32.4, 110, 160, 1) rgba(2,2,2,255) w=9.599999 s=0"}));
    EXPECT_EQ(LayerLog(*knob, 2), Log{"DrawArc(9.299999, 9.299999, 41.4, 41.4, 270, 80, 1) rgba(5,5,5,100) w=18.599998 s=0"});
    // The marker is 10 degrees wide, and 187.5 is what 110 + 0.25 * (320 - 10) gives.
    EXPECT_EQ(LayerLog(*knob, 3), Log{"DrawArc(2.7, 2.7, 54.6, 54.6, 187.5, 10, 1) rgba(6,6,6,255) w=5.4 s=0"});
    const Log handles = LayerLog(*knob, 4);
    ASSERT_EQ(handles.size(), 3u) << "unipolar: one line, one dot, its centre";
    EXPECT_EQ(handles[0].rfind("DrawLine(", 0), 0u);
    EXPECT_NE(handles[0].find("rgba(7,7,7,255) w=2"), std::string::npos);
    EXPECT_EQ(handles[1].rfind("DrawEllipseSolid(", 0), 0u);
    EXPECT_NE(handles[2].find("rgba(8,8,8,255)"), std::string::npos);
    // The value handle straight up at radius 30 - 9 - 4.8 = 16.2.
    const Log handle = LayerLog(*knob, 5);
    ASSERT_EQ(handle.size(), 2u);
    EXPECT_EQ(handle[0].rfind("DrawEllipseSolid(25.2, 9, 9.599999, 9.599999) rgba(7,7,7,255)", 0), 0u) << handle[0];
    EXPECT_EQ(LayerLog(*knob, 6), Log{"DrawEllipse(1, 1, 58, 58) rgba(5,5,5,255) w=3 s=0"});

    // Bipolar: the zone from the mirror, two lines before two dots.
    knob->SetPolarState(true);
    EXPECT_EQ(LayerLog(*knob, 2), Log{"DrawArc(9.299999, 9.299999, 41.4, 41.4, 190, 160, 1) rgba(5,5,5,100) w=18.599998 s=0"});
    const Log both = LayerLog(*knob, 4);
    ASSERT_EQ(both.size(), 6u);
    EXPECT_EQ(both[1].rfind("DrawLine(", 0), 0u);
    EXPECT_EQ(both[2].rfind("DrawEllipseSolid(", 0), 0u);
    // Unipolar below the value: counter-clockwise.
    knob->SetPolarState(false);
    knob->SetValue(-0.25f, QuellixBase::ePartDepth);
    EXPECT_EQ(LayerLog(*knob, 2), Log{"DrawArc(9.299999, 9.299999, 41.4, 41.4, 270, 80, 0) rgba(5,5,5,100) w=18.599998 s=0"});

    // Disabled: no tint, no value arc, no marker or handles, and layer 5 is
    // the indication ring.
    knob->SetEnabled(false);
    EXPECT_EQ(LayerLog(*knob, 0).size(), 1u);
    EXPECT_EQ(LayerLog(*knob, 1).size(), 1u);
    EXPECT_EQ(LayerLog(*knob, 2).size(), 1u);
    EXPECT_TRUE(LayerLog(*knob, 3).empty());
    EXPECT_TRUE(LayerLog(*knob, 4).empty());
    EXPECT_EQ(LayerLog(*knob, 5), LayerLog(*knob, 6));
    RecordingGraphicsContext context;
    knob->Draw(context);
    EXPECT_EQ(context.GetLog().size(), 4u) << "ring, track, zone, indication";
}

std::string Rgba(const SColour& c)
{
    // Written like the colours in the recorder's log, from the integer channels, so colours set as
    // floats, such as an alpha of 0.2, compare after conversion.
    return "rgba(" + std::to_string(c.iRed()) + "," + std::to_string(c.iGreen()) + "," + std::to_string(c.iBlue()) +
           "," + std::to_string(c.iAlpha()) + ")";
}

// No style attribute is set on these controls, so the colours drawn are the ones they resolve by
// themselves.
TEST_F(Quellix, ColoursComeFromTheClassStyleElseTheFallbacks)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    knob->ShouldDrawSecondary(true);
    knob->SetValue(0.5f);
    knob->SetValue(0.2f, QuellixBase::ePartDepth);
    const auto colours = [&](int layer) {
        RecordingGraphicsContext context;
        knob->DrawLayer(context, layer);
        std::vector<std::string> out;
        // A call without colours still adds an empty string, so the comparisons below also check
        // how many calls a layer makes.
        for (const auto& call : context.GetCalls()) out.push_back(call.colours.empty() ? "" : Rgba(call.colours[0]));
        return out;
    };
    const std::string highlight = Rgba(VCtrl::VColour::StandardControlHighlight());
    SColour tint = VCtrl::VColour::StandardControlHighlight();
    tint.fSetAlpha(0.2f);
    // No class value for the ring or its tint: grey and the highlight.
    EXPECT_EQ(colours(0), (std::vector<std::string>{Rgba(VCtrl::VColour::Grey()), Rgba(tint)}));
    EXPECT_EQ(colours(1), (std::vector<std::string>{Rgba(VCtrl::VColour::Grey().GetDarkerCopy(0.75f)),
                                                    Rgba(SColour(41, 48, 51, 255).GetLighterCopy(0.75f))}));
    EXPECT_EQ(colours(2), std::vector<std::string>{highlight});
    EXPECT_EQ(colours(3), std::vector<std::string>{Rgba(VCtrl::VColour::StandardControlHighlightDarker())});
    EXPECT_EQ(colours(5), (std::vector<std::string>{Rgba(VCtrl::VColour::White()), Rgba(VCtrl::VColour::Black())}));

    auto slider = Make<CtrlQuellixSlider>({100, 0, 20, 100});
    RecordingGraphicsContext context;
    // Layer 2 is the slider's position marker, while the knob draws its marker in layer 3. The two
    // differ in their fallback as well: the knob takes the darker highlight, the slider the
    // highlight with its hue shifted.
    slider->DrawLayer(context, 2);
    ASSERT_EQ(context.GetCalls().size(), 1u);
    EXPECT_EQ(Rgba(context.GetCalls()[0].colours[0]),
              Rgba(VCtrl::VColour::StandardControlHighlight().GetHueShiftedCopy(10.0f)));
}

// A layer's name is the key under which its image is cached, so whatever changes the image has to
// change the name. 50_75_25 holds the value, the modulation end and the mirror in hundredths.
TEST_F(Quellix, KnobLayerNamesEncodeTheStateAndUnchangedStatesComeFromTheCache)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    // Without a cache id there are no names at all, so the id has to be set before the rest of the
    // test means anything.
    EXPECT_TRUE(knob->GetLayerStateInfo().empty());
    knob->SetDrawingCacheUID(SString("Q"));
    knob->ShouldDrawSecondary(true);
    knob->SetIsModulated(true);
    knob->SetValue(0.5f);
    knob->SetValue(0.25f, QuellixBase::ePartDepth);
    knob->SetModulationPosition(0.25f);
    const TRect<int> all(0, 0, 60, 60);
    const TRect<int> none;
    using Entries = std::vector<std::pair<std::string, TRect<int>>>;
    const auto entries = [&] {
        Entries out;
        for (const auto& [name, rect] : knob->GetLayerStateInfo()) out.emplace_back(name.StdString(), rect);
        return out;
    };
    EXPECT_EQ(entries(), (Entries{{"Q_60x60outersecen", all},
                                  {"Q_60x60track50", all},
                                  {"Q_60x6050_75_25_ui_has", all},
                                  {"Q_60x60mpos_25_en", all},
                                  {"Q_60x6050_75_25_ui_dsce_lrg", all},
                                  {"Q_60x60hdle_50", all},
                                  {"Q_60x60isMod", all}}));
    // With the secondary off, the zone and the large knob's handle layer keep an entry but get an
    // empty rectangle. The entries stay in place because their position is the number passed to
    // DrawLayer. Disabling drops the last two entries and makes the track name read 200 in place
    // of the value.
    knob->ShouldDrawSecondary(false);
    knob->SetPolarState(true);
    knob->SetEnabled(false);
    EXPECT_EQ(entries(), (Entries{{"Q_60x60outernsecnen", all},
                                  {"Q_60x60track200", all},
                                  {"Q_60x6050_75_25_bi_has", none},
                                  {"Q_60x60mpos_25_nen", all},
                                  {"Q_60x6050_75_25_bi_ndsec_lrg", none}}));

    // Small: no handle entry, so "isMod" is entry 5, which draws the ring.
    knob->SetRect(0, 0, 30, 30);
    knob->SetEnabled(true);
    const auto small = knob->GetLayerStateInfo();
    ASSERT_EQ(small.size(), 6u);
    EXPECT_EQ(small[4].first.StdString(), "Q_30x3050_75_25_bi_ndsec_sm");
    EXPECT_EQ(small[5].first.StdString(), "Q_30x30isMod");
    EXPECT_EQ(LayerLog(*knob, 5), Log{"DrawEllipse(1, 1, 28, 28) rgba(0,228,161,255) w=3 s=0"});

    RecordingGraphicsContext context;
    knob->renders = 0;
    // Going through the renderer uses the cached images, unlike Draw or DrawLayer called directly;
    // renders counts the layers actually drawn. Of the six entries five are drawn.
    knob->GetRenderer()->Draw(context, knob.get());
    const int first = knob->renders;
    EXPECT_EQ(first, 5) << "the empty zone rectangle is skipped";
    knob->GetRenderer()->Draw(context, knob.get());
    // Sets the depth it already has. The names come out the same, so the renderer finds every
    // image it needs.
    knob->SetValue(0.25f, QuellixBase::ePartDepth);
    knob->GetRenderer()->Draw(context, knob.get());
    EXPECT_EQ(knob->renders, first) << "nothing new for an unchanged control";
    knob->SetModulationPosition(0.6f);
    knob->GetRenderer()->Draw(context, knob.get());
    EXPECT_EQ(knob->renders, first + 1) << "only the marker's image is new";
}

// --- Cursors --------------------------------------------------------------------

class NoCursorFactory : public VMouseCursor::IPlatformCursorFactory
{
public:
    // Each cursor made here has the handle 0 and freeing does nothing, so the tests work without a
    // display and compare pooled VMouseCursor objects instead of platform handles.
    VMouseCursor::PlatformCursor MakeSystemCursor(VMouseCursor::eCursorType, const char*) override { return 0; }
    VMouseCursor::PlatformCursor MakeImageCursor(const VCtrl::VImage&, int, int) override { return 0; }
    void FreeCursor(VMouseCursor::PlatformCursor) override {}
};

// Gives the cursor tests a pool of three cursors named turn, depth and both, made from small
// images written to a temporary folder.
class QuellixCursors : public Quellix
{
protected:
    void SetUp() override
    {
        Quellix::SetUp();
        // Installed before LoadCursors so that the cursors loaded below are made through this
        // factory.
        VMouseCursor::SetPlatformCursorFactory(&m_factory);
        // The process id keeps test processes that run at the same time out of each other's
        // folder; the remove_all that follows clears what an earlier run with the same id may have
        // left.
        m_folder = std::filesystem::temp_directory_path() / ("quellix-cursors-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (const char* name : {"turn", "depth", "both"})
        {
            auto image = VFoundation::MakeRef<VCtrl::VImage>(8u, 8u);
            image->FillRect(0, 0, 8, 8, 0xFF202020u);
            ASSERT_TRUE(VCtrl::VImage::SaveImage(SString((m_folder / (std::string(name) + ".png")).string()), image));
        }
        VMouseCursor::LoadCursors(SString(m_folder.string()), SString("none.hotspots"));
        // A cursor is pooled under its file name without the extension. Checking here keeps a
        // failed load from reaching the tests as null pointers, which would compare equal to one
        // another.
        for (const char* name : {"turn", "depth", "both"}) ASSERT_TRUE(Pooled(name)) << name;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        // Empties the class slots while the factory is still installed; the factory goes last.
        Quellix::TearDown();
        VMouseCursor::SetPlatformCursorFactory(nullptr);
    }
    static VMouseCursor* Pooled(const char* name) { return VMouseCursor::GetMouseCursor(SString(name)); }

    NoCursorFactory m_factory;
    std::filesystem::path m_folder;
};

// The lookup takes the control's own cursors as a set: once one own slot is filled, the class
// slots are out of play, even for a mode whose own slot is empty. Each step starts from the cursor
// the step before left on the pointer.
TEST_F(QuellixCursors, OwnCursorsWinOverTheClassAndNoneLeavesThePointersCursor)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    VCtrl::VMouse::SetCursor(Pooled("turn"));
    knob->SetCursorForDragMode(QuellixBase::eDragSecondary);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), Pooled("turn")) << "no cursors anywhere: unchanged";

    QuellixBase::SetClassCursor(Pooled("depth"), QuellixBase::eCursorSecondary);
    QuellixBase::SetClassCursor(Pooled("turn"), QuellixBase::eCursorPrimary);
    knob->SetCursorForDragMode(QuellixBase::eDragSecondary);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), Pooled("depth"));
    // The secondary is off by default, so dragging both looks like dragging the value, and the
    // primary's cursor is used.
    knob->SetCursorForDragMode(QuellixBase::eDragBoth);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), Pooled("turn")) << "both without the secondary shows the primary";

    knob->SetCursor(Pooled("both"), QuellixBase::eCursorSecondary);
    knob->SetCursorForDragMode(QuellixBase::eDragSecondary);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), Pooled("both"));
    knob->SetCursorForDragMode(QuellixBase::eDragPrimary);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), Pooled("both")) << "an empty own slot does not fall back to the class";
}

// A cursor is stored as its pool name and looked up in the pool again on restore. The names belong
// to the shared base, so a node written by a knob can be read by a slider.
TEST_F(QuellixCursors, CursorsAreStoredAndRestoredByTheirPoolNames)
{
    auto knob = Make<CtrlQuellixKnob>({0, 0, 60, 60});
    knob->SetCursor(Pooled("depth"), QuellixBase::eCursorSecondary);
    knob->SetCursor(Pooled("both"), QuellixBase::eCursorBoth);
    VFoundation::SerializationNode node(SString("CtrlQuellixKnob"), SString("K"));
    knob->SerializeCursors(node, VFoundation::ISerializable::kSerializeStore);
    // The store leaves an attribute for the empty slot as well; removing the defaults drops it,
    // and the two filled slots remain.
    node.RemoveDefaultAttributes(false);
    EXPECT_FALSE(node.HasAttributeNamed(SString("cursorPrimary"))) << "an empty slot is the default";
    EXPECT_EQ(node.GetAttributeAsString(SString("cursorSecondary")).StdString(), "depth");
    EXPECT_EQ(node.GetAttributeAsString(SString("cursorBoth")).StdString(), "both");

    auto other = Make<CtrlQuellixSlider>({0, 0, 20, 100});
    // Fills a slot beforehand to show that restoring replaces it: slot 2 ends up as both and not
    // turn.
    other->SetCursor(Pooled("turn"), QuellixBase::eCursorBoth);
    node.SetAttribute(SString("cursorPrimary"), SString("ghost"));
    other->SerializeCursors(node, VFoundation::ISerializable::kSerializeRestore);
    ASSERT_EQ(other->GetCursors().size(), 3u);
    EXPECT_EQ(other->GetCursors()[0].get(), nullptr) << "a name no cursor has leaves the slot";
    EXPECT_EQ(other->GetCursors()[1].get(), Pooled("depth"));
    EXPECT_EQ(other->GetCursors()[2].get(), Pooled("both"));
}

// --- Slider ---------------------------------------------------------------------

TEST_F(Quellix, SliderSplitsItsWidthIntoTheValueAndTheModulationColumns)
{
    // The value column takes 14 of the 20 pixels and the modulation column the other 6. The handle
    // is a square as wide as the value column, so its top travels 100 - 14 = 86 pixels and stands
    // at 86 for a value of 0. The two value rectangles meet at the handle's centre, 86 + 7 = 93.
    auto slider = Make<CtrlQuellixSlider>({100, 100, 20, 100});
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(0, 86, 14, 14));
    TRect<int> upper, lower, column;
    float inset = 0, columnWidth = 0;
    slider->GetDrawingRects(upper, lower, column, inset, columnWidth);
    EXPECT_EQ(upper, TRect<int>(0, 0, 14, 93));
    EXPECT_EQ(lower, TRect<int>(0, 93, 14, 7));
    EXPECT_EQ(column, TRect<int>(14, 0, 6, 100));
    EXPECT_FLOAT_EQ(inset, 3.0f);
    EXPECT_FLOAT_EQ(columnWidth, 6.0f);

    EXPECT_EQ(slider->GetDragMode({16, 50}, 0), QuellixBase::eDragBoth) << "no secondary: both";
    slider->ShouldDrawSecondary(true);
    EXPECT_EQ(slider->GetDragMode({16, 50}, 0), QuellixBase::eDragSecondary);
    EXPECT_EQ(slider->GetDragMode({5, 50}, 0), QuellixBase::eDragBoth);
    EXPECT_EQ(slider->GetDragMode({5, 50}, kOption), QuellixBase::eDragPrimary);

    // Wider than tall, it still runs from the bottom up.
    slider->SetRect(0, 0, 100, 20);
    slider->SetValue(1.0f);
    EXPECT_EQ(slider->GetHandleRect().y, 0);
    slider->SetValue(0.0f);
    EXPECT_EQ(slider->GetHandleRect(), TRect<int>(0, -50, 70, 70));
}

TEST_F(Quellix, SliderDragsEachColumnAndNamesThePart)
{
    // 43 pixels are half of the 86 pixel travel and so 0.5; with Shift a full 86 give 0.05. The
    // presses at y = 90 fall on the handle, which spans 86 to 100 at a value of 0, so the drag
    // starts without a jump. Dragging both past the top keeps the depth: 1.0 and 1.2.
    const DragCase cases[] = {
        {"the value column drags both, the depth kept", true, 0.0f, 0.2f, {5, 90}, 0, QuellixBase::eDragBoth,
         {{-43, 0, 0.5f, 0.7f, 1}, {-100, 0, 1.0f, 1.2f, 2}}},
        {"Option drags the value alone", true, 0.0f, 0.2f, {5, 90}, kOption, QuellixBase::eDragPrimary,
         {{-43, kOption, 0.5f, 0.2f, 1}}},
        {"the column drags the modulation end", true, 0.5f, 0.5f, {16, 10}, 0, QuellixBase::eDragSecondary,
         {{43, 0, 0.5f, 0.0f, 1}, {10, 0, 0.5f, 0.0f, 2}}},
        {"Shift alone is twenty times finer, re-anchored", true, 0.0f, 0.0f, {5, 90}, 0, QuellixBase::eDragBoth,
         {{0, kShift, 0.0f, 0.0f, 1}, {-86, kShift, 0.05f, 0.05f, 2}}},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto slider = Make<CtrlQuellixSlider>({100, 100, 20, 100});
        slider->ShouldDrawSecondary(c.secondary);
        slider->SetValue(c.value);
        slider->SetValue(c.start2 - c.value, QuellixBase::ePartDepth);
        m_log.events.clear();
        RootDriver drive(*m_root);
        TPoint<int> p{100 + c.press.x, 100 + c.press.y};
        drive.Hold(c.pressModifiers).Press(p);
        EXPECT_EQ(slider->GetCurrentDragMode(), c.mode);
        const int part = QuellixBase::PartForDragMode(c.mode);
        ASSERT_EQ(m_log.events.size(), 2u);
        EXPECT_EQ(m_log.events[0].part, part);
        for (const Step& s : c.steps)
        {
            p.y += s.dy;
            drive.Hold(s.modifiers).Move(p);
            EXPECT_NEAR(slider->FloatValue(), s.value, 1e-5f);
            EXPECT_NEAR(slider->GetSecondaryValue(), s.secondary, 1e-5f);
            // Unlike the knob, the slider sends a change for each move of the drag, even when
            // Shift merely re-anchors or the end already rests at 0. That is also why the last
            // event can be checked without a condition.
            ASSERT_EQ(m_log.Count(kChanged), s.events) << "every step, changed or not";
            EXPECT_EQ(m_log.events.back().part, part);
        }
        drive.Hold(0).Release(p);
        EXPECT_EQ(slider->GetCurrentDragMode(), QuellixBase::eDragNone);
        EXPECT_FALSE(slider->IsModal());
        m_parent->RemoveChild(slider.get());
    }
}

TEST_F(Quellix, SliderWheelNeedsTheOwnersFlagAndWithoutTravelNothingMoves)
{
    auto slider = Make<CtrlQuellixSlider>({100, 100, 20, 100});
    slider->ShouldDrawSecondary(true);
    RootDriver drive(*m_root);
    // With the flag off the slider answers false, so the same wheel sent through the root goes on
    // to the parent, where it is counted once.
    EXPECT_FALSE(slider->OnMouseWheel({5, 50}, 15.0f, 0));
    drive.Wheel({105, 150}, 15.0f);
    EXPECT_EQ(m_parent->wheels.size(), 1u);
    slider->m_wheelEnabled = true;
    EXPECT_TRUE(drive.Wheel({105, 150}, 43.0f));
    EXPECT_NEAR(slider->FloatValue(), 43.0f / 150.0f, 1e-6f);
    // (1 - 43/150) * 86 is about 61.3, cut to 61. The handle rectangle is read straight after the
    // wheel, with no drawing in between.
    EXPECT_EQ(slider->GetHandleRect().y, static_cast<int>((1.0f - 43.0f / 150.0f) * 86.0f)) << "moved at once";
    EXPECT_EQ(m_log.LastPart(kChanged), 668);
    slider->SetEnabled(false);
    EXPECT_TRUE(slider->OnMouseWheel({5, 50}, 43.0f, 0));
    EXPECT_NEAR(slider->FloatValue(), 43.0f / 150.0f, 1e-6f);

    // A handle as tall as the control: the drag leaves the values alone.
    auto flat = Make<CtrlQuellixSlider>({150, 100, 20, 14});
    flat->SetValue(0.4f);
    drive.Press({155, 105});
    drive.Move({155, 90});
    EXPECT_FLOAT_EQ(flat->FloatValue(), 0.4f);
    drive.Release({155, 90});
}

// The slider numbers its layers differently from the knob: 0 is the background, 1 the band with
// its handles, 2 the marker, 3 the value handle and 4 the indication. A place v is drawn at (1 -
// v) * 86, cut to whole pixels, plus 7 for half the handle: 0.75 gives 21 + 7 = 28.
TEST_F(Quellix, SliderLayersAndTheirNames)
{
    auto slider = Make<CtrlQuellixSlider>({0, 0, 20, 100});
    Colour(*slider);
    slider->ShouldDrawSecondary(true);
    slider->SetValue(0.5f);
    slider->SetValue(0.25f, QuellixBase::ePartDepth);
    slider->SetModulationPosition(0.25f);
    const auto layer = [&](int n) {
        RecordingGraphicsContext context;
        slider->DrawLayer(context, n);
        return context.GetLog();
    };
    // Handle (0, 43, 14, 14), centre 50; y(0.75) = 21, the band from 28 to 50.
    EXPECT_EQ(layer(0), (Log{"DrawRectSolid(0, 0, 14, 50) rgba(1,1,1,255)", "DrawRectSolid(0, 50, 14, 50) rgba(2,2,2,255)",
                             "DrawRectSolid(14, 0, 6, 100) rgba(3,3,3,255)",
                             "DrawRectSolid(14, 0, 6, 100) rgba(4,4,4,51)"}));
    EXPECT_EQ(layer(1), (Log{"DrawRectSolid(0, 28, 20, 22) rgba(5,5,5,100)",
                             "DrawLine(0, 28, 20, 28) rgba(7,7,7,255) w=2 s=0",
                             "DrawEllipseSolid(14, 25, 6, 6) rgba(7,7,7,255)",
                             "DrawEllipseSolid(16, 27, 2, 2) rgba(8,8,8,255)"}));
    EXPECT_EQ(layer(2), Log{"DrawRectSolid(0, 71, 20, 3) rgba(6,6,6,255)"});
    EXPECT_EQ(layer(3), (Log{"DrawEllipseSolid(0, 43, 14, 14) rgba(7,7,7,255)",
                             "DrawEllipseSolid(3, 46, 8, 8) rgba(8,8,8,255)"}));
    EXPECT_EQ(layer(4), Log{"DrawRect(1, 1, 18, 98) rgba(5,5,5,255) w=3 s=0"});
    slider->SetPolarState(true);
    // The mirror 0.25 at 64 + 7 = 71: the band 28 to 71, two lines then two dots.
    const Log bipolar = layer(1);
    // One band, two lines, and two dots of two ellipses each.
    ASSERT_EQ(bipolar.size(), 7u);
    EXPECT_EQ(bipolar[0], "DrawRectSolid(0, 28, 20, 43) rgba(5,5,5,100)");
    EXPECT_EQ(bipolar[2], "DrawLine(0, 71, 20, 71) rgba(7,7,7,255) w=2 s=0");

    slider->SetDrawingCacheUID(SString("F"));
    slider->SetIsModulated(true);
    std::vector<std::string> names;
    for (const auto& [name, rect] : slider->GetLayerStateInfo()) names.push_back(name.StdString());
    EXPECT_EQ(names, (std::vector<std::string>{"F_20x100backsec_50", "F_20x10050_75_25_bi_has",
                                               "F_20x100mpos_25_sec", "F_20x100handle", "F_20x100isMod"}));
    // The handle's name carries no value; where it stands is told by the rectangle alone, so a
    // move of the handle doesn't change the name.
    EXPECT_EQ(slider->GetLayerStateInfo()[3].second, TRect<int>(0, 43, 14, 14));

    slider->SetEnabled(false);
    // Disabled, the slider lists a single background layer for the cache, even though it is still
    // marked as modulated. Drawing it directly takes another path and still draws the band, marker
    // and handle.
    ASSERT_EQ(slider->GetLayerStateInfo().size(), 1u);
    EXPECT_EQ(slider->GetLayerStateInfo()[0].first.StdString(), "F_20x100backdis");
    EXPECT_EQ(layer(0), Log{"DrawRectSolid(0, 0, 20, 100) rgba(1,1,1,255)"});
    RecordingGraphicsContext direct;
    slider->Draw(direct);
    EXPECT_EQ(direct.GetLog().size(), 1u + 7u + 1u + 2u) << "drawn directly: band, marker and handle too";
}

// --- Disabled ------------------------------------------------------------------

template <class T>
void ExpectADisabledDragChangesNothing(const VObjectRef<Counting<T>>& control, EventLog& log)
{
    // Works for any control with these calls and is used for all four. The mouse events go
    // straight to the control in its own coordinates and skip the root, so it is the control's own
    // handlers that have to refuse the drag.
    control->SetValue(0.5f);
    control->SetEnabled(false);
    log.events.clear();
    // On the handle, so the slider's jump plays no part.
    control->OnMouseLButtonDown({5, 50}, 0);
    // 30 pixels in all, which on an enabled Quellix slider would be about 0.35 and on a Quellix
    // knob 0.15, so a drag that got through would show clearly.
    for (int y : {40, 30, 20}) control->OnMouseMove({5, y}, 0);
    control->OnMouseLButtonUp({5, 20}, 0);
    EXPECT_FLOAT_EQ(control->FloatValue(), 0.5f);
    EXPECT_EQ(log.Count(kChanged), 0);
    EXPECT_FALSE(control->IsModal()) << "the release ends it";
}

TEST_F(Quellix, DisabledControlsIgnoreDrags)
{
    // The plain knob and slider run through the same check, so all four controls are held to one
    // behaviour.
    ExpectADisabledDragChangesNothing(Make<VCtrl::CtrlKnob>({0, 0, 60, 60}), m_log);
    ExpectADisabledDragChangesNothing(Make<CtrlQuellixKnob>({100, 0, 60, 60}), m_log);
    ExpectADisabledDragChangesNothing(Make<VCtrl::CtrlSlider>({200, 0, 20, 100}), m_log);
    ExpectADisabledDragChangesNothing(Make<CtrlQuellixSlider>({300, 0, 20, 100}), m_log);
}

} // namespace
