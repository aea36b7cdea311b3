// The real product manager under the test's Xvfb, with the test's HOME and
// XDG folders: one instance per user, the window, the close that ends the run;
// and the system alert answered by a click before any window exists.
#include <gtest/gtest.h>

#include "Bracklin.h"
#include "BracklinWindow.h"
#include "CocoaConvertX11.h"
#include "CtrlRoot.h"
#include "DrawnDialogs.h"
#include "FileDialog.h"
#include "DownloadsFixture.h"
#include "FileDialogPanels.h"
#include "LoopbackServer.h"
#include "PlatformFolders.h"
#include "PlatformPreferences.h"
#include "SystemDialog.h"
#include "VCtrlLibrary.h"
#include "VRegistry.h"
#include "VWindow.h"
#include "X11Display.h"

// The X headers' macros last.
#include "BracklinProgramFixture.h"

#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using LauncherProbe::Launcher;
using LauncherProbe::WaitFor;
using BracklinTest::XServerBracklin;

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// a comparison of two reads means something only once the file is known to exist.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(XServerBracklin, ASecondStartTouchesNothingAndClosingTheWindowEndsTheRun)
{
    // The path is worked out in the test process, which has the same HOME as the programs it
    // launches, so both mean the same file.
    const std::string preferences = VFoundation::Platform::PreferenceFilePath(
        VFoundation::Platform::PreferenceScope::kCurrentUser, "com.vendrasil.bracklin");
    Launcher first(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window titled Bracklin";
    // The window can be up before the settings are on disk. Without this wait the baseline below
    // could be an empty read, and the first program's own write would look like the second's.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(preferences); }, 10.0));
    const std::string before = ReadAll(preferences);
    // Kept beside the text because a rewrite with the same bytes changes only the time.
    const auto stamp = fs::last_write_time(preferences);

    Launcher second(BRACKLIN_PROGRAM, {});
    // The first program is still running here, so the second has to end by itself and report
    // success.
    EXPECT_EQ(second.Wait(20.0), 0);
    EXPECT_EQ(ReadAll(preferences), before) << "the second start wrote settings";
    EXPECT_EQ(fs::last_write_time(preferences), stamp);

    VFoundation::SString appPath;
    VFoundation::VRegistry::ReadStringForKeyAbsolute("vendrasil/bracklin/app_path", appPath, true);
    // The stored path is compared in canonical form: links or dot parts in BRACKLIN_PROGRAM are
    // resolved before the comparison.
    EXPECT_EQ(appPath.StdString(), fs::canonical(BRACKLIN_PROGRAM).string());

    namespace Platform = VFoundation::Platform;
    const std::string log =
        Platform::StateHomeFolder(Platform::SystemFolderFacts()) + "/Vendrasil/Vendrasil Bracklin.log";
    EXPECT_TRUE(fs::exists(log));

    Close(window);
    // The exit is awaited before the search for the window, which could otherwise still find it
    // while the program shuts down.
    EXPECT_EQ(first.Wait(40.0), 0);
    EXPECT_FALSE(LauncherProbe::FindWindow(D(), "Bracklin"));

    // The first is gone: the next start is first again and shows its window,
    // offline with a service address that is not https.
    setenv("VENDRASIL_SERVICE_URL", "http://service.example.com/", 1);
    Launcher third(BRACKLIN_PROGRAM, {});
    // The child got its environment when it was launched, so the variable can go at once and no
    // later launch inherits it.
    unsetenv("VENDRASIL_SERVICE_URL");
    const Window again = WaitForWindow();
    ASSERT_NE(again, 0u);
    Close(again);
    EXPECT_EQ(third.Wait(40.0), 0);
    // Read after the program has ended, so its last lines are in the file. The leading line break
    // in the searched text ties the match to the start of a log line.
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("\nRefusing the service address \"http://service.example.com/\""), std::string::npos) << text;
}

