// A dialog over a real window under the test's own Xvfb: it slides in on the
// tick, an XTest click on its button reaches the listener; the link button
// shows the hand cursor on the window and the arrow again after it.
#include "BracklinDialog.h"
#include "BracklinFixture.h"
#include "CtrlCellHost.h"
#include "CtrlRoot.h"
#include "DownloadManager.h"
#include "DownloadsFixture.h"
#include "DialogFixture.h"
#include "CtrlCellHost.h"
#include "HistoryDialog.h"
#include "Paths.h"
#include "LinkButton.h"
#include "LocalSystem.h"
#include "LoginDialog.h"
#include "LoopbackServer.h"
#include "VRegistry.h"
#include "RootDriver.h"
#include "SoftwareUpdateDialog.h"
#include "UserAccount.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VWindow.h"
#include "VWindowAttributes.h"
#include "XToolkitTest.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using BracklinTest::RecordingListener;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Dialogs and a link button are put on the root control of a real 600 by 300 X window and worked
// by real pointer and key input. Input goes through the test's own connection, m_client, while
// m_drive advances the dialogs' ticks by hand, so a slide takes a set number of pumps. PumpWindows
// then waits for whatever depends on the X server, and a RecordingListener collects what a dialog
// reports. SetUp must have mapped the window before a test sends input, and a test takes its
// control off the root before ending, because the window lives until TearDown.
class XServerDialogs : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the display is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string bundle = BracklinTest::Home() + "/XApps/Bracklin.app";
        fs::create_directories(bundle + "/Contents/x86_64-linux");
        // Both resource folders are merged into one, the later winning on equal names. Without
        // overwrite_existing, fs::copy would throw on a file already there from an earlier SetUp.
        for (const char* from : {BRACKLIN_RESOURCES, BRACKLIN_GENERATED_RESOURCES})
            fs::copy(from, bundle + "/Contents/Resources",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           (bundle + "/Contents/x86_64-linux/Bracklin").c_str());
        m_window = VFoundation::MakeRef<VCtrl::VWindow>();
        ASSERT_TRUE(m_window->CreateVWindow(
            VCtrl::VWindowAttributes("Bracklin", 1, TRect<int>(0, 0, 600, 300), 0, {-1, -1})));
        ASSERT_TRUE(m_window->ShowVWindow());
        // Mapping is asynchronous in X: the window may not be viewable yet when ShowVWindow
        // returns, and an unmapped window gets no pointer input.
        ASSERT_TRUE(PumpWindows([&] { return Mapped(); }));
        m_drive = std::make_unique<VCtrl::TestSupport::RootDriver>(*m_window->GetRootControl());
    }
    void TearDown() override
    {
        // The driver was built on the window's root control, so it goes before the window, and the
        // window goes before the base fixture.
        m_drive.reset();
        m_window = nullptr;
        TorvaTest::XToolkitTest::TearDown();
    }
    bool Mapped()
    {
        XWindowAttributes attributes{};
        // IsViewable also requires every ancestor to be mapped. A failed query returns 0 and
        // counts as not mapped.
        return XGetWindowAttributes(m_client->GetDisplay(), m_window->GetWindowId(), &attributes) &&
               attributes.map_state == IsViewable;
    }
    // The pointer to a point of the root control, through the test's own connection.
    void PointerTo(const TPoint<int>& point)
    {
        int x = 0, y = 0;
        Window child = 0;
        // The point is passed on unchanged as a window coordinate, which holds only while the root
        // control starts at the window's top left corner. MoveTo then needs it relative to the
        // screen's root window.
        XTranslateCoordinates(m_client->GetDisplay(), m_window->GetWindowId(), m_client->Root(), point.x, point.y,
                              &x, &y, &child);
        m_client->MoveTo(x, y);
        m_client->Sync();
    }

    VObjectRef<VCtrl::VWindow> m_window;
    std::unique_ptr<VCtrl::TestSupport::RootDriver> m_drive;
};

