// The style inspector in a window of its own on the test's Xvfb: clicks on
// screen select a named style, open its fill colour's picker and pick a
// standard colour, and a control of that style in a second window shows the
// new colour when that window next paints.
#include <gtest/gtest.h>

#include "CocoaConvertX11.h"
#include "CtrlCellHost.h"
#include "CtrlColourPicker.h"
#include "CtrlMatrix.h"
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlStyleEditor.h"
#include "CtrlStyleInspector.h"
#include "CtrlTableView.h"
#include "VWindow.h"
#include "VWindowAttributes.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <functional>

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XToolkitTest.h"

namespace {

using namespace VCtrl;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr const char kStyleName[] = "XServerLiveStyle";
const SColour kBlue(0, 0, 255, 255);

uint32_t Rgb(const SColour& colour)
{
    return static_cast<uint32_t>(colour.iRed() << 16 | colour.iGreen() << 8 | colour.iBlue());
}

// A window holding one panel drawn in the named style.
class StyledWindow : public VWindow
{
public:
    bool CreateControls() override
    {
        m_panel = CtrlPanel::NewTyped();
        m_panel->Init(0, TRect<int>(20, 20, 120, 60), GetRootControl());
        m_panel->SetStyle(CtrlStyle::FindStyleWithName(SString(kStyleName)));
        return true;
    }
    VObjectRef<CtrlPanel> m_panel;
};

// A window whose root holds a style inspector over all of it.
class InspectorWindow : public VWindow
{
public:
    bool CreateControls() override
    {
        CtrlRoot* root = GetRootControl();
        m_inspector = CtrlStyleInspector::NewTyped();
        m_inspector->Init(0, root->GetBounds(), root);
        m_inspector->SetRect(root->GetBounds());
        return true;
    }
    VObjectRef<CtrlStyleInspector> m_inspector;
};

class XServerStyleTools : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_style = VFoundation::MakeRef<CtrlStyle>();
        m_style->SetObjectName(SString(kStyleName));
        m_style->SetAttribute(CtrlStyle::colFill, kBlue);
        m_style->SetAttribute(CtrlStyle::optDrawBorder, false);
        VFoundation::NamedObject<CtrlStyle>::RegisterObject(m_style,
                                                            VFoundation::NamedObject<CtrlStyle>::kNameClashReplace);
    }
    void TearDown() override
    {
        m_styled = nullptr;
        m_inspector = nullptr;
        if (m_style) VFoundation::NamedObject<CtrlStyle>::UnregisterObject(m_style);
        m_style = nullptr;
        TorvaTest::XToolkitTest::TearDown();
    }
    template <class W>
    VObjectRef<W> Show(const TRect<int>& rect)
    {
        VObjectRef<W> window = VFoundation::MakeRef<W>();
        EXPECT_TRUE(window->CreateVWindow(VWindowAttributes("Style tools", 1, rect, 0, {-1, -1})));
        EXPECT_TRUE(window->ShowVWindow());
        return window;
    }
    // A window's pixel, read from the server.
    uint32_t Pixel(const VWindow& window, int x, int y)
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), window.GetWindowId(), x + 1, y + 1);
        cairo_surface_flush(shot);
        uint32_t p = 0;
        std::memcpy(&p, cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot) + 4 * x, 4);
        cairo_surface_destroy(shot);
        return p & 0xFFFFFFu;
    }
    // Both windows as they stand side by side on the screen.
    void WriteScreen(const char* name)
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_client->Root(), 1300, 600);
        EXPECT_EQ(cairo_surface_write_to_png(shot, name), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(shot);
    }
    // A press and release at a control's centre, on the screen.
    void ClickOn(const VWindow& window, const Ctrl& control)
    {
        const TRect<int> at = control.AbsRect();
        const TPoint<int> origin = window.GetOrigin();
        m_client->MoveTo(origin.x + at.x + at.width / 2, origin.y + at.y + at.height / 2);
        m_client->Click(1);
    }
    // Generous: a sanitizer build on a loaded machine paints slowly.
    bool Pump(const std::function<bool()>& done) { return IdleWindows(done, 20.0); }
    // The screen pixel at a control's centre.
    uint32_t CentrePixel(const VWindow& window, const Ctrl& control)
    {
        const TRect<int> at = control.AbsRect();
        return Pixel(window, at.x + at.width / 2, at.y + at.height / 2);
    }

    VObjectRef<CtrlStyle> m_style;
    VObjectRef<StyledWindow> m_styled;
    VObjectRef<InspectorWindow> m_inspector;
};

