// The raised installer as a real program on the test's Xvfb: started in a
// bundle folder of the test's own beside a script whose first page is the
// progress page, it installs into the test's install root at once and ends
// with status 0 after a click on Done.
#include "DorvaneRunner.h"
#include "RecordSeal.h"

// The X headers' macros last.
#include "InstallRootXTest.h"

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using LauncherProbe::Launcher;
using LauncherProbe::WaitFor;

class XServerDorvane : public InstallRootX::InstallRootXTest
{
protected:
    XServerDorvane() : InstallRootXTest("dorvane-x") {}
};

TEST_F(XServerDorvane, TheRaisedRunInstallsAtOnceAndDoneOrACloseEndsItWithStatusZero)
{
    const std::string login = Login();
    ASSERT_FALSE(login.empty());
    const fs::path base = m_dir / "Products";
    const std::string program = DorvaneTest::MakeBundle(base, "Torva2 Installer", DORVANE_PROGRAM);
    DorvaneTest::WriteAll(base / "Content/Kits/Acoustic.txt", "kit");
    DorvaneTest::WriteAll(base / "Content/ReadMe.txt", "read me");
    const fs::path target = m_dir / "root/opt/Torva2";
    const fs::path logs = m_dir / "root/var/log/Torva2";
    DorvaneTest::WriteAll(base / "Installer/Torva2.kro",
                          "{Dorvane}\n{Variables}\nTARGET, " + target.string() +
                              "\n{GlobalSetup}\nAPPLICATION_NAME, Torva2\nAPPLICATION_LOGPATH, " + logs.string() +
                              "\n{Pages}\nInstallProcessView, slides\nCompletionView, Complete\n{MainInstall}\n"
                              "{Section},0, Core, Core files, Required\n"
                              "CopyDirectory, $CWD_FOLDER$/Content, $TARGET$, [recursive]\n");

    for (const bool clickDone : {true, false})
    {
        SCOPED_TRACE(clickDone ? "Done" : "the window's close");
        fs::remove_all(m_dir / "root");
        Launcher dorvane(program, {"-rootmode", "-uid", login});
        const Window window = WaitForWindow("Torva2 Installer");
        ASSERT_NE(window, 0u) << "no window titled \"Torva2 Installer\"";
        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(m_client->GetDisplay(), window, &attributes));
        EXPECT_EQ(attributes.width, 670);
        EXPECT_EQ(attributes.height, 420);
        // Centred on the screen.
        Display* display = m_client->GetDisplay();
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, m_client->Root(), 0, 0, &x, &y, &child);
        EXPECT_NEAR(x, (DisplayWidth(display, DefaultScreen(display)) - 670) / 2, 1);
        EXPECT_NEAR(y, (DisplayHeight(display, DefaultScreen(display)) - 420) / 2, 1);

        // Nobody clicked anything: the progress page started the install.
        const fs::path record = logs / "Torva2_uninstaller.tuv";
        // The copy may still be writing its last file when the record appears.
        ASSERT_TRUE(WaitFor(
            [&] {
                return fs::exists(record) && fs::exists(target / "Kits/Acoustic.txt") &&
                       DorvaneTest::ReadWholeFile(target / "ReadMe.txt") == "read me";
            },
            40.0));
        EXPECT_EQ(DorvaneTest::ReadWholeFile(target / "Kits/Acoustic.txt"), "kit");
        EXPECT_EQ(DorvaneTest::ReadWholeFile(target / "ReadMe.txt"), "read me");
        EXPECT_TRUE(fs::exists(logs / "Torva2_installLog.log"));

        // Done stands at the right of the button bar, 35 pixels above the
        // bottom, and shows with the completion page; either repeats until
        // the program ends. The close waits for the install's end, which
        // follows the record's closing, so no abort question comes up.
        if (!clickDone) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = -1;
        for (int attempt = 0; attempt < 40 && status == -1; ++attempt)
        {
            if (clickDone)
                ClickAt(window, 615, 400);
            else
                m_client->AskToClose(window);
            status = dorvane.Wait(1.0);
        }
        EXPECT_EQ(status, 0);
        EXPECT_NE(DorvaneTest::ReadWholeFile(record).find(target.string()), std::string::npos);
        if (geteuid() == 0)
        {
            EXPECT_EQ(RecordSeal::Verify(record.string(), "Torva2"), RecordSeal::Check::kMatches);
        }
    }
}

} // namespace
