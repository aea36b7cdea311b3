/*
 * Drives a libcurl POST step by step and holds what uploads and downloads share: logging, status,
 * error text, progress figures and the low-speed limit. InitMultiBlockUpload creates the two
 * handles, sets the options and joins the handles; the job then calls
 * DoNextBlockInMultiBlockOperation until done is true and asks
 * CheckFinalStatusOfMultiBlockOperation for the result. During a step libcurl calls back into
 * ProgressCallback and DebugDataCallback with the client as user pointer. The progress record is
 * guarded by m_readGuard, while status and abort flag are atomics, so other threads can use them
 * during a transfer.
 */
#include "CurlClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VInternet {

using VFoundation::SString;
using VFoundation::VCriticalSection;
using VFoundation::VCriticalSectionScopeTmpl;

namespace {

// A transfer whose settings leave the low-speed limit off still ends on a
// server that stops reading or sending (a slow one is never cut), and no
// uploaded file holds the job server for longer than this: shut-down waits
// for the job.
constexpr long kFallbackLowSpeedLimit = 1;
constexpr long kFallbackLowSpeedTime = 60;
// 1800 seconds. The type is long because curl_easy_setopt is variadic and reads its numeric
// options as long.
constexpr long kLongestUploadSeconds = 30 * 60;

} // namespace

// Copies the stretches between queries: "GET /a?x=1 HTTP/1.1" becomes "GET /a HTTP/1.1". A second
// '?' inside a query goes with it, because the search for the end starts at the first mark.
std::string CurlClient::WithoutQueries(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        const size_t mark = text.find('?', at);
        kept.append(text, at, mark == std::string::npos ? std::string::npos : mark - at);
        if (mark == std::string::npos) break;
        // The terminator itself is kept, since the next stretch starts at it. Without one, the
        // query runs to the end of the text and the rest is dropped.
        at = text.find_first_of(" \t\r\n'\"", mark);
        if (at == std::string::npos) break;
    }
    return kept;
}

CurlClient::CurlClient() : m_readGuard(VFoundation::MakeRef<VCriticalSection>()) {}

// The easy handle leaves the multi handle before either is cleaned up, as libcurl requires. The
// header list goes after the easy handle, which refers to it without a copy; a null list is
// accepted.
CurlClient::~CurlClient()
{
    if (m_multiHandle && m_easyHandle) curl_multi_remove_handle(m_multiHandle, m_easyHandle);
    if (m_easyHandle) curl_easy_cleanup(m_easyHandle);
    if (m_multiHandle) curl_multi_cleanup(m_multiHandle);
    curl_slist_free_all(m_requestHeaders);
    m_readGuard.reset();
}

// The logger is not owned: it must outlive its use here. Without a logger, or with a null text,
// the call does nothing.
void CurlClient::LogString(const char* text)
{
    if (m_logger && text) m_logger->LogString(text);
}

// Shares its buffer with libcurl, which writes its own failure text there once CURLOPT_ERRORBUFFER
// is set. Longer text is cut to fit and stays terminated; null clears it.
void CurlClient::SetErrorText(const char* text)
{
    std::snprintf(m_errorText, sizeof m_errorText, "%s", text ? text : "");
}

// Touches only atomics, no libcurl handle, so it can be called while another thread is inside a
// transfer step.
void CurlClient::Abort()
{
    m_abortRequested.store(true);
    m_status.store(kStatusAborted);
}

// Copies the whole record under the lock, so the figures the caller gets belong to one update.
void CurlClient::GetProgressInfo(ProgressInfo& info) const
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    info = m_progress;
}

