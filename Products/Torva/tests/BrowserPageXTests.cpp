// The browser page in the editor of the instrument made in this process, in
// a host's X window on the test's Xvfb: XTest clicks on a favourite and on a
// sound, the search pane's slide on real idle calls, the splitter dragged
// shut springing back, and the window showing what the root draws off-screen.
#include "AllocationManager.h"
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserFileListItem.h"
#include "BrowserPane.h"
#include "BrowserSearchPane.h"
#include "BrowserSourceList.h"
#include "BrowserTestTree.h"
#include "CtrlButton.h"
#include "CtrlSplitterPanel.h"
#include "Editor.h"
#include "Options.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using TorvaTest::BrowserTestTree;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

class XServerBrowserPage : public TorvaTest::InProcessEditorXTest
{
protected:
    bool Pump(const std::function<bool()>& done, double seconds = 10.0)
    {
        return TorvaTest::PumpUntil(done, seconds, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    void ClickAt(const VCtrl::TPoint<int>& p)
    {
        m_client->MoveTo(p.x, p.y);
        int passes = 0;
        Pump([&] { return ++passes > 2; });
        m_client->Click(1);
        passes = 0;
        Pump([&] { return ++passes > 2; });
    }
    static VCtrl::TPoint<int> Centre(const VCtrl::Ctrl& control)
    {
        const VCtrl::TRect<int> r = control.AbsRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    BrowserFileListItem* RowOf(Browser& page, const std::string& path) const
    {
        BrowserFileList& list = *page.GetPane()->GetFileList();
        for (unsigned r = 0; r < list.GetNumberOfRows(); ++r)
            if (BrowserFileListItem* item = list.GetItemAt(r); item && item->GetEntry()->filename.StdString() == path)
                return item;
        return nullptr;
    }
    // Pixels further than the goldens' tolerance between the window and the
    // root drawn off-screen, inside the rectangle.
    int DifferingPixels(const VCtrl::TRect<int>& r)
    {
        RootControl& root = *m_torva->GetEditor()->GetRoot();
        const VObjectRef<VCtrl::VImage> render = TorvaTest::DrawRoot(root, 1400, 850);
        if (!render) return -1;
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        int count = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
            {
                const uint32_t a = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
                const uint32_t b = render->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
                    {
                        ++count;
                        break;
                    }
            }
        cairo_surface_destroy(shot);
        return count;
    }
};

TEST_F(XServerBrowserPage, AMusicianBrowsesPreviewsSearchesAndDragsTheSplitterInTheRealWindow)
{
    // The packs, places and drives folded, so the favourites show in the tree.
    for (int category : {0, 1, 2})
        Options::WriteBoolean(SString::WithFormat<64>(BrowserSourceList::kExpandedKey, BrowserSourceList::CategoryName(category)),
                              false);
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    const Editor::Controls& c = m_torva->GetEditor()->GetControls();
    ASSERT_TRUE(c.browser && c.browserController);
    Browser& page = *c.browser;
    BrowserController& controller = *c.browserController;
    ASSERT_TRUE(page.IsHierarchyVisible()) << "the browser is the column's first page";

    BrowserTestTree tree("x-page");
    const std::string drums = tree.Folder("Drums");
    const std::string kick = tree.Wav("Drums/Kick.wav", 441000);
    tree.Wav("Drums/Snare.wav", 4000);
    IBrowserDelegate::PathArray paths;
    paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(drums.c_str())));
    controller.AddItemsToBrowserObjectArrays(SString(BrowserSourceList::CategoryName(3)), paths);

    // A click on the favourite lists its folder.
    VCtrl::Ctrl* favourite = nullptr;
    ASSERT_TRUE(Pump([&] { return (favourite = page.GetSourceList()->FindCellWithText(SString("Drums"))) != nullptr; }));
    const VCtrl::TRect<int> list = page.GetSourceList()->AbsRect();
    const VCtrl::TPoint<int> at = Centre(*favourite);
    ASSERT_TRUE(at.y > list.y && at.y < list.Bottom()) << "the favourite is in sight";
    ClickAt(Centre(*favourite));
    ASSERT_TRUE(Pump([&] { return controller.GetCurrentPath().StdString() == drums; }))
        << controller.GetCurrentPath().StdString();
    EXPECT_EQ(page.GetPane()->GetFileList()->GetNumberOfRows(), 2u);

    // A click on a sound previews it: the row shows it, the stop glyph appears.
    m_torva->GetAllocationManager()->SetPreviewPlaybackState(true);
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    page.GetPane()->UpdateStopButtonState();
    ASSERT_NE(RowOf(page, kick), nullptr);
    ClickAt(Centre(*RowOf(page, kick)));
    EXPECT_TRUE(Pump([&] { return RowOf(page, kick) && RowOf(page, kick)->IsPreviewing(); }))
        << "the audio side's start notice reached the row";
    EXPECT_EQ(page.GetPane()->GetStopButton()->GetText().StdString(), BrowserPane::kStopGlyph);

    // The search pane slides open on the window's own idle calls.
    page.DoToggleSearchPane(true);
    EXPECT_TRUE(Pump([&] { return page.GetSearchPane()->Height() == Browser::kSearchPaneHeight; }));

    // The splitter dragged shut springs back to where it was.
    VCtrl::CtrlSplitterPanel& split = *page.GetSplitView();
    const int open = split.GetSplitterPosition();
    ASSERT_GT(open, 0);
    const VCtrl::TPoint<int> bar = Centre(*split.GetSplitterBar());
    m_client->MoveTo(bar.x, bar.y);
    int passes = 0;
    Pump([&] { return ++passes > 2; });
    m_client->Button(1, true);
    for (int y = bar.y; y >= split.AbsRect().y - 30; y -= 20)
    {
        m_client->MoveTo(bar.x, y);
        m_client->Sync();
        m_host.Dispatch(effEditIdle);
    }
    m_client->MoveTo(bar.x, split.AbsRect().y - 30);
    m_client->Button(1, false);
    // Back to the last open place the drag passed.
    EXPECT_TRUE(Pump([&] { return !split.IsModal() && split.GetSplitterPosition() > 0; })) << split.GetSplitterPosition();
    EXPECT_EQ(split.GetSplitterPosition(), page.GetRememberedSplitterPosition());

    int left = -1;
    EXPECT_TRUE(Pump([&] {
        left = DifferingPixels(page.AbsRect());
        return left == 0;
    })) << left << " pixels differ between the window and the headless render";
}

} // namespace
