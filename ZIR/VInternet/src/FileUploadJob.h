#pragma once
// Jobs that upload local files: one file to its end, or a list of files one
// after the other with one log of the whole run.

#include "FileUploader.h"
#include "SString.h"
#include "VCriticalSection.h"
#include "VData.h"
#include "VJob.h"
#include "VLog.h"
#include "VString.h"

#include <vector>

namespace VInternet {

class FileUploadJob : public VFoundation::VJob, public CurlClient::ILogger
{
public:
    V_DECLARE_CLASS(FileUploadJob)

    explicit FileUploadJob(VFoundation::IVJobDelegate* delegate = nullptr);

    // Before the run, on the owner's thread.
    void SetURL(const VFoundation::SString& url) { m_url = url; }
    void SetLocalPath(const VFoundation::SString& path) { m_localPath = path; }
    void SetTransferConfig(const CurlClient::TransferConfig& config) { m_uploader.SetTransferConfig(config); }

    // Worker thread: true when the file went up whole.
    bool DoJob() override;
    // Any thread.
    float JobProgress() override;
    // Any thread: ends the transfer at the uploader's next callback.
    bool AbortJob() override;
    // Worker thread (the uploader's logger): one plain line.
    void LogString(const char* text) override;

    VFoundation::JobLog& GetLog() { return m_log; }
    // After the run.
    const FileUploader& GetUploader() const { return m_uploader; }

private:
    void AddErrorText();

    FileUploader m_uploader;
    VFoundation::JobLog m_log;
    VFoundation::VString m_url;
    VFoundation::VString m_localPath;
    bool m_started = false;
};

class MultiFileUploadJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(MultiFileUploadJob)

    struct LogUpload
    {
        VFoundation::SString localPath;
        VFoundation::SString url;
        // Where the file goes once it is uploaded.
        VFoundation::SString newPath;
    };

    explicit MultiFileUploadJob(VFoundation::IVJobDelegate* delegate = nullptr);

    // Before the run, on the owner's thread.
    void AddUpload(const LogUpload& upload) { m_uploads.push_back(upload); }
    int CountUploads() const { return static_cast<int>(m_uploads.size()); }
    void SetTransferConfig(const CurlClient::TransferConfig& config) { m_transferConfig = config; }

    // Worker thread: true when every file went up and no abort came.
    bool DoJob() override;
    // Any thread.
    bool AbortJob() override;
    // Any thread.
    float JobProgress() override;

    // After the run.
    VFoundation::JobLog& GetLog() { return m_log; }
    const std::vector<VFoundation::VObjectRef<VFoundation::VData>>& GetResponses() const { return m_responses; }
    int CountFailures() const { return m_failures; }

private:
    VFoundation::VObjectRef<VFoundation::VCriticalSection> m_guard;
    std::vector<LogUpload> m_uploads;
    std::vector<VFoundation::VObjectRef<VFoundation::VData>> m_responses;
    float m_progressDone = 0;
    float m_progressStep = 0;
    VFoundation::VObjectRef<FileUploadJob> m_currentUpload;
    int m_failures = 0;
    int m_currentIndex = 0;
    VFoundation::JobLog m_log;
    CurlClient::TransferConfig m_transferConfig;
};

} // namespace VInternet
