// The wizard as a real window on the test's Xvfb: a document, location,
// progress and completion script driven by XTest clicks on Next, Install and
// Done installs into the test's install root and closes; the welcome, the
// running install and the outcome are compared with golden pictures.
#include "CStaticTimer.h"
#include "DrawnDialogs.h"
#include "FileDialog.h"
#include "InstallScriptParser.h"
#include "InstallerEngineLibrary.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "InstallerUI.h"
#include "GoldenImage.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "VImage.h"
// Last: the X headers define None.
#include "XToolkitTest.h"

#include <cairo.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Each test works in a folder named after the process id, so tests in one process share that path
// and SetUp empties it first. There are two ways to wait: Pump also runs the wizard's timer and
// lets an install go on, while PumpWithoutTimer holds the wizard where it is. The choice between
// them decides whether a picture shows a moving or a halted install.
class XServerWizardWindow : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        // The base's skip or fatal failure does not leave this override by itself, so without the
        // check the setup would go on with no X client.
        if (IsSkipped() || HasFatalFailure()) return;
        m_dir = fs::temp_directory_path() / ("wizard-window-x-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "Applications/Torva2");
        setenv("VENDRASIL_INSTALL_ROOT", m_dir.c_str(), 1);
        InitializeInstallerEngine();
        BuildInstallerStyleSheet();
        // A fixed answer of 2 to the power 40 bytes (1 TiB) keeps the location page independent of
        // the space on the machine's disk. The query is static, so TearDown hands back an empty
        // one for later tests.
        CInstallLocationPanel::SetFreeSpaceQuery([](const std::string&, uint64_t& bytes) {
            bytes = uint64_t(1) << 40;
            return true;
        });
    }
    void TearDown() override
    {
        // The window was built with a raw pointer to the parser, so it has to go first.
        m_ui = nullptr;
        m_parser.reset();
        CInstallLocationPanel::SetFreeSpaceQuery({});
        unsetenv("VENDRASIL_INSTALL_ROOT");
        fs::remove_all(m_dir);
        TorvaTest::XToolkitTest::TearDown();
    }

    // Runs the timer's callbacks before each look at the condition, so states that only the
    // wizard's own tick brings about can be waited for. False means the seconds ran out.
    bool Pump(const std::function<bool()>& done, double seconds = 10.0)
    {
        return PumpWindows(
            [&] {
                VCtrl::CStaticTimer::Get()->ProcessCallbackList();
                return done();
            },
            seconds);
    }

    // Clicks the control's centre through the X server.
    void ClickOn(const VCtrl::Ctrl& control)
    {
        Window child = 0;
        int x = 0, y = 0;
        // Turns the window's own 0,0 into root coordinates, since the pointer moves on the root.
        // With the window's corner at 20,20, a control centred at 100,50 is clicked at 120,70.
        XTranslateCoordinates(m_client->GetDisplay(), m_ui->GetWindowId(), m_client->Root(), 0, 0, &x, &y, &child);
        const VCtrl::TPoint<int> centre = VCtrl::TestSupport::RootDriver::CentreOf(control);
        m_client->MoveTo(x + centre.x, y + centre.y);
        m_client->Click(1);
        m_client->Sync();
    }

    // X events and the window's own redraws only: the wizard's timer stands
    // still, so a running install shows a steady picture.
    bool PumpWithoutTimer(const std::function<bool()>& done, double seconds = 10.0)
    {
        return PumpWindows(
            [&] {
                m_ui->GetRootControl()->ATC_Tick();
                return done();
            },
            seconds);
    }

    // The window's pixels as an image.
    VObjectRef<VCtrl::VImage> Shot()
    {
        // The condition never holds, so this pumps for the full 0.3 seconds and lets pending
        // redraws land. The result is ignored on purpose.
        PumpWithoutTimer([] { return false; }, 0.3);
        const int w = m_ui->GetContentSize().width, h = m_ui->GetContentSize().height;
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_ui->GetWindowId(), w, h);
        auto image = MakeRef<VCtrl::VImage>(unsigned(w), unsigned(h));
        cairo_surface_t* into = image->GetPlatformHandle();
        // Cairo requires a flush before a surface's pixels are read or written directly.
        cairo_surface_flush(shot);
        cairo_surface_flush(into);
        for (int row = 0; row < h; ++row)
        {
            // A stride counts bytes, so the row offset is added to the byte pointer before the
            // cast. The two surfaces may have different strides, so each row start is worked out
            // per surface.
            auto* to = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(into) +
                                                   row * cairo_image_surface_get_stride(into));
            const auto* from = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot) +
                                                                 row * cairo_image_surface_get_stride(shot));
            // Sets the top byte, alpha in cairo's 32-bit pixels, to opaque: 0x00336699 becomes
            // 0xFF336699. The golden comparison then does not depend on what the capture left in
            // that byte.
            for (int x = 0; x < w; ++x) to[x] = from[x] | 0xFF000000u;
        }
        // The rows were written past cairo's own drawing calls, so it has to be told before the
        // image is used again.
        cairo_surface_mark_dirty(into);
        cairo_surface_destroy(shot);
        return image;
    }

    fs::path m_dir;
    std::unique_ptr<CInstallScriptParser> m_parser;
    // Declared after m_parser: members are destroyed in reverse order, so the window still goes
    // before the parser it points to.
    VObjectRef<CInstallerUI> m_ui;
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(XServerWizardWindow, ClicksLeadFromTheWelcomeThroughTheInstallToDone)
{
    const fs::path target = m_dir / "Applications/Torva2";
    // WriteFile stands before NotifyUser so that there is a point where the file is on disk and
    // the install is still unfinished. The picture of the running install is taken at that point.
    const std::string script =
        "{Dorvane}\n{Variables}\nPRODUCT, Torva2\nTARGET, " + target.string() +
        "\n{GlobalSetup}\nAPPLICATION_NAME, $PRODUCT$\nAPPLICATION_LOGPATH, " + (m_dir / "log").string() +
        "\n{Pages}\nDocumentView, Welcome, Welcome to Torva2, The drum instrument\n"
        "InstallLocationView, TARGET, Location\nInstallProcessView, slides\nCompletionView, Complete\n"
        "{MainInstall}\n{Section},0, Core, Core files, Required\nWriteFile, $TARGET$/Torva2.txt, kit, Overwrite\n"
        "NotifyUser, Halfway\n";
    // The stream is a temporary, closed and flushed at the end of this statement, so the parser
    // reads a complete file.
    std::ofstream(m_dir / "setup.kro") << script;
    // An account without a passwd entry gives null; the name then falls back to root.
    const passwd* user = getpwuid(geteuid());
    m_parser = std::make_unique<CInstallScriptParser>(user ? user->pw_name : "root");
    ASSERT_TRUE(m_parser->Load(SString((m_dir / "setup.kro").c_str())));

    m_ui = MakeRef<CInstallerUI>(m_parser.get());
    ASSERT_TRUE(m_ui->InitialiseWindow(CInstallerUI::WindowAttributes("Torva2 Installer"), false));
    m_ui->SetOrigin(20, 20);
    ASSERT_TRUE(m_ui->ShowVWindow());
    // Mapping happens on the X server after the request, so the test waits until the window is
    // viewable before it takes a picture or clicks.
    ASSERT_TRUE(Pump([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(m_client->GetDisplay(), m_ui->GetWindowId(), &attributes) &&
               attributes.map_state == IsViewable;
    }));
    EXPECT_EQ(m_ui->GetAttributes().m_minimumSize.width, 670);
    EXPECT_EQ(m_ui->GetAttributes().m_minimumSize.height, 420);
    EXPECT_EQ(std::string(m_ui->GetCurrentPage()->ClassName()), "CDocumentViewPanel");
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*Shot(), TORVA_WIZARD_GOLDEN_DIR, "wizard-welcome.png"));

    // From here to the picture of the running install the waits leave the timer out. One tick
    // could show the notification and let the job run to its end.
    ClickOn(*m_ui->GetNextButton());
    ASSERT_TRUE(PumpWithoutTimer(
        [&] { return std::string(m_ui->GetCurrentPage()->ClassName()) == "CInstallLocationPanel"; }));
    ClickOn(*m_ui->GetInstallButton());
    // The job waits on its notification until a tick of the wizard shows it.
    ASSERT_TRUE(PumpWithoutTimer([&] { return m_ui->GetState() == CInstallerUI::kInstalling; }));
    EXPECT_EQ(std::string(m_ui->GetCurrentPage()->ClassName()), "CInstallProcessPanel");
    EXPECT_TRUE(m_ui->GetAbortButton()->IsVisible());
    // Past the file, held at the notification: the bar at that fraction.
    ASSERT_TRUE(PumpWithoutTimer([&] { return fs::exists(target / "Torva2.txt"); }));
    // The file's name appears before the job has moved on from writing it; the pause gives the job
    // time to reach the notification.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // With the timer standing still nothing else refreshes the bar, so it is brought up to date by
    // hand.
    m_ui->UpdateProgress();
    auto* progress = dynamic_cast<CInstallProcessPanel*>(m_ui->GetCurrentPage());
    ASSERT_NE(progress, nullptr);
    EXPECT_GT(progress->GetProgressBar()->GetValue(), 0.0f);
    EXPECT_LT(progress->GetProgressBar()->GetValue(), 1.0f);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*Shot(), TORVA_WIZARD_GOLDEN_DIR, "wizard-installing.png"));
    // The timer runs again: a tick shows the notification and the job can finish. Both conditions
    // are awaited, the final state and the job being gone.
    ASSERT_TRUE(Pump([&] { return m_ui->GetState() == CInstallerUI::kOver && !m_ui->HasInstallJob(); }));
    EXPECT_EQ(std::string(m_ui->GetCurrentPage()->ClassName()), "CCompletionViewPanel");
    EXPECT_TRUE(fs::exists(target / "Torva2.txt"));
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*Shot(), TORVA_WIZARD_GOLDEN_DIR, "wizard-complete.png"));

    ClickOn(*m_ui->GetDoneButton());
    // Done hides the window, but m_ui still owns the object, so it can be asked again below.
    ASSERT_TRUE(Pump([&] { return !m_ui->IsWindowVisible(); }));

    // A splash that closes shows the wizard again.
    m_ui->SplashScreenClosed();
    EXPECT_TRUE(m_ui->IsWindowVisible());
}

