// The real launcher on the real instrument bundle, under the test's Xvfb,
// with the test's HOME and XDG folders: the window, its menu bar and editor,
// each quit road, a killed run and a bundle without the instrument.
#include <gtest/gtest.h>

#include "LauncherProbe.h"
#include "LoopbackServer.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VRegistry.h"

// The X headers' macros last.
#include "XServerTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using LauncherProbe::Clock;
using LauncherProbe::Launcher;
using LauncherProbe::WaitFor;
using VCtrl::VAppMenu;
using VCtrl::VAppMenuBar;

constexpr const char kDomain[] = "com.Vendrasil.Torva2.Standalone";

std::string Stored(const char* key)
{
    VFoundation::VRegistry settings(kDomain);
    VFoundation::SString value("<missing>");
    settings.ReadStringForKeyInScope(key, value, true);
    return value.StdString();
}

// The launcher's windows come and go while the test looks at them.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

class XServerLauncher : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        XSetErrorHandler(&IgnoreErrors);
        // A sound device of the test's own (ALSA's null PCM), so the start
        // shows no alert and the launcher runs a real stream.
        std::ofstream(std::string(std::getenv("HOME")) + "/.asoundrc") << "pcm.torvanull { type null }\n";
        setenv("JACK_NO_START_SERVER", "1", 1);
        m_clientOwned = std::make_unique<TorvaTest::XTestClient>();
        ASSERT_NE(m_clientOwned->GetDisplay(), nullptr);
    }
    Display* D() { return m_clientOwned->GetDisplay(); }

    std::vector<Window> Children(Window window) { return LauncherProbe::ChildrenOf(D(), window); }
    // A sanitizer build of the whole instrument takes seconds to show its window.
    Window WaitForWindow(double seconds = 40.0)
    {
        Window window = 0;
        WaitFor([&] { return (window = LauncherProbe::FindWindow(D(), "Torva2")) != 0; }, seconds);
        return window;
    }
    // The mapped override-redirect top-level (an open menu), or 0.
    Window OpenPopup()
    {
        for (Window child : Children(Client().Root()))
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(D(), child, &attributes) && attributes.override_redirect &&
                attributes.map_state == IsViewable)
                return child;
        }
        return 0;
    }
    void Origin(Window window, int& x, int& y)
    {
        Window child = 0;
        XTranslateCoordinates(D(), window, Client().Root(), 0, 0, &x, &y, &child);
    }
    void Close(Window window) { LauncherProbe::AskToClose(D(), window); }
    // Opens the application menu and clicks its Quit item, as the user does.
    bool ClickQuit(Window window)
    {
        VAppMenu::Menu bar;
        bar.m_items.push_back({});
        bar.m_items.back().m_title = "Torva2";
        const VCtrl::TRect<int> title = VAppMenuBar::LayoutTitles(bar).front();
        int x = 0, y = 0;
        Origin(window, x, y);
        Client().MoveTo(x + title.x + title.width / 2, y + VAppMenuBar::kBarHeight / 2);
        // A slow build may still be starting when the window shows: as a user
        // does, click the title again when no menu came.
        Window popup = 0;
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt)
        {
            Client().Click(1);
            opened = WaitFor([&] { return (popup = OpenPopup()) != 0; }, 8.0);
        }
        if (!opened) return false;
        VAppMenu::Menu app;
        for (const char* item : {"About Torva2", "Preferences", "---", "Quit"})
        {
            app.m_items.push_back({});
            app.m_items.back().m_title = item;
            app.m_items.back().m_separator = std::string(item) == "---";
        }
        app.m_items[1].m_submenu = std::make_shared<VAppMenu::Menu>();
        const VCtrl::TRect<int> quit = VAppMenuBar::LayoutItems(app)[3];
        int px = 0, py = 0;
        Origin(popup, px, py);
        Client().MoveTo(px + quit.x + quit.width / 2, py + quit.y + quit.height / 2);
        Client().Sync();
        Client().Click(1);
        return true;
    }

    std::unique_ptr<TorvaTest::XTestClient> m_clientOwned;
    TorvaTest::XTestClient& Client() { return *m_clientOwned; }
};

