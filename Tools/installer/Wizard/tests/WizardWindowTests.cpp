// The wizard window over an off-screen root, the timer pumped by the test and
// dialogs answered by a script: the buttons page by page for the usual script
// and with the progress page first and last, Back, Next, Escape and Return in
// every state, real installs under the test's install root ending on the
// completion page with the right code, Abort, the close question, the message
// line and notifications from the job thread, the page-order errors and the
// update offer.
#include "CtrlRoot.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerEngineLibrary.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "InstallerUI.h"
#include "PlatformProcess.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "SetMessageHandler.h"
#include "VCtrlLibrary.h"
#include "VException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Each page line ends with its newline, so tests join them into a {Pages} block. The first part of
// a join has to be a std::string, because two char arrays cannot be added.
const char kDoc[] = "DocumentView, Welcome, Welcome to Torva2\n";
const char kLocation[] = "InstallLocationView, TARGET, Location\n";
const char kProgress[] = "InstallProcessView, slides\n";
const char kCompletion[] = "CompletionView, Complete\n";

// A missing or empty file gives an empty string and no error, which lets the update test poll a
// file that another program has yet to write.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the account of the effective user id, and falls back to "root" when that id has no
// password entry.
std::string UserName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "root";
}

// Owns one wizard at a time. SetUp prepares the folder, the environment and the libraries, Open
// loads a script and builds the window, and Close takes it apart again, so a test may go through
// several Open and Close rounds.
class WizardWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Whatever an earlier process with the same id left there is removed first.
        m_dir = fs::temp_directory_path() / ("wizard-window-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        // The install folder exists, so the location page asks nothing.
        fs::create_directories(m_dir / "Applications/Torva2");
        // Set before the engine is initialised, and removed again in TearDown so it does not reach
        // later tests in this process.
        setenv("VENDRASIL_INSTALL_ROOT", m_dir.c_str(), 1);
        VCtrl::InitializeLibrary();
        InitializeInstallerEngine();
        BuildInstallerStyleSheet();
        // Reports 2 to the power of 40 bytes (1,099,511,627,776) for any path, so the location
        // page does not depend on the real disk. The cast comes before the shift because a plain
        // int is too narrow to shift by 40.
        CInstallLocationPanel::SetFreeSpaceQuery([](const std::string&, uint64_t& bytes) {
            bytes = uint64_t(1) << 40;
            return true;
        });
    }
    void TearDown() override
    {
        // The window, root and parser must go while the library is still up. A test that has
        // already called Close loses nothing, as a second call finds everything empty.
        Close();
        CInstallLocationPanel::SetFreeSpaceQuery({});
        VCtrl::UninitializeLibrary();
        unsetenv("VENDRASIL_INSTALL_ROOT");
        fs::remove_all(m_dir);
    }

    // Builds a whole script around the given page and instruction lines. Both blocks, and the
    // extra variables, must end with a newline because the next heading follows directly. The
    // instructions land in a single required section.
    std::string Script(const std::string& pages, const std::string& install, const std::string& variables = "")
    {
        return "{Dorvane}\n{Variables}\nPRODUCT, Torva2\nTARGET, " + (m_dir / "Applications/Torva2").string() + "\n" +
               variables + "{GlobalSetup}\nAPPLICATION_NAME, $PRODUCT$\nAPPLICATION_LOGPATH, " +
               (m_dir / "var/log/Torva2").string() + "\n{Pages}\n" + pages +
               "{MainInstall}\n{Section},0, Core, Core files, Required\n" + install;
    }

    // Loads the script and builds the window in a root of the wizard's size.
    void Open(const std::string& script)
    {
        const fs::path path = m_dir / "setup.kro";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load reads it.
        std::ofstream(path) << script;
        m_parser = std::make_unique<CInstallScriptParser>(UserName().c_str());
        ASSERT_TRUE(m_parser->Load(SString(path.c_str())));
        // The window is given a raw pointer to the parser, so m_parser has to outlive m_ui.
        m_ui = MakeRef<CInstallerUI>(m_parser.get());
        m_root = MakeRef<VCtrl::CtrlRoot>(nullptr, TRect<int>(0, 0, 670, 420), nullptr);
        m_root->SetRect(TRect<int>(0, 0, 670, 420));
        m_ui->BuildInRoot(*m_root);
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    // Takes things apart in the reverse order of use: the driver refers to the root, the window
    // uses the parser, and the parser goes last. The root is uninitialised before its children are
    // removed, and the null check allows a second call.
    void Close()
    {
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

    // The shown and enabled buttons, in the bar's order.
    std::string Buttons() const
    {
        std::string shown;
        const std::pair<const char*, VCtrl::CtrlButton*> buttons[] = {
            {"Back", m_ui->GetBackButton()},   {"Next", m_ui->GetNextButton()},
            {"Cancel", m_ui->GetCancelButton()}, {"Done", m_ui->GetDoneButton()},
            {"Install", m_ui->GetInstallButton()}, {"Abort", m_ui->GetAbortButton()}};
        for (const auto& [name, button] : buttons)
        {
            // Every call also checks that a button is never shown disabled or hidden enabled. The
            // names follow this array and not the places on screen, so the page before the install
            // reads "Back Cancel Install" although Install stands where Next does.
            EXPECT_EQ(button->IsVisible(), button->IsEnabled()) << name;
            if (!button->IsVisible()) continue;
            if (!shown.empty()) shown += ' ';
            shown += name;
        }
        return shown;
    }
    std::string Page() const { return m_ui->GetCurrentPage() ? m_ui->GetCurrentPage()->ClassName() : "none"; }
    size_t Stage() const { return m_ui->GetStageList()->GetCurrentStage(); }
    std::string MessageLine() const { return m_ui->GetMessageLine()->StringValue().StdString(); }

    // Pumps the toolkit's timer until done, for at most 20 seconds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // A steady clock, so a change of the system time cannot shorten or stretch the limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the first pump, so one that already holds returns without
        // running a tick.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            // The window takes over messages, notifications and the job's end on this tick, on the
            // test's own thread. The short sleep after it gives the job thread time to get on.
            m_drive->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits for both signs of the end, the final state and the released job, so that a test can
    // safely look at the last page or close the window.
    bool PumpToEnd()
    {
        return PumpUntil([&] { return m_ui->GetState() == CInstallerUI::kOver && !m_ui->HasInstallJob(); });
    }

    // 0 to 3 as the completion page shows it.
    int CompletionCode() const
    {
        // Gives -1 on any other page, so a wizard that stopped early cannot pass for code 0.
        auto* page = dynamic_cast<CCompletionViewPanel*>(m_ui->GetCurrentPage());
        if (!page) return -1;
        const bool failed = page->GetMessageLabel()->StringValue().StdString() == CCompletionViewPanel::kFailedText;
        // The failure text counts 2 and a visible reboot label 1, so a failed install that also
        // needs a restart gives 2 + 1 = 3.
        return (failed ? 2 : 0) + (page->GetRebootLabel()->IsVisible() ? 1 : 0);
    }

    fs::path m_dir;
    std::unique_ptr<CInstallScriptParser> m_parser;
    VObjectRef<CInstallerUI> m_ui;
    VObjectRef<VCtrl::CtrlRoot> m_root;
    std::unique_ptr<RootDriver> m_drive;
    // Records every dialog and hands out the queued answers in order. A question with nothing
    // queued comes back as No. The calls add up across Open and Close until ClearCalls, so the
    // tests compare running totals.
    ScriptedDialogs m_dialogs;
};

TEST_F(WizardWindow, TheFrameHoldsTheStageListTheBarAndSixButtonsInTheirPlaces)
{
    Open(Script(std::string(kDoc) + kLocation + kProgress + kCompletion, "NoOp\n"));
    EXPECT_EQ(m_ui->GetStageList()->GetRect(), TRect<int>(0, 0, 180, 420));
    EXPECT_EQ(m_ui->GetStageList()->GetStages().size(), 4u);
    // The page begins after the 180 wide list and leaves 10 at the right: 670 - 180 - 10 = 480.
    // Its height is 420 - 15 - 35 = 370, which ends where the 35 high button bar begins.
    EXPECT_EQ(m_ui->GetCurrentPage()->GetRect(), TRect<int>(180, 15, 480, 370));
    EXPECT_EQ(m_ui->GetCurrentPage()->ID(), 1000);
    // Shared places: Done and Abort on Cancel's, Install on Next's.
    EXPECT_EQ(m_ui->GetBackButton()->GetRect(), TRect<int>(670 - 180 - 245, 5, 75, 20));
    // In the bar's coordinates the row comes to Back at 245, Next at 325 and Cancel at 405. Each
    // is 75 wide, so the gaps are 5, and Cancel ends at 480, 10 short of the bar's 490.
    EXPECT_EQ(m_ui->GetNextButton()->GetRect(), TRect<int>(670 - 180 - 165, 5, 75, 20));
    EXPECT_EQ(m_ui->GetInstallButton()->GetRect(), m_ui->GetNextButton()->GetRect());
    // The right-hand rules place the row against the bar's right end.
    EXPECT_EQ(m_ui->GetCancelButton()->GetRect(), TRect<int>(670 - 180 - 85, 5, 75, 20));
    EXPECT_EQ(m_ui->GetDoneButton()->GetRect(), m_ui->GetCancelButton()->GetRect());
    EXPECT_EQ(m_ui->GetAbortButton()->GetRect(), m_ui->GetCancelButton()->GetRect());
    EXPECT_EQ(m_ui->GetNextButton()->GetText().StdString(), "Next");
    // The line starts as a single space, while after an install it is truly empty.
    EXPECT_EQ(MessageLine(), " ");

    // A wider window keeps the buttons at the right and the list at 180.
    m_root->SetRect(TRect<int>(0, 0, 870, 520));
    // Setting the root's rectangle alone is not relied on to move the children, so the layout is
    // asked for before they are measured.
    m_root->LayoutChildrenUsingAutoSizing();
    EXPECT_EQ(m_ui->GetStageList()->Width(), 180);
    EXPECT_EQ(m_ui->GetCurrentPage()->GetRect(), TRect<int>(180, 15, 680, 465));
    const TRect<int> cancel = m_ui->GetCancelButton()->GetRect();
    // The bar is now 870 - 180 = 690 wide, and Cancel still ends 10 before its right end.
    EXPECT_EQ(cancel.x + cancel.width, 870 - 180 - 10);
    EXPECT_EQ(m_ui->GetCancelButton()->GetParent()->GetRect().y, 520 - 35);
}

TEST_F(WizardWindow, ButtonsPageByPageWithTheStageListFollowing)
{
    struct Case
    {
        const char* name;
        std::string pages;
        // Per page reached: the page, the buttons and the stage.
        std::vector<std::tuple<const char*, const char*, size_t>> steps;
    };
    // Each step gives what must be seen before the loop acts on it. With the progress page last,
    // the same page is listed twice: once during the install, already showing Done, and once after
    // it.
    const Case cases[] = {
        {"document, location, progress, completion",
         std::string(kDoc) + kLocation + kProgress + kCompletion,
         {{"CDocumentViewPanel", "Next Cancel", 0},
          {"CInstallLocationPanel", "Back Cancel Install", 1},
          {"CInstallProcessPanel", "Abort", 2},
          {"CCompletionViewPanel", "Done", 3}}},
        {"progress first", std::string(kProgress) + kCompletion,
         {{"CInstallProcessPanel", "Abort", 0}, {"CCompletionViewPanel", "Done", 1}}},
        {"progress last", std::string(kDoc) + kLocation + kProgress,
         {{"CDocumentViewPanel", "Next Cancel", 0},
          {"CInstallLocationPanel", "Back Cancel Install", 1},
          {"CInstallProcessPanel", "Done", 2},
          {"CInstallProcessPanel", "Done", 2}}},
        {"no progress page", std::string(kDoc) + kDoc + kDoc,
         {{"CDocumentViewPanel", "Next Cancel", 0}, {"CDocumentViewPanel", "Back Next Cancel", 1},
          {"CDocumentViewPanel", "Done", 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(Script(c.pages, "NoOp\n"));
        // Starts the install at once when the progress page comes first, which is why that case
        // expects Abort at its first step without a click.
        m_ui->WindowOpened(m_ui.get());
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const auto& [page, buttons, stage] = c.steps[i];
            EXPECT_EQ(Page(), page);
            EXPECT_EQ(Buttons(), buttons);
            EXPECT_EQ(Stage(), stage);
            // After the checks, one branch moves the wizard on to the next step: by waiting out a
            // running install, or by clicking Install or Next, whichever is shown.
            if (m_ui->GetState() == CInstallerUI::kInstalling)
            {
                // Called directly because Done may already be visible here, on a progress page
                // that is last. It must not end the wizard while the job runs.
                m_ui->OnDone();
                EXPECT_EQ(m_ui->GetState(), CInstallerUI::kInstalling) << "Done waits for the end";
                ASSERT_TRUE(PumpToEnd());
            }
            // A slow machine: the job ended on its thread before this step
            // looked, and the window's tick takes the end over.
            else if (m_ui->GetState() == CInstallerUI::kFinished)
                ASSERT_TRUE(PumpToEnd());
            else if (m_ui->GetInstallButton()->IsVisible())
                m_drive->ClickOn(*m_ui->GetInstallButton());
            else if (m_ui->GetNextButton()->IsVisible())
                m_drive->ClickOn(*m_ui->GetNextButton());
        }
        // Only the last case has no progress page, so nothing is installed there and the wizard
        // stays in its first state.
        const bool installed = c.pages != std::string(kDoc) + kDoc + kDoc;
        EXPECT_EQ(m_ui->GetState(), installed ? CInstallerUI::kOver : CInstallerUI::kWizard);
        EXPECT_TRUE(m_dialogs.Calls(ScriptedDialogs::Kind::Question).empty()) << "no update page, no question";
        // On a last page reached without an install Done does nothing.
        m_drive->ClickOn(*m_ui->GetDoneButton());
        EXPECT_EQ(m_ui->GetState(), installed ? CInstallerUI::kOver : CInstallerUI::kWizard);
        Close();
    }
}

TEST_F(WizardWindow, EscapeAndReturnInEveryState)
{
    Open(Script(std::string(kDoc) + kLocation + kProgress + kCompletion, "NoOp\n"));
    m_ui->WindowOpened(m_ui.get());
    // The root's own keyboard support is off, yet the keys below still reach the wizard. KeyDown
    // returns whether a key was used: true for Escape even on the first page, false for 'a'.
    EXPECT_FALSE(m_root->IsKeyboardSupportEnabled());
    // Before the install: Return is Next, Escape is Back, both used.
    EXPECT_TRUE(m_drive->KeyDown(CInstallerUI::kKeyEscape));
    EXPECT_EQ(Page(), "CDocumentViewPanel") << "nothing before the first page";
    EXPECT_TRUE(m_drive->KeyDown(CInstallerUI::kKeyReturn));
    EXPECT_EQ(Page(), "CInstallLocationPanel");
    EXPECT_TRUE(m_drive->KeyDown(CInstallerUI::kKeyEscape));
    EXPECT_EQ(Page(), "CDocumentViewPanel");
    EXPECT_EQ(Stage(), 0u);
    EXPECT_FALSE(m_drive->KeyDown('a'));
    m_drive->KeyDown(CInstallerUI::kKeyReturn);
    // Return on the page before the progress page is Install.
    m_drive->KeyDown(CInstallerUI::kKeyReturn);
    EXPECT_EQ(Page(), "CInstallProcessPanel");
    // The script is a single NoOp, so the job may have finished by now. Only having left the
    // wizard state is certain, and the check for the installing state below is conditional for the
    // same reason.
    EXPECT_NE(m_ui->GetState(), CInstallerUI::kWizard);
    // While installing (only Abort shown) neither key moves a page.
    if (m_ui->GetState() == CInstallerUI::kInstalling)
    {
        m_drive->KeyDown(CInstallerUI::kKeyReturn);
        m_drive->KeyDown(CInstallerUI::kKeyEscape);
        EXPECT_EQ(Page(), "CInstallProcessPanel");
    }
    ASSERT_TRUE(PumpToEnd());
    EXPECT_EQ(Page(), "CCompletionViewPanel");
    m_drive->KeyDown(CInstallerUI::kKeyEscape);
    m_drive->KeyDown(CInstallerUI::kKeyReturn);
    EXPECT_EQ(Page(), "CCompletionViewPanel") << "after the install the keys move nothing";
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kOver);
}

TEST_F(WizardWindow, ALicenceNotAgreedKeepsThePageAndTheStage)
{
    Open(Script(std::string("LicenceView, Terms\n") + kLocation + kProgress + kCompletion, "NoOp\n"));
    // Two ways forward, the key and a direct NextPage, are both refused by the page. Each raises
    // one alert, which gives the two counted below.
    m_drive->KeyDown(CInstallerUI::kKeyReturn);
    m_ui->NextPage();
    EXPECT_EQ(Page(), "CLicenceViewPanel");
    EXPECT_EQ(Stage(), 0u);
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 2u);
}

TEST_F(WizardWindow, AnInstallRunsRealInstructionsAndEndsOnTheCompletionPage)
{
    const fs::path target = m_dir / "Applications/Torva2";
    // NotifyUser in the middle holds the job between the two files, which gives the test a steady
    // point to look at the window half way through.
    Open(Script(std::string(kDoc) + kLocation + kProgress + kCompletion,
                "WriteFile, $TARGET$/a.txt, one, Overwrite\nSetMessage, Copying the sounds\n"
                "NotifyUser, Halfway there\nWriteFile, $TARGET$/b.txt, two, Overwrite\n"));
    m_ui->NextPage();
    m_ui->OnInstall();
    // Certain even on a fast machine, because the job cannot get past its notification until a
    // tick has shown it.
    ASSERT_EQ(m_ui->GetState(), CInstallerUI::kInstalling);
    auto* progress = dynamic_cast<CInstallProcessPanel*>(m_ui->GetCurrentPage());
    ASSERT_NE(progress, nullptr);

    // The job waits on the notification: shown once on a tick, with the
    // message line and a bar part way up.
    ASSERT_TRUE(PumpUntil([&] { return !m_dialogs.Calls(ScriptedDialogs::Kind::Alert).empty(); }));
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Alert)[0].text, "Halfway there");
    EXPECT_EQ(MessageLine(), "Copying the sounds");
    // The value must lie strictly between empty and full, since some instructions are done and the
    // second file is still to come.
    const float partWay = progress->GetProgressBar()->GetValue();
    EXPECT_GT(partWay, 0.0f);
    EXPECT_LT(partWay, 1.0f);
    EXPECT_TRUE(fs::exists(target / "a.txt"));

    ASSERT_TRUE(PumpToEnd());
    // The total is still one, so the ticks after the first did not show the same notification
    // again.
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
    EXPECT_EQ(Page(), "CCompletionViewPanel");
    EXPECT_EQ(CompletionCode(), 0);
    EXPECT_EQ(MessageLine(), "");
    EXPECT_EQ(ReadAll(target / "b.txt"), "two");
    // The file name starts with the application name, which the script sets to $PRODUCT$, so this
    // also shows that the variable was expanded.
    const std::string record = ReadAll(m_dir / "var/log/Torva2/Torva2_uninstaller.tuv");
    EXPECT_NE(record.find((m_dir / "var/log/Torva2").string()), std::string::npos) << "the made log folder";
    struct stat info {};
    ASSERT_EQ(stat((m_dir / "var/log/Torva2").c_str(), &info), 0);
    // The mask keeps only the permission bits: full access for the owner, read and search for
    // everyone else.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_NE(ReadAll(m_dir / "var/log/Torva2/Torva2_installLog.log").find("WriteFile. Path=" + (target / "b.txt").string()),
              std::string::npos);
}