TEST_F(XServerDialogs, ADialogSlidesInOverTheWindowAndAClickOnItsButtonNotifies)
{
    VCtrl::CtrlRoot* root = m_window->GetRootControl();
    auto dialog = BracklinDialog::NewTyped();
    dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(root));
    RecordingListener listener;
    dialog->Initialize(669, VString("About"), VString("Bracklin~Version 2.0.0"), &listener, VString("Done"),
                       VString(""), VString(""));
    dialog->ShowDialog();
    // Centred across the window, (600 - 400) / 2 = 100, and a full dialog height of 200 above its
    // top edge.
    EXPECT_EQ(dialog->GetRect(), TRect<int>(100, -200, 400, 200));
    m_drive->Pump(10);
    // At rest the dialog sits at -1, which leaves its top border row just out of sight.
    EXPECT_EQ(dialog->GetRect(), TRect<int>(100, -1, 400, 200));
    ASSERT_TRUE(dialog->IsEnabled());

    PointerTo(VCtrl::TestSupport::RootDriver::CentreOf(*dialog->GetButton(1)));
    // This sleeps without pumping, so the toolkit gets to handle the motion and the click in
    // PumpWindows below.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    m_client->Click(1);
    m_client->Sync();
    // Asserted rather than expected, since heard[0] below must not be read from an empty list.
    ASSERT_TRUE(PumpWindows([&] { return !listener.heard.empty(); }));
    EXPECT_EQ(listener.heard[0].id, 669);
    EXPECT_EQ(listener.heard[0].value, 0);
    // The listener is a local and dies with this test body, while the root lives on until
    // TearDown; a dialog left there would outlast its listener.
    root->RemoveChild(dialog.get());
}

TEST_F(XServerDialogs, TheLinkButtonShowsTheHandOnTheWindowAndTheArrowAfterIt)
{
    VCtrl::CtrlRoot* root = m_window->GetRootControl();
    auto link = LinkButton::NewTyped();
    link->Init(1, TRect<int>(200, 100, 160, 30), root);
    link->SetText("Forgot your password?");
    // Starts outside the link, which covers x 200 to 360 and y 100 to 130, so that the next move
    // enters it.
    PointerTo({20, 20});
    ASSERT_TRUE(PumpWindows([&] { return TorvaTest::ReadShownCursor(m_client->GetDisplay()).width > 0; }));

    // The link's centre: 200 + 160 / 2 and 100 + 30 / 2.
    PointerTo({280, 115});
    ASSERT_TRUE(PumpWindows([&] {
        const TorvaTest::ShownCursor shown = TorvaTest::ReadShownCursor(m_client->GetDisplay());
        // The server reports an image, not a cursor name, so the hand is recognised by its hot
        // spot and width.
        return shown.hotX == 6 && shown.hotY == 0 && shown.width == 17;
    })) << "the hand of HandCursor.png";

    PointerTo({20, 20});
    ASSERT_TRUE(PumpWindows([&] {
        const TorvaTest::ShownCursor shown = TorvaTest::ReadShownCursor(m_client->GetDisplay());
        // The width check keeps an empty reading from passing as the hand having gone.
        return shown.width > 0 && !(shown.width == 17 && shown.hotX == 6 && shown.hotY == 0);
    })) << "the hand goes";
    // The toolkit's own record of the cursor has to agree with what the server shows.
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    root->RemoveChild(link.get());
}

