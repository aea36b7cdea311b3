// The uninstaller's window over an off-screen root, its callback driven by
// the test: the questions answered both ways, runs with and without
// failures, a shared file left and removed through the main thread's
// question, and an abort that leaves the rest in place.
#include "CtrlRoot.h"
#include "InstallerEngineLibrary.h"
#include "InstallerStyleSheet.h"
#include "PlatformProcess.h"
#include "RootDriver.h"
#include "ScratchFiles.h"
#include "ScriptedDialogs.h"
#include "UninstallScriptParser.h"
#include "UninstallerEngineLibrary.h"
#include "UninstallerUI.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Drives the uninstaller's window from end to end with no display and no timer: a test writes a
// record over scratch files, opens the window on it, clicks through a driver and calls the
// window's Tick itself. Dialog answers are queued before the click that asks for them, and the
// questions asked are kept for checking. SetUp points the install root into the scratch folder
// before the libraries start, Open builds on that, and Close takes the window down before TearDown
// ends the library. The removal job works from the last recorded entry to the first, which the run
// tests rely on.
class UninstallerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record, the items and the default install root all sit in this folder, so one
        // remove_all in TearDown clears them.
        m_dir = TorvaTest::MakeScratchFolder("uninstaller-window");
        setenv("VENDRASIL_INSTALL_ROOT", (m_dir / "root").c_str(), 1);
        // A test run started as root through sudo or pkexec carries one of these variables and
        // would count as raised for another user; Load would then refuse the unsealed records
        // written here.
        unsetenv("PKEXEC_UID");
        unsetenv("SUDO_UID");
        VCtrl::InitializeLibrary();
        InitializeInstallerEngine();
        InitializeUninstallerEngine();
        BuildInstallerStyleSheet();
    }
    void TearDown() override
    {
        // The window, its root and the parser have to go while the library is still up; the files
        // on disk go last.
        Close();
        VCtrl::UninitializeLibrary();
        unsetenv("VENDRASIL_INSTALL_ROOT");
        fs::remove_all(m_dir);
    }

    // A record of the given entry lines ("@" stands for the items' folder),
    // loaded, and the window built over it.
    void Open(const std::vector<std::string>& lines)
    {
        std::string text = "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n";
        for (std::string line : lines)
        {
            // Each replacement starts the search again from the front, so the scratch path must
            // hold no '@' itself. With the items in /s/items, "[File],@/a" becomes
            // "[File],/s/items/a".
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
                line.replace(at, 1, Items().string());
            text += line + "\n";
        }
        TorvaTest::WriteWholeFile(m_dir / "record.tuv", text);
        m_parser = std::make_unique<CUninstallScriptParser>(SString("nobody"));
        // A failing ASSERT in here ends only Open, not the test that called it.
        ASSERT_TRUE(m_parser->Load(SString((m_dir / "record.tuv").c_str())));
        // The window is given a bare pointer to the parser, so the parser has to outlive it.
        m_ui = MakeRef<CUninstallerUI>(m_parser.get());
        m_root = MakeRef<VCtrl::CtrlRoot>(nullptr, TRect<int>(0, 0, 500, 148), nullptr);
        m_root->SetRect(TRect<int>(0, 0, 500, 148));
        ASSERT_TRUE(m_ui->BuildInRoot(*m_root));
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    void Close()
    {
        // What uses another object goes before it: the driver before the root, the window before
        // the parser. With nothing open this does nothing, so a test may call it before its first
        // Open and TearDown may call it again.
        m_drive.reset();
        m_ui = nullptr;
        if (m_root)
        {
            m_root->Uninitialize();
            m_root->RemoveAllChildren();
        }
        m_root = nullptr;
        m_parser.reset();
    }
    fs::path Items() const { return m_dir / "items"; }
    void Make(const std::string& name) const
    {
        fs::create_directories((Items() / name).parent_path());
        TorvaTest::WriteWholeFile(Items() / name, "x");
    }
    // lstat does not follow links, so a link whose target is missing still counts as present.
    bool Exists(const std::string& name) const
    {
        struct stat status {};
        return lstat((Items() / name).c_str(), &status) == 0;
    }
    // Runs the callback as its timer would until done, for at most 20 s.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the first Tick, so a state already reached costs no
        // callback. The short sleep lets the job's thread go on between ticks, and a job that
        // hangs gives false after the time limit instead of blocking the suite.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            m_ui->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The Done caption marks a finished run. An aborted run keeps Abort and would only time out
    // here.
    bool TickToOutcome()
    {
        return TickUntil([&] { return m_ui->GetMainButton()->GetText() == SString("Done"); });
    }
    // Uninstall, answered yes.
    void Start()
    {
        // The answer has to be queued first, because the question is asked while the click is
        // being handled.
        m_dialogs.QueueAnswer(FileDialog::kYes);
        m_drive->ClickOn(*m_ui->GetMainButton());
        ASSERT_TRUE(m_ui->IsRunning() || m_ui->GetMainButton()->GetText() == SString("Abort"));
    }
    std::string Line(VCtrl::CtrlLabel* label) const { return label->StringValue().StdString(); }
    // The texts come in the order asked and pile up over the whole test, across Close and Open
    // too, until ClearCalls.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(ScriptedDialogs::Kind::Question)) texts.push_back(call.text);
        return texts;
    }
    // Being taken out of the window is not the same as being hidden: the progress bar starts out
    // invisible, and only at the end of a run does it lose the panel as its parent.
    bool InPanel(VCtrl::Ctrl* control) const { return control->GetParent() == m_ui->GetPanel(); }

    fs::path m_dir;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<CUninstallScriptParser> m_parser;
    VObjectRef<CUninstallerUI> m_ui;
    VObjectRef<VCtrl::CtrlRoot> m_root;
    std::unique_ptr<RootDriver> m_drive;
};