TEST_F(WizardWindow, TheCompletionCodeFollowsSuccessAbortAndRebootRequired)
{
    struct Case
    {
        const char* install;
        int code;
    };
    // Fail adds 2 and a required reboot adds 1, in any mix. Exit ends the install early but still
    // counts as a success, so its code is 0.
    const Case cases[] = {
        {"NoOp\n", 0},
        {"RebootRequired\nNoOp\n", 1},
        {"AbortInstallation, Fail\n", 2},
        {"RebootRequired\nAbortInstallation, Fail\n", 3},
        {"AbortInstallation, Exit\nNoOp\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.install);
        Open(Script(std::string(kProgress) + kCompletion, c.install));
        m_ui->WindowOpened(m_ui.get());
        // Not compared with the installing state, as such a short job may be over before this line
        // runs.
        EXPECT_NE(m_ui->GetState(), CInstallerUI::kWizard) << "the progress page first installs at once";
        ASSERT_TRUE(PumpToEnd());
        EXPECT_EQ(CompletionCode(), c.code);
        Close();
    }
}

TEST_F(WizardWindow, AbortAnsweredYesStopsBeforeTheNextInstruction)
{
    const fs::path target = m_dir / "Applications/Torva2";
    const std::string install = "WriteFile, $TARGET$/first.txt, x, Overwrite\nNotifyUser, Wait\n"
                                "WriteFile, $TARGET$/late.txt, x, Overwrite\n";
    Open(Script(std::string(kDoc) + kLocation + kProgress + kCompletion, install));
    m_ui->NextPage();
    m_ui->OnInstall();
    // The job waits on its notification, which no tick has shown yet.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps without pumping, so the notification stays unshown and the job stops right after the
    // first file. The limit keeps a job that never writes it from hanging the test.
    while (!fs::exists(target / "first.txt") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // An answer has to be queued before the call that asks, because the question is answered
    // inside OnAbort.
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    m_ui->OnAbort();
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Question).back().text, CInstallerUI::kAbortQuestion);
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kInstalling) << "No goes on";
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    m_ui->OnAbort();
    ASSERT_TRUE(PumpToEnd());
    EXPECT_EQ(CompletionCode(), 2);
    // The aborted job is let go from its notification but must not carry out the instruction after
    // it.
    EXPECT_FALSE(fs::exists(target / "late.txt"));
    m_ui->OnAbort();
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Question).size(), 2u) << "Abort asks only while installing";
    Close();
    fs::remove(target / "first.txt");

    // Pressed before the job has left the queue: it never runs, and the
    // wizard still ends on the completion page.
    Open(Script(std::string(kDoc) + kLocation + kProgress + kCompletion, install));
    m_ui->NextPage();
    m_ui->OnInstall();
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    m_ui->OnAbort();
    ASSERT_TRUE(PumpToEnd());
    EXPECT_EQ(CompletionCode(), 2);
    // Only the late file is checked. It must be absent whether the abort comes before the job
    // starts or while it waits on its notification.
    EXPECT_FALSE(fs::exists(target / "late.txt"));
}

