/*
 * Wraps POSIX and Linux file calls in one set of operations: existence tests, listings, copying,
 * moving, deleting, mode and owner changes, and path and name arithmetic. Two listing routes feed
 * the rest: DirectoryContentsAtPath reads one folder and drives folder copies and the mode and
 * owner changes, while FileNamesAtPathRecursive collects a whole tree of names that the recursive
 * listings then filter and look up. Nothing is kept between calls; failures come back as false, an
 * empty reference or a negative number. The choice between stat and lstat decides whether a link
 * means itself or its target, so it must not be swapped casually. An optional callback hears of
 * items only after the change on disk has succeeded.
 */
#include "VFileManager.h"

#include "PlatformBundle.h"
#include "PlatformFiles.h"
#include "PlatformUsers.h"
#include "PlatformVolumes.h"
#include "VData.h"
#include "VFile.h"
#include "VLog.h"
#include "VPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace {

// Splits at "/" and drops empty pieces, so "/a//b/" gives "a" and "b", and "" or "/" gives
// nothing. Whether the path was absolute is lost here; callers that care test for the leading
// slash themselves.
std::vector<std::string> PathComponents(const SString& path)
{
    std::vector<std::string> parts;
    const std::string& text = path.StdString();
    size_t pos = 0;
    while (pos <= text.size())
    {
        size_t next = text.find('/', pos);
        if (next == std::string::npos) next = text.size();
        if (next > pos) parts.push_back(text.substr(pos, next - pos));
        // At the last piece next equals the text size, so pos lands one past it and ends the loop.
        pos = next + 1;
    }
    return parts;
}

// Follows links, so a link whose target is gone counts as unreadable.
bool StatusReadable(const SString& path)
{
    struct stat st {};
    return !path.IsEmpty() && stat(path.CString(), &st) == 0;
}

// Looks at the item itself, so a link whose target is gone still counts as present. Renaming,
// deleting and trashing rely on this to handle such links.
bool LinkStatusReadable(const SString& path)
{
    struct stat st {};
    return !path.IsEmpty() && lstat(path.CString(), &st) == 0;
}

// Joins a relative path to the current directory without resolving links or "..". When the current
// directory cannot be read the path comes back unchanged, still relative.
SString AbsolutePath(const SString& path)
{
    if (path.HasPrefix("/", false)) return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    SString absolute(cwd);
    absolute.AppendPathComponent(path);
    return absolute;
}

// The leading decimal number of a text; 0 when it starts with no digit.
int LeadingNumber(const std::string& text)
{
    int value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9') break;
        // Stops before the multiplication could overflow: the largest value let through gives
        // 214748363 * 10 + 9 = 2147483639, which still fits a 32-bit int. Further digits are
        // dropped.
        if (value > 214748363) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// One entry as seen by lstat rules: a link to a folder has isFolder false, so it is unlinked and
// not descended into.
struct TreeEntry
{
    std::string name;
    bool isFolder = false;
};

// The visible entries of an open folder, folders first and then by name.
bool ListVisibleEntries(int folder, std::vector<TreeEntry>& entries)
{
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // the caller's folder stays open for the openat and unlinkat calls that follow.
    const int listing = dup(folder);
    if (listing < 0) return false;
    DIR* directory = fdopendir(listing);
    if (!directory)
    {
        // A failed fdopendir takes no ownership, so the duplicate must be closed here.
        close(listing);
        return false;
    }
    while (const dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;
        struct stat st {};
        // An entry that vanished since readdir, or cannot be examined, is left out and does not
        // fail the listing.
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back({name, S_ISDIR(st.st_mode)});
    }
    closedir(directory);
    // The whole list is gathered and sorted before the caller deletes anything, so deletions
    // cannot disturb a directory stream that is still being read.
    std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) {
        if (a.isFolder != b.isFolder) return a.isFolder;
        return a.name < b.name;
    });
    return true;
}

// Empties the open folder of its visible entries; stops at the first failure.
bool RemoveTreeBelow(int folder)
{
    std::vector<TreeEntry> entries;
    if (!ListVisibleEntries(folder, entries)) return false;
    for (const TreeEntry& entry : entries)
    {
        if (entry.isFolder)
        {
            // O_NOFOLLOW makes the open fail if the folder was replaced by a link after the
            // listing, so the deletion stays inside the tree.
            const int inner = openat(folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) return false;
            const bool emptied = RemoveTreeBelow(inner);
            close(inner);
            // AT_REMOVEDIR removes only an empty folder, so the contents have to go first.
            if (!emptied || unlinkat(folder, entry.name.c_str(), AT_REMOVEDIR) != 0) return false;
        }
        else if (unlinkat(folder, entry.name.c_str(), 0) != 0)
            return false;
    }
    return true;
}