TEST_F(UninstallerWindow, TheWindowNamesTheProductAndWaitsWithItsButtonsInPlace)
{
    // A record with a header and no entries still loads, so no files are needed here.
    Open({});
    EXPECT_EQ(Line(m_ui->GetFirstLine()), "This will uninstall 'Torva2' from your system");
    EXPECT_EQ(Line(m_ui->GetSecondLine()), "All of its components and files will be removed");
    EXPECT_EQ(Line(m_ui->GetThirdLine()),
              "If you are sure you wish to continue, please click the 'Uninstall' button");
    EXPECT_FALSE(m_ui->GetProgressBar()->IsVisible());
    struct Place
    {
        VCtrl::Ctrl* control;
        int id, x, y, width, height;
    };
    // The right edges line up: the lines end at 15 + 470 = 485, and so does the main button at 410
    // + 75. Cancel ends at 325 + 75 = 400, which leaves a gap of 10 between the buttons.
    const Place places[] = {
        {m_ui->GetFirstLine(), 0, 15, 15, 470, 20},      {m_ui->GetSecondLine(), 0, 15, 35, 470, 20},
        {m_ui->GetThirdLine(), 0, 15, 55, 470, 20},      {m_ui->GetProgressBar(), 0, 15, 85, 470, 20},
        {m_ui->GetCancelButton(), 1, 325, 115, 75, 23}, {m_ui->GetMainButton(), 0, 410, 115, 75, 23},
    };
    for (const Place& p : places)
    {
        const TRect<int> rect = p.control->GetRect();
        EXPECT_EQ(p.control->ID(), p.id);
        EXPECT_EQ(rect, TRect<int>(p.x, p.y, p.width, p.height));
    }
    EXPECT_EQ(m_ui->GetCancelButton()->GetText().StdString(), "Cancel");
    EXPECT_EQ(m_ui->GetMainButton()->GetText().StdString(), "Uninstall");
    // The attributes can be asked for without a window. Their size has to match the 500 by 148
    // root that Open lays the controls out in.
    const VCtrl::VWindowAttributes attributes = CUninstallerUI::WindowAttributes(SString("Torva2 Uninstaller"));
    EXPECT_EQ(attributes.m_styleMask, VCtrl::VWindowAttributes::kStyleTitled | VCtrl::VWindowAttributes::kStyleClosable |
                                          VCtrl::VWindowAttributes::kStyleMiniaturizable);
    EXPECT_EQ(attributes.m_rect, TRect<int>(0, 0, 500, 148));
}

