// The preferences dialog over the instrument's editor open in a host's X
// window on the test's Xvfb: the slide in from the top read back as
// screenshots, the dimmed backdrop over the editor, and a larger scale
// chosen with the pointer resizing the window.
#include "OptionsPanel.h"

#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "Styles.h"
#include "InProcessEditorXTest.h"
#include "TorvaTestSupport.h"
#include "X11Display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using TorvaTest::TestBundle;
using VFoundation::SString;

// Drives the editor through a plug-in host and an X client, then judges the result from window
// pixels, the control tree and the host's recorded calls. The test polls through PaintedUntil,
// which sends the editor an idle before each check, so painting and input have a chance to proceed
// between reads. Pixel comparisons rely on one 0xRRGGBB layout shared by the screenshots and the
// expected colours.
class XServerPreferences : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        // Both pointers are checked so that teardown also gets through when a test stopped before
        // an editor existed. The dialog goes first, while the editor is still there to remove it.
        if (m_torva)
            if (SynthEditorBase* editor = m_torva->GetSynthEditorBase()) editor->RemoveDialogControl();
        InProcessEditorXTest::TearDown();
    }
    // Takes a fresh screenshot on each call, so two reads may show different frames. Coordinates
    // must stay below 1400 and 850, the size requested here.
    uint32_t PixelAt(int x, int y) const
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        // Rows are stepped by the stride, which may exceed four bytes per pixel times the width.
        // The mask drops the top byte, so 0xFF202020 reads as 0x202020. The value is copied out
        // before the surface that owns the data is destroyed.
        const uint32_t pixel =
            *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(shot) + 4 * x) & 0xFFFFFFu;
        cairo_surface_destroy(shot);
        return pixel;
    }
    bool PaintedUntil(const std::function<bool()>& done)
    {
        return TorvaTest::WaitFor(
            [&] {
                m_host.Dispatch(effEditIdle);
                return done();
            },
            *m_client);
    }
    // The pointer pressed and released on the control, as the X server
    // delivers it.
    void ClickOn(const VCtrl::Ctrl& control)
    {
        const VCtrl::TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(control);
        m_client->MoveTo(centre.x, centre.y);
        m_client->Click(1);
        m_client->Sync();
    }
    std::pair<int, int> WindowSize() const
    {
        // Zeroed first, so a failed query yields 0 x 0 and cannot match an expected size.
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_client->GetDisplay(), m_editorWindow, &attributes);
        return {attributes.width, attributes.height};
    }

    VCtrl::ScriptedDialogs m_dialogs;
};

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

TEST_F(XServerPreferences, TheDialogSlidesInOverTheDimmedEditorAndALargerScaleResizesTheWindow)
{
    OpenEditor();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    HeaderBar* header = m_torva->GetEditor()->GetHeaderBar();
    ASSERT_NE(header, nullptr);

    // Below the dialog, on the editor; and an empty place of the dialog.
    const int probeX = 100, probeY = 700;
    const int insideX = 900, insideY = 380;
    uint32_t plain = 0;
    int frames = 0;
    ASSERT_TRUE(PaintedUntil([&] {
        plain = PixelAt(probeX, probeY);
        // Black counts as not yet painted. The sixth non-black read ends the wait, and plain keeps
        // that last colour as the undimmed reference.
        return plain != 0 && ++frames > 5;
    })) << "the editor is painted";

    header->ShowOptionsPanel();
    OptionsPanel* panel = header->GetOptionsPanel();
    ASSERT_NE(panel, nullptr);
    const uint32_t fill = (static_cast<uint32_t>(Styles::GetNamedColour(SString("PanelDark")).iRed()) << 16) |
                          (static_cast<uint32_t>(Styles::GetNamedColour(SString("PanelDark")).iGreen()) << 8) |
                          static_cast<uint32_t>(Styles::GetNamedColour(SString("PanelDark")).iBlue());
    // A single idle instead of PaintedUntil, because polling could carry the slide past the early
    // position checked next.
    m_host.Dispatch(effEditIdle);
    m_client->Sync();
    const uint32_t atStart = PixelAt(insideX, insideY);
    EXPECT_LT(panel->GetRect().y, 0) << "the first frame shows the dialog on its way in";
    EXPECT_NE(atStart, fill) << "not yet down to its place";
    ASSERT_TRUE(PaintedUntil([&] { return panel->GetRect().y == 0 && PixelAt(insideX, insideY) == fill; }))
        << "the dialog in its place at the top";

    // The backdrop: 32, 32, 32 at 180 of 255 over the editor.
    const uint32_t dimmed = PixelAt(probeX, probeY);
    for (int shift : {16, 8, 0})
    {
        // A plain channel of 200 gives 200 * 75 / 255 + 32 * 180 / 255, about 81.4; the tolerance
        // of 3 absorbs rounding.
        const double expected = Channel(plain, shift) * (1.0 - 180.0 / 255.0) + 32.0 * 180.0 / 255.0;
        EXPECT_NEAR(Channel(dimmed, shift), expected, 3.0) << "channel at bit " << shift;
    }

    // 110 % chosen with the pointer: the host is asked and the window grows.
    m_host.ClearCalls();
    auto* scale = dynamic_cast<VCtrl::CtrlPopupButton*>(panel->GetChildWithName(SString("UIScaling"), true));
    ASSERT_NE(scale, nullptr);
    ClickOn(*scale);
    VCtrl::CtrlOptionMenuItem* row = nullptr;
    ASSERT_TRUE(PaintedUntil([&] {
        // Fetched anew on each poll; while the menu is null or closed the loop body is skipped and
        // row stays null.
        VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(false, false, false, {});
        for (size_t i = 0; menu && menu->IsOpen() && i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == "110 %") row = menu->GetItem(i);
        return row != nullptr;
    })) << "the scale menu opens";
    ClickOn(*row);
    // 1400 x 850 times 1.1 is 1540 x 935.
    ASSERT_TRUE(PaintedUntil([&] { return WindowSize() == std::pair(1540, 935); }))
        << WindowSize().first << " x " << WindowSize().second;
    // Without this flag the loop would pass even if no size request had been recorded.
    bool asked = false;
    for (int i = 0; i < m_host.CallCount(); ++i)
        if (m_host.CallAt(i).opcode == audioMasterSizeWindow)
        {
            asked = true;
            EXPECT_EQ(m_host.CallAt(i).index, 1540);
            EXPECT_EQ(m_host.CallAt(i).value, 935);
        }
    EXPECT_TRUE(asked) << "the host sizes its window";
    EXPECT_FLOAT_EQ(root->GetScalingFactor(), 1.1f);
}

} // namespace
