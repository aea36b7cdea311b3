#include "DownloadJob.h"

V_IMPLEMENT_CLASS(DownloadJob, VInternet::FileDownloadJob)

DownloadJob::DownloadJob(VFoundation::IVJobDelegate* delegate, VFoundation::VClass* cls)
    : FileDownloadJob(delegate, cls ? cls : DownloadJob::TheClass())
{
}

void DownloadJob::Initialize(const VFoundation::SString& url, const VFoundation::SString& destination,
                             const VInternet::FileChecks& checks, const VFoundation::SString& downloadSource,
                             const VFoundation::SString& folder)
{
    m_url = VFoundation::VString(url);
    m_destinationPath = VFoundation::VString(destination);
    m_expectedChecks = checks;
    m_checkCRC = false; // the package's CRC, when it has one, is among the checks
    m_downloadSource = downloadSource;
    m_downloader.SetContainingFolder(folder);
}

VInternet::CurlClient::ProgressInfo DownloadJob::GetProgressRecord() const
{
    VInternet::CurlClient::ProgressInfo info;
    m_downloader.GetProgressInfo(info);
    return info;
}

void DownloadJob::RequestPause(bool pause)
{
    if (!pause)
    {
        Pause(false);
        return;
    }
    m_paused.store(true);
    m_downloader.Pause(true);
}

void DownloadJob::StopForPause()
{
    m_stoppedForPause.store(true);
    AbortJob();
}

std::string DownloadJob::GetFailureText()
{
    const std::string text = m_downloader.GetErrorText();
    return text.empty() ? m_savedFailure : text;
}