// The alert runs in the test process itself, and ShowAlertDialog returns only when it is answered.
// A second thread therefore plays the user: the hook tells it where the button is, and it clicks
// there.
TEST_F(XServerBracklin, TheAlertShowsBeforeAnyWindowAndAClickOnOKAnswersIt)
{
    VCtrl::InitializeLibrary();
    ASSERT_NE(VFoundation::Platform::X11::SharedDisplay(), nullptr);
    VCtrl::CocoaConvertX11::Install();
    ASSERT_NE(VCtrl::FileDialog::GetBackend(), nullptr);

    // Guards shownWindow and ok, which the hook writes and the actor thread reads while the alert
    // is up.
    std::mutex lock;
    unsigned long shownWindow = 0;
    VCtrl::TPoint<int> ok {-1, -1};
    // Looks through the root control's direct children for an alert panel that has a first button.
    // A shown window without one leaves the id at 0 and the point at -1, -1, which the check after
    // the alert reports.
    VCtrl::DrawnDialogs::SetShownHook([&](VCtrl::VWindow& shown) {
        VCtrl::CtrlRoot* root = shown.GetRootControl();
        for (size_t c = 0; c < root->ChildCtrlCount(); ++c)
            if (auto* alert = dynamic_cast<VCtrl::AlertPanel*>(root->GetChildAtIndex(c)))
                if (VCtrl::Ctrl* button = alert->Button(0))
                {
                    std::lock_guard<std::mutex> guard(lock);
                    const VCtrl::TRect<int> rect = button->GetRect();
                    // The button's rectangle is relative to its panel, so the panel's corner is
                    // added to get window coordinates. A panel at x 20 with a button at 30, 80
                    // wide, gives 20 + 30 + 40 = 90, the button's middle.
                    ok = {alert->GetRect().x + rect.x + rect.width / 2, alert->GetRect().y + rect.y + rect.height / 2};
                    // Set under the same lock as the point, so an actor that sees a nonzero id
                    // also sees the point that belongs to it.
                    shownWindow = shown.GetWindowId();
                }
    });
    std::atomic<bool> answered{false};
    std::thread actor([&] {
        TorvaTest::XTestClient client;
        // The id can be known before the window is on the screen, and a click sent then would land
        // on whatever lies there. The wait needs both the id and a viewable window.
        const bool shown = WaitFor([&] {
            std::lock_guard<std::mutex> guard(lock);
            XWindowAttributes attributes {};
            return shownWindow && XGetWindowAttributes(client.GetDisplay(), shownWindow, &attributes) &&
                   attributes.map_state == IsViewable;
        }, 20.0);
        if (shown)
        {
            int x = 0, y = 0;
            Window child = 0;
            {
                std::lock_guard<std::mutex> guard(lock);
                // The recorded point is relative to the window but the pointer moves in root
                // coordinates. The server is asked at this moment, so the place is right wherever
                // the window ended up.
                XTranslateCoordinates(client.GetDisplay(), shownWindow, client.Root(), ok.x, ok.y, &x, &y, &child);
            }
            client.MoveTo(x, y);
            client.Sync();
            // Leaves the alert's loop time to take in the pointer's move before the button press
            // arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            client.Click(1);
            client.Sync();
        }
        // A box the click did not answer is closed, so a fault fails the
        // test rather than hanging it.
        if (!WaitFor([&] { return answered.load(); }, 10.0)) client.Tap(XK_Escape);
    });
    const auto started = LauncherProbe::Clock::now();
    SystemDialog::ShowAlertDialog("Something went wrong!", "We have failed to locate the default language tools.");
    // Set before the join: the actor waits for this flag, and would otherwise sit out its 10
    // seconds and then press Escape.
    answered.store(true);
    actor.join();
    // The actor waits 10 seconds after the click before it presses Escape, so an alert that only
    // Escape closed takes longer than this limit and fails here.
    EXPECT_LT(std::chrono::duration<double>(LauncherProbe::Clock::now() - started).count(), 10.0)
        << "the click on OK did not answer the alert";
    EXPECT_GE(ok.x, 0) << "no alert with a button was shown";
    // The hook holds references to this test's local variables and must be gone before they are.
    VCtrl::DrawnDialogs::SetShownHook({});
    EXPECT_EQ(VCtrl::DrawnDialogs::ShowingWindow(), nullptr);
}