// Expects a path without trailing slashes: "/a/b" gives "/a", and "/a" gives "/" because its only
// slash is at index 0.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The bits of the item itself, never of a link's target: the item is held
// open without following a link and changed through that handle, so a link
// swapped in after the test cannot redirect the change.
bool ChangeModeNoFollow(const char* path, mode_t mode)
{
    // O_PATH needs no read permission on the item, and with O_NOFOLLOW it opens a link itself
    // instead of failing, which is why the link test below is still needed.
    const int item = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (item < 0) return false;
    struct stat st {};
    bool changed = false;
    if (fstat(item, &st) == 0 && !S_ISLNK(st.st_mode))
    {
        // fchmod refuses an O_PATH descriptor, so the change goes through the descriptor's entry
        // in /proc, which leads to the very item held open.
        const std::string handle = "/proc/self/fd/" + std::to_string(item);
        changed = chmod(handle.c_str(), mode) == 0;
        // Without /proc: the path itself, checked once more just before.
        if (!changed && errno == ENOENT)
        {
            struct stat again {};
            changed = lstat(path, &again) == 0 && !S_ISLNK(again.st_mode) && again.st_ino == st.st_ino &&
                      chmod(path, mode) == 0;
        }
    }
    close(item);
    return changed;
}

// Any lstat failure counts as missing, and st is read only after lstat succeeded.
bool IsLinkOrMissing(const char* path)
{
    struct stat st {};
    return lstat(path, &st) != 0 || S_ISLNK(st.st_mode);
}

// An empty extension list matches nothing, unlike a null list in RecursiveListing, which lets
// every file through.
bool HasAnyExtension(const SString& name, const std::vector<SString>& extensions, bool ignoreCase)
{
    for (const SString& extension : extensions)
        if (name.HasPathExtension(extension.CString(), ignoreCase)) return true;
    return false;
}

// status holds the item's, through links, when readable.
VObjectRef<VFileInfo> NewFileInfo(const SString& filename, const SString& fullPath, const struct stat& status,
                                  bool readable, bool isSymlink, bool isDirectory)
{
    VObjectRef<VFileInfo> info = VFileInfo::NewTyped();
    info->filename = filename;
    info->lengthInBytes = readable ? static_cast<uint64_t>(status.st_size) : 0;
    info->modificationDate = readable ? static_cast<uint64_t>(status.st_mtim.tv_sec) : 0;
    info->isReadable = access(fullPath.CString(), R_OK) == 0;
    info->isWritable = access(fullPath.CString(), W_OK) == 0;
    info->isSymlink = isSymlink;
    info->isDirectory = isDirectory;
    return info;
}

// The folder's own files, then each sub-folder's in turn. One directory
// stream open at a time; a folder that cannot be opened adds nothing.
void AppendFileNames(const SString& folder, bool sorted, VFileManager::FileNames& names,
                     const std::atomic<bool>* abort)
{
    using File = VFileManager::FileNames::File;
    // The flag is looked at once per folder, so a folder already begun is finished. Relaxed order
    // is enough because the flag guards no other data.
    if (abort && abort->load(std::memory_order_relaxed)) return;
    DIR* directory = opendir(folder.CString());
    if (!directory) return;
    // Files refer to their folder by this index, which keeps the folder path stored once. Entries
    // of names.folders must therefore not be reordered or removed afterwards.
    const auto index = static_cast<uint32_t>(names.folders.size());
    names.folders.push_back(folder);
    // Files from here on belong to this folder; those before it were put in order by earlier calls
    // and must not move.
    const size_t first = names.files.size();
    std::vector<SString> subfolders;
    while (const dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        // Linux has no hidden attribute: a leading "." is the convention.
        if (name[0] == '.') continue;
        // Only an unknown type costs a look at the entry.
        const Platform::EntryKind kind = Platform::ClassifyEntry(
            entry->d_type,
            entry->d_type == DT_UNKNOWN ? folder.CopyWithPathComponentAppended(name).StdString() : std::string());
        if (kind == Platform::EntryKind::kDirectory)
            subfolders.push_back(folder.CopyWithPathComponentAppended(name));
        else
            names.files.push_back({index, kind == Platform::EntryKind::kSymlink, name});
    }
    closedir(directory);
    if (sorted)
    {
        // By the joined paths: a name beginning with "\" joins without "/",
        // so the names alone can sort otherwise.
        std::vector<std::pair<SString, File>> keyed;
        keyed.reserve(names.files.size() - first);
        // std::move is only a cast, so PathOf still reads an intact name before the pair takes the
        // file over.
        for (size_t i = first; i < names.files.size(); ++i)
            keyed.emplace_back(names.PathOf(names.files[i]), std::move(names.files[i]));
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) names.files[first + i] = std::move(keyed[i].second);
        std::sort(subfolders.begin(), subfolders.end());
    }
    for (const SString& subfolder : subfolders) AppendFileNames(subfolder, sorted, names, abort);
}

// No extension list: every file. A folder that exists but cannot be read
// lists as empty below; at the top it is no readable folder.
VObjectRef<VFileManager::FileInfoArray> RecursiveListing(const char* path, const std::vector<SString>* extensions,
                                                         bool sorted, bool ignoreCase)
{
    // Listing a folder needs read permission and reaching its entries needs search permission, so
    // both are asked for.
    if (!path || access(path, R_OK | X_OK) != 0) return {};
    VFileManager::FileNames names;
    if (!VFileManager::FileNamesAtPathRecursive(path, sorted, names)) return {};
    VObjectRef<VFileManager::FileInfoArray> result = VFileManager::FileInfoArray::NewTyped();
    for (const VFileManager::FileNames::File& file : names.files)
    {
        const SString fullPath = names.PathOf(file);
        if (extensions && !HasAnyExtension(fullPath.GetLastPathComponent(), *extensions, ignoreCase)) continue;
        struct stat status {};
        const bool readable = stat(fullPath.CString(), &status) == 0;
        result->AddObjectTyped(NewFileInfo(fullPath, fullPath, status, readable, file.isSymlink, false));
    }
    return result;
}

} // namespace

