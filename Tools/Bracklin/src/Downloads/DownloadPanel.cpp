/*
 * Shows one download as a row with its name, progress, statistics and buttons, and acts on the
 * user's clicks. A timer calls ATC_Tick, which reads the aggregate's state afresh, picks the
 * texts, button style and enabled controls for it, and pushes them to the skin's controls. The
 * buttons change the aggregate (pause, retry, mark for deletion) and the next tick shows the
 * result. An installer is started only after VerifyForRun has compared the package and its files
 * with what is on disk. The clock, starting a program, opening a document and revealing a folder
 * all go through the replaceable Outside functions.
 */
#include "DownloadPanel.h"

#include "Application.h"
#include "Bracklin.h"
#include "CToolTipProviderRequest.h"
#include "CtrlStyle.h"
#include "DownloadFileAggregate.h"
#include "DownloadManager.h"
#include "DownloadNames.h"
#include "DownloadPackage.h"
#include "FileDialog.h"
#include "FileDownloader.h"
#include "VFileManager.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "VPath.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VString;
namespace fs = std::filesystem;

V_IMPLEMENT_CLASS(DownloadPanel, VCtrl::CtrlPanel)

namespace {

DownloadPanel::Outside RealOutside()
{
    DownloadPanel::Outside outside;
    // The steady clock never runs backwards, so a change of the system time cannot upset the speed
    // samples.
    outside.clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    outside.start = [](const SString& program) {
        return Application::RunExternalProcessAsync(program.CString(), std::vector<SString>());
    };
    outside.open = [](const SString& document) { VCtrl::FileDialog::OpenFileOnPath(document); };
    outside.reveal = [](const SString& folder) { VCtrl::FileDialog::NavigateToItemInFileBrowser(folder); };
    return outside;
}

template <class... Args>
VString Format(const char* format, Args... args)
{
    // snprintf cuts longer text at 1023 characters and still ends it with a zero. Strings must be
    // passed as const char*.
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return VString(text);
}

bool HasExtension(const SString& path, const char* extension)
{
    return VFoundation::VPath::GetPathExtension(path).IsEqualCaseInsensitive(extension);
}

void SetText(VCtrl::CtrlLabel* label, const VString& text)
{
    // The ticks call this again and again, so a label is touched only when its text really
    // differs. A label the skin did not supply is ignored.
    if (label && SString(label->StringValue()) != SString(text)) label->SetValue(text);
}

// Compares whole components, not characters: "/a/bc" is not inside "/a/b", though the text begins
// alike. The folder itself does not count as inside, because nothing of the path is left after the
// loop.
bool Inside(const fs::path& folder, const fs::path& path)
{
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p) return false;
    return p != path.end();
}

} // namespace

bool DownloadPanel::Ask(const std::string& question)
{
    // Any answer but yes counts as no.
    return VCtrl::FileDialog::DialogYesNo(question.c_str()) == VCtrl::FileDialog::kYes;
}

// One set of functions shared by all panels, made on first use. It is returned by reference, so a
// caller can replace single functions; ResetOutside puts the real ones back.
DownloadPanel::Outside& DownloadPanel::GetOutside()
{
    static Outside outside = RealOutside();
    return outside;
}

void DownloadPanel::ResetOutside()
{
    GetOutside() = RealOutside();
}

DownloadPanel::DownloadPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    // The controls are connected before the timer starts, so the first tick already finds them.
    LoadSkin();
    StartTimerCallbacks();
}

DownloadPanel::~DownloadPanel()
{
    StopTimerCallbacks();
}