TEST_F(XServerBracklin, TheFirstStartIsCentredAtTheDefaultSizeAndATerminationEndsTheRunCleanly)
{
    // The attributes give x and y relative to the parent, which may be a window manager's frame.
    // Translating the window's own 0, 0 to the root gives its place on the screen.
    auto geometry = [&](Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(D(), window, &attributes);
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(D(), window, DefaultRootWindow(D()), 0, 0, &x, &y, &child);
        return std::array<int, 4>{x, y, attributes.width, attributes.height};
    };
    const int screenWidth = DisplayWidth(D(), DefaultScreen(D()));
    Launcher first(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    const auto [x, y, width, height] = geometry(window);
    EXPECT_EQ(width, 1150);
    // The drawn menu bar sits over the content.
    EXPECT_GE(height, 600);
    // On a screen 1280 wide, for instance, the left edge belongs at (1280 - 1150) / 2 = 65, give
    // or take 2 pixels.
    EXPECT_NEAR(x, (screenWidth - width) / 2, 2);
    (void)y;
    // The signal's default action would kill the process. The 0 expected below is the result of an
    // ordinary end.
    kill(first.Pid(), SIGTERM);
    EXPECT_EQ(first.Wait(40.0), 0);
}

namespace {

// A window's upper left corner in root coordinates and its size without the border.
struct Placement
{
    int x = 0, y = 0, width = 0, height = 0;
};

Placement PlacementOf(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Window child = 0;
    Placement placement;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &placement.x, &placement.y, &child);
    placement.width = attributes.width;
    placement.height = attributes.height;
    return placement;
}

// The fallback text can equal no stored rectangle, so while the key is missing a poll for a given
// size simply goes on. The running program does the writing; this side only reads.
std::string StoredWindowSize()
{
    return Bracklin::Settings().ReadStringForKey("WindowSize", "No-Rect").StdString();
}

std::string LogPath()
{
    namespace Platform = VFoundation::Platform;
    return Platform::StateHomeFolder(Platform::SystemFolderFacts()) + "/Vendrasil/Vendrasil Bracklin.log";
}

// Reads the whole log anew on each call, so it can serve as a polled condition. A log that does
// not exist yet counts as not having the text.
bool LogHas(const std::string& text)
{
    return ReadAll(LogPath()).find(text) != std::string::npos;
}

} // namespace

TEST_F(XServerBracklin, AResizeIsStoredAndTheNextStartOpensAtTheStoredSizeCentred)
{
    // With no stored size the first start opens at the default height, which the menu bar's height
    // is worked out from below.
    Bracklin::Settings().DeletePreferenceValue("WindowSize");
    const int screenWidth = DisplayWidth(D(), DefaultScreen(D()));
    const int screenHeight = DisplayHeight(D(), DefaultScreen(D()));
    Launcher first(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    // The drawn menu bar lies above the content the setting measures.
    const int bar = PlacementOf(D(), window).height - BracklinWindow::kHeight;
    ASSERT_GE(bar, 0);
    // The setting counts the content only, so the bar is added to the window's height: with a bar
    // of 24 the window becomes 724 high and the stored text still ends in 700.
    XResizeWindow(D(), window, 1000, unsigned(700 + bar));
    // Xlib buffers requests and the wait below makes no X call on this connection, so without the
    // flush the resize might never reach the server.
    XFlush(D());
    EXPECT_TRUE(WaitFor([] { return StoredWindowSize() == "0, 0, 1000, 700"; }, 20.0)) << StoredWindowSize();
    Close(window);
    ASSERT_EQ(first.Wait(40.0), 0);

    // Negative parts read as 0; a size below the window's minimum opens at it.
    struct Row
    {
        // Null leaves the setting as it is. The width and height are those of the content, without
        // the menu bar.
        const char* stored;
        int width, height;
    };
    // In the last row the height -1 reads as 0 and is then raised to kMinHeight, while 1200 is
    // kept. The first two numbers of a row move nothing, as the window is centred in every case.
    const Row rows[] = {
        {nullptr, 1000, 700},
        {"-5, -10, 1000, 640", 1000, 640},
        {"0, 0, -40, 650", BracklinWindow::kMinWidth, 650},
        {"-5, 10, 800, 600", BracklinWindow::kMinWidth, 600},
        {"0, 0, 1200, -1", 1200, BracklinWindow::kMinHeight},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.stored ? row.stored : "as the resize left it");
        if (row.stored) Bracklin::Settings().WriteStringForKey("WindowSize", row.stored);
        Launcher next(BRACKLIN_PROGRAM, {});
        const Window again = WaitForWindow();
        ASSERT_NE(again, 0u);
        const Placement placement = PlacementOf(D(), again);
        EXPECT_EQ(placement.width, row.width);
        EXPECT_EQ(placement.height, row.height + bar);
        EXPECT_NEAR(placement.x, (screenWidth - row.width) / 2, 2);
        // The whole frame, bar and content, is centred.
        EXPECT_NEAR(placement.y, (screenHeight - row.height - bar) / 2, 2);
        Close(again);
        // The program has to be gone before the next row: a start beside a running instance would
        // exit without a window.
        ASSERT_EQ(next.Wait(40.0), 0);
    }
}

