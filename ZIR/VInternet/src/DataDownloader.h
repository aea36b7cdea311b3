#pragma once
// Requests whose answer is collected in memory: one GET or POST at a time on
// the calling thread, or one as a job on a job server.

#include "CurlClient.h"
#include "SString.h"
#include "VData.h"
#include "VJob.h"
#include "VString.h"

#include <algorithm>

namespace VInternet {

class DataDownloader : public CurlClient
{
public:
    DataDownloader();
    ~DataDownloader() override;

    using CurlClient::DownloadData;
    // Blocking. Each request starts with an empty body; a failed one leaves
    // it empty. Only answers up to kMaximumBodyLength are taken.
    bool DownloadData(const VFoundation::SString& url);
    bool DownloadData(const VFoundation::SString& url, const VFoundation::SString& body);

    static size_t WriteDataCallback(char* data, size_t size, size_t count, void* client);
    // Takes the bytes, or 0 (the transfer ends) on abort, above the cap or
    // when memory runs short.
    size_t WriteData(const char* data, size_t size, size_t count);

    // After the request.
    const VFoundation::VData& GetReceivedData() const { return m_receivedData; }
    VFoundation::SString GetReceivedText() const;

    static constexpr uint64_t kMaximumBodyLength = 16u << 20;
    // Before a request: a smaller cap for answers that are never large.
    void SetMaximumBodyLength(uint64_t bytes) { m_maximumBodyLength = std::min(bytes, kMaximumBodyLength); }

private:
    void StartRequest();
    bool EndRequest(bool ok);

    VFoundation::VData m_receivedData;
    uint64_t m_receivedLength = 0; // bytes of m_receivedData in use while a request runs
    uint64_t m_maximumBodyLength = kMaximumBodyLength;
};

class DataDownloadJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(DataDownloadJob)

    explicit DataDownloadJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Before the run, on the owner's thread.
    void Initialize(const VFoundation::SString& url);
    void Initialize(const VFoundation::SString& url, const VFoundation::SString& body);

    // Worker thread: a GET when the body is empty or all blanks, else a POST.
    bool DoJob() override;
    // Any thread: ends the request within about a second.
    bool AbortJob() override;
    float JobProgress() override { return 0; }

    // After the run.
    DataDownloader& GetDownloader() { return m_downloader; }

    // The whole-request limit of a job's request.
    static constexpr long kRequestTimeLimitSeconds = 120;

private:
    DataDownloader m_downloader;
    VFoundation::VString m_url;
    VFoundation::VString m_body;
};

} // namespace VInternet
