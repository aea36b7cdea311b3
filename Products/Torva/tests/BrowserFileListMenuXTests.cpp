// The file list's row menu on the browser page of the instrument made in this
// process, in a host's X window on the test's Xvfb, driven by XTest: a right
// click on an unselected row while another is selected, Escape giving the
// earlier selection back, and slicing forbidden by a click on the menu, read
// back from the disk and from the window's pixels.
#include "AllocationManager.h"
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserFileListItem.h"
#include "BrowserFileSafety.h"
#include "BrowserPane.h"
#include "BrowserTestTree.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlRoot.h"
#include "Editor.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <X11/keysym.h>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using TorvaTest::BrowserTestTree;
using VFoundation::SString;
using VFoundation::VObjectRef;

class XServerBrowserFileListMenu : public TorvaTest::InProcessEditorXTest
{
protected:
    bool Pump(const std::function<bool()>& done, double seconds = 10.0)
    {
        return TorvaTest::PumpUntil(done, seconds, [&] {
            m_client->Sync();
            m_host.Dispatch(effEditIdle);
        });
    }
    void Settle()
    {
        int passes = 0;
        Pump([&] { return ++passes > 2; });
    }
    void ClickAt(const VCtrl::TPoint<int>& p, unsigned button)
    {
        m_client->MoveTo(p.x, p.y);
        Settle();
        m_client->Click(button);
        Settle();
    }
    static VCtrl::TPoint<int> Centre(const VCtrl::Ctrl& control)
    {
        const VCtrl::TRect<int> r = control.AbsRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    VObjectRef<VCtrl::CtrlOptionMenu> OpenMenu() const
    {
        const VObjectRef<VCtrl::CtrlOptionMenu>& menu = m_torva->GetEditor()->GetRoot()->PeekOptionMenu();
        return menu && menu->IsOpen() ? menu : VObjectRef<VCtrl::CtrlOptionMenu>();
    }
    static VCtrl::CtrlOptionMenuItem* ItemNamed(const VCtrl::CtrlOptionMenu& menu, const std::string& title)
    {
        for (size_t i = 0; i < menu.Count(); ++i)
            if (menu.GetItem(i)->StringValue().StdString() == title) return menu.GetItem(i);
        return nullptr;
    }
    std::vector<std::string> Selected(BrowserFileList& list) const
    {
        std::vector<std::string> out;
        const VObjectRef<BrowserFileList::Entries> items = list.GetSelectedItems();
        for (size_t i = 0; items && i < items->Count(); ++i)
            out.push_back(SString(items->ObjectPtrAtIndex(i)->filename.GetLastPathComponent()).StdString());
        return out;
    }
    // The window's pixels of a rectangle of the root, as 0xRRGGBB.
    std::vector<uint32_t> WindowPixels(const VCtrl::TRect<int>& r)
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        std::vector<uint32_t> pixels;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFFu);
        cairo_surface_destroy(shot);
        return pixels;
    }
    // Pixels further than the goldens' tolerance between the window and the
    // root drawn off-screen, inside the rectangle.
    int DifferingPixels(const VCtrl::TRect<int>& r)
    {
        const VObjectRef<VCtrl::VImage> render = TorvaTest::DrawRoot(*m_torva->GetEditor()->GetRoot(), 1400, 850);
        if (!render) return -1;
        const std::vector<uint32_t> window = WindowPixels(r);
        int count = 0;
        size_t i = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x, ++i)
            {
                const uint32_t b = render->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((window[i] >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) >
                        2)
                    {
                        ++count;
                        break;
                    }
            }
        return count;
    }
};

