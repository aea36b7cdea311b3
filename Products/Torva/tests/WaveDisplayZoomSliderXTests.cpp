// The zoom bar in the instrument's editor on the test's Xvfb, dragged with
// the server's own pointer events: the pointer is hidden for the drag and
// shown again at the release, and the edge shows the left-right cursor.
#include "CtrlEvent.h"
#include "Editor.h"
#include "InProcessEditorXTest.h"
#include "RootControl.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "WaveDisplayZoomSlider.h"
#include "X11Display.h"

#include <gtest/gtest.h>

#include <vector>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

class XServerZoomSlider : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        if (m_slider && m_slider->GetParent()) m_slider->GetParent()->RemoveChild(m_slider.get());
        m_slider = nullptr;
        InProcessEditorXTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.Dispatch(effEditIdle);
        });
    }

    // What the server shows once our connection's cursor requests reached it.
    TorvaTest::ShownCursor ShownNow()
    {
        VFoundation::Platform::X11::DrainEvents();
        m_client->Sync();
        return TorvaTest::ReadShownCursor(m_client->GetDisplay());
    }

    VObjectRef<WaveDisplayZoomSlider> m_slider;
};

struct Heard : VCtrl::ICtrlListener
{
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override { events.push_back(event.GetEventID()); }
    std::vector<int> events;
};

TEST_F(XServerZoomSlider, ADragOfTheHandleHidesThePointerAndTheReleaseShowsItAgain)
{
    OpenEditor();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    ASSERT_NE(root, nullptr);
    // No page holds a slider yet: one on top of the editor, 400 x 24 at (300, 400).
    m_slider = WaveDisplayZoomSlider::NewTyped();
    m_slider->SetZOrder(1000);
    m_slider->Init(7, TRect<int>(300, 400, 400, 24), root);
    m_slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.5f);
    ASSERT_EQ(m_slider->GetHandleRect(), TRect<int>(95, 0, 210, 24));
    Heard heard;
    m_slider->AddListener(&heard, VCtrl::CtrlEvent::eMouseLButtonDown | VCtrl::CtrlEvent::eMouseLButtonUp |
                                      VCtrl::CtrlEvent::eValueChanged);
    const int y = 412;

    // Over the handle, then over its left edge: the server shows the
    // left-right cursor in place of the arrow.
    m_client->MoveTo(300 + 200, y);
    ASSERT_TRUE(Pump([&] { return root->GetHoverCtrl() == m_slider.get(); }));
    ASSERT_EQ(VCtrl::VMouse::GetCursor(), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    const TorvaTest::ShownCursor arrow = ShownNow();
    m_client->MoveTo(300 + 95, y);
    ASSERT_TRUE(Pump([&] {
        return VCtrl::VMouse::GetCursor() == VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kLeftRightCursor);
    }));
    TorvaTest::ShownCursor edge;
    EXPECT_TRUE(Pump([&] {
        edge = ShownNow();
        return edge.width > 0 && edge.pixels != arrow.pixels;
    })) << "the edge's cursor is not the arrow: serials " << arrow.serial << " and " << edge.serial << ", sizes "
        << arrow.width << " and " << edge.width;
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown());

    // Press in the centre, drag 40 pixels right, release.
    m_client->MoveTo(300 + 200, y);
    m_client->Button(1, true);
    ASSERT_TRUE(Pump([&] { return m_slider->GetDragZone() == WaveDisplayZoomSlider::kCentreDrag; }));
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown()) << "hidden for the drag";
    for (int dx = 10; dx <= 40; dx += 10) m_client->MoveTo(300 + 200 + dx, y);
    ASSERT_TRUE(Pump([&] { return m_slider->GetHandleRect().x == 135; }));
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown());
    EXPECT_FLOAT_EQ(m_slider->GetStart(), 135.0f / 400.0f);
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] { return m_slider->GetDragZone() == WaveDisplayZoomSlider::kNoDrag; }));
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown()) << "shown again at the release";
    EXPECT_FALSE(m_slider->IsModal());
    ASSERT_GE(heard.events.size(), 3u);
    EXPECT_EQ(heard.events.front(), VCtrl::CtrlEvent::eMouseLButtonDown);
    EXPECT_EQ(heard.events.back(), VCtrl::CtrlEvent::eMouseLButtonUp);
    for (size_t i = 1; i + 1 < heard.events.size(); ++i) EXPECT_EQ(heard.events[i], VCtrl::CtrlEvent::eValueChanged);
}

} // namespace
