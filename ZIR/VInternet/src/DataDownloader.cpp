/*
 * Collects the answer to one request in memory, on the calling thread or as a job. DownloadData
 * empties the buffer, lets CurlClient run the transfer, then trims or clears the buffer; in
 * between, the static callback hands each block to WriteData, which grows the buffer ahead of
 * need. Until the request is over, m_receivedLength and not the buffer's own length says how much
 * has arrived. The job picks GET or POST from its body and leaves the answer in its downloader.
 */
#include "DataDownloader.h"

#include "VException.h"

#include <algorithm>

namespace VInternet {

using VFoundation::SString;

DataDownloader::DataDownloader() = default;

DataDownloader::~DataDownloader() = default;

void DataDownloader::StartRequest()
{
    // A second request never hands back the first one's bytes.
    m_receivedData.SetLength(0, false);
    m_receivedLength = 0;
}

// Cuts off the slack left by doubling: three writes of 3000 bytes give buffer lengths of 6000,
// 6000 and 18000, and a good answer is trimmed here to 9000.
bool DataDownloader::EndRequest(bool ok)
{
    try
    {
        // Part of an answer is not the answer.
        m_receivedData.SetLength(ok ? m_receivedLength : 0, ok);
    }
    catch (...)
    {
        ok = false;
    }
    if (!ok) m_receivedLength = 0;
    return ok;
}

bool DataDownloader::DownloadData(const SString& url)
{
    StartRequest();
    return EndRequest(CurlClient::DownloadData(url, &DataDownloader::WriteDataCallback));
}

bool DataDownloader::DownloadData(const SString& url, const SString& body)
{
    StartRequest();
    return EndRequest(CurlClient::DownloadData(url, body, &DataDownloader::WriteDataCallback));
}

size_t DataDownloader::WriteDataCallback(char* data, size_t size, size_t count, void* client)
{
    if (!client) return 0;
    // The void pointer is taken to hold a CurlClient pointer, so it becomes that type again before
    // the step down to this class.
    return static_cast<DataDownloader*>(static_cast<CurlClient*>(client))->WriteData(data, size, count);
}

size_t DataDownloader::WriteData(const char* data, size_t size, size_t count)
{
    if (IsAbortRequested()) return 0;
    const size_t n = size * count;
    // Written as a subtraction because adding a huge n could wrap around and pass the test.
    if (n > m_maximumBodyLength - m_receivedLength)
    {
        SetErrorText(m_maximumBodyLength == kMaximumBodyLength ? "The answer is larger than 16 MiB"
                                                               : "The answer is larger than its limit");
        return 0;
    }
    // No exception may unwind through libcurl's C frames, so each becomes a 0.
    try
    {
        // The buffer grows by doubling: a large answer is not copied once
        // per write.
        const uint64_t needed = m_receivedLength + n;
        if (needed > m_receivedData.Length())
            m_receivedData.SetLength(std::min<uint64_t>(m_maximumBodyLength, std::max<uint64_t>(needed, 2 * needed)),
                                     true);
        std::copy(data, data + n, m_receivedData.Bytes() + m_receivedLength);
        m_receivedLength = needed;
    }
    catch (const VFoundation::VException& exception)
    {
        LogString("Caught VException whilst doing data download");
        LogString(exception.Text().CString());
        return 0;
    }
    catch (...)
    {
        LogString("Caught unknown exception whilst doing data download");
        return 0;
    }
    return n;
}

SString DataDownloader::GetReceivedText() const
{
    return SString(std::string(reinterpret_cast<const char*>(m_receivedData.Bytes()),
                               static_cast<size_t>(m_receivedData.Length())));
}

V_IMPLEMENT_CLASS(DataDownloadJob, VFoundation::VJob)

DataDownloadJob::DataDownloadJob(VFoundation::IVJobDelegate* delegate, VFoundation::VClass* cls)
    : VJob(delegate, cls ? cls : DataDownloadJob::TheClass())
{
    m_downloader.SetAbortingJob(this);
    m_downloader.SetRequestTimeLimit(kRequestTimeLimitSeconds);
}

void DataDownloadJob::Initialize(const SString& url)
{
    m_url = url;
    m_body = "";
}

void DataDownloadJob::Initialize(const SString& url, const SString& body)
{
    m_url = url;
    m_body = body;
}

bool DataDownloadJob::DoJob()
{
    // Only ASCII blanks count: a byte from 0x80 up is part of a body.
    const std::string& body = m_body.StdString();
    // all_of is true for an empty range, so an empty body needs no test of its own.
    const bool blank = std::all_of(body.begin(), body.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
    return blank ? m_downloader.DownloadData(m_url) : m_downloader.DownloadData(m_url, m_body);
}

bool DataDownloadJob::AbortJob()
{
    m_downloader.Abort();
    return true;
}

} // namespace VInternet
