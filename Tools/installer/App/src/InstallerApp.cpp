#include "InstallerApp.h"

#include "Application.h"
#include "ApplicationFolders.h"
#include "CocoaConvertX11.h"
#include "FileDialog.h"
#include "ICocoaMenuCallbackHandler.h"
#include "InstallScriptParser.h"
#include "InstallScriptSearch.h"
#include "InstallerEngineLibrary.h"
#include "InstallerSplashScreen.h"
#include "InstallerStyleSheet.h"
#include "InstallerUI.h"
#include "PlatformBundle.h"
#include "PlatformElevation.h"
#include "PlatformFolders.h"
#include "PlatformUsers.h"
#include "Torva2_MenuCallbackHandler.h"
#include "VCtrlLibrary.h"
#include "VException.h"
#include "VFoundationLibrary.h"
#include "VHostArchitecture.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VWindowDelegate.h"

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#ifndef DORVANE_SUPPORT_EMAIL
#define DORVANE_SUPPORT_EMAIL "support@example.invalid"
#endif

using VFoundation::SString;
namespace Platform = VFoundation::Platform;

namespace {

void AlertWithStatus(const char* format, int status)
{
    VCtrl::FileDialog::AlertBox(SString::WithFormat<255>(format, status).CString());
}

// A quit request (the toolkit's, SIGTERM and SIGINT included) and the
// window's close both ask the wizard's close question. Past the install
// the wizard asks nothing and only lets its window close, which would leave
// the run without a window: the handler ends the run there. It stands
// between the window and the wizard for as long as it is installed.
class QuitCommandHandler : public VCtrl::ICocoaMenuCallbackHandler, public VCtrl::VWindowDelegate
{
public:
    explicit QuitCommandHandler(CInstallerUI* window) : m_window(window), m_wizard(window->GetWindowDelegate())
    {
        m_delegate.setHandler(this);
        m_window->SetWindowDelegate(this);
    }
    ~QuitCommandHandler() override { m_window->SetWindowDelegate(m_wizard); }

    bool ShouldQuit() override
    {
        WindowClosed(m_window);
        return false;
    }
    void ShowAbout() override {}
    void WillStopNow() override {}

    bool WindowClosed(VCtrl::VWindow* window) override
    {
        // While the wizard or the install runs, a close the user confirmed
        // has ended the run already.
        const int state = m_window->GetState();
        const bool closes = m_wizard->WindowClosed(window);
        if (closes && state != CInstallerUI::kWizard && state != CInstallerUI::kInstalling) m_window->Quit();
        return closes;
    }
    void GainedFocus(VCtrl::VWindow* window) override { m_wizard->GainedFocus(window); }
    void LostFocus(VCtrl::VWindow* window) override { m_wizard->LostFocus(window); }
    void WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow* window) override
    {
        m_wizard->WindowSized(size, window);
    }
    void WindowMoved(const VCtrl::TPoint<int>& origin, VCtrl::VWindow* window) override
    {
        m_wizard->WindowMoved(origin, window);
    }
    void WindowOpened(VCtrl::VWindow* window) override { m_wizard->WindowOpened(window); }
    void WindowHidden(VCtrl::VWindow* window) override { m_wizard->WindowHidden(window); }
    void WindowMinimised(VCtrl::VWindow* window) override { m_wizard->WindowMinimised(window); }
    void WindowMaximised(VCtrl::VWindow* window) override { m_wizard->WindowMaximised(window); }
    void WindowDraw(VCtrl::VWindow* window) override { m_wizard->WindowDraw(window); }
    void WindowCommand(int tag, VCtrl::VWindow* window) override { m_wizard->WindowCommand(tag, window); }

private:
    CInstallerUI* m_window;
    VCtrl::VWindowDelegate* m_wizard;
    VCtrl::Torva2_MenuCallbackHandler m_delegate;
};

std::unique_ptr<QuitCommandHandler>& QuitHandlerSlot()
{
    static std::unique_ptr<QuitCommandHandler> slot;
    return slot;
}

} // namespace

const char* SupportEmailAddress()
{
    return DORVANE_SUPPORT_EMAIL;
}

void StartUpApplication()
{
    VFoundation::InitializeLibrary(true);
    VCtrl::InitializeLibrary();
    // Our X11 application: the event loop, the windows and the drawn alerts.
    VCtrl::CocoaConvertX11::Install();
    InitializeInstallerEngine();
    RegisterInstallerSplashScreenFactory();
    BuildInstallerStyleSheet();
}

void ShutDownApplication()
{
    VCtrl::UninitializeLibrary();
    VFoundation::UninitializeLibrary(false, false, true);
}

