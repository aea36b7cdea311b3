#include "DownloadManager.h"

#include "Bracklin.h"
#include "DownloadFileAggregate.h"
#include "DownloadNames.h"
#include "LogFile.h"
#include "Paths.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VPath.h"
#include "VRegistry.h"
#include "VThread.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VFileManager;
using VFoundation::VObjectRef;

namespace {

constexpr unsigned short kPrivateFolderMode = 0700;
constexpr mode_t kSavedCopyMode = 0600;
const char kPackageExtension[] = "qvfdownload";
const char kURLRecordExtension[] = "partdl";
const char kUpdatePackageName[] = "versionDownload";
const char kDownloadingPrefix[] = "Downloading ";

void Log(const std::string& line)
{
    if (Bracklin::Exists())
        if (LogFile* log = Bracklin::GetBracklin()->GetLogFile()) log->AddStringToLogFile(line.c_str());
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Extension(const SString& path)
{
    return VFoundation::VPath::GetPathExtension(path).StdString();
}

SString Joined(const SString& folder, const std::string& name)
{
    SString path = folder;
    VFoundation::VPath::AppendPathComponent(path, SString(name.c_str()));
    return path;
}

// The folder's plain files (no hidden entry, links not followed), by name.
std::vector<SString> FilesIn(const SString& folder)
{
    std::vector<SString> paths;
    VObjectRef<VFileManager::FileInfoArray> files =
        VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, true, true, true, false);
    if (!files) return paths;
    for (uint64_t i = 0; i < files->Count(); ++i)
        if (const VFoundation::VFileInfo* info = files->ObjectPtrAtIndex(i))
            if (!info->isDirectory) paths.push_back(info->filename);
    return paths;
}

// Replaces the file with bytes, readable by the user alone; never through a link.
void WritePrivateFile(const SString& path, const std::string& bytes)
{
    const std::string temporary = path.StdString() + ".saving";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kSavedCopyMode);
    if (fd < 0) return;
    ::fchmod(fd, kSavedCopyMode);
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool whole = written == bytes.size();
    ::close(fd);
    if (!whole || ::rename(temporary.c_str(), path.CString()) != 0) ::unlink(temporary.c_str());
}

bool ReadSmallFile(const SString& path, size_t most, std::string& bytes)
{
    const int fd = ::open(path.CString(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > most) break;
    }
    ::close(fd);
    if (bytes.size() > most) bytes.resize(most);
    return true;
}

void Trash(const SString& path)
{
    VFileManager::RemoveFileAtPath(path, true);
}

SString StatePath(const SString& savedCopy)
{
    return SString((savedCopy.StdString() + "." + DownloadManager::kSavedStateExtension).c_str());
}

// The state saved beside a copy; the file goes.
std::string TakeSavedState(const SString& savedCopy)
{
    const SString path = StatePath(savedCopy);
    std::string text;
    if (!ReadSmallFile(path, 1024 * 1024, text)) return std::string();
    ::unlink(path.CString());
    return text;
}

} // namespace

DownloadManager::DownloadManager()
{
    const int32_t value = Bracklin::Settings().ReadIntegerForKey(kConcurrentDownloadsKey, 4);
    // Compared as unsigned: a negative value gives the most servers.
    unsigned count = static_cast<unsigned>(value) >= 2u ? static_cast<unsigned>(value) : 1u;
    if (count > kMostServers) count = kMostServers;
    for (unsigned i = 1; i <= count; ++i)
    {
        const std::string name = "DownloadServer_" + std::to_string(i);
        auto server = VFoundation::MakeRef<VFoundation::VJobServer>(name.c_str(), kServerRingSlots, 1u);
        server->SetPriority(VFoundation::VThread::kHighestPriority);
        server->StartServer();
        m_servers.push_back(server);
    }
}

DownloadManager::~DownloadManager()
{
    SaveJobs();
    for (VObjectRef<VFoundation::VJobServer>& server : m_servers)
    {
        server->ClearPendingJobs();
        server->KillAllJobs();
        VFoundation::VThread::Sleep(100);
        server->StopServer();
        server = {};
    }
    m_servers.clear();
    m_downloads.clear();
    m_retired.clear();
}