TEST_F(XServerDialogs, TypingTabAndReturnInTheLoginDialogLogIn)
{
    // Remembered values would fill in the name or start a login unasked, and the first check below
    // needs both boxes empty.
    for (const char* key : {"UserName", "RememberMe", "AutoLogin"}) Bracklin::Settings().DeletePreferenceValue(key);
    Bracklin::Initialize();
    TestTools::LoopbackServer server;
    server.AddReply({200, "token"});
    server.AddReply({404, ""});
    ASSERT_TRUE(Bracklin::GetBracklin()->GetUserAccount()->SetServiceAddress(server.URL("/").c_str()));
    VCtrl::CtrlRoot* root = m_window->GetRootControl();
    auto dialog = LoginDialog::NewTyped();
    dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(root));
    RecordingListener listener;
    dialog->SetListener(&listener, VCtrl::CtrlEvent::GetDefaultEventList());
    dialog->ShowDialog();
    m_drive->Pump(12);
    ASSERT_TRUE(dialog->GetUserNameBox()->IsEditing()); // both empty: the name first
    // While the X focus is PointerRoot, keys go to the window under the pointer, so it is parked
    // over the dialog.
    PointerTo(VCtrl::TestSupport::RootDriver::CentreOf(*dialog->GetUserNameBox()));
    auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
        {
            // Latin-1 keysyms equal their character codes, so a plain cast serves for the
            // lower-case letters and digits typed here.
            m_client->Tap(*c == ' ' ? XK_space : static_cast<KeySym>(*c));
            m_client->Sync();
            // The condition is never true, so this simply pumps for 0.02 seconds and lets one key
            // be handled before the next.
            PumpWindows([] { return false; }, 0.02);
        }
    };
    type("ann");
    m_client->Tap(XK_Tab);
    m_client->Sync();
    // Without this wait the first letters of the password could land in the name box.
    ASSERT_TRUE(PumpWindows([&] { return dialog->GetPasswordBox()->IsEditing(); }));
    type("pw 1");
    m_client->Tap(XK_Return);
    m_client->Sync();
    ASSERT_TRUE(PumpWindows([&] {
        // The dialog needs ticks as well as X events to finish, so each look at the condition also
        // advances one tick.
        m_drive->Pump(1);
        return !listener.heard.empty();
    }, 10.0));
    EXPECT_EQ(listener.heard[0].value, 0);
    // Only the first request is checked; a later one may or may not have arrived by now.
    ASSERT_GE(server.CountRequests(), 1u);
    // The password travels as its MD5 digest, so the space typed in it never appears in the body.
    EXPECT_EQ(server.Requests()[0].body, "username=ann&password=" + VCryptography::VCrypto::MD5("pw 1").StdString());
    root->RemoveChild(dialog.get());
    dialog = nullptr;
    Bracklin::Uninitialize();
}

