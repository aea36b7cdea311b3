/*
 * Collects the inputs of a folder scan in text boxes and runs the scan as a ScanJob on a job
 * server owned by the dialog. StartJob copies the texts into a new job, names it in m_current and
 * queues it. The server's calls answer through m_ended, and ATC_Tick picks that up, gives the job
 * back through DropJob and closes the dialog. m_job tells whether a scan is under way, which also
 * decides what the Scan button does. Control references are tested for null before use.
 */
#include "DeveloperDialog.h"

#include "ApplicationFolders.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "FileDialog.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "VPath.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

using VCtrl::FileDialog;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VPath;

V_IMPLEMENT_CLASS(DeveloperDialog, DialogBase)

namespace {

SString Desktop()
{
    return VFoundation::ApplicationFolders::GetDesktopFolder();
}

SString TextOf(const VCtrl::CtrlTextBox* box)
{
    return box ? box->GetText() : SString();
}

} // namespace

DeveloperDialog::DeveloperDialog(VFoundation::VClass* cls)
    : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    LoadSkin();
    m_server = VFoundation::MakeRef<VFoundation::VJobServer>("DeveloperServer", 10, 1);
    m_server->SetPriority(VFoundation::VThread::kHighestPriority);
    m_server->StartServer();
    // Started last, so the first tick finds the controls and the server already set up.
    StartTimerCallbacks();
}

DeveloperDialog::~DeveloperDialog()
{
    // The timer stops first so no tick runs during teardown. The server goes last, because until
    // then it may still call this object as the job's observer.
    StopTimerCallbacks();
    DropJob();
    // A dropped scan stops at its next file.
    m_dropped.WaitForRelease(5.0);
    m_server->StopServer();
}

void DeveloperDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("DeveloperDialog.skin"), false, false, false, false);
    SetPanelSize(Width(), Height());
    Connect(m_scanButton, "Scan", [this](const VCtrl::CtrlEvent&) { ScanPressed(); }, 0);
    Connect(m_cancelButton, "Cancel", [this](const VCtrl::CtrlEvent&) { NotifyAndHide(); }, 0);
    Connect(m_browseButton, "Browse", [this](const VCtrl::CtrlEvent&) { BrowseForFolder(); }, 0);
    Connect(m_exeW32BrowseButton, "ExeW32Browse",
            [this](const VCtrl::CtrlEvent&) { BrowseForExecutable(m_executableW32.get()); }, 0);
    Connect(m_exeW64BrowseButton, "ExeW64Browse",
            [this](const VCtrl::CtrlEvent&) { BrowseForExecutable(m_executableW64.get()); }, 0);
    Connect(m_exeMacBrowseButton, "ExeMacBrowse",
            [this](const VCtrl::CtrlEvent&) { BrowseForExecutable(m_executableMac.get()); }, 0);
    Connect(m_rootPath, "RootPath", 0, nullptr);
    Connect(m_webLocation, "WebLocation", 0, nullptr);
    Connect(m_userText, "UserText", 0, nullptr);
    Connect(m_executableW64, "ExecutableW64", 0, nullptr);
    Connect(m_executableW32, "ExecutableW32", 0, nullptr);
    Connect(m_executableMac, "ExecutableMac", 0, nullptr);
    Connect(m_downloadName, "DownloadName", 0, nullptr);
    Connect(m_progressBar, "ProgressBar", 0, nullptr);
    if (m_progressBar) m_progressBar->SetValue(0.0f);

    // Holds addresses of the member references rather than the buttons, so each one can be tested
    // for null before its text is set.
    const std::pair<VFoundation::VObjectRef<VCtrl::CtrlButton>*, const char*> buttons[] = {
        {&m_scanButton, "Scan"},           {&m_cancelButton, "Cancel"},       {&m_browseButton, "Browse..."},
        {&m_exeW32BrowseButton, "Browse..."}, {&m_exeW64BrowseButton, "Browse..."}, {&m_exeMacBrowseButton, "Browse..."},
    };
    for (const auto& [button, text] : buttons)
        if (*button) (*button)->SetText(SString(text));
    const std::pair<const char*, const char*> captions[] = {
        {"Title", "Build a download package"},
        {"RootPathLabel", "Folder to scan"},
        {"WebLocationLabel", "Web location"},
        {"UserTextLabel", "Description"},
        {"DownloadNameLabel", "Download name"},
        {"ExecutableW64Label", "Windows 64-bit installer"},
        {"ExecutableW32Label", "Windows 32-bit installer"},
        {"ExecutableMacLabel", "Mac installer"},
    };
    for (const auto& [name, text] : captions)
    {
        // The label is needed just long enough to set its caption, so no member keeps it.
        VObjectRef<VCtrl::CtrlLabel> label;
        Connect(label, name, 0, nullptr);
        if (label) label->SetValue(VFoundation::VString(text));
    }
}

