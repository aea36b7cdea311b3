// Files dragged from another program onto the browser's file list in the
// instrument's editor, open in a host's window on the test's Xvfb: a real
// XDND exchange between the test's source window and the editor's.
#include "AllocationManager.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserTestTree.h"
#include "CtrlRoot.h"
#include "Editor.h"
#include "IBrowserChangeDelegate.h"
#include "InProcessEditorXTest.h"
#include "RootControl.h"
#include "Torva2_RootView.h"
#include "X11View.h"

#include <gtest/gtest.h>

// Last: the X headers define None.
#include "XServerFixture.h"
#include "XdndPeers.h"

namespace {

using TorvaTest::BrowserTestTree;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Plays a real drag-and-drop exchange against a file list placed by hand on an open editor's root.
// PlaceList has to come first, since it opens the editor and sets the root, controller and list
// that the other helpers read. DropUri then acts as the dragging program and keeps both sides
// running until the controller's current path is the expected one. A path change reaches the list
// through the follower, so a test can count rows once a drop has succeeded.
class XServerBrowserFileList : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        // The controller was given the follower's address, so it is taken off before the
        // controller is let go. The null checks cover a test that ended before PlaceList had made
        // everything.
        if (m_controller) m_controller->UnRegisterChangeDelegate(&m_follower);
        if (m_list && m_list->GetParent()) m_list->GetParent()->RemoveChild(m_list.get());
        m_list.reset();
        m_controller.reset();
        InProcessEditorXTest::TearDown();
    }
    // The list on the editor's root, following its controller as the pane will.
    void PlaceList()
    {
        OpenEditor();
        VCtrl::CtrlRoot* root = m_torva->GetEditor()->GetRoot();
        ASSERT_TRUE(root);
        m_root = root;
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_controller->SetAllocationManager(m_torva->GetAllocationManager());
        m_controller->RegisterChangeDelegate(&m_follower);
        m_list = BrowserFileList::NewTyped();
        m_list->SetBrowserDelegate(m_controller.get());
        root->AddChild(m_list.get());
        m_list->SetRect(40, 80, 520, 400);
        m_list->GetTableView()->SetRect(0, 0, 520, 400);
    }
    // The screen point of a root point, and the window the drops go to.
    Window ViewWindow() const
    {
        auto* view = static_cast<VCtrl::Torva2_RootView*>(m_root->GetHostView());
        // Zero stands for no window yet, either because there is no host view or because it has
        // not opened one.
        return view && view->GetWindow() ? Window(view->GetWindow()->WindowId()) : Window(0);
    }
    void ScreenPoint(int x, int y, int& sx, int& sy) const
    {
        Window child = 0;
        // XDND positions are in root window coordinates, so the view's point is translated to the
        // screen's default root.
        XTranslateCoordinates(m_client->GetDisplay(), ViewWindow(), DefaultRootWindow(m_client->GetDisplay()), x, y,
                              &sx, &sy, &child);
    }
    static bool Failed(const char* what)
    {
        ADD_FAILURE() << what;
        return false;
    }
    // One drag of a file URI from the test's source onto the list.
    bool DropUri(const std::string& uri, const std::string& expectedPath)
    {
        int x = 0, y = 0;
        // The list covers x 40 to 559 and y 80 to 479 on the root, so (300, 200) lies well inside
        // it.
        ScreenPoint(300, 200, x, y);
        TorvaTest::XdndTestSource source(m_client->GetDisplay());
        // Lines of a text/uri-list end in CR LF, even when there is a single one.
        if (!source.DragOver(ViewWindow(), x, y, {{"text/uri-list", uri + "\r\n"}}))
            return Failed("no status to the enter");
        if (!source.MoveTo(x + 2, y + 2)) return Failed("no status to the move");
        EXPECT_TRUE(source.m_accepted) << "the list takes files";
        if (!source.Drop()) return Failed("no finish to the drop");
        // The end of the drop does not prove that the controller has moved, so the path is polled
        // for up to five seconds, with the editor's idle and the source pumped meanwhile.
        return TorvaTest::PumpUntil(
            [&] {
                m_host.Dispatch(effEditIdle);
                return m_controller->GetCurrentPath().StdString() == expectedPath;
            },
            5.0, [&] { source.Pump(); });
    }

    struct Follower : IBrowserChangeDelegate
    {
        explicit Follower(XServerBrowserFileList& test) : test(test) {}
        void BrowserPathDidChange() override
        {
            // PlaceList registers the follower before it makes the list, so a notice may come
            // while there is none.
            if (test.m_list) test.m_list->DisplayFileInfo(test.m_controller->GetCurrentPathData());
        }
        void CurrentShortlistDidChange() override {}
        void ContentPacksDidChange() override {}
        void FavouritesDidChange() override {}
        void SearchesDidChange() override {}
        void ShortlistsDidChange() override {}
        void SearchFilterDidChange() override {}
        XServerBrowserFileList& test;
    };

    VCtrl::CtrlRoot* m_root = nullptr;
    VObjectRef<BrowserController> m_controller;
    VObjectRef<BrowserFileList> m_list;
    Follower m_follower{*this};
};

TEST_F(XServerBrowserFileList, AFileDroppedFromAnotherProgramShowsItsFolderAndAFolderOpens)
{
    PlaceList();
    BrowserTestTree tree("xdnd-list");
    const std::string kick = tree.Wav("Drum Kit/Deep/Kick 1.wav", 100);
    tree.Wav("Drum Kit/Deep/Snare.wav", 100);
    const std::string other = tree.Folder("Drum Kit/Other");
    // Starting one level above the dropped file's folder makes the move to "Deep" visible as a
    // change of path.
    m_controller->NavigateToPath(SString(tree.At("Drum Kit").c_str()), true);
    ASSERT_GT(m_list->GetNumberOfRows(), 0u);

    // A file's URI, its space escaped as file browsers send it.
    std::string uri = "file://";
    for (char c : kick) uri += c == ' ' ? std::string("%20") : std::string(1, c);
    ASSERT_TRUE(DropUri(uri, tree.At("Drum Kit/Deep"))) << m_controller->GetCurrentPath().StdString();
    EXPECT_EQ(m_list->GetNumberOfRows(), 2u) << "the folder's two sounds";
    std::string folderUri = "file://";
    for (char c : other) folderUri += c == ' ' ? std::string("%20") : std::string(1, c);
    // A folder's URI leads to the folder itself, where a file's URI led to the folder around it.
    EXPECT_TRUE(DropUri(folderUri, other)) << m_controller->GetCurrentPath().StdString();
}

} // namespace
