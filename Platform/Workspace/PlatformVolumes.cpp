/*
 * Finds out which file system a path lies on, how large and how full it is, and whether its device
 * is removable. ReadVolumeFacts brings it together: sizes come from statvfs, then the mount table
 * is read, parsed and searched for the mount that holds the path, and that entry's type and source
 * decide the local and removable flags. Two paths under one mutex say where the table is read
 * from: the current one and the default it falls back to.
 */
#include "PlatformVolumes.h"

#include "PlatformFiles.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace VFoundation {

namespace Platform {

namespace {

std::mutex g_pathMutex;
// The order matters: the current path starts as a copy of the default, and variables of one source
// file are initialised from top to bottom.
std::string g_defaultMountInfoPath = "/proc/self/mountinfo";
std::string g_mountInfoPath = g_defaultMountInfoPath;

// Mount points escape space, tab, newline and backslash as octal.
std::string Unescape(const std::string& field)
{
    std::string result;
    for (size_t i = 0; i < field.size(); ++i)
    {
        // Three characters must follow the backslash, so an escape cut off at the end of the field
        // is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size())
        {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            // The first digit stops at 3 so that the value fits a byte: octal 377 is 255. For the
            // digits 040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a space.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7')
            {
                result += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        result += field[i];
    }
    return result;
}

bool ReadSmallFile(const std::string& path, std::string& text) { return ReadWholeFile(path, text); }

} // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text)
{
    std::vector<MountEntry> result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string field;
        while (fields >> field) parts.push_back(field);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        size_t dash = 6;
        while (dash < parts.size() && parts[dash] != "-") ++dash;
        // Without optional fields the dash is at index 6, the type at 7 and the source at 8, so
        // such a line needs nine parts. A line that ends before its source is skipped.
        if (parts.size() < 5 || dash + 2 >= parts.size()) continue;
        MountEntry entry;
        // Unescaped after the split at white space, so that a mount point with a space in it stays
        // one field.
        entry.mountPoint = Unescape(parts[4]);
        entry.fileSystemType = parts[dash + 1];
        entry.source = Unescape(parts[dash + 2]);
        bool replaced = false;
        for (MountEntry& existing : result)
        {
            if (existing.mountPoint == entry.mountPoint)
            {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) result.push_back(entry);
    }
    return result;
}

bool IsPseudoFileSystem(const std::string& type)
{
    // Types are compared whole, so FUSE file systems are listed with their subtype.
    static const char* const kPseudo[] = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2",
                                          "securityfs", "pstore", "efivarfs", "bpf", "debugfs", "tracefs", "configfs",
                                          "fusectl", "hugetlbfs", "mqueue", "autofs", "binfmt_misc", "rpc_pipefs", "nsfs",
                                          "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd", "none"};
    for (const char* pseudo : kPseudo)
        if (type == pseudo) return true;
    return false;
}

bool IsNetworkFileSystem(const std::string& type)
{
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p",
                                           "fuse.sshfs", "fuse.glusterfs", "glusterfs", "davfs", "fuse.davfs2", "fuse.rclone"};
    for (const char* network : kNetwork)
        if (type == network) return true;
    return false;
}

bool IsOpticalFileSystem(const std::string& type)
{
    return type == "iso9660" || type == "udf";
}

void SetMountInfoPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_pathMutex);
    g_mountInfoPath = path.empty() ? g_defaultMountInfoPath : path;
}

void SetDefaultMountInfoPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_pathMutex);
    g_defaultMountInfoPath = path.empty() ? std::string("/proc/self/mountinfo") : path;
    // This also ends an override made through SetMountInfoPath.
    g_mountInfoPath = g_defaultMountInfoPath;
}

std::string MountInfoPath()
{
    std::lock_guard<std::mutex> guard(g_pathMutex);
    // The copy is made under the lock, so the caller can use it while another thread sets a new
    // path.
    return g_mountInfoPath;
}

std::string ReadMountInfo()
{
    std::string text;
    if (!ReadSmallFile(MountInfoPath(), text)) return std::string();
    return text;
}

bool FindMountForPath(const std::vector<MountEntry>& mounts, const std::string& path, MountEntry& found)
{
    size_t best = 0;
    bool any = false;
    for (const MountEntry& entry : mounts)
    {
        const std::string& point = entry.mountPoint;
        // The root needs its own case, because the other test wants a slash right after the mount
        // point and "/home" has an 'h' there. Otherwise "/mnt/a" holds "/mnt/a" and "/mnt/a/x",
        // but not "/mnt/ab".
        bool inside;
        if (point == "/")
            inside = !path.empty() && path[0] == '/';
        else
            inside = path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
        // Of two equal mount points the later entry wins, which matters for a list that did not go
        // through ParseMountInfo.
        if (inside && (!any || point.size() >= best))
        {
            best = point.size();
            found = entry;
            any = true;
        }
    }
    return any;
}

bool IsRemovableSource(const std::string& source)
{
    if (source.rfind("/dev/", 0) != 0) return false;
    char resolved[PATH_MAX];
    // Sysfs lists devices by their kernel names, so links such as those in /dev/mapper are
    // followed first. If that fails, the last part of the source itself is used.
    const std::string device = realpath(source.c_str(), resolved) ? std::string(resolved) : source;
    const std::string name = device.substr(device.find_last_of('/') + 1);
    if (name.empty() || name.find("..") != std::string::npos) return false;
    const std::string sys = "/sys/class/block/" + name;
    std::string flag;
    // A flag file that can be read settles the answer; the places below are tried when it cannot.
    if (ReadSmallFile(sys + "/removable", flag)) return !flag.empty() && flag[0] == '1';
    // A partition: the flag stands at its whole disk.
    if (ReadSmallFile(sys + "/../removable", flag)) return !flag.empty() && flag[0] == '1';
    // The same parent directory, with the sysfs link resolved first: sdb1 leads to a directory
    // inside that of sdb, which holds the flag.
    char disk[PATH_MAX];
    if (realpath(sys.c_str(), disk) && ReadSmallFile(std::string(disk) + "/../removable", flag))
        return !flag.empty() && flag[0] == '1';
    return false;
}

bool ReadVolumeFacts(const std::string& path, VolumeFacts& facts)
{
    struct statvfs st {};
    if (path.empty() || statvfs(path.c_str(), &st) != 0) return false;
    facts.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    // f_bavail leaves out the blocks reserved for root, so total minus free can be more than the
    // files take up. Both counts are in units of f_frsize and are widened before the
    // multiplication.
    facts.freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    MountEntry mount;
    // With no matching mount the call still succeeds, and the type and both flags keep the values
    // the caller passed in.
    if (FindMountForPath(ParseMountInfo(ReadMountInfo()), path, mount))
    {
        facts.fileSystemType = mount.fileSystemType;
        // A source such as //server/share marks a network share even when its type is not in the
        // table.
        facts.local = !IsNetworkFileSystem(mount.fileSystemType) && mount.source.rfind("//", 0) != 0;
        facts.removable = IsRemovableSource(mount.source);
    }
    return true;
}

} // namespace Platform

} // namespace VFoundation
