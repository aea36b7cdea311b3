/*
 * Writes and removes one folder's no-slice marker and clears out its slice-analysis files. The
 * three actions go through IsRealFolder first, and the two marker actions share NoSliceMarkerPath,
 * whose empty result means the folder was refused. Failures come back as false or as a lower
 * count.
 */
#include "BrowserFileSafety.h"

#include "Defines.h"
#include "VFileManager.h"
#include "VLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using VFoundation::SString;

namespace BrowserFileSafety {

bool IsRealFolder(const SString& path)
{
    const std::string& text = path.StdString();
    if (text.empty() || text[0] != '/') return false;
    struct stat info{};
    return ::stat(text.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

SString NoSliceMarkerPath(const SString& folder)
{
    if (!IsRealFolder(folder)) return {};
    SString marker = folder;
    marker.AppendPathComponent(SString(Defines::kNoSliceMarkerName));
    marker.AppendPathExtension(Defines::kFileExtensionNoSlice);
    return marker;
}

bool CreateNoSliceMarker(const SString& folder)
{
    const SString marker = NoSliceMarkerPath(folder);
    if (marker.IsEmpty()) return false;
    struct stat info{};
    // An entry already there decides the answer: a regular file counts as the marker whatever its
    // text, while a link gives false even when it points at a regular file, since lstat looks at
    // the link itself.
    if (::lstat(marker.CString(), &info) == 0) return S_ISREG(info.st_mode);
    // Exclusive and without following: a link made between the look and the
    // open fails the open instead of being written through.
    const int fd = ::open(marker.CString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        VFoundation::VLog::Trace("CreateNoSliceMarker: %s: %s\n", marker.CString(), std::strerror(errno));
        return false;
    }
    const size_t length = std::strlen(kNoSliceMarkerText);
    // A short write counts as a failure. The descriptor is closed either way, and the partial file
    // is then unlinked so that a later call does not take it for a marker.
    const bool written = ::write(fd, kNoSliceMarkerText, length) == static_cast<ssize_t>(length);
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    ::unlink(marker.CString());
    return false;
}

bool TrashNoSliceMarker(const SString& folder)
{
    const SString marker = NoSliceMarkerPath(folder);
    if (marker.IsEmpty()) return false;
    struct stat info{};
    if (::lstat(marker.CString(), &info) != 0) return true;
    return VFoundation::VFileManager::RemoveFileAtPath(marker, true);
}

int TrashSliceAnalysisFiles(const SString& folder)
{
    if (!IsRealFolder(folder)) return 0;
    // Paths are gathered first and moved afterwards, because it is unspecified whether a directory
    // iterator still reports entries removed during the walk. A read error ends the walk, but what
    // was found by then is still moved.
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.StdString(), error), end; !error && it != end;
         it.increment(error))
    {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Case counts: "Kick.tsa" matches, "Kick.TSA" does not.
        if (path.extension().string() != std::string(".") + kSliceAnalysisExtension) continue;
        // A link is left alone, whatever it points at.
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        found.push_back(path.string());
    }
    int moved = 0;
    for (const std::string& path : found)
        if (VFoundation::VFileManager::RemoveFileAtPath(SString(path.c_str()), true)) ++moved;
    return moved;
}

} // namespace BrowserFileSafety