void DownloadPanel::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("DownloadPanel.skin"), true, true, false, false);
    Connect(&m_progressBar, "ProgressBar", 0, nullptr);
    Connect(&m_statsLabel, "StatsLabel", 0, nullptr);
    Connect(&m_nameLabel, "ProductName", 0, nullptr);
    Connect(&m_runButton, "Run", [this](const VCtrl::CtrlEvent&) { HandlePauseButtonEvent(); }, this, 0);
    Connect(&m_clearButton, "Clear", [this](const VCtrl::CtrlEvent&) { PromptAndRemoveDownload(); }, this, 0);
    Connect(&m_revealButton, "Reveal", [this](const VCtrl::CtrlEvent&) { Reveal(); }, this, 0);
    Connect(&m_buttonPanel, "ButtonPanel", 0, nullptr);
    if (m_progressBar) m_progressBar->SetValue(0.0f);
    SetText(m_statsLabel, VString("Checking status of files already downloaded..."));
    SetText(m_nameLabel, VString(""));
    StartSample();
}

void DownloadPanel::Initialize(DownloadAggregate* aggregate)
{
    // The panel holds a reference, so the aggregate outlives its removal from the manager's list
    // for as long as the row shows it. Until this is set, ticks and buttons do nothing.
    m_aggregate = VFoundation::VObjectRef<DownloadAggregate>(aggregate);
    Invalidate();
}

void DownloadPanel::StartSample()
{
    m_sampling = true;
    m_sampleStart = GetOutside().clock();
}

void DownloadPanel::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, VCtrl::TRect<int>&)
{
    const VCtrl::Ctrl* control = request.GetCtrl();
    if (!control) return;
    // The run button's text follows the state of the download, so it is the one ATC_Tick stored
    // last.
    if (control == m_runButton) text = VString(m_runToolTip);
    else if (control == m_clearButton) text = VString("Remove download");
    else if (control == m_revealButton) text = VString("Show downloaded file");
}

// Each job weighs the same, whatever its size. With 4 jobs, 1 complete and 1 running at 50
// percent, a job is worth 25: 25 + 12.5 = 37.5, returned as 0.375.
float DownloadPanel::Progress(DownloadAggregate& aggregate)
{
    const uint32_t jobs = aggregate.GetJobCount();
    // No jobs counts as complete, which also avoids dividing by zero.
    if (jobs == 0) return 1.0f;
    const float perFile = 100.0f / float(jobs);
    float progress = float(aggregate.GetNumberOfCompletedDownloads()) * perFile;
    for (const auto& running : aggregate.GetRunningDownloadsStatus(true))
        progress += float(running.percent) / 100.0f * perFile;
    return progress / 100.0f;
}

// Adds up the regular files below the folder, leaving out symbolic links. An error in the walk,
// such as a missing folder, ends it with the sum so far; a file whose size cannot be read is left
// out alone.
uint64_t DownloadPanel::FolderSize(const std::string& folder)
{
    uint64_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError))
        {
            const uintmax_t size = it->file_size(sizeError);
            if (!sizeError) total += size;
        }
    }
    return total;
}

// Measures the speed as growth between two samples. A single file asks the aggregate for its
// bytes, while a package sums up its folder on disk. Between samples the label's present text is
// returned unchanged, so the folder is not walked on every tick.
VString DownloadPanel::SpeedLine(const VString& bytesText)
{
    const bool single = dynamic_cast<DownloadFileAggregate*>(m_aggregate.get()) != nullptr;
    const double interval = single ? kFileSampleSeconds : kPackageSampleSeconds;
    if (m_sampling && GetOutside().clock() - m_sampleStart < interval) return m_statsLabel ? m_statsLabel->StringValue() : VString();
    StopSample();
    const uint64_t current = single ? uint64_t(std::max<int64_t>(0, m_aggregate->GetAmountDownloadedInBytes()))
                                    : FolderSize(m_aggregate->GetDestinationFolder().StdString());
    // The growth since the previous sample, whose size is then replaced. The new sample starts
    // only after the folder has been measured, so the time of the walk is not part of the next
    // interval.
    const uint64_t delta = current - m_lastSize;
    m_lastSize = current;
    StartSample();
    const std::string bytes = SString(bytesText).StdString();
    // No growth means no speed, and the division below would be by zero.
    if (delta == 0)
        return single ? VString("Download starting...")
                      : Format("Downloaded: %s | Time remaining: Unknown... | Download speed: ?", bytes.c_str());
    const double total = double(m_aggregate->GetTotalSizeInBytesOfPIDGroup());
    // With an interval of 2 seconds, 1,000,000 bytes gained and 10,000,000 left, this gives 10 * 2
    // = 20 seconds and a speed of 500 KB/sec. A download beyond its stated total shows 0 seconds
    // instead of a negative time.
    const double remaining = std::max(0.0, (total - double(current)) / double(delta) * interval);
    const std::string time = SString(GUIHelper::ConvertTimeToString(remaining)).StdString();
    return Format("Downloaded: %s | Time remaining: %s | Download speed: %d KB/sec", bytes.c_str(), time.c_str(),
                  int(double(delta) / interval / 1000.0));
}

