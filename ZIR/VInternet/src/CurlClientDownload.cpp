// The download side of the client: GET and POST set-up, the size and date
// query, block-wise downloads with pause, and blocking requests.
#include "CurlClient.h"

#include "VJob.h"

#include <cstdio>
#include <cstring>

namespace VInternet {

using VFoundation::SString;
using VFoundation::VCriticalSection;
using VFoundation::VCriticalSectionScopeTmpl;

namespace {

bool Set(CURLcode code)
{
    return code == CURLE_OK;
}

} // namespace

// Parsing fills m_transport, from which the set-up methods then take the address, user and
// password, so this must come before them. A refusal leaves its reason in the error text only; the
// status is the caller's to set.
bool CurlClient::AcceptDownloadAddress(const std::string& url)
{
    // https anywhere; plain http only to this machine, and a user name and
    // password never over plain http.
    if (!m_transport.Parse(url) ||
        (!m_transport.IsHTTPS() && !VFoundation::Platform::HTTPTransportPolicy::IsLoopbackHost(m_transport.Host())))
    {
        SetErrorText("Only https addresses can be downloaded from");
        return false;
    }
    if (m_transport.HasUserInfo() && !m_transport.IsHTTPS())
    {
        SetErrorText("Credentials refused for an http address");
        return false;
    }
    return true;
}

// A fresh handle starts with libcurl's defaults, so no POST body, header-only mode or resume
// offset of an earlier request carries over. On failure the member is null, which the set-up
// methods test for.
bool CurlClient::ReplaceEasyHandle()
{
    if (m_easyHandle)
    {
        // A handle must leave the multi handle before it is cleaned up, or the multi handle would
        // keep a pointer to freed memory.
        if (m_multiHandle) curl_multi_remove_handle(m_multiHandle, m_easyHandle);
        curl_easy_cleanup(m_easyHandle);
    }
    m_easyHandle = curl_easy_init();
    if (m_easyHandle) return true;
    LogString("Curl Handle is NULL!!!");
    m_status.store(kStatusCurlError);
    return false;
}

// Two sources can end a download: this client's own flag and that of the job given to
// SetAbortingJob. Neither counts while m_abortFromProgress is false, as it is for uploads.
bool CurlClient::ShouldAbortTransfer() const
{
    return m_abortFromProgress && (m_abortRequested.load() || (m_abortingJob && m_abortingJob->IsAbortRequested()));
}

// Needs an easy handle, normally a fresh one from ReplaceEasyHandle. It does not start anything,
// so callers may add further options, such as a POST body, before the transfer runs.
bool CurlClient::SetupCurlForDownload(const SString& url, CurlCallback write)
{
    // Clears an abort left over from an earlier request. The flag of the aborting job is separate
    // and keeps its effect.
    m_abortRequested.store(false);
    std::memset(m_errorText, 0, sizeof m_errorText);
    m_abortFromProgress = true;
    // A pause or resume meant for the previous transfer must not act on this one.
    m_resumePending.store(false);
    {
        VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
        m_pauseState = 0;
    }
    CURL* h = m_easyHandle;
    if (!h || !AcceptDownloadAddress(url.StdString())) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_URL, m_transport.URLWithoutUserInfo().c_str()))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorText))) return false;
    // 0, the default, means no limit to libcurl. The low-speed limit below still ends a transfer
    // that stalls.
    if (!Set(curl_easy_setopt(h, CURLOPT_TIMEOUT, m_requestTimeLimit))) return false;
    if (m_transferConfig.verbose)
    {
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        if (!Set(curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlClient::DebugDataCallback)) ||
            !Set(curl_easy_setopt(h, CURLOPT_DEBUGDATA, this)))
            return false;
    }
    if (m_transferConfig.ipv4Only && !Set(curl_easy_setopt(h, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4))) return false;
    // Installed with progress reporting off too: it is also what ends an
    // aborted transfer.
    if (!Set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlClient::ProgressCallback)) ||
        !Set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, this)) || !Set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L)))
        return false;
    if (!ApplyLowSpeedLimit()) return false;
    if (!m_transport.Apply(h, false)) return false;
    return !m_transport.HasUserInfo() || (Set(curl_easy_setopt(h, CURLOPT_USERNAME, m_transport.User().c_str())) &&
                                          Set(curl_easy_setopt(h, CURLOPT_PASSWORD, m_transport.Password().c_str())));
}

// Called after SetupCurlForDownload, whose other options stay in force; setting the fields turns
// the GET into a POST. m_postBody must not change until the transfer ends, because libcurl keeps
// only the pointer.
bool CurlClient::SetupCurlForPost(const SString& body)
{
    // libcurl reads the fields during the transfer: the copy outlives the
    // caller's text.
    m_postBody = body.StdString();
    if (m_easyHandle && Set(curl_easy_setopt(m_easyHandle, CURLOPT_POSTFIELDS, m_postBody.c_str())) &&
        Set(curl_easy_setopt(m_easyHandle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()))))
        return true;
    if (m_easyHandle)
    {
        if (m_multiHandle) curl_multi_remove_handle(m_multiHandle, m_easyHandle);
        curl_easy_cleanup(m_easyHandle);
    }
    // Null tells the caller that the handle is gone; DownloadData tests for it before its own
    // clean-up, which would otherwise free the handle twice.
    m_easyHandle = nullptr;
    return false;
}

