#pragma once
// Mounted volumes on Linux, read from /proc/self/mountinfo.

#include <cstdint>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

struct MountEntry
{
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;
};

// Every mount of a mountinfo text, in its order; a place mounted over keeps
// its first position and takes the later entry.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// File systems that hold no user files (proc, sysfs, cgroup, tmpfs, the
// automounter's placeholders and the like).
bool IsPseudoFileSystem(const std::string& type);
bool IsNetworkFileSystem(const std::string& type);
bool IsOpticalFileSystem(const std::string& type);

// The file the mount list is read from; tests point it at a fixture text.
void SetMountInfoPath(const std::string& path);
std::string MountInfoPath();
// What an empty path above goes back to ("/proc/self/mountinfo" unless set;
// empty sets that again): a test program gives every test one fixture table.
void SetDefaultMountInfoPath(const std::string& path);
// The whole mount list; empty when it cannot be read.
std::string ReadMountInfo();

// The mount that holds path: the entry with the longest mount point that is a
// component-boundary prefix of path. False when none does.
bool FindMountForPath(const std::vector<MountEntry>& mounts, const std::string& path, MountEntry& found);

// Whether the block device behind a mount source ("/dev/sdb1") is removable.
bool IsRemovableSource(const std::string& source);

struct VolumeFacts
{
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    std::string fileSystemType;
    bool local = true;
    bool removable = false;
};

// The file system at path: sizes from statvfs, type and locality from the
// mount list. False when statvfs fails.
bool ReadVolumeFacts(const std::string& path, VolumeFacts& facts);

} // namespace Platform

} // namespace VFoundation
