// A folder dragged from another program onto the source list in the
// instrument's editor, open in a host's window on the test's Xvfb: a real
// XDND exchange, after which the folder is a favourite.
#include "BrowserController.h"
#include "BrowserSourceList.h"
#include "BrowserTestTree.h"
#include "CtrlRoot.h"
#include "Editor.h"
#include "IBrowserDelegate.h"
#include "InProcessEditorXTest.h"
#include "RootControl.h"
#include "Torva2_RootView.h"
#include "X11View.h"

#include <gtest/gtest.h>

#include <string>

// Last: the X headers define None.
#include "XServerFixture.h"
#include "XdndPeers.h"

namespace {

using TorvaTest::BrowserTestTree;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Holds the source list and its controller as members, so that TearDown can unhook them even when
// an assertion ends the test early.
class XServerBrowserSourceList : public TorvaTest::InProcessEditorXTest
{
protected:
    // The list goes before the controller it has as delegate. The base class comes last, because
    // the list sits in the editor's root and the controller's delegate is m_torva.
    void TearDown() override
    {
        // m_list is still null when the test stops before creating it, for instance after
        // OpenEditor fails.
        if (m_list && m_list->GetParent()) m_list->GetParent()->RemoveChild(m_list.get());
        m_list.reset();
        m_controller.reset();
        InProcessEditorXTest::TearDown();
    }
    std::vector<std::string> FavouritePaths() const
    {
        IBrowserDelegate::BrowserObjectArray favourites;
        m_controller->GetFavouriteBrowserObjects(favourites);
        std::vector<std::string> paths;
        for (size_t i = 0; i < favourites.Count(); ++i) paths.push_back(favourites.ObjectPtrAtIndex(i)->GetPath().StdString());
        return paths;
    }

    // Borrowed from the editor, so TearDown does not release it.
    VCtrl::CtrlRoot* m_root = nullptr;
    VObjectRef<BrowserController> m_controller;
    VObjectRef<BrowserSourceList> m_list;
};

TEST_F(XServerBrowserSourceList, AFolderFromAnotherProgramDroppedOnFavouritesBecomesOne)
{
    OpenEditor();
    // A fatal assertion inside OpenEditor returns only from OpenEditor, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    m_root = m_torva->GetEditor()->GetRoot();
    ASSERT_TRUE(m_root);
    m_controller = BrowserController::NewTyped();
    m_controller->SetDelegate(m_torva);
    m_list = BrowserSourceList::NewTyped();
    m_root->AddChild(m_list.get());
    m_list->SetRect(600, 40, 260, 600);
    m_list->SetDelegate(m_controller.get());
    BrowserTestTree tree("xdnd-source-list");
    const std::string folder = tree.Folder("Field Recordings");
    tree.Wav("Field Recordings/Rain.wav", 100);
    // Starting from none means that a favourite found later came from the drop.
    ASSERT_TRUE(FavouritePaths().empty());

    VCtrl::CtrlCell* header = m_list->FindHeaderCell(SString("Favourites"));
    ASSERT_NE(header, nullptr);
    const VCtrl::TRect<int> at = header->AbsRect();
    auto* view = static_cast<VCtrl::Torva2_RootView*>(m_root->GetHostView());
    ASSERT_TRUE(view && view->GetWindow());
    const Window window = Window(view->GetWindow()->WindowId());
    int x = 0, y = 0;
    Window child = 0;
    // XDND positions are in root window coordinates, so the point is translated from the editor's
    // window. A header at y 100 with height 20 is aimed at y 110, its middle.
    XTranslateCoordinates(m_client->GetDisplay(), window, DefaultRootWindow(m_client->GetDisplay()), at.x + 40,
                          at.y + at.height / 2, &x, &y, &child);
    // The folder's URI, its space escaped as file browsers send it.
    std::string uri = "file://";
    for (char c : folder) uri += c == ' ' ? std::string("%20") : std::string(1, c);
    TorvaTest::XdndTestSource source(m_client->GetDisplay());
    // Lines in text/uri-list end in CRLF, even a single one.
    ASSERT_TRUE(source.DragOver(window, x, y, {{"text/uri-list", uri + "\r\n"}})) << "a status to the enter";
    ASSERT_TRUE(source.MoveTo(x + 1, y + 1));
    EXPECT_TRUE(source.m_accepted) << "favourites take folders";
    ASSERT_TRUE(source.Drop());
    // Source and editor share this thread, so the wait has to serve both: the condition idles the
    // editor, the last callback pumps the source.
    EXPECT_TRUE(TorvaTest::PumpUntil(
        [&] {
            m_host.Dispatch(effEditIdle);
            // The whole list is compared, so a duplicate or an extra entry such as Rain.wav would
            // keep the wait from succeeding.
            return FavouritePaths() == std::vector<std::string>{folder};
        },
        10.0, [&] { source.Pump(); }));
    EXPECT_NE(m_list->FindCellWithText(SString("Field Recordings")), nullptr) << "the tree shows it";
}

} // namespace
