/*
 * Downloads a resource to disk through a part file beside the destination, resuming an earlier
 * attempt where it can, and renames it into place once the requested checks pass. Init either
 * completes at once or prepares a transfer; NextBlock then drives it until it reports the end, and
 * Finalize closes, checks and renames the part file. m_partBytes links these steps: it holds the
 * usable bytes in the part file, decides between append and truncate, and grows with the writes.
 * FileDownloadJob runs this sequence as a job, while FileMeasurer uses the same reading code to
 * measure existing files.
 */
#include "FileDownloader.h"

#include "Crc32.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VObjectArray.h"
#include "VPath.h"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VInternet {

using VFoundation::SString;
using VFoundation::VCriticalSection;
using VFoundation::VCriticalSectionScopeTmpl;
using VFoundation::VDate;
using VFoundation::VFileManager;
using VFoundation::VPath;
using VFoundation::VString;

namespace {

constexpr unsigned short kFolderMode = 0755;
constexpr unsigned short kFileMode = 0644;

// hasCRC is kept apart from crc because 0 is a valid CRC, so the value alone could not say that no
// check is wanted.
FileChecks ChecksFromCRC(const uint32_t* expectedCRC)
{
    FileChecks checks;
    if (expectedCRC)
    {
        checks.hasCRC = true;
        checks.crc = *expectedCRC;
    }
    return checks;
}

struct DigestDeleter
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Two lowercase digits per byte, high half first: 0xA7 gives "a7". CheckFile compares this text
// exactly, so an expected SHA-256 has to be lowercase as well.
std::string Hex(const unsigned char* bytes, unsigned n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(2 * size_t(n), '0');
    for (unsigned i = 0; i < n; ++i)
    {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

EVP_MD* SHA256Method()
{
    // Fetched once: an implicit fetch per file costs more than hashing a small one.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return sha256;
}

// Reads the open file to its end for its length, CRC-32 and, with a digest
// context, SHA-256. Regular files only: a pipe or device would block the
// reader or never end. A short read that reaches the size the file had when
// opened is its end; no further read is spent to learn so.
bool ReadOpenFile(int fd, EVP_MD_CTX* context, uint64_t& length, uint32_t& crc, std::string& sha,
                  std::vector<unsigned char>& buffer)
{
    struct stat st {};
    // Tested on the open descriptor, so the file tested is the file read, even if the path is
    // given to another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Initialising again resets the context, which lets FileMeasurer use one context for file
    // after file.
    bool ok = !context || (SHA256Method() && EVP_DigestInit_ex(context, SHA256Method(), nullptr) == 1);
    if (buffer.size() < FileDownloader::kCheckReadSize) buffer.resize(FileDownloader::kCheckReadSize);
    const auto expected = static_cast<uint64_t>(st.st_size);
    length = 0;
    crc = 0;
    while (ok)
    {
        const ssize_t n = ::read(fd, buffer.data(), FileDownloader::kCheckReadSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        length += static_cast<uint64_t>(n);
        crc = Crc32::crc32_8bytes(buffer.data(), static_cast<size_t>(n), crc);
        if (context && EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(n)) != 1) ok = false;
        // Both conditions are needed: a short read before the expected size must read on, and a
        // file that is an exact multiple of kCheckReadSize ends with a read of 0 bytes instead.
        if (static_cast<size_t>(n) < FileDownloader::kCheckReadSize && length == expected) break;
    }
    if (ok && context)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        ok = EVP_DigestFinal_ex(context, digest, &n) == 1;
        if (ok) sha = Hex(digest, n);
    }
    return ok;
}

// O_NONBLOCK keeps the open itself from waiting on a pipe that has no writer, before ReadOpenFile
// can reject it. O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
constexpr int kCheckOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Streams the file once for its length, CRC-32 and, when asked, SHA-256.
bool ReadChecks(const SString& path, bool wantSHA, uint64_t& length, uint32_t& crc, std::string& sha)
{
    const int fd = ::open(path.CString(), kCheckOpenFlags);
    if (fd < 0) return false;
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(wantSHA ? EVP_MD_CTX_new() : nullptr);
    std::vector<unsigned char> buffer;
    // A context that was wanted but could not be allocated is a failure; passing null on would
    // skip the hash and still report success.
    const bool ok = (!wantSHA || context) && ReadOpenFile(fd, context.get(), length, crc, sha, buffer);
    ::close(fd);
    return ok;
}

bool RemoveIfPresent(const SString& path)
{
    return ::unlink(path.CString()) == 0 || errno == ENOENT;
}

} // namespace

// An unfinished part file is closed but kept, so a later download can resume it.
FileDownloader::~FileDownloader()
{
    CloseTempFileIfOpen();
}

// Reads the file once and compares size, CRC and SHA-256 in that order; differing names the first
// that fails and is null on a match. When the file cannot be read, neither output is written.
FileDownloader::CheckResult FileDownloader::CheckFile(const SString& path, const FileChecks& checks, uint64_t* length,
                                                     const char** differing)
{
    uint64_t n = 0;
    uint32_t crc = 0;
    std::string sha;
    if (!ReadChecks(path, !checks.sha256.empty(), n, crc, sha)) return CheckResult::kUnreadable;
    if (length) *length = n;
    const char* failed = nullptr;
    if (checks.hasSize && n != checks.size)
        failed = "size";
    else if (checks.hasCRC && crc != checks.crc)
        failed = "CRC";
    else if (!checks.sha256.empty() && sha != checks.sha256)
        failed = "SHA-256";
    if (differing) *differing = failed;
    return failed ? CheckResult::kDiffers : CheckResult::kMatches;
}

std::string FileDownloader::SHA256OfFile(const SString& path)
{
    uint64_t n = 0;
    uint32_t crc = 0;
    std::string sha;
    return ReadChecks(path, true, n, crc, sha) ? sha : std::string();
}

struct FileMeasurer::Digest
{
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context{EVP_MD_CTX_new()};
};

FileMeasurer::FileMeasurer() : m_digest(std::make_unique<Digest>()) {}

FileMeasurer::~FileMeasurer() = default;

// The name is looked up relative to the open folder descriptor. The caller's measured is written
// only after the whole file has been read, so a failure leaves its old contents.
bool FileMeasurer::Measure(int folder, const char* name, FileChecks& measured)
{
    if (!m_digest->context) return false;
    int fd = ::openat(folder, name, kCheckOpenFlags | (m_keepAccessTime ? O_NOATIME : 0));
    // Linux refuses O_NOATIME with EPERM unless the caller owns the file or is privileged. After
    // the first refusal the flag stays off for later files too, which saves a failing open for
    // each.
    if (fd < 0 && m_keepAccessTime && errno == EPERM)
    {
        m_keepAccessTime = false;
        fd = ::openat(folder, name, kCheckOpenFlags);
    }
    if (fd < 0) return false;
    FileChecks result;
    const bool ok = ReadOpenFile(fd, m_digest->context.get(), result.size, result.crc, result.sha256, m_buffer);
    ::close(fd);
    if (!ok) return false;
    result.hasSize = true;
    result.hasCRC = true;
    measured = std::move(result);
    return true;
}

bool FileDownloader::IsFileCorrect(const SString& path, const FileChecks& checks)
{
    uint64_t length = 0;
    if (!VFileManager::FileExistsAtPath(path) || CheckFile(path, checks, &length) != CheckResult::kMatches)
        return false;
    LogSString(SString("Not downloading ") + path + ", as it already exists with the correct CRC");
    MarkProgressComplete(static_cast<double>(length));
    return true;
}

bool FileDownloader::IsCRCCorrect(const VString& path, uint32_t expectedCRC)
{
    return IsFileCorrect(path, ChecksFromCRC(&expectedCRC));
}

// The server's date is part of the name, so a part file is resumed only against the version it was
// begun from: a new date gives a new path, and the old part file no longer matches.
VString FileDownloader::ConstructTempPath(const VString& destination, const VDate& serverDate, VString* prefix)
{
    SString path = destination;
    VPath::AppendPathExtension(path, kPartDownloadFileExtension);
    if (prefix) *prefix = path;
    return VString(path + "." + VDate::VDateAsString(serverDate, VDate::FullDateNoDelimeters));
}

void FileDownloader::RemoveNonMatchingPartDownloads(const SString& prefix, const SString& keep)
{
    SString folder = prefix;
    VPath::DeleteLastPathComponent(folder);
    if (folder.IsEmpty()) return;
    auto entries = VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, false, true, true, false);
    if (!entries) return;
    const std::string& start = prefix.StdString();
    for (uint64_t i = 0; i < entries->Count(); ++i)
    {
        const SString& path = (*entries)[i]->filename;
        // The prefix includes the part extension, so the destination itself does not match; keep
        // is the one part file that may still be resumed.
        if (path.StdString().compare(0, start.size(), start) == 0 && path != keep)
            VFileManager::RemoveFileAtPath(path, false);
    }
}

