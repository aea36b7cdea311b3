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
#include <X11/keysym.h>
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
    // The window's pixels as drawn now.
    std::string Pixels(Window window)
    {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(D(), window, &attributes)) return {};
        cairo_surface_t* shot = TorvaTest::Screenshot(D(), window, attributes.width, attributes.height);
        if (!shot) return {};
        cairo_surface_flush(shot);
        const std::string bytes(reinterpret_cast<const char*>(cairo_image_surface_get_data(shot)),
                                size_t(cairo_image_surface_get_stride(shot)) * size_t(attributes.height));
        cairo_surface_destroy(shot);
        return bytes;
    }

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
    // Opens the application menu with a click on its title; the popup, or 0.
    Window OpenApplicationMenu(Window window)
    {
        VAppMenu::Menu bar;
        bar.m_items.push_back({});
        bar.m_items.back().m_title = "Torva2";
        const VCtrl::TRect<int> title = VAppMenuBar::LayoutTitles(bar).front();
        int x = 0, y = 0;
        Origin(window, x, y);
        Client().MoveTo(x + title.x + title.width / 2, y + VAppMenuBar::kBarHeight / 2);
        // A slow build may still be starting when the window shows: as a user
        // does, click the title again when no menu came. A second click on
        // an open menu closes it, so the wait before it is long.
        Window popup = 0;
        for (int attempt = 0; attempt < 3 && !popup; ++attempt)
        {
            Client().Click(1);
            WaitFor([&] { return (popup = OpenPopup()) != 0; }, 30.0);
        }
        return popup;
    }
    // The application menu's rows: 0 About, 1 Preferences, 3 Quit.
    static VCtrl::TRect<int> ApplicationMenuRow(size_t row)
    {
        VAppMenu::Menu app;
        for (const char* item : {"About Torva2", "Preferences", "---", "Quit"})
        {
            app.m_items.push_back({});
            app.m_items.back().m_title = item;
            app.m_items.back().m_separator = std::string(item) == "---";
        }
        app.m_items[1].m_submenu = std::make_shared<VAppMenu::Menu>();
        return VAppMenuBar::LayoutItems(app)[row];
    }
    // Opens the application menu and clicks its Quit item, as the user does.
    bool ClickQuit(Window window)
    {
        const Window popup = OpenApplicationMenu(window);
        if (!popup) return false;
        const VCtrl::TRect<int> quit = ApplicationMenuRow(3);
        int px = 0, py = 0;
        Origin(popup, px, py);
        Client().MoveTo(px + quit.x + quit.width / 2, py + quit.y + quit.height / 2);
        Client().Sync();
        Client().Click(1);
        return true;
    }
    // Opens the application menu, rests on its Preferences item and clicks
    // the item of its submenu (0 audio, 1 MIDI), as the user does.
    bool ChoosePreference(Window window, int item)
    {
        const VCtrl::TRect<int> row = ApplicationMenuRow(1);
        // A loaded machine may lose the menu on the way (a retried click
        // closes it again): then the whole road is taken again.
        for (int road = 0; road < 3; ++road)
        {
            const Window popup = OpenApplicationMenu(window);
            if (!popup) continue;
            int px = 0, py = 0;
            Origin(popup, px, py);
            const int rowY = py + row.y + row.height / 2;
            // The submenu opens beside the row, its first item level with it.
            // A slow build may miss the first motion over the row: as a user
            // does, move over it again while no submenu came.
            Window submenu = 0;
            for (int attempt = 0; attempt < 5 && !submenu && OpenPopup() != 0; ++attempt)
            {
                Client().MoveTo(px + row.x + row.width / 2 + (attempt % 2 ? 4 : 0), rowY);
                Client().Sync();
                WaitFor([&] {
                    for (Window child : Children(Client().Root()))
                    {
                        XWindowAttributes attributes {};
                        if (child != popup && XGetWindowAttributes(D(), child, &attributes) &&
                            attributes.override_redirect && attributes.map_state == IsViewable)
                            submenu = child;
                    }
                    return submenu != 0;
                }, 10.0);
            }
            if (!submenu)
            {
                // Whatever is left open goes before the next road.
                if (OpenPopup() != 0) Client().Tap(XK_Escape);
                WaitFor([&] { return OpenPopup() == 0; }, 10.0);
                continue;
            }
            int sx = 0, sy = 0;
            Origin(submenu, sx, sy);
            Client().MoveTo(sx + 30, rowY + item * VAppMenuBar::kItemHeight);
            Client().Sync();
            Client().Click(1);
            return true;
        }
        return false;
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
        int status = launcher.Wait(road == Road::kQuitItem ? 10.0 : 30.0);
        // A loaded machine may lose the click on Quit (the menu stays open, or
        // closes with nothing chosen): as a user does, choose Quit again while
        // the window is still there.
        for (int again = 0; road == Road::kQuitItem && status == -1 && again < 2; ++again)
        {
            if (OpenPopup() != 0) Client().Tap(XK_Escape);
            WaitFor([&] { return OpenPopup() == 0; }, 10.0);
            if (LauncherProbe::FindWindow(D(), "Torva2") == window) ClickQuit(window);
            status = launcher.Wait(10.0);
        }
        if (status == -1) status = launcher.Wait(30.0);
        EXPECT_EQ(status, 0);
        std::printf("quit to exit: %.3f s\n", std::chrono::duration<double>(Clock::now() - asked).count());
        EXPECT_EQ(Stored("StandaloneCleanShutdown"), "1");
        // The shut-down write.
        for (const char* key : {"StandaloneSampleRate", "StandaloneBlockSize", "StandaloneInDevice",
                                "StandaloneOutDevice", "StandaloneInPort", "StandaloneOutPort",
                                "StandaloneSyncToMIDIClock", "StandaloneMIDIOutputDevice", "windowX", "windowY"})
            EXPECT_NE(Stored(key), "<missing>") << key;
    }
}