// Drops the window while its job thread waits for an answer. The time limit is checked after the
// destructor has returned, so it catches a slow shutdown; a real deadlock shows as a test that
// does not end.
TEST_F(XServerWizardWindow, ClosingWhileAQuestionWaitsForTheMainThreadDoesNotHang)
{
    const std::string script = "{Dorvane}\n{Variables}\nPRODUCT, Torva2\n{GlobalSetup}\nAPPLICATION_NAME, "
                               "$PRODUCT$\nAPPLICATION_LOGPATH, " +
                               (m_dir / "log").string() +
                               "\n{Pages}\nInstallProcessView, slides\nCompletionView, Complete\n{MainInstall}\n"
                               "{Section},0, Core, Core files, Required\nPromptUser, Keep going?, 1, 1\nNoOp\n";
    std::ofstream(m_dir / "setup.kro") << script;
    m_parser = std::make_unique<CInstallScriptParser>("root");
    ASSERT_TRUE(m_parser->Load(SString((m_dir / "setup.kro").c_str())));

    // The drawn dialogs: the job thread's question waits for the main
    // thread, which never gets to it here.
    VCtrl::DrawnDialogs drawn;
    // The backend is a local of this test, so the previous one is kept and put back before the
    // local goes away.
    VCtrl::IDialogBackend* previous = VCtrl::FileDialog::SetBackend(&drawn);
    m_ui = MakeRef<CInstallerUI>(m_parser.get());
    ASSERT_TRUE(m_ui->InitialiseWindow(CInstallerUI::WindowAttributes("Torva2 Installer"), true));
    EXPECT_EQ(m_ui->GetState(), CInstallerUI::kInstalling) << "the progress page first installs on opening";
    // A plain sleep handles no events: the job thread gets time to reach its question while the
    // main thread leaves it unanswered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_ui->HasInstallJob());

    const auto start = std::chrono::steady_clock::now();
    // Drops the fixture's reference to the window, which is where the running job has to be ended.
    m_ui = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    VCtrl::FileDialog::SetBackend(previous);
}

} // namespace