// Both paths are resolved first, so that links and ".." cannot hide where the parent really lies.
// realpath fails on a missing folder, which is why Init creates the folder before it calls this.
// An empty containing folder means no limit.
bool FileDownloader::InsideContainingFolder() const
{
    if (m_containingFolder.IsEmpty()) return true;
    SString parent = m_destinationPath;
    VPath::DeleteLastPathComponent(parent);
    char resolvedParent[PATH_MAX];
    char resolvedFolder[PATH_MAX];
    if (!::realpath(parent.CString(), resolvedParent) || !::realpath(m_containingFolder.CString(), resolvedFolder))
        return false;
    const std::string inside = resolvedParent;
    std::string folder = resolvedFolder;
    if (inside == folder) return true;
    // The slash rules out names that merely start alike: with "/data/app" as the folder,
    // "/data/application" does not begin with "/data/app/". The root already ends in one.
    if (folder.back() != '/') folder += '/';
    return inside.compare(0, folder.size(), folder) == 0;
}

bool FileDownloader::DownloadDataInBlocksInit(const VString& url, const VString& destination,
                                              const uint32_t* expectedCRC)
{
    const FileChecks checks = ChecksFromCRC(expectedCRC);
    return DownloadDataInBlocksInit(url, destination, expectedCRC ? &checks : nullptr);
}

