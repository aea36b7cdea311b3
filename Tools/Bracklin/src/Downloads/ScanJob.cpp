#include "ScanJob.h"

#include "DownloadPackage.h"
#include "FileDownloader.h"
#include "VFileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

using VFoundation::SString;

V_IMPLEMENT_CLASS(ScanJob, VFoundation::VJob)

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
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
    // The file manager's recursive listing, by name, in its order.
    VFoundation::VFileManager::FileNames listing;
    if (!VFoundation::VFileManager::FileNamesAtPathRecursive(root.c_str(), false, listing, &abortRequested) ||
        listing.files.empty())
        return false;
    const float step = 1.0f / static_cast<float>(listing.files.size());

    DownloadPackageContents contents;
    VInternet::FileMeasurer measurer;
    // Each folder is opened once for the run of its files.
    int folderFd = -1;
    uint32_t openFolder = UINT32_MAX;
    bool aborted = false;
    for (const VFoundation::VFileManager::FileNames::File& entry : listing.files)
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
            folderFd = ::open(listing.folders[entry.folder].CString(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            openFolder = entry.folder;
        }
        const SString path = listing.PathOf(entry);
        if (path.StdString().find(kFinderFileMark) != std::string::npos) continue;
        // A name the joining rule runs into its folder's is read by that text.
        const bool byPath = folderFd < 0 || IsSeparator(entry.name[0]);
        VInternet::FileChecks measured;
        if (!measurer.Measure(byPath ? AT_FDCWD : folderFd, byPath ? path.CString() : entry.name.c_str(), measured))
            continue;
        auto file = VFoundation::MakeRef<FileStructure>(RelativePath(m_folder, path), measured.crc);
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