TEST_F(XServerStyleTools, AColourPickedInTheInspectorShowsInAControlOfAnotherWindow)
{
    m_styled = Show<StyledWindow>(TRect<int>(1100, 0, 160, 100));
    m_inspector = Show<InspectorWindow>(TRect<int>(0, 0, 1000, 600));
    ASSERT_TRUE(Pump([&] { return Pixel(*m_styled, 80, 50) == Rgb(kBlue); })) << "the panel shows blue";

    // The style's row, clicked on its class cell (the name cell edits).
    CtrlStyleInspector& inspector = *m_inspector->m_inspector;
    int row = -1;
    for (unsigned r = 0; r < inspector.GetRowCount(); ++r)
        if (inspector.GetRowName(r).StdString() == kStyleName) row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    ClickOn(*m_inspector, *inspector.GetStyleTable().GetCellAt(1, static_cast<unsigned>(row)));
    CtrlStyleEditor& editor = inspector.GetStyleEditor();
    ASSERT_TRUE(Pump([&] { return editor.GetRowCount() > CtrlStyle::colFill && editor.GetValueCell(CtrlStyle::colFill); }))
        << "the editor shows the style";
    Ctrl* fill = editor.GetValueCell(CtrlStyle::colFill)->GetHostedControl();
    ASSERT_NE(fill, nullptr);
    ClickOn(*m_inspector, *fill);
    ASSERT_TRUE(Pump([&] { return editor.GetColourPicker() && editor.GetColourPicker()->GetParent(); }))
        << "the fill colour's picker opens";
    CtrlColourPicker& picker = *editor.GetColourPicker();
    EXPECT_EQ(picker.GetColour(), kBlue);
    EXPECT_TRUE(Pump([&] { return CentrePixel(*m_inspector, picker.GetPreview()) == Rgb(kBlue); }))
        << "the picker shows on screen with the row's colour";
    WriteScreen("style-tools-before.png");

    // The first standard colour.
    const TRect<int> grid = picker.GetSystemGrid().AbsRect();
    const TPoint<int> origin = m_inspector->GetOrigin();
    m_client->MoveTo(origin.x + grid.x + 4, origin.y + grid.y + 4);
    m_client->Click(1);
    ASSERT_TRUE(Pump([&] { return picker.GetColour() != kBlue; })) << "a colour is picked";
    const SColour picked = picker.GetColour();
    EXPECT_EQ(m_style->GetColourAttribute(CtrlStyle::colFill), picked) << "written into the style at once";
    EXPECT_TRUE(Pump([&] { return CentrePixel(*m_inspector, *fill) == Rgb(picked); })) << "the row shows it";

    // The other window paints again (uncovered, say): the panel shows the
    // new colour.
    const std::vector<Window> views = TorvaTest::ChildWindows(m_client->GetDisplay(), m_styled->GetWindowId());
    ASSERT_EQ(views.size(), 1u);
    XClearArea(m_client->GetDisplay(), views.front(), 0, 0, 0, 0, True);
    ASSERT_TRUE(Pump([&] { return Pixel(*m_styled, 80, 50) == Rgb(picked); })) << "the panel shows the picked colour";
    WriteScreen("style-tools-after.png");
}

} // namespace