// A true result has two meanings, told apart by the status: with kStatusCompleted the file is in
// place and nothing is left to do, otherwise a transfer is ready for
// DownloadDataInBlocksNextBlock.
bool FileDownloader::DownloadDataInBlocksInit(const VString& url, const VString& destination,
                                              const FileChecks* checks)
{
    // Comes first because closing sets the times of the old part file, and for that m_partPath and
    // m_serverDate must still describe it.
    CloseTempFileIfOpen();
    m_partBytes = 0;
    m_resumeOffset = 0;
    m_destinationPath = destination;
    VFileManager::MakePathUseHostSeparator(m_destinationPath);

    // A file already in place: no request at all when it is done.
    if (VFileManager::FileExistsAtPath(m_destinationPath))
    {
        if (!checks || !checks->Any())
        {
            MarkProgressComplete(static_cast<double>(VFileManager::LengthInBytesOfFileAtPath(m_destinationPath)));
            SetStatus(kStatusCompleted);
            return true;
        }
        if (IsFileCorrect(m_destinationPath, *checks))
        {
            SetStatus(kStatusCompleted);
            return true;
        }
    }

    int64_t serverSize = 0;
    if (!GetFileSize(url, serverSize, m_serverDate))
    {
        LogString("Failed to get server size/date to compare");
        return false;
    }
    VString prefix;
    m_partPath = ConstructTempPath(VString(m_destinationPath), m_serverDate, &prefix);
    RemoveNonMatchingPartDownloads(prefix, m_partPath);

    SString folder = m_destinationPath;
    VPath::DeleteLastPathComponent(folder);
    if (!folder.IsEmpty() && !VFileManager::DirectoryExistsAtPath(folder))
        VFileManager::CreateFullDirectoryAtPathWithAttributes(folder, kFolderMode);
    if (!InsideContainingFolder())
    {
        LogSString(SString("Refusing a destination outside its folder --> ") + m_destinationPath);
        SetStatus(kStatusFileError);
        return false;
    }

    if (VFileManager::FileExistsAtPath(m_partPath))
    {
        const int64_t partSize = VFileManager::LengthInBytesOfFileAtPath(m_partPath);
        if (partSize < 0)
        {
            SetStatus(kStatusCurlError);
            LogString("Failed to get file info for existing version on disk");
            return false;
        }
        // A part file holding the whole resource only needs finishing.
        if (serverSize >= 0 && partSize == serverSize)
        {
            m_partBytes = static_cast<uint64_t>(partSize);
            return FinishPartFile(checks);
        }
        // A larger one (or one against a size the server does not tell) is
        // rewritten from the start.
        if (serverSize > 0 && partSize < serverSize) m_partBytes = static_cast<uint64_t>(partSize);
    }
    else if (serverSize == 0)
    {
        // An empty resource: nothing to fetch, an empty file to put in place.
        if (!OpenPartFile()) return false;
        CloseTempFileIfOpen();
        return FinishPartFile(checks);
    }

    // Remembers where this attempt began, as m_partBytes moves on with the writes. With 400 of
    // 1000 bytes on disk both are 400 here; a part file of 1200 bytes leaves both at 0 and is
    // rewritten.
    m_resumeOffset = m_partBytes;
    if (!InitMultiBlockDownload(url, &FileDownloader::WriteDataCallback)) return false;
    if (m_partBytes != 0) return SetupCurlForResumeFrom(static_cast<curl_off_t>(m_partBytes), serverSize);
    return true;
}

