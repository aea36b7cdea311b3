#pragma once
// The libcurl client: a streamed POST and block-wise downloads driven step by
// step from a job thread so that the job can stop or pause between steps,
// blocking GET and POST requests, and header-only size and date queries.
// Subclasses supply the bodies and take the answers.

#include "PlatformHTTP.h"
#include "SString.h"
#include "VCriticalSection.h"
#include "VData.h"
#include "VDate.h"

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace VFoundation {
class VJob;
}

namespace VInternet {

class CurlClient
{
public:
    class ILogger
    {
    public:
        virtual ~ILogger() = default;
        virtual void LogString(const char* text) = 0;
    };

    struct TransferConfig
    {
        bool reportProgress = true;
        int lowSpeedLimit = 0; // bytes per second; 0 is off
        int lowSpeedTime = 0;  // seconds
        bool ipv4Only = true;
        bool verbose = false;
    };

    // Follows the received side of the transfer (the server's answer).
    struct ProgressInfo
    {
        double total = 0;
        double now = 0;
        double reserved = 0;
        double percent = 0;
        double secondsRemaining = 0;
        double bytesPerSecond = 0;
        double secondsElapsed = 0;
        double startOffset = 0;
        bool valid = false;
    };

    enum Status : int
    {
        kStatusIdle = 0,
        kStatusRunning = 1,
        kStatusCRCUnreadable = 2,
        kStatusCRCMismatch = 3,
        kStatusFileError = 4,
        kStatusPartFileError = 5,
        kStatusAborted = 6,
        kStatusIncomplete = 7,
        kStatusCurlError = 8,
        kStatusHostOrMultiError = 9,
        kStatusReceiveError = 10,
        kStatusTimedOut = 11,
        kStatusCompleted = 12,
    };

    using CurlCallback = size_t (*)(char* buffer, size_t size, size_t count, void* client);

    CurlClient();
    virtual ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    void SetLogger(ILogger* logger) { m_logger = logger; }
    void LogString(const char* text);
    void LogSString(const VFoundation::SString& text) { LogString(text.CString()); }
    // Takes effect at the next InitMultiBlockUpload.
    void SetTransferConfig(const TransferConfig& config) { m_transferConfig = config; }
    const TransferConfig& GetTransferConfig() const { return m_transferConfig; }

    // Job thread. A POST of exactly bodySize bytes pulled through read, with
    // the answer pushed through write; both get this client as user pointer.
    bool InitMultiBlockUpload(const VFoundation::SString& url, curl_off_t bodySize, CurlCallback read,
                              CurlCallback write);
    // Job thread. Waits at most 100 ms for the connection, then runs what is
    // ready; done once nothing runs any more.
    bool DoNextBlockInMultiBlockOperation(bool& done);
    // Job thread, once done: true when the finished transfer succeeded.
    bool CheckFinalStatusOfMultiBlockOperation();
    // libcurl's result of the last finished block-wise transfer.
    CURLcode GetLastTransferResult() const { return m_lastTransferResult; }

    // Any thread: the callbacks stop the transfer at their next call.
    void Abort();
    bool IsAbortRequested() const { return m_abortRequested.load(); }
    // Any thread.
    void GetProgressInfo(ProgressInfo& info) const;
    int GetStatus() const { return m_status.load(); }
    void SetStatus(int status) { m_status.store(status); }
    // Job thread: libcurl's text of the last failure, or the subclass's own.
    const char* GetErrorText() const { return m_errorText; }
    void SetErrorText(const char* text);

    // True when result is a failure: logs its line and sets the status.
    bool TestAndLogCurlFailure(CURLcode result);

    // Replaces every occurrence of search, left to right, continuing after
    // each inserted replacement.
    static void EscapeString(std::string& text, const std::string& search, const std::string& replacement);
    // The first min(maximum, size) bytes; a cut that keeps more than 3 bytes
    // ends in "..."; a non-zero replacement stands for every byte below 32.
    static VFoundation::SString GetTruncatedStringFromVData(const VFoundation::VData& data, unsigned maximum,
                                                            char replacement);

