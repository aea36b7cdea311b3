#pragma once
// File operations on Linux that need more than one system call: copying a file
// so that a failure never leaves a partial copy, classifying directory entries,
// and moving items to the trash as freedesktop.org trash folders expect.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

namespace VFoundation {

namespace Platform {

// The reads and writes of a copy; tests replace them to simulate a full disk
// or a failing source.
class ICopyIO
{
public:
    virtual ~ICopyIO() = default;
    virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
    virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
};

// The whole of a small text file (configuration, /proc); false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& text);

enum class ReadFileResult
{
    kRead,
    kCannotOpen,
    kNotRegularFile, // a folder, a FIFO, a device
    kTooLarge,
    kReadFailed,
};

// The whole of a regular file of at most maxBytes, for files that come from
// outside. Opening never waits on a FIFO or a device; with noFollow a link in
// the last component is refused. A file that grows past maxBytes while read
// is too large. On failure the buffer is empty.
ReadFileResult ReadRegularFile(const std::string& path, uint64_t maxBytes, bool noFollow, std::string& bytes);
ReadFileResult ReadRegularFile(const std::string& path, uint64_t maxBytes, bool noFollow, std::vector<uint8_t>& bytes);

ICopyIO& SystemCopyIO();
// Replaces the copy's reads and writes (null: the system calls again).
void SetCopyIO(ICopyIO* io);

enum class CopyResult
{
    kCopied,
    kCannotOpenSource,
    kCannotOpenDestination,
    kFailed, // cut short; the partial destination has been removed
};

// Copies the bytes of one file, creating or truncating the destination
// (mode 0666 under the umask). When a read or write fails the destination is
// deleted again, unless it is not a regular file (a device, a pipe).
CopyResult CopyFileContents(const std::string& source, const std::string& destination);

enum class EntryKind
{
    kOther,
    kDirectory,
    kSymlink,
};

// The kind of a directory entry from the type the directory read reported;
// an unknown type is settled by lstat of the entry's path.
EntryKind ClassifyEntry(unsigned char direntType, const std::string& fullPath);

// True when inner names the same place as outer or a place inside it, judged at
// path-component boundaries after resolving links of the parts that exist.
bool IsSameOrInside(const std::string& outer, const std::string& inner);

// The facts a move to the trash depends on.
struct TrashFacts
{
    std::string homeTrash; // $XDG_DATA_HOME/Trash
    uid_t uid = 0;
    time_t now = 0;
};

TrashFacts SystemTrashFacts();

// Percent-encodes a path for a .trashinfo file (unreserved bytes and "/" stay).
std::string EncodeTrashInfoPath(const std::string& path);

// Moves the item at an absolute path into the trash folder of its file system:
// the home trash when the item lies on the home trash's device, otherwise
// $topdir/.Trash-$uid. Writes the .trashinfo file first and removes it again if
// the move fails. Never deletes anything; false when no trash can take it.
// With noLinkAbove the item is reached through its folder opened without
// following a link at any level (a link above it fails the move), so a
// folder swapped for a link meanwhile cannot redirect it.
bool MoveToTrash(const std::string& path, const TrashFacts& facts, bool noLinkAbove = false);

// Opens the folder at an absolute path one level at a time from "/", never
// following a link: a link at any level fails with ELOOP (or ENOTDIR), so the
// descriptor always names the folder the path spells. -1 on failure, with
// errno set (ENOENT when a level is missing).
int OpenFolderNoFollow(const std::string& path);

} // namespace Platform

} // namespace VFoundation
