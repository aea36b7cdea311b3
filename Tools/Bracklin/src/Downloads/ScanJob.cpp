#include "ScanJob.h"

#include "DownloadPackage.h"
#include "FileDownloader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using VFoundation::SString;

V_IMPLEMENT_CLASS(ScanJob, VFoundation::VJob)

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The file manager's joining rule, so the texts match its listing's.
void AppendComponent(std::string& path, const char* name)
{
    if (!path.empty() && !IsSeparator(path.back()) && !IsSeparator(name[0])) path += '/';
    path += name;
}

// What the walk reads: the folders as the listing names them, and each
// file with the folder it lies in, in the listing's order.
struct Listing
{
    struct Entry
    {
        uint32_t folder;
        std::string name;
    };
    std::vector<std::string> folders;
    std::vector<Entry> entries;
};

// The folder's own files, then each sub-folder's in turn, in the order the
// file system gives them, as the file manager's recursive listing has them:
// names beginning with "." are left out, links are listed and not followed,
// and a folder that cannot be opened lists nothing. One directory stream at
// a time, and one system call per folder beyond reading it (none per file).
void ListFolder(const std::string& path, Listing& listing, const std::atomic<bool>& abort)
{
    if (abort.load(std::memory_order_relaxed)) return;
    DIR* directory = ::opendir(path.c_str());
    if (!directory) return;
    const auto index = static_cast<uint32_t>(listing.folders.size());
    listing.folders.push_back(path);
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(directory))
    {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN)
        {
            struct stat st {};
            isFolder = ::fstatat(::dirfd(directory), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
        {
            subfolders.push_back(path);
            AppendComponent(subfolders.back(), name);
        }
        else
            listing.entries.push_back({index, name});
    }
    ::closedir(directory);
    for (const std::string& subfolder : subfolders) ListFolder(subfolder, listing, abort);
}

} // namespace

ScanJob::ScanJob(VFoundation::IVJobDelegate* delegate, VFoundation::VClass* cls)
    : VJob(delegate, cls ? cls : ScanJob::TheClass())
{
}

void ScanJob::Initialize(const SString& folder, const SString& outputPath, const SString& webLocation,
                         const SString& description, const SString& folderName, const SString& exePathW64,
                         const SString& exePathW32, const SString& exePathMac)
{
    m_folder = folder;
    m_outputPath = outputPath;
    m_webLocation = webLocation;
    m_description = description;
    m_folderName = folderName;
    m_exePathW64 = exePathW64;
    m_exePathW32 = exePathW32;
    m_exePathMac = exePathMac;
    abortRequested.store(false);
    m_progress.store(0.0f);
}

SString ScanJob::RelativePath(const SString& folder, const SString& path)
{
    std::string text = path.StdString();
    const std::string& prefix = folder.StdString();
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    if (!text.empty() && text[0] == '/') text.erase(0, 1);
    if (!text.empty() && text[0] == '\\') text.erase(0, 1);
    for (char& c : text)
        if (c == '\\') c = '/';
    return SString(text);
}

bool ScanJob::DoJob()
{
    const std::string& root = m_folder.StdString();
    if (root.empty() || ::access(root.c_str(), R_OK | X_OK) != 0) return false;
    Listing listing;
    ListFolder(root, listing, abortRequested);
    if (listing.entries.empty()) return false;
    const float step = 1.0f / static_cast<float>(listing.entries.size());

    DownloadPackageContents contents;
    VInternet::FileMeasurer measurer;
    // Each folder is opened once for the run of its files.
    int folderFd = -1;
    uint32_t openFolder = UINT32_MAX;
    std::string path;
    bool aborted = false;
    for (const Listing::Entry& entry : listing.entries)
    {
        if (abortRequested.load())
        {
            aborted = true;
            break;
        }
        m_progress.store(m_progress.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
        if (entry.folder != openFolder)
        {
            if (folderFd >= 0) ::close(folderFd);
            folderFd = ::open(listing.folders[entry.folder].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            openFolder = entry.folder;
        }
        path = listing.folders[entry.folder];
        AppendComponent(path, entry.name.c_str());
        if (path.find(kFinderFileMark) != std::string::npos) continue;
        // A name the joining rule runs into its folder's is read by that text.
        const bool byPath = folderFd < 0 || IsSeparator(entry.name[0]);
        VInternet::FileChecks measured;
        if (!measurer.Measure(byPath ? AT_FDCWD : folderFd, byPath ? path.c_str() : entry.name.c_str(), measured))
            continue;
        auto file = VFoundation::MakeRef<FileStructure>(RelativePath(m_folder, SString(path)), measured.crc);
        file->SetSize(measured.size);
        file->SetSHA256(measured.sha256);
        contents.files.push_back(file);
        contents.downloadSize += static_cast<int64_t>(measured.size);
    }
    if (folderFd >= 0) ::close(folderFd);
    if (aborted) return false;
    contents.exePathW64 = RelativePath(m_folder, m_exePathW64);
    contents.exePathW32 = RelativePath(m_folder, m_exePathW32);
    contents.exePathMac = RelativePath(m_folder, m_exePathMac);
    contents.webLocation = m_webLocation;
    contents.userDescription = m_description;
    contents.downloadFolderName = m_folderName;
    if (abortRequested.load()) return false;
    return WriteDownloadPackage(m_outputPath, contents);
}