// Asks for the headers alone, which for HTTP means a HEAD request. Unlike the download set-up it
// leaves the pause state alone.
bool CurlClient::SetupCurlForGetFileSize(const SString& url)
{
    m_abortRequested.store(false);
    std::memset(m_errorText, 0, sizeof m_errorText);
    m_abortFromProgress = true;
    CURL* h = m_easyHandle;
    if (!h || !AcceptDownloadAddress(url.StdString())) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_URL, m_transport.URLWithoutUserInfo().c_str()))) return false;
    // Without a write function libcurl would print the headers, which CURLOPT_HEADER passes on as
    // data, to standard output.
    if (!Set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlClient::WriteDataCallbackForGetSize))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_HEADER, 1L))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_NOBODY, 1L))) return false;
    if (!Set(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L))) return false;
    if (m_transferConfig.verbose)
    {
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        if (!Set(curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlClient::DebugDataCallback)) ||
            !Set(curl_easy_setopt(h, CURLOPT_DEBUGDATA, this)))
            return false;
    }
    if (m_transferConfig.ipv4Only && !Set(curl_easy_setopt(h, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4))) return false;
    // No progress record for the query, but the progress function still
    // answers an abort, and a silent server still ends the query.
    if (!Set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L)) ||
        !Set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorText)) ||
        !Set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlClient::ShouldAbortCallback)) ||
        !Set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, this)) || !Set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L)))
        return false;
    return ApplyLowSpeedLimit() && m_transport.Apply(h, false);
}

// Discards the data but claims all of it: any smaller count would make libcurl end the request
// with a write error.
size_t CurlClient::WriteDataCallbackForGetSize(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Leaves m_progress untouched, so a size query does not overwrite the figures other threads read.
int CurlClient::ShouldAbortCallback(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return client && static_cast<CurlClient*>(client)->ShouldAbortTransfer() ? 1 : 0;
}

// Both outputs are written only after the request and both look-ups have succeeded; on failure the
// caller's values stay as they were. A true result can still come with size -1, when the server
// gave no length.
bool CurlClient::GetFileSize(const SString& url, int64_t& size, VFoundation::VDate& date)
{
    m_status.store(kStatusIncomplete);
    // Reset first, so that a failed query does not leave the date of an earlier one behind.
    m_serverFileTime = -1;
    if (!ReplaceEasyHandle()) return false;
    // The date has to be asked for before the request runs; otherwise libcurl does not record it
    // and the look-up below yields -1.
    if (!SetupCurlForGetFileSize(url) || !Set(curl_easy_setopt(m_easyHandle, CURLOPT_FILETIME, 1L))) return false;
    if (TestAndLogCurlFailure(curl_easy_perform(m_easyHandle))) return false;
    curl_off_t length = -1;
    if (TestAndLogCurlFailure(curl_easy_getinfo(m_easyHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length)))
        return false;
    curl_off_t fileTime = -1;
    if (TestAndLogCurlFailure(curl_easy_getinfo(m_easyHandle, CURLINFO_FILETIME_T, &fileTime))) return false;
    m_status.store(kStatusCompleted);
    size = static_cast<int64_t>(length);
    // A date cannot be negative: without a Last-Modified it reads as the
    // epoch, and GetServerFileTime tells the two apart.
    m_serverFileTime = static_cast<int64_t>(fileTime);
    date = VFoundation::VDate(m_serverFileTime);
    return true;
}

// Belongs after InitMultiBlockDownload, which replaces the handle and clears the progress record,
// and before the first step. The total is the full size including the offset: with 600 and 1000,
// libcurl asks for the bytes from 600 on and the progress starts from there.
bool CurlClient::SetupCurlForResumeFrom(curl_off_t offset, curl_off_t total)
{
    if (!m_easyHandle || !Set(curl_easy_setopt(m_easyHandle, CURLOPT_RESUME_FROM_LARGE, offset))) return false;
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    m_progress.startOffset = static_cast<double>(offset);
    m_progress.total = static_cast<double>(total);
    return true;
}

// Sets the record directly, without any transfer. The percentage is 100 even for 0 bytes, where
// UpdateProgress would compute 0.
void CurlClient::MarkProgressComplete(double bytes)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    m_progress.total = bytes;
    m_progress.now = bytes;
    m_progress.reserved = bytes;
    m_progress.percent = 100.0;
    m_progress.secondsRemaining = 0;
    m_progress.bytesPerSecond = 0;
    m_progress.secondsElapsed = 0;
    m_progress.valid = true;
}