TEST_F(WizardWindow, TheCloseQuestionByState)
{
    Open(Script(std::string(kDoc) + kLocation + kProgress + kCompletion, "NotifyUser, Wait\n"));
    // Before the install: No keeps the window, and so does Cancel's No.
    EXPECT_FALSE(m_ui->WindowClosed(m_ui.get()));
    // Cancel and closing the window ask the same question. Nothing is queued for either, so both
    // are answered No.
    m_drive->ClickOn(*m_ui->GetCancelButton());
    auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, CInstallerUI::kQuitQuestion);
    EXPECT_EQ(questions[1].text, CInstallerUI::kQuitQuestion);
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kWizard);

    // While installing: the abort question.
    m_ui->NextPage();
    m_ui->OnInstall();
    // Again answered No, so the install goes on, and pumping then shows the notification and lets
    // the job finish.
    EXPECT_FALSE(m_ui->WindowClosed(m_ui.get()));
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Question).back().text, CInstallerUI::kAbortQuestion);
    ASSERT_TRUE(PumpToEnd());
    // After it: closes without a question.
    m_dialogs.ClearCalls();
    // The calls were cleared just before, so an empty list shows that this close asked nothing.
    EXPECT_TRUE(m_ui->WindowClosed(m_ui.get()));
    EXPECT_TRUE(m_dialogs.Calls(ScriptedDialogs::Kind::Question).empty());
    Close();

    // Yes while installing ends the window at once; the job still waiting
    // on its notification is released when the window goes.
    Open(Script(std::string(kProgress) + kCompletion, "NotifyUser, Wait\nNoOp\n"));
    m_ui->WindowOpened(m_ui.get());
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    // Answers true and sets the final state at once, although the job has not ended. No tick runs
    // from here on, so only the window's removal can release it.
    EXPECT_TRUE(m_ui->WindowClosed(m_ui.get()));
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kOver);
    // Gives the job time to reach its notification, so that Close really meets a waiting thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no deadlock on close";
    // With the window gone, no hook may be left through which a later NotifyUser could reach it.
    EXPECT_EQ(GetNotificationHook(), nullptr);

    // Cancel's Yes quits.
    Open(Script(std::string(kDoc) + kCompletion, "NoOp\n"));
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    m_drive->ClickOn(*m_ui->GetCancelButton());
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kOver);
}

