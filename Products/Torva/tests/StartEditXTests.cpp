// The edit box on a real window under the test's Xvfb: a double click on a
// slider (resets off) opens the real field, keys typed through XTest commit,
// and the slider takes the value.
#include <gtest/gtest.h>

#include "ConversionFunctions.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Torva2_EditBox.h"
#include "Torva2_RootView.h"

#include <cairo.h>

// Last: the X headers define None.
#include "XToolkitTest.h"

#include <X11/keysym.h>

namespace {

using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kWidth = 300;
constexpr int kHeight = 120;

class Scaling : public VCtrl::CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

class XServerEditBox : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_parent = m_client->MakeWindow(0, 0, kWidth, kHeight);
        m_root = VFoundation::MakeRef<VCtrl::CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(reinterpret_cast<void*>(m_parent), TRect<int>(0, 0, kWidth, kHeight));
        m_root->SetRectAndResizeParent(0, 0, kWidth, kHeight);
        m_root->EnabledKeyboardSupport(true);
        m_view = VCtrl::CocoaConvertX11::Shared().Find(m_root->GetHostView());
        ASSERT_NE(m_view, nullptr);
    }
    void TearDown() override
    {
        m_slider = nullptr;
        m_root = nullptr;
        TorvaTest::XToolkitTest::TearDown();
    }
    void Paint()
    {
        m_root->ATC_Tick();
        VFoundation::Platform::X11::DrainEvents();
        VCtrl::CocoaConvertX11::Shared().PaintAll();
        m_client->Sync();
    }
    unsigned long m_parent = 0;
    Scaling m_scaling;
    VObjectRef<VCtrl::CtrlRoot> m_root;
    VObjectRef<VCtrl::CtrlSlider> m_slider;
    VCtrl::Torva2_RootView* m_view = nullptr;
};

TEST_F(XServerEditBox, ADoubleClickOnASliderOpensTheFieldAndTypedKeysSetTheSlider)
{
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), false);
    const ConversionFunctions percent = ConversionFunctions::PercentConversion(SString("Level"));
    m_slider = VCtrl::CtrlSlider::NewTyped();
    m_slider->Init(0, TRect<int>(50, 50, 200, 20), m_root.get());
    m_slider->SetValue(0.3f);
    int finished = 0;
    // What a panel does: with resets off, a double click edits the value.
    m_slider->SetListener(CtrlEvent::eMouseLButtonDblClick, [&](const CtrlEvent&) {
        if (Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true)) return;
        percent.StartEdit(m_root.get(), m_slider.get(), [&](const CtrlEvent& event) {
            ++finished;
            m_slider->SetValue(event.GetUserValue().ValueAsFloat());
        });
    });
    Paint();
    PumpWindows([] { return false; }, 0.3);
    m_client->MoveTo(150, 60);
    m_client->Click(1);
    m_client->Click(1);
    m_client->Sync();
    auto* field = static_cast<VCtrl::Torva2_TextField*>(m_root->GetFieldEditor()->GetPlatformField());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(PumpWindows([&] { return !field->IsHidden(); })) << "the double click opened the box";
    // The first press moved the slider to the point: the box shows where it is.
    EXPECT_EQ(field->Text(), percent.GetString(m_slider->FloatValue(), false).StdString());
    EXPECT_EQ(field->Text(), "050 %");
    for (KeySym key : {XK_7, XK_5}) m_client->Tap(key);
    m_client->Sync();
    ASSERT_TRUE(PumpWindows([&] { return field->Text() == "75"; })) << field->Text();

    // The open box as the window shows it, kept in the working folder for a look.
    Paint();
    PumpWindows([] { return false; }, 0.1);
    cairo_surface_t* shot =
        TorvaTest::Screenshot(m_client->GetDisplay(), m_view->GetWindow()->WindowId(), kWidth, kHeight);
    EXPECT_EQ(cairo_surface_write_to_png(shot, "edit-box.png"), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(shot);

    m_client->Tap(XK_Return);
    m_client->Sync();
    ASSERT_TRUE(PumpWindows([&] { return finished > 0; }));
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(m_slider->FloatValue(), 0.75f);
    EXPECT_TRUE(field->IsHidden());
}

} // namespace