bool FileDownloader::OpenPartFile()
{
    // Never through a link planted at the part path.
    const bool append = m_partBytes != 0;
    const int fd = ::open(m_partPath.CString(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), kFileMode);
    if (fd >= 0) m_partFile = ::fdopen(fd, append ? "ab" : "wb");
    if (fd >= 0 && !m_partFile) ::close(fd);
    if (m_partFile) return true;
    LogSString(SString("Could not open file to download to on path: ") + m_destinationPath);
    SetStatus(kStatusPartFileError);
    return false;
}

size_t FileDownloader::WriteDataCallback(char* data, size_t size, size_t count, void* client)
{
    if (!client) return 0;
    return static_cast<FileDownloader*>(static_cast<CurlClient*>(client))->WriteData(data, size, count);
}

size_t FileDownloader::WriteData(const char* data, size_t size, size_t count)
{
    // DeletePartDownloadFile takes the same guard, so it cannot close the stream between the test
    // for an open file and the write.
    VCriticalSectionScopeTmpl<VCriticalSection> scope(ReadGuard());
    if (IsAbortRequested())
    {
        CloseTempFileIfOpen();
        return 0;
    }
    // Must come before the write: libcurl delivers the same block again after a pause, and bytes
    // already written would land in the file twice.
    if (PauseRequestedInWrite()) return CURL_WRITEFUNC_PAUSE;
    // Opened at the first bytes and not in Init, so a request that fails before data arrives does
    // not truncate an existing part file.
    if (!m_partFile && !OpenPartFile()) return 0;
    const size_t written = std::fwrite(data, size, count, m_partFile);
    // fwrite counts whole items, hence the multiplication. The sum is updated before the failure
    // test, so it includes the items a short write did take.
    m_partBytes += written * size;
    if (written < count)
    {
        SetStatus(kStatusPartFileError);
        return 0;
    }
    return written * size;
}