// On success the transfer is only prepared; the first DoNextBlockInMultiBlockOperation starts it.
// The progress lock is released before the set-up begins.
bool CurlClient::InitMultiBlockUpload(const SString& url, curl_off_t bodySize, CurlCallback read, CurlCallback write)
{
    {
        VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
        m_progress = ProgressInfo();
    }
    m_status.store(kStatusRunning);
    std::string address = url.CString();
    // Only blanks are replaced: "/a b.zip" becomes "/a%20b.zip", and an address that already holds
    // "%20" stays as it is.
    EscapeString(address, " ", "%20");

    m_easyHandle = curl_easy_init();
    if (!m_easyHandle)
    {
        LogString("Curl Handle is NULL!!!");
        m_status.store(kStatusCurlError);
        return false;
    }
    m_multiHandle = curl_multi_init();
    if (!m_multiHandle)
    {
        LogString("Curl Multi Handle is NULL!!!");
        m_status.store(kStatusCurlError);
        return false;
    }
    if (!SetupCurlForUpload(address, bodySize, read, write)) return false;

    return AddToMultiHandle();
}

// Comes last in the set-up of both uploads and block-wise downloads, when the options are in
// place. Joining sends nothing yet; curl_multi_perform does that.
bool CurlClient::AddToMultiHandle()
{
    const CURLMcode added = curl_multi_add_handle(m_multiHandle, m_easyHandle);
    if (added != CURLM_OK)
    {
        char line[96];
        std::snprintf(line, sizeof line, "CurlM Result was not OK, and has the code %d", static_cast<int>(added));
        LogString(line);
        m_status.store(kStatusHostOrMultiError);
        return false;
    }
    return true;
}

bool CurlClient::SetupCurlForUpload(const std::string& url, curl_off_t bodySize, CurlCallback read,
                                    CurlCallback write)
{
    m_abortRequested.store(false);
    // Makes ShouldAbortTransfer answer false, so the progress function does not end an upload;
    // stopping one is left to the read and write callbacks.
    m_abortFromProgress = false;
    m_errorText[0] = 0;
    CURL* h = m_easyHandle;
    // Only http and https, and a user name and password never over plain
    // http nor in the address that is sent and logged.
    if (!m_transport.Parse(url))
    {
        LogString("Only http and https addresses can be uploaded to");
        SetErrorText("Not an http or https address");
        return false;
    }
    if (m_transport.HasUserInfo() && !m_transport.IsHTTPS())
    {
        LogString("Credentials are sent only to https addresses");
        SetErrorText("Credentials refused for an http address");
        return false;
    }
    auto set = [](CURLcode code) { return code == CURLE_OK; };
    // libcurl copies string options such as this one, so the text need not outlive the call. The
    // header list and the error buffer below are not copied.
    if (!set(curl_easy_setopt(h, CURLOPT_URL, m_transport.URLWithoutUserInfo().c_str()))) return false;
    if (!set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L))) return false;
    if (!set(curl_easy_setopt(h, CURLOPT_READFUNCTION, read)) || !set(curl_easy_setopt(h, CURLOPT_READDATA, this)))
        return false;
    if (!set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write)) || !set(curl_easy_setopt(h, CURLOPT_WRITEDATA, this)))
        return false;
    // Without a seek function from the subclass the option stays unset.
    if (m_seek && (!set(curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, m_seek)) ||
                   !set(curl_easy_setopt(h, CURLOPT_SEEKDATA, this))))
        return false;
    // No CURLOPT_POSTFIELDS is set, so libcurl pulls the body through the read function. The
    // _LARGE option takes a 64-bit size, which bodies over 2 GB need.
    if (!set(curl_easy_setopt(h, CURLOPT_POST, 1L)) ||
        !set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, bodySize)))
        return false;
    // The body goes at once: no wait for a "100 Continue" the server may never send.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    if (!headers) return false;
    // Stored before the option is set, so that the destructor frees the list even if a later step
    // fails.
    m_requestHeaders = headers;
    if (!set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_requestHeaders))) return false;
    // An HTTP status of 400 or more becomes a libcurl error instead of a successful transfer with
    // an error page as its answer.
    if (!set(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L))) return false;
    // Keeps libcurl from using signals for its timeouts, which would be unsuitable on a job
    // thread.
    if (!set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L))) return false;
    if (!set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorText))) return false;
    if (!set(curl_easy_setopt(h, CURLOPT_TIMEOUT, kLongestUploadSeconds))) return false;
    if (!m_transport.Apply(h, true)) return false;
    // The address was sent without its user information, so name and password have to be handed
    // over separately.
    if (m_transport.HasUserInfo() && (!set(curl_easy_setopt(h, CURLOPT_USERNAME, m_transport.User().c_str())) ||
                                      !set(curl_easy_setopt(h, CURLOPT_PASSWORD, m_transport.Password().c_str()))))
        return false;
    if (m_transferConfig.verbose)
    {
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        if (!set(curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlClient::DebugDataCallback)) ||
            !set(curl_easy_setopt(h, CURLOPT_DEBUGDATA, this)))
            return false;
    }
    if (m_transferConfig.ipv4Only && !set(curl_easy_setopt(h, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4))) return false;
    // With reporting off no progress function is installed, and the record keeps the values
    // InitMultiBlockUpload reset it to.
    if (m_transferConfig.reportProgress &&
        (!set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlClient::ProgressCallback)) ||
         !set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, this)) || !set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L))))
        return false;
    return ApplyLowSpeedLimit();
}