    // --- downloads (CurlClientDownload.cpp) -----------------------------
    // Options of a GET on the current easy handle: the address as given, the
    // answer through write with this client as user pointer.
    bool SetupCurlForDownload(const VFoundation::SString& url, CurlCallback write);
    // Turns the current request into a POST of a copy of body, kept for the
    // request. A refusal releases the easy handle.
    bool SetupCurlForPost(const VFoundation::SString& body);
    // Options of a header-only request.
    bool SetupCurlForGetFileSize(const VFoundation::SString& url);
    static size_t WriteDataCallbackForGetSize(char* data, size_t size, size_t count, void* client);
    // Blocking. size -1 without a Content-Length, date -1 (as seconds)
    // without a Last-Modified; status 7 while it runs, 12 after.
    bool GetFileSize(const VFoundation::SString& url, int64_t& size, VFoundation::VDate& date);
    // The last query's date in seconds, -1 when the server sent none.
    int64_t GetServerFileTime() const { return m_serverFileTime; }
    // The transfer starts at offset bytes; the progress counts from there
    // towards total.
    bool SetupCurlForResumeFrom(curl_off_t offset, curl_off_t total);
    void MarkProgressComplete(double bytes);
    // Any thread. A pause takes hold at the next write (PauseRequestedInWrite);
    // the end of one only raises a flag, and the transfer thread resumes
    // libcurl before its next step.
    void Pause(bool pause);
    bool IsPaused() const;
    // Job thread. A non-blocking GET, blanks sent as "%20", stepped by
    // DoNextBlockInMultiBlockOperation.
    bool InitMultiBlockDownload(const VFoundation::SString& url, CurlCallback write);
    void FinalizeMultiBlockOperation();
    // Blocking GET and POST of the address as given. The status is left alone.
    bool DownloadData(const VFoundation::SString& url, CurlCallback write);
    bool DownloadData(const VFoundation::SString& url, const VFoundation::SString& body, CurlCallback write);
    // The status and last result of a blocking request: completed, or the failure's status.
    bool FinishBlockingRequest(CURLcode result);
    // Before a request: whose abort-requested flag also ends its downloads.
    void SetAbortingJob(const VFoundation::VJob* job) { m_abortingJob = job; }
    // Before a request: a whole-request limit for downloads, 0 for none.
    void SetRequestTimeLimit(long seconds) { m_requestTimeLimit = seconds; }

    static int ProgressCallback(void* client, curl_off_t downloadTotal, curl_off_t downloadNow,
                                curl_off_t uploadTotal, curl_off_t uploadNow);
    // The size query's progress function: only answers an abort.
    static int ShouldAbortCallback(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // Every "?" and what follows it up to a blank, a quote or the line's end
    // taken out.
    static std::string WithoutQueries(const std::string& text);
    static int DebugDataCallback(CURL* handle, curl_infotype kind, char* data, size_t size, void* client);

protected:
    bool SetupCurlForUpload(const std::string& url, curl_off_t bodySize, CurlCallback read, CurlCallback write);
    const VFoundation::VObjectRef<VFoundation::VCriticalSection>& ReadGuard() const { return m_readGuard; }
    // The address as sent and logged: blanks escaped, no user information.
    const std::string& EffectiveURL() const { return m_transport.URLWithoutUserInfo(); }
    // Rewinds the body when a redirect sends it again; set before the set-up.
    using SeekCallback = int (*)(void* client, curl_off_t offset, int origin);
    void SetSeekFunction(SeekCallback seek) { m_seek = seek; }
    // Job thread, inside a download's write function: true when a requested
    // pause takes hold now; the function then answers CURL_WRITEFUNC_PAUSE
    // without taking the bytes (libcurl hands them again on resume).
    bool PauseRequestedInWrite();

private:
    void UpdateProgress(curl_off_t downloadTotal, curl_off_t downloadNow);
    bool AcceptDownloadAddress(const std::string& url);
    bool ApplyLowSpeedLimit();
    // The easy handle joins the multi handle; a refusal is logged and stored.
    bool AddToMultiHandle();
    bool ReplaceEasyHandle();
    void ResumeIfRequested();
    bool ShouldAbortTransfer() const;

    std::atomic<bool> m_abortRequested{false};
    char m_errorText[CURL_ERROR_SIZE > 256 ? CURL_ERROR_SIZE : 256] = {};
    CURL* m_easyHandle = nullptr;
    CURLM* m_multiHandle = nullptr;
    ILogger* m_logger = nullptr;
    std::atomic<int> m_status{kStatusIdle};
    ProgressInfo m_progress; // under m_readGuard: the job thread writes it, others read it
    TransferConfig m_transferConfig;
    VFoundation::VObjectRef<VFoundation::VCriticalSection> m_readGuard;
    VFoundation::Platform::HTTPTransportPolicy m_transport;
    curl_slist* m_requestHeaders = nullptr;
    SeekCallback m_seek = nullptr;
    // Downloads only: the progress function may end the transfer.
    bool m_abortFromProgress = false;
    const VFoundation::VJob* m_abortingJob = nullptr;
    long m_requestTimeLimit = 0;
    int m_pauseState = 0; // under m_readGuard: 0 running, 1 requested, 2 paused
    std::atomic<bool> m_resumePending{false};
    std::string m_postBody;
    int64_t m_serverFileTime = -1;
    CURLcode m_lastTransferResult = CURLE_OK;
};

} // namespace VInternet
