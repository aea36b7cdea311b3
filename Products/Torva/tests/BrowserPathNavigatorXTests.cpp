// "Copy path" of the path bar's folder menu on a real X server: the folder a
// button stands for is what a second X program reads from CLIPBOARD.
#include "BrowserController.h"
#include "BrowserPathNavigator.h"
#include "BrowserTestTree.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Editor.h"
#include "RootControl.h"
#include "FieldClipboardX11.h"
#include "InProcessEditorXTest.h"
#include "PlatformHooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Last: the X headers define None.
#include "SelectionPeer.h"
#include "XServerFixture.h"

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// Fixture that puts the X11 clipboard hook in place of the process-wide one for the length of a
// test and puts the earlier hook back afterwards. The controller and navigator are members so that
// TearDown can still take them apart when an ASSERT ends the test body early.
class XServerPathNavigator : public TorvaTest::InProcessEditorXTest
{
protected:
    void SetUp() override
    {
        InProcessEditorXTest::SetUp();
        // After a skip or fatal failure in the base set-up nothing here was hooked; m_hooked stays
        // false and TearDown leaves the hook alone.
        if (IsSkipped() || HasFatalFailure()) return;
        m_previousHook = VFoundation::Platform::GetClipboardHook();
        VFoundation::Platform::SetClipboardHook(nullptr);
        ASSERT_TRUE(VCtrl::FieldClipboardX11::Install());
        m_hooked = true;
    }
    void TearDown() override
    {
        // The navigator leaves its parent and goes first because it was handed a plain pointer to
        // the controller; both must be gone before the base class tears the editor down.
        if (m_nav && m_nav->GetParent()) m_nav->GetParent()->RemoveChild(m_nav.get());
        m_nav.reset();
        m_controller.reset();
        if (m_hooked) VFoundation::Platform::SetClipboardHook(m_previousHook);
        InProcessEditorXTest::TearDown();
    }

    VObjectRef<BrowserController> m_controller;
    VObjectRef<BrowserPathNavigator> m_nav;
    VFoundation::Platform::ClipboardHook m_previousHook;
    bool m_hooked = false;
};

TEST_F(XServerPathNavigator, CopyPathReachesASecondClientOnTheClipboard)
{
    OpenEditor();
    VCtrl::CtrlRoot* root = m_torva->GetEditor()->GetRoot();
    ASSERT_TRUE(root);
    TorvaTest::BrowserTestTree tree("navcopy");
    const std::string folder = tree.Folder("Drum Kits/Vintage");
    m_controller = BrowserController::NewTyped();
    m_controller->SetDelegate(m_torva);
    m_nav = BrowserPathNavigator::NewTyped();
    m_nav->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserPathNavigatorStyle")));
    m_nav->SetBrowserDelegate(m_controller.get());
    root->AddChild(m_nav.get());
    m_nav->SetRect(40, 40, 1200, 20);
    // The current folder is Vintage, so the button labelled "Drum Kits" stands for its parent.
    // Copying the current path by mistake would give a different string and fail.
    m_nav->SetDisplayPath(VFoundation::VString(folder.c_str()));
    // The button of the folder above the current one.
    VCtrl::CtrlButton* above = nullptr;
    for (VCtrl::CtrlButton* b : m_nav->GetButtons())
        if (b->IsVisible() && b->GetText().StdString() == "Drum Kits") above = b;
    ASSERT_NE(above, nullptr);
    m_nav->ShowFolderMenu(above, VCtrl::TPoint<int>(4, 4));
    const VObjectRef<VCtrl::CtrlOptionMenu>& menu = root->PeekOptionMenu();
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenuItem* copy = nullptr;
    for (size_t i = 0; i < menu->Count(); ++i)
        if (menu->GetItem(i)->StringValue().StdString() == BrowserPathNavigator::kCopyPathItem) copy = menu->GetItem(i);
    ASSERT_NE(copy, nullptr);
    // Firing the item runs the menu's action without a simulated mouse click.
    copy->FireEvent();

    TorvaTest::SelectionPeer reader;
    reader.StartRead();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Owner and reader share this thread, so the owner's X events have to be pumped while the
    // reader waits. The five-second limit turns an unanswered request into a failure instead of a
    // hang.
    while (!reader.ReadDone() && std::chrono::steady_clock::now() < end)
    {
        m_client->Sync();
        VCtrl::CocoaConvertX11::Shared().Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(reader.FinishRead(), tree.At("Drum Kits"));
}

} // namespace