// The configured pair counts only as a whole: a limit of 500 with a time of 0 falls back to less
// than 1 byte per second over 60 seconds. The copies into long give the variadic option call the
// type it reads.
bool CurlClient::ApplyLowSpeedLimit()
{
    long limit = kFallbackLowSpeedLimit;
    long time = kFallbackLowSpeedTime;
    if (m_transferConfig.lowSpeedLimit > 0 && m_transferConfig.lowSpeedTime != 0)
    {
        limit = m_transferConfig.lowSpeedLimit;
        time = m_transferConfig.lowSpeedTime;
    }
    return curl_easy_setopt(m_easyHandle, CURLOPT_LOW_SPEED_LIMIT, limit) == CURLE_OK &&
           curl_easy_setopt(m_easyHandle, CURLOPT_LOW_SPEED_TIME, time) == CURLE_OK;
}

// Meant to be called repeatedly. A failed step leaves done false, so the return value must be
// checked as well or a loop on done alone would go on.
bool CurlClient::DoNextBlockInMultiBlockOperation(bool& done)
{
    done = false;
    ResumeIfRequested();
    // Sleeps until the socket is ready or libcurl's own timer is due, so a
    // job waiting on a slow server does not spin.
    CURLMcode code = curl_multi_poll(m_multiHandle, nullptr, 0, 100, nullptr);
    int running = 0;
    if (code == CURLM_OK) code = curl_multi_perform(m_multiHandle, &running);
    if (code != CURLM_OK)
    {
        char line[96];
        std::snprintf(line, sizeof line, "CurlM Result was not OK, and has the code %d", static_cast<int>(code));
        LogString(line);
        m_status.store(kStatusHostOrMultiError);
        return false;
    }
    // A transfer that failed also stops running, so done says nothing about success;
    // CheckFinalStatusOfMultiBlockOperation does.
    done = running == 0;
    return true;
}

// Call it before FinalizeMultiBlockOperation: removing the easy handle discards its finished
// message. Reading takes the message off the queue, so the result is kept in m_lastTransferResult
// for later.
bool CurlClient::CheckFinalStatusOfMultiBlockOperation()
{
    if (!m_multiHandle) return true;
    int queued = 0;
    CURLMsg* message = curl_multi_info_read(m_multiHandle, &queued);
    if (message && queued == 0 && message->msg == CURLMSG_DONE)
    {
        m_lastTransferResult = message->data.result;
        return !TestAndLogCurlFailure(message->data.result);
    }
    return true;
}

// Success leaves the status untouched; storing kStatusCompleted is up to the caller.
bool CurlClient::TestAndLogCurlFailure(CURLcode result)
{
    if (result == CURLE_OK) return false;
    switch (result)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
        LogString("Curl could not resolve host");
        m_status.store(kStatusHostOrMultiError);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        LogString("Curl transfer timed out");
        m_status.store(kStatusTimedOut);
        break;
    case CURLE_RECV_ERROR:
        LogString("Curl receive error");
        m_status.store(kStatusReceiveError);
        break;
    default:
    {
        char line[96];
        std::snprintf(line, sizeof line, "Curl Result was not OK, and has the code %d", static_cast<int>(result));
        LogString(line);
        m_status.store(kStatusCurlError);
        break;
    }
    }
    return true;
}