void DownloadManager::StartNewDownloads(const SString& source, const SString& folder, const SString& fileName)
{
    const std::string shown = DownloadNames::Printable(source.StdString());
    for (const VObjectRef<DownloadAggregate>& download : m_downloads)
    {
        if (download->GetSource().StdString() != source.StdString()) continue;
        Log("Ignoring download request for data on path " + shown + " because it already exists on the list.");
        return;
    }
    Log("Downloading data on path " + shown + " to " + DownloadNames::Printable(folder.StdString()));
    VObjectRef<DownloadAggregate> download;
    if (Lower(Extension(source)) == kPackageExtension && source.StdString().compare(0, 4, "http") != 0)
        download = VFoundation::MakeRef<DownloadAggregate>(source, folder);
    else if (DownloadNames::IsAcceptedDownloadURL(source.StdString()))
        download = VObjectRef<DownloadAggregate>(VFoundation::MakeRef<DownloadFileAggregate>(source, folder, fileName));
    else
    {
        Log("Refusing the download of " + shown + ": only https addresses are fetched");
        return;
    }
    m_downloads.push_back(download);
    SaveJobs();
}

void DownloadManager::Retire(size_t index)
{
    VObjectRef<DownloadAggregate> download = m_downloads[index];
    m_downloads.erase(m_downloads.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase_if(m_savedStates, [&download](const auto& saved) { return saved.first == download.get(); });
    download->ReleaseJobs();
    m_retired.push_back(download);
}

bool DownloadManager::OpenFetchedPackage(DownloadAggregate& download)
{
    if (!dynamic_cast<DownloadFileAggregate*>(&download) || download.IsMarkedForDeletion() ||
        !download.AreAllDownloadsComplete() || Lower(Extension(download.GetExecutablePath())) != kPackageExtension)
        return false;
    // Kept: the list grows below.
    const SString path = download.GetExecutablePath();
    StartNewDownloads(path, Paths::GetDownloadsPath(), SString());
    download.MarkForDeletion(false);
    return true;
}

void DownloadManager::UpdateJobs()
{
    for (size_t i = m_downloads.size(); i-- > 0;)
    {
        DownloadAggregate& download = *m_downloads[i];
        if (!download.IsMarkedForDeletion()) continue;
        const bool finished = download.AreAllDownloadJobsFinished();
        Log(std::string("Job is marked for deletion, ") + (finished ? "all jobs complete" : "waiting on jobs to finish"));
        if (!finished) continue;
        if (download.DeletesDataOnRemoval())
        {
            download.DeleteDownloadedData();
            DeleteDownloadSourceFile(download);
        }
        Retire(i);
    }
    // Whenever it completed: a package that arrived between two looks of
    // the panel is opened all the same.
    for (size_t i = 0; i < m_downloads.size(); ++i)
    {
        VObjectRef<DownloadAggregate> download = m_downloads[i];
        OpenFetchedPackage(*download);
    }
    bool changed = false;
    for (const VObjectRef<DownloadAggregate>& download : m_downloads)
    {
        if (!download->HasPackageBytes()) continue;
        const auto saved = std::find_if(m_savedStates.begin(), m_savedStates.end(),
                                        [&download](const auto& entry) { return entry.first == download.get(); });
        // A complete download keeps no state.
        const std::string text = download->AreAllDownloadsComplete() ? std::string() : download->SavedStateText();
        if (saved == m_savedStates.end() ? !text.empty() : saved->second != text)
        {
            changed = true;
            break;
        }
    }
    if (changed) SaveJobs();
    if (m_downloads.empty() || m_held) return;
    VFoundation::VJobServer* idle = nullptr;
    for (const VObjectRef<VFoundation::VJobServer>& server : m_servers)
        if (server->CountJobs() == 0)
        {
            idle = server.get();
            break;
        }
    if (!idle) return;
    DownloadAggregate* chosen = nullptr;
    unsigned fewest = 0;
    for (const VObjectRef<DownloadAggregate>& download : m_downloads)
    {
        if (download->IsPaused() || download->IsMarkedForDeletion() || download->AreAllDownloadsComplete()) continue;
        // Running files or failed ones waiting for a retry hold back no other download.
        if (download->GetNumberOfPendingDownloads() == 0) continue;
        const unsigned active = download->GetNumberOfActiveDownloads();
        if (!chosen || active < fewest)
        {
            chosen = download.get();
            fewest = active;
        }
    }
    if (chosen) chosen->AddJobToServer(*idle);
}

std::string DownloadManager::SavedCopyName(const DownloadAggregate& download)
{
    const std::string packageName = download.GetPackageName().StdString();
    if (packageName == kUpdatePackageName)
    {
        std::string description = download.GetDescription().StdString();
        if (description.compare(0, sizeof kDownloadingPrefix - 1, kDownloadingPrefix) == 0)
            description.erase(0, sizeof kDownloadingPrefix - 1);
        return DownloadNames::PlainFileName(description + "." + kURLRecordExtension);
    }
    // A URL download's bytes are its resume record, read back as one.
    const char* extension =
        dynamic_cast<const DownloadFileAggregate*>(&download) ? kURLRecordExtension : kPackageExtension;
    return DownloadNames::PlainFileName(packageName + "." + extension);
}

void DownloadManager::SaveJobs()
{
    const SString folder = Paths::GetRunningDownloadsPath();
    if (folder.IsEmpty()) return;
    if (!VFileManager::DirectoryExistsAtPath(folder))
        VFileManager::CreateFullDirectoryAtPathWithAttributes(folder, kPrivateFolderMode);
    ::chmod(folder.CString(), kPrivateFolderMode);
    m_savedStates.clear();
    for (const VObjectRef<DownloadAggregate>& download : m_downloads)
    {
        if (!download->HasPackageBytes()) continue;
        const SString copy = Joined(folder, SavedCopyName(*download));
        if (download->AreAllDownloadsComplete())
        {
            ::unlink(StatePath(copy).CString());
            continue;
        }
        WritePrivateFile(copy, download->GetPackageBytes());
        const std::string state = download->SavedStateText();
        const SString statePath = StatePath(copy);
        if (state.empty()) ::unlink(statePath.CString());
        else WritePrivateFile(statePath, state);
        m_savedStates.emplace_back(download.get(), state);
    }
}

void DownloadManager::DeleteDownloadSourceFile(const DownloadAggregate& download)
{
    const SString path = Joined(Paths::GetRunningDownloadsPath(), SavedCopyName(download));
    if (VFileManager::FileExistsAtPath(path)) Trash(path);
    ::unlink(StatePath(path).CString());
}

void DownloadManager::LoadJobs()
{
    while (!m_downloads.empty()) Retire(m_downloads.size() - 1);
    const SString running = Paths::GetRunningDownloadsPath();
    const SString downloads = Paths::GetDownloadsPath();
    const std::vector<SString> saved = FilesIn(running);
    for (const SString& path : saved)
    {
        if (Lower(Extension(path)) != kPackageExtension) continue;
        // Read first: the start saves the copies anew.
        const std::string state = TakeSavedState(path);
        StartNewDownloads(path, downloads, SString());
        RestoreState(path, state);
        Trash(path);
    }
    for (const SString& path : saved)
    {
        if (Extension(path) != kURLRecordExtension) continue;
        std::string record;
        if (ReadSmallFile(path, 64 * 1024, record))
        {
            std::vector<std::string> lines;
            std::istringstream in(record);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            const std::string url = lines.empty() ? std::string() : lines[0];
            const std::string name = lines.size() > 2 ? lines[2] : std::string();
            if (!url.empty())
            {
                const std::string state = TakeSavedState(path);
                StartNewDownloads(SString(url.c_str()), downloads, SString(name.c_str()));
                RestoreState(SString(url.c_str()), state);
            }
        }
        Trash(path);
    }
    // The states were read with their copies; any left belong to nothing.
    for (const SString& path : saved)
        if (Extension(path) == kSavedStateExtension) ::unlink(path.CString());
    LoadScrapedURLs();
    // The last copy moved to the Trash above is written anew.
    SaveJobs();
}

void DownloadManager::RestoreState(const SString& source, const std::string& text)
{
    if (text.empty()) return;
    if (VObjectRef<DownloadAggregate> download = GetDownloadsWithPID(source))
    {
        download->RestoreSavedState(text);
        if (download->IsPaused()) Log("Keeping the download " + DownloadNames::Printable(source.StdString()) + " paused");
    }
}

void DownloadManager::LoadScrapedURLs()
{
    const SString inbox = Paths::GetScrapeDownloadsPath();
    if (!VFileManager::DirectoryExistsAtPath(inbox)) return;
    VObjectRef<VFileManager::FileInfoArray> files =
        VFileManager::DirectoryContentsAtPathRecursive(inbox.CString(), "scrape", false);
    if (!files) return;
    const SString downloads = Paths::GetDownloadsPath();
    for (uint64_t i = 0; i < files->Count(); ++i)
    {
        const VFoundation::VFileInfo* info = files->ObjectPtrAtIndex(i);
        if (!info) continue;
        const SString& path = info->filename;
        const std::string shown = DownloadNames::Printable(path.StdString());
        // Nothing of ours writes the inbox: only small files of the user's
        // own are read, never through a link.
        const int fd = ::open(path.CString(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat facts{};
        if (fd < 0)
        {
            struct stat entry{};
            if (::lstat(path.CString(), &entry) == 0 && S_ISLNK(entry.st_mode))
            {
                Log("Ignoring the scrape file " + shown + ": it is a link");
                Trash(path);
            }
            continue; // a file that cannot be opened stays
        }
        std::string reason;
        if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) reason = "it is no plain file";
        else if (facts.st_uid != ::geteuid()) reason = "it belongs to another user";
        else if (facts.st_size > kMostScrapeBytes) reason = "it is larger than 4 KiB";
        std::string word;
        if (reason.empty())
        {
            std::string text;
            char buffer[kMostScrapeBytes];
            ssize_t n = 0;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < size_t(kMostScrapeBytes))
                text.append(buffer, static_cast<size_t>(n));
            std::istringstream in(text);
            in >> word;
            if (!DownloadNames::IsAcceptedDownloadURL(word)) reason = "its first word is no https address";
        }
        ::close(fd);
        if (reason.empty()) StartNewDownloads(SString(word.c_str()), downloads, SString());
        else Log("Ignoring the scrape file " + shown + ": " + reason);
        Trash(path);
    }
}

std::vector<SString> DownloadManager::GetAvailablePIDs() const
{
    std::vector<SString> ids;
    for (const VObjectRef<DownloadAggregate>& download : m_downloads)
    {
        const SString& source = download->GetSource();
        if (source.IsEmpty()) continue;
        if (std::none_of(ids.begin(), ids.end(),
                         [&source](const SString& id) { return id.StdString() == source.StdString(); }))
            ids.push_back(source);
    }
    return ids;
}

VObjectRef<DownloadAggregate> DownloadManager::GetDownloadsWithPID(const SString& id) const
{
    for (const VObjectRef<DownloadAggregate>& download : m_downloads)
        if (download->GetSource().StdString() == id.StdString()) return download;
    return {};
}

void DownloadManager::GetProgressForPids(const std::vector<SString>& ids, double& progress, int64_t& bytesDone,
                                         int64_t& bytesTotal, bool& indeterminate) const
{
    progress = 0.0;
    bytesDone = 0;
    bytesTotal = 0;
    indeterminate = false;
    if (ids.empty()) return;
    float sum = 0.0f;
    for (const SString& id : ids)
    {
        VObjectRef<DownloadAggregate> download = GetDownloadsWithPID(id);
        if (!download) continue;
        const std::vector<VInternet::CurlClient::ProgressInfo> running = download->GetRunningDownloadsStatus(false);
        if (download->IsScanningCRCs() && !running.empty()) indeterminate = true;
        const uint32_t count = download->GetJobCount();
        float share = 100.0f; // nothing to fetch counts as complete
        if (count > 0)
        {
            const float f = 100.0f / static_cast<float>(count);
            share = static_cast<float>(download->GetNumberOfCompletedDownloads()) * f;
            for (const VInternet::CurlClient::ProgressInfo& record : running)
                share += static_cast<float>(record.percent / 100.0 * f);
        }
        sum += share;
        bytesTotal += download->GetTotalSizeInBytesOfPIDGroup();
        bytesDone += download->GetAmountDownloadedInBytes();
    }
    progress = static_cast<double>(sum / static_cast<float>(ids.size()) / 100.0f);
}