void FileDownloader::CloseTempFileIfOpen()
{
    if (!m_partFile) return;
    std::fclose(m_partFile);
    m_partFile = nullptr;
    // Set after fclose, because its flush of buffered data would change the modification time
    // again.
    VFileManager::SetFileTimes(m_partPath, m_serverDate.Seconds(), VDate::Now().Seconds());
}

bool FileDownloader::DownloadDataInBlocksNextBlock(bool& finished)
{
    if (DoNextBlockInMultiBlockOperation(finished)) return true;
    CloseTempFileIfOpen();
    return false;
}

bool FileDownloader::DownloadDataInBlocksFinalize(const uint32_t* expectedCRC)
{
    const FileChecks checks = ChecksFromCRC(expectedCRC);
    return DownloadDataInBlocksFinalize(expectedCRC ? &checks : nullptr);
}

bool FileDownloader::DownloadDataInBlocksFinalize(const FileChecks* checks)
{
    // Closing flushes the buffered tail; CheckFile opens the file by its path and would otherwise
    // miss those bytes.
    CloseTempFileIfOpen();
    if (!CheckFinalStatusOfMultiBlockOperation())
    {
        // A server that ignores Range would fail the resume for ever: the
        // next attempt starts at 0.
        if (m_resumeOffset != 0 && GetLastTransferResult() == CURLE_RANGE_ERROR) DeletePartDownloadFile();
        return false;
    }
    FinalizeMultiBlockOperation();
    // Resumed bytes are included in the count, so 0 means that the part file got no data at all,
    // neither now nor in an attempt being resumed.
    if (m_partBytes == 0)
    {
        LogString("Data downloaded was zero length");
        SetStatus(kStatusIncomplete);
        return false;
    }
    return FinishPartFile(checks);
}

bool FileDownloader::FinishPartFile(const FileChecks* checks)
{
    if (checks && checks->Any())
    {
        const char* differing = "CRC";
        const CheckResult result = CheckFile(m_partPath, *checks, nullptr, &differing);
        if (result == CheckResult::kUnreadable)
        {
            LogSString(SString("Failed to read data for CRC check --> ") + m_destinationPath);
            SetStatus(kStatusCRCUnreadable);
            return false;
        }
        if (result == CheckResult::kDiffers)
        {
            // Nothing unverified stays behind: the retry fetches it anew.
            LogSString(SString(differing) + " did not match the expected " + differing + " --> " + m_destinationPath);
            RemoveIfPresent(m_partPath);
            RemoveIfPresent(m_destinationPath);
            SetStatus(kStatusCRCMismatch);
            return false;
        }
    }
    // Replaces a stale file at the destination.
    if (std::rename(m_partPath.CString(), m_destinationPath.CString()) != 0)
    {
        // The part file stays behind complete, so a later Init that finds it at the server's size
        // only has to finish it.
        LogSString(SString("Failed to move the downloaded file into place --> ") + m_destinationPath);
        SetStatus(kStatusCurlError);
        return false;
    }
    VFileManager::ChangeAttributesAtPath(m_destinationPath, kFileMode, false);
    LogSString(SString("Downloaded file and wrote to --> ") + m_destinationPath);
    // An abort can still arrive during the check or the move, so the file just put in place is
    // taken away again.
    if (IsAbortRequested())
    {
        RemoveIfPresent(m_destinationPath);
        RemoveIfPresent(m_partPath);
        SetStatus(kStatusAborted);
        return true;
    }
    MarkProgressComplete(static_cast<double>(m_partBytes));
    SetStatus(kStatusCompleted);
    return true;
}

// Having nothing to delete counts as success. The stream is closed directly, since setting times
// on a file about to go would be wasted.
bool FileDownloader::DeletePartDownloadFile()
{
    if (m_partPath.IsEmpty() || !VFileManager::FileExistsAtPath(m_partPath)) return true;
    {
        VCriticalSectionScopeTmpl<VCriticalSection> scope(ReadGuard());
        if (m_partFile)
        {
            std::fclose(m_partFile);
            m_partFile = nullptr;
        }
    }
    return ::unlink(m_partPath.CString()) == 0;
}