TEST_F(XServerBracklin, ASecondStartHandsItsPackageToTheRunningInstanceAndExits)
{
    const fs::path tickets = fs::path(getenv("HOME")) / "Tickets";
    const std::string mixed = DownloadsTest::WritePackage((tickets / "Mixed.qvfdownload").string(), {});
    const std::string notes = (tickets / "notes.txt").string();
    std::ofstream(notes) << "not a package\n";
    // The capital extension must be recognised too, since this is the package that is expected to
    // open.
    const std::string brushes = DownloadsTest::WritePackage((tickets / "Brushes.QVFDOWNLOAD").string(), {});

    Launcher first(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    // A package beside a text file opens neither.
    Launcher withText(BRACKLIN_PROGRAM, {mixed, notes});
    EXPECT_EQ(withText.Wait(20.0), 0);
    // Named relative to the second start's own working folder.
    const fs::path here = fs::current_path();
    // The working folder belongs to the whole process and a child takes it over at its launch, so
    // it is changed only around that. The running instance has another folder, and the log is
    // searched for the full path.
    fs::current_path(tickets);
    Launcher second(BRACKLIN_PROGRAM, {"Brushes.QVFDOWNLOAD"});
    fs::current_path(here);
    EXPECT_EQ(second.Wait(20.0), 0);

    // The running instance reads its socket in order: once the package is on
    // the downloads page, the mixed hand-over has been refused.
    EXPECT_TRUE(WaitFor([&] { return LogHas("Downloading data on path " + brushes + " to "); }, 20.0))
        << ReadAll(LogPath());
    EXPECT_FALSE(LogHas("Mixed")) << ReadAll(LogPath());
    EXPECT_TRUE(LauncherProbe::FindWindow(D(), "Bracklin")) << "the hand-over ended the running instance";
    Close(window);
    EXPECT_EQ(first.Wait(40.0), 0);
}

TEST_F(XServerBracklin, ClosingOrQuittingWhileTheConnectionCheckWaitsEndsTheRunAtOnce)
{
    for (const bool quit : {false, true})
    {
        SCOPED_TRACE(quit ? "the Quit item's key" : "the window's close");
        // A service that never answers: the connection dialog stays up, its
        // check running on the connection server.
        TestTools::LoopbackServer server;
        TestTools::LoopbackServer::Reply stall;
        stall.stall = true;
        server.AddReply(stall);
        setenv("VENDRASIL_SERVICE_URL", server.URL("/").c_str(), 1);
        Launcher app(BRACKLIN_PROGRAM, {});
        unsetenv("VENDRASIL_SERVICE_URL");
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u);
        // Without a request on its way the run would end with no check to wait for, and the test
        // would show nothing.
        ASSERT_TRUE(WaitFor([&] { return server.CountRequests() > 0; }, 20.0)) << "no connection check";
        const auto ended = LauncherProbe::Clock::now();
        if (quit)
        {
            // Ctrl+Q over the content, as the menu bar's shortcut.
            const Placement placement = PlacementOf(D(), window);
            m_client->MoveTo(placement.x + 150, placement.y + 100);
            m_client->Sync();
            // With the focus at PointerRoot the keys go to the window under the pointer, which is
            // why the pointer is moved over the content first.
            XSetInputFocus(m_client->GetDisplay(), PointerRoot, RevertToParent, CurrentTime);
            m_client->Key(XK_Control_L, true);
            m_client->Tap(XK_q);
            m_client->Key(XK_Control_L, false);
            m_client->Sync();
        }
        else
            Close(window);
        // The loop's result, 0; a tick after the application object went
        // would have aborted it.
        EXPECT_EQ(app.Wait(40.0), 0);
        // Tighter than the 40 seconds above, so a slow end is told apart from one that never
        // comes.
        EXPECT_LT(std::chrono::duration<double>(LauncherProbe::Clock::now() - ended).count(), 8.0)
            << "the end waited for the check";
        EXPECT_FALSE(LauncherProbe::FindWindow(D(), "Bracklin"));
        // Stopped only after the program has ended: an earlier stop could release the stalled
        // check and hide a wait for it.
        server.Stop();
    }
}