TEST_F(XServerLauncher, ShowsTheEditorUnderTheMenuBarAndEndsCleanlyByEachRoad)
{
    enum class Road
    {
        kCloseButton,
        kQuitItem,
        kTerminate,
    };
    for (Road road : {Road::kCloseButton, Road::kQuitItem, Road::kTerminate})
    {
        SCOPED_TRACE(int(road));
        Launcher launcher;
        const Window window = WaitForWindow();
        ASSERT_NE(window, 0u) << "no window titled Torva2";
        std::printf("start to window shown: %.3f s\n",
                    std::chrono::duration<double>(Clock::now() - launcher.Started()).count());
        // Until the start-up is through, the clean-shutdown mark may still
        // be on its way; then the run under way shows as not clean.
        EXPECT_TRUE(WaitFor([] { return Stored("StandaloneCleanShutdown") == "0"; }, 5.0));

        // The window holds the drawn bar and the view with the editor in it.
        std::vector<Window> children;
        WaitFor([&] { return (children = Children(window)).size() >= 2; }, 5.0);
        ASSERT_GE(children.size(), 2u);
        const bool editorInside = WaitFor([&] { return LauncherProbe::HoldsEditor(D(), window, VAppMenuBar::kBarHeight); }, 5.0);
        EXPECT_TRUE(editorInside);

        if (road == Road::kCloseButton)
        {
            XWindowAttributes attributes {};
            ASSERT_TRUE(XGetWindowAttributes(D(), window, &attributes));
            EXPECT_GE(attributes.height, VAppMenuBar::kBarHeight + 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first paint
            cairo_surface_t* shot = TorvaTest::Screenshot(D(), window, attributes.width, attributes.height);
            ASSERT_NE(shot, nullptr);
            EXPECT_EQ(cairo_surface_write_to_png(shot, STANDALONE_SCREENSHOT), CAIRO_STATUS_SUCCESS);
            cairo_surface_destroy(shot);
        }

        switch (road)
        {
        case Road::kCloseButton: Close(window); break;
        case Road::kQuitItem: ASSERT_TRUE(ClickQuit(window)); break;
        case Road::kTerminate: kill(launcher.Pid(), SIGTERM); break;
        }
        const auto asked = Clock::now();
        EXPECT_EQ(launcher.Wait(30.0), 0);
        std::printf("quit to exit: %.3f s\n", std::chrono::duration<double>(Clock::now() - asked).count());
        EXPECT_EQ(Stored("StandaloneCleanShutdown"), "1");
        // The shut-down write.
        for (const char* key : {"StandaloneSampleRate", "StandaloneBlockSize", "StandaloneInDevice",
                                "StandaloneOutDevice", "StandaloneInPort", "StandaloneOutPort",
                                "StandaloneSyncToMIDIClock", "StandaloneMIDIOutputDevice", "windowX", "windowY"})
            EXPECT_NE(Stored(key), "<missing>") << key;
    }
}

TEST_F(XServerLauncher, AKilledRunIsReportedOnceByTheNextStart)
{
    TestTools::LoopbackServer server;
    VFoundation::VRegistry application("com.Vendrasil.Torva2");
    application.WriteStringForKey("AnalyticsBatchURL", server.URL("/batch").c_str());
    application.WriteStringForKey("AnalyticsPropertyID", "TP-1");
    const auto crashes = [&] {
        int count = 0;
        for (const auto& request : server.Requests())
            for (size_t at = request.body.find("instance.crash.standalone"); at != std::string::npos;
                 at = request.body.find("instance.crash.standalone", at + 1))
                ++count;
        return count;
    };
    {
        Launcher first;
        ASSERT_NE(WaitForWindow(), 0u);
        ASSERT_TRUE(WaitFor([] { return Stored("StandaloneCleanShutdown") == "0"; }, 5.0));
        kill(first.Pid(), SIGKILL);
        EXPECT_EQ(first.Wait(5.0), -2);
    }
    EXPECT_EQ(Stored("StandaloneCleanShutdown"), "0");
    for (int run = 0; run < 2; ++run)
    {
        Launcher next;
        ASSERT_NE(WaitForWindow(), 0u);
        kill(next.Pid(), SIGTERM);
        EXPECT_EQ(next.Wait(30.0), 0);
        EXPECT_EQ(Stored("StandaloneCleanShutdown"), "1");
    }
    EXPECT_EQ(crashes(), 1);
    bool named = false;
    for (const auto& request : server.Requests()) named = named || request.body.find("sample-rate") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(XServerLauncher, TheLaunchedProgramScansTheMIDIDevicesAndWritesTheirChoicesAtShutDown)
{
    // The launched program finds our PortMidi first, with devices only it has.
    const std::string script = std::string(std::getenv("HOME")) + "/launcher-midi.script";
    std::ofstream(script) << "device in Pads\ndevice in Drum Machine\ndevice out Synth\n";
    setenv("FAKE_PORTMIDI_SCRIPT", script.c_str(), 1);
    const char* previousPath = std::getenv("LD_LIBRARY_PATH");
    const std::string savedPath = previousPath ? previousPath : "";
    setenv("LD_LIBRARY_PATH", (std::string(FAKE_PORTMIDI_DIR) + (previousPath ? ":" + savedPath : "")).c_str(), 1);
    {
        VFoundation::VRegistry settings(kDomain);
        settings.WriteStringForKey("StandaloneMIDIInputDevice_Pads", "Disabled");
        settings.WriteStringForKey("StandaloneMIDIInputDevice_ClockSource_Drum Machine", "Enabled");
        settings.WriteStringForKey("StandaloneMIDIOutputDevice", "Synth");
        settings.WriteStringForKey("StandaloneSyncToMIDIClock", "True");
    }
    int status = -1;
    {
        Launcher launcher;
        const Window window = WaitForWindow();
        if (window != 0) Close(window);
        status = launcher.Wait(30.0);
        ASSERT_NE(window, 0u) << "no window titled Torva2";
    }
    if (previousPath) setenv("LD_LIBRARY_PATH", savedPath.c_str(), 1);
    else unsetenv("LD_LIBRARY_PATH");
    unsetenv("FAKE_PORTMIDI_SCRIPT");
    EXPECT_EQ(status, 0);
    // Read per device name at the start and written back for every listed
    // input at shut-down: keys only the fake library's devices can have.
    EXPECT_EQ(Stored("StandaloneMIDIInputDevice_Pads"), "Disabled");
    EXPECT_EQ(Stored("StandaloneMIDIInputDevice_Drum Machine"), "Enabled");
    EXPECT_EQ(Stored("StandaloneMIDIInputDevice_ClockSource_Pads"), "Disabled");
    EXPECT_EQ(Stored("StandaloneMIDIInputDevice_ClockSource_Drum Machine"), "Enabled");
    EXPECT_EQ(Stored("StandaloneMIDIOutputDevice"), "Synth");
    EXPECT_EQ(Stored("StandaloneSyncToMIDIClock"), "True");
}

TEST_F(XServerLauncher, ABundleWithoutTheInstrumentEndsTheLauncherWithAFailure)
{
    const std::vector<std::vector<std::string>> bundles = {
        {"--bundle", "/nonexistent/Torva2.vst"},
        {"--bundle", VSTWRAPPER_RECORDING_PLUGIN}, // a plug-in without the standalone entries
    };
    for (const auto& arguments : bundles)
    {
        Launcher launcher(arguments);
        const int status = launcher.Wait(30.0);
        EXPECT_GT(status, 0) << arguments[1];
    }
    Launcher named({"--bundle", TORVA2_BUNDLE});
    ASSERT_NE(WaitForWindow(), 0u);
    kill(named.Pid(), SIGTERM);
    EXPECT_EQ(named.Wait(30.0), 0);
}

} // namespace