// Moves between three states. A request goes from 0 to 1, and the write function turns 1 into 2
// when libcurl really stops. Ending a pause in state 1 just withdraws the request; in state 2
// libcurl has to be woken as well, hence the flag. A repeated request changes nothing.
void CurlClient::Pause(bool pause)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    if (pause)
    {
        if (m_pauseState == 0) m_pauseState = 1;
        return;
    }
    if (m_pauseState == 2) m_resumePending.store(true);
    // A new pause may arrive before the transfer thread has acted on the flag. It is not lost: the
    // state becomes 1 again, and the next write after the resume takes it up.
    m_pauseState = 0;
}

// False while a pause is merely requested; true only once a write has taken it up.
bool CurlClient::IsPaused() const
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    return m_pauseState == 2;
}

// Answers true once per request. The caller must then really return CURL_WRITEFUNC_PAUSE, because
// the state already says that libcurl has stopped. After a resume the state is 0, so the bytes
// handed over again are accepted.
bool CurlClient::PauseRequestedInWrite()
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    if (m_pauseState != 1) return false;
    m_pauseState = 2;
    return true;
}

// The exchange reads and clears the flag in one step, so each request wakes libcurl once.
// m_readGuard is not held here: curl_easy_pause may call the write function at once, and that
// takes the lock in PauseRequestedInWrite.
void CurlClient::ResumeIfRequested()
{
    // libcurl's handles are only touched here, on the transfer thread; the
    // user-interface thread only raised the flag.
    if (m_easyHandle && m_resumePending.exchange(false)) curl_easy_pause(m_easyHandle, CURLPAUSE_CONT);
}

bool CurlClient::InitMultiBlockDownload(const SString& url, CurlCallback write)
{
    {
        VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
        m_progress = ProgressInfo();
    }
    m_status.store(kStatusRunning);
    // Keeps GetLastTransferResult from reporting the previous transfer's failure during this one.
    m_lastTransferResult = CURLE_OK;
    std::string address = url.StdString();
    EscapeString(address, " ", "%20");

    // Comes before the old multi handle is cleaned up, since it takes the old easy handle out of
    // it.
    if (!ReplaceEasyHandle()) return false;
    if (m_multiHandle) curl_multi_cleanup(m_multiHandle);
    m_multiHandle = curl_multi_init();
    if (!m_multiHandle)
    {
        LogString("Curl Multi Handle is NULL!!!");
        m_status.store(kStatusCurlError);
        return false;
    }
    if (!SetupCurlForDownload(SString(address), write)) return false;
    return AddToMultiHandle();
}

// Only separates the two handles. Both stay allocated until the next request or the destructor, so
// read the final status first.
void CurlClient::FinalizeMultiBlockOperation()
{
    if (m_multiHandle && m_easyHandle) curl_multi_remove_handle(m_multiHandle, m_easyHandle);
}

// Blocks the calling thread until the transfer ends. The status goes from running to completed or
// to that of the failure; another thread can end the wait through Abort.
bool CurlClient::DownloadData(const SString& url, CurlCallback write)
{
    m_status.store(kStatusRunning);
    if (!ReplaceEasyHandle()) return false;
    if (!SetupCurlForDownload(url, write))
    {
        // A failed set-up does not reach FinishBlockingRequest, so the status would otherwise stay
        // at running.
        m_status.store(kStatusCurlError);
        return false;
    }
    return FinishBlockingRequest(curl_easy_perform(m_easyHandle));
}

bool CurlClient::DownloadData(const SString& url, const SString& body, CurlCallback write)
{
    m_status.store(kStatusRunning);
    if (!ReplaceEasyHandle()) return false;
    // The order matters: the common options come first, then the body. If the first part fails,
    // the handle still exists and is released here; if the second fails, SetupCurlForPost has
    // already released it.
    if (!SetupCurlForDownload(url, write) || !SetupCurlForPost(body))
    {
        if (m_easyHandle) curl_easy_cleanup(m_easyHandle);
        m_easyHandle = nullptr;
        m_status.store(kStatusCurlError);
        return false;
    }
    return FinishBlockingRequest(curl_easy_perform(m_easyHandle));
}

bool CurlClient::FinishBlockingRequest(CURLcode result)
{
    m_lastTransferResult = result;
    // A refused handshake or any other failure must not read as idle.
    if (TestAndLogCurlFailure(result))
    {
        // An abort reaches this point as CURLE_ABORTED_BY_CALLBACK, for which
        // TestAndLogCurlFailure stored the general kStatusCurlError. Storing kStatusAborted
        // afterwards lets callers tell the two apart.
        if (ShouldAbortTransfer()) m_status.store(kStatusAborted);
        return false;
    }
    m_status.store(kStatusCompleted);
    return true;
}

} // namespace VInternet
