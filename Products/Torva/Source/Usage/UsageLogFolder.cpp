/*
 * Picks the name of a new message log, deletes old logs and queues the others for upload. Deletion
 * and upload both start from ListOwnLogs, which vets the folder and its entries and returns an
 * open descriptor with the list. A set of claimed paths, shared by the whole process behind one
 * mutex, keeps both off files an instance holds. Callers collect the claims they gained in a
 * vector and give them back through ReleaseClaims.
 */
#include "UsageLogFolder.h"

#include "PlatformHTTP.h"
#include "VFileManager.h"
#include "VLog.h"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>

using VFoundation::SString;

namespace {
std::atomic<UsageLogFolder::Clock> g_clock {nullptr};

std::mutex& ClaimsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Use the set only while holding ClaimsMutex; this accessor does not lock.
std::set<std::string>& Claims()
{
    static std::set<std::string> claims;
    return claims;
}

// A file we may delete or send: a regular file of ours with no other name,
// so neither a link nor a hard link to someone's private file passes.
bool IsOwnPlainFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

} // namespace

UsageLogFolder::UsageLogFolder(const SString& folder, const SString& prefix, const SString& marker)
    : m_folderPath(folder), m_filePrefix(prefix), m_uploadedMarker(marker)
{
}

// On success the caller owns the descriptor in folder and must close it, even when the list is
// empty. On failure folder is -1 and nothing stays open.
std::vector<UsageLogFolder::LogFile> UsageLogFolder::ListOwnLogs(int& folder) const
{
    std::vector<LogFile> logs;
    folder = -1;
    if (m_folderPath.IsEmpty() || m_filePrefix.IsEmpty()) return logs;
    const int fd = open(m_folderPath.CString(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return logs;
    // The checks read the open descriptor, not the path, so they describe the very folder that is
    // listed below. Mode 0755 passes because 0755 & 0022 is 0; 0775 leaves 0020 and is refused.
    struct stat st {};
    // Anyone else who can write here could swap a name between our look and
    // our use.
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0022) != 0)
    {
        VFoundation::VLog::Trace("The message log folder %s is not private: left alone\n", m_folderPath.CString());
        close(fd);
        return logs;
    }
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // fd survives for the caller.
    const int listing = dup(fd);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir)
    {
        if (listing >= 0) close(listing);
        close(fd);
        return logs;
    }
    const std::string prefix = m_filePrefix.StdString();
    std::string base = m_folderPath.StdString();
    if (base.empty() || base.back() != '/') base += '/';
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        // A name shorter than the prefix compares unequal here, so it needs no length check.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat file {};
        if (fstatat(fd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnPlainFile(file)) continue;
        logs.push_back({name, base + name, static_cast<int64_t>(file.st_mtim.tv_sec)});
    }
    closedir(dir);
    // Oldest name first, so the upload order does not follow the directory's.
    std::sort(logs.begin(), logs.end(), [](const LogFile& a, const LogFile& b) { return a.name < b.name; });
    folder = fd;
    return logs;
}

void UsageLogFolder::DeleteOldUsageLogs(const VFoundation::VDate& cutOff) const
{
    // Claims are looked up by full path, but the removal goes by name relative to the vetted
    // folder. A file modified exactly at the cut-off stays, as does one whose unlinkat fails.
    int folder = -1;
    const std::vector<LogFile> logs = ListOwnLogs(folder);
    for (const LogFile& log : logs)
        if (log.modified < cutOff.Seconds() && !IsClaimed(log.path))
            unlinkat(folder, log.name.c_str(), 0); // the name itself, never what it might point to
    if (folder >= 0) close(folder);
}

