#pragma once
// The raised installer or uninstaller as a real program on the test's Xvfb:
// a scratch folder whose "root" is the install root, no elevation variables
// left over, a connection of the test's own, and clicks into the program's
// windows. Shared by the installer's and the uninstaller's X tests.

#include "ScratchFiles.h"

// The X headers' macros last.
#include "LauncherProbe.h"
#include "XServerTest.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace InstallRootX {

class InstallRootXTest : public TorvaTest::XServerTest
{
protected:
    // The scratch folder's name.
    explicit InstallRootXTest(const char* scratch) : m_scratch(scratch) {}

    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A window gone under a request is no failure of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_client = std::make_unique<TorvaTest::XTestClient>();
        m_dir = TorvaTest::MakeScratchFolder(m_scratch);
        setenv("VENDRASIL_INSTALL_ROOT", (m_dir / "root").c_str(), 1);
        unsetenv("PKEXEC_UID");
        unsetenv("SUDO_UID");
    }
    void TearDown() override
    {
        unsetenv("VENDRASIL_INSTALL_ROOT");
        m_client.reset();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }

    // The user's login name, as the raised run is told it.
    static std::string Login()
    {
        const passwd* entry = getpwuid(getuid());
        return entry ? entry->pw_name : "";
    }
    // Clicks a point of the window's content.
    void ClickAt(Window window, int x, int y)
    {
        Display* display = m_client->GetDisplay();
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, m_client->Root(), x, y, &rootX, &rootY, &child);
        m_client->MoveTo(rootX, rootY);
        m_client->Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_client->Click(1);
        m_client->Sync();
    }
    // The viewable window of that title, 0 when none shows in time.
    Window WaitForWindow(const char* title)
    {
        Window window = 0;
        LauncherProbe::WaitFor([&] { return (window = LauncherProbe::FindWindow(m_client->GetDisplay(), title)); },
                               40.0);
        return window;
    }

    std::unique_ptr<TorvaTest::XTestClient> m_client;
    std::filesystem::path m_dir;

private:
    const char* m_scratch;
};

} // namespace InstallRootX
