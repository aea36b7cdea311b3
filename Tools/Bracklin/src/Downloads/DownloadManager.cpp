#include "DownloadManager.h"

#include "Bracklin.h"
#include "LogFile.h"

#include <string>

using VFoundation::SString;

void DownloadManager::LoadJobs()
{
    m_requests.clear();
}

void DownloadManager::StartNewDownloads(const SString& source, const SString& folder, const SString& fileName)
{
    LogFile* log = Bracklin::GetBracklin()->GetLogFile();
    for (const Request& request : m_requests)
    {
        if (request.source.StdString() != source.StdString()) continue;
        const std::string line = "Ignoring download request for data on path " + source.StdString() +
                                 " because it already exists on the list.";
        log->AddStringToLogFile(line.c_str());
        return;
    }
    const std::string line = "Downloading data on path " + source.StdString() + " to " + folder.StdString();
    log->AddStringToLogFile(line.c_str());
    m_requests.push_back({source, folder, fileName});
}

std::vector<SString> DownloadManager::GetAvailablePIDs() const
{
    return m_testPids;
}

void DownloadManager::GetProgressForPids(const std::vector<SString>& ids, double& progress, int64_t& bytesDone,
                                         int64_t& bytesTotal, bool& indeterminate) const
{
    const Progress answer = ids.empty() ? Progress() : m_testProgress;
    progress = answer.progress;
    bytesDone = answer.bytesDone;
    bytesTotal = answer.bytesTotal;
    indeterminate = answer.indeterminate;
}

void DownloadManager::SetTestValues(const std::vector<SString>& pids, const Progress& progress)
{
    m_testPids = pids;
    m_testProgress = progress;
}
