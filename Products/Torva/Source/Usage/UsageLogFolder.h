#pragma once
// The folder of message logs: this run's file name, the deletion of logs a
// day old and the upload of the rest, one job with one raw POST per file.
// Only regular files of this user, named with the prefix, in a folder that
// is this user's alone, are ever deleted or sent: never a link or a file
// another user put there. Main thread, but for the process-wide claims.

#include "FileUploadJob.h"
#include "SString.h"
#include "VDate.h"
#include "VJob.h"

#include <ctime>
#include <string>
#include <vector>

class UsageLogFolder
{
public:
    UsageLogFolder(const VFoundation::SString& folder, const VFoundation::SString& prefix,
                   const VFoundation::SString& marker);

    // Removes the prefix files, uploaded or not, modified before the cut-off.
    // Claimed files (live logs, queued uploads) stay.
    void DeleteOldUsageLogs(const VFoundation::VDate& cutOff) const;
    // Queues one job that posts every prefix file without the marker to url
    // and renames each that went up (".uploaded" before its extension). The
    // files are claimed for this process until ReleaseClaims; claimed ones
    // of other instances are skipped. Empty when nothing was queued.
    VFoundation::VObjectRef<VInternet::MultiFileUploadJob>
    PostUsageLogsToServer(VFoundation::VJobServer& server, VFoundation::IVJobDelegate* observer,
                          const VFoundation::SString& url, bool verbose, std::vector<std::string>& claimed) const;
    // This run's file: prefix, the local time with "_" for its colons, and a
    // counter when the name is taken; the file is made at once (0600) when
    // create is set, and claimed. Empty when no name is free.
    VFoundation::SString ChooseLogFile(bool create, std::vector<std::string>& claimed) const;

    // https, or http to a loopback host (test servers). Any thread.
    static bool IsPermittedUploadAddress(const VFoundation::SString& url);

    // Process-wide paths that an instance is writing or uploading: false
    // when the path is claimed already. Any thread.
    static bool ClaimPath(const std::string& path);
    static void ReleaseClaims(std::vector<std::string>& claimed);
    static bool IsClaimed(const std::string& path);

    // Tests: the seconds since the epoch that name this run's file, in place
    // of the system clock (null puts it back). Any thread.
    using Clock = std::time_t (*)();
    static void SetClock(Clock clock);

private:
    struct LogFile
    {
        std::string name;
        std::string path;
        int64_t modified = 0; // seconds since the epoch
    };
    // The prefix files that are regular, this user's and not linked
    // elsewhere; nothing when the folder is not this user's alone.
    std::vector<LogFile> ListOwnLogs(int& folder) const;

    VFoundation::SString m_folderPath;
    VFoundation::SString m_filePrefix;
    VFoundation::SString m_uploadedMarker;
};
