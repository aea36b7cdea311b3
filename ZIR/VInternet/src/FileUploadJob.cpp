#include "FileUploadJob.h"

#include "PlatformHTTP.h"
#include "VFileManager.h"

namespace VInternet {

namespace {

// An upload address as the log and the trace show it: never its user name
// and password.
std::string AddressForLog(const VFoundation::SString& url)
{
    VFoundation::Platform::HTTPTransportPolicy policy;
    if (policy.Parse(url.StdString())) return policy.URLWithoutUserInfo();
    // Not an address the transfer takes: drop whatever stands before an "@"
    // in its authority all the same.
    std::string text = url.StdString();
    const size_t scheme = text.find("://");
    const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = text.find_first_of("/?#", from);
    const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= from) text.erase(from, at + 1 - from);
    return text;
}

} // namespace

using VFoundation::VCriticalSection;
using VFoundation::VCriticalSectionScopeTmpl;

V_IMPLEMENT_CLASS(FileUploadJob, VFoundation::VJob)

FileUploadJob::FileUploadJob(VFoundation::IVJobDelegate* delegate) : VJob(delegate, FileUploadJob::TheClass()) {}

void FileUploadJob::AddErrorText()
{
    m_log.AddLogString(m_uploader.GetErrorText(), true, true);
}

bool FileUploadJob::DoJob()
{
    if (!m_started)
    {
        if (!m_uploader.UploadDataInBlocksInit(m_localPath, m_url))
        {
            AddErrorText();
            return false;
        }
        // Only now: the set-up's own lines reach the log through the error text.
        m_uploader.SetLogger(this);
    }
    m_started = true;
    if (m_uploader.GetStatus() == CurlClient::kStatusCompleted) return true;
    for (;;)
    {
        bool done = false;
        if (!m_uploader.UploadDataInBlocksNextBlock(done))
        {
            AddErrorText();
            return false;
        }
        if (IsAbortRequested())
        {
            m_log.AddLogString("Transfer aborted", true, true);
            return false;
        }
        if (done) break;
    }
    if (m_uploader.UploadDataInBlocksFinalize()) return true;
    AddErrorText();
    return false;
}

float FileUploadJob::JobProgress()
{
    CurlClient::ProgressInfo info;
    m_uploader.GetProgressInfo(info);
    return static_cast<float>(info.percent * 0.01);
}

bool FileUploadJob::AbortJob()
{
    m_uploader.Abort();
    RequestAbort();
    return true;
}

void FileUploadJob::LogString(const char* text)
{
    m_log.AddLogString(text, false, false);
}

V_IMPLEMENT_CLASS_RECORD(MultiFileUploadJob, VFoundation::VJob, "MultiFileUploadJob")
V_IMPLEMENT_CLASS_FACTORY(MultiFileUploadJob)

void MultiFileUploadJob::InitializeClass()
{
    FileUploadJob::TheClass();
}

void MultiFileUploadJob::UninitializeClass() {}

MultiFileUploadJob::MultiFileUploadJob(VFoundation::IVJobDelegate* delegate)
    : VJob(delegate, MultiFileUploadJob::TheClass()), m_guard(VFoundation::MakeRef<VCriticalSection>())
{
}

bool MultiFileUploadJob::DoJob()
{
    if (m_uploads.empty()) return true;
    {
        VCriticalSectionScopeTmpl<VCriticalSection> scope(m_guard);
        m_progressDone = 0;
        m_progressStep = 1.0f / static_cast<float>(m_uploads.size());
    }
    m_failures = 0;
    m_currentIndex = 0;
    for (size_t i = 0; i < m_uploads.size() && !IsAbortRequested(); ++i)
    {
        const LogUpload& entry = m_uploads[i];
        VFoundation::VObjectRef<FileUploadJob> upload = VFoundation::MakeRef<FileUploadJob>(GetDelegate());
        upload->SetURL(entry.url);
        upload->SetLocalPath(entry.localPath);
        upload->SetTransferConfig(m_transferConfig);
        {
            VCriticalSectionScopeTmpl<VCriticalSection> scope(m_guard);
            m_currentIndex = static_cast<int>(i);
            m_currentUpload = upload;
            // An abort that came while the job was made reaches it here.
            if (IsAbortRequested()) upload->AbortJob();
        }
        if (upload->DoJob())
        {
            m_log.AddLogString(entry.localPath.StdString() + " uploaded to " + AddressForLog(entry.url), true, false);
            const VFoundation::SString response =
                "Response: " + upload->GetUploader().GetTruncatedResponse(512, 0).StdString();
            m_log.AddLogString(response, true, false);
            VFoundation::VFileManager::RenameItemAtPath(entry.localPath, entry.newPath);
        }
        else
        {
            ++m_failures;
            m_log.AddLogString(entry.localPath.StdString() + " failed to upload to " + AddressForLog(entry.url), true,
                               true);
            VFoundation::JobLog::Lines lines;
            upload->GetLog().GetLogStrings(lines, VFoundation::JobLog::kLogTypeAll, true);
            for (const auto& moved : lines) m_log.AddLogString(moved.first, false, moved.second);
        }
        m_responses.push_back(VFoundation::MakeRef<VFoundation::VData>(upload->GetUploader().GetResponse()));
        VCriticalSectionScopeTmpl<VCriticalSection> scope(m_guard);
        m_progressDone += m_progressStep;
        m_currentUpload.reset();
    }
    return m_failures == 0 && !IsAbortRequested();
}

bool MultiFileUploadJob::AbortJob()
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_guard);
    RequestAbort();
    if (m_currentUpload) m_currentUpload->AbortJob();
    return true;
}

float MultiFileUploadJob::JobProgress()
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_guard);
    return m_progressDone + (m_currentUpload ? m_currentUpload->JobProgress() * m_progressStep : 0.0f);
}

} // namespace VInternet