TEST_F(XServerDialogs, InTheUpdateListAClickOnABoxAndOnConfirmStartsTheCheckedDownload)
{
    Bracklin::Initialize();
    TestTools::LoopbackServer server;
    const std::string base = server.URL("/");
    // The product list is queued behind two 404 replies, so the test depends on how many requests
    // come before it. A change in their number or order has to be matched here.
    server.AddReply({404, ""});
    server.AddReply({404, ""});
    server.AddReply({200, "<root><QVVersionInfo name=\"versionInfo\"><VObjectArray_QVProductInfo name=\"products\">"
                          "<QVProductInfo name=\"Torva2\" platform=\"linux\" version=\"2.0.0.0\" downloadUrl=\"" +
                              base + "Torva2.pkg\" filename=\"Torva2.pkg\"/>"
                                     "</VObjectArray_QVProductInfo></QVVersionInfo></root>"});
    ASSERT_TRUE(Bracklin::GetBracklin()->GetUserAccount()->SetServiceAddress(base.c_str()));
    Software installed;
    installed.UpdateFromRegistryPath("Torva2", "vendrasil/xtest/torva2");
    installed.UpdateVersion({SoftwareVersion(1, 0, 0, 0)});
    Bracklin::GetBracklin()->GetLocalSystem()->SetSoftware({installed});
    VCtrl::CtrlRoot* root = m_window->GetRootControl();
    m_window->SetSize(600, 460); // room for the grown list
    ASSERT_TRUE(PumpWindows([&] {
        // The server applies a resize later, so the window's size is read again on each look until
        // the root has followed.
        m_window->UpdateSizeAndPosition();
        return root->Height() == 460;
    }));

    auto dialog = SoftwareUpdateDialog::NewTyped();
    dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(root));
    RecordingListener listener;
    dialog->SetListener(&listener, VCtrl::CtrlEvent::GetDefaultEventList());
    dialog->ShowDialog();
    ASSERT_TRUE(PumpWindows([&] {
        m_drive->Pump(1);
        // The column is tested first because it may not exist yet; 430 is the height of the grown
        // dialog, which the original 300 rows could not hold.
        return dialog->GetColumn(0) && dialog->Height() == 430 && dialog->GetColumn(0)->GetCellAt(0);
    }, 10.0));
    m_drive->Pump(2);
    auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(dialog->GetColumn(0)->GetCellAt(0).get());
    ASSERT_NE(host, nullptr);
    VCtrl::Ctrl* box = host->GetHostedControl();
    ASSERT_NE(box, nullptr);
    auto click = [&](VCtrl::Ctrl& control) {
        PointerTo(VCtrl::TestSupport::RootDriver::CentreOf(control));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        m_client->Click(1);
        m_client->Sync();
    };
    // The box starts checked: this click clears it and disables the confirm button, and the second
    // click restores both. Waiting in between proves that each click took effect.
    click(*box);
    ASSERT_TRUE(PumpWindows([&] { return !dialog->GetConfirmButton()->IsUserEnabled(); }));
    click(*box);
    ASSERT_TRUE(PumpWindows([&] { return dialog->GetConfirmButton()->IsUserEnabled(); }));
    click(*dialog->GetConfirmButton());
    ASSERT_TRUE(PumpWindows([&] {
        m_drive->Pump(1);
        return !listener.heard.empty();
    }, 10.0));
    EXPECT_EQ(listener.heard[0].value, 1);
    const auto downloads = DownloadsTest::ListedDownloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].source.StdString(), base + "Torva2.pkg");
    EXPECT_EQ(downloads[0].fileName.StdString(), "Torva2.pkg");
    // The dialog may already have left the root after confirming, so it is removed only if it
    // still has a parent.
    if (dialog->GetParent()) root->RemoveChild(dialog.get());
    dialog = nullptr;
    server.Stop();
    Bracklin::Uninitialize();
}

TEST_F(XServerDialogs, AClickOnAHistoryRowsRunIconStartsTheInstaller)
{
    const std::string work = BracklinTest::Home() + "/x-history";
    // A record left by an earlier run would satisfy the wait below before the installer had
    // started.
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string installer = work + "/Installer.run", record = work + "/ran";
    // The script writes to a .part file and then renames it, so once the record exists it is
    // complete.
    BracklinTest::WriteAll(installer, "#!/bin/sh\necho \"$#:$1\" > \"" + record + ".part\"\nmv \"" + record +
                                          ".part\" \"" + record + "\"\n");
    // The script is started as a program, which needs the execute permission.
    fs::permissions(installer, fs::perms::owner_all);
    const std::string history = Paths::GetHistoryFilePath().StdString();
    fs::create_directories(fs::path(history).parent_path());
    BracklinTest::WriteAll(history, "Product A," + work + "," + installer + "\n");

    auto dialog = HistoryDialog::NewTyped();
    dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_window->GetRootControl()));
    dialog->ShowDialog();
    m_drive->Pump(10);
    auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(dialog->GetColumn(1)->GetCellAt(0).get());
    ASSERT_TRUE(host && host->GetHostedControl());
    PointerTo(VCtrl::TestSupport::RootDriver::CentreOf(*host->GetHostedControl()));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    m_client->Click(1);
    m_client->Sync();
    // The installer is a separate process, so its record is the sign that it ran.
    ASSERT_TRUE(PumpWindows([&] { return fs::exists(record); }));
    // The script prints its argument count and first argument: one argument, and that one empty. A
    // start without arguments would give "0:".
    EXPECT_EQ(BracklinTest::ReadAll(record), "1:\n");
    m_window->GetRootControl()->RemoveChild(dialog.get());
    // Keeps this row out of the history that a later test would read.
    fs::remove(history);
}

} // namespace