TEST_F(XServerBrowserFileListMenu, ARightClickActsOnBothRowsEscapeGivesTheSelectionBackAndSlicingIsForbidden)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    const Editor::Controls& c = m_torva->GetEditor()->GetControls();
    ASSERT_TRUE(c.browser && c.browserController);
    Browser& page = *c.browser;
    BrowserController& controller = *c.browserController;
    ASSERT_TRUE(page.IsHierarchyVisible()) << "the browser is the column's first page";
    // A left click only selects: no preview and no load onto a pad. Auto
    // slicing off too: a click on a sound in a sliceable folder loads it as
    // a loop, and the slice page then slides in over the list.
    m_torva->GetAllocationManager()->SetPreviewPlaybackState(false);
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    m_torva->GetAllocationManager()->SetAutoSliceMode(false);

    BrowserTestTree tree("x-file-menu");
    const std::string drums = tree.Folder("Drums");
    tree.Wav("Drums/Hat.wav", 100);
    tree.Wav("Drums/Kick.wav", 100);
    tree.Wav("Drums/Snare.wav", 100);
    controller.NavigateToPath(SString(drums.c_str()), true);
    BrowserFileList& list = *page.GetPane()->GetFileList();
    ASSERT_TRUE(Pump([&] { return list.GetNumberOfRows() == 3u; }));
    const auto row = [&](unsigned r) -> BrowserFileListItem& { return *list.GetItemAt(r); };
    const VCtrl::TRect<int> rows = VCtrl::TRect<int>(row(0).AbsRect().x, row(0).AbsRect().y, row(0).AbsRect().width,
                                                     row(2).AbsRect().Bottom() - row(0).AbsRect().y);
    ASSERT_TRUE(rows.y > list.AbsRect().y && rows.Bottom() < list.AbsRect().Bottom()) << "the rows are in sight";

    ClickAt(Centre(row(0)), 1);
    ASSERT_TRUE(Pump([&] { return Selected(list) == std::vector<std::string>{"Hat.wav"}; }));

    // A right click on Kick: the menu acts on both rows.
    m_client->MoveTo(Centre(row(1)).x, Centre(row(1)).y);
    Settle();
    ASSERT_FALSE(m_torva->IsSlicerOpen()) << "the click loaded nothing: the list is still on top";
    m_client->Button(3, true);
    ASSERT_TRUE(Pump([&] { return OpenMenu() != nullptr; }))
        << "the menu opened on the press; selected " << Selected(list).size();
    m_client->Button(3, false);
    Settle();
    ASSERT_TRUE(OpenMenu()) << "open after the release";
    EXPECT_EQ(Selected(list), (std::vector<std::string>{"Hat.wav", "Kick.wav"}));
    EXPECT_NE(ItemNamed(*OpenMenu(), "Reveal selected items in File Manager"), nullptr) << "the plural texts";
    EXPECT_TRUE(Pump([&] { return DifferingPixels(rows) == 0; })) << "both rows drawn selected in the window";

    // Escape closes it and gives the earlier selection back.
    m_client->Tap(XK_Escape);
    ASSERT_TRUE(Pump([&] { return OpenMenu() == nullptr; })) << "Escape closed the menu";
    EXPECT_EQ(Selected(list), std::vector<std::string>{"Hat.wav"});
    EXPECT_TRUE(Pump([&] { return DifferingPixels(rows) == 0; })) << "only Hat drawn selected in the window";

    // Slicing forbidden by a click on the menu's row: the marker on disk and
    // the rows' star in the window.
    const std::vector<uint32_t> before = WindowPixels(rows);
    ClickAt(Centre(row(1)), 3);
    ASSERT_TRUE(Pump([&] { return OpenMenu() != nullptr; }));
    VCtrl::CtrlOptionMenuItem* forbid = ItemNamed(*OpenMenu(), "Disallow slicing of files in this folder");
    ASSERT_NE(forbid, nullptr);
    ClickAt(Centre(*forbid), 1);
    const std::string marker = BrowserFileSafety::NoSliceMarkerPath(SString(drums.c_str())).StdString();
    ASSERT_TRUE(Pump([&] { return std::filesystem::is_regular_file(marker); })) << marker;
    std::stringstream content;
    content << std::ifstream(marker).rdbuf();
    EXPECT_EQ(content.str(), BrowserFileSafety::kNoSliceMarkerText);
    EXPECT_TRUE(Pump([&] { return OpenMenu() == nullptr && WindowPixels(rows) != before; })) << "the rows changed";
    EXPECT_TRUE(Pump([&] { return DifferingPixels(rows) == 0; })) << "the window shows what the rows draw";
    ASSERT_EQ(list.GetNumberOfRows(), 3u);

    // The next menu offers to allow it again.
    ClickAt(Centre(row(1)), 3);
    ASSERT_TRUE(Pump([&] { return OpenMenu() != nullptr; }));
    EXPECT_NE(ItemNamed(*OpenMenu(), "Allow slicing of files in this folder"), nullptr);
    m_client->Tap(XK_Escape);
    EXPECT_TRUE(Pump([&] { return OpenMenu() == nullptr; }));
}

} // namespace