TEST_F(UninstallerWindow, CancelAndUninstallAnsweredNoChangeNothingAndCancelYesRemovesNothing)
{
    Make("a");
    Open({"[File],@/a"});
    m_dialogs.QueueAnswer(FileDialog::kNo);
    m_drive->ClickOn(*m_ui->GetCancelButton());
    m_dialogs.QueueAnswer(FileDialog::kNo);
    m_drive->ClickOn(*m_ui->GetMainButton());
    // Comparing the whole list checks the order of the two questions and also that nothing else
    // was asked.
    EXPECT_EQ(Questions(), (std::vector<std::string> {CUninstallerUI::kCancelQuestion, CUninstallerUI::kStartQuestion}));
    EXPECT_FALSE(m_ui->IsClosed());
    EXPECT_FALSE(m_ui->IsRunning());
    EXPECT_EQ(m_ui->GetMainButton()->GetText().StdString(), "Uninstall");
    EXPECT_TRUE(InPanel(m_ui->GetThirdLine()));
    EXPECT_TRUE(InPanel(m_ui->GetCancelButton()));

    // The close box makes the same request.
    m_dialogs.QueueAnswer(FileDialog::kYes);
    // The return value is false even though the answer was yes; it is IsClosed that tells the
    // window is done.
    EXPECT_FALSE(m_ui->WindowClosed(m_ui.get()));
    EXPECT_TRUE(m_ui->IsClosed());
    EXPECT_TRUE(Exists("a"));
}

TEST_F(UninstallerWindow, ARunWithoutFailuresRemovesEverythingAndWritesNoList)
{
    Make("a");
    Make("b");
    Open({"[File],@/a", "[File],@/b"});
    Start();
    // No Tick has run yet, so the changes checked from here to the first line's text come from the
    // click itself and not from the callback.
    EXPECT_EQ(m_ui->GetMainButton()->GetText().StdString(), "Abort");
    EXPECT_FALSE(InPanel(m_ui->GetThirdLine()));
    EXPECT_FALSE(InPanel(m_ui->GetCancelButton()));
    EXPECT_TRUE(m_ui->GetProgressBar()->IsVisible());
    EXPECT_EQ(Line(m_ui->GetFirstLine()), "Currently Uninstalling:");
    ASSERT_TRUE(TickToOutcome());
    EXPECT_FALSE(Exists("a"));
    EXPECT_FALSE(Exists("b"));
    EXPECT_EQ(Line(m_ui->GetFirstLine()), "Uninstallation completed successfully");
    EXPECT_EQ(Line(m_ui->GetSecondLine()), "We recommend that you now restart your operating system");
    EXPECT_FALSE(InPanel(m_ui->GetProgressBar()));
    EXPECT_TRUE(m_ui->GetFailureListPath().empty());
    // Without failures not even the folder that would hold the list is made.
    EXPECT_FALSE(fs::exists(m_dir / "root/tmp"));

    // Done closes without a question.
    m_dialogs.ClearCalls();
    m_drive->ClickOn(*m_ui->GetMainButton());
    EXPECT_TRUE(m_ui->IsClosed());
    // Start's question had been recorded too; since the calls were cleared before the click, an
    // empty list means that Done asked nothing.
    EXPECT_TRUE(Questions().empty());
}

