#pragma once
// The download side's manager as the rest of the product manager uses it.
// Main thread. Transfers, packages and their saved state are not here yet:
// a request is logged and kept on the list, and the queries answer what a
// test set (nothing by default).

#include "SString.h"

#include <cstdint>
#include <vector>

class DownloadManager
{
public:
    DownloadManager() = default;
    virtual ~DownloadManager() = default;
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Drops the list (no saved downloads are restored yet).
    void LoadJobs();
    // Logs the request and keeps it; a source already on the list (byte
    // for byte) is logged as ignored and changes nothing.
    void StartNewDownloads(const VFoundation::SString& source, const VFoundation::SString& folder,
                           const VFoundation::SString& fileName);
    std::vector<VFoundation::SString> GetAvailablePIDs() const;
    void GetProgressForPids(const std::vector<VFoundation::SString>& ids, double& progress, int64_t& bytesDone,
                            int64_t& bytesTotal, bool& indeterminate) const;

    struct Request
    {
        VFoundation::SString source;
        VFoundation::SString folder;
        VFoundation::SString fileName;
    };
    const std::vector<Request>& Requests() const { return m_requests; }

    // Tests: what the queries answer for a non-empty list of identifiers.
    struct Progress
    {
        double progress = 0.0;
        int64_t bytesDone = 0;
        int64_t bytesTotal = 0;
        bool indeterminate = false;
    };
    void SetTestValues(const std::vector<VFoundation::SString>& pids, const Progress& progress);

private:
    std::vector<Request> m_requests;
    std::vector<VFoundation::SString> m_testPids;
    Progress m_testProgress;
};
