#pragma once
// The one layer over the file system: existence tests, folders, listings,
// copies, moves, renames, removal and the trash, names made unique or safe,
// relative paths, whole-file reads and file streams.

#include "SString.h"
#include "VFileInfo.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace VFoundation {

class VData;

class VFileManager
{
public:
    // Hears of every item an operation creates or removes.
    class CreationCallback
    {
    public:
        virtual ~CreationCallback() = default;
        virtual void FileCreated(const SString& path) = 0;
        virtual void FolderCreated(const SString& path) = 0;
        virtual void FileRemoved(const SString& path) = 0;
        // exists: whether the item's status could be read when the operation looked.
        virtual void ItemAdded(bool exists, const SString& path) = 0;
        virtual void ItemRemoved(bool exists, const SString& path) = 0;
    };

    using FileInfoArray = VObjectArrayTmpl<VFileInfo>;

    // Size and date fields GetFileInfo can fill.
    enum : unsigned short
    {
        kFileInfoLength = 1,
        kFileInfoModificationDate = 2,
        kFileInfoCreationDate = 4,
        kFileInfoAccessDate = 8,
    };

    static bool FileExistsAtPath(const SString& path, bool* isFolder = nullptr);
    static bool DirectoryExistsAtPath(const SString& path);
    static bool ExistsAtPath(const SString& path);
    static bool IsReadableFileAtPath(const char* path);
    // ".", ".." and names beginning with "._".
    static bool IsHiddenOrSystemFolderName(const char* name);
    static char HostFileSystemPathComponentSeparator() { return '/'; }

    // One folder with the given bits under the process's umask.
    static bool CreateDirectoryAtPathWithAttributes(const SString& path, unsigned short bits);
    // Every missing level, always taken from the root.
    static bool CreateFullDirectoryAtPathWithAttributes(const SString& path, unsigned short bits,
                                                        CreationCallback* callback = nullptr);

    // Empty reference when the folder does not exist.
    static VObjectRef<FileInfoArray> DirectoryContentsAtPath(const char* folder, const char* extension, bool sort,
                                                             bool fullPaths, bool skipHidden, bool followLinks);
    static bool DirectoryContentsAtPath(FileInfoArray& result, const char* folder, const char* extension, bool sort,
                                        bool fullPaths, bool skipHidden, bool followLinks);
    // Folders first, then by name in byte order.
    static bool dirFirstAlphaOrder(const VFileInfo* a, const VFileInfo* b);

    // Every file below the folder whose name has one of the extensions
    // (tested in order, with case unless ignoreCase; a null extension lists
    // every file, an empty list none): the folder's own
    // matches in listing order, then each visible sub-folder's, depth first.
    // Hidden entries are skipped and links listed as files, never followed.
    // Empty reference when path is no readable folder; an unreadable
    // sub-folder adds nothing. Any thread.
    static VObjectRef<FileInfoArray> DirectoryContentsAtPathRecursive(const char* path, const char* extension,
                                                                      bool sorted);
    static VObjectRef<FileInfoArray> DirectoryContentsAtPathRecursive(const char* path,
                                                                      const std::vector<SString>& extensions,
                                                                      bool sorted, bool ignoreCase);

    // What the recursive listing lists, by name only: every folder it walks,
    // joined as the listing joins it (the top one first), and every entry
    // below that is no folder (links, pipes and the like too) with the folder
    // it lies in, in the listing's order. Nothing is looked at beyond reading
    // the folders, so a walk costs no system call per file.
    struct FileNames
    {
        struct File
        {
            uint32_t folder;
            bool isSymlink;
            std::string name;
        };
        std::vector<SString> folders;
        std::vector<File> files;
        // The file's path as the listing names it.
        SString PathOf(const File& file) const;
    };
    // False when path is no folder. A raised abort flag ends the walk before
    // the next folder, with what was found so far. Any thread.
    static bool FileNamesAtPathRecursive(const char* path, bool sorted, FileNames& names,
                                         const std::atomic<bool>* abort = nullptr);
    // The summed sizes of the folder's entries (null path: "."): names
    // beginning "._" never count. With an extension (compared without case)
    // only files having it count, and folders are descended into when
    // recursive, else skipped; without one every entry counts, a folder by
    // its own sum when recursive, else by its own entry size. Counted entries
    // are sized through links; an unreadable one counts 0. Any thread.
    static uint64_t DirectoryContentsSizeInBytesAtPath(const char* path, bool recursive, const char* extension);
    // -1 for an empty path, -3 when nothing can be examined there, else its
    // size (a folder's own entry size).
    static int64_t LengthInBytesOfFileAtPath(const SString& path);
    // Sets the permission bits of the item and, for a folder, of its visible
    // entries (and theirs when recursive), stopping at the first refusal:
    // false then, and the entries after it keep their bits. Links are never
    // changed nor followed, at any level (a link path answers false).
    static bool ChangeAttributesAtPath(const SString& path, unsigned short mode, bool recursive);
    // Whole seconds since 1970-01-01 UTC; true when the system took them.
    static bool SetFileTimes(const SString& path, int64_t modificationTime, int64_t accessTime);