// Chooses exactly one state per tick, and the order of the tests decides when several hold:
// deletion wins over completion, completion over errors, errors over a pause. Only the last
// branch, with transfers under way, measures the speed; the others stop the sample so that idle
// time does not enter the next one.
void DownloadPanel::ATC_Tick()
{
    if (!m_aggregate) return;
    DownloadAggregate& aggregate = *m_aggregate;
    const VString bytesText =
        GUIHelper::ConvertBytesToString(double(aggregate.GetAmountDownloadedInBytes()),
                                        double(std::max<int64_t>(0, aggregate.GetTotalSizeInBytesOfPIDGroup())));
    const std::string bytes = SString(bytesText).StdString();
    std::string name = aggregate.GetDescription().StdString();
    VString stats;
    float progress = Progress(aggregate);
    const char* style = "RunButtonStyle";
    const char* tip = "Run";
    bool reveal = false;
    bool enabled = true;

    if (aggregate.IsMarkedForDeletion())
    {
        // The buttons stay disabled from here on, so the user cannot pause or remove the download
        // again while it goes.
        name += " (Removing package, please wait...)";
        enabled = false;
        StopSample();
    }
    else if (aggregate.AreAllDownloadsComplete())
    {
        name += " (100%. Please run the installer by clicking the \"play\" button.)";
        stats = Format("Downloaded: %s", bytes.c_str());
        progress = 1.0f;
        tip = "Run installer";
        reveal = true;
        StopSample();
        // A package file fetched by URL is itself a package: it starts through
        // the manager's package road, and this row goes.
        if (Bracklin::Exists()) Bracklin::GetBracklin()->GetDownloadManager()->OpenFetchedPackage(aggregate);
    }
    else if (aggregate.AreThereAbortedDownloads())
    {
        name += " (With errors)";
        stats = Format("Downloaded: %s | %d files failed to download properly", bytes.c_str(),
                       int(aggregate.GetNumberOfAbortedDownloads()));
        // The bar is shown full although files are missing; the name and the count of failed files
        // tell the difference.
        progress = 1.0f;
        reveal = true;
        StopSample();
    }
    else if (aggregate.IsPaused())
    {
        name += " (Paused)";
        stats = Format("Downloaded: %s | Time remaining: Unknown...", bytes.c_str());
        StopSample();
    }
    else if (aggregate.IsScanningCRCs())
    {
        stats = VString("Checking status of files already downloaded...");
        style = "PauseButtonStyle";
        tip = "Pause";
        StopSample();
    }
    else if (aggregate.GetRunningDownloadsStatus(true).empty())
    {
        // Neither paused nor checking, yet no transfer is running: the jobs wait for the manager
        // to hand them out.
        stats = VString("In queue...");
        style = "PauseButtonStyle";
        tip = "Pause";
        StopSample();
    }
    else
    {
        stats = SpeedLine(bytesText);
        style = "PauseButtonStyle";
        tip = "Pause";
    }

    if (m_buttonPanel) m_buttonPanel->SetEnabled(enabled);
    if (m_statsLabel) m_statsLabel->SetEnabled(enabled);
    if (m_progressBar)
    {
        m_progressBar->SetEnabled(enabled);
        m_progressBar->SetValue(progress);
    }
    SetText(m_nameLabel, VString(name.c_str()));
    SetText(m_statsLabel, stats);
    // The style is looked up and set only when it changes. The name is remembered even when the
    // lookup finds nothing, so a missing style is not searched for on every tick.
    if (m_runButton && m_runStyleName != style)
    {
        if (auto found = VCtrl::CtrlStyle::FindStyleWithName(SString(style))) m_runButton->SetStyle(found);
        m_runButton->SetText(SString(std::string(style) == "PauseButtonStyle" ? "Pause" : "Run"));
        m_runStyleName = style;
    }
    m_runToolTip = SString(tip);
    if (m_revealButton) m_revealButton->SetEnabled(reveal);
    Invalidate();
}