TEST_F(XServerLauncher, WithoutASoundDeviceTheAlertComesOverTheDrawnEditor)
{
    // No device of the test's own: the start finds none and says so.
    std::ofstream(std::string(std::getenv("HOME")) + "/.asoundrc") << "\n";
    Launcher launcher;
    Window alert = 0;
    ASSERT_TRUE(WaitFor([&] { return (alert = LauncherProbe::FindWindow(D(), "ALERT!")) != 0; }, 60.0))
        << "no alert";
    const Window window = LauncherProbe::FindWindow(D(), "Torva2");
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Behind the alert the editor has drawn: the content below the bar is
    // not the bare window's black.
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(D(), window, &attributes));
    cairo_surface_t* shot = TorvaTest::Screenshot(D(), window, attributes.width, attributes.height);
    ASSERT_NE(shot, nullptr);
    cairo_surface_flush(shot);
    const int stride = cairo_image_surface_get_stride(shot);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    long black = 0, all = 0;
    for (int y = VAppMenuBar::kBarHeight; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x, ++all)
            black += (*reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFFu) == 0;
    cairo_surface_destroy(shot);
    ASSERT_GT(all, 0);
    EXPECT_LT(black * 2, all) << black << " of " << all << " pixels black";

    // OK lets the start go on; the program then quits as usual.
    LauncherProbe::WaitFor([&] {
        if (LauncherProbe::FindWindow(D(), "ALERT!") == 0) return true;
        Client().Tap(XK_Return);
        Client().Sync();
        return false;
    }, 30.0, 500000);
    EXPECT_EQ(LauncherProbe::FindWindow(D(), "ALERT!"), 0u);
    kill(launcher.Pid(), SIGTERM);
    EXPECT_EQ(launcher.Wait(30.0), 0);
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

