/*
 * Reads, copies and compares files and moves items to the trash through POSIX calls, reporting a
 * failed call by its return value. A trash move runs from MoveToTrash, which picks a trash by
 * device number, through EnsureTrashFolders to MoveIntoTrash, which reserves a name and then
 * renames the item. A rename cannot cross file systems, so the device has to be settled first.
 * CopyFileContents sends its reads and writes through an ICopyIO that can be replaced, while the
 * trash's info file is written with the system one. The g_copyIO pointer is the changeable state
 * that calls share.
 */
#include "PlatformFiles.h"

#include <fstream>
#include <sstream>

#include "PlatformFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace Platform {

bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    // An empty file inserts no characters, which sets failbit on all; str() still gives the empty
    // string, so the result is the same.
    all << in.rdbuf();
    text = all.str();
    return true;
}

namespace {

// Serves std::string and byte vectors alike. The type and size checks are made on the open
// descriptor, not on the path, so the file checked is the file read.
template <class Buffer>
ReadFileResult ReadRegularFileInto(const std::string& path, uint64_t maxBytes, bool noFollow, Buffer& bytes)
{
    bytes.clear();
    // Non-blocking, so opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0));
    // O_NOFOLLOW reports a link in the last component as ELOOP, which is why that error means the
    // wrong kind of file rather than a failed open.
    if (fd < 0) return errno == ELOOP ? ReadFileResult::kNotRegularFile : ReadFileResult::kCannotOpen;
    struct stat info;
    ReadFileResult result = ReadFileResult::kRead;
    if (::fstat(fd, &info) != 0)
        result = ReadFileResult::kReadFailed;
    else if (!S_ISREG(info.st_mode))
        result = ReadFileResult::kNotRegularFile;
    else if (static_cast<uint64_t>(info.st_size) > maxBytes)
        result = ReadFileResult::kTooLarge;
    else
    {
        // Files under /proc report no size, and a file may grow while read:
        // read to the end, one byte past the limit at most.
        const uint64_t room = maxBytes < UINT64_MAX ? maxBytes + 1 : maxBytes;
        // The byte past the limit tells a file of exactly maxBytes from a longer one. At
        // UINT64_MAX adding one would wrap to 0, so room stays at the limit there.
        size_t done = 0;
        // One byte more than the reported size lets the end be seen without growing: a file of 100
        // bytes gets a buffer of 101, one read returns 100 and the next returns 0.
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(room, static_cast<uint64_t>(info.st_size) + 1)));
        for (;;)
        {
            // A read into a full buffer would ask for 0 bytes and look like the end of the file,
            // so the buffer grows first or the loop ends.
            if (done == bytes.size())
            {
                if (done >= room) break;
                // With a reported size of 0 the buffer starts at 1 byte, then grows to 4098 and
                // 12292 as it fills, never beyond room.
                bytes.resize(static_cast<size_t>(std::min<uint64_t>(room, uint64_t(done) * 2 + 4096)));
            }
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = ReadFileResult::kReadFailed;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
        if (result == ReadFileResult::kRead && done > maxBytes) result = ReadFileResult::kTooLarge;
    }
    ::close(fd);
    if (result != ReadFileResult::kRead) bytes.clear();
    return result;
}

class SystemIO final : public ICopyIO
{
public:
    ssize_t Read(int fd, void* buffer, size_t count) override { return ::read(fd, buffer, count); }
    ssize_t Write(int fd, const void* buffer, size_t count) override { return ::write(fd, buffer, count); }
};

// Null selects the system calls. The object is not owned here, so it must outlive the copies that
// use it.
std::atomic<ICopyIO*> g_copyIO { nullptr };

// A write may take fewer bytes than asked: if 40000 of 65536 are taken, the next turn offers the
// remaining 25536. On failure the part already written stays in the file.
bool WriteAll(ICopyIO& io, int fd, const char* data, size_t count)
{
    while (count > 0)
    {
        const ssize_t written = io.Write(fd, data, count);
        if (written < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing sets no error and could repeat forever, so it counts as a
        // failure.
        if (written == 0) return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Resolves the longest existing head of path and keeps the rest as it is.
std::string ResolveExisting(const std::string& path)
{
    // For "/home/a/new/x", where only "/home/a" exists and links to "/data/a", head shrinks to
    // "/home/a" while tail grows to "/new/x", giving "/data/a/new/x".
    std::string head = path;
    std::string tail;
    while (!head.empty())
    {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved)) return std::string(resolved) + tail;
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos) return path;
        tail = head.substr(slash) + tail;
        head.erase(slash);
    }
    // Once head is used up, tail spells the whole absolute path again; it is empty only when path
    // was.
    return tail.empty() ? path : tail;
}