void DownloadPanel::Reveal() const
{
    if (m_aggregate && !m_aggregate->GetDestinationFolder().IsEmpty())
        GetOutside().reveal(m_aggregate->GetDestinationFolder());
}

// One button with three meanings: it runs a complete download, offers to retry one with failed
// files, and otherwise switches the pause. Completion is tested first, as in ATC_Tick, so the
// click does what the row shows.
void DownloadPanel::HandlePauseButtonEvent()
{
    if (!m_aggregate) return;
    if (m_aggregate->AreAllDownloadsComplete()) return RunInstaller();
    if (!m_aggregate->AreThereAbortedDownloads()) return m_aggregate->ChangePauseState();
    // Written before the question, so the list of failures exists even if the user declines the
    // retry, and before a restart can change it.
    WriteErrorsLog();
    const std::string question =
        std::string("Some of the files have failed to download properly. This could have many causes, but some of the "
                    "most common are:\n\n") +
        " * You are not connected to the internet\n" + " * The download server may not be available\n" +
        " * The files may becoming corrupt in transit\n\n" + "Commonly, retrying the download will resolve the issues.\n" +
        "Please retry the download before you contact technical support, as this will be the first thing you are "
        "asked to do.\n" +
        "Alternatively, if you are having continual problems you can contact Vendrasil technical support, who may be "
        "able to offer alternatives\n" +
        "Would you like to retry the downloads now?";
    if (Ask(question)) m_aggregate->RestartFailedDownloads();
}

