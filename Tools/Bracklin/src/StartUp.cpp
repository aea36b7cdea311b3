/*
 * Runs the application from its command line to its exit code. appMain first settles whether this
 * process is the first instance; if not, it passes its files on and ends before any library is
 * started. Otherwise Initialize brings up the libraries, settings, classes, styles and the
 * application object, in an order where later steps rely on earlier ones. appMain then makes the
 * language, the download jobs, the name map and the window, runs the event loop, and takes down
 * what it made. Raw pointers to the window, tool tip and language are shared through globals and
 * handlers, so each is cleared before its object goes.
 */
#include "StartUp.h"

#include "Application.h"
#include "Bracklin.h"
#include "BracklinWindow.h"
#include "CStaticTimer.h"
#include "CocoaConvertX11.h"
#include "CtrlPanel.h"
#include "CtrlToolTip.h"
#include "DefaultStyledButton.h"
#include "DeveloperDialog.h"
#include "Downloads/DownloadFileAggregate.h"
#include "Downloads/DownloadManager.h"
#include "Downloads/FileStructure.h"
#include "DownloadPanel.h"
#include "DownloadsPanel.h"
#include "FooterPanel.h"
#include "GUIHelper.h"
#include "HistoryDialog.h"
#include "InstalledProductsPanel.h"
#include "Language.h"
#include "LinkButton.h"
#include "Paths.h"
#include "LogFile.h"
#include "PlatformBundle.h"
#include "PlatformHTTP.h"
#include "PreferencesDialog.h"
#include "QVVersionInfo.h"
#include "Software.h"
#include "ScanJob.h"
#include "SoftwareUpdateDialog.h"
#include "SupportRequestDialog.h"
#include "Toolbar.h"
#include "VAppMenu.h"
#include "VCtrlLibrary.h"
#include "VFont.h"
#include "VFoundationLibrary.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRegistry.h"
#include "WebEndpoints.h"

#include <curl/curl.h>

#include <csignal>
#include <filesystem>
#include <system_error>
#include <vector>

using VFoundation::SString;

namespace BracklinStartUp {

namespace {

// The classes the skins and the download side create by name; each getter
// joins when its class is built.
const ClassRow kClasses[] = {
    {"DefaultStyledButton", "CtrlButton", &DefaultStyledButton::TheClass},
    {"FooterPanel", "CtrlPanel", &FooterPanel::TheClass},
    {"Toolbar", "CtrlPanel", &Toolbar::TheClass},
    {"InstalledProductsPanel", "CtrlPanel", &InstalledProductsPanel::TheClass},
    {"FileStructure", "VObject", &FileStructure::TheClass},
    {"DownloadAggregate", "VObject", &DownloadAggregate::TheClass},
    {"DownloadJob", "FileDownloadJob", &DownloadJob::TheClass},
    {"DownloadFileAggregate", "DownloadAggregate", &DownloadFileAggregate::TheClass},
    {"DownloadsPanel", "CtrlPanel", &DownloadsPanel::TheClass},
    {"DownloadPanel", "CtrlPanel", &DownloadPanel::TheClass},
    {"LinkButton", "CtrlButton", &LinkButton::TheClass},
    {"QVVersionInfo", "VObject", &QVVersionInfo::TheClass},
    {"QVProductInfo", "VObject", &QVVersionInfo::QVProductInfo::TheClass},
    {"SoftwareUpdateDialog", "DialogBase", &SoftwareUpdateDialog::TheClass},
    {"PreferencesDialog", "DialogBase", &PreferencesDialog::TheClass},
    {"SupportRequestDialog", "DialogBase", &SupportRequestDialog::TheClass},
    {"HistoryDialog", "DialogBase", &HistoryDialog::TheClass},
    {"ScanJob", "VJob", &ScanJob::TheClass},
    {"DeveloperDialog", "DialogBase", &DeveloperDialog::TheClass},
};

} // namespace

const ClassRow* ClassTable(size_t& count)
{
    // Counted from the array itself, so a new class needs only its row.
    count = sizeof(kClasses) / sizeof(kClasses[0]);
    return kClasses;
}

// "/opt/bracklin/bin/start" gives "/opt/bracklin/bin/Bracklin": the last component is replaced
// whatever the executable is called.
SString AppPathFor(const SString& executable)
{
    SString path(executable);
    path.DeleteLastPathComponent();
    path.AppendPathComponent("Bracklin");
    return path;
}

} // namespace BracklinStartUp