// Continuing behind the insertion keeps a replacement that contains the search text from being
// replaced again without end. In "a b" the blank at 1 becomes "%20" and the search goes on at 4.
// An empty search text would match everywhere, hence the early return.
void CurlClient::EscapeString(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty()) return;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size()))
        text.replace(at, search.size(), replacement);
}

// With a maximum of 10, the 26 letters of the alphabet become "abcdefg...": the dots take the
// place of the last three kept bytes, so the length stays within the maximum.
SString CurlClient::GetTruncatedStringFromVData(const VFoundation::VData& data, unsigned maximum, char replacement)
{
    const uint64_t kept = std::min<uint64_t>(maximum, data.Length());
    std::string text(reinterpret_cast<const char*>(data.Bytes()), static_cast<size_t>(kept));
    if (kept < data.Length() && kept > 3) text.replace(text.size() - 3, 3, "...");
    if (replacement != 0)
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32) c = replacement;
    return SString(std::move(text));
}

// A non-zero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int CurlClient::ProgressCallback(void* client, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
                                 curl_off_t)
{
    if (!client) return 0;
    auto* self = static_cast<CurlClient*>(client);
    // Tested again here because downloads install this function even with reporting off.
    if (self->m_transferConfig.reportProgress) self->UpdateProgress(downloadTotal, downloadNow);
    // libcurl calls this about once a second even while nothing arrives, so
    // an abort ends a download on a silent server.
    return self->ShouldAbortTransfer() ? 1 : 0;
}

// Runs inside a libcurl callback on the transfer thread. Resuming at 600 of 1000 bytes, with 100
// of the remaining 400 received at 50 bytes per second, gives now 700, 70 percent and 6 seconds
// remaining.
void CurlClient::UpdateProgress(curl_off_t downloadTotal, curl_off_t downloadNow)
{
    double elapsed = 0;
    curl_off_t speed = 0;
    if (m_easyHandle)
    {
        if (curl_easy_getinfo(m_easyHandle, CURLINFO_TOTAL_TIME, &elapsed) != CURLE_OK) elapsed = 0;
        if (curl_easy_getinfo(m_easyHandle, CURLINFO_SPEED_DOWNLOAD_T, &speed) != CURLE_OK) speed = 0;
    }
    VCriticalSectionScopeTmpl<VCriticalSection> scope(m_readGuard);
    const double total = static_cast<double>(downloadTotal);
    const double now = static_cast<double>(downloadNow);
    // libcurl reports 0 until the length is known, and on a resumed transfer only the remaining
    // part. The maximum keeps the full size that SetupCurlForResumeFrom stored.
    m_progress.total = std::max(m_progress.total, total);
    m_progress.now = m_progress.startOffset + now;
    m_progress.percent = m_progress.total > 0 ? m_progress.now / m_progress.total * 100.0 : 0.0;
    m_progress.secondsElapsed = elapsed;
    m_progress.bytesPerSecond = static_cast<double>(speed);
    // -1 stands for unknown. The estimate uses libcurl's own figures without the start offset, as
    // only the remaining part still has to arrive.
    m_progress.secondsRemaining = total > 0 && speed > 0 ? (total - now) / static_cast<double>(speed) : -1.0;
    m_progress.valid = total > 0;
}

// The data is not zero-terminated, so its size travels with it. The return value has to be 0.
int CurlClient::DebugDataCallback(CURL*, curl_infotype kind, char* data, size_t size, void* client)
{
    if (!client) return 0;
    // Header names and libcurl's own lines only: no body byte and no secret
    // header value reaches a log.
    std::string text = VFoundation::Platform::TraceTextForLog(kind, data, size);
    auto* self = static_cast<CurlClient*>(client);
    // A download's addresses keep scheme, host and path: queries carry
    // tokens and account data.
    if (self->m_abortFromProgress) text = WithoutQueries(text);
    if (!text.empty()) self->LogString(text.c_str());
    return 0;
}

} // namespace VInternet