    static bool GetFileInfo(const SString& path, VFileInfo& info, unsigned short flags);
    static VObjectRef<VData> ContentsAtPath(const char* path);

    // A file, or a folder with everything in it. A copy cut short fails and
    // leaves no partial file behind.
    static bool CopyPath1ToPath2(const SString& source, const SString& destination, CreationCallback* callback = nullptr);
    // Refuses to copy a folder into itself.
    static bool CopyFolderPath1ToPath2(const char* source, const char* destination, bool recursive,
                                       CreationCallback* callback = nullptr);
    static bool MovePath1ToPath2(const SString& source, const SString& destination, bool flag,
                                 CreationCallback* callback = nullptr);
    // Never replaces an item at the new path.
    static bool RenameItemAtPath(const SString& oldPath, const SString& newPath, CreationCallback* callback = nullptr);
    static bool RemoveFileAtPath(const SString& path, bool toTrash, CreationCallback* callback = nullptr);
    static bool RecycleFileOrDirectoryAtPath(const SString& path, CreationCallback* callback = nullptr);
    // Deletes a folder for good: its visible entries, folders first and then
    // by name, each folder by this same routine and each file at once, then
    // the folder itself, which fails while a hidden entry is left inside. The
    // first failure ends it with false. Never follows a link: a link inside
    // is deleted itself, and a path with a link at any level (the folder
    // itself included) is refused. False for a path that is no folder.
    static bool RemoveDirectoryTreeAtPath(const SString& path);
    // Whether the folder is shown as one item: a bundle extension (".app",
    // ".bundle", ".vst", ".component", ".plugin") or a Contents/Info.plist.
    // A link is no package.
    static bool IsFilePackageAtPath(const SString& path);

    static VString MakePathRelative(const SString& base, const SString& target);
    static SString GetUniqueFilename(const SString& folder, const SString& base, const SString& end,
                                     const SString& extension, int tries, bool fullPath, const SString& numberPrefix,
                                     const SString& numberSuffix);
    static void MakeFilenameSafeForHost(char* name);
    static void MakePathUseHostSeparator(char* path);
    static void MakePathUseHostSeparator(SString& path);

    static FILE* zir_fopen(const SString& path, const char* mode);
    static FILE* zir_fopen(const char* path, const char* mode);
    static void OpenUTF8_ifstream(std::ifstream& stream, const SString& path, unsigned int mode);
    static void OpenUTF8_ofstream(std::ofstream& stream, const SString& path, unsigned int mode);

    // Gives the item to the named user: a file (or a link, never its target)
    // gets the user and group 0; a folder gets the user and the user's primary
    // group, and its visible entries are handled in turn (hidden ones keep
    // their owner). Recursive: every folder below as well; not recursive: the
    // plain files directly inside only. Links are never followed nor
    // descended. False for an unknown user, an empty path or nothing at it;
    // refused changes below a folder are not reported. Needs root.
    static bool ChangeOwnerAtPath(const SString& path, const SString& userName, bool recursive);
    // "/" and every mount point of the machine, and a path of the form
    // /Volumes/<name>.
    static bool IsVolumeRoot(const SString& path);

    // The first four numbers of an application bundle's version; zeros when
    // there is none.
    static void GetVersionsInformationForExecutable(const SString& path, int& first, int& second, int& third,
                                                    int& fourth);
};

} // namespace VFoundation
