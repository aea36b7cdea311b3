// The runtime window on a display of its own: its title and size, its tabs,
// a resize from outside, and closing and releasing it.
#include <gtest/gtest.h>

#include "CocoaConvertX11.h"
#include "CtrlButtonGroup.h"
#include "CtrlRoot.h"
#include "CtrlTabPanel.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeMessagePanel.h"
#include "ZIRRuntimeWindow.h"

#include "XToolkitTest.h"

#include <X11/Xutil.h>

#include <string>
#include <vector>

using namespace VCtrl;
using VFoundation::SString;

namespace {

// Drives one real runtime window through its whole life on an X display. The helpers ask the
// server, through m_client, whether the window is shown, while the test reads the window's own
// controls for the other half of the picture. Changes that travel through the server are waited
// for with PumpWindows before their results are checked. The single test is a chain: each stage
// starts from the state the stage before it left.
class XServerRuntimeWindow : public TorvaTest::XToolkitTest
{
protected:
    bool Mapped(unsigned long window) { return m_client->IsShown(window); }
    void SendDelete(unsigned long window) { m_client->AskToClose(window); }
    static std::vector<std::string> Tabs(const ZIRRuntimeWindow& window)
    {
        std::vector<std::string> names;
        for (const auto& page : window.GetRuntimePanel()->GetTabPanel()->GetPanels())
            names.push_back(page->GetName().StdString());
        return names;
    }
};

TEST_F(XServerRuntimeWindow, OpensWithItsTitleAndTabsFollowsAResizeAndGoesWhenReleased)
{
    VObjectRef<ZIRRuntimeWindow> window = ZIRRuntimeWindow::ShowNewZIRRuntimeWindow();
    ASSERT_TRUE(window);
    // Copied now because the last check asks the server about this id after the window object has
    // been released.
    const unsigned long id = window->GetWindowId();
    ASSERT_TRUE(PumpWindows([&] { return Mapped(id); }));
    EXPECT_EQ(window->GetWindowTitle().StdString(), "ZIR Runtime");
    EXPECT_EQ(window->GetContentSize(), (TSize<int>(850, 800)));
    ASSERT_NE(window->GetRuntimePanel(), nullptr);
    EXPECT_EQ(Tabs(*window), std::vector<std::string>{"Objects"});

    // What the developer menu adds.
    CtrlZIRRuntimePanel& panel = *window->GetRuntimePanel();
    VObjectRef<CtrlZIRRuntimeMessagePanel> messages = CtrlZIRRuntimeMessagePanel::NewTyped();
    VObjectRef<CtrlZIRDisplaySpeedPanel> speed = CtrlZIRDisplaySpeedPanel::NewTyped();
    panel.AddCustomPanel(messages.get(), SString("Messages"));
    panel.AddCustomPanel(speed.get(), SString("Display Speed"));
    EXPECT_EQ(Tabs(*window), (std::vector<std::string>{"Objects", "Messages", "Display Speed"}));
    EXPECT_EQ(panel.GetTabButtonGroup()->GetButtons().size(), 3u);
    EXPECT_EQ(panel.GetTabPanel()->GetIndexOfVisiblePanel(), 0u);

    Display* d = m_client->GetDisplay();
    XResizeWindow(d, id, 900, 600);
    // Xlib buffers requests, so the flush sends the resize before the wait for it starts.
    XFlush(d);
    ASSERT_TRUE(PumpWindows([&] { return window->GetRootControl()->Width() == 900; }));
    EXPECT_EQ(panel.GetTabButtonGroup()->GetRect(), (TRect<int>(0, 0, 245, 30)));
    // The tab buttons keep their 30 rows and the panel gets the other 600 - 30 = 570. Pages are
    // placed relative to that panel, hence their origin of 0, 0.
    EXPECT_EQ(panel.GetTabPanel()->GetRect(), (TRect<int>(0, 30, 900, 570)));
    for (const auto& page : panel.GetTabPanel()->GetPanels()) EXPECT_EQ(page->GetRect(), (TRect<int>(0, 0, 900, 570)));

    // The close box only closes; the reference keeps the object.
    SendDelete(id);
    ASSERT_TRUE(PumpWindows([&] { return !Mapped(id); }));
    EXPECT_NE(window->GetRuntimePanel(), nullptr);
    // Opened again: a fresh panel with only "Objects" and no root.
    panel.SetRootToTrack(window->GetRootControl());
    window->WindowOpened(window.get());
    // Read through window again, since panel is still bound to the panel that was just replaced.
    EXPECT_EQ(Tabs(*window), std::vector<std::string>{"Objects"});
    EXPECT_EQ(window->GetRootControl()->ChildCtrlCount(), 1u) << "the old panel left the root";
    messages = nullptr;
    speed = nullptr;
    // This reference kept the object alive after the close box, so it goes last, after those to
    // the added pages.
    window = nullptr;
    EXPECT_TRUE(PumpWindows([&] { return !m_client->WindowExists(id); })) << "released: no X window is left";
}

} // namespace
