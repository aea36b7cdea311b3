#include "ScanJob.h"

#include "DownloadPackage.h"
#include "FileDownloader.h"
#include "VFileInfo.h"
#include "VFileManager.h"

#include <string>
#include <vector>

using VFoundation::SString;

V_IMPLEMENT_CLASS(ScanJob, VFoundation::VJob)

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
    const auto listing = VFoundation::VFileManager::DirectoryContentsAtPathRecursive(m_folder.CString(), nullptr, false);
    if (!listing || listing->GetCount() == 0) return false;
    const float step = 1.0f / static_cast<float>(listing->GetCount());

    DownloadPackageContents contents;
    std::vector<unsigned char> buffer;
    for (const VFoundation::VObjectRef<VFoundation::VFileInfo>& entry : *listing)
    {
        if (abortRequested.load()) return false;
        m_progress.store(m_progress.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
        if (entry->isDirectory) continue;
        if (entry->filename.StdString().find(kFinderFileMark) != std::string::npos) continue;
        VInternet::FileChecks measured;
        if (!VInternet::FileDownloader::MeasureFile(entry->filename, measured, buffer)) continue;
        auto file = VFoundation::MakeRef<FileStructure>(RelativePath(m_folder, entry->filename), measured.crc);
        file->SetSize(measured.size);
        file->SetSHA256(measured.sha256);
        contents.files.push_back(file);
        contents.downloadSize += static_cast<int64_t>(measured.size);
    }
    contents.exePathW64 = RelativePath(m_folder, m_exePathW64);
    contents.exePathW32 = RelativePath(m_folder, m_exePathW32);
    contents.exePathMac = RelativePath(m_folder, m_exePathMac);
    contents.webLocation = m_webLocation;
    contents.userDescription = m_description;
    contents.downloadFolderName = m_folderName;
    if (abortRequested.load()) return false;
    return WriteDownloadPackage(m_outputPath, contents);
}
