// The raised installer as a real program on the test's Xvfb: started in a
// bundle folder of the test's own beside a script whose first page is the
// progress page, it installs into the test's install root at once and ends
// with status 0 after a click on Done.
#include "DorvaneRunner.h"
#include "RecordSeal.h"

// The X headers' macros last.
#include "InstallRootXTest.h"

#include <chrono>
#include <set>
#include <sstream>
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

constexpr const char kStrace[] = "/usr/bin/strace";

// The calls that change the file system, as strace names them.
const std::set<std::string>& ChangingCalls()
{
    static const std::set<std::string> calls = {
        "mkdir",   "mkdirat",  "rmdir",  "unlink",  "unlinkat", "rename", "renameat", "renameat2", "link",
        "linkat",  "symlink",  "symlinkat", "chmod", "fchmodat", "chown",  "lchown",  "fchownat", "truncate",
        "mknod",   "mknodat",  "utimensat", "creat"};
    return calls;
}

// Every path a traced run changed or opened for writing, from the trace's
// successful calls (a failed call wrote nothing). Relative paths are taken
// from the folder the program ran in.
std::set<std::string> WrittenPaths(const std::string& trace, const std::string& cwd)
{
    std::set<std::string> written;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
    {
        // "<pid> name(args) = result": the pid first, unfinished calls are resumed.
        const size_t name = line.find_first_not_of("0123456789 ");
        const size_t open = line.find('(', name);
        if (name == std::string::npos || open == std::string::npos) continue;
        const std::string call = line.substr(name, open - name);
        const size_t result = line.rfind(") = ");
        if (result == std::string::npos || line.compare(result + 4, 2, "-1") == 0) continue;
        const bool opens = call == "open" || call == "openat";
        if (opens && line.find("O_WRONLY") == std::string::npos && line.find("O_RDWR") == std::string::npos &&
            line.find("O_CREAT") == std::string::npos)
            continue;
        if (!opens && !ChangingCalls().count(call)) continue;
        // Each quoted argument is a path of the call (rename names two).
        for (size_t at = line.find('"', open); at != std::string::npos && at < result;)
        {
            const size_t end = line.find('"', at + 1);
            if (end == std::string::npos) break;
            std::string path = line.substr(at + 1, end - at - 1);
            if (!path.empty() && path.front() != '/') path = cwd + "/" + path;
            if (!path.empty()) written.insert(fs::path(path).lexically_normal().string());
            at = line.find('"', end + 1);
        }
    }
    return written;
}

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

namespace {

TEST_F(XServerDorvane, ARunUnderATemporaryRootWritesNothingOutsideItAndLeavesNoTemporaryFolder)
{
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const std::string login = Login();
    ASSERT_FALSE(login.empty());
    const fs::path base = m_dir / "Products";
    const std::string program = DorvaneTest::MakeBundle(base, "Torva2 Installer", DORVANE_PROGRAM);
    DorvaneTest::WriteAll(base / "Content/Kits/Acoustic.txt", "kit");
    const fs::path root = m_dir / "root";
    // The script names the system's own log folder, as a shipped one does.
    DorvaneTest::WriteAll(base / "Installer/Torva2.kro",
                          "{Dorvane}\n{Variables}\nTARGET, $PROGRAMFILES_FOLDER$/Torva2\n{GlobalSetup}\n"
                          "APPLICATION_NAME, Torva2\nAPPLICATION_LOGPATH, /var/log/Torva2\n{Pages}\n"
                          "InstallProcessView, slides\nCompletionView, Complete\n{MainInstall}\n"
                          "{Section},0, Core, Core files, Required\n"
                          "CopyDirectory, $CWD_FOLDER$/Content, $TARGET$, [recursive]\n");
    fs::remove_all(root);
    const std::string trace = (m_dir / "trace.txt").string();
    int status = -1;
    {
        Launcher dorvane(kStrace, {"-f", "-qq", "-o", trace, "-e", "trace=%file", program, "-rootmode", "-uid",
                                   login});
        const Window window = WaitForWindow("Torva2 Installer");
        ASSERT_NE(window, 0u);
        const fs::path record = root / "var/log/Torva2/Torva2_uninstaller.tuv";
        ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && fs::exists(root / "opt/Torva2/Kits/Acoustic.txt"); },
                            60.0))
            << "the log and the record go below the root";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int attempt = 0; attempt < 40 && status == -1; ++attempt)
        {
            ClickAt(window, 615, 400);
            status = dorvane.Wait(1.0);
        }
    }
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(root / "tmp")) << "the run's own temporary folder is gone";

    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::set<std::string> written = WrittenPaths(DorvaneTest::ReadWholeFile(trace), cwd);
    ASSERT_FALSE(written.empty()) << "nothing traced";
    std::vector<std::string> outside;
    for (const std::string& path : written)
    {
        // The terminal and the null device are no files of anybody's.
        if (path == "/dev/null" || path == "/dev/tty" || path.rfind("/dev/pts/", 0) == 0) continue;
        // The thread checker's runtime keeps a file of its own in the temporary folder.
        if (path.find("/tsan.") != std::string::npos) continue;
        if (path.rfind(root.string() + "/", 0) == 0 || path == root.string()) continue;
        outside.push_back(path);
    }
    EXPECT_TRUE(outside.empty()) << "written outside the root: " << ::testing::PrintToString(outside);
}

} // namespace
