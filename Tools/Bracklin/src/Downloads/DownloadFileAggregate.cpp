#include "DownloadFileAggregate.h"

#include "DownloadNames.h"
#include "GUIHelper.h"
#include "VFileManager.h"
#include "VPath.h"

using VFoundation::SString;

V_IMPLEMENT_ABSTRACT_CLASS(DownloadFileAggregate, DownloadAggregate)

DownloadFileAggregate::DownloadFileAggregate(const SString& url, const SString& destinationFolder,
                                             const SString& fileName)
    : DownloadAggregate(url, destinationFolder, DownloadFileAggregate::TheClass())
{
    Initialize(url, destinationFolder, fileName);
}

std::string DownloadFileAggregate::ResumeRecord(const SString& url, const SString& destinationFolder,
                                                const SString& fileName)
{
    return url.StdString() + "\n" + destinationFolder.StdString() + "\n" + fileName.StdString();
}

std::string DownloadFileAggregate::LastURLComponent(const std::string& url)
{
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void DownloadFileAggregate::Initialize(const SString& url, const SString& destinationFolder, const SString& fileName)
{
    const std::string given = fileName.IsEmpty() ? LastURLComponent(url.StdString()) : fileName.StdString();
    const SString name(DownloadNames::PlainFileName(given).c_str());
    SString destination = destinationFolder;
    VFoundation::VPath::AppendPathComponent(destination, name);

    auto job = VFoundation::MakeRef<DownloadJob>(this);
    job->Initialize(url, destination, VInternet::FileChecks(), url, destinationFolder);

    SString packageName(DownloadNames::PlainFileName(LastURLComponent(url.StdString())).c_str());
    VFoundation::VPath::DeletePathExtension(packageName);
    const SString description = SString(GUIHelper::Translate("Downloading")) + " " + name;
    Lock();
    SetUp(url, description, destinationFolder, destination, packageName,
          ResumeRecord(url, destinationFolder, fileName), {job});
    SetTotalSize(-1);
    SetDownloadedBytes(0);
    Unlock();
}

// Both under the lock, so a completion on a worker is not overwritten by an
// older record.
int64_t DownloadFileAggregate::GetTotalSizeInBytesOfPIDGroup()
{
    Lock();
    for (const VInternet::CurlClient::ProgressInfo& info : RunningRecords())
        if (info.valid) SetTotalSize(static_cast<int64_t>(info.total));
    Unlock();
    return TotalSize();
}

int64_t DownloadFileAggregate::GetAmountDownloadedInBytes()
{
    Lock();
    for (const VInternet::CurlClient::ProgressInfo& info : RunningRecords())
        if (info.valid) SetDownloadedBytes(static_cast<uint64_t>(info.now));
    Unlock();
    return static_cast<int64_t>(DownloadedBytes());
}

void DownloadFileAggregate::CountCompletedJob(DownloadJob& job)
{
    const VInternet::CurlClient::ProgressInfo info = job.GetProgressRecord();
    if (info.valid) SetDownloadedBytes(static_cast<uint64_t>(info.total));
    if (TotalSize() == -1 && VFoundation::VFileManager::FileExistsAtPath(job.GetFileOutputLocation()))
        SetTotalSize(VFoundation::VFileManager::LengthInBytesOfFileAtPath(job.GetFileOutputLocation()));
}
