#pragma once
// One local file sent as the raw body of a POST, step by step from a job
// thread; the server's answer is kept in memory.

#include "CurlClient.h"
#include "SString.h"
#include "VData.h"
#include "VFile.h"

#include <cstdint>

namespace VInternet {

class FileUploader : public CurlClient
{
public:
    // The largest file sent: exactly 2^31 bytes is allowed.
    static constexpr uint64_t kMaximumFileLength = 2147483648ull;
    // The most of an answer that is kept; a longer one fails the upload.
    static constexpr uint64_t kMaximumResponseLength = 1u << 20;

    FileUploader() = default;
    ~FileUploader() override;

    // Job thread. Opens the file and sets up the transfer.
    bool UploadDataInBlocksInit(const VFoundation::SString& localPath, const VFoundation::SString& url);
    // Job thread. One transfer step.
    bool UploadDataInBlocksNextBlock(bool& done);
    // Job thread. Closes the file and settles the outcome.
    bool UploadDataInBlocksFinalize();

    VFoundation::SString GetTruncatedResponse(unsigned maximum, char replacement) const
    {
        return GetTruncatedStringFromVData(m_response, maximum, replacement);
    }
    const VFoundation::VData& GetResponse() const { return m_response; }
    uint64_t GetBytesSent() const { return m_bytesSent; }
    uint64_t GetFileLength() const { return m_fileLength; }

    static size_t ReadDataCallback(char* buffer, size_t size, size_t count, void* uploader);
    static size_t WriteDataCallback(char* buffer, size_t size, size_t count, void* uploader);

private:
    size_t ReadData(char* buffer, size_t size, size_t count);
    size_t WriteData(const char* buffer, size_t size, size_t count);
    static int SeekDataCallback(void* uploader, curl_off_t offset, int origin);
    void CloseFile();

    VFoundation::VFile m_file;
    VFoundation::SString m_localPath;
    VFoundation::SString m_url;
    uint64_t m_bytesSent = 0;
    uint64_t m_fileLength = 0;
    VFoundation::VData m_response;
};

} // namespace VInternet
