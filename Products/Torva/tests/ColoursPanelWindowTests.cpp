// The colour-scheme dialog in a window of its own on the test's Xvfb,
// styling the root of the instrument's editor open in a host's X window: a
// pick shows in the editor's window, read back as screenshots.
#include "ColoursPanel.h"

#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlButton.h"
#include "CtrlColourPicker.h"
#include "CtrlStyle.h"
#include "Editor.h"
#include "RootControl.h"
#include "Styles.h"
#include "InProcessEditorXTest.h"
#include "TorvaTestSupport.h"
#include "VColour.h"
#include "VWindow.h"
#include "VWindowAttributes.h"
#include "X11Display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using TorvaTest::TestBundle;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Both members set by the test are undone in TearDown, also after a failed ASSERT. The static
// helpers bring a screenshot's pixel and a colour to the same 0xRRGGBB form, so they compare as
// plain integers.
class XServerColourScheme : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        // The order matters: the picker leaves first, then the panel lets go of the editor's root
        // while that root still exists, and the window is destroyed only after the panel's
        // reference is dropped. Either pointer may be null if the test stopped early.
        if (m_panel)
        {
            if (VCtrl::CtrlColourPicker* picker = m_panel->GetColourPicker()) picker->Disappear();
            m_panel->SetStyledRoot(nullptr);
        }
        m_panel = nullptr;
        if (m_window) m_window->DestroyVWindow();
        m_window = nullptr;
        InProcessEditorXTest::TearDown();
    }
    // The editor's child window as the host's window shows it.
    cairo_surface_t* Shot() const
    {
        // The caller owns the surface and must destroy it. The size has to take in the sampled
        // point, here (1240, 620).
        return TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
    }
    static uint32_t PixelOf(cairo_surface_t* shot, int x, int y)
    {
        const unsigned char* data = cairo_image_surface_get_data(shot);
        // Rows lie a stride apart, not necessarily 4 * width. The mask drops the byte that carries
        // no colour. The point must lie inside the shot, as nothing checks it here.
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(shot) + 4 * x) &
               0xFFFFFFu;
    }
    static uint32_t RGB(const VCtrl::SColour& c)
    {
        // Red 255, green 128 and blue 0 give 0xFF8000.
        return (static_cast<uint32_t>(c.iRed()) << 16) | (static_cast<uint32_t>(c.iGreen()) << 8) |
               static_cast<uint32_t>(c.iBlue());
    }
    // The host's idle paints the editor; the dialog's window paints too.
    bool PaintedUntil(const std::function<bool()>& done)
    {
        // Both paints run before the question is put, so done() judges a shot taken after them.
        return TorvaTest::WaitFor(
            [&] {
                m_host.Dispatch(effEditIdle);
                VCtrl::CocoaConvertX11::Shared().PaintAll();
                return done();
            },
            *m_client);
    }

    VObjectRef<VCtrl::VWindow> m_window;
    VObjectRef<ColoursPanel> m_panel;
};

TEST_F(XServerColourScheme, APickInTheDialogsWindowChangesTheEditorsLook)
{
    OpenEditor();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    // A control of the editor drawn in the sheet's tab style, which takes
    // the scheme's "PanelMedium".
    const VObjectRef<VCtrl::CtrlPanel> probe = VCtrl::CtrlPanel::NewTyped();
    // The sampled point (1240, 620) is the middle of this rectangle: 1200 + 80 / 2 and 600 + 40 /
    // 2.
    probe->Init(0, {1200, 600, 80, 40}, root);
    probe->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    root->Invalidate();
    const uint32_t sheet = RGB(Styles::GetNamedColour(SString("PanelMedium")));
    // Seeing the old colour first proves that the later change comes from the pick.
    bool shown = PaintedUntil([&] {
        cairo_surface_t* shot = Shot();
        const bool painted = PixelOf(shot, 1240, 620) == sheet;
        cairo_surface_destroy(shot);
        return painted;
    });
    ASSERT_TRUE(shown) << "the editor shows the sheet's colour";

    m_window = VFoundation::MakeRef<VCtrl::VWindow>();
    ASSERT_TRUE(m_window->InitialiseWindow(VCtrl::VWindowAttributes("Colours", VCtrl::VWindowAttributes::kFixedWindow,
                                                                     VCtrl::TRect<int>(40, 40, 700, 400), 0, {-1, -1}),
                                           true));
    m_panel = ColoursPanel::NewTyped();
    m_panel->Init(0, {0, 0, 700, 400}, m_window->GetRootControl());
    m_panel->SetStyledRoot(root);
    const unsigned row = 4; // "PanelMedium"
    // Ties the row number to its name, so a reordered list stops the test here instead of
    // recolouring something else.
    ASSERT_EQ(ColoursPanel::GetSchemeColourNames()[row].StdString(), "PanelMedium");
    m_panel->GetColourButton(row)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    ASSERT_NE(m_panel->GetColourPicker(), nullptr);
    ASSERT_NE(m_panel->GetColourPicker()->GetParent(), nullptr) << "the picker opens in the dialog's window";
    const VCtrl::SColour lime(VCtrl::VColour::Lime());
    // The colour is in place before the listeners are told.
    m_panel->GetColourPicker()->SetColour(lime, false);
    m_panel->GetColourPicker()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);

    // The test doesn't invalidate the root this time: the new colour has to reach the editor
    // through the panel.
    shown = PaintedUntil([&] {
        cairo_surface_t* shot = Shot();
        const bool painted = PixelOf(shot, 1240, 620) == RGB(lime);
        cairo_surface_destroy(shot);
        return painted;
    });
    EXPECT_TRUE(shown) << "the editor's window shows the picked colour";
    // The check above is an EXPECT, so the probe is removed even when the colour never shows.
    root->RemoveChild(probe.get());
}

} // namespace