TEST_F(WizardWindow, TheMessageLineShowsTheLastTextAndNotificationsReleaseTheirPoster)
{
    Open(Script(std::string(kDoc) + kCompletion, "NoOp\n"));
    m_ui->SetMessage("first");
    m_ui->SetMessage("second");
    // Both messages were set before this tick, so only the later one is ever shown. The second
    // tick finds nothing new and must not blank the line.
    m_drive->Pump();
    EXPECT_EQ(MessageLine(), "second");
    m_drive->Pump();
    EXPECT_EQ(MessageLine(), "second") << "an empty message leaves the line";

    // A poster on another thread: one alert, then it is released.
    std::atomic<bool> released {false};
    // The poster waits after each post until the notification is marked done, which happens only
    // as the main thread pumps. The empty second post must also be marked done, or released would
    // never become true.
    std::thread poster([&] {
        m_ui->PostNotification("Insert the second disc");
        while (!m_ui->IsNotificationDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_ui->PostNotification("");
        while (!m_ui->IsNotificationDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return released.load(); }));
    // Joined only after released is set, so the thread is at its end and the wait is short.
    poster.join();
    const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u) << "an empty text shows nothing";
    EXPECT_EQ(alerts[0].text, "Insert the second disc");
}

TEST_F(WizardWindow, PageOrderErrors)
{
    struct Case
    {
        std::string pages;
        const char* error; // null: builds
    };
    // In the second row WelcomeView makes no page, yet its line still counts, so the completion
    // page before it is not the last one.
    const Case cases[] = {
        {std::string(kCompletion) + kDoc, "You may only have a completion panel as the last panel"},
        {std::string(kDoc) + kCompletion + "WelcomeView, makes no page\n",
         "You may only have a completion panel as the last panel"},
        {std::string(kProgress) + kProgress + kCompletion, "Only a single InstallProcessPanel is allowed"},
        {std::string(kDoc) + kCompletion, nullptr},
    };
    // Builds its own parser, window and root instead of using Open, because the error is raised
    // inside BuildInRoot and has to be caught around that call.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pages);
        const fs::path path = m_dir / "setup.kro";
        std::ofstream(path) << Script(c.pages, "NoOp\n");
        CInstallScriptParser parser(UserName().c_str());
        ASSERT_TRUE(parser.Load(SString(path.c_str())));
        auto ui = MakeRef<CInstallerUI>(&parser);
        auto root = MakeRef<VCtrl::CtrlRoot>(nullptr, TRect<int>(0, 0, 670, 420), nullptr);
        root->SetRect(TRect<int>(0, 0, 670, 420));
        std::string raised;
        try
        {
            ui->BuildInRoot(*root);
        }
        catch (const VFoundation::VException& error)
        {
            raised = error.Text().StdString();
        }
        // An empty text means that nothing was raised, which is what the row with a null error
        // expects.
        EXPECT_EQ(raised, c.error ? c.error : "");
        // The same order as in Close: the window first, then the root and its children. The parser
        // is a local declared before them and so outlives both.
        ui = nullptr;
        root->Uninitialize();
        root->RemoveAllChildren();
    }
}