// Follows links, so a broken link does not exist here. isFolder may be null; with an empty path it
// is left unwritten, and in the other cases it is false unless a folder was found.
bool VFileManager::FileExistsAtPath(const SString& path, bool* isFolder)
{
    if (path.IsEmpty()) return false;
    if (isFolder) *isFolder = false;
    struct stat st {};
    if (stat(path.CString(), &st) != 0) return false;
    if (isFolder) *isFolder = (st.st_mode & S_IFMT) == S_IFDIR;
    return true;
}

bool VFileManager::DirectoryExistsAtPath(const SString& path)
{
    struct stat st {};
    return !path.IsEmpty() && stat(path.CString(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool VFileManager::ExistsAtPath(const SString& path)
{
    return !path.IsEmpty() && access(path.CString(), F_OK) == 0;
}

bool VFileManager::IsReadableFileAtPath(const char* path)
{
    return path && *path && access(path, R_OK) == 0;
}

// Matches ".", ".." and names beginning with "._", but not other dot names: "._kick.wav" matches,
// ".config" does not.
bool VFileManager::IsHiddenOrSystemFolderName(const char* name)
{
    if (!name) return false;
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strncmp(name, "._", 2) == 0;
}

bool VFileManager::CreateDirectoryAtPathWithAttributes(const SString& path, unsigned short bits)
{
    // The umask is left alone: changing it would race with every other thread
    // that creates files, and a 0777 request ends as the umask allows (0755).
    return !path.IsEmpty() && mkdir(path.CString(), static_cast<mode_t>(bits)) == 0;
}

// Builds the path from "/" downwards, one component at a time, so "/a/b/c" with "/a" present
// creates "/a/b" and then "/a/b/c". The callback hears only of folders this call made. Folders
// created before a failure are left in place.
bool VFileManager::CreateFullDirectoryAtPathWithAttributes(const SString& path, unsigned short bits,
                                                           CreationCallback* callback)
{
    SString current("/");
    for (const std::string& token : PathComponents(path))
    {
        current.AppendPathComponent(token.c_str());
        if (DirectoryExistsAtPath(current)) continue;
        if (!CreateDirectoryAtPathWithAttributes(current, bits))
        {
            // Another thread or process may have made it in the meantime.
            if (errno == EEXIST && DirectoryExistsAtPath(current)) continue;
            VLog::Trace("Failed to create directory %s\n", current.CString());
            return false;
        }
        if (callback) callback->FolderCreated(current);
    }
    return true;
}

// True when a belongs before b. Equal entries give false both ways, as a strict ordering requires.
bool VFileManager::dirFirstAlphaOrder(const VFileInfo* a, const VFileInfo* b)
{
    if (a->isDirectory != b->isDirectory) return a->isDirectory;
    return a->filename < b->filename;
}

// An empty reference means there is no such folder; a folder that exists but cannot be opened
// gives an empty array. Each entry is classified without following links, then examined once more
// with stat for size and date. With skipHidden false, "." and ".." are listed too, so a caller
// that recurses must skip them itself.
VObjectRef<VFileManager::FileInfoArray> VFileManager::DirectoryContentsAtPath(const char* folder, const char* extension,
                                                                              bool sort, bool fullPaths, bool skipHidden,
                                                                              bool followLinks)
{
    if (!folder) return {};
    struct stat st {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    VObjectRef<FileInfoArray> result = FileInfoArray::NewTyped();
    DIR* directory = opendir(folder);
    if (!directory) return result;
    while (const dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        if (skipHidden && IsHiddenOrSystemFolderName(name)) continue;
        SString fullPath(folder);
        fullPath.AppendPathComponent(name);
        const Platform::EntryKind kind = Platform::ClassifyEntry(entry->d_type, fullPath.StdString());
        bool isDirectory = kind == Platform::EntryKind::kDirectory;
        const bool isSymlink = kind == Platform::EntryKind::kSymlink;
        // Linux has no hidden attribute: a leading "." is the convention.
        if (skipHidden && name[0] == '.') continue;
        struct stat itemStatus {};
        const bool readable = stat(fullPath.CString(), &itemStatus) == 0;
        // A link to a folder then has both isSymlink and isDirectory set. Without followLinks it
        // stays a non-folder, which keeps recursive callers from walking through links.
        if (followLinks && isSymlink) isDirectory = readable && S_ISDIR(itemStatus.st_mode);
        // Folders pass whatever the extension is, so a filtered listing still shows where to
        // descend.
        if (extension && !isDirectory && !VPath::CStringHasPathExtension(name, extension, true)) continue;

        // When fullPaths is set, filename holds the joined path; the mode and owner changes pass
        // it straight on as a path.
        result->AddObjectTyped(
            NewFileInfo(fullPaths ? fullPath : SString(name), fullPath, itemStatus, readable, isSymlink, isDirectory));
    }
    closedir(directory);
    if (sort) result->SortWithComparisonFn(&dirFirstAlphaOrder);
    return result;
}

// The result array is emptied before anything else, so after a false return it holds nothing from
// earlier use.
bool VFileManager::DirectoryContentsAtPath(FileInfoArray& result, const char* folder, const char* extension, bool sort,
                                           bool fullPaths, bool skipHidden, bool followLinks)
{
    result.RemoveAllObjects();
    VObjectRef<FileInfoArray> listing = DirectoryContentsAtPath(folder, extension, sort, fullPaths, skipHidden, followLinks);
    if (!listing) return false;
    result.AddObjects(*listing);
    return true;
}

VObjectRef<VFileManager::FileInfoArray> VFileManager::DirectoryContentsAtPathRecursive(const char* path,
                                                                                       const char* extension,
                                                                                       bool sorted)
{
    // A null extension means no filter at all. The false at the end makes extension matching
    // case-sensitive on this route; the overload with a list lets its caller choose.
    if (!extension) return RecursiveListing(path, nullptr, sorted, false);
    const std::vector<SString> extensions{SString(extension)};
    return RecursiveListing(path, &extensions, sorted, false);
}

VObjectRef<VFileManager::FileInfoArray> VFileManager::DirectoryContentsAtPathRecursive(
    const char* path, const std::vector<SString>& extensions, bool sorted, bool ignoreCase)
{
    return RecursiveListing(path, &extensions, sorted, ignoreCase);
}

// The file must come from this same FileNames, as its folder index is used without a range check.
SString VFileManager::FileNames::PathOf(const File& file) const
{
    return folders[file.folder].CopyWithPathComponentAppended(file.name.c_str());
}

// True means the top path is a folder, not that the list is complete: an unreadable folder adds
// nothing, and a raised abort flag ends the walk early with true, so the caller has to look at the
// flag itself.
bool VFileManager::FileNamesAtPathRecursive(const char* path, bool sorted, FileNames& names,
                                            const std::atomic<bool>* abort)
{
    names.folders.clear();
    names.files.clear();
    struct stat st {};
    if (!path || stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    AppendFileNames(SString(path), sorted, names, abort);
    return true;
}

// Adds up apparent sizes from stat, not disk blocks. With a 100-byte file and a sub-folder holding
// a 50-byte file, the recursive sum is 150; without recursion or extension it is 100 plus the
// st_size of the sub-folder's own entry. A null path means the current directory, and an
// unopenable folder counts as 0.
uint64_t VFileManager::DirectoryContentsSizeInBytesAtPath(const char* path, bool recursive, const char* extension)
{
    const std::string folder = path ? path : ".";
    DIR* directory = opendir(folder.c_str());
    if (!directory) return 0;
    uint64_t sum = 0;
    while (const dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        if (std::strncmp(name, "._", 2) == 0) continue;
        // The entry's path is built to its full length: a cut path would
        // name another file.
        std::string entryPath = folder;
        if (!entryPath.empty() && entryPath.back() != '/') entryPath += '/';
        entryPath += name;
        const bool isFolder = Platform::ClassifyEntry(entry->d_type, entryPath) == Platform::EntryKind::kDirectory;
        // Without this test a recursive walk would enter "." again and again, and ".." would lead
        // out of the folder.
        if (isFolder && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) continue;
        if (isFolder)
        {
            if (recursive)
            {
                sum += DirectoryContentsSizeInBytesAtPath(entryPath.c_str(), true, extension);
                continue;
            }
            // Not descended: with an extension a folder never counts, without
            // one its own entry does.
            if (extension) continue;
        }
        else if (extension && !VPath::CStringHasPathExtension(name, extension, true))
            continue;
        struct stat st {};
        if (stat(entryPath.c_str(), &st) == 0) sum += static_cast<uint64_t>(st.st_size);
    }
    closedir(directory);
    return sum;
}

// Negative results are errors: -1 for an empty path, -3 when stat fails. Callers must test the
// sign before using the value as a size.
int64_t VFileManager::LengthInBytesOfFileAtPath(const SString& path)
{
    if (path.IsEmpty()) return -1;
    struct stat st {};
    if (stat(path.CString(), &st) != 0) return -3;
    return static_cast<int64_t>(st.st_size);
}

// A link given as path is refused with false, while links met inside the folder are passed over
// without failing. Without recursive, the folder and its direct entries change but the contents of
// sub-folders do not. Entries with a leading "." are not listed and keep their mode. The first
// failure ends the work, and changes made so far remain.
bool VFileManager::ChangeAttributesAtPath(const SString& path, unsigned short mode, bool recursive)
{
    if (path.IsEmpty()) return false;
    struct stat st {};
    if (lstat(path.CString(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    if (!S_ISDIR(st.st_mode)) return ChangeModeNoFollow(path.CString(), mode);

    bool result = ChangeModeNoFollow(path.CString(), mode);
    VObjectRef<FileInfoArray> entries = DirectoryContentsAtPath(path.CString(), nullptr, true, true, true, false);
    if (!entries) return false;
    for (const VObjectRef<VFileInfo>& entry : *entries)
    {
        if (!result) break;
        const char* entryPath = entry->filename.CString();
        // Examined again without following: a link planted in the tree is
        // left as it is, and so is what it points to.
        if (entry->isSymlink || IsLinkOrMissing(entryPath)) continue;
        if (entry->isDirectory)
        {
            result = ChangeModeNoFollow(entryPath, mode);
            if (recursive && result) result = ChangeAttributesAtPath(entry->filename, mode, true);
        }
        else
            result = ChangeAttributesAtPath(entry->filename, mode, recursive);
    }
    return result;
}

bool VFileManager::SetFileTimes(const SString& path, int64_t modificationTime, int64_t accessTime)
{
    if (path.IsEmpty()) return false;
    timeval times[2] {};
    // utimes takes the access time first and the modification time second, the reverse of this
    // method's parameters. Both are whole seconds.
    times[0].tv_sec = static_cast<time_t>(accessTime);
    times[1].tv_sec = static_cast<time_t>(modificationTime);
    return utimes(path.CString(), times) == 0;
}

// Only fields whose flag is set are written; the others keep what the caller had in them. Links
// are followed.
bool VFileManager::GetFileInfo(const SString& path, VFileInfo& info, unsigned short flags)
{
    struct stat st {};
    if (path.IsEmpty() || stat(path.CString(), &st) != 0)
    {
        std::fprintf(stderr, "Failure to get attributes of file to determine date, %s\n", "GetFileInfo");
        return false;
    }
    if (flags & kFileInfoLength) info.lengthInBytes = static_cast<uint64_t>(st.st_size);
    if (flags & kFileInfoModificationDate) info.modificationDate = static_cast<uint64_t>(st.st_mtim.tv_sec);
    // stat offers no birth time, so the time of the last status change is stored; a chmod or
    // rename can move it forward.
    if (flags & kFileInfoCreationDate) info.creationDate = static_cast<uint64_t>(st.st_ctim.tv_sec);
    if (flags & kFileInfoAccessDate) info.accessDate = static_cast<uint64_t>(st.st_atim.tv_sec);
    return true;
}

// An empty reference means the file is missing or could not be opened. A file of length 0 gives a
// data object of size 0, so callers can tell the two apart.
VObjectRef<VData> VFileManager::ContentsAtPath(const char* path)
{
    if (!path || !ExistsAtPath(path)) return {};
    VFile file;
    if (!file.OpenForReading(path)) return {};
    const unsigned long length = file.GetLength();
    // Running out of memory reaches the caller as the buffer's exception.
    VObjectRef<VData> data = MakeRef<VData>(static_cast<uint64_t>(length));
    if (length > 0) file.ReadBlock(data->Bytes(), length);
    return data;
}

// Folders are handed to CopyFolderPath1ToPath2, which calls back here for each file, so the two
// recurse into one another. Only kCopied counts as success and reaches the callback; kFailed is
// the one result that is also logged.
bool VFileManager::CopyPath1ToPath2(const SString& source, const SString& destination, CreationCallback* callback)
{
    if (source == destination) return false;
    if (DirectoryExistsAtPath(source)) return CopyFolderPath1ToPath2(source.CString(), destination.CString(), true, callback);
    const Platform::CopyResult result = Platform::CopyFileContents(source.StdString(), destination.StdString());
    if (result == Platform::CopyResult::kFailed)
        VLog::Trace("CopyPath1ToPath2: copy of %s to %s failed\n", source.CString(), destination.CString());
    if (result != Platform::CopyResult::kCopied) return false;
    if (callback) callback->FileCreated(destination);
    return true;
}

// Both roots are joined with the same bare names: entry "x" in "/a" copied to "/b" goes from
// "/a/x" to "/b/x". Without recursive, sub-folders are created but not filled. Entries with a
// leading "." are not copied. A failure ends the copy and leaves what was already written.
bool VFileManager::CopyFolderPath1ToPath2(const char* source, const char* destination, bool recursive,
                                          CreationCallback* callback)
{
    if (!source || !destination || std::strcmp(source, destination) == 0) return false;
    if (!DirectoryExistsAtPath(source)) return false;
    // Copying a folder into itself would keep finding its own fresh copies, so it is refused
    // before anything is created.
    if (Platform::IsSameOrInside(source, destination))
    {
        VLog::Trace("CopyFolderPath1ToPath2: refusing to copy %s into itself (%s)\n", source, destination);
        return false;
    }
    CreateFullDirectoryAtPathWithAttributes(destination, 0777, callback);
    VObjectRef<FileInfoArray> listing = DirectoryContentsAtPath(source, nullptr, true, false, true, false);
    if (!listing) return false;
    for (const VObjectRef<VFileInfo>& entry : *listing)
    {
        SString from(source);
        from.AppendPathComponent(entry->filename);
        SString to(destination);
        to.AppendPathComponent(entry->filename);
        if (entry->isDirectory)
        {
            CreateFullDirectoryAtPathWithAttributes(to, 0777, callback);
            // A file that fails deep inside fails the whole copy.
            if (recursive && !CopyFolderPath1ToPath2(from.CString(), to.CString(), true, callback)) return false;
        }
        else if (!CopyPath1ToPath2(from, to, callback))
            return false;
    }
    return true;
}

// Uses a plain rename: an existing destination file is replaced, and a move to another file system
// fails.
bool VFileManager::MovePath1ToPath2(const SString& source, const SString& destination, bool, CreationCallback* callback)
{
    if (source == destination) return false;
    if (std::rename(source.CString(), destination.CString()) != 0) return false;
    if (callback)
    {
        // Read after the move, at the new place. It follows links, so moving a broken link reports
        // false to both callbacks.
        const bool exists = StatusReadable(destination);
        callback->ItemAdded(exists, destination);
        callback->ItemRemoved(exists, source);
    }
    return true;
}

// Unlike MovePath1ToPath2 this refuses an occupied destination, and a broken link at newPath
// counts as occupied.
bool VFileManager::RenameItemAtPath(const SString& oldPath, const SString& newPath, CreationCallback* callback)
{
    if (!LinkStatusReadable(oldPath)) return false;
    if (newPath.IsEmpty() || LinkStatusReadable(newPath)) return false;
    // Has to be taken before the rename, since nothing is left at oldPath afterwards.
    const bool exists = LinkStatusReadable(oldPath);
    // The kernel refuses to replace, so an item that appears in the meantime is kept.
    if (renameat2(AT_FDCWD, oldPath.CString(), AT_FDCWD, newPath.CString(), RENAME_NOREPLACE) != 0)
    {
        // EEXIST and other plain failures end here. EINVAL can also mean a folder moved into
        // itself; the rename below then fails as well.
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace flag.
        if (LinkStatusReadable(newPath) || std::rename(oldPath.CString(), newPath.CString()) != 0) return false;
    }
    if (callback)
    {
        callback->ItemAdded(exists, newPath);
        callback->ItemRemoved(exists, oldPath);
    }
    return true;
}

// unlink removes a link itself, not its target, and fails on a folder. The trash route passes no
// callback on, so a callback hears only of direct removal.
bool VFileManager::RemoveFileAtPath(const SString& path, bool toTrash, CreationCallback* callback)
{
    if (toTrash) return RecycleFileOrDirectoryAtPath(path, nullptr);
    if (!LinkStatusReadable(path)) return false;
    if (unlink(path.CString()) != 0) return false;
    if (callback) callback->FileRemoved(path);
    return true;
}

bool VFileManager::RecycleFileOrDirectoryAtPath(const SString& path, CreationCallback* callback)
{
    if (path.IsEmpty() || !LinkStatusReadable(path)) return false;
    const bool exists = true;
    // Gets an absolute path, so the move to the trash does not depend on the current directory.
    if (!Platform::MoveToTrash(AbsolutePath(path).StdString(), Platform::SystemTrashFacts()))
    {
        VLog::Trace("RecycleFileOrDirectoryAtPath: cannot move %s to the trash\n", path.CString());
        return false;
    }
    if (callback) callback->ItemRemoved(exists, path);
    return true;
}

// Opens the parent, then the folder within it, empties it through RemoveTreeBelow and removes the
// emptied folder by name from that same parent. Because dot entries are kept, a tree containing
// one ends with false although visible items may already be gone.
bool VFileManager::RemoveDirectoryTreeAtPath(const SString& path)
{
    std::string plain = AbsolutePath(path).StdString();
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    // The root has no parent to remove it from and is refused; "//" has been trimmed to "/" by now
    // and is caught as well.
    if (plain == "/") return false;
    const int parent = Platform::OpenFolderNoFollow(ParentOf(plain));
    if (parent < 0) return false;
    const std::string name = plain.substr(plain.find_last_of('/') + 1);
    bool removed = false;
    // "." and ".." are refused as last component because they name a folder other than the one the
    // text suggests. O_NOFOLLOW makes a link fail to open, so its target is not emptied.
    const int folder = name.empty() || name == "." || name == ".."
                           ? -1
                           : openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0)
    {
        removed = RemoveTreeBelow(folder);
        close(folder);
        removed = removed && unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
    }
    close(parent);
    return removed;
}

// A folder is a package by its extension alone, or else by having a Contents folder with a regular
// Info.plist file. lstat is used at each step, so a link to a package is not one.
bool VFileManager::IsFilePackageAtPath(const SString& path)
{
    struct stat st {};
    if (path.IsEmpty() || lstat(path.CString(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Trailing slashes go first; otherwise the name taken after the last slash would be empty and
    // no extension could match.
    std::string plain = path.StdString();
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    const std::string name = plain.substr(plain.find_last_of('/') + 1);
    for (const char* extension : {"app", "bundle", "vst", "component", "plugin"})
        if (VPath::CStringHasPathExtension(name.c_str(), extension, true)) return true;
    struct stat contents {};
    struct stat info {};
    return lstat((plain + "/Contents").c_str(), &contents) == 0 && S_ISDIR(contents.st_mode) &&
           lstat((plain + "/Contents/Info.plist").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// When base is a leading part of target, only the rest is returned: "/a/b" and "/a/b/c.wav" give
// "c.wav". Otherwise the shared components are dropped and each remaining base component becomes
// "..": "/a/b/c" and "/a/x/y.wav" share "/a", which leaves two ".." before "x/y.wav".
VString VFileManager::MakePathRelative(const SString& base, const SString& target)
{
    // The base counts as a prefix only when it ends at a component boundary:
    // "Kit" is no prefix of "Kit2/kick.wav".
    if (target.HasPrefix(base, false))
    {
        const char next = target.GetCharAtIndex(base.GetLength());
        // An empty base counts as ending at a boundary, so the target then comes back without its
        // leading separator.
        const char last = base.IsEmpty() ? '/' : base.GetCharAtIndex(base.GetLength() - 1);
        if (next == '\0' || next == '/' || next == '\\' || last == '/' || last == '\\')
        {
            SString rest = target.CopyWithPrefixRemoved(base);
            if (rest.GetCharAtIndex(0) == '/' || rest.GetCharAtIndex(0) == '\\') rest = rest.CopyRight(rest.GetLength() - 1);
            return VString(rest);
        }
    }

    const std::vector<std::string> baseParts = PathComponents(base);
    const std::vector<std::string> targetParts = PathComponents(target);
    const bool baseIsAbsolute = base.HasPrefix("/", false);
    // Counts the shared text: 1 for the leading slash of an absolute base, then each shared
    // component's length plus 1. "/a/b" against "/a/x" gives 1 + 2 = 3.
    unsigned int counted = baseIsAbsolute ? 1 : 0;
    SString common;
    for (size_t i = 0; i < baseParts.size() && i < targetParts.size(); ++i)
    {
        if (baseParts[i] != targetParts[i]) break;
        if (common.IsEmpty() && baseIsAbsolute) common = "/";
        common.AppendPathComponent(baseParts[i].c_str());
        counted += static_cast<unsigned int>(baseParts[i].size()) + 1;
    }
    // Below 1 means a relative base that shares no first component, so no route can be built and
    // the last component is returned: "Kit" and "Loops/a.wav" give "a.wav".
    if (counted < 1 || counted == target.GetLength()) return VString(target.GetLastPathComponent());

    const SString baseRest = base.CopyWithPrefixRemoved(common);
    SString targetRest = target.CopyWithPrefixRemoved(common);
    SString result;
    for (size_t i = 0; i < PathComponents(baseRest).size(); ++i) result.AppendPathComponent("..");
    // Happens when all base components were shared but the texts differ, as with "/a/b//" and
    // "/a/b/c". The rest "/c" has to lose its slash or the result would be absolute.
    if (result.IsEmpty() && targetRest.HasPrefix("/", false)) targetRest = targetRest.CopyRight(targetRest.GetLength() - 1);
    result.AppendPathComponent(targetRest);
    return VString(result);
}

// The first attempt carries no number and later ones count from 1. With base "Take", end "_L",
// extension "wav" and numberPrefix "-", the order is "Take_L.wav", "Take-1_L.wav", "Take-2_L.wav".
// tries includes the unnumbered attempt, so 3 stops after number 2. An empty string means no free
// name was found. The name is only tested, not reserved, so another program may still take it.
SString VFileManager::GetUniqueFilename(const SString& folder, const SString& base, const SString& end,
                                        const SString& extension, int tries, bool fullPath, const SString& numberPrefix,
                                        const SString& numberSuffix)
{
    for (int i = 0; i < tries; ++i)
    {
        SString name;
        if (i == 0)
            name.Format<4096>("%s%s.%s", base.CString(), end.CString(), extension.CString());
        else
            name.Format<4096>("%s%s%d%s%s.%s", base.CString(), numberPrefix.CString(), i, numberSuffix.CString(),
                              end.CString(), extension.CString());
        std::string bytes = name.StdString();
        // Runs on the name before it is joined to the folder, so a "/" inside base or end becomes
        // "_" and does not point into another folder. Each byte is replaced by one byte, so the
        // length stays valid.
        MakeFilenameSafeForHost(bytes.data());
        name = bytes;
        SString candidate(folder);
        candidate.AppendPathComponent(name);
        if (!FileExistsAtPath(candidate)) return fullPath ? candidate : name;
    }
    return SString();
}

// Works byte by byte in place, so a character of two UTF-8 bytes such as "é" turns into two
// underscores. Different names can therefore end up the same.
void VFileManager::MakeFilenameSafeForHost(char* name)
{
    if (!name) return;
    for (unsigned char* c = reinterpret_cast<unsigned char*>(name); *c; ++c)
        if (*c < 0x20 || *c >= 0x80 || *c == '/' || *c == ':') *c = '_';
}

// Changes the buffer in place. A backslash is a legal character in a Linux file name, so a name
// containing one is split into two components.
void VFileManager::MakePathUseHostSeparator(char* path)
{
    if (!path) return;
    for (char* c = path; *c; ++c)
        if (*c == '\\') *c = '/';
}

void VFileManager::MakePathUseHostSeparator(SString& path)
{
    path.ReplaceChar('\\', '/');
}

FILE* VFileManager::zir_fopen(const SString& path, const char* mode)
{
    return zir_fopen(path.CString(), mode);
}

// The caller owns the stream and must close it. Mode "rb" becomes "rbe"; a mode already holding an
// "e" is passed on as it is.
FILE* VFileManager::zir_fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    // Closed on exec, so programs we start never inherit our files.
    std::string withCloseOnExec(mode);
    if (withCloseOnExec.find('e') == std::string::npos) withCloseOnExec += 'e';
    return std::fopen(path, withCloseOnExec.c_str());
}

// Afterwards the stream's own state tells the outcome: no error bits when a file is open, failbit
// when none is.
void VFileManager::OpenUTF8_ifstream(std::ifstream& stream, const SString& path, unsigned int mode)
{
    stream.open(path.CString(), static_cast<std::ios_base::openmode>(mode) | std::ios_base::in);
    if (stream.is_open())
        stream.clear();
    else
        stream.setstate(std::ios_base::failbit);
}

void VFileManager::OpenUTF8_ofstream(std::ofstream& stream, const SString& path, unsigned int mode)
{
    // Output mode alone empties an existing file, so a caller that wants to keep the contents has
    // to pass the append flag in mode.
    stream.open(path.CString(), static_cast<std::ios_base::openmode>(mode) | std::ios_base::out);
    if (stream.is_open())
        stream.clear();
    else
        stream.setstate(std::ios_base::failbit);
}

// Accepts the bundle folder or the executable inside it. All four numbers start at 0 and stay so
// when the property list or its version entry is missing. "3.10.2b1" gives 3, 10, 2 and 0.
void VFileManager::GetVersionsInformationForExecutable(const SString& path, int& first, int& second, int& third,
                                                       int& fourth)
{
    first = second = third = fourth = 0;
    std::string bundle = path.StdString();
    if (bundle.find("Contents/MacOS") != std::string::npos ||
        bundle.find(std::string("Contents/") + Platform::kBundleBinaryFolder) != std::string::npos)
    {
        SString cut(path);
        // Three cuts lead from the executable to the bundle: "/X/Foo.app/Contents/MacOS/Foo" loses
        // "Foo", "MacOS" and "Contents" and leaves "/X/Foo.app".
        for (int i = 0; i < 3; ++i) cut.DeleteLastPathComponent();
        bundle = cut.StdString();
    }
    std::map<std::string, std::string> info;
    if (!Platform::ReadPropertyList(bundle + "/Contents/Info.plist", info)) return;
    const auto version = info.find("CFBundleVersion");
    if (version == info.end()) return;
    std::vector<std::string> pieces;
    size_t pos = 0;
    const std::string& text = version->second;
    while (pos <= text.size())
    {
        size_t next = text.find('.', pos);
        if (next == std::string::npos) next = text.size();
        // Empty pieces are skipped and do not count as 0, so "1..2" gives 1 and 2 as the first two
        // numbers.
        if (next > pos) pieces.push_back(text.substr(pos, next - pos));
        pos = next + 1;
    }
    int* const numbers[] = {&first, &second, &third, &fourth};
    for (size_t i = 0; i < pieces.size() && i < 4; ++i) *numbers[i] = LeadingNumber(pieces[i]);
}

// For a single item the result is that of the change itself. For a folder, true says only that it
// could be listed, since the outcomes of the individual changes are not collected. Without
// recursive, the folder and its direct files change while sub-folders are left alone. Entries with
// a leading "." are not listed.
bool VFileManager::ChangeOwnerAtPath(const SString& path, const SString& userName, bool recursive)
{
    // lstat throughout: a link is an item of its own, never the way to its target.
    struct stat st {};
    const bool exists = !path.IsEmpty() && lstat(path.CString(), &st) == 0;
    Platform::UserAccount user;
    if (!exists || !Platform::LookUpUser(userName.StdString(), user)) return false;
    if (!S_ISDIR(st.st_mode)) return Platform::ChangeOwnerNoFollow(path.StdString(), user.uid, 0);

    // Folders take the user's own group: the administrators' group of other
    // systems has no counterpart here.
    Platform::ChangeOwnerNoFollow(path.StdString(), user.uid, user.gid);
    VObjectRef<FileInfoArray> entries = DirectoryContentsAtPath(path.CString(), nullptr, true, true, true, false);
    if (!entries) return false;
    for (const VObjectRef<VFileInfo>& entry : *entries)
    {
        const SString& entryPath = entry->filename;
        if (!recursive)
        {
            if (!entry->isDirectory) ChangeOwnerAtPath(entryPath, userName, false);
            continue;
        }
        if (entry->isDirectory)
        {
            if (!Platform::LookUpUser(userName.StdString(), user)) return false;
            Platform::ChangeOwnerNoFollow(entryPath.StdString(), user.uid, 0);
        }
        // For a sub-folder this call goes through the folder branch above, which sets the user's
        // own group in place of the 0 just given, and then handles its contents.
        ChangeOwnerAtPath(entryPath, userName, true);
    }
    return true;
}

// Three tests, cheapest first: a path of fewer than two components is a root, so is a direct child
// of "/Volumes", and only then is the system's mount table read. "/Volumes/Disk" has the
// components "/", "Volumes" and "Disk" and counts even when nothing is mounted there.
bool VFileManager::IsVolumeRoot(const SString& path)
{
    // The root counts as the first component of an absolute path.
    VObjectRef<VObjectArrayTmpl<VString>> parts = VPath::BreakPathIntoDirectoryComponents(path);
    std::vector<std::string> components;
    if (!path.IsEmpty() && path.StdString()[0] == '/') components.push_back("/");
    if (parts)
        for (const VObjectRef<VString>& part : *parts) components.push_back(part->StdString());
    if (components.size() < 2) return true;
    if (components.size() == 3 && components[1] == "Volumes") return true;
    // Mount points are compared as plain text, so "/mnt/disk/" must become "/mnt/disk" to match.
    // Links in the path are not resolved.
    std::string trimmed = path.StdString();
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    for (const Platform::MountEntry& mount : Platform::ParseMountInfo(Platform::ReadMountInfo()))
        if (mount.mountPoint == trimmed) return true;
    return false;
}

} // namespace VFoundation