VFoundation::VObjectRef<VInternet::MultiFileUploadJob>
UsageLogFolder::PostUsageLogsToServer(VFoundation::VJobServer& server, VFoundation::IVJobDelegate* observer,
                                      const SString& url, bool verbose, std::vector<std::string>& claimed) const
{
    auto job = VFoundation::MakeRef<VInternet::MultiFileUploadJob>(observer);
    VInternet::CurlClient::TransferConfig config;
    config.reportProgress = true;
    config.lowSpeedLimit = 0;
    config.lowSpeedTime = 0;
    config.ipv4Only = true;
    config.verbose = verbose;
    job->SetTransferConfig(config);

    int folder = -1;
    const std::vector<LogFile> logs = ListOwnLogs(folder);
    if (folder >= 0) close(folder);
    const std::string marker = m_uploadedMarker.StdString();
    for (const LogFile& log : logs)
    {
        // Every string contains the empty one, so without the first test an empty marker would
        // skip all files.
        if (!marker.empty() && log.name.find(marker) != std::string::npos) continue;
        // Another instance's live log, or a file its job is sending.
        if (!ClaimPath(log.path)) continue;
        claimed.push_back(log.path);
        // The dot must come after the last slash to count as an extension. With the marker
        // ".uploaded", "/logs/a.txt" becomes "/logs/a.uploaded.txt", while "/my.logs/a" becomes
        // "/my.logs/a.uploaded".
        const size_t dot = log.path.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > log.path.rfind('/');
        const std::string newPath = hasExtension
                                        ? log.path.substr(0, dot) + marker + "." + log.path.substr(dot + 1)
                                        : log.path + marker;
        job->AddUpload({SString(log.path), url, SString(newPath)});
    }
    if (job->CountUploads() == 0 || !server.AddJobBlocking(job, true))
    {
        // With no job to send them, the files must be free again for a later upload or deletion.
        // This drops everything in the vector, including paths it held before the call.
        ReleaseClaims(claimed);
        return {};
    }
    return job;
}

void UsageLogFolder::SetClock(Clock clock) { g_clock.store(clock, std::memory_order_release); }

SString UsageLogFolder::ChooseLogFile(bool create, std::vector<std::string>& claimed) const
{
    char when[64] = {};
    const Clock clock = g_clock.load(std::memory_order_acquire);
    const std::time_t now = clock ? clock() : std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y%m%d-%H:%M:%S", &local);
    const SString base(m_filePrefix.StdString() + when);
    // A second process may take the same free name at the same moment: the
    // exclusive create decides, and the loser looks again.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const SString path =
            VFoundation::VFileManager::GetUniqueFilename(m_folderPath, base, "", "txt", 9999, true, "_", "_");
        if (path.IsEmpty()) return path;
        if (create)
        {
            const int fd = open(path.CString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            // Only a name taken since the lookup is worth another round. After any other open
            // error the path is still claimed and returned.
            if (fd < 0 && errno == EEXIST) continue;
            if (fd >= 0) close(fd);
        }
        // Recorded only when this call made the claim, so releasing the vector later cannot drop a
        // claim someone else holds.
        if (ClaimPath(path.StdString())) claimed.push_back(path.StdString());
        return path;
    }
    return SString();
}

bool UsageLogFolder::IsPermittedUploadAddress(const SString& url)
{
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool permitted = false;
    // Both start as null because the chain below may stop before filling them, and curl_free
    // ignores null. An address without a scheme fails to parse, as no flag lets curl assume one.
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.CString(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
    {
        const std::string kind = scheme;
        permitted = kind == "https" || (kind == "http" && VFoundation::Platform::HTTPTransportPolicy::IsLoopbackHost(host));
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return permitted;
}

// The test and the insertion happen under one lock, so of two threads claiming the same path just
// one gets true.
bool UsageLogFolder::ClaimPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(ClaimsMutex());
    return Claims().insert(path).second;
}

// Erasing an absent path does nothing, and the vector ends up empty, so a second call is harmless.
void UsageLogFolder::ReleaseClaims(std::vector<std::string>& claimed)
{
    std::lock_guard<std::mutex> lock(ClaimsMutex());
    for (const std::string& path : claimed) Claims().erase(path);
    claimed.clear();
}

bool UsageLogFolder::IsClaimed(const std::string& path)
{
    std::lock_guard<std::mutex> lock(ClaimsMutex());
    return Claims().count(path) != 0;
}