// --- the job -------------------------------------------------------------------

V_IMPLEMENT_CLASS(FileDownloadJob, VFoundation::VJob)

FileDownloadJob::FileDownloadJob(VFoundation::IVJobDelegate* delegate, VFoundation::VClass* cls)
    : VJob(delegate, cls ? cls : FileDownloadJob::TheClass())
{
    m_downloader.SetAbortingJob(this);
}

// Makes one attempt. A further run starts at Init again, which can pick up the part file this one
// left.
bool FileDownloadJob::DoJob()
{
    m_attemptCount.fetch_add(1);
    // A copy, so that a CRC merged in below does not stay in the job's expected checks. The
    // separate CRC replaces one already given there.
    FileChecks checks = m_expectedChecks;
    if (m_checkCRC)
    {
        checks.hasCRC = true;
        checks.crc = m_expectedCRC;
    }
    const FileChecks* checksPointer = checks.Any() ? &checks : nullptr;
    if (!m_downloader.DownloadDataInBlocksInit(m_url, m_destinationPath, checksPointer)) return false;
    // Init may have finished the file by itself; no transfer has been prepared then, so the block
    // loop must not start.
    if (m_downloader.GetStatus() == CurlClient::kStatusCompleted) return true;
    for (;;)
    {
        bool finished = false;
        if (!m_downloader.DownloadDataInBlocksNextBlock(finished)) return false;
        // Tested before finished, so an abort that coincides with the last block still prevents
        // the final check and rename.
        if (IsAbortRequested())
        {
            m_downloader.CloseTempFileIfOpen();
            return false;
        }
        // A paused transfer brings no data, and the sleep keeps the loop from spinning. The rounds
        // go on, so an abort or the end of the pause is still noticed.
        if (m_paused.load()) std::this_thread::sleep_for(std::chrono::milliseconds(kPausedSleepMs));
        if (finished) return m_downloader.DownloadDataInBlocksFinalize(checksPointer);
    }
}

float FileDownloadJob::JobProgress()
{
    CurlClient::ProgressInfo info;
    m_downloader.GetProgressInfo(info);
    // Turns percent into a fraction: 25 becomes 0.25.
    return static_cast<float>(info.percent * 0.01);
}

// Tells both sides: the downloader, to end its transfer, and the job, whose own abort state DoJob
// tests between blocks.
bool FileDownloadJob::AbortJob()
{
    m_downloader.Abort();
    RequestAbort();
    return true;
}

void FileDownloadJob::AbortJobWithoutRetrying()
{
    // Set to the largest 32-bit value before the abort, so that code comparing the count with a
    // limit sees no attempts left by the time the job ends.
    m_attemptCount.store(0xFFFFFFFFu);
    AbortJob();
}

// Pausing is only a request to the downloader, taken up when WriteData next runs, so this polls
// IsPaused up to kPauseTries times. It can therefore block the caller for about kPauseTries times
// kPauseTryMs milliseconds. m_paused is set only once the pause is confirmed.
bool FileDownloadJob::Pause(bool pause)
{
    if (!pause)
    {
        m_paused.store(false);
        m_downloader.Pause(false);
        return true;
    }
    if (m_paused.load()) return true;
    if (m_downloader.IsPaused())
    {
        m_paused.store(true);
        return true;
    }
    m_downloader.Pause(true);
    for (int i = 0; i < kPauseTries; ++i)
    {
        if (m_downloader.IsPaused())
        {
            m_paused.store(true);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseTryMs));
    }
    return false;
}

// Looks only at whether the file exists; its contents are not checked.
bool FileDownloadJob::DoesFileAlreadyExistOnUsersDisk() const
{
    return VFileManager::FileExistsAtPath(m_destinationPath);
}

void FileDownloadJob::DeleteFile()
{
    if (VFileManager::FileExistsAtPath(m_destinationPath)) VFileManager::RemoveFileAtPath(m_destinationPath, false);
}

} // namespace VInternet