TEST_F(XServerLauncher, ThePreferencesItemsOpenTheirWindowsModallyOverTheInstruments)
{
    TestTools::LoopbackServer server;
    VFoundation::VRegistry application("com.Vendrasil.Torva2");
    application.WriteStringForKey("AnalyticsBatchURL", server.URL("/batch").c_str());
    application.WriteStringForKey("AnalyticsPropertyID", "TP-1");
    // An output of eight channels: four pairs and "All outputs" in view.
    std::ofstream(std::string(std::getenv("HOME")) + "/.asoundrc")
        << "pcm.torvanull { type null }\n"
           "pcm.torvaeight {\n  type multi\n  slaves.a.pcm { type null }\n  slaves.a.channels 8\n"
           "  bindings.0 { slave a channel 0 }\n  bindings.1 { slave a channel 1 }\n"
           "  bindings.2 { slave a channel 2 }\n  bindings.3 { slave a channel 3 }\n"
           "  bindings.4 { slave a channel 4 }\n  bindings.5 { slave a channel 5 }\n"
           "  bindings.6 { slave a channel 6 }\n  bindings.7 { slave a channel 7 }\n}\n";
    {
        VFoundation::VRegistry settings(kDomain);
        settings.WriteStringForKey("StandaloneOutDevice", "ALSA: torvaeight");
        settings.WriteIntegerForKey("StandaloneOutPort", 0);
    }
    const std::string shots = std::string(STANDALONE_SCREENSHOT).substr(0, std::string(STANDALONE_SCREENSHOT).rfind('/'));
    const auto screenshot = [&](Window window, const char* name) {
        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(D(), window, &attributes));
        cairo_surface_t* shot = TorvaTest::Screenshot(D(), window, attributes.width, attributes.height);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(cairo_surface_write_to_png(shot, (shots + "/" + name).c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(shot);
    };
    Launcher launcher;
    // Opening the eight-channel device first makes this start the slowest:
    // the ALSA fixture's probe of each rate takes seconds on a loaded
    // machine, and the stream's restart probes again, so every wait is long.
    const Window window = WaitForWindow(120.0);
    ASSERT_NE(window, 0u) << "no window titled Torva2";
    ASSERT_TRUE(WaitFor([&] { return LauncherProbe::HoldsEditor(D(), window, VAppMenuBar::kBarHeight); }, 30.0));

    struct Case
    {
        int item;
        const char* title;
        int width, height;
        const char* shot;
    };
    for (const Case& c : {Case {0, "Audio preferences", 320, 600, "standalone-audio-preferences.png"},
                          Case {1, "MIDI preferences", 600, 400, "standalone-midi-preferences.png"}})
    {
        SCOPED_TRACE(c.title);
        Window preferences = 0;
        ASSERT_TRUE(ChoosePreference(window, c.item));
        ASSERT_TRUE(WaitFor([&] { return (preferences = LauncherProbe::FindWindow(D(), c.title)) != 0; }, 30.0));
        Window parent = 0;
        EXPECT_TRUE(XGetTransientForHint(D(), preferences, &parent));
        EXPECT_EQ(parent, window) << "modal over the instrument's window";
        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(D(), preferences, &attributes));
        EXPECT_EQ(attributes.width, c.width);
        EXPECT_EQ(attributes.height, c.height);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first paint
        if (c.item == 0)
        {
            // The check box of "All outputs", the fifth row of the table; the
            // stream's restart takes seconds on a slow machine, then the next
            // tick shows the shell's choice.
            const std::string before = Pixels(preferences);
            int x = 0, y = 0;
            Origin(preferences, x, y);
            Client().MoveTo(x + 16 + 25, y + 186 + 20 + 4 * 20 + 10);
            Client().Sync();
            Client().Click(1);
            EXPECT_TRUE(WaitFor([&] { return Pixels(preferences) != before; }, 20.0, 100000));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        screenshot(preferences, c.shot);
        // The close button hides it; the next command shows the same window.
        Close(preferences);
        EXPECT_TRUE(WaitFor([&] { return LauncherProbe::FindWindow(D(), c.title) == 0; }, 30.0));
        ASSERT_TRUE(ChoosePreference(window, c.item));
        EXPECT_TRUE(WaitFor([&] { return LauncherProbe::FindWindow(D(), c.title) == preferences; }, 30.0));
        Close(preferences);
        EXPECT_TRUE(WaitFor([&] { return LauncherProbe::FindWindow(D(), c.title) == 0; }, 30.0));
    }
    kill(launcher.Pid(), SIGTERM);
    EXPECT_EQ(launcher.Wait(30.0), 0);
    EXPECT_EQ(Stored("StandaloneOutDevice"), "ALSA: torvaeight");
    EXPECT_EQ(Stored("StandaloneOutPort"), "4") << "all outputs: the device's pair count";
    const auto hits = [&](const std::string& category) {
        int count = 0;
        for (const auto& request : server.Requests())
            for (size_t at = request.body.find(category); at != std::string::npos;
                 at = request.body.find(category, at + 1))
                ++count;
        return count;
    };
    EXPECT_EQ(hits("ui.open-audio-preferences"), 2);
    EXPECT_EQ(hits("ui.open-midi-preferences"), 2);
}

} // namespace