void RegisterApplicationBundle()
{
    // The foundation makes the user's support folder with the bundle's
    // identity; under an install root it is named there and not made, so a
    // run writes nothing outside the root.
    const std::string root = Platform::InstallRoot(Platform::SystemFolderFacts());
    if (!root.empty())
    {
        SString support(Platform::UnderInstallRoot(
                            Platform::SystemFolderFacts(),
                            VFoundation::ApplicationFolders::GetUserApplicationSupportFolder().StdString())
                            .c_str());
        support.AppendPathComponent("Vendrasil");
        support.AppendPathComponent("Dorvane");
        Application::SetModuleGlobalString(Application::kGlobalStringUserSupportPath, support.CString());
    }
    Application::SetModuleBundleRef(Platform::BundleOfThisModule());
    Application::SetApplicationFilename("Dorvane");
}

bool ElevateAndRelaunch(const SString& executableName)
{
    const std::string executable = Platform::RunningExecutablePath();
    if (executable.empty())
    {
        AlertWithStatus(kCreateAuthorisationAlert, ENOENT);
        return false;
    }
    const std::string tool = Platform::SiblingExecutable(executable, executableName.StdString());
    // A tool somebody else may replace is never raised.
    if (Platform::IsWritableByOthers(tool))
    {
        AlertWithStatus(kCreateAuthorisationAlert, EPERM);
        return false;
    }
    const SString login(VFoundation::VHostArchitecture::UserName());
    const Platform::ElevationRun run =
        Platform::RunElevated(tool, {"-rootmode", "-uid", login.StdString()});
    if (!run.started)
    {
        // A bare errno would leave the user guessing which program to install.
        if (run.error == ENOENT)
            VCtrl::FileDialog::AlertBox(
                SString::WithFormat<1024>(kElevatorMissingAlert, Platform::ElevatorProgram().c_str(),
                                          Platform::kElevatorProgramSetting)
                    .CString());
        else
            AlertWithStatus(kCreateAuthorisationAlert, run.error);
        return false;
    }
    if (run.exitStatus == Platform::kElevationDismissed) return false;
    if (run.exitStatus == Platform::kElevationRefused)
    {
        AlertWithStatus(kCopyAuthorisationAlert, run.exitStatus);
        return false;
    }
    return true;
}

bool CheckRootModeUser(const SString& name)
{
    const std::optional<uid_t> invoking = Platform::InvokingUserID();
    if (!invoking) return true;
    Platform::UserAccount account;
    if (Platform::LookUpUserByID(*invoking, account) && account.name == name.StdString()) return true;
    VCtrl::FileDialog::AlertBox(kUserMismatchAlert);
    return false;
}

int RunReportingErrors(const std::function<int()>& run)
{
    try
    {
        return run();
    }
    catch (const VFoundation::VException&)
    {
        VCtrl::FileDialog::AlertBox(kCaughtVExceptionAlert);
    }
    catch (...)
    {
        VCtrl::FileDialog::AlertBox(kCaughtUnknownAlert);
    }
    return -1;
}

void InstallQuitCommandHandler(CInstallerUI* window)
{
    QuitHandlerSlot().reset();
    if (window) QuitHandlerSlot() = std::make_unique<QuitCommandHandler>(window);
}

int RunInstaller(CInstallerRunContext& context)
{
    SString path;
    if (!FindInstallScript(path)) return -1;

    const SString parseFailure = SString(kParseFailureAlert) + SupportEmailAddress();
    std::string text;
    CInstallScriptParser parser(context.userName.CString());
    if (!ReadInstallScript(path, text) || !parser.Load(text.data(), text.size()))
    {
        VCtrl::FileDialog::AlertBox(parseFailure.CString());
        return -1;
    }
    // The title takes the name as written.
    const CInstallerVariable* name = parser.FindVariable("APPLICATION_NAME");
    if (!name)
    {
        VCtrl::FileDialog::AlertBox(parseFailure.CString());
        return -1;
    }
    const SString title = SString(name->value) + " Installer";

    Application::SetAsForegroundProcess();
    VFoundation::VObjectRef<CInstallerUI> window = VFoundation::MakeRef<CInstallerUI>(&parser);
    struct Release
    {
        ~Release()
        {
            InstallQuitCommandHandler(nullptr);
            SetSplashScreenOwner(nullptr);
        }
    } release;
    if (!window->InitialiseWindow(CInstallerUI::WindowAttributes(title), false))
        throw VFoundation::VException(0, nullptr, "Failed to create the installer window", -1);
    window->CenterWindow();
    SetSplashScreenOwner(window.get());

    // A {PreRun} list that put up a splash leaves showing the window to it.
    if (!parser.HasPreRunInstructions() || parser.RunPreRun()) window->ShowVWindow();
    InstallQuitCommandHandler(window.get());
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));

    return VFoundation::ApplicationRunLoop::RunEventLoop();
}
