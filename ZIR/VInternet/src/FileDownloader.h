#pragma once
// Downloads one address to one file through a part file that survives a
// dropped connection: the next attempt resumes it while the server still
// offers the same version (the part file's name carries the server date) and
// starts over when it offers a new one. A file counts as downloaded only
// whole and, where check values are given, verified; the check reads the
// file in 1 MiB pieces, never whole into memory.

#include "CurlClient.h"
#include "SString.h"
#include "VDate.h"
#include "VJob.h"
#include "VString.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace VInternet {

// What a finished file must match; each value is checked only when present.
struct FileChecks
{
    bool hasCRC = false;
    uint32_t crc = 0;
    bool hasSize = false;
    uint64_t size = 0;
    std::string sha256; // 64 lower-case hex digits, or empty

    bool Any() const { return hasCRC || hasSize || !sha256.empty(); }
};

// Measures one file after another, as a walk over a folder does: one read
// buffer and one digest context for all of them, and each file opened
// relative to its open folder, so thousands of small files cost little more
// than their bytes. One thread at a time.
class FileMeasurer
{
public:
    FileMeasurer();
    ~FileMeasurer();
    FileMeasurer(const FileMeasurer&) = delete;
    FileMeasurer& operator=(const FileMeasurer&) = delete;

    // The size, CRC-32 and SHA-256 of the regular file name in the folder
    // open as folder (AT_FDCWD: name is a path), in one streaming read
    // through a buffer of FileDownloader::kCheckReadSize; a link is not
    // followed. False when it cannot be read.
    bool Measure(int folder, const char* name, FileChecks& measured);

private:
    struct Digest;
    std::unique_ptr<Digest> m_digest;
    std::vector<unsigned char> m_buffer;
    // Cleared once the system refuses to leave a file's access time alone
    // (another owner's file), so later files are opened once each.
    bool m_keepAccessTime = true;
};

class FileDownloader : public CurlClient
{
public:
    static constexpr const char* kPartDownloadFileExtension = "partdownload";
    static constexpr size_t kCheckReadSize = 1u << 20;

    enum class CheckResult
    {
        kMatches,
        kUnreadable,
        kDiffers,
    };

    FileDownloader() = default;
    ~FileDownloader() override;

    // Before Init: the folder the destination must stay inside once its
    // folders exist (links resolved); empty for no such limit.
    void SetContainingFolder(const VFoundation::SString& folder) { m_containingFolder = folder; }

    // Job thread. True with status 12 when nothing is left to transfer (the
    // destination is already there and verified, or a whole part file was
    // finished into place); true with status 1 when a transfer is set up.
    bool DownloadDataInBlocksInit(const VFoundation::VString& url, const VFoundation::VString& destination,
                                  const FileChecks* checks);
    bool DownloadDataInBlocksInit(const VFoundation::VString& url, const VFoundation::VString& destination,
                                  const uint32_t* expectedCRC);
    // Job thread: one non-blocking step; false on a transfer failure.
    bool DownloadDataInBlocksNextBlock(bool& finished);
    // Job thread: ends the transfer, verifies the part file and moves it into place.
    bool DownloadDataInBlocksFinalize(const FileChecks* checks);
    bool DownloadDataInBlocksFinalize(const uint32_t* expectedCRC);

    // The destination, ".partdownload", "." and the server date in local time.
    static VFoundation::VString ConstructTempPath(const VFoundation::VString& destination,
                                                  const VFoundation::VDate& serverDate,
                                                  VFoundation::VString* prefix = nullptr);
    static void RemoveNonMatchingPartDownloads(const VFoundation::SString& prefix,
                                               const VFoundation::SString& keep);
    // Logs and marks the progress complete when the file exists and matches.
    bool IsCRCCorrect(const VFoundation::VString& path, uint32_t expectedCRC);
    bool IsFileCorrect(const VFoundation::SString& path, const FileChecks& checks);
    // Reads the file in kCheckReadSize pieces; the size, CRC-32 and SHA-256
    // are compared as far as checks holds them. On kDiffers, differing names
    // the first check that failed ("size", "CRC" or "SHA-256").
    static CheckResult CheckFile(const VFoundation::SString& path, const FileChecks& checks,
                                 uint64_t* length = nullptr, const char** differing = nullptr);
    // 64 lower-case hex digits, empty when the file cannot be read.
    static std::string SHA256OfFile(const VFoundation::SString& path);

    static size_t WriteDataCallback(char* data, size_t size, size_t count, void* client);
    size_t WriteData(const char* data, size_t size, size_t count);
    void CloseTempFileIfOpen();
    bool DeletePartDownloadFile();

    const VFoundation::SString& GetDestinationPath() const { return m_destinationPath; }
    const VFoundation::SString& GetPartPath() const { return m_partPath; }
    // Any thread.
    uint64_t GetPartBytes() const { return m_partBytes.load(); }

private:
    // Verifies the part file and renames it over the destination.
    bool FinishPartFile(const FileChecks* checks);
    bool OpenPartFile();
    bool InsideContainingFolder() const;

    FILE* m_partFile = nullptr;
    VFoundation::SString m_destinationPath;
    VFoundation::SString m_partPath;
    std::atomic<uint64_t> m_partBytes{0}; // read by other threads for the progress
    uint64_t m_resumeOffset = 0;
    VFoundation::VDate m_serverDate;
    VFoundation::SString m_containingFolder;
};

// Runs one downloader on a job server's thread. Subclasses fill the address,
// the destination and the check values before the run.
class FileDownloadJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(FileDownloadJob)

    explicit FileDownloadJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Worker thread: true when the file is in place and verified.
    bool DoJob() override;
    // Any thread.
    float JobProgress() override;
    // Any thread: the transfer ends at its next callback; the part file stays.
    bool AbortJob() override;
    void AbortJobWithoutRetrying();
    // User-interface thread. A pause waits up to about 2 s for the transfer
    // to take it (at its next data block).
    bool Pause(bool pause);
    bool IsJobPaused() const { return m_paused.load(); }

    bool DoesFileAlreadyExistOnUsersDisk() const;
    void DeleteFile();
    bool DeletePartDownloadFile() { return m_downloader.DeletePartDownloadFile(); }
    const VFoundation::SString& GetFileOutputLocation() const { return m_destinationPath; }

    uint32_t GetAttemptCount() const { return m_attemptCount.load(); }
    void SetAttemptCount(uint32_t count) { m_attemptCount.store(count); }
    FileDownloader& GetDownloader() { return m_downloader; }

    static constexpr int kPauseTries = 20;
    static constexpr int kPauseTryMs = 100;
    static constexpr int kPausedSleepMs = 500;

protected:
    FileDownloader m_downloader;
    VFoundation::VString m_url;
    VFoundation::VString m_destinationPath;
    uint32_t m_expectedCRC = 0;
    bool m_checkCRC = false;
    // Size and SHA-256 beside the CRC; checked whenever present.
    FileChecks m_expectedChecks;
    std::atomic<uint32_t> m_attemptCount{0};
    std::atomic<bool> m_paused{false};
};

} // namespace VInternet