TEST_F(UninstallerWindow, ARunWithFailuresListsThemInFailureOrderAndStillCompletes)
{
    // The files inside the bundles are not recorded, so nothing empties these folders. A plain
    // folder that still holds something would count as done; a package in the same state fails,
    // hence the .bundle names.
    Make("First.bundle/inside");
    Make("Second.bundle/inside");
    Make("c");
    Open({"[Folder],@/First.bundle", "[File],@/c", "[Folder],@/Second.bundle"});
    Start();
    ASSERT_TRUE(TickToOutcome());
    EXPECT_FALSE(Exists("c"));
    EXPECT_EQ(Line(m_ui->GetFirstLine()), "Uninstallation completed successfully");
    EXPECT_EQ(Line(m_ui->GetSecondLine()), "Some items could not be uninstalled. Please manually delete these items");
    const std::string list = m_ui->GetFailureListPath();
    ASSERT_FALSE(list.empty());
    // The list sits one folder below tmp; the name of that folder is left open here.
    EXPECT_EQ(fs::path(list).parent_path().parent_path(), m_dir / "root/tmp");
    EXPECT_EQ(fs::path(list).filename(), "UninstallLogFailures.log");
    // Newest first: the second bundle failed first.
    EXPECT_EQ(TorvaTest::ReadWholeFile(list), std::string(CUninstallerUI::kFailureListHeading) + "\n" +
                                                  (Items() / "Second.bundle").string() + "\n" +
                                                  (Items() / "First.bundle").string() + "\n");
    struct stat status {};
    ASSERT_EQ(lstat(list.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(status.st_uid, geteuid());

    // A second run replaces the old list rather than writing through it.
    fs::remove(list);
    // The link's target does not exist. Writing through the link would create it, so its absence
    // after the second run shows that the link itself was replaced. This needs the second window
    // to pick the same path for its list.
    fs::create_symlink(m_dir / "elsewhere", list);
    Close();
    // First.bundle is still on disk after the failed run, so it fails again and gives a list of
    // one item.
    Open({"[Folder],@/First.bundle"});
    Start();
    ASSERT_TRUE(TickToOutcome());
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere"));
    EXPECT_EQ(TorvaTest::ReadWholeFile(list),
              std::string(CUninstallerUI::kFailureListHeading) + "\n" + (Items() / "First.bundle").string() + "\n");
}

TEST_F(UninstallerWindow, ASharedFileIsAskedAboutOnTheMainThreadAndHandledAsAnswered)
{
    for (const int answer : {FileDialog::kNo, FileDialog::kYes})
    {
        SCOPED_TRACE(answer == FileDialog::kYes ? "remove" : "leave");
        Close();
        Make("first");
        Make("Common.so");
        Make("last");
        Open({"[File],@/first", "[Shared],@/Common.so", "[File],@/last"});
        Start();
        ASSERT_TRUE(TickUntil([&] { return m_ui->IsQuestionPending(); }));
        // The job is paused off the server until the callback asks.
        EXPECT_FALSE(Exists("last"));
        // Entries go from last to first: "last" is already gone, Common.so waits for its answer,
        // and "first" has not been reached.
        EXPECT_TRUE(Exists("first"));
        // Earlier questions stay recorded. The count is 1 in the first round (its start) and 3 in
        // the second (two starts and one shared file), so only the growth by one is checked.
        const size_t asked = Questions().size();
        m_dialogs.QueueAnswer(answer);
        ASSERT_TRUE(TickToOutcome());
        ASSERT_EQ(Questions().size(), asked + 1);
        EXPECT_NE(Questions().back().find("Common.so"), std::string::npos) << Questions().back();
        // One comparison serves both rounds: after kNo the file must still be there, after kYes it
        // must be gone.
        EXPECT_EQ(Exists("Common.so"), answer == FileDialog::kNo);
        EXPECT_FALSE(Exists("first"));
        EXPECT_EQ(Line(m_ui->GetFirstLine()), "Uninstallation completed successfully");
    }
}

TEST_F(UninstallerWindow, AbortMidwayLeavesTheRestInPlaceAndEndsWithoutTheOutcome)
{
    Make("first");
    Make("Common.so");
    Make("last");
    Open({"[File],@/first", "[Shared],@/Common.so", "[File],@/last"});
    Start();
    // Waiting for the shared file's question pins the abort to one place, with "last" removed and
    // the other two untouched, whatever the timing of the threads.
    ASSERT_TRUE(TickUntil([&] { return m_ui->IsQuestionPending(); }));
    // Abort answered no goes on; yes ends the run.
    m_dialogs.QueueAnswer(FileDialog::kNo);
    m_drive->ClickOn(*m_ui->GetMainButton());
    EXPECT_FALSE(m_ui->IsClosed());
    m_dialogs.QueueAnswer(FileDialog::kYes);
    m_drive->ClickOn(*m_ui->GetMainButton());
    EXPECT_TRUE(m_ui->IsClosed());
    EXPECT_EQ(Questions().back(), CUninstallerUI::kAbortQuestion);
    // Callbacks that still arrive after the abort must neither finish the run nor remove more. The
    // caption staying at Abort, not Done, shows that the outcome was never reached.
    for (int i = 0; i < 5; ++i) m_ui->Tick();
    EXPECT_FALSE(Exists("last"));
    EXPECT_TRUE(Exists("Common.so"));
    EXPECT_TRUE(Exists("first"));
    EXPECT_EQ(m_ui->GetMainButton()->GetText().StdString(), "Abort");
}

TEST_F(UninstallerWindow, RaisedForAUserTheListIsThatUsersAndOpenedAsThem)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A root every user may pass through, as the machine's folders are.
    char pattern[] = "/tmp/quillet-root-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root(pattern);
    // mkdtemp makes a folder that only its owner may enter, so without this the other user could
    // not reach the opener or the list.
    fs::permissions(root, fs::perms(0755));
    setenv("VENDRASIL_INSTALL_ROOT", root.c_str(), 1);
    const fs::path opener = root / "opener.sh";
    // The script writes its user id and its arguments, one per line, to a .part file and then
    // renames it. The wait at the end looks for the final name only, so it cannot read a
    // half-written file.
    TorvaTest::WriteWholeFile(opener, "#!/bin/sh\n{ id -u; printf '%s\\n' \"$@\"; } > \"" + (root / "tmp/opened.txt").string() +
                                          ".part\"\nmv \"" + (root / "tmp/opened.txt").string() + ".part\" \"" +
                                          (root / "tmp/opened.txt").string() + "\"\n");
    fs::permissions(opener, fs::perms(0755));
    VFoundation::Platform::SetOpenerProgram(opener.string());

    Make("Full.bundle/inside");
    Open({"[Folder],@/Full.bundle"});
    // Set only after Open: with this variable set, a root process takes a record only if its seal
    // matches, and the record written here has none.
    setenv("PKEXEC_UID", "65534", 1);
    Start();
    ASSERT_TRUE(TickToOutcome());
    unsetenv("PKEXEC_UID");
    const std::string list = m_ui->GetFailureListPath();
    // The list's folder carries the id of the user the program was raised for.
    ASSERT_EQ(list, (root / "tmp/Quillet-65534/UninstallLogFailures.log").string());
    struct stat status {};
    ASSERT_EQ(lstat(list.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(geteuid(), 0u) << "the switch ended with the list";

    const fs::path opened = root / "tmp/opened.txt";
    // The opener runs as a process of its own and may finish after the outcome is shown, so its
    // file is waited for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(opened) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TorvaTest::ReadWholeFile(opened), "65534\n" + list + "\n");
    VFoundation::Platform::SetOpenerProgram("");
    fs::remove_all(root);
}

} // namespace