// Called from Initialize once the registry has its key root. It writes at each start that gets
// that far, so the stored path follows a program that has been moved.
void WriteAppPathToRegistry()
{
    VFoundation::VRegistry::WriteStringForKeyAbsolute(
        "vendrasil/bracklin/app_path", BracklinStartUp::AppPathFor(SString(Application::GetApplicationPath())), true);
}

// Calling the getter is what registers the class; its result is not needed. A row without a getter
// is passed over, and so is a name that already has a record, so that class is not asked for
// again.
void InitializeVClasses()
{
    size_t count = 0;
    const BracklinStartUp::ClassRow* rows = BracklinStartUp::ClassTable(count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].theClass && !VFoundation::VClass::ClassForClassName(rows[i].name)) rows[i].theClass();
}

namespace {

// Before any request: the service's own authority, when one is named; the
// log says so either way, as trust is never changed silently.
void TrustServiceAuthority()
{
    // There are three outcomes: a named file is trusted and logged, a refused one is only logged,
    // and with no file and no refusal the line stays empty and nothing is written.
    bool refused = false;
    const std::string authority = WebEndpoints::ServiceAuthorityFile(&refused);
    std::string line;
    if (!authority.empty())
    {
        VFoundation::Platform::SetHTTPTestCAFile(authority);
        line = "Trusting the certificate authority in \"" + authority + "\" besides the system's";
    }
    else if (refused)
        line = "Ignoring VENDRASIL_SERVICE_CA_FILE: it names no readable file";
    if (!line.empty()) Bracklin::GetBracklin()->GetLogFile()->AddStringToLogFile(line.c_str());
}

} // namespace

// Each TraceStep here follows the step it names, so a start that stops part way has traced the
// last step it finished.
void Initialize()
{
    Application::SetModuleBundleRef(VFoundation::Platform::BundleOfThisModule());
    Bracklin::TraceStep("SetModuleBundleRef");
    // Paired with curl_global_cleanup, which appMain calls after the event loop has ended.
    curl_global_init(CURL_GLOBAL_ALL);
    Bracklin::TraceStep("curl_global_init");
    VFoundation::InitializeLibrary(true);
    VCtrl::InitializeLibrary();
    // A program of its own, not a plug-in: the window gets its menu bar.
    VCtrl::VAppMenu::s_isRunningAsPlugin = false;
    // Our X11 application: the event loop, the views and the drawn alerts.
    VCtrl::CocoaConvertX11::Install();
    Bracklin::TraceStep("InitializeLibrary");
    // The settings domain is chosen before WriteAppPathToRegistry stores a value in it.
    VFoundation::VRegistry::InitRegistryWithKeyRoot(Bracklin::kPreferenceDomain);
    Bracklin::TraceStep("InitRegistryWithKeyRoot");
    Application::SetModuleAndManufacturer("Bracklin", "Vendrasil");
    Bracklin::TraceStep("SetModuleAndManufacturer");
    WriteAppPathToRegistry();
    Bracklin::TraceStep("WriteAppPathToRegistry");
    // Must come before GlobalStyles.skin is loaded, since skins create their classes by name and
    // would not find one that has not joined.
    InitializeVClasses();
    Bracklin::TraceStep("InitializeVClasses");

    auto font = VFoundation::MakeRef<VCtrl::VFont>();
    font->LoadFont(VCtrl::VFont::kDefaultFixedWidthFontName, 12, false);
    // The name is set before registering because the registration goes by it; a font already
    // registered as "FixedFont" is replaced.
    font->SetObjectName("FixedFont");
    VCtrl::VFont::RegisterObject(font, VCtrl::VFont::kNameClashReplace);
    Bracklin::TraceStep("FixedFont");

    {
        // The panel serves only to load the style definitions; this reference to it ends with the
        // block.
        VFoundation::VObjectRef<VCtrl::CtrlPanel> styles = VCtrl::CtrlPanel::NewTyped();
        styles->InitializeSkinFromXMLDefinitionFileNamed(
            Paths::GetResourcesFolder().CopyWithPathComponentAppended("GlobalStyles.skin"), false, false, false, true);
    }
    Bracklin::TraceStep("GlobalStyles");
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    Bracklin::TraceStep("SetCursor");
    Bracklin::Initialize();
    Bracklin::TraceStep("Bracklin::Initialize");
    // Last, because it writes to the log file of the application object made just above, yet still
    // ahead of LoadJobs and the window in appMain.
    TrustServiceAuthority();
}