TEST_F(WizardWindow, TheInstallLogNeedsItsVariablesAndLeavesTheWizardOnError)
{
    // Written out by hand because Script always sets APPLICATION_LOGPATH, and this test needs a
    // script without it.
    Open("{Dorvane}\n{Variables}\nPRODUCT, Torva2\nTARGET, " + (m_dir / "t").string() +
         "\n{GlobalSetup}\nAPPLICATION_NAME, Torva2\n{Pages}\n" + kProgress + kCompletion +
         "{MainInstall}\n{Section},0, Core, Core files, Required\nNoOp\n");
    try
    {
        // Called directly, the error comes out as an exception, and the state checked after the
        // catch shows that the failed start changed nothing.
        m_ui->StartInstall();
        FAIL() << "started without a log path";
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Text().StdString(),
                  "The application name or log path is NULL. Impossible to start thread without it!");
    }
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kWizard);
    // In the window the error reaches the user as an alert.
    m_ui->WindowOpened(m_ui.get());
    // The progress page is first, so opening the window tries the same install. This time the
    // error is caught inside and shown as one alert, and no job is left behind.
    ASSERT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
    EXPECT_FALSE(m_ui->HasInstallJob());
}

TEST_F(WizardWindow, TheUpdateOfferOnlyForPlainWwwAddresses)
{
    const fs::path recorder = m_dir / "opener.sh";
    const fs::path record = m_dir / "opened.txt";
    // Stands in for the program that opens addresses. It writes its argument count and then its
    // first argument, so an address split in two would show as a count other than 1.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " << record.string() << "\n";
    // The script must be executable to be started as a program. The flags add up to 0755.
    fs::permissions(recorder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    // Set before any offer is made, so the test never starts a real browser.
    VFoundation::Platform::SetOpenerProgram(recorder.string());
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);

    const std::pair<const char*, bool> cases[] = {
        {"http://www.vendrasil.com/torva2 updates", true},
        {"https://www.vendrasil.com/torva2", false},
        {"http://downloads.vendrasil.com/", false},
        {"http://wwwvendrasil.com/", false},
        {"   ", false},
        {"", false},
    };
    for (const auto& [address, asked] : cases)
        EXPECT_EQ(CInstallerUI::IsUpdateAddress(address), asked) << address;

    Open(Script(std::string(kDoc) + kCompletion, "NoOp\n",
                "APPLICATION_UPDATEPAGE, http://www.vendrasil.com/torva2\n"));
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    m_ui->CheckForUpdates();
    auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Would you like to check for Torva2 updates online?");
    EXPECT_FALSE(fs::exists(record));
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    m_ui->CheckForUpdates();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The opener is a separate process and may write after CheckForUpdates has returned. ReadAll
    // gives an empty text until then, and the wait ends after 10 seconds.
    while (ReadAll(record).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(record), "1\nhttp://www.vendrasil.com/torva2\n") << "the address as one argument";

    // Changes the variable in the loaded parser while the window is open. The next check must read
    // the new value, so the question count stays at 2.
    m_parser->FindVariable("APPLICATION_UPDATEPAGE")->SetValue("https://www.vendrasil.com/torva2");
    m_ui->CheckForUpdates();
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Question).size(), 2u) << "no question for https";
    // The opener is set outside the fixture and TearDown does not touch it, so the test resets it
    // itself.
    VFoundation::Platform::SetOpenerProgram("");
}

} // namespace