// Expects an aggregate; the button handler has checked it. A failure only means that there is no
// log or a shorter one, and the retry goes on.
void DownloadPanel::WriteErrorsLog() const
{
    // The package name comes from the network: one plain component, and the
    // list of failed addresses is the user's alone.
    if (!Paths::MakeLogFileFolder()) return;
    const std::string name = DownloadNames::PlainFileName(m_aggregate->GetPackageName().StdString() + "-Errors.log");
    const std::string path = Paths::GetLogFileFolder().StdString() + "/" + name;
    // O_TRUNC replaces the list of an earlier failure. O_NOFOLLOW makes the open fail if a
    // symbolic link stands at this name. The mode given here counts only for a new file, which is
    // why it is set again for an existing one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    const std::string text = m_aggregate->GetListOfFailedDownloads() + "\n";
    size_t written = 0;
    while (written < text.size())
    {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped. An
        // error or no progress ends it.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    ::close(fd);
}

// Returns the reason against running the installer, or an empty string when every check passed.
// The cheap comparisons come first, and the files are hashed only once the package itself is known
// to be unchanged.
std::string DownloadPanel::VerifyForRun(const DownloadAggregate& aggregate)
{
    if (dynamic_cast<const DownloadFileAggregate*>(&aggregate) || !aggregate.HasPackageBytes())
        return "a plain download has no check values";
    // The package read again must be the very one the download came from.
    std::ifstream in(aggregate.GetSource().StdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream neither good nor at its end.
    if (!in.good() && !in.eof()) return "the package file cannot be read";
    if (bytes != aggregate.GetPackageBytes()) return "the package file changed";
    // Reading a package appends its folder name to the location given, so the parent goes in here:
    // for "/D/Suite" it is "/D", and the result must be "/D/Suite" again.
    SString location = aggregate.GetDestinationFolder();
    VFoundation::VPath::DeleteLastPathComponent(location);
    DownloadPackage package;
    if (!ReadDownloadPackage(aggregate.GetSource(), location, package, [](const char*) {}))
        return "the package file cannot be read";
    if (package.packageFolder != aggregate.GetDestinationFolder()) return "the package folder differs";
    if (package.files.empty()) return "the package lists no files";
    std::error_code error;
    const fs::path folder = fs::canonical(package.packageFolder.StdString(), error);
    if (error) return "the package folder is missing";
    const fs::path exe = fs::path(aggregate.GetExecutablePath().StdString()).lexically_normal();
    bool exeListed = false;
    for (const DownloadPackageFile& file : package.files)
    {
        // Without both values a file could not be told from a changed one, so a single such entry
        // refuses the whole package.
        if (file.checks.sha256.empty() || !file.checks.hasSize) return "a file has no SHA-256 and size";
        if (VInternet::FileDownloader::CheckFile(file.localPath, file.checks) !=
            VInternet::FileDownloader::CheckResult::kMatches)
            return "a file differs from the package";
        // Both paths are normalised, so different spellings of one path still match. A package
        // without an installer path has its folder as the executable, which matches no file and is
        // refused below.
        if (fs::path(file.localPath.StdString()).lexically_normal() == exe) exeListed = true;
    }
    if (!exeListed) return "the installer is not one of the package's files";
    struct stat info{};
    // lstat does not follow links, so a symbolic link in the installer's place is refused even if
    // it leads to a regular file.
    if (::lstat(exe.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "the installer is no regular file";
    // The test above sees only the last component. Resolving the path also uncovers a linked
    // folder on the way that leads out of the package folder.
    const fs::path real = fs::canonical(exe, error);
    if (error || !Inside(folder, real)) return "the installer lies outside the package folder";
    return std::string();
}

// Whatever cannot be run ends in showing the folder, so the click always has some answer for a
// download with a destination. The caller has checked that there is an aggregate.
void DownloadPanel::RunInstaller()
{
    const SString path = m_aggregate->GetExecutablePath();
    if (path.IsEmpty() || !VFoundation::VFileManager::ExistsAtPath(path)) return Reveal();
    // Comes before the verification, because a fetched package file is a plain download and would
    // be refused there.
    if (HasExtension(path, "qvfdownload"))
    {
        // The package's own row then runs its installer.
        if (Bracklin::Exists()) Bracklin::GetBracklin()->GetDownloadManager()->OpenFetchedPackage(*m_aggregate);
        return;
    }
    // The reason only decides whether to go on; the user gets one fixed text for all of them.
    const std::string why = VerifyForRun(*m_aggregate);
    if (!why.empty())
    {
        Reveal();
        VCtrl::FileDialog::AlertBox(kUnverifiedText);
        return;
    }
    // Archives and disk images are opened as documents, so they need no execute permission.
    if (HasExtension(path, "zip") || HasExtension(path, "dmg")) return GetOutside().open(path);
    // The file must be executable before it can be started. A result of 0 from start is treated as
    // a failure.
    if (::chmod(path.CString(), 0755) != 0 || GetOutside().start(path) == 0) Reveal();
}

// Asks as much as there is to lose: nothing for a complete download, one question after errors,
// two while it is in progress. The download is only marked here; the manager removes it once its
// jobs are done.
void DownloadPanel::PromptAndRemoveDownload()
{
    if (!m_aggregate) return;
    if (m_aggregate->AreAllDownloadsComplete()) return m_aggregate->MarkForDeletion(false);
    if (m_aggregate->AreThereAbortedDownloads())
    {
        if (Ask("Some downloads had problems. Are you sure you wish to remove this download package?"))
            m_aggregate->MarkForDeletion(false);
        return;
    }
    if (!Ask("This download is still in progress. Are you sure you wish to remove this download package?")) return;
    // The second answer does not cancel the removal. It only decides the flag handed on, which is
    // false in the other cases, where the user is not asked about the data.
    m_aggregate->MarkForDeletion(Ask("Do you want to delete the data that has already been downloaded?"));
}