// Works on the text alone: "/a/./b/../c/" becomes "/a/c", and ".." at the root is dropped. The
// result starts with "/" and ends with one only when it is "/", which the prefix test in
// IsSameOrInside relies on.
std::string Normalised(const std::string& path)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size())
    {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        const std::string part = path.substr(pos, next - pos);
        if (part == "..")
        {
            if (!parts.empty()) parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        pos = next + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

std::string MakeAbsolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

std::string FormatTrashDate(time_t now)
{
    tm local {};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The folder at which the file system holding path is mounted.
std::string TopDirectory(const std::string& path, dev_t device)
{
    // With a file system mounted at "/media/usb", the path "/media/usb/a/b" climbs to
    // "/media/usb", whose parent "/media" lies on another device. Empty means that a parent could
    // not be examined.
    std::string current = path;
    while (true)
    {
        const size_t slash = current.find_last_of('/');
        if (slash == std::string::npos) return std::string();
        const std::string parent = slash == 0 ? std::string("/") : current.substr(0, slash);
        struct stat st {};
        if (lstat(parent.c_str(), &st) != 0) return std::string();
        if (st.st_dev != device) return current;
        if (parent == "/") return parent;
        current = parent;
    }
}

bool EnsureTrashFolders(const std::string& trash, uid_t uid)
{
    // The top folder and its two children must all be ours and private.
    if (!EnsurePrivateFolder(trash, uid)) return false;
    return EnsurePrivateFolder(trash + "/files", uid) && EnsurePrivateFolder(trash + "/info", uid);
}

bool MakeParents(const std::string& folder)
{
    // Creates the missing levels of the home trash's parent (0700: per-user data).
    std::string current;
    size_t pos = 1;
    while (pos <= folder.size())
    {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos) next = folder.size();
        current = folder.substr(0, next);
        // A level that exists counts as made. If it is a plain file, creating the level below it
        // fails.
        if (mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
        pos = next + 1;
    }
    return true;
}

// The item is source relative to folder (AT_FDCWD: source is the path); path
// gives its name in the trash.
bool MoveIntoTrash(const std::string& path, int folder, const std::string& source, const std::string& trash,
                   const std::string& infoPath, time_t now)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    std::string base = name;
    std::string extension;
    const size_t dot = name.find_last_of('.');
    // The number goes before the last extension: "a.txt" becomes "a.2.txt". A leading dot starts
    // no extension, so ".profile" becomes ".profile.2".
    if (dot != std::string::npos && dot > 0)
    {
        base = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::string text = "[Trash Info]\nPath=" + EncodeTrashInfoPath(infoPath) + "\nDeletionDate=" + FormatTrashDate(now) + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const std::string trashName = attempt == 1 ? name : base + "." + std::to_string(attempt) + extension;
        const std::string info = trash + "/info/" + trashName + ".trashinfo";
        const std::string target = trash + "/files/" + trashName;
        // The info file is created exclusively: it reserves the name.
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat st {};
        // An item may lie in files without an info file, and rename would silently replace it. The
        // reservation is given back and the next number tried; lstat makes a dangling link count
        // as taken too.
        if (lstat(target.c_str(), &st) == 0)
        {
            close(fd);
            unlink(info.c_str());
            continue;
        }
        const bool written = WriteAll(SystemCopyIO(), fd, text.data(), text.size());
        const bool closed = close(fd) == 0;
        // The rename comes last, so the item leaves its place only once its info file is fully
        // written and closed.
        if (!written || !closed || renameat(folder, source.c_str(), AT_FDCWD, target.c_str()) != 0)
        {
            unlink(info.c_str());
            return false;
        }
        return true;
    }
    return false;
}

} // namespace

ReadFileResult ReadRegularFile(const std::string& path, uint64_t maxBytes, bool noFollow, std::string& bytes)
{
    return ReadRegularFileInto(path, maxBytes, noFollow, bytes);
}

ReadFileResult ReadRegularFile(const std::string& path, uint64_t maxBytes, bool noFollow, std::vector<uint8_t>& bytes)
{
    return ReadRegularFileInto(path, maxBytes, noFollow, bytes);
}

ICopyIO& SystemCopyIO()
{
    static SystemIO io;
    return io;
}

void SetCopyIO(ICopyIO* io)
{
    g_copyIO.store(io);
}

CopyResult CopyFileContents(const std::string& source, const std::string& destination)
{
    // Loaded once, so a SetCopyIO call during a copy affects the next copy and not this one.
    ICopyIO* injected = g_copyIO.load();
    ICopyIO& io = injected ? *injected : SystemCopyIO();
    // The source is opened first, so a missing source leaves an existing destination untruncated.
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return CopyResult::kCannotOpenSource;
    const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
    {
        close(in);
        return CopyResult::kCannotOpenDestination;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    while (true)
    {
        const ssize_t got = io.Read(in, buffer.data(), buffer.size());
        if (got < 0)
        {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(io, out, buffer.data(), static_cast<size_t>(got)))
        {
            ok = false;
            break;
        }
    }
    // The kind has to be asked before close, while the descriptor is valid; it decides below
    // whether the destination may be deleted.
    struct stat st {};
    const bool regular = fstat(out, &st) == 0 && S_ISREG(st.st_mode);
    // A delayed write error (NFS, quota) shows up only at close.
    if (close(out) != 0) ok = false;
    close(in);
    if (ok) return CopyResult::kCopied;
    if (regular) unlink(destination.c_str());
    return CopyResult::kFailed;
}

EntryKind ClassifyEntry(unsigned char direntType, const std::string& fullPath)
{
    if (direntType == DT_DIR) return EntryKind::kDirectory;
    if (direntType == DT_LNK) return EntryKind::kSymlink;
    // Some file systems report no type; only their entries cost an extra system call.
    if (direntType != DT_UNKNOWN) return EntryKind::kOther;
    struct stat st {};
    if (lstat(fullPath.c_str(), &st) != 0) return EntryKind::kOther;
    if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
    if (S_ISLNK(st.st_mode)) return EntryKind::kSymlink;
    return EntryKind::kOther;
}

bool IsSameOrInside(const std::string& outer, const std::string& inner)
{
    // An empty path names no place; MakeAbsolute would turn it into the working directory.
    if (outer.empty() || inner.empty()) return false;
    const std::string a = Normalised(ResolveExisting(Normalised(MakeAbsolute(outer))));
    const std::string b = Normalised(ResolveExisting(Normalised(MakeAbsolute(inner))));
    if (a == b) return true;
    // The root is its own case because it already ends in the slash that the test below looks for
    // after the prefix.
    if (a == "/") return true;
    // "/a/bc" begins with "/a/b", but its next character is "c" and not "/", so it lies outside;
    // "/a/b/c" lies inside.
    return b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/';
}

TrashFacts SystemTrashFacts()
{
    TrashFacts facts;
    const std::string data = DataHomeFolder(SystemFolderFacts());
    // An empty home trash makes MoveToTrash go straight to the trash at the item's top folder.
    facts.homeTrash = data.empty() ? std::string() : data + "/Trash";
    facts.uid = getuid();
    facts.now = time(nullptr);
    return facts;
}

std::string EncodeTrashInfoPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    // Unsigned, so that bytes from 0x80 up give valid indexes into hex: the bytes C3 A9 become
    // "%C3%A9", and a space "%20".
    for (unsigned char c : path)
    {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                          c == '.' || c == '~' || c == '/';
        if (keep)
            result += static_cast<char>(c);
        else
        {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

bool MoveToTrash(const std::string& rawPath, const TrashFacts& facts, bool noLinkAbove)
{
    if (rawPath.empty() || rawPath[0] != '/') return false;
    // A trailing slash would leave the item without a name and make the calls below follow a link
    // instead of taking the link itself.
    std::string path = rawPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return false;
    int folder = AT_FDCWD;
    std::string source = path;
    if (noLinkAbove)
    {
        const size_t slash = path.find_last_of('/');
        folder = OpenFolderNoFollow(slash == 0 ? std::string("/") : path.substr(0, slash));
        if (folder < 0) return false;
        source = path.substr(slash + 1);
    }
    // Closes the parent folder on every return below. AT_FDCWD is negative, so it is left alone.
    struct FolderCloser
    {
        int fd;
        ~FolderCloser()
        {
            if (fd >= 0) close(fd);
        }
    } closer {folder};
    struct stat item {};
    if (fstatat(folder, source.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return false;

    if (!facts.homeTrash.empty())
    {
        const size_t slash = facts.homeTrash.find_last_of('/');
        const std::string parent = slash == 0 ? std::string("/") : facts.homeTrash.substr(0, slash);
        struct stat home {};
        // The parent is examined because the trash itself may not exist yet.
        if (MakeParents(parent) && stat(parent.c_str(), &home) == 0 && home.st_dev == item.st_dev)
        {
            // The trash, or a folder that holds it, cannot be moved into itself.
            if (IsSameOrInside(path, facts.homeTrash)) return false;
            if (!EnsureTrashFolders(facts.homeTrash, facts.uid)) return false;
            return MoveIntoTrash(path, folder, source, facts.homeTrash, path, facts.now);
        }
    }

    // Another file system: its own trash at the top folder, with paths in the
    // info file relative to that top folder.
    const std::string top = TopDirectory(path, item.st_dev);
    // An item that is itself a mount point cannot be renamed away.
    if (top.empty() || top == path) return false;
    const std::string trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(facts.uid);
    if (!EnsureTrashFolders(trash, facts.uid)) return false;
    // With top "/media/usb", "/media/usb/a/b" is recorded as "a/b"; the extra 1 skips the slash.
    const std::string relative = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
    return MoveIntoTrash(path, folder, source, trash, relative, facts.now);
}

int OpenFolderNoFollow(const std::string& path)
{
    if (path.empty() || path[0] != '/')
    {
        errno = EINVAL;
        return -1;
    }
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 1;
    while (folder >= 0 && start < path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        // Going up would leave the folders the path spells, so ".." is refused instead of
        // resolved.
        if (part == "..")
        {
            close(folder);
            errno = EINVAL;
            return -1;
        }
        // O_NOFOLLOW guards just the last component of a path, which is why each level is opened
        // on its own, relative to the one before.
        const int inner = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The close may change errno, so the result of openat is kept across it for the caller.
        const int error = errno;
        close(folder);
        folder = inner;
        errno = error;
    }
    return folder;
}

} // namespace Platform

} // namespace VFoundation
