#include "PlatformAtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VFoundation {

namespace Platform {

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name part the temporaries carry: long names are cut so that the
// temporary's name still fits the file system's limit.
std::string StemOf(const std::string& name)
{
    return name.size() > 200 ? name.substr(0, 200) : name;
}

bool AllOf(const std::string& text, size_t from, size_t to, bool hex)
{
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
    {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        const bool letter = hex && c >= 'a' && c <= 'f';
        if (!digit && !letter) return false;
    }
    return true;
}

bool ProcessRuns(long pid)
{
    if (pid <= 0) return true;
    if (pid == static_cast<long>(getpid())) return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

AtomicFile::~AtomicFile()
{
    if (IsOpen()) Abandon();
}

void AtomicFile::Fail(int error)
{
    if (!m_failed) m_error = error ? error : EIO;
    m_failed = true;
}

bool AtomicFile::IsTemporaryOf(const std::string& targetName, const std::string& entry, long* pid)
{
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in the
    // chained operator+ form.
    std::string head(1, '.');
    head += StemOf(targetName);
    head += '.';
    const std::string tail = ".tmp";
    if (entry.size() <= head.size() + tail.size() || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // <pid>.<counter>.<hex stamp>
    const size_t begin = head.size();
    const size_t end = entry.size() - tail.size();
    const size_t first = entry.find('.', begin);
    if (first == std::string::npos || first >= end) return false;
    const size_t second = entry.find('.', first + 1);
    if (second == std::string::npos || second >= end) return false;
    if (!AllOf(entry, begin, first, false) || !AllOf(entry, first + 1, second, false) ||
        !AllOf(entry, second + 1, end, true))
        return false;
    if (pid) *pid = std::strtol(entry.c_str() + begin, nullptr, 10);
    return true;
}

unsigned AtomicFile::RemoveLeftovers(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    if (name.empty()) return 0;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return 0;
    unsigned removed = 0;
    while (dirent* entry = readdir(directory))
    {
        long pid = 0;
        if (!IsTemporaryOf(name, entry->d_name, &pid) || ProcessRuns(pid)) continue;
        // Only plain files: a folder or link of that name is not ours.
        struct stat info {};
        if (fstatat(dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (unlinkat(dirfd(directory), entry->d_name, 0) == 0) ++removed;
    }
    closedir(directory);
    return removed;
}

bool AtomicFile::Open(const std::string& path)
{
    if (IsOpen()) Abandon();
    m_failed = false;
    m_error = 0;
    m_position = 0;
    m_reserved = 0;
    m_temporary.clear();
    m_target = path;
    if (path.empty() || path.back() == '/')
    {
        Fail(EINVAL);
        return false;
    }
    struct stat linkInfo {};
    if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode))
    {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved)) m_target = resolved;
    }
    RemoveLeftovers(m_target);

    static std::atomic<unsigned long> s_counter{0};
    const std::string stem = FolderOf(m_target) + "/." + StemOf(NameOf(m_target));
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt)
    {
        const unsigned long stamp =
            static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%lx.tmp", static_cast<long>(getpid()), s_counter.fetch_add(1),
                      stamp & 0xFFFFFFUL);
        m_temporary = stem + suffix;
        m_fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0)
    {
        Fail(errno);
        m_temporary.clear();
        return false;
    }
    struct stat oldInfo {};
    if (stat(m_target.c_str(), &oldInfo) == 0 && S_ISREG(oldInfo.st_mode)) (void)fchmod(m_fd, oldInfo.st_mode & 07777);
    return true;
}

bool AtomicFile::WriteAt(const void* bytes, size_t count, uint64_t offset)
{
    if (!IsOpen() || m_stream)
    {
        Fail(EBADF);
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    while (count > 0)
    {
        const ssize_t written = pwrite(m_fd, p, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
        {
            Fail(written < 0 ? errno : ENOSPC);
            return false;
        }
        p += written;
        offset += static_cast<uint64_t>(written);
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicFile::Write(const void* bytes, size_t count)
{
    if (!WriteAt(bytes, count, m_position)) return false;
    m_position += count;
    return true;
}

void AtomicFile::Reserve(uint64_t bytes)
{
    // Writes into reserved extents skip the block reservation each buffered
    // write makes, and the room is taken before the first byte, not found
    // missing half-way. A file system that cannot (EOPNOTSUPP) or a full
    // disk refuses; the writes then go on as they would without it (a
    // refusal may have reserved a part).
    if (!IsOpen() || bytes == 0 || bytes > uint64_t(std::numeric_limits<off_t>::max()))
        return;
    (void)fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
    m_reserved = std::max(m_reserved, bytes);
}

void AtomicFile::GiveBackReserve()
{
    // Room reserved past the end stays allocated to the file until a
    // truncate, even to the length it has, frees it.
    struct stat info {};
    if (m_reserved > 0 && fstat(m_fd, &info) == 0 && uint64_t(info.st_size) < m_reserved)
        (void)ftruncate(m_fd, info.st_size);
    m_reserved = 0;
}

FILE* AtomicFile::Stream()
{
    if (!IsOpen()) return nullptr;
    if (!m_stream)
    {
        m_stream = fdopen(m_fd, "wb");
        if (!m_stream) Fail(errno);
    }
    return m_stream;
}

void AtomicFile::CloseDescriptor()
{
    if (m_stream)
    {
        if (std::fclose(m_stream) != 0) Fail(errno);
    }
    else if (m_fd >= 0 && close(m_fd) != 0)
        Fail(errno);
    m_stream = nullptr;
    m_fd = -1;
}

bool AtomicFile::Commit()
{
    if (!IsOpen())
    {
        Fail(EBADF);
        return false;
    }
    if (m_stream && (std::fflush(m_stream) != 0 || std::ferror(m_stream))) Fail(errno);
    if (!m_failed) GiveBackReserve();
    if (!m_failed && fsync(m_fd) != 0) Fail(errno);
    // A delayed write error (a full disk on NFS, a quota) shows up at close.
    CloseDescriptor();
    if (m_failed || rename(m_temporary.c_str(), m_target.c_str()) != 0)
    {
        Fail(errno);
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    const int folder = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        // The rename is on disk once its folder is; the new file is in
        // place either way, so this cannot fail the save any more.
        (void)fsync(folder);
        close(folder);
    }
    return true;
}

void AtomicFile::Abandon()
{
    if (IsOpen())
    {
        const bool failed = m_failed;
        const int error = m_error;
        CloseDescriptor();
        // Closing what is thrown away is no new failure.
        m_failed = failed;
        m_error = error;
    }
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
    m_temporary.clear();
}

} // namespace Platform

} // namespace VFoundation
