// The split fader in a headless root: its layout in both orientations, the
// handle and band drags (the band stopping at the ends), hovering, the
// release event and the swallowed wheel.
#include "CtrlSplitFader.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "ValueControlProbe.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlSplitFader;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::EventLog;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VCtrl::TestSupport::WheelParent;
using VFoundation::VObjectRef;

namespace {

constexpr uint32_t kChanged = CtrlEvent::eValueChanged;

class SplitFader : public VCtrl::TestSupport::ValueControlTest
{
protected:
    // Writes both values straight into the fader's fields, which moves nothing by itself.
    // ComputeRects has to follow, or the handles and the band would not match the values when a
    // test presses on them.
    VObjectRef<CtrlSplitFader> MakeFader(const TRect<int>& rect, float first, float second)
    {
        VObjectRef<CtrlSplitFader> fader = Make<CtrlSplitFader>(rect);
        fader->m_firstValue = first;
        fader->m_secondValue = second;
        fader->ComputeRects();
        return fader;
    }
};

TEST_F(SplitFader, LaysOutItsHandlesAndBandByShape)
{
    struct Case
    {
        TRect<int> rect;
        bool horizontal;
        TRect<int> first, second, band;
    };
    // Handles are 8 long, so the travel is the length less 8. For 108 by 30 the first starts at
    // 0.25 * 100 = 25 and the second at 75, on opposite edges, and the band joins their centres,
    // 29 to 79. Upright, the values count from the bottom: 0.25 lies at 0.75 * 100 = 75. A square
    // is upright, with a travel of 12.
    const Case cases[] = {
        {{0, 0, 108, 30}, true, {25, 0, 8, 8}, {75, 22, 8, 8}, {29, 8, 50, 14}},
        {{0, 0, 30, 108}, false, {0, 75, 8, 8}, {22, 25, 8, 8}, {8, 29, 14, 50}},
        {{0, 0, 20, 20}, false, {0, 9, 8, 8}, {12, 3, 8, 8}, {8, 7, 4, 6}},
        {{0, 0, 100, 20}, true, {23, 0, 8, 8}, {69, 12, 8, 8}, {27, 8, 46, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.width << " by " << c.rect.height);
        auto fader = MakeFader(c.rect, 0.25f, 0.75f);
        EXPECT_EQ(fader->IsHorizontal(), c.horizontal);
        EXPECT_EQ(fader->GetFirstHandle(), c.first);
        EXPECT_EQ(fader->GetSecondHandle(), c.second);
        EXPECT_EQ(fader->GetBand(), c.band);
        m_parent->RemoveChild(fader.get());
    }
}

TEST_F(SplitFader, DragsAHandleOrTheBandAndTellsEveryStepAndTheRelease)
{
    struct Move
    {
        // Offsets from the previous pointer position, not from the press.
        int dx, dy;
        float first, second;
    };
    struct Case
    {
        const char* name;
        TRect<int> rect;
        // Relative to the fader's corner; the loop adds the corner to get the root point.
        TPoint<int> press;
        CtrlSplitFader::Part part;
        std::vector<Move> moves;
    };
    // 108 by 30 at (100, 100): travel 100; 30 by 108: travel 100 upwards.
    const Case cases[] = {
        {"the first handle follows the pointer", {100, 100, 108, 30}, {26, 2}, CtrlSplitFader::eFirstHandle,
         {{25, 0, 0.5f, 0.75f}, {200, 0, 1.0f, 0.75f}, {-400, 0, 0.0f, 0.75f}}},
        {"the second handle, vertical", {100, 100, 30, 108}, {23, 26}, CtrlSplitFader::eSecondHandle,
         {{0, -25, 0.25f, 1.0f}, {0, 50, 0.25f, 0.5f}}},
        {"the band drags both", {100, 100, 108, 30}, {50, 15}, CtrlSplitFader::eBand,
         {{10, 0, 0.35f, 0.85f}, {-20, 5, 0.15f, 0.65f}}},
        // Past the end the band stops with its width kept: both stay in 0..1.
        {"the band stops at either end", {100, 100, 108, 30}, {50, 15}, CtrlSplitFader::eBand,
         {{300, 0, 0.5f, 1.0f}, {10, 0, 0.5f, 1.0f}, {-10, 0, 0.4f, 0.9f}, {-600, 0, 0.0f, 0.5f}}},
        {"the vertical band stops at the bottom", {100, 100, 30, 108}, {15, 50}, CtrlSplitFader::eBand,
         {{0, 300, 0.0f, 0.5f}, {0, -10, 0.1f, 0.6f}}},
    };
    // With a travel of 100, a pixel is worth 0.01. The first handle may pass the second, as 1.0
    // against 0.75 shows. A band pushed 300 too far stops at 0.5 and 1.0, and 10 back gives 0.4
    // and 0.9 at once: the overshoot is dropped, so the pointer need not return to where the band
    // stopped.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto fader = MakeFader(c.rect, 0.25f, 0.75f);
        m_log.events.clear();
        RootDriver drive(*m_root);
        TPoint<int> p{c.rect.x + c.press.x, c.rect.y + c.press.y};
        drive.Press(p);
        EXPECT_EQ(fader->GetDragPart(), c.part);
        EXPECT_TRUE(fader->IsModal());
        int steps = 0;
        for (const Move& m : c.moves)
        {
            p = {p.x + m.dx, p.y + m.dy};
            drive.Move(p);
            EXPECT_NEAR(fader->m_firstValue, m.first, 1e-5f);
            EXPECT_NEAR(fader->m_secondValue, m.second, 1e-5f);
            EXPECT_EQ(m_log.Count(kChanged), ++steps);
        }
        // The release reports once more although it changes no value, which sets the fader apart
        // from the knob and the slider.
        drive.Release(p);
        EXPECT_EQ(m_log.Count(kChanged), steps + 1) << "once more at the release";
        EXPECT_EQ(m_log.events.back().id, kChanged);
        EXPECT_EQ(fader->GetDragPart(), CtrlSplitFader::eNone);
        EXPECT_FALSE(fader->IsModal());
        m_parent->RemoveChild(fader.get());
    }
}

TEST_F(SplitFader, APressOnNothingIsModalAndOnlyHovers)
{
    auto fader = MakeFader({100, 100, 108, 30}, 0.25f, 0.75f);
    RootDriver drive(*m_root);
    drive.Move({110, 112});
    EXPECT_EQ(fader->GetHoverPart(), CtrlSplitFader::eNone);
    // At (10, 12) in the fader, on the bar but left of the band, which starts at 29. No part is
    // picked up, yet the fader turns modal, so the moves that follow change the hovered part and
    // leave the values alone.
    drive.Press({110, 112});
    EXPECT_TRUE(fader->IsModal());
    drive.Move({150, 115});
    EXPECT_EQ(fader->GetHoverPart(), CtrlSplitFader::eBand);
    drive.Move({127, 102});
    EXPECT_EQ(fader->GetHoverPart(), CtrlSplitFader::eFirstHandle);
    EXPECT_EQ(m_log.Count(kChanged), 0);
    EXPECT_FLOAT_EQ(fader->m_firstValue, 0.25f);
    drive.Release({177, 125});
    EXPECT_EQ(fader->GetHoverPart(), CtrlSplitFader::eSecondHandle) << "hit-tested at the release";
    // The release sends its event even when nothing was dragged.
    EXPECT_EQ(m_log.Count(kChanged), 1);
    fader->OnMouseExited();
    EXPECT_EQ(fader->GetHoverPart(), CtrlSplitFader::eNone);

    // Reported as handled, while neither the parent nor the change count sees anything of it.
    EXPECT_TRUE(drive.Wheel({150, 115}, 3.0f));
    EXPECT_TRUE(m_parent->wheels.empty()) << "the wheel is swallowed";
    EXPECT_EQ(m_log.Count(kChanged), 1);
}

TEST_F(SplitFader, WithoutTravelTheValuesStay)
{
    // With 8 by 8 the handle fills the length and the travel is 0. Both handles then cover the
    // same square, and the press goes to the first.
    auto fader = MakeFader({100, 100, 8, 8}, 0.25f, 0.75f);
    RootDriver drive(*m_root);
    drive.Press({101, 105});
    ASSERT_EQ(fader->GetDragPart(), CtrlSplitFader::eFirstHandle);
    drive.Move({101, 50});
    EXPECT_FLOAT_EQ(fader->m_firstValue, 0.25f);
    EXPECT_FLOAT_EQ(fader->m_secondValue, 0.75f);
}

TEST_F(SplitFader, DrawsTheBarTheBandAndTwoTriangles)
{
    auto fader = MakeFader({0, 0, 108, 30}, 0.25f, 0.75f);
    fader->SetStyleAttribute(CtrlStyle::colFill, SColour(1, 1, 1, 255));
    fader->SetStyleAttribute(CtrlStyle::colBorder, SColour(2, 2, 2, 255));
    fader->SetStyleAttribute(CtrlStyle::colAltFill, SColour(3, 3, 3, 255));
    RecordingGraphicsContext context;
    fader->Draw(context);
    const std::vector<std::string> log = context.GetLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "DrawRectSolid(0, 0, 108, 30) rgba(1,1,1,255)");
    EXPECT_EQ(log[1], "DrawRectSolid(0, 8, 108, 14) rgba(2,2,2,255)");
    // The band is drawn at 0.7 of full alpha: 0.7 * 255 = 178.5, cut to 178. Hovering a handle
    // raises that handle to 255 and leaves the band as it was.
    EXPECT_EQ(log[2], "DrawRectSolid(29, 8, 50, 14) rgba(3,3,3,178)");
    EXPECT_EQ(log[3].rfind("DrawPathSolid(", 0), 0u) << log[3];
    ASSERT_EQ(context.GetPaths().size(), 2u);

    // Called on the fader itself, so the point is in its own coordinates; (30, 3) lies in the
    // first handle, which spans 25 to 33.
    fader->OnMouseMove({30, 3}, 0);
    // Emptied so that index 3 is the first handle again in the second drawing.
    context.ClearLog();
    fader->Draw(context);
    EXPECT_NE(context.GetLog()[3].find("rgba(3,3,3,255)"), std::string::npos) << "the hovered handle lights";
    EXPECT_NE(context.GetLog()[2].find("rgba(3,3,3,178)"), std::string::npos);
}

} // namespace