int appMain(int argc, char** argv)
{
    // Absolute: the first instance, which may get them, has its own working folder.
    std::vector<VFoundation::SString> files;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code error;
        // With the working folder "/home/u", "a/../b.xml" becomes "/home/u/b.xml". If the folder
        // cannot be determined, the argument is passed on as typed.
        const std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        files.emplace_back(error ? argv[i] : path.lexically_normal().c_str());
    }
    // Another instance runs: it gets the files, this one touches nothing else.
    if (!Application::ProcessIsFirstInstance())
    {
        if (!files.empty()) Application::ForwardArgumentsToFirstInstance(files);
        return 0;
    }
    Application::SetAsForegroundProcess();
    Initialize();
    // A termination asked for before the window exists quits at its first tick.
    std::signal(SIGTERM, [](int) { BracklinWindow::RequestQuit(); });

    VFoundation::VObjectRef<Language> language = Language::NewTyped();
    language->InitializeLanguage();
    // The global is a bare pointer, and the local reference above keeps the language alive. It is
    // set before the window is made and cleared before that reference is dropped.
    GUIHelper::ms_language = language.get();

    Bracklin::GetBracklin()->GetDownloadManager()->LoadJobs();
    // Built before the window, so that display names asked for while it is made come from the map;
    // with an empty map a product shows its product name.
    Software::InitializeNameMap();
    BracklinWindow* window = GetBracklinWindow(argc, argv);
    VFoundation::VObjectRef<VCtrl::CtrlToolTip> toolTip = VCtrl::CtrlToolTip::NewTyped();
    window->SetToolTip(toolTip.get());
    BracklinWindow::ms_appWindow = window;
    if (!files.empty()) window->OpenFiles(files);
    // The handler holds a bare pointer to the window, so it has to be removed before the window is
    // deleted.
    Application::SetForwardedArgumentsHandler(
        [window](const std::vector<VFoundation::SString>& arguments) { window->OpenFiles(arguments); });
    // Traced ahead of its step, unlike those in Initialize, as the call returns only when the
    // application is ending.
    Bracklin::TraceStep("RunEventLoop");

    const int result = VFoundation::ApplicationRunLoop::RunEventLoop();

    // From here on a termination signal has its default effect again and no longer reaches the
    // window class. The forwarding handler, the global window pointer and the tool tip are
    // detached next, all before the window is deleted.
    std::signal(SIGTERM, SIG_DFL);
    Application::SetForwardedArgumentsHandler(nullptr);
    BracklinWindow::ms_appWindow = nullptr;
    VCtrl::CStaticTimer::Pause();
    window->SetToolTip(nullptr);
    // Dropped only after the window has let go of it, since the window was given a bare pointer.
    toolTip = {};
    delete window;

    curl_global_cleanup();
    Bracklin::Uninitialize();
    VCtrl::UninitializeLibrary();
    VFoundation::UninitializeLibrary(true, true, false);

    GUIHelper::ms_language = nullptr;
    language = {};
    return result;
}