void DeveloperDialog::ScanPressed()
{
    if (!m_job)
    {
        StartJob();
        return;
    }
    // Only asks for the abort. m_job stays set until the next tick drops it, so a second press in
    // between asks again instead of starting another scan.
    m_job->RequestAbort();
    if (m_scanButton) m_scanButton->SetText(SString("Scan"));
}

void DeveloperDialog::BrowseForFolder()
{
    SString folder;
    if (!FileDialog::RunChooseDirectoryDialog(SString("Choose scan folder"), Desktop(),
                                              SString("Please choose the scan folder..."), folder, false))
        return;
    if (m_rootPath) m_rootPath->SetText(folder);
}

SString DeveloperDialog::ExecutableInBundle(const SString& bundle)
{
    SString name = VPath::GetLastPathComponent(bundle);
    VPath::DeletePathExtension(name);
    return bundle + "/Contents/x86_64-linux/" + name;
}

SString DeveloperDialog::WithoutTrailingSlash(const SString& location)
{
    std::string text = location.StdString();
    // The empty test comes first because back() on an empty string is undefined. Two slashes lose
    // one: "a/b//" becomes "a/b/".
    if (!text.empty() && text.back() == '/') text.pop_back();
    return SString(text);
}

void DeveloperDialog::BrowseForExecutable(VCtrl::CtrlTextBox* box)
{
    std::vector<FileDialog::FileFilter> filters;
    FileDialog::FileFilter::GetSingleFilters(filters, SString("exe"), SString("Executables"));
    FileDialog::FileFilter::GetSingleFilters(filters, SString("app"), SString("Executables"));
    SString path;
    if (!FileDialog::RunOpenFileDialog(SString("Please choose the executable file"), Desktop(), filters, path)) return;
    std::string extension = FileDialog::ExtensionOf(path.StdString());
    // Lower case makes "Piano.APP" count as a bundle too. The unsigned char parameter matters,
    // since tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "app")
    {
        FileDialog::AlertBox(kBundleAlert);
        path = ExecutableInBundle(path);
    }
    if (box) box->SetText(path);
}

void DeveloperDialog::StartJob()
{
    const SString root = TextOf(m_rootPath.get());
    // Serves as the suggested file name going into the save dialog and holds the user's choice
    // coming out. For the root "/data/Piano" the suggestion is "Piano" with the package extension.
    // Cancelling returns before any state has changed.
    SString path = VPath::GetLastPathComponent(root);
    VPath::AppendPathExtension(path, kPackageExtension);
    const auto filters =
        FileDialog::FileFilter::GetSingleFilters(SString(kPackageExtension), SString("QV directory structure files"));
    if (!FileDialog::RunSaveFileDialogWithForcedExtension(SString("Please choose a folder to save to..."), Desktop(),
                                                          filters, path, SString(kPackageExtension)))
        return;

    // The old job stops being current before the flag is cleared, so a later call about it fails
    // the comparison in JobCompleted or JobAborted and cannot end the new scan.
    DropJob();
    m_ended.store(false);
    auto job = VFoundation::MakeRef<ScanJob>(this);
    job->Initialize(root, path, WithoutTrailingSlash(TextOf(m_webLocation.get())), TextOf(m_userText.get()),
                    TextOf(m_downloadName.get()), TextOf(m_executableW64.get()), TextOf(m_executableW32.get()),
                    TextOf(m_executableMac.get()));
    m_job = job;
    // Must precede the queuing: a short scan can end before AddJobBlocking returns, and its
    // completion would be ignored if m_current did not name it yet.
    m_current.store(job.get());
    m_server->AddJobBlocking(VObjectRef<VFoundation::VJob>(job.get()), true);
    if (m_scanButton) m_scanButton->SetText(SString("Abort"));
}

// Also for a finished job: the server may still tell it goes.
void DeveloperDialog::DropJob()
{
    m_current.store(nullptr);
    // The pointer is null when no scan is held, as on the first StartJob. Handing over comes
    // before m_job is cleared, so a running job is not left without a holder.
    m_dropped.Drop(m_job.get());
    m_job = nullptr;
}

void DeveloperDialog::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    // The null test is needed because m_current is null while no scan is current, and a null job
    // would then match.
    if (job && job == m_current.load()) m_ended.store(true);
}

void DeveloperDialog::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    // Sets the same flag as a completion, so the tick also ends a scan that the server aborted
    // without the button being pressed.
    if (job && job == m_current.load()) m_ended.store(true);
}

void DeveloperDialog::ATC_Tick()
{
    // Runs even without a current job, since dropped scans can outlive m_job.
    m_dropped.Prune();
    if (!m_job) return;
    if (m_progressBar) m_progressBar->SetValue(m_job->JobProgress());
    if (!m_job->IsAbortRequested() && !m_ended.load()) return;
    // Dropped before the alert: should ticks arrive while the alert is open, they find no job and
    // return instead of alerting again.
    DropJob();
    FileDialog::AlertBox(kFinishedAlert);
    if (m_scanButton) m_scanButton->SetText(SString("Scan"));
    if (m_progressBar) m_progressBar->SetValue(0.0f);
    NotifyAndHide();
}
